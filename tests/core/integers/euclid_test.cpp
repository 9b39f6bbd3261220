/*
 * Checks the Euclidean algorithm at two levels: euclid, which takes a budget and an optional row
 * limit, and euclid_result, which gives the JSON form with its trace, gcd, lcm and Bézout
 * coefficients. Most JSON results come through bezout_of, which also passes each one to
 * verify_euclid, so a case there tests the producer and the verifier together. The later tests
 * push operands, coefficients, trace length and budget to their bounds, and the last one alters a
 * good result to see that the verifier refuses it.
 */
#include "core/integers/euclid.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

// One division step a = q·b + r. The coefficients u and v belong to the original operands and give
// this row's remainder: for 240 and 46 the first row has 1·240 − 5·46 = 10.
struct Row {
  std::string a, b, q, r, u, v, latex;
};

json::Value row_json(const Row& row) {
  return {{"a", row.a}, {"b", row.b}, {"q", row.q}, {"r", row.r}, {"u", row.u}, {"v", row.v}, {"latex", row.latex}};
}

// A failed computation returns null before the verifier is reached, because dereferencing the
// missing result would be undefined.
json::Value bezout_of(const mpz_class& a, const mpz_class& b) {
  auto budget = algebra::Budget::default_();
  auto result = euclid_result(a, b, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  if (!result) return {};
  const auto verified = verify_euclid(*result);
  EXPECT_TRUE(verified.has_value()) << verified.error().message;
  return *result;
}

TEST(IntegerEuclid, WorkedExampleTraceAndResult) {
  const json::Value result = bezout_of(240, 46);
  // The last row has remainder 0 (23·240 − 120·46 = 0), so the gcd and its coefficients come from
  // the row before it: −9·240 + 47·46 = 2.
  const std::vector<Row> rows = {
      {"240", "46", "5", "10", "1", "-5", "240=5\\cdot 46+10"},
      {"46", "10", "4", "6", "-4", "21", "46=4\\cdot 10+6"},
      {"10", "6", "1", "4", "5", "-26", "10=1\\cdot 6+4"},
      {"6", "4", "1", "2", "-9", "47", "6=1\\cdot 4+2"},
      {"4", "2", "2", "0", "23", "-120", "4=2\\cdot 2+0"},
  };
  json::Value expected_rows = json::Value::array();
  for (const Row& row : rows) expected_rows.push_back(row_json(row));
  const json::Value expected = {
      {"a", "240"},
      {"b", "46"},
      {"certificate", {{"rule", "euclidean-bezout-v1"}, {"version", 1}, {"zeroPairConvention", false}}},
      {"gcd", "2"},
      {"kind", "euclid"},
      {"latex", "\\gcd(240,46)=2"},
      {"lcm", {{"status", "exact"}, {"value", "5520"}, {"latex", "5520"}}},
      {"normalization", {{"absolute", true}, {"swapped", false}}},
      {"rows", expected_rows},
      {"status", "exact"},
      {"u", "-9"},
      {"v", "47"},
  };
  // The whole object is compared, so an added, missing or renamed key fails here as well as a
  // wrong number.
  EXPECT_EQ(result, expected);

  // The swapped order takes the same steps with the coefficients exchanged.
  const json::Value swapped = bezout_of(46, 240);
  EXPECT_EQ(swapped["u"], "47");
  EXPECT_EQ(swapped["v"], "-9");
  EXPECT_EQ(swapped["normalization"]["swapped"], true);
  // The printed division is the same for both orders, larger operand first; only u and v trade
  // places, as they stay tied to the order of the arguments.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(swapped["rows"][i]["u"], rows[i].v);
    EXPECT_EQ(swapped["rows"][i]["v"], rows[i].u);
    EXPECT_EQ(swapped["rows"][i]["latex"], rows[i].latex);
  }
}

TEST(IntegerEuclid, SignsZerosAndTies) {
  struct Case {
    long a, b;
    std::size_t rows;
    std::string gcd, u, v, lcm;
    bool swapped;
  };
  // Each case can be checked by u·a + v·b = gcd with the signed operands, such as 9·(−240) −
  // 47·(−46) = 2. A zero operand leaves nothing to divide, so there are no rows and the lcm is 0.
  // Swapped is set only when |a| < |b|, which keeps it false for the ties 6, 6 and −6, 6. A tie
  // takes one row and ends with the second operand as the gcd, hence u = 0 and v = 1.
  const Case cases[] = {
      {0, 0, 0, "0", "0", "0", "0", false},       {7, 0, 0, "7", "1", "0", "0", false},
      {0, -5, 0, "5", "0", "-1", "0", true},      {6, 6, 1, "6", "0", "1", "6", false},
      {-6, 6, 1, "6", "0", "1", "6", false},      {-12, 18, 2, "6", "1", "1", "36", true},
      {13, 8, 5, "1", "-3", "5", "104", false},   {-240, -46, 5, "2", "9", "-47", "5520", false},
      {1, 1, 1, "1", "0", "1", "1", false},       {-1, 0, 0, "1", "-1", "0", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
    const json::Value result = bezout_of(c.a, c.b);
    EXPECT_EQ(result["rows"].size(), c.rows);
    EXPECT_EQ(result["gcd"], c.gcd);
    EXPECT_EQ(result["u"], c.u);
    EXPECT_EQ(result["v"], c.v);
    EXPECT_EQ(result["lcm"]["value"], c.lcm);
    EXPECT_EQ(result["normalization"]["swapped"], c.swapped);
    // Only the pair 0, 0 uses the convention that its gcd is 0; one zero operand is an ordinary
    // case.
    EXPECT_EQ(result["certificate"]["zeroPairConvention"], c.a == 0 && c.b == 0);
  }
  EXPECT_EQ(bezout_of(0, 0)["latex"], "\\gcd(0,0)=0");
  EXPECT_EQ(bezout_of(-12, 18)["latex"], "\\gcd(-12,18)=6");
  EXPECT_EQ(bezout_of(6, 6)["rows"][0], row_json({"6", "6", "1", "0", "1", "-1", "6=1\\cdot 6+0"}));
  // The rows divide absolute values, but their coefficients carry the operands' signs: (−1)·(−6) +
  // (−1)·6 = 0, where the pair 6, 6 has 1 and −1.
  EXPECT_EQ(bezout_of(-6, 6)["rows"][0]["u"], "-1");
  EXPECT_EQ(bezout_of(-12, 18)["rows"], (json::Value{row_json({"18", "12", "1", "6", "1", "1", "18=1\\cdot 12+6"}),
                                               row_json({"12", "6", "2", "0", "-3", "-2", "12=2\\cdot 6+0"})}));
  // 13 and 8 are consecutive Fibonacci numbers, so the quotients are all 1 until the last step, 2
  // = 2·1 + 0.
  const json::Value quotients = bezout_of(13, 8)["rows"];
  std::string seen;
  for (const json::Value& row : quotients) seen += row["q"].get<std::string>();
  EXPECT_EQ(seen, "11112");
}

TEST(IntegerEuclid, LargeOperandsKeepTheGcdWhenTheLcmOverflows) {
  // Two coprime operands near 200 bits: the lcm passes 256 bits.
  const mpz_class a = testing::power_of_two(200) + 1;
  // A common divisor would divide a − 2b = 3, and b leaves 1 when divided by 3, so the gcd is 1
  // and the lcm is the full product, about 399 bits. Only the lcm reports the limit; the gcd
  // stands.
  const mpz_class b = testing::power_of_two(199) - 1;
  const json::Value result = bezout_of(a, b);
  EXPECT_EQ(result["gcd"], "1");
  EXPECT_EQ(result["lcm"], (json::Value{{"status", "limitExceeded"},
                                        {"diagnostic",
                                         {{"code", "computation_limit"},
                                          {"message", "The exact result exceeds 256 bits."}}}}));
}

TEST(IntegerEuclid, WidestOperandsStayFarFromTheTraceLimit) {
  // Consecutive Fibonacci numbers take the most steps for their size.
  mpz_class a = testing::fibonacci(370), b = testing::fibonacci(369);
  // These two checks fix 370 as the last Fibonacci index that fits in 256 bits, so the pair is the
  // longest run of its kind.
  ASSERT_EQ(bit_length(a), 256u);
  ASSERT_GT(bit_length(testing::fibonacci(371)), 256u);
  const json::Value result = bezout_of(a, b);
  // Each step lowers both Fibonacci indices by one, from the pair 370, 369 down to 3, 2, which
  // makes 368 rows.
  EXPECT_EQ(result["rows"].size(), 368u);
  EXPECT_EQ(result["gcd"], "1");
  EXPECT_LT(result["rows"].size(), kMaxTraceRows);
  // Neighbouring integers are coprime. Both have 256 bits, and the minus sign does not count
  // toward the width.
  const json::Value negated = bezout_of(-(testing::power_of_two(256) - 1), testing::power_of_two(256) - 2);
  EXPECT_EQ(negated["gcd"], "1");
}

TEST(IntegerEuclid, TraceLimitAtAndPastItsBound) {
  // No run can reach 1,024 rows before its coefficients pass 256 bits, so the
  // bound is shown with a smaller one on the same code path.
  auto budget = algebra::Budget::default_();
  // The last argument is the row limit. 13 and 8 need exactly five rows, so a limit of 5 still
  // succeeds.
  const auto five = euclid(13, 8, budget, 5);
  ASSERT_TRUE(five.has_value());
  EXPECT_EQ(five->rows.size(), 5u);
  const std::uint64_t before = budget.integer_visits;
  expect_failure(euclid(13, 8, budget, 4), "computation_limit", "Euclid reached its trace limit.");
  // The fifth step was charged before the limit refused it.
  EXPECT_EQ(budget.integer_visits - before, 40u);
}

TEST(IntegerEuclid, CoefficientBoundsStopOversizedOperands) {
  auto budget = algebra::Budget::default_();
  // Fibonacci operands past 256 bits: the coefficients follow them over the bound.
  expect_failure(euclid(testing::fibonacci(500), testing::fibonacci(499), budget), "computation_limit",
                 "The exact result exceeds 256 bits.");
  // A quotient over 256 bits is refused by the division itself.
  expect_failure(euclid(testing::power_of_two(520), 3, budget), "computation_limit",
                 "The exact result exceeds 256 bits.");
  // Two quotients of 2^256 − 1 in a row make a 512-bit coefficient, the
  // widest any run can meet (|t| ≤ 2^256 − 1 + (2^256 − 1)² < 2^512): the
  // intermediate bound admits it and the reported bound refuses it.
  const mpz_class q = testing::power_of_two(256) - 1;
  // The first division leaves 2 with quotient q, and the second, 2q + 1 by 2, has quotient q
  // again. The coefficient of the second operand goes from −q to 1 + q².
  const mpz_class r1 = 2 * q + 1;
  expect_failure(euclid(q * r1 + 2, r1, budget), "computation_limit", "The exact result exceeds 256 bits.");
}

TEST(IntegerEuclid, BudgetIsChargedPerStep) {
  auto canceled = testing::canceled_budget();
  expect_failure(euclid(12, 18, canceled), "canceled", "The calculation was canceled.");
  EXPECT_TRUE(euclid(0, 5, canceled).has_value());  // no step, no charge

  auto nearly = algebra::Budget::default_();
  // A step costs eight operations, so 999,992 lands exactly on the limit, which is allowed, and
  // one more passes it.
  nearly.integer_visits = 999'992;
  EXPECT_TRUE(euclid(6, 6, nearly).has_value());  // one step: exactly 1,000,000
  nearly.integer_visits = 999'993;
  expect_failure(euclid(6, 6, nearly), "computation_limit", "Integer calculation reached one million operations.");

  auto counted = algebra::Budget::default_();
  ASSERT_TRUE(euclid(240, 46, counted).has_value());
  EXPECT_EQ(counted.integer_visits, 40u);
}

TEST(IntegerEuclid, VerifierRefusesForgedResults) {
  const json::Value good = bezout_of(240, 46);
  // Each forgery starts from a fresh copy of the good result, so the changes never add up and a
  // refusal belongs to the named change alone.
  const std::vector<std::pair<std::string, json::Value>> forgeries = [&] {
    std::vector<std::pair<std::string, json::Value>> out;
    auto with = [&](std::string name, auto change) {
      json::Value copy = good;
      change(copy);
      out.emplace_back(std::move(name), std::move(copy));
    };
    with("pair", [](json::Value& r) { r["u"] = "-8"; });
    with("common divisor but not greatest", [](json::Value& r) {
      r["gcd"] = "1";
      r["u"] = "0";
      r["v"] = "0";
    });
    // −18·240 + 94·46 = 4, so the combination holds and only divisibility can refuse it: 4 does
    // not divide 46.
    with("gcd that is a combination but no divisor", [](json::Value& r) {
      r["gcd"] = "4";
      r["u"] = "-18";
      r["v"] = "94";
    });
    with("non-canonical text", [](json::Value& r) { r["gcd"] = "+2"; });
    with("row division", [](json::Value& r) { r["rows"][1]["q"] = "3"; });
    with("row coefficients", [](json::Value& r) { r["rows"][2]["v"] = "-25"; });
    // Without the last row the trace ends on remainder 2 instead of 0.
    with("rows cut short", [](json::Value& r) { r["rows"].erase(4); });
    with("rule", [](json::Value& r) { r["certificate"]["rule"] = "euclidean-bezout-v2"; });
    with("lcm", [](json::Value& r) { r["lcm"]["value"] = "5521"; });
    with("zero pair", [](json::Value& r) { r["certificate"]["zeroPairConvention"] = true; });
    // 5520 fits easily in 256 bits, so a result may not claim that its lcm was too large.
    with("lcm withheld", [](json::Value& r) {
      r["lcm"] = {{"status", "limitExceeded"}, {"diagnostic", {{"code", "computation_limit"}, {"message", ""}}}};
    });
    return out;
  }();
  for (const auto& [name, forged] : forgeries) {
    SCOPED_TRACE(name);
    const auto verdict = verify_euclid(forged);
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error().code, "certificate_error");
  }
}

}  // namespace
}  // namespace lumaro::integers
