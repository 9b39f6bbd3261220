// Checks on a written line: second degree, piece swaps, putting a line right,
// agreement with the trigonometric functions written.
#include "core/slips/written_line.hpp"

#include <gtest/gtest.h>

#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// An equation counts when a square of the letter is left once both sides are compared. In x² = x²
// + 1 the squares cancel, so the answer is no, while x·x counts as x². The square of a bracket is
// not opened, so (x+1)² = 0 gets no as well.
TEST(SlipWrittenLine, SecondDegree) {
  struct Case {
    const char* what;
    ScalarItem item;
    std::string_view letter;
    bool yes;
  };
  const Case cases[] = {
      {"x² = 1", eq(pow(x(), 2), num(1)), "s:x", true},
      {"x·x - 2 = 0", eq(add(mul(x(), x()), neg(num(2))), num(0)), "s:x", true},
      {"x² = x² + 1", eq(pow(x(), 2), add(pow(x(), 2), num(1))), "s:x", false},
      {"x² > 1", rel("gt", pow(x(), 2), num(1)), "s:x", false},
      {"2x = 1", eq(mul(num(2), x()), num(1)), "s:x", false},
      {"no letter", eq(pow(x(), 2), num(1)), "", false},
      {"an expression", expr_item(pow(x(), 2)), "s:x", false},
      {"(x+1)² = 0 is not read", eq(pow(add(x(), num(1)), 2), num(0)), "s:x", false},
      {"nested sums are flattened first", eq(add(num(1), add(pow(x(), 2), x())), num(0)), "s:x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(of_the_second_degree(c.item, c.letter), c.yes) << c.what;
}

// In a sum the pattern is looked for as a run of neighbouring terms. In 1+a+b+2, {a, b} is found
// and {c} takes its place, giving 1+c+2, but {b, a} is not found because order counts. Deeper down
// a single piece is sought; numerators, negations and bases of powers are entered, denominators
// and roots are not.
TEST(SlipWrittenLine, SwapIn) {
  const Expr a = sym("s:a"), b = sym("s:b"), c = sym("s:c");
  const Expr line = add(num(1), a, b, num(2));
  struct Case {
    const char* what;
    Expr e;
    std::vector<Expr> pattern;
    std::vector<Expr> replacement;
    // nullopt means the pattern was not found. An empty replacement is different: it still swaps,
    // and 3·a becomes 3·0.
    std::optional<Expr> want;
  };
  const Case cases[] = {
      {"a run of terms", line, {a, b}, {c}, add(num(1), c, num(2))},
      {"a run out of order is looked for inside", line, {b, a}, {c}, std::nullopt},
      {"too long a pattern", line, {num(1), a, b, num(2), c}, {c}, std::nullopt},
      {"an empty pattern matches at the front", add(a, b), {}, {c}, add(c, a, b)},
      {"one piece in canonical form", mul(num(3), neg(mul(num(2), x()))), {neg(mul(num(2), x()))}, {y()},
       mul(num(3), y())},
      {"one piece by a run of terms", mul(num(3), add(a, b)), {a}, {c}, mul(num(3), add(c, b))},
      {"an empty replacement is 0", mul(num(3), a), {a}, {}, mul(num(3), num(0))},
      {"two pieces splice into the sum", add(num(1), mul(num(2), a)), {a}, {b, c},
       add(num(1), mul(num(2), add(b, c)))},
      {"never in a denominator", div(num(1), a), {a}, {b}, std::nullopt},
      {"in a numerator", div(a, num(2)), {a}, {b}, div(b, num(2))},
      {"in a power's base", pow(a, 2), {a}, {b}, pow(b, 2)},
      {"not in a root", sqrt(a), {a}, {b}, std::nullopt},
      {"a negation", neg(a), {a}, {b}, neg(b)},
      {"a whole sum is only found as its terms", add(a, b), {add(a, b)}, {c}, std::nullopt},
  };
  for (const Case& cs : cases) {
    std::optional<Expr> got = swap_in(cs.e, cs.pattern, cs.replacement);
    // Presence is compared first and a mismatch ends the test, so want holds a value when it is
    // dereferenced below.
    ASSERT_EQ(got.has_value(), cs.want.has_value()) << cs.what;
    if (got) {
      EXPECT_EQ(shape(*got), shape(*cs.want)) << cs.what;
    }
  }
}

// Leaving out parts gives a candidate with parts unset, which is not the same as a pair of empty
// lists.
Candidate candidate(Slip slip, Named values = {}, std::optional<Parts> parts = std::nullopt) {
  Candidate c;
  c.slip = slip;
  c.values = std::move(values);
  c.parts = std::move(parts);
  return c;
}

// The repair depends on the kind of slip: an inequality is turned round, an equals sign gives way
// to the sign named in values, and minus_first_term swaps the piece held in parts. A line the
// repair does not fit gives nullopt.
TEST(SlipWrittenLine, PutRight) {
  const Candidate turned = candidate(Slip::sign_not_turned);
  const Candidate equals = candidate(Slip::sign_became_equals, {{"sign", "≤"}, {"place", "x"}});
  // The first list is sought and the second replaces it, so 2 becomes -2. In x+2 = y+2 the swap is
  // made on the left alone; the right side is tried when the left has no match.
  const Candidate piece = candidate(Slip::minus_first_term, {}, Parts{{num(2)}, {neg(num(2))}});
  struct Case {
    const char* what;
    ScalarItem written;
    const Candidate* c;
    std::optional<ScalarItem> want;
  };
  const Case cases[] = {
      {"x > 2 turned", rel("gt", x(), num(2)), &turned, rel("lt", x(), num(2))},
      {"x ≥ 2 turned", rel("ge", x(), num(2)), &turned, rel("le", x(), num(2))},
      {"x = 2 not turned", eq(x(), num(2)), &turned, std::nullopt},
      {"x = 2 given its sign", eq(x(), num(2)), &equals, rel("le", x(), num(2))},
      {"x < 2 is no equation", rel("lt", x(), num(2)), &equals, std::nullopt},
      {"sides flattened", eq(add(x(), add(y(), num(1))), num(2)), &equals,
       rel("le", add(x(), y(), num(1)), num(2))},
      {"left side first", eq(add(x(), num(2)), add(y(), num(2))), &piece,
       eq(add(x(), neg(num(2))), add(y(), num(2)))},
      {"right side when the left has none", eq(x(), add(y(), num(2))), &piece, eq(x(), add(y(), neg(num(2))))},
      {"an expression", expr_item(add(x(), num(2))), &piece, expr_item(add(x(), neg(num(2))))},
      {"nothing to swap", eq(x(), y()), &piece, std::nullopt},
      {"no parts", eq(x(), num(2)), &turned, std::nullopt},
      {"a joined line", ScalarItem::Joined{"or", {{"eq", x(), num(2)}}}, &piece, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ScalarItem> got = put_right(c.written, *c.c);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(shape(*got), shape(*c.want)) << c.what;
    }
  }
  // A place without a sign does not say which inequality to restore, so there is no repair.
  const Candidate no_sign = candidate(Slip::sign_became_equals, {{"place", "x"}});
  EXPECT_EQ(put_right(eq(x(), num(2)), no_sign), std::nullopt);
  // An equals sign is refused too, since x = 2 would come back unchanged.
  const Candidate not_a_sign = candidate(Slip::sign_became_equals, {{"sign", "="}});
  EXPECT_EQ(put_right(eq(x(), num(2)), not_a_sign), std::nullopt);
}

// A swapped slip fits a line that shows the function wrongly used. With function sen and other
// cos, cos 30° = 1/2 fits and sen 30° = 1/2 does not. A slip that is not about functions, such as
// minus_square, fits a line that has none.
TEST(SlipWrittenLine, AgreementWithTheTrigonometricFunctionsWritten) {
  const ScalarItem with_cos = eq(Expr::Trig{"cos", num(30)}, frac(1, 2));
  const ScalarItem with_sen = eq(Expr::Trig{"sen", num(30)}, frac(1, 2));
  const ScalarItem none = eq(x(), num(1));
  const Candidate swapped = candidate(Slip::trig_swapped, {{"function", "sen"}, {"other", "cos"}});
  const Candidate value = candidate(Slip::trig_value_swapped, {{"function", "sen 30°"}, {"other", "sen 60°"}});
  // Without a function entry there is nothing for the line to contradict, so the sen line refused
  // for value is accepted here.
  const Candidate value_no_function = candidate(Slip::trig_value_swapped, {{"other", "sen 60°"}});
  const Candidate other = candidate(Slip::minus_square);
  EXPECT_TRUE(written_as(swapped, with_cos));
  EXPECT_FALSE(written_as(swapped, with_sen));
  EXPECT_FALSE(written_as(swapped, none));
  EXPECT_FALSE(written_as(value, with_sen));
  EXPECT_TRUE(written_as(value, with_cos));
  EXPECT_TRUE(written_as(value_no_function, with_sen));
  EXPECT_TRUE(written_as(other, none));
  // A function nested deep inside the line counts.
  EXPECT_TRUE(written_as(swapped, expr_item(sqrt(add(num(1), Expr::Trig{"cos", x()})))));
}

}  // namespace
}  // namespace lumaro::slips
