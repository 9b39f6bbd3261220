#include "core/integers/factor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

json::Value factored(const mpz_class& n, algebra::Budget& budget) {
  auto result = factor(n, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  return result.value_or(json::Value());
}

json::Value certificate(std::string below) {
  return {{"rule", "trial-division-v1"}, {"excludedBelow", std::move(below)}};
}

json::Value entry(std::string base, int exponent, std::string below) {
  return {{"base", std::move(base)}, {"exponent", exponent}, {"primeCertificate", certificate(std::move(below))}};
}

TEST(IntegerFactorisation, WritesPrimePowersWithTheirCertificates) {
  struct Case {
    long n;
    json::Value factors;
    std::uint64_t trials;
    std::string next, latex;
  };
  const Case cases[] = {
      {1, json::Value::array(), 0, "2", "1=1"},
      {-1, json::Value::array(), 0, "2", "-1=-1"},
      {12, {entry("2", 2, "2"), entry("3", 1, "2")}, 2, "2", "12=2^{2}\\cdot 3^{1}"},
      {9, {entry("3", 2, "3")}, 2, "3", "9=3^{2}"},
      {8, {entry("2", 3, "2")}, 2, "2", "8=2^{3}"},
      {-360, {entry("2", 3, "2"), entry("3", 2, "3"), entry("5", 1, "3")}, 6, "3",
       "-360=-2^{3}\\cdot 3^{2}\\cdot 5^{1}"},
      {97, {entry("97", 1, "11")}, 5, "11", "97=97^{1}"},
  };
  for (const Case& c : cases) {
    auto budget = algebra::Budget::default_();
    const json::Value result = factored(c.n, budget);
    const std::string n = std::to_string(c.n);
    EXPECT_EQ(result["kind"], "factorisation") << n;
    EXPECT_EQ(result["status"], "exact") << n;
    EXPECT_EQ(result["input"], n) << n;
    EXPECT_EQ(result["unit"], c.n < 0 ? -1 : 1) << n;
    EXPECT_EQ(result["factors"], c.factors) << n << ": " << result["factors"].dump();
    EXPECT_EQ(result["complete"], true) << n;
    EXPECT_EQ(result["cofactor"], "1") << n;
    EXPECT_EQ(result["verifiedProduct"], std::to_string(c.n < 0 ? -c.n : c.n)) << n;
    EXPECT_EQ(result["search"], (json::Value{{"trials", c.trials}, {"nextCandidate", c.next}, {"limit", 100000}})) << n;
    EXPECT_EQ(result["latex"], c.latex) << n;
    EXPECT_EQ(budget.steps, c.trials) << n;
    EXPECT_EQ(budget.integer_visits, 3 * c.trials) << n;
  }
}

TEST(IntegerFactorisation, StopsPartialWhenTheStepsAreSpent) {
  // The smallest prime above 200,001²: 100,000 trials reach 200,001 and stop.
  const mpz_class prime("40000400039");
  ASSERT_NE(mpz_probab_prime_p(prime.get_mpz_t(), 30), 0);
  auto budget = algebra::Budget::default_();
  const json::Value result = factored(prime, budget);
  EXPECT_EQ(result["status"], "partial");
  EXPECT_EQ(result["complete"], false);
  EXPECT_EQ(result["factors"], json::Value::array());
  EXPECT_EQ(result["cofactor"], "40000400039");
  EXPECT_EQ(result["verifiedProduct"], "1");
  EXPECT_EQ(result["search"], (json::Value{{"trials", 100000}, {"nextCandidate", "200001"}, {"limit", 100000}}));
  EXPECT_EQ(result["latex"], "40000400039=1\\cdot 40000400039");

  // Factors found before the steps ran out stay; the rest is the cofactor.
  auto spent = algebra::Budget::default_();
  spent.steps = 99'998;
  const json::Value partly = factored(mpz_class("-80000800078"), spent);
  EXPECT_EQ(partly["status"], "partial");
  EXPECT_EQ(partly["unit"], -1);
  EXPECT_EQ(partly["factors"], json::Value::array({entry("2", 1, "2")}));
  EXPECT_EQ(partly["cofactor"], "40000400039");
  EXPECT_EQ(partly["verifiedProduct"], "2");
  EXPECT_EQ(partly["search"], (json::Value{{"trials", 2}, {"nextCandidate", "3"}, {"limit", 100000}}));
  EXPECT_EQ(partly["latex"], "-80000800078=-2\\cdot 40000400039");

}

TEST(IntegerFactorisation, RefusesZeroAndStopsAtTheVisitLimit) {
  auto budget = algebra::Budget::default_();
  expect_failure(factor(0, budget), "undefined_operation", "Zero has no prime factorisation.");
  EXPECT_EQ(budget.integer_visits, 0u);
  auto spent = algebra::Budget::default_();
  spent.integer_visits = 999'998;
  expect_failure(factor(35, spent), "computation_limit", "Integer calculation reached one million operations.");
}

}  // namespace
}  // namespace lumaro::integers
