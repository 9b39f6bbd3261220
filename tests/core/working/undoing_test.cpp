/*
 * Tests how a learner's check of a calculation is recognised: 3 + 4 = 7 is checked by 7 - 4, and
 * 42 : 7 = 6 by 6 × 7. A line is first read as one operation on two numbers, then matched against
 * the calculation and the answer the learner gave. The match tells what the check must give back,
 * what it does give, and whether a stated equation holds. These are separate answers, since a
 * check can fit the calculation and still contain an error.
 */
#include "core/working/undoing.hpp"

#include <gtest/gtest.h>

#include "core/working/remainder.hpp"

namespace lumaro::working::undoing {
namespace undoing_test {
namespace {

Rational Q(long long n, long long d = 1) { return Rational::make(std::to_string(n), std::to_string(d)).value(); }
Expr E(const char* line) {
  auto item = read(line);
  EXPECT_TRUE(item) << line;
  // std::get throws when the line is not a plain expression, so an equation must not be passed
  // here.
  return std::get<scalar::ScalarItem::Expression>(*item).value;
}

TEST(WorkingUndoing, ReadsOperationsOfTwoNumbers) {
  EXPECT_EQ(operation_of("3 + 4"), (Operated{Q(3), Q(4), Operation::Addition}));
  EXPECT_EQ(operation_of("3 - 4"), (Operated{Q(3), Q(4), Operation::Subtraction}));
  // The bracketed -4 remains the second operand and the operation stays a subtraction; it is not
  // rewritten as 3 + 4.
  EXPECT_EQ(operation_of("3 - (-4)"), (Operated{Q(3), Q(-4), Operation::Subtraction}));
  EXPECT_EQ(operation_of("6 \\times 7"), (Operated{Q(6), Q(7), Operation::Multiplication}));
  EXPECT_EQ(operation_of("42 / 7"), (Operated{Q(42), Q(7), Operation::Division}));
  EXPECT_EQ(operation_of("-2.5 + 1"), (Operated{Q(-5, 2), Q(1), Operation::Addition}));
  // A chain has more than two operands, and the 3/4 in the fourth line is an operation itself and
  // not a plain number.
  for (const char* none : {"3 + 4 + 5", "2 \\times 3 \\times 4", "x + 4", "3/4 + 1", "3 + 4 = 7"}) {
    EXPECT_FALSE(operation_of(none)) << none;
  }
  EXPECT_EQ(number_of("-7"), Q(-7));
  EXPECT_FALSE(number_of("3/4"));

  auto stated = operation_equal_to("7 = 3 + 4");
  ASSERT_TRUE(stated);
  EXPECT_EQ(stated->first, (Operated{Q(3), Q(4), Operation::Addition}));
  EXPECT_EQ(stated->second, Q(7));
  EXPECT_EQ(operation_equal_to("12 - 5 = 7"), operation_equal_to("7 = 12 - 5"));
  // One member has to be a plain number. 7 + 0 is an operation, so there is nothing to take as the
  // result.
  EXPECT_FALSE(operation_equal_to("3 + 4 = 7 + 0"));
  EXPECT_FALSE(operation_equal_to("12 - 5 = 3 + 4"));

  EXPECT_EQ(same_value(E("2 + 2"), E("8 / 2")), true);
  EXPECT_EQ(same_value(E("2 + 2"), E("5")), false);
  // The optional is empty because x has no fixed value; a stored false would not satisfy this
  // expectation.
  EXPECT_FALSE(same_value(E("x"), E("5")));
  EXPECT_EQ(to_json(Operation::Division), "division");
}

TEST(WorkingUndoing, WhatACheckMustGiveBack) {
  struct Case {
    Operated given;
    const char* check;
    std::optional<Rational> expected;
  };
  const Operated add{Q(3), Q(4), Operation::Addition};
  const Operated subtract{Q(10), Q(4), Operation::Subtraction};
  const Operated multiply{Q(6), Q(7), Operation::Multiplication};
  const Operated divide{Q(42), Q(7), Operation::Division};
  // Each check is paired with the number it must return: 6 × 7 = 42 can be undone by 42/7, which
  // gives 6, or by 42/6, which gives 7. Reversed forms such as 4 - 7 or 7/42 undo nothing.
  const Case cases[] = {
      {add, "7 - 4", Q(3)},       {add, "7 - 3", Q(4)},        {add, "4 - 7", std::nullopt},
      {subtract, "6 + 4", Q(10)}, {subtract, "4 + 6", Q(10)},  {subtract, "6 + 10", std::nullopt},
      {multiply, "42/7", Q(6)},   {multiply, "42/6", Q(7)},    {multiply, "7/42", std::nullopt},
      {divide, "6 \\times 7", Q(42)}, {divide, "7 \\times 6", Q(42)}, {divide, "6 \\times 6", std::nullopt},
  };
  for (const Case& c : cases) {
    // These are the right results of the operations above: 3 + 4 = 7, 10 - 4 = 6, 6 × 7 = 42 and
    // 42 / 7 = 6. They must change together with the operands.
    Rational result = c.given.operation == Operation::Addition         ? Q(7)
                      : c.given.operation == Operation::Subtraction    ? Q(6)
                      : c.given.operation == Operation::Multiplication ? Q(42)
                                                                       : Q(6);
    auto found = expected_of(c.given, GaveNumber{result}, E(c.check));
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.check;
    if (found) {
      // The third element of the tuple is the number that the check must give back.
      EXPECT_EQ(std::get<2>(*found), *c.expected) << c.check;
    }
  }
}

TEST(WorkingUndoing, ChecksOfADivisionWithRemainder) {
  const Operated divide{Q(17), Q(5), Operation::Division};
  // 17 : 5 gives 3 with remainder 2, so the check must rebuild 17 from 3 × 5 + 2, with the factors
  // and the sum in either order.
  const Gave gave = GaveRemainder{Q(3), Q(2)};
  for (const char* check : {"3 \\times 5 + 2", "5 \\times 3 + 2", "2 + 3 \\times 5", "2 + 5 \\times 3"}) {
    auto u = undoes(divide, gave, check);
    ASSERT_TRUE(u) << check;
    EXPECT_EQ(u->added, Q(2));
    EXPECT_EQ(u->gives, Q(17));
    EXPECT_EQ(u->expected, Q(17));
    EXPECT_TRUE(u->confirms);
    // The check confirms the division but has no equals sign, so no stated result can hold.
    EXPECT_FALSE(u->holds);
    EXPECT_EQ(u->operation, Operation::Multiplication);
  }
  // Without the remainder the product stops at 15, and with + 1 it names a remainder the learner
  // did not give; neither counts as undoing this division.
  EXPECT_FALSE(undoes(divide, gave, "3 \\times 5"));
  EXPECT_FALSE(undoes(divide, gave, "3 \\times 5 + 1"));
  const Operated exact{Q(15), Q(5), Operation::Division};
  auto general = undoes(exact, GaveRemainder{Q(3), Q(0)}, "3 \\times 5");
  ASSERT_TRUE(general);
  // A zero remainder may be left out, and then added is empty. Writing + 0 stores a zero, so the
  // two forms can be told apart.
  EXPECT_FALSE(general->added);
  auto with_zero = undoes(exact, GaveRemainder{Q(3), Q(0)}, "3 \\times 5 + 0");
  ASSERT_TRUE(with_zero);
  EXPECT_EQ(with_zero->added, Q(0));
}

TEST(WorkingUndoing, ChecksWrittenAsEquations) {
  const Operated divide{Q(56), Q(7), Operation::Division};
  auto u = undoes(divide, GaveNumber{Q(8)}, "8 \\times 7 = 56");
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->confirms);
  EXPECT_EQ(u->holds, true);
  u = undoes(divide, GaveNumber{Q(8)}, "8 \\times 7 = 54");
  ASSERT_TRUE(u);
  // 8 × 7 does give 56 and so confirms the division; the 54 written after it is wrong, which shows
  // in holds alone.
  EXPECT_TRUE(u->confirms);
  EXPECT_EQ(u->holds, false);
  // With 6 in place of the divisor 7 this is no check of 56 : 7.
  EXPECT_FALSE(undoes(divide, GaveNumber{Q(8)}, "8 \\times 6"));

  const Operated multiply{Q(6), Q(7), Operation::Multiplication};
  u = undoes(multiply, GaveNumber{Q(42)}, "42/7 = 5");
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->confirms);
  EXPECT_EQ(u->holds, false);
  u = undoes(multiply, GaveNumber{Q(42)}, "6 = 42/7");
  ASSERT_TRUE(u);
  // The operation may stand on either side of the equals sign; 42/7 gives 6 here too.
  EXPECT_EQ(u->gives, Q(6));
  EXPECT_EQ(u->holds, true);
  // A check that gives the wrong operand is read but does not confirm.
  u = undoes(multiply, GaveNumber{Q(40)}, "40/7");
  ASSERT_TRUE(u);
  // The learner answered 40 for 6 × 7. The check uses that 40, and 40/7 does not return the 6.
  EXPECT_FALSE(u->confirms);
  EXPECT_FALSE(undoes(multiply, GaveNumber{Q(42)}, "42/7 < 7"));
}

TEST(WorkingUndoing, NumbersAsALearnerWritesThem) {
  const auto& pt = notation::Notation::portuguese();
  // The lookup gives a pointer that may be null, hence the assertion before it is dereferenced.
  const auto* en = notation::Notation::row("en");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(as_written_in(Q(0), pt), "0");
  EXPECT_EQ(as_written_in(Q(-12), pt), "-12");
  // A fraction whose decimal ends is written as a decimal, with the comma or point of the
  // notation: 5/2 becomes 2,5 in Portuguese.
  EXPECT_EQ(as_written_in(Q(5, 2), pt), "2,5");
  EXPECT_EQ(as_written_in(Q(5, 2), *en), "2.5");
  EXPECT_EQ(as_written_in(Q(-1, 2), *en), "-0.5");
  EXPECT_EQ(as_written_in(Q(-3, 4), pt), "-0,75");
  EXPECT_EQ(as_written_in(Q(1, 8), pt), "0,125");
  // The closing zero of 2.50 is not kept, because the number is written from its value and not
  // from its source text.
  EXPECT_EQ(as_written_in(Rational::parse_decimal("2.50").value(), pt), "2,5");
  // 1024 is a power of two, so the decimal ends after ten places and is written in full.
  EXPECT_EQ(as_written_in(Q(1, 1024), pt), "0,0009765625");
  // Thirds never end as decimals, so the fraction is kept and nothing is rounded.
  EXPECT_EQ(as_written_in(Q(2, 3), pt), "2/3");
  EXPECT_EQ(as_written_in(Q(-1, 3), pt), "-1/3");
}

}  // namespace
}  // namespace undoing_test
}  // namespace lumaro::working::undoing
