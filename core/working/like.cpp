/*
 * Makes new exercises from a given working by finding which intent produces each line from the one
 * before and replaying that recipe on a changed first equation. One entry point draws all whole
 * numbers anew from a seed and retries until the result is presentable; the other replaces a
 * single number and shows what changed. The random state runs on through the retries, so equal
 * texts and seed give the same exercise.
 */
#include "core/working/like.hpp"

#include <array>
#include <charconv>
#include <set>

#include "core/working/book.hpp"
#include "core/working/lines.hpp"
#include "core/working/moves.hpp"
#include "core/working/shapes.hpp"

namespace lumaro::working::book {

namespace sh = shapes;

namespace {

// recipe takes the first entry that reproduces a line, so the order decides which intent is
// replayed on new numbers when several would fit.
constexpr std::array<Intent, 18> kTries = {{
    {Kind::DivideByCoefficient, 0},
    {Kind::ClearDenominators, 0},
    {Kind::Distribute, 0},
    {Kind::ExpandBrackets, 0},
    {Kind::CancelOnBoth, 0},
    {Kind::UnknownsLeft, Transposed},
    {Kind::UnknownsLeft, Collected},
    {Kind::NumbersRight, Transposed},
    {Kind::NumbersRight, Collected},
    {Kind::TransposeBoth, 0},
    {Kind::TransposeMirror, 0},
    {Kind::SwapAndSigns, 0},
    {Kind::SwapMembers, 0},
    {Kind::CollectLike, 0},
    {Kind::CollectAndSigns, 0},
    {Kind::ChangeSigns, 0},
    {Kind::UnknownsLeft, Balanced},
    {Kind::NumbersRight, Balanced},
}};

std::uint64_t next_random(std::uint64_t& state) {
  // The shifts and xors turn a state of zero into zero again, so the state must start nonzero. The
  // final multiplication changes the result but not the state.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

// A literal of digits only that fits in 64 bits.
std::optional<std::uint64_t> whole_literal(const std::string& text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A literal such as 2.5 stops the parse at the point and is refused, as is one too large for the
  // type.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string decimal(unsigned __int128 value) {
  std::string out;
  // The body runs at least once, so zero is written as "0".
  do {
    out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return out;
}

// Compares term counts per member, so a term that vanishes or appears with the new numbers rejects
// the draw.
bool same_shape(const std::vector<Line>& now, const std::vector<Line>& given) {
  for (std::size_t i = 0; i < now.size() && i < given.size(); ++i) {
    if (now[i].left.size() != given[i].left.size() || now[i].right.size() != given[i].right.size()) return false;
  }
  return true;
}

bool accepted(const std::vector<Line>& lines) {
  const Line& last = lines.back();
  if (last.right.size() != 1 || sh::has(last.right.front(), kX)) return false;
  auto value = sh::number(last.right.front());
  // Only nonzero integers from -25 to 25 are accepted as solutions.
  if (!value || !value->is_integer() || *value == Rational::zero()) return false;
  if (value->abs() > Rational::make("25", "1").value()) return false;
  auto c = check(lines.front(), last);
  if (!c || !c->holds) return false;
  std::set<std::string> texts;
  for (const Line& line : lines) {
    // Two lines with the same text would show a step that does nothing.
    if (!texts.insert(text(line)).second) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<Intent>> recipe(const std::vector<Line>& lines) {
  std::vector<Intent> out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string target = text(lines[i]);
    bool found = false;
    for (Intent intent : kTries) {
      auto next = apply(lines[i - 1], intent);
      // Lines are matched by their text, so a line that is right but written in a way no intent
      // produces has no recipe.
      if (next && text(*next) == target) {
        out.push_back(intent);
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

// Setting the lowest bit keeps the state from being zero for any seed.
std::uint64_t seeded(std::uint64_t seed) { return (seed * 0x9E3779B97F4A7C15ULL) | 1U; }

std::optional<std::string> draw(const std::string& first, std::uint64_t& state) {
  auto found = literals(first);
  std::string now = first;
  // The order in which literals are drawn is part of the result: changing it would give other
  // numbers for the same seed. Literals that are not whole are kept and use up no random value.
  for (std::size_t index = found.size(); index-- > 0;) {
    auto n = whole_literal(found[index].text);
    if (!n) continue;
    // L is at most 2^65 and m below 2^64, so 128 bits hold every value.
    unsigned __int128 r = next_random(state);
    unsigned __int128 l = *n < 5 ? 9 : 2 * static_cast<unsigned __int128>(*n);
    unsigned __int128 m = r % l;
    unsigned __int128 value = m + 1;
    // Values run from 1 to 9 for a literal below 5, otherwise from 1 to twice the literal. The old
    // number is stepped over: 7 gives l = 14, and m = 6 would give 7 again, so 8 is used.
    if (value == *n) value = m + 1 < l ? m + 2 : m;
    auto replaced = with_digits(now, index, decimal(value));
    if (!replaced) return std::nullopt;
    now = std::move(*replaced);
  }
  return now;
}

Answer<Worked> like(const std::vector<std::string>& texts, std::uint64_t seed) {
  if (texts.empty()) return std::unexpected(Refused::Unread);
  auto lines = read_all(texts);
  if (!lines) return std::unexpected(lines.error());
  auto steps = recipe(*lines);
  if (!steps) return std::unexpected(Refused::NoRecipe);
  const std::string& first = texts.front();
  auto found = literals(first);
  if (found.empty()) return std::unexpected(Refused::NoneFound);
  std::uint64_t state = seeded(seed);
  for (int attempt = 0; attempt < kLikeAttempts; ++attempt) {
    auto drawn = draw(first, state);
    if (!drawn) return std::unexpected(Refused::NoNumber);
    const std::string& now = *drawn;
    auto start = read(now);
    if (!start) continue;
    auto new_lines = rework(*steps, *start);
    // An unsuitable draw is not an error; the next attempt goes on from the current random state.
    if (!new_lines || !same_shape(*new_lines, *lines) || !accepted(*new_lines)) continue;
    return worked(*new_lines, {});
  }
  return std::unexpected(Refused::NoneFound);
}

Answer<Worked> vary(const std::vector<std::string>& texts, std::size_t position, std::uint64_t number) {
  if (texts.empty()) return std::unexpected(Refused::Unread);
  auto lines = read_all(texts);
  if (!lines) return std::unexpected(lines.error());
  auto steps = recipe(*lines);
  if (!steps) return std::unexpected(Refused::NoRecipe);
  auto replaced = with_number(texts.front(), position, number);
  if (!replaced) return std::unexpected(Refused::NoNumber);
  auto start = read(*replaced);
  if (!start) return std::unexpected(Refused::Unread);
  auto new_lines = rework(*steps, *start);
  if (!new_lines) return std::unexpected(new_lines.error());
  // The new lines are not filtered as in like, so an awkward solution is shown too. The original
  // lines serve as marks for the differences.
  return worked(*new_lines, *lines);
}

}  // namespace lumaro::working::book
