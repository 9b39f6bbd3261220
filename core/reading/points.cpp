/*
 * Matches a text as a written point in two stages: a pattern takes off the name and brackets, then
 * the content is cut in two and each half is tested against a number pattern. Failure at either
 * stage gives an empty optional, on which reading_in goes on to its other rewrites. The patterns
 * are function statics, built on first use and then shared.
 */
#include "core/reading/points.hpp"

#include "core/notation/notation.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/pattern.hpp"

namespace lumaro::marking::reading {
namespace {

// The "=" sits inside the optional letter group, so «= (2; 3)» is no point. point_of_in relies on
// the numbering: group 1 is the letter, group 2 the content.
const char* const kPair = "^" LUMARO_SPACES "(?:([A-Z])" LUMARO_SPACES "(?:=" LUMARO_SPACES ")?)?\\(" LUMARO_SPACES
                          "(.+?)" LUMARO_SPACES "\\)" LUMARO_SPACES "$";

struct PointHalves {
  std::string_view first;
  std::string_view second;
};

std::optional<PointHalves> cut_point_at(std::string_view content, std::size_t at) {
  // Without this test npos + 1 would wrap to 0, and «(5)» would read as 5 and 5.
  if (at == std::string_view::npos) return std::nullopt;
  return PointHalves{trim(content.substr(0, at)), trim(content.substr(at + 1))};
}

}  // namespace

const Pattern& PAIR(bool decimal_comma) {
  static const Pattern point(kPair);
  static const Pattern comma(kPair);
  return decimal_comma ? comma : point;
}

const Pattern& NUMBER(bool decimal_comma) {
  // Only the part before "/" may carry a sign or decimals: "-1.5/2" matches, "1/-2" does not.
  static const Pattern point("^[\\x{2212}-]?" LUMARO_DIGITS "(?:\\." LUMARO_DIGITS ")?(?:/" LUMARO_DIGITS ")?$");
  static const Pattern comma("^[\\x{2212}-]?" LUMARO_DIGITS "(?:," LUMARO_DIGITS ")?(?:/" LUMARO_DIGITS ")?$");
  return decimal_comma ? comma : point;
}

const Pattern& WHOLE() {
  static const Pattern pattern("^[\\x{2212}-]?" LUMARO_DIGITS "$");
  return pattern;
}

std::optional<Point> point_of_in(std::string_view text, const notation::Notation& row) {
  const bool comma = row.decimal != ".";
  const std::optional<Match> pair = PAIR(comma).whole_match(text);
  if (!pair) return std::nullopt;
  const std::string_view content = pair->groups[2];
  std::optional<PointHalves> halves;
  if (!comma) {
    const std::size_t semicolon = content.find(';');
    // A ";" wins over any ",". The cut is at the first separator, so «(1; 2; 3)» leaves "2; 3" as
    // second half, which NUMBER refuses.
    halves = cut_point_at(content, semicolon != std::string_view::npos ? semicolon : content.find(','));
    if (!halves || !NUMBER(false).whole(halves->first) || !NUMBER(false).whole(halves->second)) return std::nullopt;
  } else if (const std::size_t semicolon = content.find(';'); semicolon != std::string_view::npos) {
    halves = cut_point_at(content, semicolon);
    if (!NUMBER(true).whole(halves->first) || !NUMBER(true).whole(halves->second)) return std::nullopt;
  } else {
    // «(2,3)» gives 2 and 3, while «(1,5, 2)» is cut into "1" and "5, 2" and fails.
    halves = cut_point_at(content, content.find(','));
    if (!halves || !WHOLE().whole(halves->first) || !WHOLE().whole(halves->second)) return std::nullopt;
  }
  Point point{std::string(halves->first), std::string(halves->second), std::nullopt};
  // An unnamed point keeps nullopt, not an empty string, which operator== would tell apart.
  if (pair->took_part(1)) point.name = std::string(pair->groups[1]);
  return point;
}

std::optional<Point> point_of(std::string_view text) { return point_of_in(text, notation::Notation::portuguese()); }

}  // namespace lumaro::marking::reading
