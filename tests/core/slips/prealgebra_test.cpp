// The pre-algebra rule book: its node rules at one place, their number helpers
// and bounds, and the linear-inequality finder with its sign helpers.
#include "core/slips/prealgebra.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tests/core/slips/books_support.hpp"

namespace lumaro::slips {
namespace prealgebra_test {
namespace {

using namespace testing;

// Applies the book's rules to this node alone, without walking into it. The notation matters to
// the named values, which hold decimals and words in the language's own form.
std::vector<Local> at(const Expr& place, const notation::Notation& row = notation::Notation::portuguese()) {
  std::vector<Local> out;
  prealgebra::here(place, row, out);
  return out;
}

// The flag picks the common divisor when true and the common multiple when false.
Expr mdc(std::vector<Expr> of) { return Expr::Common{true, std::move(of)}; }
Expr mmc(std::vector<Expr> of) { return Expr::Common{false, std::move(of)}; }
Expr root_of(long n) { return sqrt(num(n)); }

TEST(PreAlgebraBook, PowersAndQuotientsOfPowers) {
  // The slip divides the exponents, 6/2=3, where they are subtracted, 6-2=4.
  expect_nodes(at(div(pow(x(), 6), pow(x(), 2))),
               {{Slip::exponents_divided, pow(x(), 3), pow(x(), 4), {{"m", "6"}, {"n", "2"}, {"place", "x^6/x^2"}}, true}});
  // Silent cases. For x^4/x^2 and (x²)² the wrong way gives the right exponent, 4/2=4-2 and
  // 2+2=2·2. 5/2 and 2/6 are not whole. 0^0 and x^0 lack a nonzero number as base, and 2^3 has
  // neither a zero nor a negative exponent.
  for (const Expr& none : {div(pow(x(), 4), pow(x(), 2)), div(pow(x(), 5), pow(x(), 2)), div(pow(x(), 2), pow(x(), 6)),
                           pow(pow(x(), 2), 2), pow(num(0), 0), pow(x(), 0), pow(num(2), 3)})
    EXPECT_TRUE(at(none).empty()) << shape(none);
  // Adding gives 3+2=5 where a power of a power multiplies, 3·2=6.
  expect_nodes(at(pow(pow(x(), 3), 2)),
               {{Slip::exponents_added, pow(x(), 5), pow(x(), 6), {{"m", "3"}, {"n", "2"}, {"place", "(x^3)^2"}}, true}});
  expect_nodes(at(pow(num(5), 0)), {{Slip::zero_power_zero, num(0), num(1),
                                     {{"power", "5^0"}, {"base", "5"}, {"place", "5^0"}}, true}});
  // The slip moves the minus of the exponent to the result: -8 for 1/8. The value n is kept
  // without its sign.
  expect_nodes(at(pow(num(2), -3)),
               {{Slip::negative_power_negative, neg(num(8)), frac(1, 8),
                 {{"power", "2^(-3)"}, {"base", "2"}, {"n", "3"}, {"raised", "8"}, {"place", "2^(-3)"}},
                 true}});
  // The most negative exponent of the language's field is no trouble for 1.
  EXPECT_EQ(at(pow(num(1), std::numeric_limits<std::int32_t>::min())).size(), 1u);
}

TEST(PreAlgebraBook, SquareRoots) {
  // 12 is 4·3, and the slip takes the 4 out without its root: 4√3 for 2√3. For a perfect square
  // such as 36 nothing stays under the root, so the sides are plain numbers.
  expect_nodes(at(root_of(12)), {{Slip::square_not_rooted, mul(num(4), root_of(3)), mul(num(2), root_of(3)),
                                  {{"root", "√12"}, {"square", "4"}, {"k", "2"}, {"place", "√12"}}, true}});
  expect_nodes(at(root_of(36)), {{Slip::square_not_rooted, num(36), num(6),
                                  {{"root", "√36"}, {"square", "36"}, {"k", "6"}, {"place", "√36"}}, true}});
  // The bound of small whole numbers, at its edge.
  expect_nodes(at(root_of(1'000'000)),
               {{Slip::square_not_rooted, num(1'000'000), num(1000),
                 {{"root", "√1000000"}, {"square", "1000000"}, {"k", "1000"}, {"place", "√1000000"}}, true}});
  // 1000004 is 4·250001 and does hold a square; it is the bound that keeps it out. The 7 below is
  // silent because it has no square factor.
  EXPECT_TRUE(at(root_of(1'000'004)).empty());
  EXPECT_TRUE(at(root_of(7)).empty());

  // Rooting term by term gives 3+4=7 where √25 is 5.
  expect_nodes(at(sqrt(add(num(9), num(16)))),
               {{Slip::root_of_sum, add(root_of(9), root_of(16)), num(5),
                 {{"root", "√(9+16)"}, {"parts", "√9+√16"}, {"place", "√(9+16)"}}, true}});
  // 13 has no square factor, and the right side keeps an explicit factor 1 before √13.
  expect_nodes(at(sqrt(add(num(4), num(9)))),
               {{Slip::root_of_sum, add(root_of(4), root_of(9)), mul(num(1), root_of(13)),
                 {{"root", "√(4+9)"}, {"parts", "√4+√9"}, {"place", "√(4+9)"}}, true}});
  EXPECT_EQ(shape(at(sqrt(add(num(25), neg(num(9))))).at(0).wrong), shape(add(root_of(25), neg(root_of(9)))));
  // Not reported: three terms, even though each is a square; a zero term, where splitting the root
  // changes nothing; and 5, which is no perfect square.
  for (const Expr& none : {sqrt(add(num(25), neg(num(16)), neg(num(4)))), sqrt(add(num(9), num(0))),
                           sqrt(add(num(9), num(5)))})
    EXPECT_TRUE(at(none).empty()) << shape(none);
}

TEST(PreAlgebraBook, Fractions) {
  // The common divisor 2 is applied to one part alone, giving 3/4 or 6/2 where 3/2 is right. Each
  // part makes its own hit, the numerator first.
  expect_nodes(at(frac(6, 4)),
               {{Slip::simplified_one_part, frac(3, 4), frac(3, 2),
                 {{"fraction", "6/4"}, {"g", "2"}, {"part", "numerator"}, {"simplest", "3/2"}, {"place", "6/4"}}, true},
                {Slip::simplified_one_part, frac(6, 2), frac(3, 2),
                 {{"fraction", "6/4"}, {"g", "2"}, {"part", "denominator"}, {"simplest", "3/2"}, {"place", "6/4"}},
                 true}});
  // When the right result is whole, it is written as 2 and not 2/1, while the wrong side keeps its
  // denominator, 6/1.
  std::vector<Local> six_thirds = at(frac(6, 3));
  ASSERT_EQ(six_thirds.size(), 2u);
  EXPECT_EQ(shape(six_thirds[1].wrong), shape(frac(6, 1)));
  EXPECT_EQ(shape(six_thirds[1].right), shape(num(2)));
  EXPECT_TRUE(at(frac(5, 7)).empty());

  // The numerators are multiplied but the common denominator is kept: 3/2 for 3/4. The rule needs
  // two fractions with equal denominators other than 1, since 1·1 is 1 again, and no third factor.
  expect_nodes(at(mul(frac(1, 2), frac(3, 2))),
               {{Slip::denominator_kept, frac(3, 2), frac(3, 4), {{"b", "2"}, {"bb", "4"}, {"place", "(1/2)·(3/2)"}}, true}});
  EXPECT_TRUE(at(mul(frac(1, 3), frac(2, 5))).empty());
  EXPECT_TRUE(at(mul(frac(1, 1), frac(3, 1))).empty());
  EXPECT_TRUE(at(mul(frac(1, 2), frac(3, 2), x())).empty());

  // Multiplying straight across gives 8/15; with the divisor inverted it is (2·5)/(3·4), left
  // unreduced as 10/12.
  expect_nodes(at(div(frac(2, 3), frac(4, 5))),
               {{Slip::divisor_not_inverted, frac(8, 15), frac(10, 12),
                 {{"divisor", "4/5"}, {"inverse", "5/4"}, {"place", "2/3÷4/5"}}, true}});
  // 4/4 is its own inverse in value, so forgetting to invert it changes nothing.
  EXPECT_TRUE(at(div(frac(2, 3), frac(4, 4))).empty());
}

TEST(PreAlgebraBook, DecimalsAndPercentages) {
  const Expr half = num(1, 2);
  // Multiplying by 0.5 gives 3, dividing gives 12. A zero dividend is left out, because both ways
  // give 0.
  expect_nodes(at(div(num(6), half)), {{Slip::division_as_product, num(3), num(12),
                                        {{"divisor", "0,5"}, {"dividend", "6"}, {"place", "6÷0,5"}}, true}});
  EXPECT_EQ(at(div(num(6), half), en()).at(0).values.at(0).second, "0.5");
  EXPECT_TRUE(at(div(num(0), half)).empty());
  EXPECT_TRUE(at(div(num(6), frac(1, 3))).empty());
  // A whole divisor makes this the fraction 6/2, so the simplifying rule answers, once for each
  // part.
  std::vector<Local> by_two = at(div(num(6), num(2)));
  ASSERT_EQ(by_two.size(), 2u);
  EXPECT_EQ(by_two[0].slip, Slip::simplified_one_part);

  // The percentage is used as a whole number: 20·50=1000 where 20% of 50 is 10.
  expect_nodes(at(mul(frac(20, 100), num(50))), {{Slip::percent_as_whole, num(1000), num(10),
                                                  {{"percent", "20"}, {"of", "50"}, {"place", "20% de 50"}}, true}});
  // With the percentage second, the place is spelled as a product and not with "de".
  EXPECT_EQ(at(mul(num(50), frac(20, 100))).at(0).values.back().second, "50·20%");
  expect_nodes(at(mul(div(num(25, 2), num(100)), num(8))),
               {{Slip::percent_as_whole, num(100), num(1), {{"percent", "12,5"}, {"of", "8"}, {"place", "12,5% de 8"}},
                 true}});

  const notation::Notation& row = pt();
  EXPECT_EQ(prealgebra::decimal(q(5, 2), row), "2,5");
  EXPECT_EQ(prealgebra::decimal(q(-1, 8), row), "-0,125");
  EXPECT_EQ(prealgebra::decimal(q(3), row), "3");
  // Six decimal places are still written out. 1/128 is 0.0078125 and needs seven, and 1/3 never
  // ends, so both give no text.
  EXPECT_EQ(prealgebra::decimal(q(1, 64), row), "0,015625");
  EXPECT_EQ(prealgebra::decimal(q(1, 128), row), std::nullopt);
  EXPECT_EQ(prealgebra::decimal(q(1, 3), row), std::nullopt);
}

TEST(PreAlgebraBook, CommonDivisorsAndMultiples) {
  // For 4 and 6 the product is 24, the least common multiple 12 and the greatest common divisor 2;
  // taking the product and taking the divisor are separate slips.
  expect_nodes(at(mmc({num(4), num(6)})),
               {{Slip::lcm_as_product, num(24), num(12),
                 {{"a", "4"}, {"b", "6"}, {"product", "24"}, {"lcm", "12"}, {"place", "mmc(4,6)"}}, true},
                {Slip::lcm_gcd_swapped, num(2), num(12),
                 {{"asked", "mmc"}, {"numbers", "4 e 6"}, {"given", "2"}, {"right", "12"}, {"place", "mmc(4,6)"}},
                 true}});
  // For 3 and 5 the product 15 is already the least common multiple, so just the swap is left.
  std::vector<Local> coprime = at(mmc({num(3), num(5)}));
  ASSERT_EQ(coprime.size(), 1u);
  EXPECT_EQ(coprime[0].slip, Slip::lcm_gcd_swapped);
  expect_nodes(at(mdc({num(4), num(6)})),
               {{Slip::lcm_gcd_swapped, num(12), num(2),
                 {{"asked", "mdc"}, {"numbers", "4 e 6"}, {"given", "12"}, {"right", "2"}, {"place", "mdc(4,6)"}},
                 true}});
  // Three numbers give one hit, although their product 192 also differs from the multiple 24. A
  // zero or a fraction among the numbers gives none.
  EXPECT_EQ(at(mmc({num(4), num(6), num(8)})).size(), 1u);
  EXPECT_TRUE(at(mmc({num(0), num(4)})).empty());
  EXPECT_TRUE(at(mmc({num(5, 2), num(4)})).empty());
}

TEST(PreAlgebraBook, NumberHelpers) {
  // Accepts whole numbers from 1 to 1,000,000, both ends included.
  EXPECT_EQ(prealgebra::small_whole(q(1)), 1u);
  EXPECT_EQ(prealgebra::small_whole(q(1'000'000)), 1'000'000u);
  for (const Rational& r : {q(0), q(1'000'001), q(-1), q(1, 2)}) EXPECT_EQ(prealgebra::small_whole(r), std::nullopt);
  // These builders keep what a simplifier would drop, the denominator 1 and the factor 1; a root
  // of 1, however, disappears.
  EXPECT_EQ(shape(prealgebra::over(6, 1)), shape(frac(6, 1)));
  EXPECT_EQ(shape(prealgebra::times_root(1, 13)), shape(mul(num(1), root_of(13))));
  EXPECT_EQ(shape(prealgebra::times_root(6, 1)), shape(num(6)));
  std::vector<Local> none;
  // With no hits in the list there is nothing to label, and the call must leave it empty.
  prealgebra::placed(none, "text");
  EXPECT_TRUE(none.empty());
}

// --- inequalities ------------------------------------------------------------------

TEST(PreAlgebraInequality, SignBecameEqualsAndSignNotTurned) {
  const Expr left = add(t(2, 1), num(1));
  expect_lines(prealgebra::inequality("lt", left, num(7), "s:x"),
               {{Slip::sign_became_equals, eq(left, num(7)), rel("lt", x(), num(3)), std::nullopt,
                 {{"sign", "<"}, {"solved", "x<3"}}}});
  // -2x+1<7 leads to -2x<6, and dividing by -2 turns the sign: x>-3. A negative coefficient is
  // what brings in the second slip; the 2x above has the first alone.
  const Expr minus = add(t(-2, 1), num(1));
  expect_lines(prealgebra::inequality("lt", minus, num(7), "s:x"),
               {{Slip::sign_became_equals, eq(minus, num(7)), rel("gt", x(), neg(num(3))), std::nullopt,
                 {{"sign", "<"}, {"solved", "x>-3"}}},
                {Slip::sign_not_turned, rel("lt", x(), neg(num(3))), rel("gt", x(), neg(num(3))), std::nullopt,
                 {{"k", "-2"}, {"letter", "x"}, {"sign", "<"}, {"turned", ">"}}}});
  // The letter stands on both sides, so k is the collected coefficient: 5-x≥2x becomes -3x≥-5,
  // hence x≤5/3.
  const Expr five = add(num(5), neg(x()));
  expect_lines(prealgebra::inequality("ge", five, t(2, 1), "s:x"),
               {{Slip::sign_became_equals, eq(five, t(2, 1)), rel("le", x(), frac(5, 3)), std::nullopt,
                 {{"sign", "≥"}, {"solved", "x≤5/3"}}},
                {Slip::sign_not_turned, rel("ge", x(), frac(5, 3)), rel("le", x(), frac(5, 3)), std::nullopt,
                 {{"k", "-3"}, {"letter", "x"}, {"sign", "≥"}, {"turned", "≤"}}}});
  EXPECT_TRUE(prealgebra::inequality("le", num(3), num(5), "s:x").empty());
  EXPECT_TRUE(prealgebra::inequality("lt", t(2, 1), add(t(2, 1), num(1)), "s:x").empty());
  EXPECT_TRUE(prealgebra::inequality("lt", pow(x(), 2), num(4), "s:x").empty());
  EXPECT_TRUE(prealgebra::inequality("eq", left, num(7), "s:x").empty());
  EXPECT_TRUE(prealgebra::inequality("ne", left, num(7), "s:x").empty());
  EXPECT_TRUE(prealgebra::inequality("lt", left, num(7), "").empty());
}

TEST(PreAlgebraInequality, SignHelpers) {
  EXPECT_EQ(prealgebra::operator_of("≤"), "le");
  EXPECT_EQ(prealgebra::operator_of("="), std::nullopt);
  for (std::string_view op : {"lt", "le", "gt", "ge"}) {
    // Turning a sign twice gives it back, and reading the written sign returns the operator it
    // came from.
    EXPECT_EQ(prealgebra::turned(prealgebra::turned(op)), op);
    EXPECT_EQ(prealgebra::operator_of(*prealgebra::inequality_sign(op)), op);
  }
  EXPECT_EQ(prealgebra::inequality_sign("eq"), std::nullopt);
  // The whole name must match; a known name with something after it is refused.
  EXPECT_EQ(prealgebra::inequality_sign("ltx"), std::nullopt);
  // Like terms are collected across the constant between them: 2x+3+x is 3x+3.
  auto linear = prealgebra::linear(add(t(2, 1), num(3), x()), "s:x");
  ASSERT_TRUE(linear.has_value());
  EXPECT_EQ(linear->first, q(3));
  EXPECT_EQ(linear->second, q(3));
}

}  // namespace
}  // namespace prealgebra_test
}  // namespace lumaro::slips
