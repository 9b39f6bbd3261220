// Text rewrites that turn superscript powers and derivative notation into the
// marks the scalar lexer reads as single tokens. Each copies what it does not
// recognise; none fails.
//
//   raised:      x² -> x^(2), 10⁻³ -> 10^(-3)
//   derivatives: \frac{dy}{dx}, dy/dx -> ⅆ1x(y); \frac{d^2}{dx^2} -> ⅆ2x
//                (the mark U+2146, the order digit, the variable, and the
//                function letter in brackets when one was written)
//   differentials: \int x\,dx -> \int x ⅅx, d(x^2) -> ⅅ(x^2), after the two
//                rewrites above (the mark U+2145 before the differentiated
//                letter or bracket)
#pragma once

#include <string>
#include <string_view>

namespace lumaro::scalar {

std::string raised(std::string_view text);
std::string derivatives(std::string_view text);
std::string differentials(std::string_view text);

namespace chars {
std::u32string raised(std::u32string_view text);
std::u32string derivatives(std::u32string_view text);
std::u32string differentials(std::u32string_view text);
}  // namespace chars

}  // namespace lumaro::scalar
