/*
 * Checks the expression tree as a plain value: what its builders simplify, which children, symbols
 * and approximations it reports, how substitution and nominal values rebuild it, and how it
 * compares and copies. In the builder table the result of a builder is set against a tree put
 * together with the helpers of trees.hpp, which keep nodes such as a double negation as given.
 * Equality is structural, so a builder that simplifies too much or too little fails even when both
 * trees have the same value.
 */
#include "core/functions/expression.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::testing {
namespace {

// One comparison of two whole trees. The name is there for the failure message only and takes no
// part in the check.
struct Case {
  std::string name;
  Expr got;
  Expr want;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong row. The rows
// share a single source line, so the streamed name is what tells them apart.
void expect_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// Units go only where nothing else is lost: a rational 0 in a sum, a rational 1 as factor or
// divisor, and a pair of negations. Folding 0 * x to 0 would drop the symbol x and also the inputs
// where a larger operand is undefined, so that product stays, as do 0 / x and x / 0.
TEST(FunctionExpression, BuildersDropOnlyTheRationalUnits) {
  const Expr x = sym("x");
  // Has the centre 1 and the tolerance 1/1000. Dropping it as a factor would lose the tolerance,
  // so it must not count as a unit.
  const Expr one_approx = approx(q("1"), q("1", "1000"));
  // Powers keep the exponents 0, 1 and 5000 as written, since pow builds a node and does not
  // expand it. Only rational does arithmetic: 2/4 is stored as 1/2, 0/7 as zero, and -3/6 as -1/2
  // with the sign in the numerator.
  expect_all({
      {"0 + 0 is the right zero", Expr::plus(Expr::zero(), Expr::zero()), Expr::zero()},
      {"x + 0", Expr::plus(x, Expr::zero()), x},
      {"0 + x", Expr::plus(Expr::zero(), x), x},
      {"2 + 3 is not folded", Expr::plus(num("2"), num("3")), add(num("2"), num("3"))},
      {"1 * 1", Expr::times(Expr::one(), Expr::one()), Expr::one()},
      {"1 * x", Expr::times(Expr::one(), x), x},
      {"x * 1", Expr::times(x, Expr::one()), x},
      {"0 * x stays", Expr::times(Expr::zero(), x), mul(Expr::zero(), x)},
      {"x * approximate 1 stays", Expr::times(x, one_approx), mul(x, one_approx)},
      {"x / 1", Expr::over(x, Expr::one()), x},
      {"0 / x stays", Expr::over(Expr::zero(), x), div(Expr::zero(), x)},
      {"x / 0 stays", Expr::over(x, Expr::zero()), div(x, Expr::zero())},
      {"-0", Expr::negative(Expr::zero()), Expr::zero()},
      {"--x", Expr::negative(Expr::negative(x)), x},
      {"-3 is a negation", Expr::negative(num("3")), neg(num("3"))},
      {"x^0", Expr::pow(x, 0), ipow(x, 0)},
      {"x^1", Expr::pow(x, 1), ipow(x, 1)},
      {"x^5000 builds", Expr::pow(x, 5000), ipow(x, 5000)},
      {"2/4", Expr::rational(2, 4), num("1", "2")},
      {"0/7", Expr::rational(0, 7), Expr::zero()},
      {"-3/6", Expr::rational(-3, 6), num("-1", "2")},
      {"call keeps any name", Expr::call("Sin", x), elementary("Sin", x)},
      {"restricted", Expr::restricted(x, x, RealDomain::all()),
       Expr::Restricted{x, x, RealDomain::all()}},
  });
}

// is_one looks at the node and does not evaluate the tree. 7/7 is still a single rational equal to
// 1, while --1 and the quotient 1 / 1 are worth one but are negation and division nodes.
TEST(FunctionExpression, OnlyTheRationalOneIsOne) {
  EXPECT_TRUE(Expr::one().is_one());
  EXPECT_TRUE(num("7", "7").is_one());
  EXPECT_FALSE(approx(q("1"), q("1", "100")).is_one());
  EXPECT_FALSE(neg(neg(Expr::one())).is_one());
  EXPECT_FALSE(div(Expr::one(), Expr::one()).is_one());
  EXPECT_FALSE(Expr::zero().is_one());
}

// The order is that of the operands, not of the names: base before exponent, argument before body,
// numerator before denominator, and case values in case order. The rows that list b before a would
// fail if the children were sorted.
TEST(FunctionExpression, ChildrenInWalkingOrder) {
  const Expr a = sym("a"), b = sym("b");
  // std::get throws if a child is not a symbol, so this fits only nodes whose direct children are
  // all symbols. The ids are copied out as strings because the pointers lead into e, which is
  // often a temporary.
  const auto ids = [](const Expr& e) {
    std::vector<std::string> out;
    for (const Expr* child : e.children()) out.push_back(std::get<Expr::Symbol>(*child).id);
    return out;
  };
  using V = std::vector<std::string>;
  // The parentheses around V{...} are needed because the preprocessor does not treat braces as
  // grouping: without them the comma in the list would split the macro's arguments.
  EXPECT_EQ(ids(Expr::PositiveRealPower{a, b}), (V{"a", "b"}));
  EXPECT_EQ(ids(Expr::Applied{"x", a, b, RealDomain::all()}), (V{"a", "b"}));
  EXPECT_EQ(ids(Expr::Restricted{a, b, RealDomain::all()}), (V{"a", "b"}));
  EXPECT_EQ(ids(piecewise({Piece{"x", RealDomain::all(), b}, Piece{"x", RealDomain::all(), a}})), (V{"b", "a"}));
  EXPECT_EQ(ids(div(b, a)), (V{"b", "a"}));
  // Domains are not children, even when they hold symbols.
  EXPECT_EQ(ids(Expr::Restricted{a, b, between(sym("c"), std::nullopt)}), (V{"a", "b"}));
  EXPECT_TRUE(pi().children().empty());
}

// An Applied node binds its name in the body only. With the body x + z, the argument y gives y and
// z; with the argument x the answer has x again, because that x stands outside the binding.
TEST(FunctionExpression, FreeSymbols) {
  using S = std::set<std::string>;
  const Expr body = add(sym("x"), sym("z"));
  EXPECT_EQ((Expr(Expr::Applied{"x", sym("y"), body, RealDomain::all()}).symbols()), (S{"y", "z"}));
  EXPECT_EQ((Expr(Expr::Applied{"x", sym("x"), body, RealDomain::all()}).symbols()), (S{"x", "z"}));
  // The argument name of a case is not reported by itself: both cases are named x, but their
  // values are constants.
  EXPECT_EQ(piecewise({Piece{"x", RealDomain::all(), num("1")}, Piece{"x", RealDomain::all(), num("2")}}).symbols(),
            S{});
  EXPECT_EQ(add(mul(sym("ba"), sym("b")), add(sym("a"), sym("b"))).symbols(), (S{"a", "b", "ba"}));
  // A domain's symbols are not free symbols of the tree.
  EXPECT_EQ(Expr::restricted(sym("x"), sym("x"), between(sym("k"), std::nullopt)).symbols(), S{"x"});
}

// The search follows children() and so misses a measured domain end. A false answer therefore does
// not mean that nominal() would leave the tree unchanged, since nominal() does go into domains.
TEST(FunctionExpression, ApproximationsAmongChildrenOnly) {
  const Expr m = approx(q("1", "3"), q("1", "100"));
  EXPECT_TRUE(m.has_approximation());
  EXPECT_TRUE(add(sym("x"), mul(num("2"), m)).has_approximation());
  EXPECT_FALSE(add(sym("x"), pi()).has_approximation());
  EXPECT_FALSE(Expr::restricted(sym("x"), sym("x"), between(m, std::nullopt)).has_approximation());
}

// Each node is rebuilt with the simplifying builders after its children are replaced. So x + y
// with x = 0 becomes y, while x / y with x = 0 stays 0 / y, because over does not fold a zero
// numerator.
TEST(FunctionExpression, SubstituteRebuildsWithTheBuilders) {
  const Expr x = sym("x"), y = sym("y");
  const RealDomain unit = between(num("0"), num("1"));
  const RealDomain around_x = between(x, std::nullopt);
  // The first case is named x and the second w. Replacing x by the symbol t can rename the first
  // argument too, but the number 2 cannot serve as a name, so then the argument stays x and only
  // the value changes.
  const auto cases = [&](const Expr& v) {
    return piecewise({Piece{"x", unit, v}, Piece{"w", unit, num("3")}});
  };
  struct Row {
    std::string name;
    Expr tree;
    // The bindings apply at once, not one after another: x to y together with y to 2 turns x + y
    // into y + 2, not 2 + 2.
    expression::Bindings with;
    Expr want;
  };
  // In the Applied rows a replacement for x reaches the argument but not the body, where x is
  // bound: x * 2 at x becomes x * 2 at 5. Other symbols, such as y, are replaced in both places.
  const std::vector<Row> rows = {
      {"x + y, x = 0", add(x, y), {{"x", Expr::zero()}}, y},
      {"x * y, x = 1", mul(x, y), {{"x", Expr::one()}}, y},
      {"-x, x = 0", neg(x), {{"x", Expr::zero()}}, Expr::zero()},
      {"-x, x = -y", neg(x), {{"x", neg(y)}}, y},
      {"x / y, x = 0", div(x, y), {{"x", Expr::zero()}}, div(Expr::zero(), y)},
      {"y / x, x = 0", div(y, x), {{"x", Expr::zero()}}, div(y, Expr::zero())},
      {"replacement not substituted again", add(x, y), {{"x", y}, {"y", num("2")}}, add(y, num("2"))},
      {"function names stay", Expr::FunctionCall{"x", x}, {{"x", num("5")}}, Expr::FunctionCall{"x", num("5")}},
      {"elementary call", elementary("sin", x), {{"x", pi()}}, elementary("sin", pi())},
      {"powers", Expr::PositiveRealPower{ipow(x, 2), x}, {{"x", y}}, Expr::PositiveRealPower{ipow(y, 2), y}},
      {"applied body keeps its binding",
       Expr::Applied{"x", x, mul(x, num("2")), RealDomain::all()},
       {{"x", num("5")}},
       Expr::Applied{"x", num("5"), mul(x, num("2")), RealDomain::all()}},
      {"applied body sees other symbols",
       Expr::Applied{"x", y, mul(x, y), RealDomain::all()},
       {{"y", num("5")}},
       Expr::Applied{"x", num("5"), mul(x, num("5")), RealDomain::all()}},
      {"case argument renamed to a symbol", cases(x), {{"x", sym("t")}},
       piecewise({Piece{"t", unit, sym("t")}, Piece{"w", unit, num("3")}})},
      {"case argument kept for a value", cases(x), {{"x", num("2")}},
       piecewise({Piece{"x", unit, num("2")}, Piece{"w", unit, num("3")}})},
      {"domains are copied as they are", Expr::restricted(x, x, around_x), {{"x", y}},
       Expr::restricted(y, y, around_x)},
      {"applied domain too", Expr::Applied{"t", x, sym("t"), around_x}, {{"x", y}},
       Expr::Applied{"t", y, sym("t"), around_x}},
  };
  for (const Row& row : rows) EXPECT_EQ(row.tree.substitute(row.with), row.want) << row.name;
}

TEST(FunctionExpression, NominalReplacesMeasurementsEverywhere) {
  const Expr m = approx(q("1", "3"), q("1", "100"));
  const Expr third = num("1", "3");
  EXPECT_EQ(m.nominal(), third);
  EXPECT_EQ(add(m, sym("x")).nominal(), add(third, sym("x")));
  const Expr plain = add(ipow(sym("x"), 2), elementary("sin", pi()));
  EXPECT_EQ(plain.nominal(), plain);

  // Inside the domains of cases, applied and restricted nodes, and in periodic
  // exclusions and excluded points.
  RealDomain measured = between(m, std::nullopt, true, false);
  measured.excluded_points.push_back(m);
  measured.periodic_exclusions.push_back(PeriodicExclusion{m, pi()});
  RealDomain exact = between(third, std::nullopt, true, false);
  exact.excluded_points.push_back(third);
  exact.periodic_exclusions.push_back(PeriodicExclusion{third, pi()});
  // Puts the same value and domain into a piecewise, an applied and a restricted node, so one
  // comparison covers all three kinds.
  const auto tree = [](const Expr& v, const RealDomain& d) {
    return add(piecewise({Piece{"x", d, v}}),
               add(Expr::Applied{"t", v, sym("t"), d}, Expr::restricted(v, sym("x"), d)));
  };
  const Expr nominal = tree(m, measured).nominal();
  EXPECT_EQ(nominal, tree(third, exact));
  // This looks at children only; the equality above is what proves that the domains were replaced
  // as well.
  EXPECT_FALSE(nominal.has_approximation());
}

TEST(FunctionExpression, EqualityIsStructuralAndCopiesAreDeep) {
  const Expr a = sym("a"), b = sym("b");
  EXPECT_NE(add(a, b), add(b, a));
  EXPECT_NE(neg(num("3")), num("-3"));
  EXPECT_NE(Expr::rational(1, 2), approx(q("1", "2"), q("1", "100")));
  const RealDomain d = between(num("0"), num("1"));
  EXPECT_NE(piecewise({Piece{"x", d, a}, Piece{"x", RealDomain::all(), b}}),
            piecewise({Piece{"x", RealDomain::all(), b}, Piece{"x", d, a}}));
  EXPECT_NE(between(num("0"), num("1")), between(num("0"), num("1"), true, false));

  Expr original = add(mul(a, b), Expr::restricted(a, b, d));
  Expr copy = original;
  EXPECT_EQ(copy, original);
  // Changing the copy's leaves leaves the original alone.
  std::get<Expr::Symbol>(*std::get<Expr::Multiply>(*std::get<Expr::Add>(copy).left).left).id = "z";
  EXPECT_NE(copy, original);
  EXPECT_EQ(std::get<Expr::Symbol>(*std::get<Expr::Multiply>(*std::get<Expr::Add>(original).left).left).id, "a");
}

TEST(FunctionExpression, DomainRecords) {
  EXPECT_EQ(RealDomain::all(), between(std::nullopt, std::nullopt, false, false));
  // Built without checks: reversed ends, closed infinite end.
  const RealDomain odd = between(num("2"), num("1"), true, true);
  EXPECT_EQ(odd.intervals.size(), 1u);
  EXPECT_TRUE(between(std::nullopt, num("1"), true, false).intervals[0].lower_closed);
  // Both domains describe the same set of numbers, but equality compares the records, so the order
  // of the intervals counts.
  RealDomain two;
  two.intervals = {between(num("0"), num("1")).intervals[0], between(num("2"), num("3")).intervals[0]};
  RealDomain swapped;
  swapped.intervals = {two.intervals[1], two.intervals[0]};
  EXPECT_NE(two, swapped);
  const RealDomain copy = two;
  EXPECT_EQ(copy, two);
  // The first star opens the optional end and the second its box, so this compares the addresses
  // of the two nodes: equal values, separate storage.
  EXPECT_NE(&**copy.intervals[0].lower, &**two.intervals[0].lower);
}

}  // namespace
}  // namespace lumaro::functions::testing
