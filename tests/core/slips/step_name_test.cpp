// Names of right steps.
#include "core/slips/step_name.hpp"

#include <gtest/gtest.h>

#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// Each row gives a line before and after a step and the name expected for it, with nullopt where
// the step must stay unnamed. Equations get a name only in the row where one side changes and the
// other stays as it was.
TEST(SlipStepNames, NamesFromTheShapeOfTheChangedSide) {
  using S = StepName;
  const Expr x1 = add(x(), num(1));
  const Expr three_x_2 = add(mul(num(3), x()), num(2));
  struct Case {
    const char* what;
    ScalarItem before;
    ScalarItem after;
    std::optional<StepName> want;
  };
  // The rows come in contrasting groups. From 3x+2, both x+2x+2 and x+2+2x are a split, wherever
  // the new x term stands, while 2x+1+2 still has one x term and gets no name. Regrouping a sum or
  // swapping the sides is no step either, and inequalities and joined lines stay unnamed even
  // where the same change in an equation is collected. In the last row the bracket 2(x+1) survives
  // on both lines, and x+x to 2x still counts as collected.
  const Case cases[] = {
      {"2x+2 to 2(x+1)", expr_item(add(mul(num(2), x()), num(2))), expr_item(mul(num(2), x1)), S::factorised},
      {"x(x+1) to x²+x", expr_item(mul(x(), x1)), expr_item(add(pow(x(), 2), x())), S::expanded},
      {"3x+2x to 5x", expr_item(add(mul(num(3), x()), mul(num(2), x()))), expr_item(mul(num(5), x())),
       S::collected},
      {"5x to 2x+3x", expr_item(mul(num(5), x())), expr_item(add(mul(num(2), x()), mul(num(3), x()))), S::split},
      {"2+3 to 5: no unknown", expr_item(add(num(2), num(3))), expr_item(num(5)), std::nullopt},
      {"(x+1)/2 to 1/2(x+1)", expr_item(div(x1, num(2))), expr_item(mul(frac(1, 2), x1)), S::factorised},
      {"x²+2x+1 to (x+1)²", expr_item(add(pow(x(), 2), mul(num(2), x()), num(1))), expr_item(pow(x1, 2)),
       S::factorised},
      {"3x+2 to x+2x+2", expr_item(three_x_2), expr_item(add(x(), mul(num(2), x()), num(2))), S::split},
      {"3x+2 to x+2+2x", expr_item(three_x_2), expr_item(add(x(), num(2), mul(num(2), x()))), S::split},
      {"3x+2 to 2x+1+2", expr_item(three_x_2), expr_item(add(mul(num(2), x()), num(1), num(2))), std::nullopt},
      {"one side of an equation", eq(add(mul(num(3), x()), mul(num(2), x())), num(10)),
       eq(mul(num(5), x()), num(10)), S::collected},
      {"both sides changed", eq(add(mul(num(3), x()), mul(num(2), x())), add(num(4), num(6))),
       eq(mul(num(5), x()), num(10)), std::nullopt},
      {"the same line", eq(three_x_2, num(5)), eq(three_x_2, num(5)), std::nullopt},
      {"regrouped only", expr_item(add(x(), add(y(), num(1)))), expr_item(add(add(x(), y()), num(1))), std::nullopt},
      {"sides swapped", eq(three_x_2, num(5)), eq(num(5), three_x_2), std::nullopt},
      {"an inequality", rel("lt", add(mul(num(3), x()), mul(num(2), x())), num(10)),
       rel("lt", mul(num(5), x()), num(10)), std::nullopt},
      {"a joined line", ScalarItem::Joined{"or", {{"eq", x(), num(1)}}},
       ScalarItem::Joined{"or", {{"eq", x(), num(2)}}}, std::nullopt},
      {"expression against equation", expr_item(mul(num(5), x())), eq(mul(num(5), x()), num(0)), std::nullopt},
      {"like terms with no fewer brackets", expr_item(add(x(), x(), mul(num(2), x1))),
       expr_item(add(mul(num(2), x()), mul(num(2), x1))), S::collected},
  };
  // The label is streamed into the failure message, and EXPECT lets the remaining rows run after a
  // mismatch.
  for (const Case& c : cases) EXPECT_EQ(step_name(c.before, c.after, "s:x"), c.want) << c.what;
}

// Pins the spelling written to JSON, so renaming an enumerator can't silently change the output.
TEST(SlipStepNames, JsonStrings) {
  EXPECT_EQ(json_value(StepName::factorised), "factorised");
  EXPECT_EQ(json_value(StepName::expanded), "expanded");
  EXPECT_EQ(json_value(StepName::collected), "collected");
  EXPECT_EQ(json_value(StepName::split), "split");
  // Fixes the numeric value as well: putting a new name before split, or reordering so that it
  // moves, fails here.
  EXPECT_EQ(static_cast<int>(StepName::split), 3);
}

}  // namespace
}  // namespace lumaro::slips
