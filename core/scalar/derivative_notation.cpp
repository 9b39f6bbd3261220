/*
 * Rewrites powers, derivatives and differentials into single marks, each step scanning its input
 * once and building a new string. A derivative form is tried at each "\" and "d": it either writes
 * its mark and gives the position to go on from, or writes nothing, and the character is then
 * copied as it stands. differentials runs the other two rewrites before its own, because each step
 * reads what the one before it wrote.
 */
#include "core/scalar/derivative_notation.hpp"

#include <optional>

#include "core/scalar/text.hpp"

namespace lumaro::scalar {
namespace {

// The value of a superscript digit, or -1.
int superscript_digit(char32_t c) {
  switch (c) {
    case U'⁰': return 0;
    case U'¹': return 1;
    case U'²': return 2;
    case U'³': return 3;
    // Only ⁴ to ⁹ are used as a run here; Unicode places ¹, ² and ³ elsewhere, hence their own
    // cases.
    default: return c >= U'⁴' && c <= U'⁹' ? static_cast<int>(c - U'⁴') + 4 : -1;
  }
}

// An order group at i: "^" then a digit, or "{"/"(" a digit "}"/")". Gives the
// digit and the position after the group; none when no valid group starts at i.
std::optional<std::pair<int, std::size_t>> order_group(std::u32string_view t, std::size_t i) {
  if (i >= t.size() || t[i] != U'^') return std::nullopt;
  if (i + 1 < t.size() && text::is_ascii_digit(t[i + 1])) return std::pair{static_cast<int>(t[i + 1] - U'0'), i + 2};
  if (i + 3 < t.size() && (t[i + 1] == U'{' || t[i + 1] == U'(') && text::is_ascii_digit(t[i + 2]) &&
      (t[i + 3] == U'}' || t[i + 3] == U')'))
    return std::pair{static_cast<int>(t[i + 2] - U'0'), i + 4};
  return std::nullopt;
}

// The order must be a single digit, which order_group ensures, since it is written as one
// character.
void put_mark(std::u32string& out, int order, char32_t variable, std::optional<char32_t> function) {
  out.push_back(U'ⅆ');
  out.push_back(U'0' + static_cast<char32_t>(order));
  out.push_back(variable);
  if (function) {
    out.push_back(U'(');
    out.push_back(*function);
    out.push_back(U')');
  }
}

// i may equal the length of t, where nothing is found, but must not pass it, because substr would
// throw.
bool starts_with(std::u32string_view t, std::size_t i, std::u32string_view s) { return t.substr(i).starts_with(s); }

// \frac{d[N][f]}{dv[M]}: the position after the closing brace on success.
std::optional<std::size_t> fraction_form(std::u32string_view t, std::size_t i, std::u32string& out) {
  if (!starts_with(t, i, U"\\frac{d")) return std::nullopt;
  std::size_t p = i + 7;
  int n = 1;
  if (p < t.size() && t[p] == U'^') {
    auto g = order_group(t, p);
    if (!g) return std::nullopt;
    n = g->first, p = g->second;
  }
  std::optional<char32_t> f;
  // At most one function letter is taken; a second one makes the test for "}{d" fail.
  if (p < t.size() && text::is_ascii_letter(t[p])) f = t[p++];
  if (!starts_with(t, p, U"}{d")) return std::nullopt;
  p += 3;
  if (p >= t.size() || !text::is_ascii_letter(t[p])) return std::nullopt;
  const char32_t v = t[p++];
  int m = 1;
  if (p < t.size() && t[p] == U'^') {
    auto g = order_group(t, p);
    if (!g) return std::nullopt;
    m = g->first, p = g->second;
  }
  // The orders above and below must agree: "\frac{d^2y}{dx^2}" becomes "ⅆ2x(y)", while
  // "\frac{d^2y}{dx}" is refused. Nothing is written to out before this point, so a refusal leaves
  // it untouched.
  if (p >= t.size() || t[p] != U'}' || n != m) return std::nullopt;
  put_mark(out, n, v, f);
  return p + 1;
}

// d[N][f]/dv[M] with the d not after a letter or "\".
std::optional<std::size_t> slash_form(std::u32string_view t, std::size_t i, std::u32string& out) {
  if (t[i] != U'd') return std::nullopt;
  if (i > 0 && (text::is_ascii_letter(t[i - 1]) || t[i - 1] == U'\\')) return std::nullopt;
  std::size_t p = i + 1;
  int n = 1;
  if (p < t.size() && t[p] == U'^') {
    auto g = order_group(t, p);
    if (!g) return std::nullopt;
    n = g->first, p = g->second;
  }
  std::optional<char32_t> f;
  // The letter counts as the function only directly before the slash, so "d/dx" has none and
  // "dxy/dx" is refused.
  if (p + 1 < t.size() && text::is_ascii_letter(t[p]) && t[p + 1] == U'/') f = t[p++];
  if (!starts_with(t, p, U"/d")) return std::nullopt;
  p += 2;
  if (p >= t.size() || !text::is_ascii_letter(t[p])) return std::nullopt;
  const char32_t v = t[p++];
  int m = 1;
  // Unlike in fraction_form, a "^" that opens no order group is not a refusal: the order stays 1
  // and the "^" is left for the caller to copy.
  if (auto g = order_group(t, p)) m = g->first, p = g->second;
  if (n != m) return std::nullopt;
  put_mark(out, n, v, f);
  return p;
}

}  // namespace

namespace chars {

// A whole run of superscript digits shares one bracket, so "x¹²" becomes "x^(12)" and not two
// powers.
std::u32string raised(std::u32string_view t) {
  std::u32string out;
  out.reserve(t.size() + 8);
  std::size_t i = 0;
  while (i < t.size()) {
    // A superscript minus counts only with a superscript digit right after it; alone it is copied.
    const bool minus = t[i] == U'⁻' && i + 1 < t.size() && superscript_digit(t[i + 1]) >= 0;
    if (!minus && superscript_digit(t[i]) < 0) {
      out.push_back(t[i++]);
      continue;
    }
    out += U"^(";
    if (minus) out.push_back(U'-'), ++i;
    while (i < t.size() && superscript_digit(t[i]) >= 0) out.push_back(U'0' + superscript_digit(t[i++]));
    out.push_back(U')');
  }
  return out;
}

std::u32string derivatives(std::u32string_view t) {
  std::u32string out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] == U'\\') {
      if (auto next = fraction_form(t, i, out)) {
        i = *next;
        continue;
      }
    } else if (t[i] == U'd') {
      if (auto next = slash_form(t, i, out)) {
        i = *next;
        continue;
      }
    }
    out.push_back(t[i++]);
  }
  return out;
}

std::u32string differentials(std::u32string_view t) {
  // \mathrm{d} is an upright d and \, a thin space; both read as plain text.
  std::u32string plain;
  plain.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    // Plain d's are needed before the derivative step, which then sees
    // "\frac{\mathrm{d}y}{\mathrm{d}x}" as "\frac{dy}{dx}".
    if (t.substr(i, 10) == U"\\mathrm{d}") {
      plain.push_back(U'd');
      i += 10;
    } else if (t.substr(i, 2) == U"\\,") {
      plain.push_back(U' ');
      i += 2;
    } else {
      plain.push_back(t[i++]);
    }
  }
  // Powers go first, because order_group reads "^(2)" but not "²": "d²y/dx²" becomes
  // "d^(2)y/dx^(2)" and then "ⅆ2x(y)". Derivatives are gone before the loop below, so their d's
  // are not marked as differentials.
  const std::u32string r = derivatives(raised(plain));
  std::u32string out;
  out.reserve(r.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    const bool starts_word = i == 0 || (!text::is_ascii_letter(r[i - 1]) && r[i - 1] != U'\\');
    // The letter after the d must stand alone: the d of "dx" is marked, that of "dos" is not.
    const bool lone_letter = i + 1 < r.size() && text::is_ascii_letter(r[i + 1]) &&
                             (i + 2 >= r.size() || !text::is_ascii_letter(r[i + 2]));
    const bool marks = r[i] == U'd' && starts_word && (lone_letter || (i + 1 < r.size() && r[i + 1] == U'('));
    out.push_back(marks ? U'ⅅ' : r[i]);
  }
  return out;
}

}  // namespace chars

// The text is decoded first so that an index steps over one code point, and a superscript or a
// mark is a single element.
std::string raised(std::string_view t) { return text::encode(chars::raised(text::decode(t))); }
std::string derivatives(std::string_view t) { return text::encode(chars::derivatives(text::decode(t))); }
std::string differentials(std::string_view t) { return text::encode(chars::differentials(text::decode(t))); }

}  // namespace lumaro::scalar
