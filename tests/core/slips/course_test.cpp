// The later-course rule book: shared helpers, node rules (with their budgets
// run out), and the finders of the quadratic formula, quadratic inequalities,
// absolute values, excluded values and linear systems.
#include "core/slips/course.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>

#include "tests/core/slips/books_support.hpp"

namespace lumaro::slips {
namespace course_test {
namespace {

using namespace testing;

// Gathers the node rules' hits for one place, with the letter fixed to s:x. The clock can be
// passed in so that a test can exhaust the time budget; the default is the real steady clock.
std::vector<Local> at(const Expr& place, const std::shared_ptr<const core::MonotonicClock>& clock = core::steady_clock()) {
  std::vector<Local> out;
  course::here(place, "s:x", out, clock);
  return out;
}

Expr ty(long c) { return slips::term(q(c), 1, "s:y"); }
Expr bars(Expr e) { return Expr::Absolute{std::move(e)}; }
scalar::Related related(std::string op, Expr l, Expr r) { return scalar::Related{std::move(op), std::move(l), std::move(r)}; }
ScalarItem joined(std::string joiner, std::vector<scalar::Related> relations) {
  return ScalarItem::Joined{std::move(joiner), std::move(relations)};
}

// A clock that leaps past any deadline between two readings.
class LeapingClock final : public core::MonotonicClock {
 public:
  // Time moves before the value is returned, so the first reading is 103 seconds and the second
  // 106. A budget shorter than three seconds is therefore spent by the next reading, without any
  // real waiting.
  Monotonic monotonic() const override {
    now += std::chrono::seconds(3);
    return now;
  }
  // Mutable because monotonic() is const in the interface, yet every reading has to advance the
  // time.
  mutable Monotonic now{std::chrono::seconds(100)};
};

// --- helpers --------------------------------------------------------------------

TEST(CourseBook, Helpers) {
  // The triple holds the coefficient of the first letter, then that of the second, then the
  // constant: 2x-3y+5 gives (2, -3, 5). Repeated terms are collected, so x+x+1 gives 2 for x.
  EXPECT_EQ(course::linear(add(t(2, 1), neg(ty(3)), num(5)), "s:x", "s:y"), (course::Triple{q(2), q(-3), q(5)}));
  EXPECT_EQ(course::linear(add(x(), x(), num(1)), "s:x", "s:y"), (course::Triple{q(2), q(0), q(1)}));
  EXPECT_EQ(course::linear(num(7), "s:x", "s:y"), (course::Triple{q(0), q(0), q(7)}));
  // A product of the two letters, a square and a third letter are not linear in x and y, so the
  // answer is nullopt rather than a partial triple.
  for (const Expr& none : {mul(x(), y()), pow(x(), 2), var("s:z")})
    EXPECT_EQ(course::linear(none, "s:x", "s:y"), std::nullopt) << shape(none);

  // Zero terms are dropped, and a sum left with nothing becomes the number 0 instead of an empty
  // sum node.
  EXPECT_EQ(shape(course::sum_of({x(), num(0), num(2)})), shape(add(x(), num(2))));
  EXPECT_EQ(shape(course::sum_of({num(0)})), shape(num(0)));
  EXPECT_EQ(shape(course::sum_of({})), shape(num(0)));
  // Coefficients come highest degree first. A zero coefficient leaves no term, a coefficient 1 is
  // not written, and -4 becomes a minus around 4, which matters because shape tells that apart
  // from the leaf -4.
  EXPECT_EQ(shape(course::trinomial(q(1), q(0), q(-4), "s:x")), shape(add(pow(x(), 2), neg(num(4)))));
  EXPECT_EQ(shape(course::trinomial(q(0), q(0), q(0), "s:x")), shape(num(0)));
  EXPECT_EQ(shape(course::trinomial(q(2), q(3), q(0), "s:x")), shape(add(t(2, 2), t(3, 1))));

  // Here the triple runs from the constant upwards: (6, -5, 1) is x²-5x+6. The roots are not
  // sorted: for -x²+5x-6 the pair is (3, 2), so a caller that needs increasing bounds must order
  // them itself.
  EXPECT_EQ(course::two_roots({q(6), q(-5), q(1)}), (std::pair{q(2), q(3)}));
  EXPECT_EQ(course::two_roots({q(-6), q(5), q(-1)}), (std::pair{q(3), q(2)}));
  // A double root (x²-4x+4 has this shape scaled; here 4-4x+x²), no real root (x²+1) and
  // irrational roots (x²-2) all give nullopt: two different rational roots are required.
  for (const course::Triple& none : {course::Triple{q(4), q(-4), q(1)}, course::Triple{q(1), q(0), q(1)},
                                     course::Triple{q(-2), q(0), q(1)}})
    EXPECT_EQ(course::two_roots(none), std::nullopt);
}

// --- node rules -------------------------------------------------------------------

TEST(CourseBook, CommonFactorsAndFactorSigns) {
  // 6x+9 is 3(2x+3). Each hit leaves one term undivided, and its "term" value names that term:
  // 3(6x+3) forgets 6x, 3(2x+9) forgets 9.
  const Expr place = add(t(6, 1), num(9));
  const Expr right = mul(num(3), add(t(2, 1), num(3)));
  expect_nodes(at(place), {{Slip::common_factor_left, mul(num(3), add(t(6, 1), num(3))), right,
                            {{"factor", "3"}, {"term", "6x"}, {"place", "6x+9"}}, true},
                           {Slip::common_factor_left, mul(num(3), add(t(2, 1), num(9))), right,
                            {{"factor", "3"}, {"term", "9"}, {"place", "6x+9"}}, true}});
  // Degrees are not compared: numbers alone read as degree 0.
  EXPECT_EQ(shape(at(add(num(6), num(9))).at(0).right), shape(mul(num(3), add(num(2), num(3)))));
  // No hit when a term is zero, when the numbers share no factor above 1 (2x+3), or when a
  // coefficient is a fraction (x/2+3).
  for (const Expr& none : {add(t(6, 1), num(0)), add(t(2, 1), num(3)), add(div(x(), num(2)), num(3))})
    EXPECT_TRUE(at(none).empty()) << shape(none);

  // -2x+4 can be factored with 2 or with -2. Taking out -2 must turn +4 into -2 inside the
  // brackets, giving -2(x-2); the slip keeps the plus and writes -2(x+2), which is -2x-4.
  const Expr minus = add(t(-2, 1), num(4));
  const Expr right_pair = neg(mul(num(2), add(x(), neg(num(2)))));
  const Expr wrong_pair = neg(mul(num(2), add(x(), num(2))));
  const Expr divided = mul(num(2), add(neg(x()), num(2)));
  expect_nodes(at(minus), {{Slip::common_factor_left, mul(num(2), add(t(-2, 1), num(2))), divided,
                            {{"factor", "2"}, {"term", "-2x"}, {"place", "-2x+4"}}, true},
                           {Slip::common_factor_left, mul(num(2), add(neg(x()), num(4))), divided,
                            {{"factor", "2"}, {"term", "4"}, {"place", "-2x+4"}}, true},
                           {Slip::negative_factor_signs, wrong_pair, right_pair,
                            {{"factor", "-2"}, {"term", "4"}, {"inside", "x-2"}, {"place", "-2x+4"}}, true}});
  // In a longer sum the pair is replaced inside it; parts hold the pairs.
  std::vector<Local> longer = at(add(num(1), t(-2, 1), num(4)));
  // In 1-2x+4 the three numbers share no factor, so the common-factor hits vanish, but the sign
  // slip is still found on the pair -2x+4. The size is asserted first because the next checks
  // index the vector.
  ASSERT_EQ(longer.size(), 1u);
  EXPECT_EQ(shape(longer[0].wrong), shape(add(num(1), wrong_pair)));
  EXPECT_EQ(shape(longer[0].parts->first.at(0)), shape(wrong_pair));
  // A positive leading term, as in 2x-4, gives no reason to take out a negative factor, so the
  // sign slip must not appear.
  for (const Local& l : at(add(t(2, 1), neg(num(4))))) EXPECT_NE(l.slip, Slip::negative_factor_signs);
}

TEST(CourseBook, PowersByTheirEnds) {
  // The slip cubes the two ends and loses the middle terms. For (x+2)^3 these are 3·2x²=6x² and
  // 3·4x=12x, and the last end is 2³=8.
  expect_nodes(at(pow(add(x(), num(2)), 3)),
               {{Slip::cube_by_its_ends, add(pow(x(), 3), num(8)), add(pow(x(), 3), t(6, 2), t(12, 1), num(8)),
                 {{"cube", "(x+2)^3"}, {"ends", "x^3+8"}, {"place", "(x+2)^3"}}, true}});
  // Another letter: the power rule, still named as a cube.
  expect_nodes(at(pow(add(x(), y()), 3)),
               {{Slip::cube_by_its_ends, add(pow(x(), 3), pow(y(), 3)),
                 add(pow(x(), 3), mul(num(3), pow(x(), 2), y()), mul(num(3), x(), pow(y(), 2)), pow(y(), 3)),
                 {{"cube", "(x+y)^3"}, {"ends", "x^3+y^3"}, {"place", "(x+y)^3"}}, true}});
  // With a minus inside there are two plausible wrong ends: x^4+1 raises -1 to the fourth power,
  // x^4-1 carries the minus along. Both are reported against the same expansion, whose
  // coefficients 1, 4, 6, 4, 1 alternate in sign.
  const Expr fourth = pow(add(x(), neg(num(1))), 4);
  const Expr expanded = add(pow(x(), 4), neg(t(4, 3)), t(6, 2), neg(t(4, 1)), num(1));
  expect_nodes(at(fourth), {{Slip::power_by_its_ends, add(pow(x(), 4), num(1)), expanded,
                             {{"power", "(x-1)^4"}, {"ends", "x^4+1"}, {"n", "4"}, {"place", "(x-1)^4"}}, true},
                            {Slip::power_by_its_ends, add(pow(x(), 4), neg(num(1))), expanded,
                             {{"power", "(x-1)^4"}, {"ends", "x^4-1"}, {"n", "4"}, {"place", "(x-1)^4"}}, true}});
  // The highest power, and the first refused.
  std::vector<Local> twelfth = at(pow(add(x(), num(1)), 12));
  // With a plus inside there is no second sign variant, hence one hit. Exponent 12 is accepted and
  // 13 refused; a square and a sum of plain numbers are left alone by this rule as well.
  ASSERT_EQ(twelfth.size(), 1u);
  EXPECT_EQ(shape(twelfth[0].wrong), shape(add(pow(x(), 12), num(1))));
  EXPECT_EQ(twelfth[0].values.at(2), (std::pair<std::string_view, std::string>{"n", "12"}));
  EXPECT_TRUE(at(pow(add(x(), num(1)), 13)).empty());
  EXPECT_TRUE(at(pow(add(x(), num(1)), 2)).empty());
  EXPECT_TRUE(at(pow(add(num(2), num(3)), 4)).empty());
}

TEST(CourseBook, ABudgetRunOutGivesNoHitAndNoError) {
  // The same power is tried with both clocks. Two hits under the steady clock show that the empty
  // result under the leaping clock comes from the spent budget and not from the expression.
  const Expr fourth = pow(add(x(), neg(num(1))), 4);
  EXPECT_EQ(at(fourth).size(), 2u);
  EXPECT_TRUE(at(fourth, std::make_shared<LeapingClock>()).empty());
}

TEST(CourseBook, RemainderDropped) {
  const Expr d = add(x(), num(1));
  // x²+3x+5 = (x+1)(x+2)+3, so the right side is x+2+3/(x+1) and the slip stops at x+2.
  expect_nodes(at(div(add(pow(x(), 2), t(3, 1), num(5)), d)),
               {{Slip::remainder_dropped, add(x(), num(2)), add(x(), num(2), div(num(3), d)),
                 {{"quotient", "x+2"}, {"remainder", "3"}, {"divisor", "x+1"}, {"place", "(x^2+3x+5)/(x+1)"}}, true}});
  // x²+1 leaves remainder 2 and x²-3 leaves -2 on the quotient x-1. A negative remainder is
  // written as a minus before the whole fraction, not inside its numerator.
  EXPECT_EQ(shape(at(div(add(pow(x(), 2), num(1)), d)).at(0).right),
            shape(add(x(), neg(num(1)), div(num(2), d))));
  EXPECT_EQ(shape(at(div(add(pow(x(), 2), neg(num(3))), d)).at(0).right),
            shape(add(x(), neg(num(1)), neg(div(num(2), d)))));
  // An exact division such as (x²-1)/(x+1) has nothing to drop. (x+3)/(x+1) does leave 2, but a
  // numerator of the same degree as the divisor gives no hit.
  EXPECT_TRUE(at(div(add(pow(x(), 2), neg(num(1))), d)).empty());
  EXPECT_TRUE(at(div(add(x(), num(3)), d)).empty());
}

// --- the quadratic formula ------------------------------------------------------------

TEST(CourseBookFinders, QuadraticFormula) {
  // The wrong lines are equations whose roots the slip would produce. Using b for -b gives
  // (-5±1)/2, that is -2 and -3, the roots of x²+5x+6. Adding 24 under the root gives (5±7)/2,
  // that is 6 and -1, the roots of x²-5x-6.
  const ScalarItem right = eq(add(pow(x(), 2), neg(t(5, 1))), neg(num(6)));
  const std::string text = "x=(5±√(25-24))/2";
  const std::vector<Line> hits{
      {Slip::formula_minus_b, eq(add(pow(x(), 2), t(5, 1), num(6)), num(0)), right, text, {{"b", "-5"}, {"minus_b", "5"}}},
      {Slip::discriminant_sign, eq(add(pow(x(), 2), neg(t(5, 1)), neg(num(6))), num(0)), right, text,
       {{"square", "25"}, {"product", "24"}}}};
  expect_lines(course::equation(add(pow(x(), 2), neg(t(5, 1)), num(6)), num(0), "s:x"), hits);
  // Both members are brought together first, so x²=5x-6 must give exactly the hits of x²-5x+6=0.
  expect_lines(course::equation(pow(x(), 2), add(t(5, 1), neg(num(6))), "s:x"), hits);

  // Here c is negative, so the text already shows 4+12 under the root and the discriminant slip is
  // not offered. That leaves the slip on -b as the one hit.
  std::vector<Found> negative = course::equation(add(pow(x(), 2), t(2, 1), neg(num(3))), num(0), "s:x");
  ASSERT_EQ(negative.size(), 1u);
  EXPECT_EQ(negative[0].slip, Slip::formula_minus_b);
  EXPECT_EQ(negative[0].text, "x=(-2±√(4+12))/2");
  // With b=0 there is no sign of b to lose, and with c=-4 no discriminant slip either. x²+4=0 does
  // give the discriminant slip although it has no real root.
  EXPECT_TRUE(course::equation(add(pow(x(), 2), neg(num(4))), num(0), "s:x").empty());
  EXPECT_EQ(course::equation(add(pow(x(), 2), num(4)), num(0), "s:x").at(0).slip, Slip::discriminant_sign);
  // With c=0 the product under the root is zero and its sign changes nothing, so only the slip on
  // -b remains.
  std::vector<Found> no_c = course::equation(add(pow(x(), 2), t(3, 1)), num(0), "s:x");
  ASSERT_EQ(no_c.size(), 1u);
  EXPECT_EQ(no_c[0].slip, Slip::formula_minus_b);
  EXPECT_TRUE(course::equation(add(t(2, 1), num(1)), num(0), "s:x").empty());
  EXPECT_TRUE(course::equation(add(pow(x(), 3), num(1)), num(0), "s:x").empty());
  EXPECT_TRUE(course::equation(add(pow(x(), 2), t(3, 1)), num(0), "").empty());
}

// --- quadratic inequalities --------------------------------------------------------------

TEST(CourseBookFinders, QuadraticInequalities) {
  // The trinomial x²-4x+3 has roots 1 and 3 and opens upwards, so it is negative between them and
  // positive outside. These two sets swap the roles of right and wrong when the sign turns from <
  // to >.
  const ScalarItem inside = joined("and", {related("lt", num(1), x()), related("lt", x(), num(3))});
  const ScalarItem outside = joined("or", {related("lt", x(), num(1)), related("gt", x(), num(3))});
  // The first hit takes the wrong region; the other two keep one bound of the right region and
  // lose the other. Upper bound kept comes before lower bound kept.
  const std::vector<Line> hits{
      {Slip::inside_for_outside, outside, inside, "1<x<3",
       {{"wrote", "outside"}, {"r1", "1"}, {"r2", "3"}, {"written", "x<1 ∨ x>3"}, {"solution", "1<x<3"}}},
      {Slip::one_end_lost, rel("lt", x(), num(3)), inside, "1<x<3",
       {{"kept", "x<3"}, {"lost", "x>1"}, {"solution", "1<x<3"}}},
      {Slip::one_end_lost, rel("gt", x(), num(1)), inside, "1<x<3",
       {{"kept", "x>1"}, {"lost", "x<3"}, {"solution", "1<x<3"}}}};
  const Expr trinomial = add(pow(x(), 2), neg(t(4, 1)), num(3));
  expect_lines(course::inequality("lt", trinomial, num(0), "s:x"), hits);
  // Turned around, or compared through the difference of the members.
  expect_lines(course::inequality("gt", add(neg(pow(x(), 2)), t(4, 1), neg(num(3))), num(0), "s:x"), hits);
  expect_lines(course::inequality("lt", add(pow(x(), 2), num(3)), t(4, 1), "s:x"), hits);
  // The difference 2x²-(x²+4x-3) is x²-4x+3, so the relation is the same as the trinomial below
  // zero.
  expect_lines(course::inequality("lt", t(2, 2), add(pow(x(), 2), t(4, 1), neg(num(3))), "s:x"), hits);

  // A closed sign must carry through to the bounds, the text and the written wrong set alike, so
  // that le gives 1≤x≤3 against x≤1 ∨ x≥3.
  std::vector<Found> closed = course::inequality("le", trinomial, num(0), "s:x");
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(shape(closed[0].right), shape(joined("and", {related("le", num(1), x()), related("le", x(), num(3))})));
  EXPECT_EQ(closed[0].text, "1≤x≤3");
  EXPECT_EQ(closed[0].values.at(3).second, "x≤1 ∨ x≥3");

  expect_lines(course::inequality("gt", trinomial, num(0), "s:x"),
               {{Slip::inside_for_outside, inside, outside, "x<1 ∨ x>3",
                 {{"wrote", "between"}, {"r1", "1"}, {"r2", "3"}, {"written", "1<x<3"}, {"solution", "x<1 ∨ x>3"}}},
                {Slip::one_end_lost, rel("gt", x(), num(3)), outside, "x<1 ∨ x>3",
                 {{"kept", "x>3"}, {"lost", "x<1"}, {"solution", "x<1 ∨ x>3"}}},
                {Slip::one_end_lost, rel("lt", x(), num(1)), outside, "x<1 ∨ x>3",
                 {{"kept", "x<1"}, {"lost", "x>3"}, {"solution", "x<1 ∨ x>3"}}}});
  // Bounds may be fractions: 2x²-3x+1 has roots 1/2 and 1.
  EXPECT_EQ(course::inequality("lt", add(t(2, 2), neg(t(3, 1)), num(1)), num(0), "s:x").at(0).text, "1/2<x<1");

  // These give nothing: no real roots, irrational roots, a double root, degree one or three, a
  // second letter, and operators that are not an inequality, including the unknown "ltx".
  for (const auto& [op, left] : std::vector<std::pair<std::string, Expr>>{
           {"gt", add(pow(x(), 2), num(1))}, {"lt", add(pow(x(), 2), neg(num(2)))},
           {"ge", add(pow(x(), 2), neg(t(2, 1)), num(1))}, {"lt", add(x(), num(1))},
           {"lt", add(pow(x(), 3), num(1))}, {"lt", add(pow(x(), 2), y())}, {"eq", trinomial},
           {"ne", trinomial}, {"ltx", trinomial}})
    EXPECT_TRUE(course::inequality(op, left, num(0), "s:x").empty()) << op << " " << shape(left);
  EXPECT_TRUE(course::inequality("lt", trinomial, num(0), "").empty());
}

// --- absolute values --------------------------------------------------------------------

TEST(CourseBookFinders, AbsoluteValues) {
  // |2x-1|=5 splits into 2x-1=5, so x=3, and 2x-1=-5, so x=-2. The right line states both roots as
  // the product (x-3)(x+2)=0.
  const Expr u = add(t(2, 1), neg(num(1)));
  const ScalarItem product = eq(mul(add(x(), neg(num(3))), add(x(), num(2))), num(0));
  // Either case may be the one that was kept, so there are two hits, each naming the lost case
  // under "other".
  expect_lines(course::absolute("eq", bars(u), num(5), "s:x"),
               {{Slip::absolute_one_case, eq(u, num(5)), product, "x=3 ∨ x=-2",
                 {{"case", "2x-1=5"}, {"other", "2x-1=-5"}, {"k", "5"}, {"solution", "x=3 ∨ x=-2"}}},
                {Slip::absolute_one_case, eq(u, neg(num(5))), product, "x=3 ∨ x=-2",
                 {{"case", "2x-1=-5"}, {"other", "2x-1=5"}, {"k", "5"}, {"solution", "x=3 ∨ x=-2"}}}});

  // -5<2x-1<5 becomes -2<x<3. The wrong lines keep one side in terms of 2x-1, unsolved, while the
  // solution is given for x.
  const ScalarItem set = joined("and", {related("lt", neg(num(2)), x()), related("lt", x(), num(3))});
  const std::vector<Line> sides{
      {Slip::absolute_one_side, rel("lt", u, num(5)), set, "-2<x<3",
       {{"kept", "2x-1<5"}, {"other", "2x-1>-5"}, {"sign", "<"}, {"solution", "-2<x<3"}}},
      {Slip::absolute_one_side, rel("gt", u, neg(num(5))), set, "-2<x<3",
       {{"kept", "2x-1>-5"}, {"other", "2x-1<5"}, {"sign", "<"}, {"solution", "-2<x<3"}}}};
  expect_lines(course::absolute("lt", bars(u), num(5), "s:x"), sides);
  // Mirrored: the bars on the right.
  expect_lines(course::absolute("gt", num(5), bars(u), "s:x"), sides);

  // A falling inside keeps the bounds in increasing order.
  const Expr falling = add(num(1), neg(x()));
  // Solving -2<1-x<2 divides by -1 and turns both signs: 1-x<2 gives x>-1 and 1-x>-2 gives x<3.
  // The wrong lines still carry the unsolved sides with their own signs.
  std::vector<Found> fall = course::absolute("lt", bars(falling), num(2), "s:x");
  ASSERT_EQ(fall.size(), 2u);
  EXPECT_EQ(fall[0].text, "-1<x<3");
  EXPECT_EQ(shape(fall[0].wrong), shape(rel("lt", falling, num(2))));
  EXPECT_EQ(shape(fall[1].wrong), shape(rel("gt", falling, neg(num(2)))));

  // 3≥|x| is read as |x|≤3, so the reported "sign" is ≤ and not the operator passed in.
  std::vector<Found> mirrored = course::absolute("ge", num(3), bars(x()), "s:x");
  ASSERT_EQ(mirrored.size(), 2u);
  EXPECT_EQ(mirrored[0].text, "-3≤x≤3");
  EXPECT_EQ(mirrored[0].values.at(2).second, "≤");
  std::vector<Found> bare = course::absolute("eq", bars(x()), num(3), "s:x");
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(shape(bare[0].wrong), shape(eq(x(), num(3))));
  EXPECT_EQ(shape(bare[1].wrong), shape(eq(x(), neg(num(3)))));

  const Expr inside = add(x(), neg(num(1)));
  // No hit for a zero or negative number opposite the bars, a quadratic inside, a letter where the
  // number is expected, bars around a plain number, the operator ne, or no bars at all.
  for (const auto& [op, left, right] : std::vector<std::tuple<std::string, Expr, Expr>>{
           {"eq", bars(inside), num(0)}, {"eq", bars(inside), neg(num(3))}, {"le", bars(inside), num(0)},
           {"eq", bars(add(pow(x(), 2), neg(num(1)))), num(3)}, {"eq", bars(inside), y()}, {"eq", bars(num(3)), x()},
           {"ne", bars(inside), num(2)}, {"ne", num(2), bars(inside)}, {"eq", inside, num(2)}})
    EXPECT_TRUE(course::absolute(op, left, right, "s:x").empty()) << op << " " << shape(left);
  EXPECT_TRUE(course::absolute("eq", bars(inside), num(2), "").empty());
}

// --- excluded values ----------------------------------------------------------------------

TEST(CourseBookFinders, ExcludedValues) {
  const Expr top = add(pow(x(), 2), neg(t(5, 1)), num(6));
  const Expr d = add(x(), neg(num(2)));
  // x²-5x+6 is (x-2)(x-3), and the denominator x-2 rules out 2. The wrong line is the numerator
  // set to zero, which still admits 2; the right line keeps only x=3.
  const Line hit{Slip::excluded_kept, eq(top, num(0)), eq(x(), num(3)), std::nullopt,
                 {{"excluded", "2"}, {"denominator", "x-2"}, {"letter", "x"}, {"solution", "x=3"}}};
  expect_lines(course::excluded(div(top, d), num(0), "s:x"), {hit});
  expect_lines(course::excluded(num(0), div(top, d), "s:x"), {hit});
  // With equal denominators, x²=5x-6 remains after clearing them, which is the same numerator
  // equation as above.
  expect_lines(course::excluded(div(pow(x(), 2), d), div(add(t(5, 1), neg(num(6))), d), "s:x"), {hit});

  // The numerator x²-4 has roots 2 and -2; 2 is excluded, so the surviving solution is -2.
  std::vector<Found> second = course::excluded(div(add(pow(x(), 2), neg(num(4))), d), num(0), "s:x");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(shape(second[0].right), shape(eq(x(), neg(num(2)))));

  // Nothing when the excluded value is no root (4 for this numerator), the other member is 1, the
  // numerator is linear, the denominator is quadratic or differs between members, the root is
  // double so no other solution survives, or there is no fraction.
  for (const auto& [left, right] : std::vector<std::pair<Expr, Expr>>{
           {div(top, add(x(), neg(num(4)))), num(0)},
           {div(top, d), num(1)},
           {div(d, d), num(0)},
           {div(top, add(pow(x(), 2), neg(num(4)))), num(0)},
           {div(pow(x(), 2), d), div(add(t(5, 1), neg(num(6))), add(x(), neg(num(3))))},
           {div(add(pow(x(), 2), neg(t(2, 1)), num(1)), add(x(), neg(num(1)))), num(0)},
           {top, num(0)}})
    EXPECT_TRUE(course::excluded(left, right, "s:x").empty()) << shape(left);
  EXPECT_TRUE(course::excluded(div(top, d), num(0), "").empty());
}

// --- linear systems ------------------------------------------------------------------------

TEST(CourseBookFinders, SubstitutionSign) {
  // x − 2y = 3 and 5 − x = y: x = 3 + 2y put into −x.
  const std::vector<scalar::Related> system{related("eq", add(x(), neg(ty(2))), num(3)),
                                            related("eq", add(num(5), neg(x())), y())};
  // The value of x can be written 3+2y or 2y+3, and the order decides which term gets the minus.
  // The slip applies it to the first term alone: -3+2y in one order, -2y+3 in the other.
  const Named first{{"letter", "x"}, {"value", "3+2y"}, {"wrong", "-3+2y"}, {"right", "-(3+2y)"}, {"place", "5-x=y"}};
  const Named second{{"letter", "x"}, {"value", "2y+3"}, {"wrong", "-2y+3"}, {"right", "-(2y+3)"}, {"place", "5-x=y"}};
  expect_lines(course::system(system),
               {{Slip::substitution_sign, eq(add(num(5), neg(num(3)), ty(2)), y()),
                 eq(add(num(5), neg(add(num(3), ty(2)))), y()), std::nullopt, first},
                {Slip::substitution_sign, eq(add(num(5), neg(ty(2)), num(3)), y()),
                 eq(add(num(5), neg(add(ty(2), num(3)))), y()), std::nullopt, second}});

  // −x on both members: per writing order, the left member first.
  std::vector<Found> both;
  course::substitution_sign(system[0], related("eq", add(num(5), neg(x())), add(num(1), neg(x()))), "s:x", "s:y", both);
  // Two writing orders times two members make four hits. Each changes -x in one member and leaves
  // the other member as written, so order and member can be told apart.
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(shape(both[0].wrong), shape(eq(add(num(5), neg(num(3)), ty(2)), add(num(1), neg(x())))));
  EXPECT_EQ(shape(both[1].wrong), shape(eq(add(num(5), neg(x())), add(num(1), neg(num(3)), ty(2)))));
  EXPECT_EQ(shape(both[2].wrong), shape(eq(add(num(5), neg(ty(2)), num(3)), add(num(1), neg(x())))));

  // No constant, no coefficient ±1, or no −x in the target: nothing.
  for (const scalar::Related& source : {related("eq", add(x(), neg(ty(2))), num(0)),
                                        related("eq", add(t(2, 1), ty(3)), num(5))}) {
    // A fresh vector per source, because the finder appends to the one it is given. x-2y=0 yields
    // the single term 2y, with no second term for the minus to miss.
    std::vector<Found> none;
    course::substitution_sign(source, system[1], "s:x", "s:y", none);
    EXPECT_TRUE(none.empty());
  }
  std::vector<Found> none;
  // Both targets share one vector: -2x and +x must each add nothing to it.
  course::substitution_sign(system[0], related("eq", add(num(5), neg(t(2, 1))), y()), "s:x", "s:y", none);
  course::substitution_sign(system[0], related("eq", add(num(5), x()), y()), "s:x", "s:y", none);
  EXPECT_TRUE(none.empty());
}

TEST(CourseBookFinders, MembersNotAlike) {
  const std::vector<scalar::Related> system{related("eq", add(x(), y()), num(10)),
                                            related("eq", add(x(), neg(y())), num(2))};
  std::vector<Found> hits = course::system(system);
  // The first two hits substitute y=10-x into the -y of the second equation, in both writing
  // orders. The remaining six come from adding or subtracting the equations.
  ASSERT_EQ(hits.size(), 8u);
  EXPECT_EQ(hits[0].slip, Slip::substitution_sign);
  EXPECT_EQ(hits[1].slip, Slip::substitution_sign);
  // The substitution hits have been checked by kind, so they are removed and the rest can be
  // compared as a full list.
  hits.erase(hits.begin(), hits.begin() + 2);
  // Three combinations remove a letter: the sum gives 2x=12, first minus second 2y=8, and second
  // minus first -2y=-8. The slip combines the left members but keeps one right member. In a
  // subtraction the subtracted number is kept with its minus, hence -2 and -10.
  expect_lines(hits, {{Slip::members_not_alike, eq(t(2, 1), num(10)), eq(t(2, 1), num(12)), std::nullopt,
                       {{"op", "add"}, {"first", "2x"}, {"kept", "10"}, {"sum", "10+2"}, {"total", "12"}}},
                      {Slip::members_not_alike, eq(t(2, 1), num(2)), eq(t(2, 1), num(12)), std::nullopt,
                       {{"op", "add"}, {"first", "2x"}, {"kept", "2"}, {"sum", "10+2"}, {"total", "12"}}},
                      {Slip::members_not_alike, eq(ty(2), num(10)), eq(ty(2), num(8)), std::nullopt,
                       {{"op", "subtract"}, {"first", "2y"}, {"kept", "10"}, {"sum", "10-2"}, {"total", "8"}}},
                      {Slip::members_not_alike, eq(ty(2), neg(num(2))), eq(ty(2), num(8)), std::nullopt,
                       {{"op", "subtract"}, {"first", "2y"}, {"kept", "-2"}, {"sum", "10-2"}, {"total", "8"}}},
                      {Slip::members_not_alike, eq(ty(-2), num(2)), eq(ty(-2), neg(num(8))), std::nullopt,
                       {{"op", "subtract"}, {"first", "-2y"}, {"kept", "2"}, {"sum", "2-10"}, {"total", "-8"}}},
                      {Slip::members_not_alike, eq(ty(-2), neg(num(10))), eq(ty(-2), neg(num(8))), std::nullopt,
                       {{"op", "subtract"}, {"first", "-2y"}, {"kept", "-10"}, {"sum", "2-10"}, {"total", "-8"}}}});

  // Counts one kind of hit, since system() may put substitution hits before these.
  auto members = [](const std::vector<Found>& all) {
    std::size_t n = 0;
    for (const Found& f : all) n += f.slip == Slip::members_not_alike ? 1 : 0;
    return n;
  };
  std::vector<Found> zero = course::system({related("eq", add(x(), y()), num(0)), related("eq", add(x(), neg(y())), num(4))});
  ASSERT_EQ(members(zero), 3u);  // each way keeps one candidate: the other equals the total
  // Indexed from the end because substitution hits come first. Adding x+y=0 and x-y=4 gives 2x=4,
  // so keeping 4 would be correct and only the 0 is reported.
  EXPECT_EQ(shape(zero[zero.size() - 3].wrong), shape(eq(t(2, 1), num(0))));
  // Neither sum nor difference removes exactly one letter here: 6x+8y and -2x-2y keep both, while
  // the equal left members in the next check cancel completely.
  EXPECT_TRUE(course::system({related("eq", add(t(2, 1), ty(3)), num(7)), related("eq", add(t(4, 1), ty(5)), num(9))}).empty());
  EXPECT_TRUE(course::system({related("eq", add(x(), y()), num(5)), related("eq", add(x(), y()), num(7))}).empty());
  // A constant on the left, as in x+y+1=5, rules out these hits. Substitution hits are not
  // excluded by this check, so it counts instead of asking for an empty list.
  EXPECT_EQ(members(course::system({related("eq", add(x(), y(), num(1)), num(5)), system[1]})), 0u);
  // Letters in ascending order of their keys, whatever the written order.
  std::vector<Found> swapped = course::system({related("eq", add(y(), x()), num(10)), system[1]});
  ASSERT_EQ(members(swapped), 6u);
  EXPECT_EQ(swapped[swapped.size() - 6].values.at(1).second, "2x");

  // The finder needs exactly two equations in the same two letters: a third letter, one or three
  // equations, or an inequality among them gives nothing.
  for (const std::vector<scalar::Related>& none :
       {std::vector<scalar::Related>{system[0], related("eq", add(x(), neg(var("s:z"))), num(2))},
        std::vector<scalar::Related>{system[0]}, std::vector<scalar::Related>{system[0], system[1], system[0]},
        std::vector<scalar::Related>{system[0], related("lt", add(x(), neg(y())), num(2))}})
    EXPECT_TRUE(course::system(none).empty());
}

}  // namespace
}  // namespace course_test
}  // namespace lumaro::slips
