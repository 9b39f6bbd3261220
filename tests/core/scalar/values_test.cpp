/*
 * Checks the exact arithmetic behind scalar values: reading an angle in degrees from an
 * expression, trigonometric values of notable angles, greatest common divisors and least common
 * multiples, counting functions, and the reading of a count's argument from text. Most
 * expectations are literal rationals or expression trees, compared for equality rather than
 * numerically. Each group also pins its refusals, which come back as an empty optional, an outcome
 * or an error value depending on the function.
 */
#include "core/scalar/values.hpp"

#include <gtest/gtest.h>

#include "core/scalar/text.hpp"
#include "tests/support/scalar_build.hpp"

namespace lumaro::scalar {
namespace values_test {
namespace {

// Declared one by one: in a unity batch a using-directive would set these
// beside other tests' helpers of the same names.
using build::add;
using build::div;
using build::mul;
using build::neg;
using build::num;
using build::root;
using build::var;

// Taking text rather than an integer lets a test pass numbers wider than any built-in type.
Rational q(std::string_view n, std::string_view d = "1") { return Rational::make(n, d).value(); }

TEST(TrigDegrees, NumbersNegationsAndSums) {
  EXPECT_EQ(trig_degrees(add({num(30), div(num(15), num(60))})), std::nullopt);  // a quotient has none
  // The same quarter that is refused as the quotient 15/60 is accepted as one rational number: 30
  // + 1/4 = 121/4.
  EXPECT_EQ(trig_degrees(add({num(30), num("1", "4")})), q("121", "4"));
  EXPECT_EQ(trig_degrees(neg(num(30))), q("-30"));
  EXPECT_EQ(trig_degrees(add({})), q("0"));
  EXPECT_EQ(trig_degrees(mul({num(2), num(15)})), std::nullopt);
  EXPECT_EQ(trig_degrees(add({num(90), neg(var("x"))})), std::nullopt);
}

TEST(TrigValue, NotableAnglesInEveryQuadrant) {
  using O = TrigValue::Outcome;
  struct Case {
    const char* name;
    long degrees;
    O outcome;
    Expr value;
  };
  // Angles outside the first turn are brought back into it: 390° reads as 30°, so sen gives 1/2,
  // and 330° mirrors 30° with a negative tangent, -√3/3.
  const Case cases[] = {
      {"sen", 390, O::exact, num("1", "2")},
      {"sen", -30, O::exact, neg(num("1", "2"))},
      {"cos", 90, O::exact, num(0)},
      {"cos", 270, O::exact, num(0)},
      {"cos", 120, O::exact, neg(num("1", "2"))},
      {"tg", 90, O::undefined, Expr()},
      {"tg", 270, O::undefined, Expr()},
      {"tg", 135, O::exact, neg(num(1))},
      {"tg", 30, O::exact, div(root(num(3)), num(3))},
      {"tg", 60, O::exact, root(num(3))},
      {"tg", 330, O::exact, neg(div(root(num(3)), num(3)))},
      {"sen", 45, O::exact, div(root(num(2)), num(2))},
      {"cos", 315, O::exact, div(root(num(2)), num(2))},
      {"sen", 20, O::not_notable, Expr()},
  };
  for (const Case& c : cases) {
    const TrigValue v = trig_value(c.name, q(std::to_string(c.degrees)));
    EXPECT_EQ(v.outcome, c.outcome) << c.name << " " << c.degrees;
    // Only exact rows carry a meaningful value; the others hold a default Expr as a filler, which
    // is not compared.
    if (c.outcome == O::exact) {
      EXPECT_EQ(v.value, c.value) << c.name << " " << c.degrees;
    }
  }
  EXPECT_EQ(trig_value("sen", q("45", "2")).outcome, O::not_notable);
  // 36 followed by twenty zeros is a whole number of turns, so its sine would be 0, yet an angle
  // this far beyond 64 bits is reported as not notable.
  EXPECT_EQ(trig_value("sen", q("36" + std::string(20, '0'))).outcome, O::not_notable);
}

TEST(CommonValue, WholeNumbersAndTheirLimits) {
  const std::vector<Rational> a{q("12"), q("18")};
  // The flag chooses the operation: true gives the greatest common divisor, 6 for 12 and 18, and
  // false the least common multiple, 60 for 4, 6 and 10.
  EXPECT_EQ(common_value(true, a), q("6"));
  const std::vector<Rational> b{q("4"), q("6"), q("10")};
  EXPECT_EQ(common_value(false, b), q("60"));
  // Three ways to be refused: a single number, a zero among the numbers, and a fraction.
  for (const auto& bad : {std::vector<Rational>{q("5")}, std::vector<Rational>{q("12"), q("0")},
                          std::vector<Rational>{q("3", "2"), q("3")}}) {
    EXPECT_EQ(common_value(true, bad).error(), whole_numbers_only());
  }
  mpz_class p = 1;
  p <<= 200;
  // 2^200 + 1 and 2^200 - 1 are odd and differ by 2, so they share no factor. Each fits the exact
  // bound, but their least common multiple is their product, 2^400 - 1, which does not.
  const std::vector<Rational> big{Rational::bounded(mpq_class(p + 1)).value(),
                                  Rational::bounded(mpq_class(p - 1)).value()};
  EXPECT_EQ(common_value(false, big).error().message, "This number is too large.");
}

TEST(Count, KindsAndRefusals) {
  EXPECT_EQ(count("fact", q("0"), std::nullopt), q("1"));
  // A factorial ignores the second argument: 5! is 120 whatever k holds.
  EXPECT_EQ(count("fact", q("5"), q("3")), q("120"));
  EXPECT_EQ(count("comb", q("5"), q("2")), q("10"));
  EXPECT_EQ(count("arr", q("5"), q("2")), q("20"));
  EXPECT_EQ(count("arr_rep", q("5"), q("2")), q("25"));
  EXPECT_EQ(count("arr_rep", q("0"), q("0")), q("1"));
  // Choosing more items than there are is a valid count of zero, not an error.
  EXPECT_EQ(count("comb", q("2"), q("5")), q("0"));
  for (const Rational& bad : {q("1001"), q("-1"), q("5", "2")})
    EXPECT_EQ(count("fact", bad, std::nullopt).error(), counts_of_whole_numbers());
  EXPECT_EQ(count("comb", q("5"), std::nullopt).error(), counts_of_whole_numbers());
  // Beyond the exact bound: refused rather than wrapped or truncated, in words
  // about counts. 57! is the last factorial within 256 bits.
  const MathError too_large{"computation_limit", "This count is too large: n!, ⁿCₖ and ⁿAₖ are worked out up to 256 bits."};
  EXPECT_TRUE(count("fact", q("57"), std::nullopt).has_value());
  struct Beyond {
    std::string_view kind;
    Rational n;
    std::optional<Rational> k;
  };
  for (const Beyond& c : {Beyond{"fact", q("58"), std::nullopt}, Beyond{"fact", q("1000"), std::nullopt},
                          Beyond{"arr_rep", q("2"), q("257")}, Beyond{"arr", q("1000"), q("500")},
                          Beyond{"comb", q("1000"), q("500")}})
    EXPECT_EQ(count(c.kind, c.n, c.k).error(), too_large) << c.kind;
  EXPECT_TRUE(count("arr_rep", q("2"), q("255")).has_value());
}

TEST(CountArgument, BracesSingleCharactersAndNothing) {
  const std::u32string line = U"  {12}k";
  auto a = count_argument(line, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->first, U"12");
  // The second member is where reading resumes, just past the closing brace: two spaces, the brace
  // at 2, the digits at 3 and 4 and the brace at 5 leave 6, the position of k.
  EXPECT_EQ(a->second, 6u);
  EXPECT_EQ(count_argument(U"nk", 0)->first, U"n");
  EXPECT_EQ(count_argument(U"nk", 0)->second, 1u);
  EXPECT_EQ(count_argument(U"{}", 0)->first, U"");
  EXPECT_FALSE(count_argument(U"{12", 0));
  EXPECT_FALSE(count_argument(U"   ", 0));
}

}  // namespace
}  // namespace values_test
}  // namespace lumaro::scalar
