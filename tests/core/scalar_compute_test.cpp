/*
 * Renames the variable x in LaTeX text and checks that nothing else changes, one table row per
 * situation.
 */
#include "core/scalar/compute.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro::scalar {
namespace {

TEST(TargetLetter, OnlyTheVariableIsRenamed) {
  struct Case {
    std::string latex;
    std::string name;
    std::string expected;
  };
  // The x inside \exp, \max and \text{...} must survive, while an x in ordinary braces is renamed.
  // A lone backslash and an unclosed \text group come back as they were.
  const std::vector<Case> cases = {
      {"x^{2}-4", "t", "t^{2}-4"},
      {"\\left(x-2\\right)\\left(x+2\\right)", "t", "\\left(t-2\\right)\\left(t+2\\right)"},
      {"2x\\times x", "t", "2t\\times t"},
      {"\\exp(x)+\\max(x,1)", "y", "\\exp(y)+\\max(y,1)"},
      {"\\text{exact x value} = x", "t", "\\text{exact x value} = t"},
      {"\\operatorname{max}\\{x\\}", "a", "\\operatorname{max}\\{a\\}"},
      {"\\frac{x}{2}+\\sqrt{x}", "\\alpha", "\\frac{\\alpha}{2}+\\sqrt{\\alpha}"},
      {"x", "x", "x"},
      {"", "t", ""},
      {"\\", "t", "\\"},
      {"\\text{x", "t", "\\text{x"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_target_letter(c.latex, c.name), c.expected) << c.latex;
}

}  // namespace
}  // namespace lumaro::scalar
