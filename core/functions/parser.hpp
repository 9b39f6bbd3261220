// The function notation parser: one piece of typed or LaTeX function notation
// («2·sen(x − π/3) + 1», «\frac{1}{2}x^{2}», «log_2(8)», «30°») into a function
// expression.
//
// Three phases. The text is first rewritten into plain notation (Unicode signs,
// the LaTeX commands the field produces, \frac{..}{..}, braces, "$" delimiters);
// then cut into tokens (numbers, ASCII names of at most 32 characters, the
// signs + - * / ^ ( ) , and the degree sign); then read by recursive descent,
// lowest precedence first: sums, products (a number, name or "(" right after an
// operand multiplies it), signs, powers. The finished tree passes validation
// with a cap of 128 nodes before it is returned.
//
// Work is bounded before anything is built: the text is at most 8 KiB, tokens
// are counted while they are cut (at most 512), and every sign, parenthesised
// group, argument and exponent opens one operand level (at most 64), so the
// recursive operations on the result are safe.
//
// Names: "e" and "pi" are the constants even before "(" («e(x)» is a product);
// the ten elementary names, "ln" (the natural logarithm), "log_b" (base b),
// "degrees" and "approx" take their argument in parentheses; "log" and
// "approx" also take two («log(2, 8)», «approx(0.333, 0.001)»); any other name
// before "(" is a call of a declared function, and otherwise a symbol.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/failures/math_error.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions::parser {

using expression::Expr;

inline constexpr std::size_t kMaxBytes = 8192;
inline constexpr std::size_t kMaxTokens = 512;
inline constexpr std::size_t kMaxLevels = 64;
inline constexpr std::size_t kNodeCap = 128;
inline constexpr std::size_t kMaxNameLength = 32;

core::Result<Expr> parse(std::string_view text);

namespace normalise {

// The plain notation of a text (everything before tokenising); exposed for
// tests of the rewriting table.
core::Result<std::string> text(std::string_view text);

// One braced LaTeX argument starting at byte `start` (ASCII white space
// before the "{" is skipped): its contents and the byte index just after its
// closing brace.
core::Result<std::pair<std::string, std::size_t>> group(std::string_view text, std::size_t start);

}  // namespace normalise

}  // namespace lumaro::functions::parser
