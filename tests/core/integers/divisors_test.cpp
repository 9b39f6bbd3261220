/*
 * Checks the rows, counts and statuses that divisors gives for a window of an integer's divisors.
 * Calls go through listed, which runs them under a fresh budget, and texts builds the expected
 * rows. The cases run from small integers of either sign, through zero, to the two ways a list is
 * withheld: too many divisors, or a factorisation left incomplete.
 */
#include "core/integers/divisors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

// A failed call marks the test failed and gives back a null value. The error is read only then,
// since gtest evaluates the streamed message only when the check fails.
json::Value listed(const mpz_class& n, const json::Value& arguments = json::Value::object()) {
  auto budget = algebra::Budget::default_();
  auto result = divisors(n, arguments, budget);
  EXPECT_TRUE(result.has_value()) << result.error().message;
  return result.value_or(json::Value());
}

json::Value texts(std::vector<std::string> values) {
  json::Value out = json::Value::array();
  for (std::string& v : values) out.push_back(std::move(v));
  return out;
}

TEST(IntegerDivisors, ListsAWindowOfTheDivisorsInOrder) {
  struct Case {
    long n;
    json::Value window;
    json::Value rows;
    bool whole;
    std::string count;
  };
  // For 12, offset 2 and count 3 skip 1 and 2 and give 3, 4, 6. That window reaches the end, yet
  // it is not whole because the first two divisors are absent. Offset 6 lies past the last divisor
  // and gives no rows rather than an error.
  const Case cases[] = {
      {12, json::Value::object(), texts({"1", "2", "3", "4", "6", "12"}), true, "6"},
      {12, {{"offset", "2"}, {"count", 3}}, texts({"3", "4", "6"}), false, "6"},
      {12, {{"offset", "6"}}, json::Value::array(), false, "6"},
      {12, {{"offset", "0"}, {"count", 4}}, texts({"1", "2", "3", "4"}), false, "6"},
      {-12, json::Value::object(), texts({"1", "2", "3", "4", "6", "12"}), true, "6"},
      {1, json::Value::object(), texts({"1"}), true, "1"},
      {-1, json::Value::object(), texts({"1"}), true, "1"},
      {360, {{"count", 5}}, texts({"1", "2", "3", "4", "5"}), false, "24"},
  };
  for (const Case& c : cases) {
    const json::Value result = listed(c.n, c.window);
    const std::string what = std::to_string(c.n) + " " + c.window.dump();
    EXPECT_EQ(result["kind"], "divisors") << what;
    EXPECT_EQ(result["status"], "exact") << what;
    EXPECT_EQ(result["collection"], "finite") << what;
    EXPECT_EQ(result["input"], std::to_string(c.n)) << what;
    EXPECT_EQ(result["rows"], c.rows) << what;
    EXPECT_EQ(result["windowComplete"], c.whole) << what;
    EXPECT_EQ(result["count"], c.count) << what;
    EXPECT_EQ(result["factorisation"]["kind"], "factorisation") << what;
  }
}

TEST(IntegerDivisors, ZeroIsAnInfiniteCollection) {
  // Every positive integer divides zero, so the row at offset k is k + 1 and offset 10 starts at
  // 11.
  const json::Value result = listed(0, {{"offset", "10"}, {"count", 3}});
  EXPECT_EQ(result["rows"], texts({"11", "12", "13"}));
  EXPECT_EQ(result["collection"], "infinite");
  EXPECT_TRUE(result["count"].is_null());
  EXPECT_EQ(result["windowComplete"], false);
  EXPECT_EQ(result["status"], "exact");
  EXPECT_FALSE(result.contains("factorisation"));
}

TEST(IntegerDivisors, ListsAtMost4096AndNeedsACompleteFactorisation) {
  mpz_class twelve = 1;
  for (const int p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) twelve *= p;
  // Twelve distinct primes give 2^12 = 4,096 divisors, so offset 4095 is the last one, the number
  // itself.
  const json::Value most = listed(twelve, {{"offset", "4095"}});
  EXPECT_EQ(most["count"], "4096");
  EXPECT_EQ(most["rows"], texts({decimal(twelve)}));

  // A thirteenth prime doubles the count to 8,192; the count is still reported although no row is.
  const json::Value past = listed(twelve * 41);
  EXPECT_EQ(past["status"], "limitExceeded");
  EXPECT_EQ(past["count"], "8192");
  EXPECT_EQ(past["rows"], json::Value::array());
  EXPECT_EQ(past["detail"], "The complete collection exceeds 4,096 materialized divisors.");

  // A prime past 200,001² cannot be factored completely under a fresh budget.
  const json::Value partial = listed(mpz_class("40000400039"));
  EXPECT_EQ(partial["status"], "partial");
  EXPECT_TRUE(partial["count"].is_null());
  EXPECT_EQ(partial["rows"], json::Value::array());
  EXPECT_EQ(partial["factorisation"]["status"], "partial");
  EXPECT_EQ(partial["detail"], "A complete factorisation is needed to enumerate every divisor.");
}

}  // namespace
}  // namespace lumaro::integers
