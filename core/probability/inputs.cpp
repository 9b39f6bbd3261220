/*
 * Turns number text, bare or held in an input cell, into exact rationals, and turns results or
 * failures back into cells. Reading a cell checks its status first and hands only the text of an
 * exact one to the number parser. The parser splits the text into a numerator and a denominator
 * and leaves building the number to Rational::make, whose failure it passes on. Failures travel as
 * returned values, and their code later decides which status a written cell gets.
 */
#include "core/probability/inputs.hpp"

#include <algorithm>
#include <vector>

#include "core/scalar/text.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability {
namespace {

// Counted in bytes, not characters, and applied after trimming, so padding around a short number
// does not count against it.
constexpr std::size_t kMaxNumberBytes = 160;

constexpr std::string_view kLength = "Use an exact integer, fraction or terminating decimal.";
constexpr std::string_view kSlashes = "Use one rational denominator.";
constexpr std::string_view kLiteral = "Use an exact numeric literal.";

std::unexpected<MathError> refuse(std::string_view message) { return std::unexpected(invalid(message)); }

// The text without Unicode white space at either end, as bytes of the original.
std::string trim(std::string_view text) {
  // Printable ASCII alone holds no white space: the common case skips decoding.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; })) return std::string(text);
  // White space beyond ASCII can take several bytes, so the ends are found on decoded characters,
  // not on single bytes.
  const std::u32string decoded = scalar::text::decode(text);
  return scalar::text::encode(scalar::text::trim(decoded));
}

// An empty piece passes. The parser relies on this for ".5" and "5." and tests for emptiness
// itself.
bool digits_only(std::string_view piece) {
  for (const char c : piece)
    if (c < '0' || c > '9') return false;
  return true;
}

// The result points into the object and lasts only as long as that member does. Null covers both
// an absent member and a value that is not an object.
const json::Value* member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string key(const json::Value& value) { return json::write(value); }

MathError invalid(std::string_view message) { return MathError{"invalid_probability", std::string(message)}; }

Rational rat(std::uint64_t n) {
  // Every count the engine turns into a number fits, so this cannot fail.
  return *Rational::make(std::to_string(n), "1");
}

// The short route takes only text that needs neither trimming nor decimal handling. Empty,
// overlong or padded text falls through to the general route, which trims before it judges the
// length.
core::Result<Rational> parse(std::string_view text) {
  // Printable ASCII without a decimal point (an integer or a fraction, the
  // common input) is its own trimmed text: its parts go to Rational::make
  // as they stand, with no copy.
  if (!text.empty() && text.size() <= kMaxNumberBytes && text.find('.') == std::string_view::npos &&
      std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; })) {
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
      const std::string_view rest = text.substr(slash + 1);
      if (rest.find('/') != std::string_view::npos) return refuse(kSlashes);
      // The two parts are not checked here: for "/2" or "a/3" the verdict is that of
      // Rational::make.
      return Rational::make(text.substr(0, slash), rest);
    }
    const bool sign = text.front() == '+' || text.front() == '-';
    const std::string_view body = sign ? text.substr(1) : text;
    if (body.empty() || !digits_only(body)) return refuse(kLiteral);
    // A minus stays in the numerator and a plus is dropped: "-7" passes whole, "+7" passes as "7".
    // A sign alone leaves an empty body and is refused above.
    return Rational::make(text.front() == '-' ? text : body, "1");
  }
  const std::string trimmed = trim(text);
  if (trimmed.empty() || trimmed.size() > kMaxNumberBytes) return refuse(kLength);
  const std::string_view t = trimmed;
  if (const std::size_t slash = t.find('/'); slash != std::string_view::npos) {
    const std::string_view rest = t.substr(slash + 1);
    if (rest.find('/') != std::string_view::npos) return refuse(kSlashes);
    // Each side is trimmed again, so "1 / 2" reads as 1/2. The decimal steps below are not reached
    // for a fraction.
    return Rational::make(trim(t.substr(0, slash)), trim(rest));
  }
  std::string_view body = t;
  bool negative = false;
  // Only one sign is taken off. In "+-5" the second one stays in the body and fails the digit
  // test.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  std::vector<std::string_view> pieces;
  // Splitting at each point gives "12" and "5" for "12.5", and "5" and an empty piece for "5.". At
  // least one piece is always stored, and the pieces are views into the trimmed text.
  for (std::size_t start = 0;;) {
    const std::size_t point = body.find('.', start);
    pieces.push_back(body.substr(start, point == std::string_view::npos ? std::string_view::npos : point - start));
    if (point == std::string_view::npos) break;
    start = point + 1;
  }
  if (pieces.size() > 2) return refuse(kLiteral);
  bool any = false;
  for (const std::string_view piece : pieces) {
    if (!digits_only(piece)) return refuse(kLiteral);
    any = any || !piece.empty();
  }
  // One side of the point may be empty but not both, which refuses "." and a lone sign.
  if (!any) return refuse(kLiteral);
  std::string numerator = negative ? "-" : "";
  for (const std::string_view piece : pieces) numerator.append(piece);
  // For "-1.25" the digits join to "-125" and the two places give the denominator "100", so the
  // value is -5/4. Without a point there are no places and the denominator stays "1".
  const std::size_t places = pieces.size() == 2 ? pieces[1].size() : 0;
  std::string denominator = "1";
  denominator.append(places, '0');
  return Rational::make(numerator, denominator);
}

core::Result<Rational> input(const InputValues& values, std::string_view id) {
  const json::Value* found = member(values, id);
  if (found == nullptr)
    return std::unexpected(MathError{"missing_input", "Input " + std::string(id) + " is unset."});
  const json::Value* status = member(*found, "status");
  const bool text_status = status != nullptr && status->is_string();
  if (text_status && status->get_ref<const std::string&>() == "exact") {
    const json::Value* value = member(*found, "value");
    // A JSON number is refused even under an exact status; the value must be text.
    if (value == nullptr || !value->is_string()) return refuse("Use an exact input value.");
    return parse(value->get_ref<const std::string&>());
  }
  // Any other status, even an absent one, counts as incompatible.
  const bool missing = text_status && status->get_ref<const std::string&>() == "missingInput";
  const std::string_view code = missing ? "missing_input" : "incompatible_input";
  const json::Value* diagnostic = member(*found, "diagnostic");
  const json::Value* message = diagnostic != nullptr ? member(*diagnostic, "message") : nullptr;
  // The cell's own message is kept, but the code comes from the status and not from the
  // diagnostic.
  if (message != nullptr && message->is_string())
    return std::unexpected(MathError{code, message->get_ref<const std::string&>()});
  return std::unexpected(MathError{code, "This input is unavailable."});
}

core::Result<std::string> literal(std::string_view text) {
  const Rational value = LUMARO_TRY(parse(text));
  return value.display();
}

json::Value cell(const core::Result<Rational>& value) {
  if (value) return json::Value{{"status", "exact"}, {"value", value->display()}};
  const MathError& e = value.error();
  // Only a missing_input failure keeps its kind when the cell is read back through input. Any
  // other code, such as invalid_probability, returns as incompatible_input with the same message.
  return json::Value{{"diagnostic", {{"code", std::string(e.code)}, {"message", e.message}}},
                     {"status", e.code == "missing_input" ? "missingInput" : "incompatibleInput"}};
}

}  // namespace lumaro::probability
