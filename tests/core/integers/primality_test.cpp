/*
 * Checks trial-division primality from small integers up to the 256-bit bound, together with the
 * verifier that re-checks each answer. Most cases go through a helper that runs the search, passes
 * its result to the verifier and hands the JSON back for comparison. The budget is the shared
 * state: a search adds its trials to the counters already there, so tests either start a fresh
 * budget or preset the counters to stop a search at a chosen point. The last test goes the other
 * way and alters genuine results, which the verifier must then refuse.
 */
#include "core/integers/primality.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

// The budget is taken by reference so that callers can read the steps and visits spent. A failed
// search is recorded as a test failure and gives null JSON, because the ASSERT macros cannot be
// used in a function that returns a value.
json::Value classify(const mpz_class& n, algebra::Budget& budget) {
  auto result = prime(n, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  if (!result) return {};
  const auto verified = verify_primality(*result);
  EXPECT_TRUE(verified.has_value()) << verified.error().message;
  return *result;
}

json::Value classify(const mpz_class& n) {
  auto budget = algebra::Budget::default_();
  return classify(n, budget);
}

TEST(IntegerPrimality, ClassifiesWithCertificates) {
  struct Case {
    long n;
    std::string classification, at;  // "excludedBelow" or the divisor
    std::uint64_t trials;
  };
  // Candidates run 2, 3, 5, 7, 9, 11 and so on, composites such as 9 included, and the search
  // stops once the candidate's square exceeds n. For 97 the five trials are 2, 3, 5, 7 and 9; then
  // 11² = 121 > 97 proves it prime with everything below 11 excluded. For 2 and 3, 2² is already
  // too large, so no trial is spent.
  const Case cases[] = {
      {2, "prime", "2", 0},     {3, "prime", "2", 0},      {4, "composite", "2", 1}, {9, "composite", "3", 2},
      {25, "composite", "5", 3}, {29, "prime", "7", 3},    {91, "composite", "7", 4}, {97, "prime", "11", 5},
      {49, "composite", "7", 4}, {121, "composite", "11", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    auto budget = algebra::Budget::default_();
    const json::Value result = classify(c.n, budget);
    EXPECT_EQ(result["classification"], c.classification);
    EXPECT_EQ(result["status"], "exact");
    EXPECT_EQ(budget.steps, c.trials);
    // Each trial costs one step and three integer visits.
    EXPECT_EQ(budget.integer_visits, 3 * c.trials);
    if (c.classification == "prime") {
      EXPECT_EQ(result["certificate"], (json::Value{{"rule", "trial-division-v1"}, {"excludedBelow", c.at}, {"complete", true}}));
    } else {
      EXPECT_EQ(result["divisor"], c.at);
      EXPECT_EQ(result["certificate"]["factor"], c.at);
      EXPECT_EQ(result["certificate"]["rule"], "proper-factor-v1");
    }
  }
  EXPECT_EQ(classify(91), (json::Value{{"certificate", {{"factor", "7"}, {"quotient", "13"}, {"rule", "proper-factor-v1"}}},
                                       {"classification", "composite"},
                                       {"divisor", "7"},
                                       {"input", "91"},
                                       {"kind", "primality"},
                                       {"status", "exact"}}));
}

TEST(IntegerPrimality, BelowTwoIsNeitherAndSpendsNothing) {
  for (const long n : {1L, 0L, -7L}) {
    // A canceled budget makes any trial fail, so success here shows that the answer comes before
    // the budget is consulted.
    auto budget = testing::canceled_budget();
    EXPECT_EQ(classify(n, budget), (json::Value{{"classification", "neither"},
                                                {"detail", "Primality is defined here for positive integers at least two."},
                                                {"input", std::to_string(n)},
                                                {"kind", "primality"},
                                                {"status", "exact"}}));
    EXPECT_EQ(budget.integer_visits, 0u);
  }
}

TEST(IntegerPrimality, StepLimitAtAndPastItsBound) {
  // 199,999 is the last divisor a fresh budget tries; 200,003 is prime.
  const mpz_class last_exact = mpz_class(199'999) * 199'999;  // 199,999 is prime
  auto budget = algebra::Budget::default_();
  const json::Value square = classify(last_exact, budget);
  EXPECT_EQ(square["classification"], "composite");
  EXPECT_EQ(square["divisor"], "199999");
  // The k-th trial after the first divides by 2k − 1, so the 100,000th divides by 199,999: a
  // divisor found on the very last step still counts.
  EXPECT_EQ(budget.steps, algebra::Budget::kStepLimit);

  // 200,003 is prime: the first 100,000 trials find nothing, and 200,001 is never tried.
  const mpz_class beyond = mpz_class(200'003) * 200'003;
  // The previous search used up its budget, so this one needs its own.
  auto fresh = algebra::Budget::default_();
  EXPECT_EQ(classify(beyond, fresh), (json::Value{{"certificate",
                                                   {{"complete", false}, {"excludedBelow", "200001"}, {"rule", "trial-division-v1"}}},
                                                  {"classification", "unresolved"},
                                                  {"input", decimal(beyond)},
                                                  {"kind", "primality"},
                                                  {"status", "partial"}}));
  EXPECT_EQ(fresh.steps, algebra::Budget::kStepLimit);

  // The square test comes first: a prime whose last trial is the 100,000th is
  // still proven. 40,000,400,001 = 200,001² is the first n that needs more.
  const mpz_class largest_prime_in_reach("40000399991", 10);  // the largest prime below 200,001²
  // An independent check by GMP that the constant is not composite, so that a mistyped number
  // fails here and not as a puzzling classification.
  ASSERT_NE(mpz_probab_prime_p(largest_prime_in_reach.get_mpz_t(), 30), 0);
  EXPECT_EQ(classify(largest_prime_in_reach)["classification"], "prime");

  // Steps spent by an earlier search under the same budget are gone.
  auto shared = algebra::Budget::default_();
  // Two steps are left, enough to try 2 and 3. The next candidate is 5, and 5² = 25 does not
  // exceed 97, so the search ends undecided with 5 as its bound.
  shared.steps = algebra::Budget::kStepLimit - 2;
  const json::Value cut = classify(97, shared);
  EXPECT_EQ(cut["classification"], "unresolved");
  EXPECT_EQ(cut["certificate"]["excludedBelow"], "5");
}

TEST(IntegerPrimality, WidestInputs) {
  const mpz_class p = testing::power_of_two(255) - 19;  // prime, far past trial division
  EXPECT_EQ(classify(p)["classification"], "unresolved");
  // The widest even value: the first trial divides it by 2, leaving the 255-bit quotient 2^255 −
  // 1.
  const mpz_class even = testing::power_of_two(256) - 2;
  const json::Value halved = classify(even);
  EXPECT_EQ(halved["certificate"]["quotient"], decimal(testing::power_of_two(255) - 1));
}

TEST(IntegerPrimality, BudgetFailuresEndTheSearch) {
  auto canceled = testing::canceled_budget();
  expect_failure(prime(91, canceled), "canceled", "The calculation was canceled.");
  // No trial is needed for 3, so the cancellation goes unnoticed.
  EXPECT_TRUE(prime(3, canceled).has_value());

  auto nearly = algebra::Budget::default_();
  // Room for exactly one trial of three visits. Reaching one million is allowed; the second call,
  // on the same budget, would pass it and fails.
  nearly.integer_visits = 1'000'000 - 3;
  ASSERT_TRUE(prime(4, nearly).has_value());  // one trial: exactly one million
  expect_failure(prime(4, nearly), "computation_limit", "Integer calculation reached one million operations.");
}

TEST(IntegerPrimality, VerifierRefusesForgedResults) {
  const json::Value composite = classify(91);
  const json::Value proven = classify(97);
  auto budget = algebra::Budget::default_();
  budget.steps = algebra::Budget::kStepLimit - 2;
  const json::Value unresolved = classify(97, budget);
  std::vector<std::pair<std::string, json::Value>> forgeries;
  // Each change is made to a copy, so one genuine result can serve several forgeries.
  auto with = [&](std::string name, const json::Value& from, auto change) {
    json::Value copy = from;
    change(copy);
    forgeries.emplace_back(std::move(name), std::move(copy));
  };
  // 3 · 30 = 90, which is not 91.
  with("factor", composite, [](json::Value& r) {
    r["divisor"] = "3";
    r["certificate"]["factor"] = "3";
    r["certificate"]["quotient"] = "30";
  });
  // 1 · 91 = 91 does hold, so the product alone cannot expose this one; the factor must also be
  // proper.
  with("improper factor", composite, [](json::Value& r) {
    r["divisor"] = "1";
    r["certificate"]["factor"] = "1";
    r["certificate"]["quotient"] = "91";
  });
  // 10² = 100 exceeds 91, so the claimed bound reaches past the root, yet 7 divides 91.
  with("composite called prime", composite, [](json::Value& r) {
    r["classification"] = "prime";
    r["certificate"] = {{"rule", "trial-division-v1"}, {"excludedBelow", "10"}, {"complete", true}};
  });
  // 7² = 49 does not exceed 97, so excluding divisors below 7 proves nothing yet.
  with("trial bound too low", proven, [](json::Value& r) { r["certificate"]["excludedBelow"] = "7"; });
  with("prime called partial", proven, [](json::Value& r) { r["status"] = "partial"; });
  with("incomplete flag", proven, [](json::Value& r) { r["certificate"]["complete"] = false; });
  // With every divisor below 11 excluded, 11² = 121 > 97 would settle the question, which
  // contradicts an unresolved answer.
  with("unresolved past the root", unresolved, [](json::Value& r) { r["certificate"]["excludedBelow"] = "11"; });
  with("neither for a prime", proven, [](json::Value& r) {
    r["classification"] = "neither";
    // Genuine "neither" results carry no certificate, so it is removed to leave the classification
    // itself as the lie.
    r.erase("certificate");
  });
  for (const auto& [name, forged] : forgeries) {
    SCOPED_TRACE(name);
    const auto verdict = verify_primality(forged);
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error().code, "certificate_error");
  }
}

}  // namespace
}  // namespace lumaro::integers
