/*
 * Checks the construction of inverse functions. A declared function goes into inverse, which
 * returns a new function of y whose domain is the established image and whose codomain is the
 * original domain, or a failure when no inverse can be established. The helper inverted prints
 * either outcome as one string, while the affine and piecewise tests look into the returned nodes
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/functions/latex.hpp"
#include "core/functions/properties.hpp"
#include "tests/core/functions/declare.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::inverse_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;
using json::Box;

// "body on domain -> codomain", or the failure.
std::string inverted(const FunctionSpec& f, bool onto = false) {
  auto budget = algebra::Budget::default_();
  // With onto set, the declared codomain must also equal the image; otherwise it is not compared.
  const auto got = inverse(f, {}, onto, budget);
  if (!got) return failure(got.error());
  // The argument's name is checked here because the printed string does not show it apart from the
  // body.
  EXPECT_EQ(got->argument, "y");
  return expression::latex(got->body) + " on " + got->domain.latex() + " -> " + got->codomain.latex();
}

TEST(FunctionInverse, AffineInverseIsBuiltFromItsNodes) {
  auto budget = algebra::Budget::default_();
  const auto got = inverse(declared("2x+3"), {}, false, budget);
  ASSERT_TRUE(got) << failure(got.error());
  EXPECT_EQ(got->name, "f_inverse");
  EXPECT_EQ(got->kind, "functionSpec");
  // The tree must be exactly (y + -(3)) / 2, with a negation node around 3. Equality is
  // structural, so a folded constant -3 would not match.
  EXPECT_EQ(got->body, div(add(sym("y"), neg(num("3"))), num("2")));
  EXPECT_EQ(got->domain, RealDomain::all());
  EXPECT_EQ(got->codomain, RealDomain::all());

  FunctionSpec long_name = declared("2x+3");
  // The name has 30 characters. The inverse keeps the first 24 and adds the 8 of "_inverse", 32 in
  // all, and the result must still pass validate.
  long_name.name = "abcdefghijklmnopqrstuvwxyz0123";
  const auto renamed = inverse(long_name, {}, false, budget);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->name, "abcdefghijklmnopqrstuvwx_inverse");
  EXPECT_TRUE(renamed->validate(budget));
}

TEST(FunctionInverse, SchoolFamilies) {
  struct Row {
    std::string body;
    std::string domain;
    std::string want;
  };
  // The domain picks the branch: x^2 gives sqrt(y) on [0,inf) and its negative on (-inf,0]. On
  // [pi/2,3pi/2] sine falls, so the inverse is pi - asin(y), which takes 1 to pi/2 and -1 to
  // 3pi/2. A shift of zero periods stays visible as 0 times pi, because products with 0 are not
  // folded.
  const std::vector<Row> rows = {
      {"x^2", "[0,inf)", R"(\sqrt{y} on [0,\infty) -> [0,\infty))"},
      {"x^2", "(-inf,0]", R"(-\left(\sqrt{y}\right) on [0,\infty) -> (-\infty,0])"},
      {"abs(x)", "[0,inf)", R"(y on [0,\infty) -> [0,\infty))"},
      {"abs(x)", "(-inf,0]", R"(-\left(y\right) on [0,\infty) -> (-\infty,0])"},
      {"exp(x)", "R", R"(\operatorname{log}\left(y\right) on (0,\infty) -> \mathbb{R})"},
      {"log(x)", "(0,inf)", R"(\operatorname{exp}\left(y\right) on \mathbb{R} -> (0,\infty))"},
      {"2^x", "R", R"(\frac{\operatorname{log}\left(y\right)}{\operatorname{log}\left(2\right)} on (0,\infty) -> \mathbb{R})"},
      {"sqrt(x)", "[0,inf)", R"(y^{2} on [0,\infty) -> [0,\infty))"},
      {"sin(x)", "[-pi/2,pi/2]", R"(0 \cdot \pi + \operatorname{asin}\left(y\right) on [-1,1] -> [-\frac{1}{2} \cdot \pi,\frac{1}{2} \cdot \pi])"},
      {"sin(x)", "[pi/2,3pi/2]", R"(\pi + -\left(\operatorname{asin}\left(y\right)\right) on [-1,1] -> [\frac{1}{2} \cdot \pi,\frac{3}{2} \cdot \pi])"},
      {"cos(x)", "[pi,2pi]", R"(2 \cdot \pi + -\left(\operatorname{acos}\left(y\right)\right) on [-1,1] -> [\pi,2 \cdot \pi])"},
      {"tan(x)", "(-pi/2,pi/2)", R"(0 \cdot \pi + \operatorname{atan}\left(y\right) on \mathbb{R} -> (-\frac{1}{2} \cdot \pi,\frac{1}{2} \cdot \pi))"},
      {"3x-1", "[0,1]", R"(\frac{y + -\left(-1\right)}{3} on [-1,2] -> [0,1])"},
  };
  for (const Row& row : rows) EXPECT_EQ(inverted(declared(row.body, row.domain)), row.want) << row.body;
}

TEST(FunctionInverse, Refusals) {
  // Shared by refusals of different kinds: sine on [0,4] rises and falls, and x^2 takes values
  // twice on the whole line. x^3 is injective but gets the same answer, so the message means that
  // the property was not established, not that it was disproved.
  const std::string first =
      "inverse_unavailable: An inverse needs a total, injective function on the chosen domain. Review a restriction "
      "first.";
  EXPECT_EQ(inverted(declared("sin(x)", "[0,4]")), first);
  EXPECT_EQ(inverted(declared("x^2")), first);
  EXPECT_EQ(inverted(declared("x^3")), first);
  // Two inner intervals: the range procedure proves no monotonicity, so the
  // analysis refuses before any arc is looked for.
  EXPECT_EQ(inverted(declared("sin(x)", "(-pi/2,0);(0,pi/2)")), first);
  // exp reaches only (0,inf), so the default codomain fails the onto check, and declaring (0,inf)
  // makes the same function pass.
  EXPECT_EQ(inverted(declared("exp(x)"), true),
            "inverse_unavailable: The declared codomain must equal the established image.");
  EXPECT_EQ(inverted(declared("exp(x)", "R", "(0,inf)"), true), R"(\operatorname{log}\left(y\right) on (0,\infty) -> \mathbb{R})");
  EXPECT_EQ(inverted(declared("atan(x)")), R"(\operatorname{tan}\left(y\right) on (-\frac{1}{2} \cdot \pi,\frac{1}{2} \cdot \pi) -> \mathbb{R})");
}

TEST(FunctionInverse, PiecewiseCaseByCase) {
  // The declared domain stays [0,1] when the body is replaced. The second case lives on (5,6],
  // which does not meet it and so adds no case to the inverse; 2x takes [0,1] to [0,2], which
  // becomes the domain of y/2.
  FunctionSpec f = declared("x", "[0,1]");
  f.body = piecewise({Piece{"x", typed_set("[0,1]"), Box<Expr>(typed_expr("2x"))},
                      Piece{"x", typed_set("(5,6]"), Box<Expr>(typed_expr("x+10"))}});
  auto budget = algebra::Budget::default_();
  const auto got = inverse(f, {}, false, budget);
  ASSERT_TRUE(got) << failure(got.error());
  // A reference into got->body, so got must outlive it. std::get throws if the body is not
  // piecewise, and the size is asserted before the first case is read.
  const auto& cases = std::get<Expr::Piecewise>(got->body).cases;
  ASSERT_EQ(cases.size(), 1u);
  EXPECT_EQ(cases[0].argument, "y");
  EXPECT_EQ(cases[0].domain.latex(), "[0,2]");
  EXPECT_EQ(expression::latex(*cases[0].value), R"(\frac{y}{2})");
  EXPECT_EQ(got->domain.latex(), "[0,2]");
}

}  // namespace
}  // namespace lumaro::functions::inverse_tests
