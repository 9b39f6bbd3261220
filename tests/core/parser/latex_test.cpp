/*
 * Pins down normalize_latex by exact text: one table lists inputs with their rewritten form, a
 * second lists inputs with the message that refuses them. A third test calls braced_group
 * directly, to check the group it returns and the position it leaves for the caller to read on
 * from.
 */
#include "core/parser/latex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumaro::parser {
namespace {

// Both tables use this type: out is the rewritten text in the first test and the expected error
// message in the second.
struct Rewrite {
  std::string_view in;
  std::string_view out;
};

TEST(NormalizeLatex, RewritesTheAdmittedCommands) {
  const Rewrite cases[] = {
      {"", ""},
      {"x^2 - 3x + c", "x^2 - 3x + c"},
      {"x²+1", "x²+1"},
      {"\\frac{1}{2}x", "((1)/(2))x"},
      {"\\dfrac {x} {3}", "((x)/(3))"},
      {"\\tfrac{1}{2}", "((1)/(2))"},
      {"\\frac{\\frac{1}{2}}{3}", "((((1)/(2)))/(3))"},
      {"\\frac{x^{2}}{2}", "((x^{2})/(2))"},
      {"\\frac\u00a0{1}\u3000{2}", "((1)/(2))"},
      {"\\left(x+1\\right)^{2}", "(x+1)^{2}"},
      {"\\bigl(x\\bigr)", "(x)"},
      {"\\Big(x\\Big)", "(x)"},
      {"\\big[x\\big]", "[x]"},
      {"2\\cdot x", "2* x"},
      {"2\\times x", "2* x"},
      {"x\\div 2", "x/ 2"},
      {"x\\,+\\;1\\!", "x+1"},
      {"x\\:1\\ 2", "x12"},
      {"x\\quad+\\qquad1", "x+1"},
      {"\\frac{1}{2}x^{2}-3\\cdot x+c", "((1)/(2))x^{2}-3* x+c"},
  };
  for (const auto& [in, out] : cases) {
    const auto got = normalize_latex(in);
    // The error is streamed only when the check fails, so error() is not called on a result that
    // holds a value.
    ASSERT_TRUE(got.has_value()) << in << ": " << got.error().debug();
    EXPECT_EQ(*got, out) << in;
  }
}

TEST(NormalizeLatex, RefusesWithTheFirstFailureFromTheLeft) {
  constexpr std::string_view kGroups = "A LaTeX fraction needs two braced groups.";
  constexpr std::string_view kClose = "Close the braced LaTeX fraction group.";
  // A command name runs over the letters that follow, so \cdotx is not read as \cdot and x. In
  // \frac{x^{2}{3} the inner braces balance but the first one stays open to the end, hence the
  // closing message.
  const Rewrite cases[] = {
      {"\\sqrt{x}", "Unsupported LaTeX command \\sqrt. Use polynomial-v1 notation."},
      {"\\pi", "Unsupported LaTeX command \\pi. Use polynomial-v1 notation."},
      {"\\Bigl(x\\Bigr)", "Unsupported LaTeX command \\Bigl. Use polynomial-v1 notation."},
      {"\\bigg(x", "Unsupported LaTeX command \\bigg. Use polynomial-v1 notation."},
      {"\\Left(x", "Unsupported LaTeX command \\Left. Use polynomial-v1 notation."},
      {"2\\cdotx", "Unsupported LaTeX command \\cdotx. Use polynomial-v1 notation."},
      {"x\\", "Unsupported LaTeX command \\. Use polynomial-v1 notation."},
      {"\\{x\\}", "Unsupported LaTeX command \\. Use polynomial-v1 notation."},
      {"\\\\x", "Unsupported LaTeX command \\. Use polynomial-v1 notation."},
      {"\\frac12", kGroups},
      {"\\frac{1}", kGroups},
      {"\\frac", kGroups},
      {"\\frac{1}{2", kClose},
      {"\\frac{x^{2}{3}", kClose},
      // Both groups are read before the first is normalised.
      {"\\frac{\\sqrt{2}}", kGroups},
      {"\\frac{\\sqrt{2}}{3", kClose},
      {"\\frac{\\sqrt{2}}{3}", "Unsupported LaTeX command \\sqrt. Use polynomial-v1 notation."},
      // The first failure from the left wins.
      {"\\pi + \\frac12", "Unsupported LaTeX command \\pi. Use polynomial-v1 notation."},
  };
  for (const auto& [in, message] : cases) {
    const auto got = normalize_latex(in);
    ASSERT_FALSE(got.has_value()) << in;
    EXPECT_EQ(got.error().code, "invalid_expression") << in;
    EXPECT_EQ(got.error().message, message) << in;
  }
}

TEST(BracedGroup, KeepsNestedBracesAndMovesPastTheGroup) {
  const std::u32string text = U"  {a{b}c}d";
  std::size_t position = 0;
  const auto group = braced_group(text, position);
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(*group, U"a{b}c");
  // Two spaces and the seven characters of {a{b}c} take indexes 0 to 8, so 9 is the d after the
  // group.
  EXPECT_EQ(position, 9u);
}

}  // namespace
}  // namespace lumaro::parser
