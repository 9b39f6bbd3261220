/*
 * Checks the exact image of school function families over a domain, with the critical points and
 * the fixed sample inputs. A body and a domain typed as text become one string: classify finds the
 * form, range maps the domain through it, and the image or the failure is printed. Comparing text
 * lets one table cover results and refusals alike.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/functions/latex.hpp"
#include "core/functions/properties.hpp"
#include "tests/core/functions/declare.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::range_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;

// The image as LaTeX, then "monotone" or "turning".
std::string ranged(const std::string& body, const std::string& domain) {
  auto budget = algebra::Budget::default_();
  const std::optional<Form> form = classify(typed_expr(body), "x", budget);
  // A body without a form, such as 1/x, ends here, before its domain text is even read. Range
  // needs the form, so the two steps cannot be swapped.
  if (!form) return "no form";
  const core::Result<Range> got = range(typed_set(domain), *form, budget);
  if (!got) return failure(got.error());
  return got->image.latex() + (got->strictly_monotone ? " monotone" : " turning");
}

TEST(FunctionRange, SchoolFamilies) {
  struct Row {
    std::string body;
    std::string domain;
    std::string want;
  };
  // For x^2-4x+1 on R the vertex x = 2 gives 4 - 8 + 1 = -3, hence [-3,inf) and turning. For
  // 3sin(2x)+1 the factor stretches [-1,1] to [-3,3] and the shift moves it to [-2,4]. A constant
  // is not strictly monotone and so reads as turning, while the empty domain counts as monotone.
  // On [0,2] tan meets its pole at pi/2, so the range is refused.
  const std::vector<Row> rows = {
      // affine
      {"2x+1", "[-1,1]", "[-1,3] monotone"},
      {"-3x+2", "[0,inf)", R"((-\infty,2] monotone)"},
      {"5", "R", "[5,5] turning"},
      // quadratic
      {"x*x", "[-1,2]", "[0,4] turning"},
      {"x^2-4x+1", "R", R"([-3,\infty) turning)"},
      {"-(x-1)^2+2", "[1,inf)", R"((-\infty,2] monotone)"},
      {"abs(x)", "[-2,1]", "[0,2] turning"},
      // roots
      {"sqrt(x)", "[0,4]", "[0,2] monotone"},
      {"sqrt(x-1)+3", "[1,inf)", R"([3,\infty) monotone)"},
      // exponential and logarithm
      {"exp(x)", "R", R"((0,\infty) monotone)"},
      {"exp(x)", "(-inf,0]", "(0,1] monotone"},
      // exp(2) has no rational enclosure, so the two images cannot be put in
      // order; exp(1) is e, which has one.
      {"exp(x)", "[0,1];[2,3]", "comparison_unavailable: The domain endpoints have no resolved exact order."},
      {"exp(x)", "[0,1]", "[1,e] monotone"},
      {"2^x", "R", R"((0,\infty) monotone)"},
      {"(1/2)^x", "[0,inf)", "(0,1] monotone"},
      {"(1/2)^x", "R", R"((0,\infty) monotone)"},
      {"log(x)", "(0,1]", R"((-\infty,0] monotone)"},
      {"log(x)", "(0,inf)", R"(\mathbb{R} monotone)"},
      // trigonometric, with outer and inner factors
      {"sin(x)", "[0,pi]", "[0,1] turning"},
      {"sin(x)", "[0,pi/2]", "[0,1] monotone"},
      {"cos(x)", "[0,pi]", "[-1,1] monotone"},
      {"sin(x)", "R", "[-1,1] turning"},
      {"sin(x)", "[0,inf)", "[-1,1] turning"},
      {"3sin(2x)+1", "R", "[-2,4] turning"},
      {"2cos(x/2)-1", "[0,2pi]", "[-3,1] monotone"},
      {"-2sin(x)", "[-pi/2,pi/2]", "[-2,2] monotone"},
      {"tan(x)", "(-pi/2,pi/2)", R"(\mathbb{R} monotone)"},
      {"tan(x)", "[0,pi/4]", "[0,1] monotone"},
      {"atan(x)", "R", R"((-\frac{1}{2} \cdot \pi,\frac{1}{2} \cdot \pi) monotone)"},
      // where the range cannot be taken
      {"sqrt(x)", "[-1,1]", "range_unavailable: Establish totality on the declared domain before computing its range."},
      {"tan(x)", "[0,2]", "range_unavailable: Establish totality on the declared domain before computing its range."},
      {"1/x", "(0,inf)", "no form"},
      {"x^3", "R", "no form"},
      {"exp(x)", "empty", R"(\varnothing monotone)"},
  };
  for (const Row& row : rows) EXPECT_EQ(ranged(row.body, row.domain), row.want) << row.body << " on " << row.domain;
}

TEST(FunctionRange, CriticalPointsAndSamples) {
  // Each point is followed by a space, so the expected lists end in one and an empty string means
  // no critical point. A failure comes back as its own text and cannot pass for an empty list.
  const auto points = [](const char* family, const char* domain) {
    auto budget = algebra::Budget::default_();
    const auto got = critical(family, typed_set(domain), budget);
    if (!got) return failure(got.error());
    std::string out;
    for (const Expr& p : *got) out += expression::latex(p) + " ";
    return out;
  };
  EXPECT_EQ(points("square", "[1,2]"), "");
  EXPECT_EQ(points("square", "[-1,1]"), "0 ");
  EXPECT_EQ(points("abs", "(0,1]"), "");
  // Closed ends count: the text holds three points, 0, pi and 2 pi, of which the first and last
  // are the ends of the domain.
  EXPECT_EQ(points("cos", "[0,2pi]"), R"(0 \pi 2 \cdot \pi )");
  EXPECT_EQ(points("sin", "[0,2pi]"), R"(\frac{1}{2} \cdot \pi \frac{3}{2} \cdot \pi )");
  // Sine has endlessly many critical points here; on the unbounded domain the list comes back
  // empty instead of as an error.
  EXPECT_EQ(points("sin", "[0,inf)"), "");
  EXPECT_EQ(points("exp", "[0,1]"), "");

  std::string shown;
  for (const Expr& s : samples()) shown += expression::latex(s) + " ";
  // One joined string pins the order of the samples as well as their values.
  EXPECT_EQ(shown, R"(0 1 -1 \frac{1}{2} \frac{1}{6} \cdot \pi \frac{5}{6} \cdot \pi \frac{1}{2} \cdot \pi -\frac{1}{2} \cdot \pi \pi 2 \cdot \pi )");
}

}  // namespace
}  // namespace lumaro::functions::range_tests
