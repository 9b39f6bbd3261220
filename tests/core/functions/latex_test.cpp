/*
 * Fixes the exact LaTeX text of expression trees and real domains, down to spaces and brackets.
 * Trees go through expect_all and domains through a loop of their own, because they are printed by
 * different functions. The tests of forms, inverses and level roots compare the same kind of text,
 * so a change of format shows up there as well.
 */
#include "core/functions/latex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

using expression::latex;

struct Row {
  Expr tree;
  std::string want;
};

// The JSON of the tree names the failing row. The LaTeX alone would not do, since different trees
// can print alike: f:x and x both give "x".
void expect_all(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(latex(row.tree), row.want) << json::to_text(row.tree);
}

TEST(FunctionLatex, EveryVariant) {
  const Expr x = sym("x");
  // Names lose everything up to the last colon, so a:b:c prints as c. Sums and negations are
  // bracketed as factors or bases, but a negative rational is not. Only the elementary abs and
  // sqrt get bars and a root sign; a FunctionCall with the same name may be some other function
  // and prints with its plain name.
  expect_all({
      {num("1", "2"), R"(\frac{1}{2})"},
      {num("-3", "4"), R"(-\frac{3}{4})"},
      {num("-5"), "-5"},
      {Expr::zero(), "0"},
      {approx(q("3", "2"), q("1", "100")), R"(\frac{3}{2}\; (\mathrm{approx.},\;\pm \frac{1}{100}))"},
      {pi(), R"(\pi)"},
      {Expr::E{}, "e"},
      {sym("f:x"), "x"},
      {sym("a:b:c"), "c"},
      {sym("t:"), ""},
      {sym("plain"), "plain"},
      {neg(x), R"(-\left(x\right))"},
      {add(sym("f:x"), num("1")), "x + 1"},
      {add(x, neg(sym("y"))), R"(x + -\left(y\right))"},
      {mul(add(x, num("1")), x), R"(\left(x + 1\right) \cdot x)"},
      {mul(neg(x), x), R"(\left(-\left(x\right)\right) \cdot x)"},
      {mul(num("2"), num("-1", "2")), R"(2 \cdot -\frac{1}{2})"},
      {mul(mul(x, x), div(x, x)), R"(x \cdot x \cdot \frac{x}{x})"},
      {div(add(x, num("1")), x), R"(\frac{x + 1}{x})"},
      {ipow(add(x, num("1")), -2), R"(\left(x + 1\right)^{-2})"},
      {ipow(div(num("1"), x), 2), R"(\frac{1}{x}^{2})"},
      {neg(ipow(x, 2)), R"(-\left(x^{2}\right))"},
      {Expr::PositiveRealPower{neg(x), add(x, pi())}, R"(\left(-\left(x\right)\right)^{x + \pi})"},
      {elementary("sin", x), R"(\operatorname{sin}\left(x\right))"},
      {elementary("abs", x), R"(\left|x\right|)"},
      {elementary("sqrt", x), R"(\sqrt{x})"},
      {elementary("f:ln", x), R"(\operatorname{ln}\left(x\right))"},
      {Expr::FunctionCall{"g:f", x}, R"(\operatorname{f}\left(x\right))"},
      {Expr::FunctionCall{"abs", x}, R"(\operatorname{abs}\left(x\right))"},
      {Expr::FunctionCall{"sqrt", x}, R"(\operatorname{sqrt}\left(x\right))"},
      {piecewise({}), R"(\begin{cases}\end{cases})"},
      {piecewise({Piece{"f:x", RealDomain::all(), x}}), R"(\begin{cases}x & x\in \mathbb{R}\end{cases})"},
      {piecewise({Piece{"x", between(std::nullopt, num("0"), false, true), neg(x)},
                  Piece{"x", between(num("0"), std::nullopt, false, false), x}}),
       R"(\begin{cases}-\left(x\right) & x\in (-\infty,0]\\x & x\in (0,\infty)\end{cases})"},
      {Expr::Applied{"f:t", add(x, num("1")), elementary("sqrt", sym("f:t")), between(num("0"), std::nullopt, true, false)},
       R"(\left.\left(\sqrt{t}\right)\right|_{t=x + 1\,\in [0,\infty)})"},
      {Expr::restricted(div(num("1"), x), x, between(num("0"), std::nullopt, false, false)),
       R"(\left.\left(\frac{1}{x}\right)\right|_{x\in (0,\infty)})"},
  });
}

TEST(FunctionLatex, Domains) {
  // Two rays that meet at 0 and together cover the whole line. They print as a union, since
  // touching intervals are not merged into one.
  RealDomain split;
  // The helper between returns a domain with a single interval, which is taken out here to build
  // domains with several.
  split.intervals = {between(std::nullopt, num("0"), false, true).intervals[0],
                     between(num("0"), std::nullopt, false, false).intervals[0]};
  RealDomain full;
  full.intervals = {between(num("0"), num("1"), true, false).intervals[0],
                    between(num("2"), std::nullopt, false, false).intervals[0]};
  // The printed order is fixed: intervals first, then all excluded points in one set, then a
  // separate set for each periodic exclusion, written as offset + n(period).
  full.excluded_points = {num("3"), num("5")};
  full.periodic_exclusions = {PeriodicExclusion{num("1", "2"), pi()}, PeriodicExclusion{Expr::zero(), num("2")}};
  // Without intervals the domain is empty whatever points it excludes, and prints like
  // RealDomain{}. The whole line needs the unbounded interval that all() holds.
  RealDomain only_points;
  only_points.excluded_points = {num("1")};
  struct DomainRow {
    RealDomain domain;
    std::string want;
  };
  const std::vector<DomainRow> rows = {
      {RealDomain::all(), R"(\mathbb{R})"},
      {split, R"((-\infty,0]\cup (0,\infty))"},
      {RealDomain{}, R"(\varnothing)"},
      {only_points, R"(\varnothing)"},
      {full,
       R"([0,1)\cup (2,\infty)\setminus\{3,5\}\setminus\{\frac{1}{2}+n(\pi):n\in\mathbb{Z}\}\setminus\{0+n(2):n\in\mathbb{Z}\})"},
      {between(num("-1"), num("1"), true, true), "[-1,1]"},
  };
  for (const DomainRow& row : rows) EXPECT_EQ(row.domain.latex(), row.want) << json::to_text(row.domain);
}

}  // namespace
}  // namespace lumaro::functions::testing
