// Comparing periodic answers by residues and within intervals. Every Periodic
// witness is checked here against both lines with floating arithmetic of the
// test's own: the named angle must satisfy the line the witness names and not
// the other.
#include <cmath>

#include <gtest/gtest.h>

#include "core/lines/lines_periodic.hpp"
#include "core/algebra/rewrite.hpp"
#include "tests/core/algebra/trees.hpp"
#include "tests/core/algebra/witness.hpp"

namespace lumaro::algebra::lines::periodic {
namespace {

using trees::q;
using witness::line;

// left − right with x and the letter k given; tangents as sine over cosine.
std::optional<double> difference_at(const scalar::Related& r, double x, double k) {
  auto tangents = [](const Expr& node) -> std::optional<Expr> {
    const auto* f = std::get_if<Expr::Real>(&node);
    if (f == nullptr || f->function != "tg") return std::nullopt;
    return Expr{Expr::Divide{Expr{Expr::Real{"sen", *f->argument}}, Expr{Expr::Real{"cos", *f->argument}}}};
  };
  const std::map<std::string, double> at{{"s:x", x}, {"s:k", k}};
  auto left = witness::approx(map_expr(r.left, tangents), at);
  auto right = witness::approx(map_expr(r.right, tangents), at);
  if (!left || !right) return std::nullopt;
  return *left - *right;
}

// Whether the angle (in half-turns) satisfies a line of equations joined by
// "or": a relation in k holds when the k that solves it (the relation is
// linear in k) is an integer.
bool satisfies(const ScalarItem& item, const Rational& angle, bool degrees) {
  const double x = angle.approximate() * (degrees ? 180.0 : M_PI);
  std::vector<scalar::Related> relations;
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) relations.push_back({r->operator_, r->left, r->right});
  if (const auto* j = std::get_if<ScalarItem::Joined>(&item)) relations = j->relations;
  for (const scalar::Related& r : relations) {
    auto d0 = difference_at(r, x, 0);
    auto d1 = difference_at(r, x, 1);
    if (!d0 || !d1) continue;
    const double slope = *d1 - *d0;
    if (std::fabs(slope) < 1e-12) {
      if (std::fabs(*d0) < 1e-9) return true;
      continue;
    }
    const double k = -*d0 / slope;
    if (std::fabs(k - std::round(k)) < 1e-9) return true;
  }
  return false;
}

// Checks a Differs with a Periodic witness naming `angle`, and substitutes it
// into both lines.
void expect_periodic(const ScalarItem& first, const ScalarItem& second, const std::optional<Compared>& got,
                     const Rational& angle, bool first_holds, bool degrees,
                     const std::optional<std::string>& interval = std::nullopt) {
  ASSERT_TRUE(got);
  const auto* differs = std::get_if<Compared::Differs>(&*got);
  ASSERT_NE(differs, nullptr);
  const auto* periodic = std::get_if<Shown::Periodic>(&*differs->witness);
  ASSERT_NE(periodic, nullptr);
  EXPECT_EQ(periodic->letter, "s:x");
  EXPECT_EQ(periodic->value, angle_latex(angle, degrees));
  EXPECT_EQ(periodic->first, first_holds);
  EXPECT_EQ(periodic->interval, interval);
  const ScalarItem& holding = first_holds ? first : second;
  const ScalarItem& other = first_holds ? second : first;
  EXPECT_TRUE(satisfies(holding, angle, degrees)) << periodic->value;
  if (!interval) {
    EXPECT_FALSE(satisfies(other, angle, degrees)) << periodic->value;
    return;
  }
  // A value written outside the interval: the other line's members there
  // cannot hold it, since they lie inside.
  auto w = within_of(*interval);
  ASSERT_TRUE(w);
  const bool inside = (angle > w->low || (angle == w->low && w->low_closed)) &&
                      (angle < w->high || (angle == w->high && w->high_closed));
  EXPECT_FALSE(inside) << periodic->value;
}

std::optional<Compared> compared(const ScalarItem& a, const ScalarItem& b) {
  Budget budget = Budget::default_();
  return compare(a, b, budget);
}

TEST(PeriodicCompare, TwoWritingsOfOneSetAreTheSame) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"x = -\\pi/6 + 2k\\pi", "x = 11\\pi/6 + 2k\\pi"},
      {"sen(x) = 1/2", "x = \\pi/6 + 2k\\pi \\lor x = 5\\pi/6 + 2k\\pi"},
      {"sen(x) = 0", "x = k\\pi"},
      {"x = 2k\\pi \\lor x = \\pi + 2k\\pi", "x = n\\pi"},
      {"cos(x) = 0", "x = \\pi/2 + k\\pi"},
      {"x = 30 + 360k \\lor x = 150 + 360k", "sen(x) = 1/2"},
      {"tg(2x) = 1", "x = \\pi/8 + k\\pi/2"},
      {"2cos(x) + \\sqrt{3} = 0", "x = 5\\pi/6 + 2k\\pi \\lor x = -5\\pi/6 + 2k\\pi"},
      {"x = \\pi/3 + 2k\\pi/3", "x = \\pi/3 + 2k\\pi \\lor x = \\pi + 2k\\pi \\lor x = 5\\pi/3 + 2k\\pi"},
  };
  for (const auto& [a, b] : cases) {
    auto got = compared(line(a), line(b));
    ASSERT_TRUE(got) << a << " | " << b;
    EXPECT_EQ(*got, Compared::same()) << a << " | " << b;
  }
}

TEST(PeriodicCompare, DifferentSetsNameTheLeastAngleInOneOnly) {
  struct Case {
    std::string_view first, second;
    Rational angle;
    bool first_holds;
    bool degrees;
  };
  const Case cases[] = {
      {"x = \\pi/6 + 2k\\pi \\lor x = 5\\pi/6 + 2k\\pi", "x = \\pi/6 + k\\pi", q(5, 6), true, false},
      {"cos(x) = 0", "x = \\pi/2 + 2k\\pi", q(3, 2), true, false},
      {"x = \\pi/2 + 2k\\pi", "cos(x) = 0", q(3, 2), false, false},
      {"sen(x) = 1/2", "x = \\pi/6 + 2k\\pi", q(5, 6), true, false},
      {"x = 30 + 360k", "x = 30 + 180k", q(7, 6), false, true},
      {"tg(x) = \\sqrt{3}", "tg(x) = \\sqrt{3}/3", q(1, 6), false, false},
      // Mixed: a family against the single values of its first turns.
      {"x = \\pi/2 + k\\pi", "x = 3\\pi/2 \\lor x = 5\\pi/2", q(1, 2), true, false},
      {"x = 3\\pi/2 \\lor x = 5\\pi/2", "x = \\pi/2 + k\\pi", q(1, 2), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " | " + std::string(c.second));
    const ScalarItem a = line(c.first);
    const ScalarItem b = line(c.second);
    expect_periodic(a, b, compared(a, b), c.angle, c.first_holds, c.degrees);
  }
}

TEST(PeriodicCompare, OutsideItsKindOrBeyondItsLimits) {
  // Not periodic, two unknowns, a family against all its members of three
  // turns: no periodic verdict.
  const std::pair<std::string_view, std::string_view> absent[] = {
      {"x = 0", "x = \\pi"},
      {"x = \\pi/6 + 2k\\pi", "y = \\pi/6 + 2k\\pi"},
      {"x = \\pi/2 + k\\pi", "x = \\pi/2 \\lor x = 3\\pi/2 \\lor x = 5\\pi/2"},
      {"x^2 = 1", "x = 1 + 2k\\pi"},
  };
  for (const auto& [a, b] : absent) EXPECT_EQ(compared(line(a), line(b)), std::nullopt) << a << " | " << b;

  // A family with more than 720 residues in the common period.
  EXPECT_EQ(compared(line("x = k\\pi/500"), line("x = 2k\\pi")), Compared::unavailable("computation_limit"));
}

TEST(PeriodicCompare, Residues) {
  auto r = residues({Family{q(1, 6), q(2)}, Family{q(1, 6), q(1)}, Family{q(3), q(0)}}, q(2));
  ASSERT_TRUE(r);
  std::vector<Rational> periodic;
  for (const auto& [key, value] : r->first) periodic.push_back(value);
  EXPECT_EQ(periodic, (std::vector{q(1, 6), q(7, 6)}));
  EXPECT_EQ(r->second.size(), 1u);
  EXPECT_EQ(r->second.begin()->first, "3");
  EXPECT_EQ(least(r->first, {}), q(1, 6));
  EXPECT_EQ(least(r->first, r->first), std::nullopt);
  EXPECT_EQ(gcd(12, -18), 6);
  EXPECT_EQ(gcd(-5, 0), 5);
}

TEST(PeriodicWithin, ReadsIntervalTexts) {
  struct Case {
    std::string_view text;
    std::optional<Within> want;
  };
  const Case cases[] = {
      {"x \\in \\left[0, 2\\pi\\right]", Within{q(0), q(2), true, true, false}},
      // Any white space around the parts is dropped, a non-breaking space too.
      {"\u00A0x\u00A0\\in [0,\u2003 2\\pi]\u00A0", Within{q(0), q(2), true, true, false}},
      {"]0;\u00A0180^\\circ\u202F[", Within{q(0), q(1), false, false, true}},
      {"]0;180^\\circ[", Within{q(0), q(1), false, false, true}},
      {"]0; 22,5^\\circ[", Within{q(0), q(1, 8), false, false, true}},
      {"θ ∈ [-\\pi/2, \\pi)", Within{q(-1, 2), q(1), true, false, false}},
      {"[0, \\infty[", std::nullopt},
      {"2x \\in [0, \\pi]", std::nullopt},
      {"[0,", std::nullopt},
      {"[", std::nullopt},
      {"[\\pi, 0]", std::nullopt},
      {"[0, 360]", std::nullopt},
      {"{0, \\pi}", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(within_of(c.text), c.want) << c.text;
}

TEST(PeriodicWithin, WritesAnglesAndIntervals) {
  const std::pair<Rational, std::string_view> radians[] = {
      {q(0), "0"}, {q(1, 6), "\\frac{\\pi}{6}"}, {q(-2, 3), "-\\frac{2\\pi}{3}"}, {q(2), "2\\pi"}, {q(-1), "-\\pi"}};
  for (const auto& [value, text] : radians) EXPECT_EQ(angle_latex(value, false), text);
  EXPECT_EQ(angle_latex(q(1, 2), true), "90^\\circ");
  EXPECT_EQ(angle_latex(q(1, 8), true), "\\frac{45}{2}^\\circ");

  const Within open{q(0), q(2), false, false, false};
  EXPECT_EQ(open.latex(notation::Notation::portuguese()), "]0, 2\\pi[");
  EXPECT_EQ(open.latex(*notation::Notation::row("en")), "(0, 2\\pi)");
  EXPECT_EQ((Within{q(0), q(1), true, false, true}).latex(*notation::Notation::row("fr")), "[0^\\circ ; 180^\\circ[");
}

TEST(PeriodicWithin, ComparesTheMembersInsideTheInterval) {
  const notation::Notation& pt = notation::Notation::portuguese();
  auto within = [&](std::string_view a, std::string_view b, std::string_view interval) {
    Budget budget = Budget::default_();
    return compare_within(line(a), line(b), *within_of(interval), pt, budget);
  };
  // Different everywhere, equal on the interval.
  EXPECT_EQ(within("sen(x) = 1/2", "x = \\pi/6 \\lor x = 5\\pi/6", "[0, 2\\pi]"), Compared::same());
  // The family's members on the open ends are not listed.
  EXPECT_EQ(within("x = k\\pi", "x = \\pi", "]0, 2\\pi["), Compared::same());

  {
    const ScalarItem a = line("sen(x) = 1/2");
    const ScalarItem b = line("x = \\pi/6");
    expect_periodic(a, b, within("sen(x) = 1/2", "x = \\pi/6", "[0, 2\\pi]"), q(5, 6), true, false);
  }
  {
    // A single value written outside the interval is named with the interval.
    const ScalarItem a = line("x = \\pi/6 \\lor x = 5\\pi/6 \\lor x = 13\\pi/6");
    const ScalarItem b = line("sen(x) = 1/2");
    expect_periodic(a, b, within("x = \\pi/6 \\lor x = 5\\pi/6 \\lor x = 13\\pi/6", "sen(x) = 1/2", "[0, 2\\pi]"),
                    q(13, 6), true, false, "[0, 2\\pi]");
  }
  {
    // An open end: π is outside ]0, π[, so it is named with the interval.
    const ScalarItem a = line("x = \\pi/2 \\lor x = \\pi");
    const ScalarItem b = line("cos(x) = 0");
    expect_periodic(a, b, within("x = \\pi/2 \\lor x = \\pi", "cos(x) = 0", "]0, \\pi["), q(1), true, false, "]0, \\pi[");
  }
  {
    // Degrees come from the lines or from the interval.
    const ScalarItem a = line("x = 30 + 360k");
    const ScalarItem b = line("x = 30 + 180k");
    expect_periodic(a, b, within("x = 30 + 360k", "x = 30 + 180k", "[0^\\circ, 360^\\circ]"), q(7, 6), false, true);
  }
  // Not periodic lines: no verdict; an interval of more than 720 members: the
  // limit.
  EXPECT_EQ(within("x = 0", "x = \\pi", "[0, 2\\pi]"), std::nullopt);
  EXPECT_EQ(within("x = k\\pi/1000", "x = 0", "[0, 2\\pi]"), Compared::unavailable("computation_limit"));
}

}  // namespace
}  // namespace lumaro::algebra::lines::periodic
