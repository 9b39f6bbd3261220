/*
 * Checks exact evaluation of single expressions and of whole sequences, together with the limits
 * that stop it. Expression cases go through evaluated(), while sequence cases build an Evaluation
 * over a specification, a set of values and a Work whose counters are read afterwards. An
 * Evaluation remembers its terms, so the order of calls inside a test matters: later counts depend
 * on what earlier calls computed. Limits are reached either by really doing the work or by
 * presetting a counter in the Work or in the budget. Failures are compared by both code and
 * message.
 */
#include "core/sequences/evaluation.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/sequences/support.hpp"

namespace lumaro::sequences {
namespace {

using namespace testing;

const std::vector<Rational> kNoEarlier;

// Budget and meter live for this one call, so no case can use up the allowance of another.
TermResult evaluated(const Expr& e, std::int64_t n = 0, const Values& values = {},
                     const std::vector<Rational>& earlier = kNoEarlier) {
  auto budget = algebra::Budget::default_();
  Work work(budget);
  return eval(e, n, values, earlier, work);
}

TEST(SequenceEvaluation, EvalByKind) {
  EXPECT_EQ(evaluated(pw(idx(), 2), 7).value(), q(49));
  EXPECT_EQ(evaluated(par("k") * idx(), 3, {{"k", q(3, 4)}}).value(), q(9, 4));
  expect_failure(evaluated(par("k")), "missing_input", "Give an exact value for k.");
  // Earlier terms are listed oldest first, so prev(1) reads the last entry: 4 - 10 = -6, and the
  // leading 1 is not used.
  EXPECT_EQ(evaluated(prev(1) - prev(2), 5, {}, {q(1), q(10), q(4)}).value(), q(-6));
  expect_failure(evaluated(prev(2), 5, {}, {q(1)}), "invalid_recurrence", "The required earlier term is missing.");
  // Offset 0 would be the term being computed, so it is refused even though the list is not empty.
  expect_failure(evaluated(prev(0), 5, {}, {q(1)}), "invalid_recurrence", "The required earlier term is missing.");
  expect_failure(evaluated(c(1) / (idx() - c(3)), 3), "undefined_expression", "Division by zero at index 3.");
  // The right operand is not evaluated once the left failed.
  expect_failure(evaluated(par("x") + c(1) / c(0)), "missing_input", "Give an exact value for x.");
}

TEST(SequenceEvaluation, Powers) {
  struct Case {
    Expr e;
    std::optional<Rational> value;
    const char* code;
    const char* message;
  };
  const char* kBudget = "The exponent exceeds the finite calculation budget.";
  // A row with an empty code must succeed, and its value is compared only if one is given. The
  // exponent limit is inclusive, so 1,000,000 passes and 1,000,001 fails with either sign. The
  // size limit is separate: 2^300 has an admitted exponent but too large a result. An exponent of
  // 10^30 does not fit a 64-bit integer and gets a message of its own. Zero to the power zero
  // counts as 1.
  const Case cases[] = {
      {pw(c(0), 0), q(1), "", ""},
      {pw(c(-2), -3), q(-1, 8), "", ""},
      {pw(frac(2, 3), 5), q(32, 243), "", ""},
      {pw(c(2), 255), std::nullopt, "", ""},
      {pw(c(0), -1), std::nullopt, "undefined_expression", "A negative power of zero is undefined."},
      {pw(c(2), frac(1, 2)), std::nullopt, "undefined_expression", "A sequence power needs an integer exponent."},
      {pw(c(2), 1'000'001), std::nullopt, "computation_limit", kBudget},
      {pw(c(2), -1'000'001), std::nullopt, "computation_limit", kBudget},
      {pw(c(1), 1'000'000), q(1), "", ""},
      {pw(c(2), 300), std::nullopt, "computation_limit", "This operation exceeds the 256-bit exact integer limit."},
      {pw(c(2), pw(c(10), 30)), std::nullopt, "computation_limit", "The exponent is too large."},
  };
  for (const Case& t : cases) {
    TermResult r = evaluated(t.e);
    if (*t.code) {
      expect_failure(r, t.code, t.message);
    } else {
      ASSERT_TRUE(r.has_value()) << r.error().message;
      if (t.value) {
        EXPECT_EQ(*r, *t.value);
      }
    }
  }
  // 2^255 takes 256 bits, which makes it the largest power of two the size limit admits. It is
  // compared as a GMP integer because no built-in literal type holds it.
  EXPECT_EQ(evaluated(pw(c(2), 255)).value().gmp_numerator(), mpz_class(1) << 255);
}

TEST(SequenceEvaluation, ExplicitTermsAndDomain) {
  Specification s = explicit_spec(pw(idx(), 2), 3, 10);
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Values none;
  Evaluation ev(s, none, work);
  EXPECT_EQ(ev.term(3).value(), q(9));
  // The domain is 3 to 10, so these are the nearest indices outside it on each side.
  for (std::int64_t n : {2L, 11L}) {
    const std::uint64_t before = work.visits;
    expect_failure(ev.term(n), "outside_domain", "Index " + std::to_string(n) + " is outside the declared sequence domain.");
    expect_failure(ev.term(n), "outside_domain", "Index " + std::to_string(n) + " is outside the declared sequence domain.");
    EXPECT_EQ(work.visits, before + 2);  // asked twice, charged twice
  }
  // Only term(3) counts as an evaluation. The refused requests cost visits but never reach the
  // term rule.
  EXPECT_EQ(work.evaluations, 1u);
}

TEST(SequenceEvaluation, RecurrenceIsComputedUpwardOnce) {
  Specification s = recurrence_spec({c(1)}, prev(1) * c(2));
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Values none;
  Evaluation ev(s, none, work);
  EXPECT_EQ(ev.term(10).value(), q(1024));
  // Reaching term 10 computes terms 0 to 10 once each, which makes 11 evaluations.
  EXPECT_EQ(work.evaluations, 11u);
  EXPECT_EQ(ev.term(5).value(), q(32));
  // Term 5 was stored on the way up to term 10, so reading it adds nothing.
  EXPECT_EQ(work.evaluations, 11u);
  // The budget keeps a count beside the one in Work, and both advance together.
  EXPECT_EQ(sequence_evaluations(budget), 11u);
}

TEST(SequenceEvaluation, FailingRecurrenceTermBlocksLaterOnes) {
  Specification s = recurrence_spec({c(1)}, c(1) / (prev(1) - c(1)));
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Values none;
  Evaluation ev(s, none, work);
  // a(0) = 1 makes the denominator of a(1) zero. Asking again must repeat the plain message, since
  // the wording about a blocked term belongs to later indices only.
  expect_failure(ev.term(1), "undefined_expression", "Division by zero at index 1.");
  expect_failure(ev.term(1), "undefined_expression", "Division by zero at index 1.");
  expect_failure(ev.term(5), "undefined_expression", "Term 5 is blocked by term 1: Division by zero at index 1.");
  // A failure blocks upward only, so terms below it can still be read.
  EXPECT_EQ(ev.term(0).value(), q(1));
}

TEST(SequenceEvaluation, RecurrenceReach) {
  // Starting at 7 shows that the reach is counted from the first index and not from zero.
  Specification s = recurrence_spec({c(0)}, prev(1) + c(1), 7);
  Values none;
  {
    auto budget = algebra::Budget::default_();
    Work work(budget);
    Evaluation ev(s, none, work);
    // This term would need indices 7 to 4103, which is 4,097 terms. It is refused before any is
    // computed: the next request still finds its full allowance and ends at exactly 4,096
    // evaluations.
    expect_failure(ev.term(7 + 4096), "computation_limit", "This recurrence needs more than 4,096 predecessor terms.");
    EXPECT_EQ(ev.term(7 + 4095).value(), q(4095));
    EXPECT_EQ(work.evaluations, 4096u);
  }
  {
    // A second calculation under the same budget finds its counter spent.
    auto budget = algebra::Budget::default_();
    sequence_evaluations(budget) = 4096;
    Work work(budget);
    Evaluation ev(s, none, work);
    expect_failure(ev.term(7), "computation_limit", "Sequence calculation reached 4,096 term evaluations.");
    // The budget's counter is raised before it is compared, so the refused attempt leaves it at
    // 4,097, while the count in Work stays at zero.
    EXPECT_EQ(sequence_evaluations(budget), 4097u);
    EXPECT_EQ(work.evaluations, 0u);
  }
}

TEST(SequenceEvaluation, PerCalculationEvaluationLimit) {
  Specification s = explicit_spec(idx());
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Values none;
  Evaluation ev(s, none, work);
  // Each index is new to the Evaluation, so the loop spends the whole allowance of 4,096.
  for (std::int64_t n = 0; n < 4096; ++n) ASSERT_TRUE(ev.term(n).has_value());
  // Both counters stand at 4,096 by now, and the message expected is that of the single
  // calculation, not the one for a spent budget.
  expect_failure(ev.term(4096), "computation_limit",
                 "Evaluate at most 4,096 terms, including required predecessors and prefix terms.");
  EXPECT_EQ(ev.term(17).value(), q(17));  // memoised terms stay available
}

TEST(SequenceEvaluation, VisitLimits) {
  Specification s = explicit_spec(idx());
  Values none;
  {
    auto budget = algebra::Budget::default_();
    Work work(budget);
    // Presetting the counter puts the very next visit over the limit without a million real ones.
    work.visits = kMaxVisits;
    Evaluation ev(s, none, work);
    expect_failure(ev.term(0), "computation_limit", "The calculation reached one million expression visits.");
  }
  {
    auto budget = algebra::Budget::default_();
    // Here the Work is new and only the budget is spent, so a new calculation must not regain
    // visits the budget has already given out.
    sequence_visits(budget) = kMaxVisits;
    Work work(budget);
    Evaluation ev(s, none, work);
    expect_failure(ev.term(0), "computation_limit", "Sequence calculation reached one million expression visits.");
  }
  {
    auto budget = canceled_budget();
    Work work(budget);
    Evaluation ev(s, none, work);
    TermResult r = ev.term(0);
    expect_failure(r, "canceled", "The calculation was canceled.");
    // Cancellation keeps a status of its own and is not shown as an exceeded limit.
    EXPECT_EQ(cell(r)["status"], "canceled");
  }
}

TEST(SequenceEvaluation, SumsAndPrefixSums) {
  Specification s = explicit_spec(idx(), 1, 100);
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Values none;
  Evaluation ev(s, none, work);
  // The argument is a number of terms, not an index, so zero gives the empty sum without
  // evaluating anything.
  EXPECT_EQ(ev.prefix_sum(0).value(), q(0));
  EXPECT_EQ(work.evaluations, 0u);
  EXPECT_EQ(ev.prefix_sum(100).value(), q(5050));
  expect_failure(ev.prefix_sum(101), "outside_domain", "The prefix exceeds the sequence domain.");
  // 4,097 terms also exceed the domain of 100, so this fixes the order of the checks: the
  // computation limit is reported first.
  expect_failure(ev.prefix_sum(4097), "computation_limit", "A prefix sum evaluates at most 4,096 terms.");
  // The arguments are first index and count: 10 + 11 + 12 = 33.
  EXPECT_EQ(ev.sum(10, 3).value(), q(33));
  EXPECT_EQ(ev.sum(50, 0).value(), q(0));
  // An empty sum is admitted even when it starts at 101, one past the last index.
  EXPECT_EQ(ev.sum(101, 0).value(), q(0));
  EXPECT_EQ(ev.sum(1, 4).value(), q(10));
  const char* kRange = "Choose a sum of at most 4,096 terms inside the sequence domain.";
  expect_failure(ev.sum(0, 3), "outside_domain", kRange);
  // Indices 99 and 100 are inside the domain, but the third term would be 101.
  expect_failure(ev.sum(99, 3), "outside_domain", kRange);
  expect_failure(ev.sum(1, 4097), "computation_limit", kRange);
  // Neither range end can be computed in 64-bit signed arithmetic: the count here is too large,
  // and in the next case the largest index plus one overflows. Both must be refused before such a
  // sum is formed.
  expect_failure(ev.sum(5, std::numeric_limits<std::uint64_t>::max()), "outside_domain", "The sum range is too large.");
  expect_failure(ev.sum(std::numeric_limits<std::int64_t>::max(), 1), "outside_domain", "The sum range is too large.");
}

TEST(SequenceEvaluation, PrefixCarriesAFailure) {
  Specification s = explicit_spec(c(1) / (idx() - c(2)));
  auto budget = algebra::Budget::default_();
  Work work(budget);
  Values none;
  Evaluation ev(s, none, work);
  // The two terms before the pole are -1/2 and -1, which add up to -3/2.
  EXPECT_EQ(ev.prefix_sum(2).value(), q(-3, 2));
  expect_failure(ev.prefix_sum(3), "undefined_expression", "Division by zero at index 2.");
  // A longer prefix repeats the error of the first failing term, index 2, unchanged.
  expect_failure(ev.prefix_sum(6), "undefined_expression", "Division by zero at index 2.");
}

TEST(SequenceEvaluation, Cells) {
  // Numerator and denominator are written as strings, so exact values survive readers that hold
  // numbers as doubles. Only the approximation is a JSON number.
  EXPECT_EQ(json::write(cell(q(-3, 4))),
            R"({"approximation":-0.75,"latex":"-\\frac{3}{4}","status":"exact","value":{"denominator":"4","numerator":"-3"}})");
  EXPECT_EQ(json::write(cell(q(9))), R"({"approximation":9.0,"latex":"9","status":"exact","value":{"denominator":"1","numerator":"9"}})");
  struct Case {
    const char* code;
    const char* status;
  };
  // Both limit codes share one status, and a broken recurrence counts as unavailable, not as
  // undefined.
  for (const Case& t : {Case{"canceled", "canceled"}, Case{"missing_input", "missingInput"},
                        Case{"outside_domain", "outsideDomain"}, Case{"expression_limit", "limitExceeded"},
                        Case{"computation_limit", "limitExceeded"}, Case{"undefined_expression", "undefined"},
                        Case{"invalid_recurrence", "unavailable"}}) {
    json::Value v = cell(std::unexpected(MathError{t.code, "Why."}));
    // A failed cell holds only the diagnostic and the status, with no value or approximation
    // beside them.
    EXPECT_EQ(json::write(v), std::string(R"({"diagnostic":{"code":")") + t.code + R"(","message":"Why."},"status":")" +
                                  t.status + "\"}");
  }
}

}  // namespace
}  // namespace lumaro::sequences
