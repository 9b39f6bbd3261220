/*
 * Checks exact rational numbers whose reduced parts are bounded to 256 bits: reading, arithmetic,
 * printing, exact roots, rounding to double and the JSON form. Most of the work is in tables of
 * texts, where q turns a text into an operand and outcome turns a result into either its display
 * text or its error message, so successes and failures share a column. Larger sweeps use GMP
 * fractions and strtod as independent references. The limits are probed from both sides, with the
 * last accepted value next to the first refused one.
 */
#include "core/numbers/rational.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"

namespace lumaro::rational {
namespace {

// Many tables compare these messages in full, so rewording one in the library breaks the tests
// here. Separate texts for the input, decimal and operation limits show which check refused a
// value.
constexpr std::string_view kNotInteger = "A rational numerator and denominator must be decimal integers.";
constexpr std::string_view kInputLimit = "The integer exceeds the 256-bit input limit.";
constexpr std::string_view kZeroDenominator = "A rational denominator must be nonzero.";
constexpr std::string_view kDecimalLimit = "The decimal denominator exceeds the 256-bit integer limit.";
constexpr std::string_view kDivisionByZero = "Division by zero is undefined.";
constexpr std::string_view kOperationLimit = "This operation exceeds the 256-bit exact integer limit.";

// 2^k + add, in decimal.
std::string pow2(unsigned long k, long add = 0) {
  // The power is built in GMP because the exponents go far beyond a machine word. pow2(256, -1) is
  // the largest magnitude a numerator or denominator may have.
  mpz_class z;
  mpz_ui_pow_ui(z.get_mpz_t(), 2, k);
  z += add;
  return z.get_str();
}

// The display text of a success, or the message of a failure (whose code is
// always invalid_expression), so that one table column holds either.
template <class T>
std::string outcome(const core::Result<T>& result) {
  // A failure still returns its message after the code check, so the caller's comparison runs as
  // well and a wrong code is reported in addition to a wrong text.
  if (!result) {
    EXPECT_EQ(result.error().code, "invalid_expression");
    return result.error().message;
  }
  if constexpr (std::is_same_v<T, mpz_class>)
    return result->get_str();
  else
    return result->display();
}

// "n" or "n/d", known to be valid.
Rational q(std::string_view text) {
  // The sign belongs to the numerator part: "-3/2" is split into "-3" and "2". A text without a
  // slash gets the denominator 1.
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return Rational::make(text, "1").value();
  return Rational::make(text.substr(0, slash), text.substr(slash + 1)).value();
}

struct Case {
  std::string input;
  std::string expected;  // display text, or the failure's message
};

TEST(RationalInteger, ReadsTheGrammarWithinItsLimits) {
  const std::string zeros79(79, '0');
  // Two limits apply, one on length and one on size. 79 zeros and a 1 make 80 bytes and are read
  // as 1; one more byte is refused although the value is the same. 2^256 has just 78 digits, so it
  // passes the length limit and is refused for its size. The range is symmetric, from -(2^256 - 1)
  // to 2^256 - 1.
  const std::vector<Case> cases = {
      {"+7", "7"},
      {"-0", "0"},
      {"+0", "0"},
      {"0007", "7"},
      {"-12", "-12"},
      {pow2(256, -1), pow2(256, -1)},
      {"-" + pow2(256, -1), "-" + pow2(256, -1)},
      {pow2(256), std::string(kInputLimit)},
      {zeros79 + "1", "1"},  // 80 bytes
      {"0" + zeros79 + "1", std::string(kInputLimit)},
      {"+" + zeros79 + "1", std::string(kInputLimit)},  // the sign counts
      {zeros79 + "1x", std::string(kNotInteger)},         // shape is checked before length
      {" 7", std::string(kNotInteger)},
      {"7 ", std::string(kNotInteger)},
      {"7_0", std::string(kNotInteger)},
      {"+-7", std::string(kNotInteger)},
      {"--7", std::string(kNotInteger)},
      {"", std::string(kNotInteger)},
      {"-", std::string(kNotInteger)},
      {"+", std::string(kNotInteger)},
      {"1.5", std::string(kNotInteger)},
      {"1e3", std::string(kNotInteger)},
      {"٣", std::string(kNotInteger)},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(integer(c.input)), c.expected) << '"' << c.input << '"';
}

TEST(RationalMake, ReducesAndMovesTheSignToTheNumerator) {
  struct MakeCase {
    std::string numerator, denominator, expected;
  };
  // 2^256 - 1 and 2^256 - 2 are consecutive, so they share no factor and both parts stay at the
  // bound. The inputs are checked before reduction: 2^256 over 2 is refused although it would
  // reduce to 2^255.
  const std::vector<MakeCase> cases = {
      {"6", "-4", "-3/2"},
      {"-6", "-4", "3/2"},
      {"0", "-5", "0"},
      {"+6", "8", "3/4"},
      {"1", "-0", std::string(kZeroDenominator)},
      {"x", "0", std::string(kNotInteger)},  // the numerator is read first
      {"1", "", std::string(kNotInteger)},
      {pow2(256, -1), pow2(256, -2), pow2(256, -1) + "/" + pow2(256, -2)},
      {pow2(256), "2", std::string(kInputLimit)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(Rational::make(c.numerator, c.denominator)), c.expected) << c.numerator << " / " << c.denominator;
  // The display text of zero omits its denominator, so the reduction of 0/-5 to 0/1 has to be
  // checked separately.
  const Rational zero = Rational::make("0", "-5").value();
  EXPECT_EQ(zero.denominator(), "1");
}

TEST(RationalParseDecimal, ReadsDecimalFractions) {
  const std::string power77 = "1" + std::string(77, '0');
  // The denominator is ten to the number of digits after the point. 10^77 is below 2^256 (about
  // 1.16 * 10^77) and 10^78 is above it, so 77 such digits are accepted and 78 refused. For the
  // last two entries, 43 digits before the point and 37 after make the permitted 80, while 44 and
  // 37 make 81. A lone point reads as 0, but with a sign it is refused.
  const std::vector<Case> cases = {
      {"2.50", "5/2"},
      {"-0.125", "-1/8"},
      {".5", "1/2"},
      {"+.5", "1/2"},
      {"-.5", "-1/2"},
      {"3.", "3"},
      {".", "0"},
      {"7", "7"},
      {"-007.000", "-7"},
      {"0." + std::string(76, '0') + "1", "1/" + power77},
      {"0." + std::string(77, '0') + "1", std::string(kDecimalLimit)},
      {"0." + std::string(78, '0'), std::string(kDecimalLimit)},  // trailing zeros still count
      {"-.", std::string(kNotInteger)},
      {"1.2.3", std::string(kNotInteger)},
      {"1..2", std::string(kNotInteger)},
      {"1,5", std::string(kNotInteger)},
      {"1e3", std::string(kNotInteger)},
      {"1.-5", std::string(kNotInteger)},
      {"", std::string(kNotInteger)},
      {"1.2 ", std::string(kNotInteger)},
      // The byte limit applies to the joined digits, the point left out.
      {std::string(42, '0') + "5." + "5" + std::string(36, '0'), "11/2"},
      {std::string(43, '0') + "5." + "5" + std::string(36, '0'), std::string(kInputLimit)},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(Rational::parse_decimal(c.input)), c.expected) << '"' << c.input << '"';
}

TEST(RationalArithmetic, HoldsOnlyTheReducedResultToTheBound) {
  using Op = core::Result<Rational> (Rational::*)(const Rational&) const;
  struct ArithmeticCase {
    Op op;
    std::string a, b, expected;
  };
  // Pointers to members let one table and one loop cover the four operations.
  const Op add = &Rational::add, sub = &Rational::sub, mul = &Rational::mul, div = &Rational::div;
  // The bound is applied to numerator and denominator separately: 1/2^255 times 1/2 fails because
  // its denominator would be 2^256. In the sum of two 1/2^130, cross-multiplying gives
  // 2^131/2^260, far over the bound, yet the reduced 1/2^129 is accepted.
  const std::vector<ArithmeticCase> cases = {
      {add, "1/2", "1/3", "5/6"},
      {add, "1/2", "-1/2", "0"},
      {sub, "7", "10", "-3"},
      {mul, "6", "-4", "-24"},
      {mul, "2/3", "3/2", "1"},
      {div, "3/4", "-3/2", "-1/2"},
      {div, "-3", "-6", "1/2"},
      {div, "5", "0", std::string(kDivisionByZero)},
      {div, "0", "0", std::string(kDivisionByZero)},
      {add, pow2(256, -1), "1", std::string(kOperationLimit)},
      {sub, "-" + pow2(256, -1), "1", std::string(kOperationLimit)},
      {sub, pow2(256, -1), "1", pow2(256, -2)},
      {mul, pow2(255), "2", std::string(kOperationLimit)},
      {mul, "1/" + pow2(255), "1/2", std::string(kOperationLimit)},
      {div, "1", pow2(255) + "/3", "3/" + pow2(255)},
      {div, "1/" + pow2(255), "2", std::string(kOperationLimit)},
      // The plain products are 257 bits long; the reduced results fit.
      {mul, pow2(255) + "/3", "3/" + pow2(255), "1"},
      {add, "1/" + pow2(130), "1/" + pow2(130), "1/" + pow2(129)},
      {add, pow2(200) + "/3", "-1/" + pow2(100), std::string(kOperationLimit)},
  };
  for (const auto& c : cases) {
    const Rational a = q(c.a);
    const Rational b = q(c.b);
    EXPECT_EQ(outcome((a.*c.op)(b)), c.expected) << c.a << " op " << c.b;
    EXPECT_EQ(a, q(c.a)) << "operands are never changed";
  }
}

// Values whose parts sit at and around the edge of a machine word, where the
// word arithmetic hands over to GMP: every operation, comparison, sign, square
// root, double and text must be what GMP computes on the same fractions, and
// a result must equal the same value read back from its GMP fraction (equal
// values have one form).
TEST(RationalArithmetic, AgreesWithGmpAroundTheWordEdge) {
  // 3037000499 is the largest integer whose square stays below 2^63, and the square of 3037000500
  // lies above it, so products fall on both sides of the edge. Around 2^53, doubles stop holding
  // every integer.
  const std::vector<std::string> parts = {
      "0", "1", "2", "3", "6", "9", "10", pow2(31), pow2(32, 1), pow2(53, -1), pow2(53), pow2(53, 1),
      pow2(62), pow2(63, -2), pow2(63, -1), pow2(63), pow2(63, 1), pow2(64, -1), pow2(64), pow2(100, 3),
      "3037000499", "3037000500", "999999999999999999", "1000000000000000000", "9999999999999999999"};
  std::vector<Rational> values;
  // 25 numerators, 6 denominators and 2 signs give 300 values, and the nested loop below goes
  // through 90,000 ordered pairs. Many values coincide after reduction, so equality is tested
  // between separately built operands too.
  for (const auto& n : parts)
    for (const auto& d : {std::string("1"), std::string("3"), pow2(63, -1), pow2(63), pow2(64, -1), pow2(40, 3)})
      for (const char* sign : {"", "-"}) values.push_back(Rational::make(sign + n, d).value());
  const auto expect_gmp = [](const core::Result<Rational>& got, const mpq_class& exact, const std::string& what) {
    // The assertion guards the dereferences below, and on failure it leaves just this lambda, so
    // the loops go on. No pair here reaches the 256-bit bound: the largest product, the square of
    // 2^100 + 3, has 201 bits.
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_EQ(got->gmp(), exact) << what;
    EXPECT_EQ(*got, Rational::bounded(exact).value()) << what << ": one form per value";
  };
  for (const Rational& a : values) {
    const mpq_class x = a.gmp();
    EXPECT_EQ(a.sign(), sgn(x));
    EXPECT_EQ(a.is_integer(), x.get_den() == 1);
    EXPECT_EQ(a.numerator(), x.get_num().get_str());
    EXPECT_EQ(a.denominator(), x.get_den().get_str());
    // Negating an mpq_class yields a gmpxx expression object, not a number, so it is turned into
    // an mpq_class before being compared.
    EXPECT_EQ(a.neg().gmp(), mpq_class(-x));
    EXPECT_EQ(a.neg(), Rational::bounded(mpq_class(-x)).value());
    for (const Rational& b : values) {
      const mpq_class y = b.gmp();
      const std::string what = a.display() + " with " + b.display();
      expect_gmp(a.add(b), x + y, what + " (add)");
      expect_gmp(a.sub(b), x - y, what + " (sub)");
      expect_gmp(a.mul(b), x * y, what + " (mul)");
      // GMP raises a division-by-zero trap here, which would end the test run, so zero divisors
      // are left to the table above.
      if (sgn(y) != 0) expect_gmp(a.div(b), x / y, what + " (div)");
      EXPECT_EQ(a == b, x == y) << what;
      EXPECT_EQ(a < b, x < y) << what;
    }
  }
  // Squares of word-sized parts and their neighbours.
  for (const auto& [n, d, root] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"9223372030926249001", "1", "3037000499"},
           {"9223372030926249002", "1", ""},
           {"9223372030926249000", "1", ""},
           {"4", "9223372030926249001", "2/3037000499"},
           {pow2(126), "9", pow2(63) + "/3"},
           {"0", "1", "0"}}) {
    // 9223372030926249001 is 3037000499 squared. Its neighbours one above and one below round to
    // the same double, so a root taken in floating point would accept them wrongly; the exact root
    // has to tell the three apart.
    const auto got = Rational::make(n, d).value().sqrt_exact();
    EXPECT_EQ(got ? got->display() : "", root) << n << "/" << d;
  }
  // The most negative word is held like any value outside the words.
  const Rational lowest = Rational::from_integer(LONG_MIN);
  EXPECT_EQ(lowest.display(), "-" + pow2(63));
  EXPECT_EQ(lowest, Rational::make("-" + pow2(63), "1").value());
  // 2^63 does not fit in a signed 64-bit long, so negating this value within the word would
  // overflow.
  EXPECT_EQ(lowest.neg().display(), pow2(63));
  EXPECT_EQ(Rational::from_integer(-7).display(), "-7");
  EXPECT_EQ(Rational::make("-1", pow2(63)).value().latex(), "-\\frac{1}{" + pow2(63) + "}");
}

TEST(RationalPrinting, WritesSignsBeforeTheFraction) {
  struct PrintCase {
    std::string value, display, latex, numerator, denominator;
    bool negative, one;
  };
  // In LaTeX the minus sign stands before \frac while numerator() keeps it, as -3/4 shows. Zero
  // counts as not negative, and is_one is false for -1.
  const std::vector<PrintCase> cases = {
      {"-3/4", "-3/4", "-\\frac{3}{4}", "-3", "4", true, false},
      {"1/2", "1/2", "\\frac{1}{2}", "1", "2", false, false},
      {"5", "5", "5", "5", "1", false, false},
      {"-5", "-5", "-5", "-5", "1", true, false},
      {"0", "0", "0", "0", "1", false, false},
      {"1", "1", "1", "1", "1", false, true},
      {"-1", "-1", "-1", "-1", "1", true, false},
  };
  for (const auto& c : cases) {
    const Rational r = q(c.value);
    EXPECT_EQ(r.display(), c.display);
    EXPECT_EQ(r.latex(), c.latex);
    EXPECT_EQ(r.numerator(), c.numerator);
    EXPECT_EQ(r.denominator(), c.denominator);
    EXPECT_EQ(r.is_negative(), c.negative) << c.value;
    EXPECT_EQ(r.is_one(), c.one) << c.value;
  }
  EXPECT_EQ(Rational::one(), q("1"));
  EXPECT_EQ(Rational::zero(), q("0"));
  EXPECT_EQ(q("-3/4").neg(), q("3/4"));
  EXPECT_EQ(q("0").neg(), q("0"));
  EXPECT_EQ(q("-3/4").abs(), q("3/4"));
  EXPECT_EQ(q("3/4").abs(), q("3/4"));
}

TEST(RationalSqrtExact, GivesRootsOfSquaresOnly) {
  // A reduced fraction has a rational root exactly when both parts are squares: 8/9 fails on its
  // numerator and 1/2 on its denominator.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "0"}, {"9/4", "3/2"}, {"1/4", "1/2"}, {"1", "1"}, {pow2(254), pow2(127)},
      {"-4", ""}, {"2", ""},       {"8/9", ""},   {"1/2", ""},
  };
  for (const auto& [value, root] : cases) {
    const std::optional<Rational> got = q(value).sqrt_exact();
    EXPECT_EQ(got ? got->display() : "", root) << value;
  }
}

TEST(RationalApproximate, RoundsToTheNearestDoubleTiesToEven) {
  // The comparison is exact, without tolerance. 1.0 / 3.0 can serve as the expected value because
  // both operands are exact doubles and IEEE division rounds correctly. 2^53 + 1 lies midway
  // between 2^53 and 2^53 + 2, and 2^53 + 3 midway between 2^53 + 2 and 2^53 + 4. 2^256 - 1 needs
  // 256 bits and rounds up to 2^256.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1/3", 1.0 / 3.0},
      {"-1/3", -1.0 / 3.0},
      {"0", 0.0},
      {"3/4", 0.75},
      {pow2(53, 1), 9007199254740992.0},  // tie, down to the even neighbour
      {pow2(53, 3), 9007199254740996.0},  // tie, up to the even neighbour
      {pow2(256, -1), std::ldexp(1.0, 256)},
      {"1/" + pow2(256, -1), std::ldexp(1.0, -256)},
      {"2/3", 2.0 / 3.0},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(q(value).approximate(), expected) << value;
}

// Integers and dyadic fractions have finite decimal expansions, which strtod
// rounds correctly; compare against it over random values of every length.
TEST(RationalApproximate, AgreesWithCorrectlyRoundedDecimalReading) {
  // The fixed seed gives the same sequence in each run, so a failure can be reproduced.
  gmp_randclass random(gmp_randinit_default);
  random.seed(20261216);
  for (int i = 0; i < 2000; ++i) {
    // The length runs through 1 to 256 bits. The shift changes once in seven rounds, so lengths
    // and shifts meet in varying combinations.
    const unsigned long bits = 1 + (i % 256);
    const unsigned long shift = (i / 7) % 200;
    mpz_class n = random.get_z_bits(bits);
    if (n == 0) continue;
    if (i % 2 == 1) n = -n;
    mpz_class d;
    mpz_ui_pow_ui(d.get_mpz_t(), 2, shift);
    const Rational r = Rational::make(n.get_str(), d.get_str()).value();

    // n / 2^shift = n * 5^shift / 10^shift, written out with a decimal point.
    mpz_class scaled;
    mpz_ui_pow_ui(scaled.get_mpz_t(), 5, shift);
    scaled *= ::abs(n);
    std::string digits = scaled.get_str();
    // Padding leaves at least one digit before the point. For 3/4 the shift is 2 and the scaled
    // number 3 * 25 = 75; one zero makes "075", and the point then goes in to give "0.75". The
    // sign is added last so that it isn't counted as a digit.
    if (digits.size() <= shift) digits.insert(0, shift + 1 - digits.size(), '0');
    digits.insert(digits.size() - shift, ".");
    if (n < 0) digits.insert(0, "-");
    EXPECT_EQ(r.approximate(), std::strtod(digits.c_str(), nullptr)) << r.display();
  }
}

TEST(RationalJson, WritesNumeratorAndDenominatorAsTexts) {
  // The denominator is written even when it is 1, unlike in the display text. As texts the digits
  // stay exact, whereas a JSON reader that stores numbers as doubles would lose them beyond 2^53.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-3/4", R"({"numerator":"-3","denominator":"4"})"},
      {"0", R"({"numerator":"0","denominator":"1"})"},
      {"-7", R"({"numerator":"-7","denominator":"1"})"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(json::to_text(q(value)), text);
  // The value form keeps its keys in byte order.
  EXPECT_EQ(json::write(json::to_value(q("-3/4"))), R"({"denominator":"4","numerator":"-3"})");
}

TEST(RationalJson, RoundTripsAtTheBound) {
  // The first value has both parts at the bound, so a reader or writer that cut off a digit or
  // checked the limit too tightly would fail here.
  for (const std::string& value : {pow2(256, -1) + "/" + pow2(256, -2), "-1/" + pow2(256, -1), std::string("0")}) {
    const Rational r = q(value);
    EXPECT_EQ(json::from_text<Rational>(json::to_text(r)), r);
    EXPECT_EQ(json::from_value<Rational>(json::to_value(r)), r);
  }
}

TEST(RationalJson, ReadsThroughTheEngineCheck) {
  const std::string digits81 = std::string(80, '0') + "1";
  // Member order doesn't matter, and the parts are reduced and checked with the same messages as
  // in Rational::make, so JSON can't bring in an unreduced value or a negative denominator. The
  // 81-digit numerator equals 1 and is still refused for its length.
  const std::vector<Case> cases = {
      {R"({"denominator":"4","numerator":"-3"})", "-3/4"},
      {R"({"numerator":"+6","denominator":"8"})", "3/4"},
      {R"({"numerator":"6","denominator":"-8"})", "-3/4"},
      {R"({"numerator":"0","denominator":"7"})", "0"},
      {R"({"numerator":"1","denominator":"0"})", std::string(kZeroDenominator)},
      {R"({"numerator":"1","denominator":"-0"})", std::string(kZeroDenominator)},
      {R"({"numerator":")" + digits81 + R"(","denominator":"1"})", std::string(kInputLimit)},
      {R"({"numerator":"x","denominator":"0"})", std::string(kNotInteger)},
      {R"({"numerator":"1","denominator":"1.5"})", std::string(kNotInteger)},
  };
  for (const Case& c : cases) {
    const auto r = json::from_text<Rational>(c.input);
    EXPECT_EQ(r ? r->display() : r.error().message, c.expected) << c.input;
  }
}

TEST(RationalJson, RefusesOtherShapes) {
  const std::vector<Case> cases = {
      {R"({"numerator":3,"denominator":"1"})", "invalid type"},
      {R"({"numerator":null,"denominator":"1"})", "invalid type"},
      {R"({"numerator":"1","denominator":{}})", "invalid type"},
      {R"({"numerator":"1","denominator":"1","":"x"})", "unknown field \"\""},
      {R"({"numerator":"1","denominator":"1","scale":1})", "unknown field \"scale\""},
      {R"({"numerator":"1"})", "missing field \"denominator\""},
      {R"({"denominator":"1"})", "missing field \"numerator\""},
      {R"({})", "missing field \"numerator\""},
      {R"({"numerator":"1","numerator":"2","denominator":"1"})", "duplicate key \"numerator\""},
      {R"(3)", "invalid type"},
      {R"("3")", "invalid type"},
      {R"(["3","4"])", "invalid type"},
      {R"({"numerator":"1","denominator":"1"} x)", ""},
  };
  for (const Case& c : cases) {
    const auto r = json::from_text<Rational>(c.input);
    // The error is read right below, which needs a failed result, so this has to be an assertion
    // that ends the test.
    ASSERT_FALSE(r.has_value()) << c.input;
    // The expected text needs to be just a part of the message, so the reader may add further
    // detail around it.
    EXPECT_NE(r.error().message.find(c.expected), std::string::npos) << c.input << ": " << r.error().message;
  }
}

}  // namespace
}  // namespace lumaro::rational
