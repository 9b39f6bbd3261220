// Trigonometry slips at a place and on a whole equation.
#include "core/slips/trig.hpp"

#include <gtest/gtest.h>

#include "core/scalar/values.hpp"
#include "core/slip_kinds/spell.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// The expected tree comes from the scalar table, so its exact form needn't be repeated here. The
// spelled values in the rows, such as √3/2 for sen 60°, check the same numbers independently.
Expr value_at(std::string_view f, long degrees) { return scalar::trig_value(f, q(degrees)).value; }
// Shares its name with the trig namespace. Lookup before :: ignores functions, so trig::here still
// reaches the rules while trig(...) builds a node.
Expr trig(std::string f, Expr angle) { return Expr::Trig{std::move(f), std::move(angle)}; }

// Each row lists all hits at one place in order, with the swapped function before the swapped
// value; an empty list says that no rule may fire.
TEST(SlipTrig, HitsAtAPlace) {
  const Expr a = sym("s:a");
  struct Case {
    const char* what;
    Expr place;
    std::vector<Hit> hits;
  };
  // The quotient rule needs the function in the denominator: a/sen x is mistaken for a·sen x, but
  // (sen x)/a gives nothing. A value is swapped with that of the complementary angle, 90 - 30 =
  // 60, so sen 45° has no such hit because 90 - 45 is 45 again. The tangent rows have no swapped
  // function. For sen (20+10)° the trees keep the sum, while the named values show the computed
  // 30°.
  const Case cases[] = {
      {"a/sen x", div(a, trig("sen", x())),
       {{Slip::times_for_divide, mul(a, trig("sen", x())), div(a, trig("sen", x())),
         {{"side", "a"}, {"function", "sen x"}, {"place", "a/sen x"}}}}},
      {"(sen x)/a", div(trig("sen", x()), a), {}},
      {"sen 30°", trig("sen", num(30)),
       {{Slip::trig_swapped, trig("cos", num(30)), trig("sen", num(30)),
         {{"function", "sen"}, {"other", "cos"}, {"angle", "30°"}, {"place", "sen 30°"}}},
        {Slip::trig_value_swapped, value_at("sen", 60), value_at("sen", 30),
         {{"function", "sen 30°"}, {"value", "1/2"}, {"wrong", "√3/2"}, {"other", "sen 60°"}, {"place", "sen 30°"}}}}},
      {"cos 60°", trig("cos", num(60)),
       {{Slip::trig_swapped, trig("sen", num(60)), trig("cos", num(60)),
         {{"function", "cos"}, {"other", "sen"}, {"angle", "60°"}, {"place", "cos 60°"}}},
        {Slip::trig_value_swapped, value_at("cos", 30), value_at("cos", 60),
         {{"function", "cos 60°"}, {"value", "1/2"}, {"wrong", "√3/2"}, {"other", "cos 30°"}, {"place", "cos 60°"}}}}},
      {"tg 60°", trig("tg", num(60)),
       {{Slip::trig_value_swapped, value_at("tg", 30), value_at("tg", 60),
         {{"function", "tg 60°"}, {"value", "√3"}, {"wrong", "√3/3"}, {"other", "tg 30°"}, {"place", "tg 60°"}}}}},
      {"sen 45°", trig("sen", num(45)),
       {{Slip::trig_swapped, trig("cos", num(45)), trig("sen", num(45)),
         {{"function", "sen"}, {"other", "cos"}, {"angle", "45°"}, {"place", "sen 45°"}}}}},
      {"sen x", trig("sen", x()),
       {{Slip::trig_swapped, trig("cos", x()), trig("sen", x()),
         {{"function", "sen"}, {"other", "cos"}, {"angle", "x"}, {"place", "sen x"}}}}},
      {"sen (20+10)°", trig("sen", add(num(20), num(10))),
       {{Slip::trig_swapped, trig("cos", add(num(20), num(10))), trig("sen", add(num(20), num(10))),
         {{"function", "sen"}, {"other", "cos"}, {"angle", "30°"}, {"place", "sen 30°"}}},
        {Slip::trig_value_swapped, value_at("sen", 60), value_at("sen", 30),
         {{"function", "sen 30°"}, {"value", "1/2"}, {"wrong", "√3/2"}, {"other", "sen 60°"}, {"place", "sen 30°"}}}}},
      {"a number", num(30), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rule writes into a vector passed to it, so each row starts with a fresh one; a shared
    // one could carry hits over.
    std::vector<Local> got;
    trig::here(c.place, got);
    // A fatal failure inside expect_hits returns only from that helper, so the next row is still
    // checked.
    expect_hits(got, c.hits);
  }
}

// Checks rules that need both sides of an equation, and that the sides keep their places in the
// wrong line.
TEST(SlipTrig, WholeEquations) {
  const Expr alpha = sym("s:α"), beta = sym("s:β");
  struct Case {
    const char* what;
    Expr left;
    Expr right;
    // No right line is listed, since it must be the given equation itself in each hit; the loop
    // compares against that.
    std::vector<std::tuple<Slip, ScalarItem, Named>> found;
  };
  // A ratio is inverted on whichever side it stands, 2/3 to 3/2, but the whole numbers 2 and 0 and
  // the negative -1/2 give no hit. The half-turn rule turns 90 into 180 throughout the equation,
  // inside the call and under the root as well. It needs a 90 and a Greek angle: x+y=90 and α+β=45
  // give nothing. With two angles the first one, α, is named.
  const Case cases[] = {
      {"sen x = 2/3", trig("sen", x()), frac(2, 3),
       {{Slip::ratio_inverted, eq(trig("sen", x()), frac(3, 2)),
         {{"function", "sen x"}, {"ratio", "2/3"}, {"wrong", "3/2"}, {"place", "sen x=2/3"}}}}},
      {"2/3 = sen x", frac(2, 3), trig("sen", x()),
       {{Slip::ratio_inverted, eq(frac(3, 2), trig("sen", x())),
         {{"function", "sen x"}, {"ratio", "2/3"}, {"wrong", "3/2"}, {"place", "2/3=sen x"}}}}},
      {"sen x = 2", trig("sen", x()), num(2), {}},
      {"sen x = 0", trig("sen", x()), num(0), {}},
      {"sen x = -1/2", trig("sen", x()), neg(frac(1, 2)), {}},
      {"α + β = 90", add(alpha, beta), num(90),
       {{Slip::angles_to_half_turn, eq(add(alpha, beta), num(180)), {{"angle", "α"}, {"place", "α+β=90"}}}}},
      {"90 deep inside", add(beta, Expr::Call{"s:f", num(90)}), sqrt(num(90)),
       {{Slip::angles_to_half_turn, eq(add(beta, Expr::Call{"s:f", num(180)}), sqrt(num(180))),
         {{"angle", "β"}, {"place", "β+f(90)=√90"}}}}},
      {"x + y = 90", add(x(), y()), num(90), {}},
      {"α + β = 45", add(alpha, beta), num(45), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Found> got = trig::equation(c.left, c.right);
    // Stops the test on a count mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.found.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const auto& [slip, wrong, values] = c.found[i];
      EXPECT_EQ(got[i].slip, slip);
      EXPECT_EQ(shape(got[i].wrong), shape(wrong));
      EXPECT_EQ(shape(got[i].right), shape(eq(c.left, c.right)));
      EXPECT_EQ(got[i].values, values);
      EXPECT_EQ(got[i].text, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace lumaro::slips
