/*
 * Checks how the set of real inputs on which an expression is defined gets derived: from a
 * function family's name, through an affine map, for a single form, and for a whole authored
 * expression. The first three tests compare the LaTeX text of the result, with refusals turned
 * into text as well. The last reads pairs of notation and expected domain from a case table and
 * compares them as sets through same_set, since equal ends may be written differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/functions/compare.hpp"
#include "core/functions/numerical.hpp"
#include "core/functions/parser.hpp"
#include "core/functions/properties.hpp"
#include "tests/core/functions/trees.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::functions::natural_domain_tests {
namespace {

using namespace lumaro::functions::testing;
using namespace lumaro::functions::properties;
using json::Box;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// parse the zero expression lets the caller go on without reading an empty result.
Expr typed(const std::string& text) {
  auto got = parser::parse(text);
  EXPECT_TRUE(got) << text << ": " << got.error().message;
  return got ? std::move(*got) : Expr::zero();
}

// Falls back to the empty domain when the text does not parse; the failure is already recorded by
// then.
RealDomain typed_domain(const std::string& text) {
  auto budget = algebra::Budget::default_();
  auto got = RealDomain::parse(text, budget);
  EXPECT_TRUE(got) << text << ": " << got.error().message;
  return got ? std::move(*got) : RealDomain{};
}

// Puts a domain and a refusal into one text form, so that a table needs a single column for what
// it wants.
std::string shown(const core::Result<RealDomain>& got) {
  return got ? got->latex() : std::string(got.error().code) + ": " + got.error().message;
}

// Tells three outcomes apart: an error, a success without an answer (absent), and a domain. The
// empty domain is the third kind and prints as \varnothing.
std::string shown(const core::Result<std::optional<RealDomain>>& got) {
  if (!got) return std::string(got.error().code) + ": " + got.error().message;
  return *got ? (*got)->latex() : "absent";
}

// Whether two domains without periodic exclusions are the same set: both with
// their points split out and in normal form, then end by end in exact order.
bool same_set(const RealDomain& a, const RealDomain& b, std::string& why) {
  // One budget pays for tidying both domains and for the exact comparisons of their ends.
  auto budget = algebra::Budget::default_();
  const auto tidy = [&](const RealDomain& d) -> core::Result<RealDomain> {
    // Splitting comes first so that an excluded point turns into interval ends: the line without 0
    // becomes (-inf,0) and (0,inf), which can then be matched against a domain typed as two
    // intervals.
    const RealDomain split = LUMARO_TRY(d.split_exclusions(budget));
    return split.normalized(budget);
  };
  const auto x = tidy(a);
  const auto y = tidy(b);
  if (!x || !y) {
    why = "not comparable";
    return false;
  }
  // Set before the comparisons, so that each later return of false already has its explanation.
  why = x->latex() + " against " + y->latex();
  // In normal form a different number of intervals means a different set. The check also keeps the
  // shared index below within both lists.
  if (x->intervals.size() != y->intervals.size()) return false;
  const auto same_end = [&](const std::optional<Box<Expr>>& p, const std::optional<Box<Expr>>& q) {
    // A missing end is infinite and matches only another missing end.
    if (!p || !q) return !p && !q;
    const auto o = expression::compare(**p, **q, budget);
    if (o && *o == expression::Order::equal) return true;
    // Equal values in different exact forms (-1 * sqrt(2) against -sqrt(2))
    // are left undecided by comparison; for those, agreement to twelve
    // digits stands in (the ends of these functions are far apart).
    if (!o || *o != expression::Order::undecided) return false;
    std::uint64_t visits = 0;
    const auto u = expression::numerical::evaluate(**p, expression::numerical::no_inputs(), visits);
    const auto v = expression::numerical::evaluate(**q, expression::numerical::no_inputs(), visits);
    // The tolerance is relative above 1 and absolute below: 1e-9 at 1000, 1e-12 at 0.5.
    return u && v && std::fabs(*u - *v) <= 1e-12 * std::max(1.0, std::fabs(*u));
  };
  for (std::size_t i = 0; i < x->intervals.size(); ++i) {
    const Interval& p = x->intervals[i];
    const Interval& q = y->intervals[i];
    // Open and closed ends must agree too, since [0,1] and (0,1] differ by a point although their
    // ends are equal.
    if (p.lower_closed != q.lower_closed || p.upper_closed != q.upper_closed || !same_end(p.lower, q.lower) ||
        !same_end(p.upper, q.upper))
      return false;
  }
  return true;
}

TEST(FunctionNaturalDomain, BaseAndAffineDomains) {
  // Names are matched exactly: ln and Log are not taken for log, and get the whole line instead of
  // a refusal.
  EXPECT_EQ(base_domain("ln"), RealDomain::all());
  EXPECT_EQ(base_domain("Log"), RealDomain::all());
  EXPECT_EQ(base_domain(""), RealDomain::all());
  EXPECT_EQ(base_domain("log").latex(), R"((0,\infty))");
  EXPECT_EQ(base_domain("sqrt").latex(), R"([0,\infty))");
  EXPECT_EQ(base_domain("acos").latex(), "[-1,1]");
  EXPECT_EQ(base_domain("tan").latex(), R"((-\infty,\infty)\setminus\{\frac{1}{2} \cdot \pi+n(\pi):n\in\mathbb{Z}\})");

  struct Row {
    std::string name;
    RealDomain domain;
    Expr scale;
    Expr shift;
    // Only the beginning of the expected text, since the check below uses starts_with.
    std::string want;
  };
  // The domain is carried forward by t -> scale * t + shift: [-1,1] with 1/2 and -1/2 gives
  // [-1,0]. A negative scale swaps the ends together with their closedness, so [0,1) times -2 is
  // (-2,0], and the point 5/2 moves to -5. A period is scaled by the absolute value, while its
  // offset keeps the sign. Scale 0 collapses a nonempty domain to the shift alone, and an empty
  // one stays empty.
  const std::vector<Row> rows = {
      {"mirrored", typed_domain("[0,inf)"), num("-1"), num("0"), R"((-\infty,0])"},
      {"halved and shifted", typed_domain("[-1,1]"), num("1", "2"), num("-1", "2"), "[-1,0]"},
      {"mirrored keeps list order", typed_domain("[0,1);(2,3]\\{5/2}"), num("-2"), num("0"),
       R"((-2,0]\cup [-6,-4)\setminus\{-5\})"},
      {"a periodic exclusion", base_domain("tan"), num("1", "2"), num("0"),
       R"((-\infty,\infty)\setminus\{\frac{1}{4} \cdot \pi+n(\frac{1}{2} \cdot \pi):n\in\mathbb{Z}\})"},
      {"a negative scale keeps the period positive", base_domain("tan"), num("-1"), num("0"),
       R"((-\infty,\infty)\setminus\{-\frac{1}{2} \cdot \pi+n(\pi):n\in\mathbb{Z}\})"},
      {"scale 0", typed_domain("[3,4]"), num("0"), num("7"), "[7,7]"},
      {"scale 0 of nothing", RealDomain{}, num("0"), num("7"), R"(\varnothing)"},
      {"a scale of undecided sign", typed_domain("[3,4]"), div(num("1"), num("0")), num("0"),
       "comparison_unavailable: The affine direction is unresolved."},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    const std::string got = shown(affine_domain(row.domain, row.scale, row.shift, budget));
    EXPECT_TRUE(got.starts_with(row.want)) << row.name << ": " << got;
  }
}

TEST(FunctionNaturalDomain, ExpressionDomainOfForms) {
  // Only the family and the inner argument scale * x + shift vary between the rows.
  const auto form = [](const char* family, Expr scale, Expr shift) {
    return Form{family, Expr::one(), std::move(scale), std::move(shift), Expr::zero(), std::nullopt};
  };
  struct Row {
    Form f;
    std::string want;
  };
  // Here the map is undone: sqrt(2x - 1) needs x >= 1/2. With scale 0 the argument is constant, so
  // log 2 is defined for every x and log(-2) for none.
  const std::vector<Row> rows = {
      {form("log", num("0"), num("2")), R"(\mathbb{R})"},
      {form("log", num("0"), num("-2")), R"(\varnothing)"},
      {form("sqrt", num("2"), num("-1")), R"([\frac{1}{2},\infty))"},
      {form("asin", num("-1"), num("0")), "[-1,1]"},
      {form("sin", num("3"), num("1")), R"(\mathbb{R})"},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(expression_domain(row.f, budget)), row.want) << row.f.family;
  }
}

TEST(FunctionNaturalDomain, AuthoredDomains) {
  // The expression x, kept only where the given input lies in [0,1]. For 2x+1 that means -1/2 <= x
  // <= 0; a constant input admits either every x or none.
  const auto restricted = [](const char* input) {
    return Expr::restricted(sym("x"), typed(input), typed_domain("[0,1]"));
  };
  struct Row {
    std::string name;
    Expr e;
    std::string want;
  };
  // Absent means that no domain is derived, even where one is plain to see, as for x^3. Factors
  // intersect: [0,inf) for sqrt and (0,inf) for log leave (0,inf). The composition needs 2x in
  // [0,4], hence [0,2]. In x^2 - 2x + c the roots merge at exactly c = 1, so a measured 1 cannot
  // settle how many points to exclude.
  const std::vector<Row> rows = {
      {"1/x", typed("1/x"), R"((-\infty,\infty)\setminus\{0\})"},
      {"1/(x^2-1)", typed("1/(x^2-1)"), R"((-\infty,\infty)\setminus\{-1,1\})"},
      {"1/(x^2+1)", typed("1/(x^2+1)"), R"(\mathbb{R})"},
      {"sqrt(x) log(x)", typed("sqrt(x) log(x)"), R"((0,\infty))"},
      {"x^3", typed("x^3"), "absent"},
      {"sqrt(x^2-1)", typed("sqrt(x^2-1)"), "absent"},
      {"a parameter", typed("y"), R"(\mathbb{R})"},
      {"tan(2x)", typed("tan(2x)"),
       R"((-\infty,\infty)\setminus\{\frac{1}{4} \cdot \pi+n(\frac{1}{2} \cdot \pi):n\in\mathbb{Z}\})"},
      {"restricted through 2x+1", restricted("2x+1"), R"([-\frac{1}{2},0])"},
      {"restricted through a constant", restricted("3"), R"(\varnothing)"},
      {"restricted through a constant inside", restricted("1/2"), R"(\mathbb{R})"},
      {"restricted through x^2", restricted("x^2"), "absent"},
      {"applied", Expr::Applied{"t", typed("2x"), typed("sqrt(t)"), typed_domain("[0,4]")}, "[0,2]"},
      {"a zero denominator", div(num("1"), typed("x-x")), R"(\varnothing)"},
      {"a cubic denominator", typed("1/(x^3+1)"), "absent"},
      {"a piecewise function", piecewise({Piece{"x", RealDomain::all(), Box<Expr>(sym("x"))}}), "absent"},
      {"a declared function", Expr::FunctionCall{"f", sym("x")}, "absent"},
      {"a measured coefficient", div(num("1"), typed("x^2 - 2x + approx(1, 1/1000)")), "absent"},
  };
  for (const Row& row : rows) {
    auto budget = algebra::Budget::default_();
    EXPECT_EQ(shown(authored_domain(row.e, "x", budget)), row.want) << row.name;
  }
}

TEST(FunctionNaturalDomain, SchoolFunctionsAgreeWithAComputerAlgebraSystem) {
  const json::Value table = test::case_table("function_natural_domains.json");
  // Guards against a truncated table, with which the loop would pass after checking little or
  // nothing.
  ASSERT_GE(table.size(), 30u);
  for (const json::Value& row : table) {
    const std::string notation = row[0].get<std::string>();
    const std::string expected = row[1].get<std::string>();
    auto budget = algebra::Budget::default_();
    const auto got = authored_domain(typed(notation), "x", budget);
    ASSERT_TRUE(got) << notation << ": " << got.error().message;
    // The first check rules out an error, this one an absent answer; both must hold before the
    // double dereference below.
    ASSERT_TRUE(*got) << notation << " has no natural domain";
    std::string why;
    EXPECT_TRUE(same_set(**got, typed_domain(expected), why)) << notation << ": " << why;
  }
}

}  // namespace
}  // namespace lumaro::functions::natural_domain_tests
