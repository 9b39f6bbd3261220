/*
 * Checks two questions put to a finished RealDomain: whether validate accepts it, and whether
 * disjoint finds a point shared with another domain. The domains are built from expression trees
 * instead of being parsed, so that states the notation refuses, such as a closed infinite end, can
 * reach validate. Both tests turn the outcome into a string, compare it with the row's wanted text
 * and give each row its own Budget.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/domain.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::domain_rules_tests {
namespace {

using namespace lumaro::functions::testing;

// A Result<void> has no value to show, so success becomes "ok" and a failure its code and message.
// That lets one string column hold both outcomes.
std::string said(const core::Result<void>& got) {
  return got ? std::string("ok") : std::string(got.error().code) + ": " + got.error().message;
}

// The intervals are [0,1], [2,3], [4,5] and so on. The gaps keep them apart, so the count is all
// that separates the accepted row from the refused one.
RealDomain repeated_intervals(std::size_t n) {
  RealDomain d;
  for (std::size_t i = 0; i < n; ++i)
    d.intervals.push_back(between(num(std::to_string(2 * i)), num(std::to_string(2 * i + 1))).intervals.front());
  return d;
}

// Builds a chain of additions that leans to the left. With 65 terms there are 65 numbers and 64
// sums, which makes the 129 nodes that the table expects to be refused. The loop starts at 1
// because the first term is already in e.
Expr long_sum(std::size_t terms) {
  Expr e = num("1");
  for (std::size_t i = 1; i < terms; ++i) e = add(std::move(e), num("1"));
  return e;
}

TEST(FunctionDomainRules, Validation) {
  const std::string limit = "domain_limit: The domain exceeds its component or exclusion limit.";
  const std::string empty_set = "invalid_domain: An interval's endpoints must enclose a nonempty set.";
  const std::string period = "invalid_domain: A periodic exclusion needs a proven positive period.";
  RealDomain points = RealDomain::all();
  // The points are 0 to 32, one more than allowed. The copy below drops the last one and so sits
  // exactly on the limit of 32.
  for (int i = 0; i < 33; ++i) points.excluded_points.push_back(num(std::to_string(i)));
  RealDomain points_32 = points;
  points_32.excluded_points.pop_back();
  // The line and the offset 0 are valid by themselves, so whatever is refused must come from the
  // period passed in.
  const auto with_period = [](Expr p) {
    RealDomain d = RealDomain::all();
    d.periodic_exclusions.push_back(PeriodicExclusion{num("0"), std::move(p)});
    return d;
  };
  RealDomain periodic_17 = RealDomain::all();
  // The 17 entries are identical, and the row still expects a refusal: repeats count towards the
  // limit.
  for (int i = 0; i < 17; ++i) periodic_17.periodic_exclusions.push_back(PeriodicExclusion{num("0"), num("1")});
  struct Row {
    std::string name;
    RealDomain domain;
    std::string want;
  };
  const std::vector<Row> rows = {
      {"the empty set", RealDomain{}, "ok"},
      {"16 intervals", repeated_intervals(16), "ok"},
      {"17 intervals", repeated_intervals(17), limit},
      {"32 excluded points", points_32, "ok"},
      {"33 excluded points", points, limit},
      {"17 periodic exclusions", periodic_17, limit},
      {"a closed infinite lower end", between(std::nullopt, num("1"), true, false),
       "invalid_domain: Infinite endpoints are open."},
      {"a closed infinite upper end", between(num("1"), std::nullopt, false, true),
       "invalid_domain: Infinite endpoints are open."},
      {"[1, 0]", between(num("1"), num("0")), empty_set},
      {"[1, 1]", between(num("1"), num("1")), "ok"},
      {"[1, 1)", between(num("1"), num("1"), true, false), empty_set},
      {"[0, pi]", between(num("0"), pi()), "ok"},
      {"[pi, 0]", between(pi(), num("0")), empty_set},
      {"[pi/2, pi]", between(div(pi(), num("2")), pi()), "ok"},
      {"an end with a symbol", between(sym("a"), num("1")), "missing_input: Supply a value for a."},
      {"an end of 129 nodes", between(long_sum(65), num("100")),
       "expression_limit: The expression exceeds its node or depth limit."},
      {"an excluded point 1/0", [] {
         // div only builds the quotient, so 1/0 can be stored as a point. The division is reported
         // when validate works out the value.
         RealDomain d = RealDomain::all();
         d.excluded_points.push_back(div(num("1"), num("0")));
         return d;
       }(),
       "undefined_expression: Division by zero is undefined."},
      {"period pi", with_period(pi()), "ok"},
      {"period 0", with_period(num("0")), period},
      {"period -1", with_period(num("-1")), period},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    // The whole string is compared, so the message is pinned along with the code. An end with a
    // symbol even names it: a gives "Supply a value for a."
    EXPECT_EQ(said(row.domain.validate(budget)), row.want) << row.name;
  }
}

TEST(FunctionDomainRules, Disjointness) {
  const auto closed = [](const char* a, const char* b) { return between(num(a), num(b)); };
  // Without its end point, [0,1] holds the same points as [0,1). It shares nothing with [1,2],
  // although both intervals are written as closed at 1.
  RealDomain one_without_one = closed("0", "1");
  one_without_one.excluded_points.push_back(num("1"));
  RealDomain periodic = RealDomain::all();
  periodic.periodic_exclusions.push_back(PeriodicExclusion{div(pi(), num("2")), pi()});
  struct Row {
    std::string name;
    RealDomain a;
    RealDomain b;
    std::string want;
  };
  // Domains that meet at one end overlap only if both hold that point. The pair with the excluded
  // 1 appears in both orders, so exclusions on either side must be respected. The periodic row
  // excludes pi/2 + n pi, and none of those points lies in [0,1], since the nearest are about
  // -1.57 and 1.57; the question is refused all the same.
  const std::vector<Row> rows = {
      {"[0, 1] and [1, 2]", closed("0", "1"), closed("1", "2"), "false"},
      {"[0, 1) and [1, 2]", between(num("0"), num("1"), true, false), closed("1", "2"), "true"},
      {"[0, 1] without 1 and [1, 2]", one_without_one, closed("1", "2"), "true"},
      {"[1, 2] and [0, 1] without 1", closed("1", "2"), one_without_one, "true"},
      {"[0, 1] and [2, 3]", closed("0", "1"), closed("2", "3"), "true"},
      {"(-inf, 0) and (0, inf)", between(std::nullopt, num("0"), false, false),
       between(num("0"), std::nullopt, false, false), "true"},
      {"(-inf, 0] and [0, inf)", between(std::nullopt, num("0"), false, true),
       between(num("0"), std::nullopt, true, false), "false"},
      {"R and [5, 5]", RealDomain::all(), closed("5", "5"), "false"},
      {"the empty set and R", RealDomain{}, RealDomain::all(), "true"},
      {"[0, pi] and [pi/2, 2 pi]", between(num("0"), pi()), between(div(pi(), num("2")), mul(num("2"), pi())), "false"},
      {"a periodic exclusion", periodic, closed("0", "1"),
       "range_unavailable: This range requires a finite interval decomposition."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    const auto got = row.a.disjoint(row.b, budget);
    // The first test asks whether there is an answer, the second reads it. A Result holding false
    // is a success, so testing got alone would mix up "they overlap" with "no answer".
    const std::string shown = got ? (*got ? "true" : "false") : std::string(got.error().code) + ": " + got.error().message;
    EXPECT_TRUE(shown.starts_with(row.want)) << row.name << ": " << shown;
  }
}

}  // namespace
}  // namespace lumaro::functions::domain_rules_tests
