// The basic rule book: its hit record and helpers, the node step at one place
// (brackets, like terms, binomials, fractions, signs, powers, decimal points)
// and the equation finder.
#include "core/slips/books.hpp"

#include <gtest/gtest.h>

#include "core/slip_kinds/spell.hpp"
#include "tests/core/slips/books_support.hpp"

namespace lumaro::slips {
namespace books_test {
namespace {

using namespace testing;

// Runs the node step on this one expression and returns its hits in the order they were found. The
// defaults, the letter x and the Portuguese notation, suit most tests; an empty result means that
// no rule of the step applied.
std::vector<Local> at(const Expr& place, std::string_view letter = "s:x",
                      const notation::Notation& row = notation::Notation::portuguese()) {
  std::vector<Local> out;
  books::here(place, letter, row, out);
  return out;
}

// --- record and helpers -----------------------------------------------------

TEST(BasicBook, LocalRecordsCarryThePlaceLast) {
  const Expr place = add(x(), num(1));
  // The caller's values stay in front and the spelled place is added behind them. With the parts
  // flag false, the record carries no parts.
  Local plain = books::local(Slip::unlike_terms, x(), num(1), false, {{"k", "2"}}, place);
  EXPECT_FALSE(plain.parts.has_value());
  EXPECT_EQ(plain.values, (Named{{"k", "2"}, {"place", "x+1"}}));

  // Parts are copies even when wrong and right are equal; the place is the
  // argument, not either rewrite; empty values still get the place.
  Local kept = books::local(Slip::unlike_terms, x(), x(), true, {}, place);
  ASSERT_TRUE(kept.parts.has_value());
  EXPECT_EQ(shape(kept.parts->first.at(0)), shape(x()));
  EXPECT_EQ(shape(kept.parts->second.at(0)), shape(x()));
  EXPECT_EQ(kept.values, (Named{{"place", "x+1"}}));
}

TEST(BasicBook, ProductsAndCollectedTerms) {
  // Powers of the given letter are merged, 2x·3x^2 = 6x^3, while x·y is left as a product.
  EXPECT_EQ(shape(books::mul(t(2, 1), t(3, 2), "s:x")), shape(t(6, 3)));
  EXPECT_EQ(shape(books::mul(x(), y(), "s:x")), shape(mul(x(), y())));
  // The squares cancel, x^2 + 2x - x^2 + 3, and the remaining terms are 2x + 3. If everything
  // cancels, the result is the number 0 and not an empty sum.
  EXPECT_EQ(shape(books::collected({pow(x(), 2), t(2, 1), neg(pow(x(), 2)), num(3)}, "s:x")),
            shape(add(t(2, 1), num(3))));
  EXPECT_EQ(shape(books::collected({x(), neg(x())}, "s:x")), shape(num(0)));
  EXPECT_EQ(shape(books::collected({x(), y()}, "s:x")), shape(add(x(), y())));
  // A negative factor is bracketed only when it follows the dot; in front it needs no brackets.
  EXPECT_EQ(books::product_written(x(), neg(num(3))), "x·(-3)");
  EXPECT_EQ(books::product_written(neg(num(2)), x()), "-2·x");
}

TEST(BasicBook, RootsOfTheWholeLineRules) {
  // The arguments fit x^2-5x+6, whose discriminant is 25 - 24 = 1. The roots are (5-1)/2 = 2 and
  // (5+1)/2 = 3, the smaller one first.
  auto pair = books::whole::root_pair(q(-5), q(1));
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->first, q(2));
  EXPECT_EQ(pair->second, q(3));
  // A root of 0 gives the bare x and not x-0. Other roots give a sum with a negated number, a form
  // that matters because shapes are compared.
  EXPECT_EQ(shape(books::whole::root_factor(x(), q(0))), shape(x()));
  EXPECT_EQ(shape(books::whole::root_factor(x(), q(2))), shape(add(x(), neg(num(2)))));
}

// --- brackets, like terms, binomials -----------------------------------------

TEST(BasicBook, BracketTermNotMultiplied) {
  // There is one hit for each term in the bracket, with that term left unmultiplied: x+6 when the
  // x is missed and 3x+2 when the 2 is missed. Both are set against 3x+6.
  expect_nodes(at(mul(num(3), add(x(), num(2)))),
               {{Slip::term_not_multiplied, add(x(), num(6)), add(t(3, 1), num(6)),
                 {{"k", "3"}, {"left", "x"}, {"form", "bracket"}, {"place", "3(x+2)"}}},
                {Slip::term_not_multiplied, add(t(3, 1), num(2)), add(t(3, 1), num(6)),
                 {{"k", "3"}, {"left", "2"}, {"form", "bracket"}, {"place", "3(x+2)"}}}});
  // A negated product: the factor outside is -2.
  expect_nodes(at(neg(mul(num(2), add(x(), num(1))))),
               {{Slip::term_not_multiplied, add(x(), neg(num(2))), add(t(-2, 1), neg(num(2))),
                 {{"k", "-2"}, {"left", "x"}, {"form", "bracket"}, {"place", "-2(x+1)"}}},
                {Slip::term_not_multiplied, add(t(-2, 1), num(1)), add(t(-2, 1), neg(num(2))),
                 {{"k", "-2"}, {"left", "1"}, {"form", "bracket"}, {"place", "-2(x+1)"}}}});
  // Three factors: the factor outside 2x has no value.
  expect_nodes(at(mul(num(2), x(), add(x(), num(1)))),
               {{Slip::term_not_multiplied, add(x(), t(2, 1)), add(t(2, 2), t(2, 1)),
                 {{"k", "2x"}, {"left", "x"}, {"form", "bracket"}, {"place", "2x(x+1)"}}},
                {Slip::term_not_multiplied, add(t(2, 2), num(1)), add(t(2, 2), t(2, 1)),
                 {{"k", "2x"}, {"left", "1"}, {"form", "bracket"}, {"place", "2x(x+1)"}}}});
  // With a factor of 1, skipping a term changes nothing, so there is no mistake to show. Factors
  // of -1 and 0 give no hit either.
  for (const Expr& outside : {num(1), neg(num(1)), num(0)}) EXPECT_TRUE(at(mul(outside, add(x(), num(2)))).empty());
  // A negation gets nothing but brackets.
  EXPECT_TRUE(at(neg(add(x(), num(1)))).empty());
}

TEST(BasicBook, UnlikeTerms) {
  // The slip adds the coefficients, 2 + 3 = 5, and keeps the higher power. The 1 is carried along
  // in the rewrite, but the place names just the two terms that were joined.
  expect_nodes(at(add(t(2, 1), t(3, 2), num(1))),
               {{Slip::unlike_terms, add(t(5, 2), num(1)), add(t(2, 1), t(3, 2), num(1)),
                 {{"first", "2x"}, {"second", "3x^2"}, {"unknown", "x"}, {"place", "2x+3x^2"}}}});
  expect_nodes(at(add(x(), pow(x(), 2))),
               {{Slip::unlike_terms, t(2, 2), add(x(), pow(x(), 2)),
                 {{"first", "x"}, {"second", "x^2"}, {"unknown", "x"}, {"place", "x+x^2"}}}});
  // The order of the terms doesn't matter: the higher power is kept even when it comes first.
  EXPECT_EQ(shape(at(add(pow(x(), 2), x())).at(0).wrong), shape(t(2, 2)));
  EXPECT_TRUE(at(add(t(3, 1), neg(t(3, 2)))).empty());  // the coefficients cancel
  EXPECT_TRUE(at(add(t(2, 1), t(3, 1))).empty());       // like terms: a right step
  EXPECT_TRUE(at(add(t(2, 1), t(3, 2)), "").empty());   // no letter
}

TEST(BasicBook, Binomials) {
  const Expr full = add(pow(x(), 2), neg(t(5, 1)), num(6));
  // The right product is x^2-5x+6. Multiplying only the ends gives x^2+6, and taking -2·(-3) as -6
  // gives x^2-5x-6. The order of the two hits is checked too.
  expect_nodes(at(mul(add(x(), neg(num(2))), add(x(), neg(num(3))))),
               {{Slip::product_of_ends, add(pow(x(), 2), num(6)), full,
                 {{"firsts", "x·x"}, {"lasts", "-2·(-3)"}, {"place", "(x-2)(x-3)"}}},
                {Slip::minus_times_minus, add(pow(x(), 2), neg(t(5, 1)), neg(num(6))), full,
                 {{"a", "-2"}, {"b", "-3"}, {"product", "6"}, {"op", "times"}, {"place", "(x-2)(x-3)"}}}});
  // (x+1)(x+2): stage 1 passes it (the first factor holds a sum).
  expect_nodes(at(mul(add(x(), num(1)), add(x(), num(2)))),
               {{Slip::product_of_ends, add(pow(x(), 2), num(2)), add(pow(x(), 2), t(3, 1), num(2)),
                 {{"firsts", "x·x"}, {"lasts", "1·2"}, {"place", "(x+1)(x+2)"}}}});
  // In (x+1)(x-1) the middle terms cancel, so multiplying only the ends gives the right answer,
  // x^2-1, and there is no slip.
  EXPECT_TRUE(at(mul(add(x(), num(1)), add(x(), neg(num(1))))).empty());
  // The rule wants two factors of two terms each: a bracket of three terms, a bare x as the other
  // factor and a square written as a power all give nothing.
  EXPECT_TRUE(at(mul(add(x(), num(1), num(2)), add(x(), num(3)))).empty());
  EXPECT_TRUE(at(mul(add(x(), num(1)), x())).empty());
  EXPECT_TRUE(at(pow(add(x(), num(1)), 2)).empty());
}

// --- fractions and signs -------------------------------------------------------

TEST(BasicBook, OneTermDivided) {
  // Each term is divided in turn while the other is left alone: 2x+2 and 4x+1, against the right
  // 2x+1.
  expect_nodes(at(div(add(t(4, 1), num(2)), num(2))),
               {{Slip::one_term_divided, add(t(2, 1), num(2)), add(t(2, 1), num(1)),
                 {{"d", "2"}, {"done", "4x"}, {"place", "(4x+2)/2"}}},
                {Slip::one_term_divided, add(t(4, 1), num(1)), add(t(2, 1), num(1)),
                 {{"d", "2"}, {"done", "2"}, {"place", "(4x+2)/2"}}}});
  // The wrong result stays as the uncollected sum x+x, so that the undivided x can still be seen
  // in it.
  expect_nodes(at(div(add(pow(x(), 2), x()), x())),
               {{Slip::one_term_divided, add(x(), x()), add(x(), num(1)),
                 {{"d", "x"}, {"done", "x^2"}, {"place", "(x^2+x)/x"}}},
                {Slip::one_term_divided, add(pow(x(), 2), num(1)), add(x(), num(1)),
                 {{"d", "x"}, {"done", "x"}, {"place", "(x^2+x)/x"}}}});
  // Dividing by 1 or -1 gives no hit, and neither does dividing x+1 by x, since 1/x is not a term
  // of the polynomial kind.
  for (const Expr& d : {num(1), neg(num(1)), x()}) EXPECT_TRUE(at(div(add(x(), num(1)), d)).empty());
  // The same holds for 4 divided by 2x.
  EXPECT_TRUE(at(div(add(t(2, 1), num(4)), t(2, 1))).empty());
  // A divisor written as a sum gives no hit, even when its value is a number.
  EXPECT_TRUE(at(div(add(x(), num(2)), add(num(3), num(1)))).empty());
}

TEST(BasicBook, TermCancelled) {
  // Striking out the shared x leaves 2/5. The fraction can't be reduced, so the right side is the
  // place itself.
  expect_nodes(at(div(add(x(), num(2)), add(x(), num(5)))),
               {{Slip::term_cancelled, div(num(2), num(5)), div(add(x(), num(2)), add(x(), num(5))),
                 {{"term", "x"}, {"place", "(x+2)/(x+5)"}}}});
  // Terms are matched by what they are and not by position, so x and 2 are both shared and each
  // gives a hit, in the order of the numerator.
  const Expr swapped = div(add(x(), num(2)), add(num(2), x()));
  expect_nodes(at(swapped), {{Slip::term_cancelled, div(num(2), num(2)), swapped,
                              {{"term", "x"}, {"place", "(x+2)/(2+x)"}}},
                             {Slip::term_cancelled, div(x(), x()), swapped, {{"term", "2"}, {"place", "(x+2)/(2+x)"}}}});
  // With numbers only, the right side is worked out, 6/8, while the wrong one is what is left
  // after striking out the 2, 4/6.
  expect_nodes(at(div(add(num(2), num(4)), add(num(2), num(6)))),
               {{Slip::term_cancelled, div(num(4), num(6)), div(num(6), num(8)),
                 {{"term", "2"}, {"place", "(2+4)/(2+6)"}}}});
  // The denominator 2-2 is zero, so the place has no value to compare with.
  EXPECT_TRUE(at(div(add(num(1), num(2)), add(num(2), neg(num(2))))).empty());
  // Striking out x would leave 1/0, which can't be offered as a wrong answer.
  EXPECT_TRUE(at(div(add(x(), num(1)), add(x(), num(0)))).empty());
}

TEST(BasicBook, MinusANegativeAndDifferenceReversed) {
  // The whole rewrites are 5-3 and 5+3, but the parts hold just the piece that differs, -3 against
  // 3. That is why the expected hit gives its pieces separately.
  expect_nodes(at(add(num(5), neg(neg(num(3))))),
               {{Slip::minus_a_negative, add(num(5), neg(num(3))), add(num(5), num(3)),
                 {{"written", "5-(-3)"}, {"as", "5-3"}, {"b", "3"}, {"place", "5-(-3)"}},
                 true,
                 std::pair{neg(num(3)), num(3)}}});
  // A negative literal under the minus, and a first term with nothing before it.
  EXPECT_EQ(shape(at(add(x(), neg(num(-3)))).at(0).right), shape(add(x(), num(3))));
  // With nothing in front of the double minus, the written form starts at the minus itself and has
  // no left operand.
  std::vector<Local> first = at(add(neg(neg(x())), num(1)));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].values, (Named{{"written", "-(-x)"}, {"as", "-x"}, {"b", "x"}, {"place", "-(-x)"}}));

  // 3-5 is taken as 5-3, giving 2 in place of -2. The x is carried through both rewrites, while
  // the place and the parts cover only the difference.
  expect_nodes(at(add(num(3), neg(num(5)), x())),
               {{Slip::difference_reversed, add(num(2), x()), add(neg(num(2)), x()),
                 {{"difference", "3-5"}, {"reversed", "5-3"}, {"value", "-2"}, {"place", "3-5"}},
                 true,
                 std::pair{num(2), neg(num(2))}}});
  // A zero in front is still a difference: 0-5 taken the wrong way round gives 5 in place of -5.
  std::vector<Local> hits = at(add(num(0), neg(num(5))));
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_TRUE(hits[0].parts.has_value());
  EXPECT_EQ(shape(hits[0].parts->first.at(0)), shape(num(5)));
  EXPECT_EQ(shape(hits[0].parts->second.at(0)), shape(neg(num(5))));
  // 5-3 is already positive, so there is no reason to turn it round. A difference that starts with
  // a negative number is left alone too.
  EXPECT_TRUE(at(add(num(5), neg(num(3)))).empty());
  EXPECT_TRUE(at(add(neg(num(3)), neg(num(5)))).empty());
}

TEST(BasicBook, MinusTimesMinusOfNumbers) {
  // No pieces are given here, so the parts are expected to be the whole rewrites, -6 and 6.
  expect_nodes(at(mul(neg(num(2)), neg(num(3)))),
               {{Slip::minus_times_minus, neg(num(6)), num(6),
                 {{"a", "-2"}, {"b", "-3"}, {"product", "6"}, {"op", "times"}, {"place", "(-2)·(-3)"}},
                 true}});
  // The literal -6 and the negated 3 both count as negative numbers, and the same rule covers the
  // quotient: -2 in place of 2.
  expect_nodes(at(div(num(-6), neg(num(3)))),
               {{Slip::minus_times_minus, neg(num(2)), num(2),
                 {{"a", "-6"}, {"b", "-3"}, {"product", "2"}, {"op", "divide"}, {"place", "(-6)/(-3)"}},
                 true}});
  // Both numbers have to be negative, and a product of three factors is not considered.
  EXPECT_TRUE(at(mul(neg(num(2)), num(3))).empty());
  EXPECT_TRUE(at(mul(neg(num(2)), neg(num(3)), neg(num(4)))).empty());
}

// --- powers and decimal points ---------------------------------------------------

TEST(BasicBook, PartNotRaisedAndPowerOfNegative) {
  // Raising only the x gives 2x^3 in place of 8x^3. The opposite slip, 8x, is not reported: the
  // helper compares the number of hits, so a second one would fail.
  expect_nodes(at(pow(mul(num(2), x()), 3)),
               {{Slip::part_not_raised, t(2, 3), t(8, 3),
                 {{"raised", "x"}, {"left", "2"}, {"form", "product"}, {"place", "(2x)^3"}}}});
  // For a fraction both halves are tried: 4/3 when only the top is squared and 2/9 when only the
  // bottom is, against 4/9.
  expect_nodes(at(pow(frac(2, 3), 2)),
               {{Slip::part_not_raised, frac(4, 3), frac(4, 9),
                 {{"raised", "2"}, {"left", "3"}, {"form", "fraction"}, {"place", "(2/3)^2"}}},
                {Slip::part_not_raised, frac(2, 9), frac(4, 9),
                 {{"raised", "3"}, {"left", "2"}, {"form", "fraction"}, {"place", "(2/3)^2"}}}});
  // The same two hits appear when a half is the letter, with x^2/3 and x/9 against x^2/9.
  expect_nodes(at(pow(div(x(), num(3)), 2)),
               {{Slip::part_not_raised, div(pow(x(), 2), num(3)), div(pow(x(), 2), num(9)),
                 {{"raised", "x"}, {"left", "3"}, {"form", "fraction"}, {"place", "(x/3)^2"}}},
                {Slip::part_not_raised, div(x(), num(9)), div(pow(x(), 2), num(9)),
                 {{"raised", "3"}, {"left", "x"}, {"form", "fraction"}, {"place", "(x/3)^2"}}}});
  // A left part of value 1 gives no hit.
  expect_nodes(at(pow(frac(2, 1), 2)),
               {{Slip::part_not_raised, frac(2, 1), frac(4, 1),
                 {{"raised", "1"}, {"left", "2"}, {"form", "fraction"}, {"place", "(2/1)^2"}}}});
  expect_nodes(at(pow(frac(1, 3), 2)),
               {{Slip::part_not_raised, frac(1, 3), frac(1, 9),
                 {{"raised", "1"}, {"left", "3"}, {"form", "fraction"}, {"place", "(1/3)^2"}}}});
  // The slip gives the result the wrong sign: 8 in place of -8 for an odd exponent and -9 in place
  // of 9 for an even one. The parity is kept as a value of the hit.
  expect_nodes(at(pow(neg(num(2)), 3)),
               {{Slip::power_of_negative, num(8), neg(num(8)), {{"power", "(-2)^3"}, {"parity", "odd"}, {"place", "(-2)^3"}},
                 true}});
  expect_nodes(at(pow(num(-3), 2)),
               {{Slip::power_of_negative, neg(num(9)), num(9), {{"power", "(-3)^2"}, {"parity", "even"}, {"place", "(-3)^2"}},
                 true}});
  // No hit comes from exponents below 2, from a coefficient of 1, -1 or 0, from a number written
  // after the letter as in x·2, or from a negated letter.
  for (const Expr& none : {pow(x(), 1), pow(x(), 0), pow(x(), -2), pow(mul(num(1), x()), 2),
                           pow(mul(num(-1), x()), 2), pow(mul(num(0), x()), 2), pow(mul(x(), num(2)), 2),
                           pow(neg(x()), 2), pow(neg(num(3)), 1)})
    EXPECT_TRUE(at(none).empty()) << shape(none);
  // Powers of 1 and -1 with huge exponents are answered at once.
  EXPECT_EQ(books::pow(q(-1), 2'000'000'001), q(-1));
}

TEST(BasicBook, CoefficientInPower) {
  // The slip takes the 3 into the power, (3x)^2. The right side is the place itself, because 3x^2
  // needs no further step.
  expect_nodes(at(mul(num(3), pow(x(), 2))),
               {{Slip::coefficient_in_power, pow(mul(num(3), x()), 2), mul(num(3), pow(x(), 2)),
                 {{"product", "3x"}, {"power", "x^2"}, {"base", "x"}, {"place", "3x^2"}}}});
  // With a numeric base the slip multiplies first, 6^2, while the right step raises first, 3·4.
  // Unlike the case with the letter, this hit carries parts.
  expect_nodes(at(mul(num(3), pow(num(2), 2))),
               {{Slip::coefficient_in_power, pow(num(6), 2), mul(num(3), num(4)),
                 {{"product", "3·2"}, {"power", "2^2"}, {"base", "2"}, {"place", "3·2^2"}},
                 true}});
  // These stay silent: a coefficient of 1, -1 or 0, a base that isn't the asked letter, a base of
  // 1 and a negative base.
  for (const Expr& none : {mul(num(1), pow(x(), 2)), mul(num(-1), pow(x(), 2)), mul(num(0), pow(x(), 2)),
                           mul(num(3), pow(y(), 2)), mul(num(3), pow(num(1), 2)), mul(num(3), pow(neg(num(2)), 2))})
    EXPECT_TRUE(at(none).empty()) << shape(none);
}

TEST(BasicBook, DecimalPointInBothNotations) {
  // The tree holds the exact fractions 1/5 and 3/10; the decimals 0,2 and 0,3 appear only when the
  // values are spelled.
  const Expr place = mul(num(1, 5), num(3, 10));
  const Named pt_values{{"factors", "0,2·0,3"}, {"places", "2"}, {"product", "0,06"}, {"place", "0,2·0,3"}};
  std::vector<Node> expected;
  // The right product is 0,06. The wrong ones move the point one, two and three places, first to
  // the right and then to the left each time: 0,6 and 0,006, 6 and 0,0006, 60 and 0,00006.
  for (const Expr& w : {num(3, 5), num(3, 500), num(6), num(3, 5000), num(60), num(3, 50000)})
    expected.push_back({Slip::decimal_point, slips::num(std::get<Expr::Rational>(w).value), place, pt_values});
  expect_nodes(at(place), expected);

  // The notation changes only the spelled values; the number of hits stays the same.
  std::vector<Local> english = at(place, "s:x", en());
  ASSERT_EQ(english.size(), 6u);
  EXPECT_EQ(english[0].values,
            (Named{{"factors", "0.2·0.3"}, {"places", "2"}, {"product", "0.06"}, {"place", "0.2·0.3"}}));

  // Padded and not trimmed; six places are the most.
  EXPECT_EQ(at(mul(num(1, 20), num(1, 5))).at(0).values.at(2).second, "0,010");
  // One millionth has six decimal places, the most that is accepted; the factor one ten-millionth
  // below has seven and gives nothing.
  std::vector<Local> six = at(mul(num(1, 1'000'000), num(2)));
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six[0].values.at(2).second, "0,000002");
  EXPECT_TRUE(at(mul(num(1, 10'000'000), num(2))).empty());
  // Without a decimal point in either factor there is nothing to misplace. A zero factor and a
  // negative one, literal or negated, are left out as well.
  EXPECT_TRUE(at(mul(num(2), num(3))).empty());
  EXPECT_TRUE(at(mul(num(1, 2), num(0))).empty());
  EXPECT_TRUE(at(mul(num(1, 4), num(-4))).empty());
  EXPECT_TRUE(at(mul(num(1, 4), neg(num(4)))).empty());
  // One third has no finite decimal form, so there is no number of places to give.
  EXPECT_EQ(books::decimal_places(q(1, 3)), std::nullopt);
  EXPECT_EQ(books::decimal(q(1, 8), 3, pt()), "0,125");
}

// --- the equation finder ---------------------------------------------------------

std::vector<Found> solve(const Expr& left, const Expr& right, std::string_view key = "s:x") {
  // Passes the whole line together with its two sides, so the sides always belong to the line that
  // is checked.
  return books::equation(eq(left, right), left, right, key);
}

TEST(BasicBookEquation, OneStepLinear) {
  EXPECT_TRUE(solve(t(2, 1), num(6), "").empty());
  // The slip divides the wrong way round, 2/6 = 1/3 in place of 6/2 = 3.
  expect_lines(solve(t(2, 1), num(6)),
               {{Slip::quotient_reversed, eq(x(), frac(1, 3)), eq(x(), num(3)), std::nullopt,
                 {{"equation", "2x=6"}, {"given", "1/3"}, {"value", "3"}, {"unknown", "x"}, {"place", "2x=6"}}}});
  // A negative coefficient gives two hits: dropping its minus gives 3 in place of -3, and dividing
  // the wrong way round gives -1/3.
  expect_lines(solve(t(-2, 1), num(6)),
               {{Slip::coefficient_sign, eq(x(), num(3)), eq(x(), neg(num(3))), std::nullopt,
                 {{"coefficient", "-2"}, {"equation", "-2x=6"}, {"unknown", "x"}, {"place", "-2x=6"}}},
                {Slip::quotient_reversed, eq(x(), neg(frac(1, 3))), eq(x(), neg(num(3))), std::nullopt,
                 {{"equation", "-2x=6"}, {"given", "-1/3"}, {"value", "-3"}, {"unknown", "x"}, {"place", "-2x=6"}}}});
  // The unknown stays on its side; a key without a colon is its own name.
  expect_lines(solve(num(6), t(2, 1)),
               {{Slip::quotient_reversed, eq(frac(1, 3), x()), eq(num(3), x()), std::nullopt,
                 {{"equation", "6=2x"}, {"given", "1/3"}, {"value", "3"}, {"unknown", "x"}, {"place", "6=2x"}}}});
  EXPECT_EQ(solve(slips::term(q(2), 1, "z"), num(6), "z").at(0).values.at(3).second, "z");
  // x=5 is already solved. In 3x=3 the quotient is 1 either way round, and in 2x=0 the reversed
  // quotient would divide by zero.
  EXPECT_TRUE(solve(x(), num(5)).empty());
  EXPECT_TRUE(solve(t(3, 1), num(3)).empty());
  EXPECT_TRUE(solve(t(2, 1), num(0)).empty());
  // With a coefficient of -1 only the sign can go wrong: the reversed quotient is not reported.
  std::vector<Found> minus_x = solve(neg(x()), num(5));
  ASSERT_EQ(minus_x.size(), 1u);
  EXPECT_EQ(minus_x[0].slip, Slip::coefficient_sign);
}

TEST(BasicBookEquation, ClearingFractionsAndTermsInsideFractions) {
  const Expr half = div(x(), num(2));
  // Multiplying by 2 has to reach the 1 as well: x+2=6 is right and x+1=6 is the slip. The place
  // is the missed term and not the whole line.
  expect_lines(solve(add(half, num(1)), num(3)),
               {{Slip::term_not_multiplied, eq(add(x(), num(1)), num(6)), eq(add(x(), num(2)), num(6)), std::nullopt,
                 {{"k", "2"}, {"left", "1"}, {"form", "equation"}, {"place", "1"}}}});
  // With the sides exchanged the same hit is found, and both rewrites keep the unknown on the
  // right.
  expect_lines(solve(num(3), add(half, num(1))),
               {{Slip::term_not_multiplied, eq(num(6), add(x(), num(1))), eq(num(6), add(x(), num(2))), std::nullopt,
                 {{"k", "2"}, {"left", "1"}, {"form", "equation"}, {"place", "1"}}}});

  const Expr top = add(x(), num(4));
  // The 4 is moved across as if it stood outside the fraction, giving x/2 = 5-4 = 1. The right
  // step clears the 2 first, x+4=10.
  expect_lines(solve(div(top, num(2)), num(5)),
               {{Slip::term_inside_fraction, eq(div(x(), num(2)), num(1)), eq(top, num(10)), std::nullopt,
                 {{"term", "4"}, {"d", "2"}, {"place", "(x+4)/2"}}}});
  // Over 1 the 4 may be moved across directly, so nothing is wrong; a divisor of -1 is left out
  // too.
  EXPECT_TRUE(solve(div(top, num(1)), num(5)).empty());
  EXPECT_TRUE(solve(div(top, neg(num(1))), num(5)).empty());
  // When the other side is not a number, the moved term stays written as y-4.
  std::vector<Found> with_y = solve(div(top, num(2)), y());
  ASSERT_EQ(with_y.size(), 1u);
  EXPECT_EQ(shape(with_y[0].wrong), shape(eq(div(x(), num(2)), add(y(), neg(num(4))))));
}

TEST(BasicBookEquation, ProductsAndTheUnknownDividedOut) {
  // Dividing both sides by x leaves x=5 and loses the root 0. The right side is the factored
  // equation, and the text lists both roots.
  expect_lines(solve(pow(x(), 2), t(5, 1)),
               {{Slip::divided_by_unknown, eq(x(), num(5)), eq(mul(x(), add(x(), neg(num(5)))), num(0)),
                 "x=0 ∨ x=5", {{"lost", "0"}, {"factored", "x(x-5)=0"}, {"unknown", "x"}, {"place", "x^2=5x"}}}});
  // With zero on the right the slip keeps it there: x^2-3x=0 becomes x-3=0.
  std::vector<Found> zero_right = solve(add(pow(x(), 2), neg(t(3, 1))), num(0));
  ASSERT_EQ(zero_right.size(), 1u);
  EXPECT_EQ(shape(zero_right[0].wrong), shape(eq(add(x(), neg(num(3))), num(0))));
  // The 2 can't be divided by x, so the rule doesn't apply.
  EXPECT_TRUE(solve(add(pow(x(), 2), x()), num(2)).empty());

  const Expr first = add(x(), neg(num(2)));
  // The factor 2x+3 has the root -3/2. Turning the quotient round gives -2/3, which is the root of
  // 3x+2, so that factor replaces it in the wrong line. The place is the one factor, while the
  // rewrites and the text cover the whole equation.
  expect_lines(solve(mul(first, add(t(2, 1), num(3))), num(0)),
               {{Slip::quotient_reversed, eq(mul(first, add(t(3, 1), num(2))), num(0)),
                 eq(mul(first, add(x(), frac(3, 2))), num(0)), "x=2 ∨ x=-3/2",
                 {{"equation", "2x+3=0"}, {"given", "-2/3"}, {"value", "-3/2"}, {"unknown", "x"}, {"place", "2x+3"}}}});
  // Neither line has a factor whose unknown carries a coefficient other than 1, so there is no
  // quotient to turn round.
  EXPECT_TRUE(solve(mul(num(2), add(x(), neg(num(1)))), num(0)).empty());
  EXPECT_TRUE(solve(mul(x(), add(x(), neg(num(1)))), num(0)).empty());

  // The slip sets each factor equal to 4, which gives x=5 and x=2, written as (x-5)(x-2)=0. The
  // right step expands and moves the 4 across: x^2+x-2-4 = x^2+x-6.
  expect_lines(solve(mul(add(x(), neg(num(1))), add(x(), num(2))), num(4)),
               {{Slip::product_not_zero, eq(mul(add(x(), neg(num(5))), add(x(), neg(num(2)))), num(0)),
                 eq(add(pow(x(), 2), x(), neg(num(6))), num(0)), std::nullopt,
                 {{"k", "4"}, {"place", "(x-1)(x+2)=4"}}}});
  // Only a product of two factors is considered.
  EXPECT_TRUE(solve(mul(add(x(), num(1)), add(x(), num(2)), add(x(), num(3))), num(4)).empty());
}

}  // namespace
}  // namespace books_test
}  // namespace lumaro::slips
