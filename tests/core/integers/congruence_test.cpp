/*
 * Exercises modular inverses and linear congruences a·x ≡ b (mod m) through their JSON results.
 * Two helpers run a calculation under a fresh default budget and pass the result straight to the
 * matching verifier, so the cases that use them check both the expected values and that the
 * verifier accepts honest output. Other tests call the calculations directly, because they need to
 * prepare the budget, read what was spent or expect a failure. The forgery tests start from a
 * verified result, alter it and require the verifier to reject it with a certificate error.
 */
#include "core/integers/congruence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

// Uses EXPECT rather than ASSERT because GoogleTest's fatal assertions need a void function. The
// explicit return after a failed calculation keeps the code from dereferencing a result that holds
// an error.
json::Value inverse_of(const mpz_class& a, const mpz_class& m) {
  auto budget = algebra::Budget::default_();
  auto result = inverse(a, m, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  if (!result) return {};
  const auto verified = verify_inverse(*result);
  EXPECT_TRUE(verified.has_value()) << verified.error().message;
  return *result;
}

// Arguments carry the optional listing window, "offset" and "count". The default empty object
// leaves both to the calculation, which lists all the solutions in the small cases below.
json::Value solve(const mpz_class& a, const mpz_class& b, const mpz_class& m,
                  const json::Value& arguments = json::Value::object()) {
  auto budget = algebra::Budget::default_();
  auto result = congruence(a, b, m, arguments, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  if (!result) return {};
  const auto verified = verify_congruence(*result);
  EXPECT_TRUE(verified.has_value()) << verified.error().message;
  return *result;
}

// Keeps row order but drops each row's index, so tests that care about indices compare the rows
// themselves.
std::vector<std::string> listed_values(const json::Value& result) {
  std::vector<std::string> out;
  for (const json::Value& row : result["rows"]) out.push_back(row["value"]);
  return out;
}

TEST(IntegerInverse, ExistsExactlyForCoprimeOperands) {
  struct Case {
    long a, m;
    bool exists;
    // A JSON value rather than a string, so that null can stand for "no inverse". Integers are
    // expected as decimal strings, never as JSON numbers.
    json::Value value;
    std::string gcd, u, v;
  };
  // Each row satisfies u·a + v·m = gcd, and an inverse is u reduced into [0, m). For 10 mod 7,
  // −2·10 + 3·7 = 1, so u = −2 becomes 5. For 4 mod 10 the gcd is 2, so the value is null while
  // the pair is still reported.
  const Case cases[] = {
      {3, 7, true, "5", "1", "-2", "1"},    {10, 7, true, "5", "1", "-2", "3"}, {-3, 7, true, "2", "1", "2", "1"},
      {4, 10, false, nullptr, "2", "-2", "1"}, {0, 5, false, nullptr, "5", "0", "1"}, {1, 2, true, "1", "1", "1", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " mod " + std::to_string(c.m));
    const json::Value result = inverse_of(c.a, c.m);
    EXPECT_EQ(result["exists"], c.exists);
    EXPECT_EQ(result["value"], c.value);
    EXPECT_EQ(result["gcd"], c.gcd);
    EXPECT_EQ(result["u"], c.u);
    EXPECT_EQ(result["v"], c.v);
  }
  // Comparing the whole object also catches added or missing keys, which the field checks above
  // would let through.
  EXPECT_EQ(inverse_of(3, 7), (json::Value{{"a", "3"},
                                           {"certificate", {{"rule", "bezout-inverse-v1"}}},
                                           {"exists", true},
                                           {"gcd", "1"},
                                           {"kind", "inverse"},
                                           {"modulus", "7"},
                                           {"status", "exact"},
                                           {"u", "-2"},
                                           {"v", "1"},
                                           {"value", "5"}}));
}

TEST(IntegerInverse, ModulusBelowTwoSpendsNothing) {
  auto budget = testing::canceled_budget();
  // The budget is already canceled, yet the modulus error is the one reported: the domain check
  // has to come before any budget is charged. The second call, with a valid modulus, shows that
  // this same budget does stop real work.
  expect_failure(inverse(7, 1, budget), "modulus_domain", "An inverse requires a modulus of at least two.");
  EXPECT_EQ(budget.integer_visits, 0u);
  expect_failure(inverse(7, 5, budget), "canceled", "The calculation was canceled.");
}

TEST(IntegerInverse, WidestOperands) {
  // 2^255 − 19 is prime, so every smaller positive a has an inverse.
  const mpz_class p = testing::power_of_two(255) - 19;
  const json::Value result = inverse_of(testing::power_of_two(200) + 12'345, p);
  EXPECT_EQ(result["exists"], true);
  // 2^256 − 1 is one more than the modulus, so it reduces to 1, which is its own inverse.
  const json::Value top = inverse_of(testing::power_of_two(256) - 1, testing::power_of_two(256) - 2);
  EXPECT_EQ(top["value"], "1");
}

TEST(IntegerInverse, VerifierRefusesForgedResults) {
  const json::Value good = inverse_of(3, 7);
  const json::Value none = inverse_of(4, 10);
  std::vector<std::pair<std::string, json::Value>> forgeries;
  // Changes a copy, so each forgery differs from its source only by its own edit and later ones
  // start from the unaltered result.
  auto with = [&](std::string name, const json::Value& from, auto change) {
    json::Value copy = from;
    change(copy);
    forgeries.emplace_back(std::move(name), std::move(copy));
  };
  with("wrong inverse", good, [](json::Value& r) { r["value"] = "4"; });
  // 3·12 = 36 ≡ 1 (mod 7), so 12 does invert 3. It must be refused only because it lies outside
  // [0, 7).
  with("unreduced inverse", good, [](json::Value& r) { r["value"] = "12"; });
  with("pair", good, [](json::Value& r) { r["u"] = "-3"; });
  with("denied inverse", good, [](json::Value& r) {
    r["exists"] = false;
    r["value"] = nullptr;
  });
  with("claimed inverse", none, [](json::Value& r) {
    r["exists"] = true;
    r["value"] = "3";
  });
  with("fake gcd", none, [](json::Value& r) {
    // −2·4 + 1·10 = 2 holds, but a gcd of 1 cannot be written so.
    r["gcd"] = "1";
  });
  with("rule", good, [](json::Value& r) { r["certificate"]["rule"] = "x"; });
  for (const auto& [name, forged] : forgeries) {
    SCOPED_TRACE(name);
    const auto verdict = verify_inverse(forged);
    // Fatal, because the next line reads the error, which exists only when the verdict holds no
    // value.
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error().code, "certificate_error");
  }
}

TEST(IntegerCongruence, ResidueProgressions) {
  struct Case {
    long a, b, m;
    std::string base, period, count, latex;
    std::vector<std::string> values;
  };
  // With g = gcd(a, m), solutions repeat with period m/g, the base lies in [0, m/g) and there are
  // g of them below m. For 4x ≡ 6 (mod 10), g = 2 leaves 2x ≡ 3 (mod 5), so the base is 4 and the
  // values are 4 and 9. When a and b are both zero, every residue is a solution and the period is
  // 1.
  const Case cases[] = {
      {4, 6, 10, "4", "5", "2", "x\\equiv 4\\pmod{5}", {"4", "9"}},
      {6, 9, 15, "4", "5", "3", "x\\equiv 4\\pmod{5}", {"4", "9", "14"}},
      {12, 18, 30, "4", "5", "6", "x\\equiv 4\\pmod{5}", {"4", "9", "14", "19", "24", "29"}},
      {-4, 6, 10, "1", "5", "2", "x\\equiv 1\\pmod{5}", {"1", "6"}},
      {4, -6, 10, "1", "5", "2", "x\\equiv 1\\pmod{5}", {"1", "6"}},
      {0, 0, 5, "0", "1", "5", "x\\equiv 0\\pmod{1}", {"0", "1", "2", "3", "4"}},
      {7, 3, 1, "0", "1", "1", "x\\equiv 0\\pmod{1}", {"0"}},
      {3, 1, 7, "5", "7", "1", "x\\equiv 5\\pmod{7}", {"5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "x = " + std::to_string(c.b) + " mod " + std::to_string(c.m));
    const json::Value result = solve(c.a, c.b, c.m);
    EXPECT_EQ(result["solutions"], (json::Value{{"base", c.base},
                                                {"count", c.count},
                                                {"kind", "residueProgression"},
                                                {"modulus", std::to_string(c.m)},
                                                {"period", c.period}}));
    EXPECT_EQ(result["latex"], c.latex);
    EXPECT_EQ(listed_values(result), c.values);
    EXPECT_EQ(result["certificate"]["substitutionRemainder"], "0");
  }

  const json::Value worked = solve(4, 6, 10);
  EXPECT_EQ(worked["certificate"], (json::Value{{"gcd", "2"},
                                                {"rule", "linear-congruence-v1"},
                                                {"substitutionRemainder", "0"},
                                                {"u", "-2"},
                                                {"v", "1"}}));
  EXPECT_EQ(worked["rows"], (json::Value{{{"index", "0"}, {"value", "4"}}, {{"index", "1"}, {"value", "9"}}}));
  EXPECT_EQ(worked["offset"], "0");
  EXPECT_EQ(worked["kind"], "linearCongruence");
  EXPECT_EQ(worked["status"], "exact");
}

TEST(IntegerCongruence, ObstructionNeedsNoWindow) {
  // A count of 300 is over the row limit, but 2 does not divide 5, so there is nothing to list and
  // the window is not rejected. The result has neither rows nor offset. The solvable congruence at
  // the end fails with the same count.
  const json::Value result = solve(4, 5, 10, {{"count", 300}});
  EXPECT_EQ(result, (json::Value{{"a", "4"},
                                 {"b", "5"},
                                 {"certificate", {{"gcd", "2"}, {"obstructionRemainder", "1"}, {"rule", "linear-congruence-v1"}}},
                                 {"kind", "linearCongruence"},
                                 {"modulus", "10"},
                                 {"solutions", {{"kind", "empty"}}},
                                 {"status", "exact"}}));
  // gcd(0, 5) is 5, and 3 leaves remainder 3 when divided by it.
  const json::Value zero = solve(0, 3, 5);
  EXPECT_EQ(zero["certificate"]["gcd"], "5");
  EXPECT_EQ(zero["certificate"]["obstructionRemainder"], "3");

  auto budget = algebra::Budget::default_();
  expect_failure(congruence(4, 6, 10, {{"count", 300}}, budget), "window_limit",
                 "Choose a nonnegative offset and at most 256 rows.");
}

TEST(IntegerCongruence, WindowChoosesTheListedSolutions) {
  const json::Value one = solve(4, 6, 10, {{"offset", "1"}, {"count", 1}});
  // The index is the position in the full progression, not in the window: 4 + 1·5 = 9.
  EXPECT_EQ(one["rows"], (json::Value{{{"index", "1"}, {"value", "9"}}}));
  EXPECT_EQ(one["offset"], "1");

  // Past the solutions: nothing listed, after one listing pass of budget.
  auto budget = algebra::Budget::default_();
  const auto past = congruence(4, 6, 10, {{"offset", "3"}}, budget);
  ASSERT_TRUE(past.has_value());
  EXPECT_TRUE((*past)["rows"].empty());
  const std::uint64_t euclid_cost = 8 * 2;  // euclid(4, 10) takes two steps
  // 16 for the Euclidean steps plus 3 for the listing pass gives 19. The zero-row window below
  // pays only the 16.
  EXPECT_EQ(budget.integer_visits, euclid_cost + 3);

  auto none = algebra::Budget::default_();
  ASSERT_TRUE(congruence(4, 6, 10, {{"count", 0}}, none).has_value());
  EXPECT_EQ(none.integer_visits, euclid_cost);

  // A progression far longer than any window is listed a window at a time.
  const mpz_class m = testing::power_of_two(256) - 1;
  // Here the gcd is m and the period 1, so each value equals its index. Only two solutions remain
  // from offset m − 2, so the listing stops there although 256 rows were asked for.
  const json::Value many = solve(0, 0, m, {{"offset", decimal(m - 2)}, {"count", 256}});
  EXPECT_EQ(listed_values(many), (std::vector<std::string>{decimal(m - 2), decimal(m - 1)}));
  EXPECT_EQ(solve(0, 0, m, {{"count", 256}})["rows"].size(), 256u);
}

TEST(IntegerCongruence, ListingIsChargedPerRow) {
  auto canceled = testing::canceled_budget();
  expect_failure(congruence(0, 0, 1, json::Value::object(), canceled), "canceled", "The calculation was canceled.");

  auto nearly = algebra::Budget::default_();
  // Starting at 999,982, the Euclidean steps bring the counter to 999,998, and the 3 for the first
  // row would pass one million.
  nearly.integer_visits = 1'000'000 - 16 - 2;  // euclid(4, 10) fits, its first row does not
  expect_failure(congruence(4, 6, 10, json::Value::object(), nearly), "computation_limit",
                 "Integer calculation reached one million operations.");
}

TEST(IntegerCongruence, VerifierRefusesForgedResults) {
  const json::Value good = solve(6, 9, 15);
  const json::Value empty = solve(4, 5, 10);
  std::vector<std::pair<std::string, json::Value>> forgeries;
  auto with = [&](std::string name, const json::Value& from, auto change) {
    json::Value copy = from;
    change(copy);
    forgeries.emplace_back(std::move(name), std::move(copy));
  };
  with("base", good, [](json::Value& r) { r["solutions"]["base"] = "3"; });
  // 9 solves 6x ≡ 9 (mod 15), since 54 − 9 = 45, but the base must be below the period of 5.
  with("unreduced base", good, [](json::Value& r) { r["solutions"]["base"] = "9"; });
  with("period", good, [](json::Value& r) { r["solutions"]["period"] = "15"; });
  with("count", good, [](json::Value& r) { r["solutions"]["count"] = "2"; });
  with("row value", good, [](json::Value& r) { r["rows"][1]["value"] = "10"; });
  with("row index", good, [](json::Value& r) { r["rows"][1]["index"] = "2"; });
  // 19 = 4 + 3·5 continues the pattern, but valid indices end at 2, and 19 is 4 again modulo 15.
  with("row past the count", good, [](json::Value& r) { r["rows"].push_back({{"index", "3"}, {"value", "19"}}); });
  with("substitution", good, [](json::Value& r) { r["certificate"]["substitutionRemainder"] = "1"; });
  with("pair", good, [](json::Value& r) { r["certificate"]["u"] = "1"; });
  with("obstruction remainder", empty, [](json::Value& r) { r["certificate"]["obstructionRemainder"] = "0"; });
  // 3 divides neither 4 nor 10, so it cannot prove that no solution exists.
  with("obstruction divisor", empty, [](json::Value& r) { r["certificate"]["gcd"] = "3"; });
  // With b = 6 the congruence has solutions 4 and 9. The verifier must work out 6 mod 2 = 0 itself
  // rather than accept the stated remainder of 1.
  with("hidden solutions", empty, [](json::Value& r) {
    r["b"] = "6";
    r["certificate"]["obstructionRemainder"] = "1";
  });
  for (const auto& [name, forged] : forgeries) {
    SCOPED_TRACE(name);
    const auto verdict = verify_congruence(forged);
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error().code, "certificate_error");
  }
}

}  // namespace
}  // namespace lumaro::integers
