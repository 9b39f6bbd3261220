// Expression builders and exact readers: their output shapes are contract.
#include "core/slips/build.hpp"

#include <gtest/gtest.h>

#include "tests/core/slips/support.hpp"

namespace lumaro::slips {
namespace {

using namespace testing;

// One row of a table: `what` labels a failure, and both expressions are built before any
// comparison runs.
struct ShapeCase {
  const char* what;
  Expr got;
  Expr want;
};

// Compares the two trees through shape(), so a row pins structure and not value: 2+3 and 5 are
// different results here. EXPECT_EQ doesn't stop the loop, so one run reports each failing row
// under its label.
void check(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) EXPECT_EQ(shape(c.got), shape(c.want)) << c.what;
}

TEST(SlipBuilders, SumsProductsAndNumbers) {
  const Expr a = sym("s:a"), b = sym("s:b"), c = sym("s:c"), d = sym("s:d");
  // sum and product splice in direct children of their own kind, one level deep, and do no
  // arithmetic: 2 and 3 stay 2+3, and a factor 0 stays in the product. A list of one gives back
  // that element without a wrapper. term puts the minus outermost and the denominator under the
  // whole product, so -3/2 with x becomes -((3x)/2); a coefficient of 1 isn't written, but 0 is.
  check({
      {"empty sum", sum({}), num(0)},
      {"empty product", product({}), num(1)},
      {"one sum element", sum({add(a, b)}), add(a, b)},
      {"one product element", product({mul(a, b)}), mul(a, b)},
      {"sum splices one level", sum({add(a, b), c}), add(a, b, c)},
      {"only one level", sum({a, add(b, add(c, d))}), add(a, b, add(c, d))},
      {"no folding", sum({num(2), num(3)}), add(num(2), num(3))},
      {"product keeps 0", product({num(0), mul(a, b)}), mul(num(0), a, b)},
      {"num 0", num(q(0)), num(0)},
      {"num -1/2", slips::num(q(-1, 2)), neg(frac(1, 2))},
      {"num 3/4", slips::num(q(3, 4)), frac(3, 4)},
      {"term x", term(q(1), 1, "s:x"), x()},
      {"term -x^2", term(q(-1), 2, "s:x"), neg(pow(x(), 2))},
      {"term 0x", term(q(0), 1, "s:x"), mul(num(0), x())},
      {"term 5", term(q(5), 0, "s:x"), num(5)},
      {"term no letter", term(q(5), 3, ""), num(5)},
      {"term 3/2 x", term(q(3, 2), 1, "s:x"), div(mul(num(3), x()), num(2))},
      {"term 1/2 x^2", term(q(1, 2), 2, "s:x"), div(pow(x(), 2), num(2))},
      {"term -3/2 x", term(q(-3, 2), 1, "s:x"), neg(div(mul(num(3), x()), num(2)))},
      {"term x^-1", term(q(2), -1, "s:x"), mul(num(2), pow(x(), -1))},
      {"negate unwraps", negate(neg(x())), x()},
      {"negate wraps", negate(x()), neg(x())},
      {"negate one level", negate(neg(neg(x()))), neg(x())},
  });
  EXPECT_EQ(rat(-7), q(-7));
  // The magnitude 9223372036854775808 doesn't fit in int64_t, so a conversion that negated the
  // value first would overflow. The decimal string pins the exact result.
  EXPECT_EQ(rat(INT64_MIN), q("-9223372036854775808"));
  EXPECT_EQ(terms(add(x(), num(1))).size(), 2u);
  // An expression that isn't a sum comes back as its own first term, so callers can loop over
  // terms() without a special case.
  EXPECT_EQ(shape(terms(mul(x(), num(2))).front()), shape(mul(x(), num(2))));
  EXPECT_EQ(shape(relation(x(), num(2))), shape(eq(x(), num(2))));
}

TEST(SlipBuilders, ScalingAndTimes) {
  // scale merges the factor into a leading number or numeric denominator. Half of x/4 gives x/8,
  // and 8 of y/4 gives 2y because 8/4 is whole; 2 of y/4 stays (2y)/4, unreduced. A sum stays
  // bracketed under scale, while scale_member multiplies each term. times moves a number to the
  // front, so y times 2 reads 2y.
  check({
      {"sum bracketed", scale(q(2), add(x(), num(1)), "s:x"), mul(num(2), add(x(), num(1)))},
      {"member distributed", scale_member(q(2), add(x(), num(1)), "s:x"), add(mul(num(2), x()), num(2))},
      {"x/4 halved", scale(q(1, 2), div(x(), num(4)), "s:x"), div(x(), num(8))},
      {"-1 of -y", scale(q(-1), neg(y()), "s:x"), y()},
      {"-1 of y", scale(q(-1), y(), "s:x"), neg(y())},
      {"3 of 2y", scale(q(3), mul(num(2), y()), "s:x"), mul(num(6), y())},
      {"2 of y/4", scale(q(2), div(y(), num(4)), "s:x"), div(mul(num(2), y()), num(4))},
      {"8 of y/4", scale(q(8), div(y(), num(4)), "s:x"), mul(num(2), y())},
      {"number folded", scale(q(2), num(3), "s:x"), num(6)},
      {"1/2 of 2y", scale(q(1, 2), mul(num(2), y()), "s:x"), y()},
      {"-1/2 of 2y", scale(q(-1, 2), mul(num(2), y()), "s:x"), neg(y())},
      {"-3 of 2y", scale(q(-3), mul(num(2), y()), "s:x"), neg(mul(num(6), y()))},
      {"-2 of call", scale(q(-2), Expr::Call{"s:f", x()}, "s:x"), neg(mul(num(2), Expr::Call{"s:f", x()}))},
      {"1 of a sum", scale(q(1), add(y(), num(1)), "s:x"), add(y(), num(1))},
      {"-1 of -(sum)", scale(q(-1), neg(add(y(), num(1))), "s:x"), add(y(), num(1))},
      {"y/z kept", scale(q(3), div(y(), sym("s:z")), "s:x"), mul(num(3), div(y(), sym("s:z")))},
      {"times numbers", times(num(2), num(3), "s:x"), num(6)},
      {"times letters", times(x(), y(), "s:x"), mul(x(), y())},
      {"times y,2", times(y(), num(2), "s:x"), mul(num(2), y())},
      {"times 2,x", times(num(2), x(), "s:x"), mul(num(2), x())},
  });
}

TEST(SlipBuilders, MonomialsAndQuadratics) {
  struct Case {
    const char* what;
    Expr e;
    std::optional<Monomial> want;
  };
  // The reader multiplies coefficients and adds exponents: (2x)^3 gives 8 and 3. Division by 0 or
  // by the letter, a negative power, another letter and a sum all give nullopt. Size matters too:
  // (-1)^2147483647 is just -1, but 2^2147483647 would need over two billion bits, and 65536·65536
  // is 2^32, past a 32-bit int.
  const Case cases[] = {
      {"0", num(0), Monomial{q(0), 0}},
      {"x", x(), Monomial{q(1), 1}},
      {"y", y(), std::nullopt},
      {"-3x^2", neg(mul(num(3), pow(x(), 2))), Monomial{q(-3), 2}},
      {"x·x", mul(x(), x()), Monomial{q(1), 2}},
      {"x/2", div(x(), num(2)), Monomial{q(1, 2), 1}},
      {"x/0", div(x(), num(0)), std::nullopt},
      {"2/x", div(num(2), x()), std::nullopt},
      {"x^0", pow(x(), 0), Monomial{q(1), 0}},
      {"(2x)^3", pow(mul(num(2), x()), 3), Monomial{q(8), 3}},
      {"x^-1", pow(x(), -1), std::nullopt},
      {"x+1", add(x(), num(1)), std::nullopt},
      {"2(x+1)", mul(num(2), add(x(), num(1))), std::nullopt},
      {"other prefix", sym("t:x"), std::nullopt},
      {"(-1)^huge", pow(num(-1), 2147483647), Monomial{q(-1), 0}},
      {"2^huge", pow(num(2), 2147483647), std::nullopt},
      {"x^huge^2", pow(pow(x(), 65536), 65536), std::nullopt},
      {"empty product", Expr::Multiply{}, Monomial{q(1), 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(monomial(c.e, "s:x"), c.want) << c.what;

  struct QCase {
    const char* what;
    Expr e;
    // Coefficients run from the constant up, so x²-3x+2 is {2, -3, 1}.
    std::optional<Quadratic> want;
  };
  // Like terms are collected, so 2x+3x gives 5 for x, and x²-x² is a valid all-zero result, not
  // nullopt. Nothing is expanded or cancelled first: (x+1)² and x³/x are refused although both
  // have degree two.
  const QCase qcases[] = {
      {"x²-3x+2", add(pow(x(), 2), neg(mul(num(3), x())), num(2)), Quadratic{q(2), q(-3), q(1)}},
      {"2x+3x", add(mul(num(2), x()), mul(num(3), x())), Quadratic{q(0), q(5), q(0)}},
      {"5", num(5), Quadratic{q(5), q(0), q(0)}},
      {"x²-x²", add(pow(x(), 2), neg(pow(x(), 2))), Quadratic{q(0), q(0), q(0)}},
      {"x³", pow(x(), 3), std::nullopt},
      {"x+y", add(x(), y()), std::nullopt},
      {"(x+1)²", pow(add(x(), num(1)), 2), std::nullopt},
      {"x³/x", div(pow(x(), 3), x()), std::nullopt},
  };
  for (const QCase& c : qcases) EXPECT_EQ(quadratic(c.e, "s:x"), c.want) << c.what;
}

TEST(SlipBuilders, ExactReadersAndShapeReaders) {
  EXPECT_EQ(number(add(div(num(2), num(4)), num(1))), q(3, 2));
  // A letter makes number() give nullopt even where it would cancel, as in x-x.
  EXPECT_EQ(number(add(x(), neg(x()))), std::nullopt);
  EXPECT_TRUE(zero(add(num(2), neg(num(2)))));
  EXPECT_FALSE(zero(num(1)));
  EXPECT_FALSE(zero(x()));
  EXPECT_TRUE(negative(num(-2)));
  EXPECT_TRUE(negative(neg(x())));
  // Only a negative number or an outer minus counts; a negative factor inside a product doesn't.
  EXPECT_FALSE(negative(mul(num(-2), x())));
  EXPECT_TRUE(is_integer(q(4)));
  EXPECT_FALSE(is_integer(q(1, 2)));

  EXPECT_EQ(lcm({q(4), q(6)}), q(12));
  // Signs are ignored, so 4 and -6 give 12. An empty list gives 1, while a fraction or a zero
  // gives nullopt.
  EXPECT_EQ(lcm({q(4), q(-6)}), q(12));
  EXPECT_EQ(lcm({}), q(1));
  EXPECT_EQ(lcm({q(2), q(1, 2)}), std::nullopt);
  EXPECT_EQ(lcm({q(0), q(3)}), std::nullopt);
  // 2^200 and 2^100-1 share no factor, so their least common multiple is their product, about 300
  // bits long. Each input passes bounded() alone, but the result must come back as nullopt.
  const Rational big = Rational::bounded(mpq_class(mpz_class(1) << 200)).value();
  const Rational odd = Rational::bounded(mpq_class((mpz_class(1) << 100) - 1)).value();
  EXPECT_EQ(lcm({big, odd}), std::nullopt);

  std::vector<Rational> found;
  denominators(add(div(x(), num(2)), div(div(y(), num(3)), num(5))), found);
  // The outer denominator comes before the inner one: (y/3)/5 yields 5, then 3.
  EXPECT_EQ(found, (std::vector<Rational>{q(2), q(5), q(3)}));
  found.clear();
  denominators(add(div(x(), num(0)), div(x(), num(-4)), Expr::Call{"s:f", div(x(), num(7))}), found);
  // A zero denominator is reported, -4 is listed as 4, and the 7 inside the call's argument is not
  // collected.
  EXPECT_EQ(found, (std::vector<Rational>{q(0), q(4)}));

  // A call counts as a sum whatever its argument, while a root hides the sum under it.
  EXPECT_TRUE(has_sum(Expr::Call{"s:f", x()}));
  EXPECT_FALSE(has_sum(sqrt(add(x(), num(1)))));
  EXPECT_TRUE(has_sum(neg(mul(num(2), add(x(), num(1))))));
  EXPECT_TRUE(has_sum(div(num(1), add(x(), num(1)))));
  EXPECT_FALSE(has_sum(mul(num(2), x())));

  EXPECT_EQ(letter("x"), "x");
  EXPECT_EQ(letter("s:x"), "x");
  EXPECT_EQ(letter("a:b:c"), "c");
  EXPECT_TRUE(has(mul(num(2), x()), "s:x"));
  EXPECT_FALSE(has(mul(num(2), x()), ""));
  EXPECT_FALSE(has(y(), "s:x"));
  EXPECT_EQ(symbols(add(x(), y(), x())), (std::set<std::string>{"s:x", "s:y"}));

  // Outer minuses are stripped first, however many. What remains must be a product with a sum
  // among its factors or a power of a sum; a quotient is refused.
  EXPECT_TRUE(one_product(neg(neg(mul(num(2), add(x(), num(1)))))));
  EXPECT_TRUE(one_product(pow(add(x(), num(1)), 2)));
  EXPECT_FALSE(one_product(div(add(x(), num(1)), num(2))));
  EXPECT_FALSE(one_product(mul(num(2), x())));

  const Expr a = sym("s:a"), b = sym("s:b"), c = sym("s:c"), d = sym("s:d");
  // Counts sums that stand inside a product, power, minus or quotient. A bare sum counts 0, and a
  // quotient of two sums counts 1, not 2. The search goes into call arguments but not under a
  // root.
  EXPECT_EQ(bracketed(neg(add(a, b))), 1u);
  EXPECT_EQ(bracketed(mul(num(2), add(a, b), add(c, d))), 2u);
  EXPECT_EQ(bracketed(div(add(a, b), add(c, d))), 1u);
  EXPECT_EQ(bracketed(pow(add(a, b), 2)), 1u);
  EXPECT_EQ(bracketed(add(a, b)), 0u);
  EXPECT_EQ(bracketed(add(a, mul(num(2), add(b, c)))), 1u);
  EXPECT_EQ(bracketed(Expr::Call{"s:f", neg(add(a, b))}), 1u);
  EXPECT_EQ(bracketed(sqrt(neg(add(a, b)))), 0u);
}

}  // namespace
}  // namespace lumaro::slips
