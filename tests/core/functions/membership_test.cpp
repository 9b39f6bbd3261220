/*
 * Checks exact membership of a value in a real domain, and the evaluation of a declared function,
 * which settles membership before it looks at the body. The first test feeds a table of domains
 * and values to contains, whose success carries one of three answers: inside, outside or
 * undecided. The second calls declared_value with an input and parameters and pins which step
 * refuses when several could.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/functions/declared_value.hpp"
#include "core/functions/domain.hpp"
#include "tests/core/functions/exact_rows.hpp"

namespace lumaro::functions::testing::membership_cases {
namespace {

using expression::Bindings;

const char* shown(const std::optional<bool>& answer) {
  if (!answer) return "undecided";
  return *answer ? "inside" : "outside";
}

// The whole line less offset + n * period for every integer n; offset 0 and period 1 take out the
// integers.
RealDomain without_lattice(Expr offset, Expr period) {
  RealDomain d = RealDomain::all();
  d.periodic_exclusions.push_back(PeriodicExclusion{std::move(offset), std::move(period)});
  return d;
}

// Replaces the excluded points the domain had and leaves its intervals as they are.
RealDomain with_points(RealDomain d, std::vector<Expr> points) {
  d.excluded_points = std::move(points);
  return d;
}

// Appends only b's intervals; its excluded points and periodic exclusions are not carried over.
// Nothing is sorted or merged, so [0,1] and [1,3] stay two entries that share the point 1.
RealDomain joined(RealDomain a, RealDomain b) {
  for (Interval& i : b.intervals) a.intervals.push_back(std::move(i));
  return a;
}

struct Membership {
  std::string name;
  RealDomain domain;
  Expr value;
  // Empty stands for an undecided answer, which is a success and not an error.
  std::optional<bool> wanted;
};

TEST(FunctionMembership, ExactAnswers) {
  // About 0.84, yet the rows expect exact comparison to leave it unplaced, even against -1.
  const Expr sin_one = elementary("sin", num("1"));
  const RealDomain integers_out = without_lattice(num("0"), num("1"));
  // The domain of tan: every real but pi/2 + n pi.
  const RealDomain tangent = without_lattice(div(pi(), num("2")), pi());
  // -3 pi / 2 is pi/2 - 2 pi, so n = -2 hits a pole. 355/113 exceeds pi by less than a millionth,
  // which a coarse enclosure would miss. One failed end settles an interval even when the other is
  // undecided: 4 > 3 is enough. Across intervals, an undecided one keeps the whole answer
  // undecided although [0,3] already holds 2.
  const std::vector<Membership> rows = {
      {"empty domain", RealDomain{}, num("3"), false},
      {"3 among the integers taken out", integers_out, num("3"), false},
      {"-2 among the integers taken out", integers_out, num("-2"), false},
      {"1/2 between the integers", integers_out, num("1", "2"), true},
      {"pi between the integers", integers_out, pi(), true},
      {"sqrt 9 evaluates to an integer", integers_out, elementary("sqrt", num("9")), false},
      {"sin 1 cannot be placed", integers_out, sin_one, std::nullopt},
      {"pi/2 is a pole of tan", tangent, div(pi(), num("2")), false},
      {"-3 pi / 2 is a pole of tan", tangent, mul(num("-3", "2"), pi()), false},
      {"1 is no pole of tan", tangent, num("1"), true},
      {"1e11 + 1/3 is no pole of tan", tangent, num("300000000001", "3"), true},
      {"2 in [0,1] u [1,3]", joined(between(num("0"), num("1")), between(num("1"), num("3"))), num("2"), true},
      {"1 in [0,1)", between(num("0"), num("1"), true, false), num("1"), false},
      {"1 in [0,1]", between(num("0"), num("1")), num("1"), true},
      {"0 in (0,1]", between(num("0"), num("1"), false, true), num("0"), false},
      {"sqrt 2 in [1, 3/2]", between(num("1"), num("3", "2")), elementary("sqrt", num("2")), true},
      {"pi in (-inf, 355/113)", between(std::nullopt, num("355", "113"), false, false), pi(), true},
      {"sin 1 in [1, inf)", between(num("1"), std::nullopt), sin_one, std::nullopt},
      {"sin 1 in (-inf, -1) (upper undecided)", between(std::nullopt, num("-1"), false, false), sin_one,
       std::nullopt},
      {"4 in (sin 1, 3): the upper end decides", between(sin_one, num("3"), false, false), num("4"), false},
      {"2 in [3, sin 1]: a failed lower end, the undecided upper sets nothing", between(num("3"), sin_one),
       num("2"), false},
      {"2 in [0,3], undecided against [sin 1, 5]",
       joined(between(num("0"), num("3")), between(sin_one, num("5"))), num("2"), std::nullopt},
      {"2 in [0,3] u [4,5] decided", joined(between(num("0"), num("3")), between(num("4"), num("5"))), num("2"),
       true},
      {"2 taken out", with_points(between(num("0"), num("5")), {num("2")}), num("2"), false},
      {"2 against an unreduced sqrt 4", with_points(between(num("0"), num("5")), {elementary("sqrt", num("4"))}),
       num("2"), std::nullopt},
      {"a proven point wins over an undecided one",
       with_points(between(num("0"), num("5")), {elementary("sqrt", num("4")), num("2")}), num("2"), false},
  };
  for (const Membership& row : rows) {
    // A new budget for each row, so that the work of one cannot exhaust the next.
    algebra::Budget budget = algebra::Budget::default_();
    const auto got = row.domain.contains(row.value, budget);
    ASSERT_TRUE(got) << row.name << ": " << got.error().message;
    EXPECT_EQ(*got, row.wanted) << row.name << " gave " << shown(*got);
  }
  algebra::Budget budget = algebra::Budget::default_();
  // A free symbol is an error, unlike sin 1, which has a value and merely cannot be placed.
  const auto free = RealDomain::all().contains(sym("x"), budget);
  ASSERT_FALSE(free);
  EXPECT_EQ(free.error().code, "missing_input");
}

TEST(FunctionDeclaredValue, DomainThenBody) {
  using exact_rows::refusal;
  RealDomain nonzero = RealDomain::all();
  nonzero.excluded_points.push_back(num("0"));
  const Expr reciprocal = div(mul(sym("p:a"), num("1")), sym("f:x"));
  Bindings parameters;
  parameters.emplace("p:a", num("3"));
  // A decoy under the input's own name: at 2 the body must give 3 * 1 / 2 = 3/2, not 3/100.
  parameters.emplace("f:x", num("100"));
  parameters.emplace("y", num("4"));
  const Bindings before = parameters;
  const auto value = [&](Expr input) {
    algebra::Budget budget = algebra::Budget::default_();
    return declared_value("f:x", reciprocal, nonzero, input, parameters, budget);
  };
  // y is looked up among the parameters, giving 3/4. pi - pi must be recognised as exactly 0, and
  // 1/0 reports its own error instead of a membership one.
  exact_rows::expect_rows({
      {"at 2", value(num("2")), num("3", "2")},
      {"at y, a parameter", value(sym("y")), num("3", "4")},
      {"at pi", value(pi()), div(num("3"), pi())},
      {"at 0", value(num("0")), refusal("outside_domain", "This input is outside the declared domain.")},
      {"at pi - pi", value(add(pi(), neg(pi()))),
       refusal("outside_domain", "This input is outside the declared domain.")},
      {"at sin 1", value(elementary("sin", num("1"))),
       refusal("membership_unavailable", "Exact domain membership is unresolved for this input.")},
      {"at 1/0, the input's own failure", value(div(num("1"), num("0"))),
       refusal("undefined_expression", "Division by zero is undefined.")},
      {"at an unbound symbol", value(sym("s:z")), refusal("missing_input", "Supply a value for z.")},
  });
  // The input is bound over f:x for the evaluation only; the caller's 100 must still be there.
  EXPECT_TRUE(parameters == before);
  // The body's own condition, decided after the domain admitted the input.
  algebra::Budget budget = algebra::Budget::default_();
  // With the whole line as domain, only the logarithm itself can refuse -1.
  const auto root = declared_value("x", elementary("log", sym("x")), RealDomain::all(), num("-1"), {}, budget);
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error(), (MathError{"undefined_expression", "The real logarithm requires a positive argument."}));
}

}  // namespace
}  // namespace lumaro::functions::testing::membership_cases
