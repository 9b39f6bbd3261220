// Brings every accepted way of writing a symbol, name, count, power or
// derivative in a typed line to one canonical text before the lexer scans it.
//
// In order: replacement table A (LaTeX relations, dots, bars, mmc/mdc and
// lcm/gcd wrappers, ∧ ∨, the minus sign), the unwrapping of \text{of-word},
// replacement table B (function names, degree marks, Greek letters, e, \binom,
// primes), count notation (⁵C₂ and {}^{5}C_{2} become " comb(5,2) "),
// superscript powers and derivative notation. Each replacement pair rewrites
// every occurrence left to right and never rescans its own output; longer
// commands come before their prefixes. Nothing is refused here: what is not
// recognised is left for the lexer.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::scalar {

std::string normalised(std::string_view line);
std::u32string normalised_chars(std::u32string text);

// Count notation rewritten as calls of comb, arr and arrrep.
std::u32string counts(std::u32string_view text);

}  // namespace lumaro::scalar
