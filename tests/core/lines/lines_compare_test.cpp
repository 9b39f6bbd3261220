/*
 * Checks the general comparison of two lines, where periodic readings and bars are tried before
 * the kinds of the lines decide how they are weighed. A table fixes the verdict for many pairings,
 * and a second dispatcher written out here is the yardstick for both the answers and the budget
 * spent by compare_lines. Other tests cover comparison inside an interval, the border between an
 * Unavailable verdict and an error, answers to inequations, pairs of linear equations and
 * solvability. A Budget keeps its counters between calls, so tests that measure or exhaust one
 * build their own.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "core/lines/lines.hpp"
#include "core/lines/lines_bars.hpp"
#include "core/lines/lines_periodic.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/algebra/witness.hpp"

namespace lumaro::algebra::lines {
namespace {

using trees::q;
using witness::line;

struct CompareCase {
  const char* first;
  const char* second;
  const char* outcome;  // "same", "differs" or an Unavailable code
};

class CompareLines : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareLines, TheComparisonThatFitsTheKinds) {
  const CompareCase& c = GetParam();
  const auto first = line(c.first);
  const auto second = line(c.second);
  Budget budget = Budget::default_();
  auto result = compare_lines(first, second, std::nullopt, Domain::Real, budget);
  // A refusal in the table is a verdict inside a successful result, so this must hold even for
  // rows such as x = tg 90°.
  ASSERT_TRUE(result) << result.error().debug();
  const std::string outcome = c.outcome;
  if (outcome == "same") {
    EXPECT_TRUE(std::holds_alternative<Compared::Same>(*result));
  } else if (outcome == "differs") {
    // The table does not fix the witness value, so a different separating value is no failure of
    // the row itself.
    witness::expect_witness(first, second, *result);
  } else {
    ASSERT_TRUE(std::holds_alternative<Compared::Unavailable>(*result));
    EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, outcome);
  }
}

// (x^2 - 9)/(x - 3) = 0 keeps only -3, because 3 makes the divisor zero; that is why it equals x^2
// = 9 with 3 left out. 3.1416 is off from π by about 2 parts in a million, far beyond the
// tolerance, while 3.14159265359 is well within it. The degree 8 polynomial is 14 at x = 1, so 1
// is not a root.
INSTANTIATE_TEST_SUITE_P(
    Lines, CompareLines,
    ::testing::Values(CompareCase{"x + 1 = 3", "x = 2", "same"},
                      CompareCase{"x + 1 > 3", "x > 2", "same"},
                      CompareCase{"x + 1 > 3", "x > 3", "differs"},
                      CompareCase{"2(x + 1)", "2x + 2", "same"},
                      CompareCase{"|x - 1| < 3", "x < 4", "differs"},
                      CompareCase{"x = 2", "x > 2", "relation_unavailable"},
                      CompareCase{"x > 2", "x = 2", "relation_unavailable"},
                      CompareCase{"x = 2", "x ≠ 2", "relation_unavailable"},
                      CompareCase{"x = 2", "x > 0 ∧ x ≠ 3", "relation_unavailable"},
                      // An equation beside equations with values left out: two sets.
                      CompareCase{"(x^2 - 9)/(x - 3) = 0", "x^2 = 9 ∧ x ≠ 3", "same"},
                      CompareCase{"x^2 = 9 ∧ x ≠ 3", "x = -3", "same"},
                      CompareCase{"x = -3 ∨ x = 5", "x^2 - 2x = 15 ∧ x ≠ 1", "same"},
                      CompareCase{"x^2 = 9 ∧ x ≠ 3", "x = 3", "differs"},
                      CompareCase{"x^2 = 9", "x^2 = 9 ∧ x ≠ 3", "differs"},
                      CompareCase{"x^2 = y ∧ x ≠ 3", "x = -3", "relation_unavailable"},
                      CompareCase{"x + y = 3 ∧ x - y = 1", "x = 2 - y", "check_unavailable"},
                      CompareCase{"x + 1", "x = 2", "check_unavailable"},
                      // Refusals that only mean "no verdict".
                      CompareCase{"√2 x = 2", "x = 2", "root_unavailable"},
                      CompareCase{"x = tg 90°", "x = 1", "undefined_expression"},
                      CompareCase{"x^3 > 1", "x > 1", "degree_unavailable"},
                      // Real values agree within one billionth of their size.
                      CompareCase{"3.14159265359x", "π x", "same"},
                      CompareCase{"3.1416x", "π x", "differs"},
                      // Degree 8: its Sturm chain outgrows 256 bits, the count does not fail.
                      CompareCase{"-8x^8 + x^7 - 9x^6 + 4x^5 + 4x^4 + 7x^3 + 7x^2 + x + 7 = 0", "x = 1", "differs"}));

TEST(CompareLines, TrigonometricLinesGoToThePeriodicComparisonFirst) {
  Budget budget = Budget::default_();
  // A common trigonometric call is read as one letter: 2t = 1 against t = 1/2.
  auto rewritten = compare_lines(line("2sen(x) = 1"), line("sen(x) = 1/2"), std::nullopt, Domain::Real, budget);
  ASSERT_TRUE(rewritten) << rewritten.error().debug();
  EXPECT_TRUE(std::holds_alternative<Compared::Same>(*rewritten));
  // 210 is 30 + 180, so the two families with step 360 interleave into the single family with step
  // 180.
  auto families = compare_lines(line("x = 30 + 360k ∨ x = 210 + 360k"), line("x = 30 + 180k"), std::nullopt,
                                Domain::Real, budget);
  ASSERT_TRUE(families) << families.error().debug();
  EXPECT_TRUE(std::holds_alternative<Compared::Same>(*families));
  // Only k counts as a family letter here; the unknown x is not listed, and a line without such a
  // letter gives an empty list.
  EXPECT_EQ(family_letters(line("x = 30 + 360k")), (std::vector<std::string>{"s:k"}));
  EXPECT_TRUE(family_letters(line("x = 30")).empty());
}

// The dispatch with the periodic pre-pass always run, as compare_lines_in ran
// before lines that can never be periodic skipped it: the oracle for the test
// below.
core::Result<Compared> always_periodic_first(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                              Budget& budget) {
  const auto& row = notation::Notation::portuguese();
  // The rewritten pair goes through the whole dispatch again, since with letters in place of calls
  // it may be of another kind. The recursion ends when as_letters has nothing left to rewrite.
  if (auto rewritten = periodic::as_letters(first, second, budget))
    return always_periodic_first(rewritten->first, rewritten->second, budget);
  // An empty answer means no periodic verdict and falls through to the steps below. Any verdict is
  // final, including Unavailable for a family with too many members.
  if (auto p = periodic::compare(first, second, budget)) return std::move(*p);
  auto barred = [](const scalar::ScalarItem& item) {
    for (const scalar::Expr& e : item.expressions())
      if (bars::barred_expr(e)) return true;
    return false;
  };
  // Bars in one line are enough, and they are looked for before the kinds: |x - 1| < 3 against x <
  // 4 must not reach sets with its bars in place.
  if (barred(first) || barred(second)) return open_where_refused(bars::compare(first, second, row, budget));
  // Kind 0 goes to expressions, 1 to equations and 2 to sets.
  const int a = line_kind(first);
  const int b = line_kind(second);
  if (a == 0 && b == 0) return open_where_refused(expressions(first, second, row, budget));
  if (a == 1 && b == 1) return open_where_refused(equations(first, second, std::nullopt, Domain::Real, row, budget));
  if (a == 2 && b == 2) return open_where_refused(sets(first, second, budget));
  // The order of the lines does not matter here. An expression beside a relation, such as x + 1
  // against x = 2, falls to the last return instead.
  if ((a == 1 && b == 2) || (a == 2 && b == 1)) return Compared::unavailable("relation_unavailable");
  return Compared::unavailable("check_unavailable");
}

TEST(CompareLines, SkippingThePeriodicPrePassChangesNoAnswer) {
  struct Case {
    const char* first;
    const char* second;
    bool periodic;  // whether either line may be read as periodic
  };
  // The flag records a possibility, not a verdict: n + 1 = 3 against n = 2 is marked true although
  // it reads as a plain equation, so the pre-pass must still run for it.
  const Case cases[] = {
      {"x^2 - 5x + 6 = 0", "(x - 2)(x - 3) = 0", false},
      {"x^2 - 5x + 6 = 0", "x = 2 ∨ x = 3", false},
      {"x^2 - 5x + 6 = 0", "x = 2", false},
      {"2x + 4 = 10", "x = 3", false},
      {"x^3 - x = 0", "x(x - 1)(x + 1) = 0", false},
      {"(x^2 - 1)/(x - 1) = 0", "x = 1 ∨ x = -1", false},
      {"x^2 - 2 = 0", "x = √2", false},
      {"x^2 + 1 = 0", "x^2 + 2 = 0", false},
      {"x + 1 > 3", "x > 3", false},
      {"|x - 1| < 3", "x < 4", false},
      {"2(x + 1)", "2x + 2", false},
      {"y = 2", "y + 1 = 3", false},
      {"x = 2", "x > 2", false},
      {"√2 x = 2", "x = 2", false},
      {"x = tg 90°", "x = 1", false},  // a notable angle is a number, not a call
      {"2sen(x) = 1", "sen(x) = 1/2", true},
      {"sen(x) = 1/2", "x = 30 + 360k ∨ x = 150 + 360k", true},
      {"x = 30 + 360k ∨ x = 210 + 360k", "x = 30 + 180k", true},
      {"x = 30 + 360k", "x = 30", true},
      {"cos(2x) = 0", "x = 45 + 90k", true},
      {"tg(x) = 1", "x = 45 + 90k", true},
      {"n + 1 = 3", "n = 2", true},
      {"x = 2k", "x = 2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " | " + c.second);
    const auto first = line(c.first);
    const auto second = line(c.second);
    // One line that may be periodic is enough to need the pre-pass. Wrongly answering true costs
    // only time, but wrongly answering false could change a verdict.
    EXPECT_EQ(periodic::may_be_periodic(first) || periodic::may_be_periodic(second), c.periodic);
    if (!c.periodic) {
      // What the skip relies on: the pre-pass answers none and spends nothing.
      Budget untouched = Budget::default_();
      EXPECT_FALSE(periodic::as_letters(first, second, untouched));
      EXPECT_FALSE(periodic::compare(first, second, untouched));
      // Zero counters matter as much as the empty answers: if the pre-pass charged anything,
      // leaving it out would shift the point where a limit is reached.
      EXPECT_EQ(untouched.work, 0U);
      EXPECT_EQ(untouched.expression_visits, 0U);
    }
    // Each dispatcher gets its own fresh budget, so the counters can be compared afterwards and
    // neither run starts with the other's costs.
    Budget before = Budget::default_();
    Budget now = Budget::default_();
    auto expected = always_periodic_first(first, second, before);
    auto got = compare_lines(first, second, std::nullopt, Domain::Real, now);
    ASSERT_EQ(expected.has_value(), got.has_value());
    if (expected) {
      EXPECT_EQ(*got, *expected);
    } else {
      // Errors are matched by code only; their messages may differ.
      EXPECT_EQ(got.error().code, expected.error().code);
    }
    // Skipping spends nothing the full pass would not have spent.
    auto spent = [](const Budget& b) {
      // The braces deduce a tuple of values, so the returned counters are copies. They are
      // compared for equality, which means spending less than the yardstick fails as well.
      return std::tuple{b.work, b.expression_visits, b.data_visits, b.integer_visits, b.candidates,
                        b.term_evaluations, b.nodes};
    };
    EXPECT_EQ(spent(now), spent(before));
  }
}

TEST(CompareLines, WithinAnInterval) {
  Budget budget = Budget::default_();
  const auto& pt = notation::Notation::portuguese();
  const std::optional<periodic::Within> within = periodic::within_of("x \\in [0, 2\\pi]");
  ASSERT_TRUE(within);
  // Without the interval these sets differ, one being infinite and the other holding two values.
  // Inside [0, 2π] the sine equals 1/2 only at π/6 and 5π/6, so they agree.
  auto inside = compare_in_interval(line("sen(x) = 1/2"), line("x = \\pi/6 \\lor x = 5\\pi/6"), *within, pt, budget);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(std::holds_alternative<Compared::Same>(*inside));
  // Lines that share a trigonometric call are compared as they are.
  EXPECT_FALSE(compare_in_interval(line("2sen(x) = 1"), line("sen(x) = 1/2"), *within, pt, budget));
}

TEST(CompareLines, BudgetLimitIsAnOutcomeCancellationAnError) {
  const auto first = line("x^2 - 5x + 6 = 0");
  const auto second = line("x = 2");
  {
    Budget budget = Budget::default_();
    // Starting at the limit makes a simple pair run out of work, with no need for an expensive
    // input.
    budget.work = Budget::kWorkLimit;
    auto result = compare_lines(first, second, std::nullopt, Domain::Real, budget);
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, "computation_limit");
  }
  {
    Budget budget = Budget::default_();
    // The flag is set before the call, so the outcome does not depend on timing between threads.
    budget.cancel->store(true);
    auto result = compare_lines(first, second, std::nullopt, Domain::Real, budget);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, "canceled");
  }
}

TEST(CompareLines, OpenWhereRefusedTurnsOnlyTheFourCodes) {
  // These codes say that no verdict could be reached, so the error becomes a successful
  // Unavailable that keeps the same code.
  for (std::string_view code : {"root_unavailable", "computation_limit", "missing_definition", "undefined_expression"}) {
    auto open = open_where_refused(std::unexpected(MathError{code, "message"}));
    ASSERT_TRUE(open);
    EXPECT_EQ(std::get<Compared::Unavailable>(*open).code, code);
  }
  // Cancellation must stay an error, or a stopped comparison would pass for a finished one.
  // absolute_unavailable stays one here too, although bars::compare itself reports it as a verdict
  // for lines such as ||x| - 1| < 2.
  for (std::string_view code : {"canceled", "absolute_unavailable", "real_value", "invalid_expression"}) {
    auto kept = open_where_refused(std::unexpected(MathError{code, "message"}));
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error().code, code);
  }
  auto same = open_where_refused(Compared::same());
  ASSERT_TRUE(same);
  EXPECT_TRUE(std::holds_alternative<Compared::Same>(*same));
}

TEST(CompareAnswer, AnAnswerToALinearInequationIsWeighedAsASet) {
  const auto& pt = notation::Notation::portuguese();
  Budget budget = Budget::default_();
  {
    const auto inequation = line("2x + 1 > 5");
    const auto answer = line("x = 2");
    // compare_lines refuses an inequation beside an equation with relation_unavailable; this call
    // weighs them as sets. 2x + 1 > 5 means x > 2, so the boundary 2 satisfies the answer (x = 2)
    // but not the inequation (5 > 5).
    auto result = compare_answer_in(inequation, answer, std::nullopt, Domain::Real, pt, budget);
    ASSERT_TRUE(result) << result.error().debug();
    witness::expect_witness(inequation, answer, *result);
    const auto& at = std::get<Shown::At>(*std::get<Compared::Differs>(*result).witness);
    EXPECT_EQ(at.values, (std::vector<std::pair<std::string, Rational>>{{"s:x", q(2)}}));
  }
  {
    // The set reading stops at linear inequations: x^2 < 4 against x = 1 is refused, though 1 lies
    // inside the solution.
    auto result = compare_answer_in(line("x^2 < 4"), line("x = 1"), std::nullopt, Domain::Real, pt, budget);
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<Compared::Unavailable>(*result).code, "relation_unavailable");
  }
  {
    auto result = compare_answer_in(line("x + 1 = 3"), line("x = 2"), std::nullopt, Domain::Real, pt, budget);
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<Compared::Same>(*result));
  }
}

TEST(SystemSolution, PairsOfLinearEquations) {
  Budget budget = Budget::default_();
  // A failed call is already recorded by the expectation, so falling back to NotLinear cannot hide
  // it, even in rows that expect NotLinear.
  auto solve = [&](std::string_view text) {
    auto answer = system_solution(line(text), budget);
    EXPECT_TRUE(answer) << answer.error().debug();
    return answer.value_or(System::NotLinear{});
  };
  // Adding the equations gives 2x = 4, so x = 2 and y = 1. In the next two rows the left sides are
  // proportional: 2x + 2y = 2 repeats the first equation, while x + y = 2 contradicts it.
  EXPECT_EQ(solve("x + y = 3 ∧ x - y = 1"), System(System::One{Values{{"s:x", q(2)}, {"s:y", q(1)}}}));
  EXPECT_EQ(solve("x + y = 1 ∧ 2x + 2y = 2"), System(System::Many{}));
  EXPECT_EQ(solve("x + y = 1 ∧ x + y = 2"), System(System::Empty{}));
  EXPECT_EQ(solve("x = 1 ∨ y = 2"), System(System::NotLinear{}));
  EXPECT_EQ(solve("x^2 + y = 1 ∧ x - y = 0"), System(System::NotLinear{}));
  EXPECT_EQ(solve("x*y = 1 ∧ x - y = 0"), System(System::NotLinear{}));
  // NotLinear also covers input that is linear but not two equations in two unknowns: here a third
  // unknown, below a third equation and then a single equation.
  EXPECT_EQ(solve("x + y = 1 ∧ x + y + z = 2"), System(System::NotLinear{}));
  EXPECT_EQ(solve("x + y = 1 ∧ x - y = 2 ∧ x = 3"), System(System::NotLinear{}));
  EXPECT_EQ(solve("x + y = 1"), System(System::NotLinear{}));
}

TEST(Solvable, LinesTheSolversCanSolve) {
  EXPECT_FALSE(solvable(line("x + y = 1")));
  EXPECT_TRUE(solvable(line("3 + 4")));
  // A lone expression counts as solvable when it is pure arithmetic like 3 + 4; with a letter
  // there is nothing to solve it for.
  EXPECT_FALSE(solvable(line("x + 4")));
  EXPECT_FALSE(solvable(line("x^3 > 1")));
  EXPECT_TRUE(solvable(line("x^2 < 4")));
  EXPECT_TRUE(solvable(line("x^2 - 5x + 6 = 0")));
  EXPECT_TRUE(solvable(line("x + y = 3 ∧ x - y = 1")));
  // Being a linear system is not enough: these equations describe the same line, the case
  // system_solution answers with Many, whereas the pair above has one solution.
  EXPECT_FALSE(solvable(line("x + y = 1 ∧ 2x + 2y = 2")));
  EXPECT_FALSE(solvable(line("√2 x > 1")));
}

}  // namespace
}  // namespace lumaro::algebra::lines
