// LaTeX of the mathematics field, rewritten into plain polynomial-v1 text.
//
// The notebook's mathematics field writes p(x) as LaTeX (\frac{1}{2}x^{2}-3\cdot x+c).
// Before the polynomial reader cuts a text into tokens, the few commands the
// notation admits are rewritten into plain text and every other backslash
// command is refused. Everything that is not a command passes through as it
// was typed: braces outside fractions, superscript digits and Unicode operator
// signs are the lexer's business.
//
// A fraction becomes ((numerator)/(denominator)): the outer brackets keep it
// one operand, so \frac{1}{2}x is a half times x.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"

namespace lumaro::parser {

// The normalised text, or the first failure from left to right (code
// "invalid_expression"), without partial output.
core::Result<std::u32string> normalize_latex(std::u32string_view text);
core::Result<std::string> normalize_latex(std::string_view text);

// Reads the braced group of a fraction that starts at `position` (white space
// before the "{" skipped): answers the text between its outer braces, nested
// braces kept, and leaves `position` just past the closing brace. A backslash
// does not escape a brace.
core::Result<std::u32string_view> braced_group(std::u32string_view text, std::size_t& position);

}  // namespace lumaro::parser
