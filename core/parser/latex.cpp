/*
 * Rewrites backslash commands in one left-to-right scan that holds a single index into the input.
 * At a fraction the index is lent to braced_group twice, which moves it past each group, and
 * normalize_latex then calls itself on the two texts found. A failure at any depth is returned at
 * once and the output built so far is dropped. The byte overload decodes, calls the wide one and
 * encodes its result.
 */
#include "core/parser/latex.hpp"

#include "core/support/result.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::parser {

namespace {

namespace text = scalar::text;

MathError invalid(std::string message) { return MathError{"invalid_expression", std::move(message)}; }

bool is_spacing(char32_t c) { return c == U' ' || c == U'!' || c == U',' || c == U':' || c == U';'; }

// The whole name must match, so \left( leaves just the bracket, while \leftarrow is refused as
// unsupported.
bool drops(std::u32string_view name) {
  for (std::u32string_view dropped : {U"left", U"right", U"big", U"Big", U"bigl", U"bigr", U"quad", U"qquad"})
    if (name == dropped) return true;
  return false;
}

bool is_fraction(std::u32string_view name) { return name == U"frac" || name == U"dfrac" || name == U"tfrac"; }

}  // namespace

core::Result<std::u32string_view> braced_group(std::u32string_view chars, std::size_t& position) {
  while (position < chars.size() && text::is_white_space(chars[position])) ++position;
  if (position >= chars.size() || chars[position] != U'{') return std::unexpected(invalid("A LaTeX fraction needs two braced groups."));
  const std::size_t start = ++position;
  std::size_t depth = 1;
  // For {a{b}c} the depth runs 1, 2, 1, 0, so the inner brace does not end the group and the
  // answer is a{b}c, a view into the caller's text.
  for (; position < chars.size(); ++position) {
    if (chars[position] == U'{') {
      ++depth;
    } else if (chars[position] == U'}' && --depth == 0) {
      const auto inner = chars.substr(start, position - start);
      ++position;
      return inner;
    }
  }
  return std::unexpected(invalid("Close the braced LaTeX fraction group."));
}

core::Result<std::u32string> normalize_latex(std::u32string_view chars) {
  std::u32string out;
  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (c != U'\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    // The sign after the backslash is no letter, so the name scan below would read an empty name
    // here and refuse it. A backslash at the very end of the text does take that path.
    if (i + 1 < chars.size() && is_spacing(chars[i + 1])) {
      i += 2;
      continue;
    }
    std::size_t end = i + 1;
    while (end < chars.size() && text::is_ascii_letter(chars[end])) ++end;
    const std::u32string_view name = chars.substr(i + 1, end - i - 1);
    // The index must be past the name before the branches, because a fraction reads its groups
    // from there.
    i = end;
    if (drops(name)) continue;
    if (name == U"cdot" || name == U"times") {
      out.push_back(U'*');
    } else if (name == U"div") {
      out.push_back(U'/');
    } else if (is_fraction(name)) {
      // Both groups are read before either is normalised, so a malformed second
      // group is reported before a refused command inside the first.
      const auto numerator = LUMARO_TRY(braced_group(chars, i));
      const auto denominator = LUMARO_TRY(braced_group(chars, i));
      // Each group is shorter than the text around it, so the recursion ends.
      // \frac{\frac{1}{2}}{3} becomes ((((1)/(2)))/(3)).
      const auto top = LUMARO_TRY(normalize_latex(numerator));
      const auto bottom = LUMARO_TRY(normalize_latex(denominator));
      out.append(U"((").append(top).append(U")/(").append(bottom).append(U"))");
    } else {
      std::string written;
      for (char32_t letter : name) text::append(written, letter);
      return std::unexpected(invalid("Unsupported LaTeX command \\" + written + ". Use polynomial-v1 notation."));
    }
  }
  return out;
}

core::Result<std::string> normalize_latex(std::string_view bytes) {
  const auto chars = LUMARO_TRY(normalize_latex(text::decode(bytes)));
  return text::encode(chars);
}

}  // namespace lumaro::parser
