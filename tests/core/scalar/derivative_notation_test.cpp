/*
 * Checks three rewrites of calculus notation as tables of input and expected text, where a text
 * equal to its input is one the rewrite must leave alone.
 */
#include "core/scalar/derivative_notation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lumaro::scalar {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A superscript sign starts a new power, so "x²⁻¹" gives two groups; without digits after it the
// sign stays.
TEST(DerivativeNotation, Raised) {
  const Pairs cases = {{"x²", "x^(2)"}, {"x¹²", "x^(12)"}, {"10⁻³", "10^(-3)"},
                       {"x²⁻¹", "x^(2)^(-1)"}, {"a⁻b", "a⁻b"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(raised(in), out) << in;
}

// The orders above and below must agree and have one digit: "d^2y" over "dx" stays as written. A
// letter before the "d", as in "ady/dx", also blocks the rewrite.
TEST(DerivativeNotation, Derivatives) {
  const Pairs cases = {
      {"\\frac{dy}{dx}", "ⅆ1x(y)"},
      {"\\frac{d^2y}{dx^2}", "ⅆ2x(y)"},
      {"\\frac{d^{2}y}{dx^{2}}", "ⅆ2x(y)"},
      {"\\frac{d}{dx}", "ⅆ1x"},
      {"dy/dx", "ⅆ1x(y)"},
      {"d^2y/dx^2", "ⅆ2x(y)"},
      {"d/dx", "ⅆ1x"},
      {"dy/dx^a", "ⅆ1x(y)^a"},
      {"\\frac{d^0y}{dx^0}", "ⅆ0x(y)"},
      {"\\frac{d^{2)y}{dx^(2}}", "ⅆ2x(y)"},
      {"\\frac{d^2y}{dx}", "\\frac{d^2y}{dx}"},
      {"ady/dx", "ady/dx"},
      {"\\frac{d^{10}y}{dx^{10}}", "\\frac{d^{10}y}{dx^{10}}"},
      {"\\frac{dθ}{dt}", "\\frac{dθ}{dt}"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(derivatives(in), out) << in;
}

// This rewrite includes the other two: "d(x²y)" comes out with "x^(2)" and a derivative fraction
// becomes "ⅆ1x(y)". A digit may stand before the "d", a letter may not.
TEST(DerivativeNotation, Differentials) {
  const Pairs cases = {
      {"\\int x\\,dx", "\\int x ⅅx"},
      {"dx\\,dy", "ⅅx ⅅy"},
      {"d(x^2)", "ⅅ(x^2)"},
      {"2dx", "2ⅅx"},
      {"\\mathrm{d}x", "ⅅx"},
      {"d(x²y)", "ⅅ(x^(2)y)"},
      {"xdx", "xdx"},
      {"dog", "dog"},
      {"d", "d"},
      {"\\frac{dy}{dx}", "ⅆ1x(y)"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(differentials(in), out) << in;
}

}  // namespace
}  // namespace lumaro::scalar
