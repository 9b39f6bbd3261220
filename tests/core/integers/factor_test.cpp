/*
 * Checks trial division by 2 and then the odd numbers, the factorisation JSON built from it, and
 * the verifier for that JSON. The budget drives most of the cases: running out of steps ends a
 * search with a valid partial result, while running out of operations is an error. Several tests
 * therefore start from a partly spent budget and check both counters afterwards. The later ones
 * compare factor with trial_division followed by factorisation, and with prime, which must stop at
 * the same trial.
 */
#include "core/integers/factor.hpp"
#include "core/integers/primality.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

// The caller supplies the budget, so a test can spend part of it first and read the charges after
// the call.
json::Value factored(const mpz_class& n, algebra::Budget& budget) {
  auto result = factor(n, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  return result.value_or(json::Value());
}

// States that no divisor exists below the given number. Together with that number's square passing
// the prime, this proves primality: 97 has none below 11, and 11² = 121.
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
  // A search stops once the candidate's square passes what is left. 12 becomes 6 and then 3 in two
  // trials by 2; 2² passes 3, so 3 is prime with nothing tried beyond 2. A rest equal to the last
  // prime joins its power: 9 is divided by 3 once, and the 3 left over raises the exponent to 2. 1
  // and −1 need no trial at all.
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
    // A trial costs one step and three operations, whether or not it divides.
    EXPECT_EQ(budget.steps, c.trials) << n;
    EXPECT_EQ(budget.integer_visits, 3 * c.trials) << n;
  }
}

TEST(IntegerFactorisation, StopsPartialWhenTheStepsAreSpent) {
  // The smallest prime above 200,001²: 100,000 trials reach 200,001 and stop.
  const mpz_class prime("40000400039");
  // GMP's own test confirms that the number is prime, independently of the trial division under
  // test.
  ASSERT_NE(mpz_probab_prime_p(prime.get_mpz_t(), 30), 0);
  auto budget = algebra::Budget::default_();
  const json::Value result = factored(prime, budget);
  EXPECT_EQ(result["status"], "partial");
  EXPECT_EQ(result["complete"], false);
  EXPECT_EQ(result["factors"], json::Value::array());
  EXPECT_EQ(result["cofactor"], "40000400039");
  EXPECT_EQ(result["verifiedProduct"], "1");
  // After 2, trial k tests 2k − 1, so trial 100,000 tests 199,999. The next candidate's square,
  // 40,000,400,001, is still below the prime, which leaves it unproved.
  EXPECT_EQ(result["search"], (json::Value{{"trials", 100000}, {"nextCandidate", "200001"}, {"limit", 100000}}));
  EXPECT_EQ(result["latex"], "40000400039=1\\cdot 40000400039");

  // Factors found before the steps ran out stay; the rest is the cofactor.
  auto spent = algebra::Budget::default_();
  // Two steps are left: the first divides by 2, the second finds the rest odd. The result counts
  // only these two trials, not the steps spent beforehand.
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

TEST(IntegerFactorisation, VerifierAcceptsResultsAndRefusesForgedOnes) {
  // The second argument is the number of steps already spent; 0 gives the full search, and values
  // near the limit force a partial result.
  const auto made = [](const mpz_class& n, std::uint64_t spent_steps) {
    auto budget = algebra::Budget::default_();
    budget.steps = spent_steps;
    return factored(n, budget);
  };
  for (const long n : {1L, -1L, 2L, 9L, 12L, -360L, 97L, 1'024L, 999'983L * 3L}) {
    SCOPED_TRACE(n);
    const auto verdict = verify_factorisation(made(n, 0));
    EXPECT_TRUE(verdict.has_value()) << verdict.error().message;
  }
  const json::Value partial = made(mpz_class("-80000800078"), 99'998);
  EXPECT_TRUE(verify_factorisation(partial).has_value());
  // Stopped right after a division, before 2 was tried again.
  const json::Value after_division = made(mpz_class("160001600156"), 99'999);
  // One step was left and 160001600156 is divisible by 4, so the cofactor is still even. The next
  // candidate must remain 2, as moving on to 3 would claim that 2 is excluded.
  EXPECT_EQ(after_division["search"]["nextCandidate"], "2");
  EXPECT_TRUE(verify_factorisation(after_division).has_value());

  const json::Value good = made(-360, 0);
  std::vector<std::pair<std::string, json::Value>> forgeries;
  // The source is a parameter because some forgeries need a complete result and others a partial
  // one; the copy leaves it unchanged for the next.
  const auto with = [&](std::string name, const json::Value& from, auto change) {
    json::Value copy = from;
    change(copy);
    forgeries.emplace_back(std::move(name), std::move(copy));
  };
  with("unit", good, [](json::Value& r) { r["unit"] = 1; });
  with("exponent", good, [](json::Value& r) { r["factors"][0]["exponent"] = 2; });
  with("zero exponent", good, [](json::Value& r) { r["factors"][0]["exponent"] = 0; });
  with("composite base", good, [](json::Value& r) {
    // 4·90 is −360 too, but 4 is no prime.
    r["factors"] = json::Value::array({entry("4", 1, "4"), entry("90", 1, "10")});
  });
  with("descending", good, [](json::Value& r) { std::swap(r["factors"][0], r["factors"][1]); });
  // The third factor is 5. Excluding divisors below 2 proves nothing about it, since 2² = 4 does
  // not pass 5.
  with("short trial bound", good, [](json::Value& r) { r["factors"][2]["primeCertificate"]["excludedBelow"] = "2"; });
  with("rule", good, [](json::Value& r) { r["factors"][2]["primeCertificate"]["rule"] = "x"; });
  with("cofactor", good, [](json::Value& r) { r["cofactor"] = "2"; });
  with("product", good, [](json::Value& r) { r["verifiedProduct"] = "720"; });
  with("unfinished", good, [](json::Value& r) { r["complete"] = false; });
  // The cofactor 40000400039 is still there, so the result cannot be complete.
  with("finished early", partial, [](json::Value& r) {
    r["complete"] = true;
    r["status"] = "exact";
  });
  // 40000400039 has no divisor below 200,001, but it is not shown below 5.
  with("search passed a divisor", partial, [](json::Value& r) {
    // The new number is 3·40000400039. Input, cofactor and product agree with each other, but a
    // next candidate of 5 claims that 3 was ruled out.
    r["cofactor"] = "120001200117";
    r["factors"] = json::Value::array();
    r["verifiedProduct"] = "1";
    r["input"] = "-120001200117";
    r["search"]["nextCandidate"] = "5";
  });
  // 200,003² is above 40000400039, so a search that far would have proved the cofactor prime and
  // could not be partial.
  with("could have finished", partial, [](json::Value& r) { r["search"]["nextCandidate"] = "200003"; });
  for (const auto& [name, forged] : forgeries) {
    SCOPED_TRACE(name);
    const auto verdict = verify_factorisation(forged);
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error().code, "certificate_error");
  }
}

// One record searched into again and again gives each time what factor
// gives, with the budget charged alike; a number with more distinct primes
// than any 256-bit one (the first 50 primes' product) keeps every one.
TEST(IntegerFactorisation, SearchRecordGivesWhatFactorGives) {
  // Builds the number together with the factors and LaTeX expected for it, so the three cannot
  // drift apart.
  mpz_class primorial = 1;
  json::Value expected_factors = json::Value::array();
  std::string product;
  for (unsigned long p = 2, count = 0; count < 50; ++p) {
    if (mpz_class(p) != 2 && mpz_probab_prime_p(mpz_class(p).get_mpz_t(), 30) == 0) continue;
    primorial *= p;
    ++count;
    // The last, 229, is left once 227 is divided out: 227² passes it.
    expected_factors.push_back(entry(std::to_string(p), 1, std::to_string(count == 50 ? 227 : p)));
    product += (count == 1 ? "" : "\\cdot ") + std::to_string(p) + "^{1}";
  }
  ASSERT_GT(bit_length(primorial), kValueBits);
  struct Case {
    mpz_class n;
    std::uint64_t spent_steps;
  };
  // The order matters: the fifty-factor number comes first and shorter ones follow, so entries
  // left in the record from an earlier search would show up as extra factors. The mix also covers
  // units, primes and both kinds of partial stop.
  const Case cases[] = {{primorial, 0},  {360, 0},     {mpz_class("-80000800078"), 99'998}, {1, 0}, {-1, 0},
                        {9, 0},          {97, 0},      {primorial * primorial * 7, 0},     {2, 0},
                        {mpz_class("40000400039"), 0}, {mpz_class("160001600156"), 99'999}};
  // Declared outside the loop on purpose, since reuse of one record is what this test is about.
  TrialSearch found;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n.get_str());
    auto searched = algebra::Budget::default_();
    auto whole = algebra::Budget::default_();
    // Both budgets start from the same point, so equal totals afterwards mean equal charges.
    searched.steps = whole.steps = c.spent_steps;
    ASSERT_TRUE(trial_division(c.n, searched, found).has_value());
    const json::Value result = factorisation(c.n, found);
    EXPECT_EQ(result, factored(c.n, whole));
    EXPECT_EQ(searched.steps, whole.steps);
    EXPECT_EQ(searched.integer_visits, whole.integer_visits);
    EXPECT_EQ(result["search"]["trials"], found.trials());
  }
  auto budget = algebra::Budget::default_();
  const json::Value result = factored(primorial, budget);
  EXPECT_EQ(result["factors"], expected_factors);
  EXPECT_EQ(result["latex"], primorial.get_str() + "=" + product);
  EXPECT_EQ(result["status"], "exact");
}

// The trials are charged in runs; wherever the steps or the operations run
// out, a prime that needs 570 trials (1,299,709) ends as it would with a
// charge before every trial, in factorisation and primality alike.
TEST(IntegerFactorisation, TrialsEndWhereTrialByTrialChargingEnds) {
  const mpz_class p(1'299'709);
  // The trials are 2 and the odd numbers 3 to 1139, 1 + 569 in all. 1139² = 1,297,321 is still
  // below the prime and 1141² passes it.
  const std::uint64_t needed = 570;
  auto whole = algebra::Budget::default_();
  EXPECT_EQ(factored(p, whole)["search"]["trials"], needed);
  EXPECT_EQ(whole.integer_visits, 3 * needed);

  // The values stand at and on both sides of 256 and 512, with the ends of the range: no step at
  // all, and one step short of finishing.
  for (const std::uint64_t left : {0ul, 1ul, 2ul, 255ul, 256ul, 257ul, 511ul, 512ul, 513ul, needed - 1}) {
    SCOPED_TRACE(left);
    // After one trial the next candidate is 3, after two it is 5, and so on; with no trial it is
    // still 2, which the formula would miss.
    const std::string next = left == 0 ? "2" : std::to_string(2 * left + 1);
    auto budget = algebra::Budget::default_();
    budget.steps = algebra::Budget::kStepLimit - left;
    const json::Value result = factored(p, budget);
    EXPECT_EQ(result["status"], "partial");
    EXPECT_EQ(result["search"]["trials"], left);
    EXPECT_EQ(result["search"]["nextCandidate"], next);
    EXPECT_EQ(budget.steps, algebra::Budget::kStepLimit);
    EXPECT_EQ(budget.integer_visits, 3 * (left + 1));  // the trial that found no step is charged too

    auto asked = algebra::Budget::default_();
    asked.steps = algebra::Budget::kStepLimit - left;
    const auto classified = prime(p, asked);
    ASSERT_TRUE(classified.has_value());
    // Where factor gives a partial result, prime answers unresolved and names the same candidate
    // as its bound.
    EXPECT_EQ((*classified)["classification"], "unresolved");
    EXPECT_EQ((*classified)["certificate"]["excludedBelow"], next);
    EXPECT_EQ(asked.integer_visits, 3 * (left + 1));
  }

  // Operations for exactly the needed trials suffice; one fewer fails at the last.
  for (const int over : {-4, -3, -1, 0, 1, 2, 3, 4}) {
    SCOPED_TRACE(over);
    // At over = 0 the 570 trials end exactly on the limit. At 1 to 3 the last trial passes it, and
    // at 4 the one before already does.
    const std::uint64_t spent = algebra::Budget::kVisitLimit - 3 * needed + over;
    auto budget = algebra::Budget::default_();
    budget.integer_visits = spent;
    auto asked = algebra::Budget::default_();
    asked.integer_visits = spent;
    const auto factors = factor(p, budget);
    const auto classified = prime(p, asked);
    if (over <= 0) {
      ASSERT_TRUE(factors.has_value());
      ASSERT_TRUE(classified.has_value());
      EXPECT_EQ((*factors)["status"], "exact");
      EXPECT_EQ((*classified)["classification"], "prime");
      EXPECT_EQ(budget.integer_visits, spent + 3 * needed);
      EXPECT_EQ(asked.integer_visits, spent + 3 * needed);
    } else {
      // Unlike spent steps, spent operations give no partial result; both calls fail with the same
      // error.
      expect_failure(factors, "computation_limit", "Integer calculation reached one million operations.");
      expect_failure(classified, "computation_limit", "Integer calculation reached one million operations.");
    }
  }

  // A divisor found inside a run (the 505th trial) is charged up to its trial.
  auto budget = algebra::Budget::default_();
  // 1009 is trial (1009 + 1) / 2 = 505. The charge must stop there and not cover the rest of the
  // run.
  const auto classified = prime(p * 1'009, budget);
  ASSERT_TRUE(classified.has_value());
  EXPECT_EQ((*classified)["classification"], "composite");
  EXPECT_EQ((*classified)["divisor"], "1009");
  EXPECT_EQ(budget.steps, 505u);
  EXPECT_EQ(budget.integer_visits, 3u * 505);
}

TEST(IntegerFactorisation, RefusesZeroAndStopsAtTheVisitLimit) {
  auto budget = algebra::Budget::default_();
  // Zero is refused before any trial, so nothing is charged.
  expect_failure(factor(0, budget), "undefined_operation", "Zero has no prime factorisation.");
  EXPECT_EQ(budget.integer_visits, 0u);
  auto spent = algebra::Budget::default_();
  // The first trial needs three operations and only two are left; 35 is too large to finish
  // without a trial.
  spent.integer_visits = 999'998;
  expect_failure(factor(35, spent), "computation_limit", "Integer calculation reached one million operations.");
}

}  // namespace
}  // namespace lumaro::integers
