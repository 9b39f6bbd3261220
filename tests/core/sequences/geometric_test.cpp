/*
 * Checks two questions about a sequence: whether it is a geometric progression, and whether every
 * declared term has a value. geometric() answers with a first term and a ratio, or with a
 * check_unavailable failure. totality() answers with JSON holding an outcome, a detail and, where
 * one index decides, that index. An outcome of unavailable leaves the question open, while refuted
 * points to a term that fails.
 */
#include "core/sequences/geometric.hpp"

#include <gtest/gtest.h>

#include "tests/core/sequences/checking_support.hpp"

namespace lumaro::sequences::checking {
namespace {

using namespace sequences::testing;

// A new budget for each call keeps the rows of a table independent of each other.
core::Result<GeometricForm> form_of(const Specification& s, const Values& values = {}) {
  auto budget = algebra::Budget::default_();
  Work work(budget);
  return geometric(s, values, work);
}

TEST(SequenceGeometric, Recognised) {
  struct Case {
    Specification spec;
    Rational initial, ratio;
  };
  // initial is the value at the first declared index, not the coefficient in the formula: 4 *
  // (1/2)^n starting at 2 gives 1, and (-3)^(n+2) / 9 starting at 0 gives 1. The recurrence with
  // the constant rule 0 counts as ratio 0.
  const Case cases[] = {
      {explicit_spec(c(3) * pw(c(2), idx()), 0), q(3), q(2)},
      {explicit_spec(c(3) * pw(c(2), idx() - c(1)), 1), q(3), q(2)},
      {explicit_spec(c(4) * pw(frac(1, 2), idx()), 2), q(1), q(1, 2)},
      {explicit_spec(c(7) * pw(c(1), idx()), 0), q(7), q(1)},
      {explicit_spec(pw(c(-3), idx() + c(2)) / c(9), 0), q(1), q(-3)},
      {recurrence_spec({c(3)}, c(2) * prev(1)), q(3), q(2)},
      {recurrence_spec({c(3)}, c(0)), q(3), q(0)},
      {recurrence_spec({frac(1, 2)}, -prev(1) / c(4), 5), q(1, 2), q(-1, 4)},
  };
  for (const Case& t : cases) {
    auto f = form_of(t.spec);
    ASSERT_TRUE(f.has_value()) << t.spec.notation() << ": " << f.error().message;
    EXPECT_EQ(f->initial, t.initial) << t.spec.notation();
    EXPECT_EQ(f->ratio, t.ratio) << t.spec.notation();
  }
  auto with_parameter = form_of(explicit_spec(par("A") * pw(par("r"), idx())), {{"A", q(5)}, {"r", q(-2)}});
  ASSERT_TRUE(with_parameter.has_value());
  EXPECT_EQ(with_parameter->ratio, q(-2));
}

TEST(SequenceGeometric, Refused) {
  const char* kNone = "No admitted geometric form was established.";
  const char* kFirst = "Use a first-order geometric progression for this rule.";
  const char* kNot = "This recurrence is not a geometric progression.";
  struct Case {
    Specification spec;
    const char* message;
  };
  // The constant 5 is refused although 7 * 1^n is recognised above, since no power of the index
  // appears in it. 2^(n-1) fails because its exponent is -1 at the first index 0. The recurrence
  // starting 3, 6 does double each time, but its two initial terms already rule it out as
  // first-order.
  const Case cases[] = {
      {explicit_spec(c(5)), kNone},
      {explicit_spec(pw(c(2), idx()) + c(1)), kNone},
      {explicit_spec(pw(c(2), idx()) + pw(c(3), idx())), kNone},
      {explicit_spec(pw(c(2), idx() - c(1)), 0), kNone},
      {explicit_spec(par("A") * pw(c(2), idx())), kNone},  // A has no value
      {recurrence_spec({c(3)}, prev(1) + c(1)), kNot},
      {recurrence_spec({c(3)}, idx() * prev(1)), kNot},
      {recurrence_spec({c(3), c(6)}, c(2) * prev(1)), kFirst},
      {terms_spec({c(1), c(2), c(4)}), kFirst},
  };
  for (const Case& t : cases) testing::expect_failure(form_of(t.spec), "check_unavailable", t.message);
}

json::Value total(const Specification& s, const Values& values = {}) {
  auto budget = algebra::Budget::default_();
  return totality(s, values, budget);
}

TEST(SequenceTotality, Outcomes) {
  const char* kGeneral = "Every declared term has a rational value under these captured inputs.";
  const char* kFinite = "Every term in this finite domain was evaluated exactly.";
  const char* kOpen = "Totality on the complete domain needs a supported general check.";
  struct Case {
    Specification spec;
    const char* outcome;
    const char* detail;
    std::optional<std::int64_t> index;
  };
  // 1 / (n + 1) never fails, yet on an open domain it stays undecided. A finite domain is settled
  // by evaluating it, up to 4,096 terms, so the last index 4095 passes and 4096 does not. The
  // listed terms start at 4, which puts the third one at index 6. In the final row a(0) = 2 and
  // a(1) = 1, so a(2) divides by zero. A missing parameter value decides nothing about the
  // sequence and is unavailable, not refuted.
  const Case cases[] = {
      {explicit_spec(pw(idx(), 2)), "established", kGeneral, std::nullopt},
      {explicit_spec(c(3) * pw(c(2), idx())), "established", kGeneral, std::nullopt},
      {recurrence_spec({c(1), c(1)}, prev(1) + prev(2)), "established", kGeneral, std::nullopt},
      {explicit_spec(c(1) / (idx() - c(3))), "refuted", "Division by zero at index 3.", 3},
      {explicit_spec(c(1) / (idx() + c(1))), "unavailable", kOpen, std::nullopt},
      {explicit_spec(c(1) / (idx() + c(1)), 0, 10), "established", kFinite, std::nullopt},
      {explicit_spec(c(1) / (idx() + c(1)), 0, 4095), "established", kFinite, std::nullopt},
      {explicit_spec(c(1) / (idx() + c(1)), 0, 4096), "unavailable", kOpen, std::nullopt},
      {terms_spec({c(1), c(2), c(1) / c(0)}, 4), "refuted", "Division by zero at index 6.", 6},
      {explicit_spec(par("k") * idx()), "unavailable", "Give an exact value for k.", 0},
      {recurrence_spec({c(2)}, c(1) / (prev(1) - c(1))), "refuted", "Division by zero at index 2.", 2},
  };
  for (const Case& t : cases) {
    json::Value r = total(t.spec);
    EXPECT_EQ(r["outcome"], t.outcome) << t.spec.notation();
    EXPECT_EQ(r["detail"], t.detail) << t.spec.notation();
    if (t.index) {
      EXPECT_EQ(r["index"], *t.index) << t.spec.notation();
    } else {
      // The member must be absent, not null, when no single index decided the outcome.
      EXPECT_FALSE(r.contains("index")) << t.spec.notation();
    }
  }
  EXPECT_EQ(json::write(total(explicit_spec(c(1) / (idx() - c(3))))),
            R"({"detail":"Division by zero at index 3.","index":3,"outcome":"refuted"})");
}

TEST(SequenceTotality, CancellationIsAnOutcome) {
  auto budget = canceled_budget();
  // Cancellation comes back as an ordinary JSON answer naming the first index, so callers need no
  // separate error path for it.
  json::Value r = totality(explicit_spec(idx()), {}, budget);
  EXPECT_EQ(r["outcome"], "unavailable");
  EXPECT_EQ(r["detail"], "The calculation was canceled.");
  EXPECT_EQ(r["index"], 0);
}

}  // namespace
}  // namespace lumaro::sequences::checking
