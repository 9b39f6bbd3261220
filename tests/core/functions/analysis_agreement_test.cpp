#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/functions/compare.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/properties.hpp"
#include "tests/core/functions/declare.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::functions::analysis_agreement_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;
using domain::Interval;
using expression::Order;
using json::Box;

std::optional<double> approximately(const Expr& e) {
  std::uint64_t visits = 0;
  const auto v = expression::numerical::evaluate(e, expression::numerical::no_inputs(), visits);
  if (!v) return std::nullopt;
  return *v;
}

bool close(double a, double b) { return std::fabs(a - b) <= 1e-11 * std::max(1.0, std::fabs(a)); }

// Whether two values are the same: exactly equal, or, where exact comparison
// leaves equal values in different forms undecided, equal to eleven digits.
bool same_value(const Expr& a, const Expr& b) {
  auto budget = algebra::Budget::default_();
  const auto o = expression::compare(a, b, budget);
  if (o && *o == Order::equal) return true;
  if (!o || *o != Order::undecided) return false;
  const auto u = approximately(a);
  const auto v = approximately(b);
  return u && v && close(*u, *v);
}

// Whether two domains without periodic exclusions are the same set, end by
// end once both are in normal form.
bool same_set(const RealDomain& a, const RealDomain& b, std::string& why) {
  auto budget = algebra::Budget::default_();
  const auto tidy = [&](const RealDomain& d) -> core::Result<RealDomain> {
    const RealDomain split = LUMARO_TRY(d.split_exclusions(budget));
    return split.normalized(budget);
  };
  const auto x = tidy(a);
  const auto y = tidy(b);
  if (!x || !y) {
    why = "not comparable";
    return false;
  }
  why = x->latex() + " against " + y->latex();
  if (x->intervals.size() != y->intervals.size()) return false;
  const auto same_end = [&](const std::optional<Box<Expr>>& p, const std::optional<Box<Expr>>& q) {
    if (!p || !q) return !p && !q;
    return same_value(**p, **q);
  };
  for (std::size_t i = 0; i < x->intervals.size(); ++i) {
    const Interval& p = x->intervals[i];
    const Interval& q = y->intervals[i];
    if (p.lower_closed != q.lower_closed || p.upper_closed != q.upper_closed || !same_end(p.lower, q.lower) ||
        !same_end(p.upper, q.upper))
      return false;
  }
  return true;
}

Expr read(const json::Value& v) { return json::from_value<Expr>(v).value(); }

// Every witness of a refuted decision, checked again by exact evaluation of
// the declared function; the number of witnesses checked.
int recheck(const FunctionSpec& f, const FunctionAnalysis& a, const std::string& name) {
  int checked = 0;
  auto budget = algebra::Budget::default_();
  if (a.totality.outcome == "refuted") {
    const Expr x = read(a.totality.witness["input"]);
    EXPECT_EQ(f.domain.contains(x, budget).value(), std::optional<bool>(true)) << name;
    const auto y = f.value(x, {}, budget);
    EXPECT_FALSE(y) << name;
    if (!y) {
      EXPECT_EQ(y.error().code, std::string_view("undefined_expression")) << name;
      EXPECT_EQ(a.totality.witness["diagnostic"], y.error().message) << name;
    }
    ++checked;
  }
  if (a.codomain_inclusion.outcome == "refuted") {
    const Expr x = read(a.codomain_inclusion.witness["input"]);
    const auto y = f.value(x, {}, budget);
    EXPECT_TRUE(y) << name;
    if (y) {
      EXPECT_TRUE(same_value(*y, read(a.codomain_inclusion.witness["value"]))) << name;
      EXPECT_EQ(f.codomain.contains(*y, budget).value(), std::optional<bool>(false)) << name;
    }
    ++checked;
  }
  if (a.injectivity.outcome == "refuted") {
    const Expr first = read(a.injectivity.witness["first"]);
    const Expr second = read(a.injectivity.witness["second"]);
    const Expr value = read(a.injectivity.witness["value"]);
    EXPECT_NE(expression::compare(first, second, budget).value(), Order::equal) << name;
    const auto p = f.value(first, {}, budget);
    const auto q = f.value(second, {}, budget);
    EXPECT_TRUE(p && q) << name;
    if (p && q) {
      EXPECT_EQ(expression::compare(*p, value, budget).value(), Order::equal) << name;
      EXPECT_EQ(expression::compare(*q, value, budget).value(), Order::equal) << name;
    }
    ++checked;
  }
  return checked;
}

std::vector<double> sorted_values(const std::vector<Expr>& roots) {
  std::vector<double> out;
  for (const Expr& r : roots) out.push_back(approximately(r).value_or(NAN));
  std::sort(out.begin(), out.end());
  return out;
}

// The refusals after which the caller falls back to a numerical root search,
// and the refusal of a root whose exact value cannot be shown to reach the
// level (an unreduced exact value such as tan(-pi/4) as a quotient of roots).
bool falls_back(const MathError& e) {
  const std::string_view code = e.code;
  return code == "roots_unavailable" || code == "comparison_unavailable" || code == "membership_unavailable" ||
         code == "check_unavailable";
}

TEST(FunctionAnalysisAgreement, RangesAndLevelRootsAgreeWithAComputerAlgebraSystem) {
  const json::Value table = test::case_table("function_analysis.json");
  ASSERT_EQ(table.size(), 200u);
  int witnesses = 0;
  int ranged = 0;
  int rangeable = 0;
  int solved = 0;
  int with_roots = 0;
  std::string unsettled;
  for (const json::Value& row : table) {
    const std::string family = row[0].get<std::string>();
    const std::string body = row[1].get<std::string>();
    const std::string name = body + " on " + row[2].get<std::string>();
    const FunctionSpec f = declared(body, row[2].get<std::string>(), row[3].get<std::string>());

    auto budget = algebra::Budget::default_();
    const auto analysis = analyse(f, {}, budget);
    ASSERT_TRUE(analysis) << name << ": " << failure(analysis.error());
    if (family == "reciprocal") {
      EXPECT_EQ(analysis->range_status.outcome, "unavailable") << name;
    } else if (++rangeable, analysis->range) {
      ++ranged;
      std::string why;
      EXPECT_TRUE(same_set(*analysis->range, typed_set(row[4].get<std::string>()), why)) << name << ": " << why;
    } else {
      unsettled += "range of " + name + ": " + analysis->range_status.detail + "\n";
    }
    witnesses += recheck(f, *analysis, name);

    auto root_budget = algebra::Budget::default_();
    const auto answer =
        level_roots(f, {}, typed_expr(row[5].get<std::string>()), typed_set(row[6].get<std::string>()), root_budget);
    if (!answer) {
      EXPECT_TRUE(falls_back(answer.error())) << name << " at " << row[5] << ": " << failure(answer.error());
      unsettled += "roots of " + name + " at " + row[5].get<std::string>() + ": " + answer.error().message + "\n";
      continue;
    }
    ++solved;
    std::vector<Expr> ours;
    for (const json::Value& v : (*answer)["values"]) ours.push_back(read(v));
    std::vector<Expr> theirs;
    for (const json::Value& v : row[7]) theirs.push_back(typed_expr(v.get<std::string>()));
    with_roots += theirs.empty() ? 0 : 1;
    const std::vector<double> a = sorted_values(ours);
    const std::vector<double> b = sorted_values(theirs);
    ASSERT_EQ(a.size(), b.size()) << name << " at " << row[5] << ": " << json::write(*answer);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(close(a[i], b[i])) << name << ": " << a[i] << " " << b[i];
  }
  // Where the engine answers it agrees; it may leave a range or a root list
  // open only where exact comparison cannot order the values (logarithms and
  // exponentials of rationals have no rational enclosure), and it must answer
  // most of the table. The table must also exercise the refutations.
  std::printf("ranged %d of %d, solved %d of 200 (%d with roots), %d witnesses checked\n%s", ranged, rangeable,
              solved, with_roots, witnesses, unsettled.c_str());
  EXPECT_GE(ranged, 155);
  EXPECT_GE(solved, 170);
  EXPECT_GE(with_roots, 110);
  EXPECT_GE(witnesses, 40);
}

}  // namespace
}  // namespace lumaro::functions::analysis_agreement_tests
