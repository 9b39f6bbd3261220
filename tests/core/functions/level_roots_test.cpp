/*
 * Checks exact solutions of f(x) = level inside an input window. The helper roots parses the level
 * and the window, runs level_roots under a new budget, and passes the JSON answer to shown or the
 * error to failure. Answers are a finite list, an empty set, a whole stretch of the window, or one
 * answer per piece. When a root can be neither confirmed nor placed, a failure code is expected
 * instead of a partial list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/functions/latex.hpp"
#include "core/functions/properties.hpp"
#include "tests/core/functions/declare.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::level_roots_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;
using json::Box;

// "set: root, root", with "| domain" for the answers that carry one and
// "(checked)" when a verification is given; or the failure.
std::string shown(const json::Value& answer) {
  std::string out = answer["set"].get<std::string>();
  // A piecewise answer holds one complete answer per piece, so each part is printed by the same
  // function, and the fields for single answers are not read at this level.
  if (answer.contains("parts")) {
    out += " [";
    for (const json::Value& part : answer["parts"]) out += shown(part) + "; ";
    return out + "]";
  }
  out += ":";
  for (const json::Value& v : answer["values"]) out += " " + expression::latex(json::from_value<Expr>(v).value());
  if (answer.contains("domain")) out += " | " + json::from_value<RealDomain>(answer["domain"]).value().latex();
  if (answer.contains("verification")) out += " (checked)";
  return out;
}

// The bindings p give values to symbols other than the argument and are empty by default.
std::string roots(const FunctionSpec& f, const char* level, const char* window,
                  const expression::Bindings& p = {}) {
  auto budget = algebra::Budget::default_();
  const auto got = level_roots(f, p, typed_expr(level), typed_set(window), budget);
  return got ? shown(*got) : failure(got.error());
}

TEST(FunctionLevelRoots, PeriodicFamilies) {
  // sin(x) = 1/2: the two families pi/6 + 2k pi and 5pi/6 + 2k pi.
  EXPECT_EQ(roots(declared("sin(x)"), "1/2", "[0,2pi]"),
            R"(finite: \frac{1}{6} \cdot \pi \frac{5}{6} \cdot \pi (checked))");
  // The window covers three periods, k = -1, 0 and 1, with two roots in each. For k = -1 the first
  // family gives pi/6 - 2pi = -11pi/6. The roots of both families come out in one ascending list.
  EXPECT_EQ(roots(declared("sin(x)"), "1/2", "[-2pi,4pi]"),
            R"(finite: -\frac{11}{6} \cdot \pi -\frac{7}{6} \cdot \pi \frac{1}{6} \cdot \pi \frac{5}{6} \cdot \pi )"
            R"(\frac{13}{6} \cdot \pi \frac{17}{6} \cdot \pi (checked))");
  // Both ends of a closed window count, so 0 and 2pi are roots along with pi.
  EXPECT_EQ(roots(declared("sin(x)"), "0", "[0,2pi]"), R"(finite: 0 \pi 2 \cdot \pi (checked))");
  EXPECT_EQ(roots(declared("sin(x)"), "2", "[0,2pi]"), "empty:");
  EXPECT_EQ(roots(declared("cos(x)"), "1/2", "[0,2pi]"),
            R"(finite: \frac{1}{3} \cdot \pi \frac{5}{3} \cdot \pi (checked))");
  // The level is first carried inward: 2sin(3x)+1 = 2 means sin(3x) = 1/2. Then 3x = pi/6 gives
  // pi/18, 5pi/6 gives 5pi/18, and the next period adds 2pi/3, or 12pi/18, to each.
  EXPECT_EQ(roots(declared("2sin(3x)+1"), "2", "[0,pi]"),
            R"(finite: \frac{1}{18} \cdot \pi \frac{5}{18} \cdot \pi \frac{13}{18} \cdot \pi \frac{17}{18} \cdot \pi (checked))");
  EXPECT_EQ(roots(declared("tan(x)"), "1", "[-pi,pi]"),
            R"(finite: -\frac{3}{4} \cdot \pi \frac{1}{4} \cdot \pi (checked))");
  // tan(-pi/4) evaluates to (-sqrt(2)/2) / (sqrt(2)/2), which exact
  // comparison cannot show equal to -1: the root is refused, not guessed.
  EXPECT_EQ(roots(declared("-(1/2)tan(2x)+2", "(-pi/4,pi/4)"), "5/2", "[-2,2]"),
            "check_unavailable: Exact substitution could not establish this level root.");
  // sin(x) = 1 meets both bases at the same inputs: each root once.
  EXPECT_EQ(roots(declared("sin(x)"), "1", "[0,2pi]"), R"(finite: \frac{1}{2} \cdot \pi (checked))");
}

TEST(FunctionLevelRoots, RootLimits) {
  // k runs from 0 to 63, which makes 64 roots, the longest list allowed; [0,64pi] would have 65.
  // Only the two ends of the text are compared because the list is so long.
  const std::string many = roots(declared("sin(x)"), "0", "[0,63pi]");
  EXPECT_TRUE(many.starts_with("finite: 0 \\pi 2 \\cdot \\pi")) << many;
  EXPECT_TRUE(many.ends_with("63 \\cdot \\pi (checked)")) << many;
  EXPECT_EQ(roots(declared("sin(x)"), "0", "[0,64pi]"), "root_limit: The exact root list exceeds 64 values.");
  // This much wider window is refused with a message about possible roots, not about the finished
  // list.
  EXPECT_EQ(roots(declared("sin(x)"), "0", "[0,200pi]"),
            "root_limit: The window contains more than 64 possible roots.");
}

TEST(FunctionLevelRoots, PolynomialResiduals) {
  EXPECT_EQ(roots(declared("x^2"), "1", "[-2,2]"), "finite: -1 1 (checked)");
  // A root at an excluded point of the window is left out, and the other one stays.
  EXPECT_EQ(roots(declared("x^2"), "1", "[-2,2]\\{1}"), "finite: -1 (checked)");
  // Clearing the denominator gives x^2 - 1 = 2(x - 1), whose only root is 1. The quotient is
  // undefined there, so the list is empty.
  EXPECT_EQ(roots(declared("(x^2-1)/(x-1)"), "2", "[0,3]"), "empty: (checked)");
  // The equation holds at every input, so the answer is the window itself and not a list.
  EXPECT_EQ(roots(declared("3"), "3", "[0,1]"), "domainWindow: | [0,1]");
  EXPECT_EQ(roots(declared("3"), "4", "[0,1]"), "empty: (checked)");
  EXPECT_EQ(roots(declared("x^2-2"), "0", "[0,2]"), R"(finite: \sqrt{2} (checked))");
  EXPECT_EQ(roots(declared("1/x"), "2", "[-1,1]"), R"(finite: \frac{1}{2} (checked))");
}

TEST(FunctionLevelRoots, OtherForms) {
  EXPECT_EQ(roots(declared("abs(x)"), "0", "[-1,1]"), "finite: 0 (checked)");
  EXPECT_EQ(roots(declared("abs(x-1)"), "2", "[-5,5]"), "finite: -1 3 (checked)");
  // exp never reaches 0 or a negative level, so these levels have no roots at all. sqrt at -1 is
  // the same case.
  EXPECT_EQ(roots(declared("exp(x)"), "0", "[-1,1]"), "empty:");
  EXPECT_EQ(roots(declared("exp(x)"), "-1", "[-1,1]"), "empty:");
  EXPECT_EQ(roots(declared("exp(x)"), "1", "[-1,1]"), "finite: 0 (checked)");
  EXPECT_EQ(roots(declared("log(x)"), "0", "[1/2,10]"), "finite: 1 (checked)");
  EXPECT_EQ(roots(declared("log(x)"), "1", "[1,10]"), "finite: e (checked)");
  // exp(2) has no rational enclosure, so its place in the window is open: the
  // caller falls back to a numerical search on this code.
  EXPECT_EQ(roots(declared("log(x)"), "2", "[1,10]"),
            "comparison_unavailable: A root's exact window membership is unresolved.");
  EXPECT_EQ(roots(declared("sqrt(x)"), "3", "[0,10]"), "finite: 9 (checked)");
  EXPECT_EQ(roots(declared("sqrt(x)"), "-1", "[0,10]"), "empty:");
  EXPECT_EQ(roots(declared("2^x"), "8", "[0,10]"), "finite: 3 (checked)");
  // The inner scale is 0, so the function is sin(pi/2) = 1 everywhere. The level then decides
  // between the whole window and nothing, and both answers carry the domain they speak for.
  EXPECT_EQ(roots(declared("sin(0x+pi/2)"), "1", "[0,1]"), R"(domainWindow: | [0,1])");
  EXPECT_EQ(roots(declared("sin(0x+pi/2)"), "0", "[0,1]"), R"(empty: | [0,1])");
  // The zero factor removes log(x) from the value but not its condition x > 0, so the function
  // cannot simply be taken as the constant 2.
  EXPECT_EQ(roots(declared("0log(x)+2"), "2", "[1,2]"),
            "roots_unavailable: Establish the original expression domain for this constant transformation.");
  EXPECT_EQ(roots(declared("x^3"), "1", "[0,2]"),
            "roots_unavailable: This composition has no admitted exact level procedure.");
  EXPECT_EQ(roots(declared("asin(x)"), "0", "[-1,1]"),
            "roots_unavailable: This function has no admitted exact level procedure.");
  expression::Bindings p;
  // With a = 2 the equation is 2sin(x) = 1, which has the roots of sin(x) = 1/2.
  p.emplace("a", num("2"));
  EXPECT_EQ(roots(declared("a sin(x)"), "1", "[0,pi]", p),
            R"(finite: \frac{1}{6} \cdot \pi \frac{5}{6} \cdot \pi (checked))");
}

TEST(FunctionLevelRoots, WindowsAndPieces) {
  // A complete list needs a single bounded interval. Two intervals and an infinite end are both
  // refused, even though x = 0 has an obvious root in each window.
  EXPECT_EQ(roots(declared("x"), "0", "[0,1];[2,3]"),
            "window_required: Choose one finite input window for a complete root list.");
  EXPECT_EQ(roots(declared("x"), "0", "(-inf,1]"),
            "window_required: Choose one finite input window for a complete root list.");
  EXPECT_EQ(roots(declared("x"), "2", "[0,5]\\{2}"), "empty: (checked)");
  // The function's own domain counts as well: [10,20] does not meet the window, so 15 is not
  // reported.
  EXPECT_EQ(roots(declared("x", "[10,20]"), "15", "[0,1]"), "empty:");
  // The level must be numeric once the bindings are applied, and y has no value here.
  EXPECT_TRUE(roots(declared("x"), "y", "[0,1]").starts_with("missing_input")) << roots(declared("x"), "y", "[0,1]");

  FunctionSpec f = declared("x");
  f.body = piecewise({Piece{"x", typed_set("(-inf,0)"), Box<Expr>(typed_expr("x"))},
                      Piece{"x", typed_set("[0,inf)"), Box<Expr>(typed_expr("x^2"))}});
  // Each piece is solved on its own domain. x = 1/4 does not lie in (-inf,0), so the first part is
  // empty; x^2 = 1/4 gives -1/2 and 1/2, and only 1/2 lies in [0,inf).
  EXPECT_EQ(roots(f, "1/4", "[-1,1]"), R"(piecewise [empty: (checked); finite: \frac{1}{2} (checked); ])");
  f.body = piecewise({Piece{"x", typed_set("(-inf,0)"), Box<Expr>(typed_expr("x"))},
                      Piece{"x", typed_set("[0,inf)"), Box<Expr>(typed_expr("x^3"))}});
  // One piece without a procedure fails the whole call. The answer for the first piece is not
  // returned alone, since it would pass for a complete one.
  EXPECT_EQ(roots(f, "1/4", "[-1,1]"), "roots_unavailable: This composition has no admitted exact level procedure.");
}

}  // namespace
}  // namespace lumaro::functions::level_roots_tests
