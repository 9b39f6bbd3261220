/*
 * Checks exact rational numbers from text to value and back: which texts the parser accepts, which
 * message a refusal carries, arithmetic held to 512 bits, square roots, rounding to double and the
 * JSON forms. Expected results come either from tables of literals or from GMP, whose mpz_class
 * and mpq_class work out the same value directly. Small helpers build long inputs and unwrap
 * parsed numbers. The random tests seed their own engines with constants, and no mutable state is
 * shared, so the tests can run alone or in any order.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/data/model/number.hpp"
#include "core/data/parsing/number_text.hpp"
#include "core/json/record.hpp"
#include "tests/core/data/support.hpp"

namespace lumaro::data::number_tests {
namespace {

using parsing::parse_number;
using testing::J;

// The tests compare these messages in full, so a change of wording in the parser must be made here
// too. The bounds message answers two refusals: a text over 512 bytes, and a mark other than a
// single point or comma.
constexpr std::string_view kBounds = "Numeric literal exceeds its bounds.";
constexpr std::string_view kZeroDenominator = "A fraction needs a nonzero denominator.";
constexpr std::string_view kExponent = "Use an exponent between \u221232 and 32.";
constexpr std::string_view kShape = "Use an exact integer, fraction or finite decimal.";
constexpr std::string_view kInteger = "Use a signed decimal integer.";
// The shift is the exponent less the number of digits after the mark. 129 such digits with e-32
// give -161, one past the limit of 160.
constexpr std::string_view kShift = "Decimal exceeds the numeric bound.";
// The limit holds for numerator and denominator separately, after reduction to lowest terms.
constexpr std::string_view kBits = "Numeric inputs use at most 256 bits.";

// Gives 2^bits + plus in decimal. pow2(256, -1) is the largest value of 256 bits and pow2(256) the
// first one past them.
std::string pow2(unsigned bits, int plus = 0) {
  mpz_class value;
  mpz_ui_pow_ui(value.get_mpz_t(), 2, bits);
  value += plus;
  return value.get_str();
}

// Reads a text that the test takes to be valid. A refusal is recorded as a failure and zero is
// returned, so the caller still gets a number. ASSERT_TRUE can't stand here, as it needs a
// function returning void.
Number number(std::string_view text) {
  auto read = parse_number(text, ".");
  EXPECT_TRUE(read.has_value()) << text;
  return read ? *read : Number();
}

struct TextCase {
  std::string text;
  std::string mark;
  std::string expected;  // the text form of the value, or the refusal's message
  bool refused = false;
};

// Each refusal is matched by its message, which tells the rule that was met first when a text
// breaks several: 513 letters x are refused for their length, not for their shape.
TEST(DataNumberText, ReadsAndRefusesByTheRulesInOrder) {
  const std::string digits160(160, '7');
  // The longest digit run read is 160, and length counts, not value: 159 zeros and a 7 are read as
  // 7. In "7." followed by 160 digits, both sides of the mark add up to 161.
  const std::string digits161(161, '7');
  // A decimal equals its digits without the mark over a power of ten: -2.50 is -250/100, which
  // reduces to -5/2. Leading zeros don't count against an exponent, so 1e0032 is 10^32. A one with
  // 128 zeros and e32 passes the digit and exponent limits, but 10^160 needs 532 bits.
  const std::vector<TextCase> cases = {
      {"0.1", ".", "1/10"},
      {"-2.50", ".", "-5/2"},
      {"1e-3", ".", "1/1000"},
      {"+.5", ".", "1/2"},
      {"5.", ".", "5"},
      {"05.50", ".", "11/2"},
      {"6/4", ".", "3/2"},
      {"3/-4", ".", "-3/4"},
      {"-6/-4", ".", "3/2"},
      {"-0", ".", "0"},
      {"0/7", ".", "0"},
      {"1E2", ".", "100"},
      {"-1.5e+2", ".", "-150"},
      {"1,5", ",", "3/2"},
      {"-0,25e1", ",", "-5/2"},
      {"1e32", ".", "100000000000000000000000000000000"},
      {"1e-32", ".", "1/100000000000000000000000000000000"},
      {"1.5", ",", std::string(kShape), true},
      {"1,5", ".", std::string(kShape), true},
      {".", ".", std::string(kShape), true},
      {"", ".", std::string(kShape), true},
      {"1.2.3", ".", std::string(kShape), true},
      {" 1", ".", std::string(kShape), true},
      {"1 ", ".", std::string(kShape), true},
      {"1_000", ".", std::string(kShape), true},
      {"inf", ".", std::string(kShape), true},
      {"\u22125", ".", std::string(kShape), true},
      {"--5", ".", std::string(kShape), true},
      {"e5", ".", std::string(kShape), true},
      {"1e33", ".", std::string(kExponent), true},
      {"1e-33", ".", std::string(kExponent), true},
      {"1e99999999999999999999", ".", std::string(kExponent), true},
      {"1e", ".", std::string(kInteger), true},
      {"1e0032", ".", "100000000000000000000000000000000"},
      {"1e+000000032", ".", "100000000000000000000000000000000"},
      {"1e-0000000032", ".", "1/100000000000000000000000000000000"},
      {"1e-0000000033", ".", std::string(kExponent), true},
      {"1e999999999", ".", std::string(kExponent), true},
      {"1e-", ".", std::string(kInteger), true},
      {"1e+-3", ".", std::string(kInteger), true},
      {"1e3x", ".", std::string(kInteger), true},
      {"1e+", ".", std::string(kInteger), true},
      {"1e1.5", ".", std::string(kInteger), true},
      {"1/2e3", ".", std::string(kInteger), true},
      {"1/2/3", ".", std::string(kInteger), true},
      {"1.5/2", ".", std::string(kInteger), true},
      {"/2", ".", std::string(kInteger), true},
      {"3/0", ".", std::string(kZeroDenominator), true},
      {"3/-0", ".", std::string(kZeroDenominator), true},
      {"1", "", std::string(kBounds), true},
      {"1", "..", std::string(kBounds), true},
      {"1", ";", std::string(kBounds), true},
      {std::string(159, '0') + "7", ".", "7"},
      {digits161, ".", std::string(kInteger), true},
      {"7." + digits160, ".", std::string(kInteger), true},
      {digits161 + "/1", ".", std::string(kInteger), true},
      {"1/" + digits161, ".", std::string(kInteger), true},
      {"0." + std::string(129, '0') + "e-32", ".", std::string(kShift), true},
      {"1" + std::string(128, '0') + "e32", ".", std::string(kBits), true},
      {pow2(256, -1), ".", pow2(256, -1)},
      {pow2(256), ".", std::string(kBits), true},
      {"-" + pow2(256), ".", std::string(kBits), true},
      {"1/" + pow2(256, -1), ".", "1/" + pow2(256, -1)},
      {"1/" + pow2(256), ".", std::string(kBits), true},
      {std::string(513, '1'), ".", std::string(kBounds), true},
      {std::string(513, 'x'), ".", std::string(kBounds), true},
  };
  for (const TextCase& c : cases) {
    const auto read = parse_number(c.text, c.mark);
    if (c.refused) {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error().code, "invalid_number") << c.text;
      EXPECT_EQ(read.error().message, c.expected) << c.text;
    } else {
      ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
      EXPECT_EQ(read->text(), c.expected) << c.text;
    }
  }
}

// A signed decimal integer of any length, leading zeros and all.
mpz_class decimal(std::string text) {
  // GMP's string constructor rejects a leading plus sign, which the number parser admits.
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  // A text with no digits counts as zero, because GMP throws std::invalid_argument for it.
  if (text == "-" || text.empty()) text += "0";
  // The base must be given: the default of 0 picks it from the prefix, so 010 would be read as
  // octal 8.
  return mpz_class(text, 10);
}

// Fractions of short parts and decimals with few digits are read in machine
// words; at and past the word's 18 digits they are read in GMP. Both give the
// value GMP gives.
TEST(DataNumberText, ShortAndLongTextsAgreeWithGmp) {
  std::mt19937_64 random(7);
  const auto digits = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>('0' + random() % 10));
    return out;
  };
  const auto sign = [&] { return std::string(random() % 3 == 0 ? "-" : random() % 4 == 0 ? "+" : ""); };
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = 1 + random() % 20, d = 1 + random() % 20;
    const std::string p = digits(n), q = digits(d);
    const std::string text = sign() + p + "/" + sign() + q;
    const mpz_class numerator = decimal(text.substr(0, text.find('/')));
    const mpz_class denominator = decimal(text.substr(text.find('/') + 1));
    const auto read = parse_number(text, ".");
    // The drawn digits can all be zero. Such a round has to end here, since canonicalize() would
    // divide by zero.
    if (denominator == 0) {
      EXPECT_EQ(read.error().message, kZeroDenominator) << text;
      continue;
    }
    mpq_class expected(numerator, denominator);
    // The constructor keeps both parts as given; canonicalize() divides out the common factor and
    // moves the sign to the numerator, so 6/-4 becomes -3/2.
    expected.canonicalize();
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(read->text(), expected.get_str()) << text;
  }
  for (int round = 0; round < 400; ++round) {
    // Trailing zeros and powers of two and five in the digits, so that the
    // reduction by 10^k takes every path.
    const std::size_t whole = random() % 10, after = 1 + random() % 18;
    std::string fraction = digits(after);
    // A last digit of 0 or 5 shares a factor with 10^k: 0.125 is 125/1000 and reduces to 1/8.
    if (random() % 3 == 0) fraction.replace(fraction.size() - 1, 1, std::string(1, "05"[random() % 2]));
    if (random() % 4 == 0) fraction = std::string(after - 1, '0') + std::string(1, "1245678"[random() % 7]);
    const std::string negative = random() % 2 ? "-" : "";
    const std::string text = negative + digits(whole) + "." + fraction;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, after);
    std::string joined = text;
    // The mark sits after the optional minus and the whole digits. In -12.50 it is at index 1 + 2
    // = 3; without it the text is -1250, and over a scale of 100 that is -25/2.
    joined.erase(negative.size() + whole, 1);  // the mark
    mpq_class expected(decimal(joined), scale);
    expected.canonicalize();
    const auto read = parse_number(text, ".");
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(read->text(), expected.get_str()) << text;
  }
}

// The quick look at plain decimals and short fractions reads every text as
// the general steps do: the same value, or the same refusal, under both
// marks, on the edges of its reach (18 digits and 19, exponents of one to
// four digits, 32 and 33, signs, marks at either end, a slash after a mark
// or an exponent) and on random texts of its alphabet.
TEST(DataNumberText, TheQuickLookAgreesWithTheGeneralSteps) {
  std::vector<std::string> texts = {
      "0", "-0", "+0", "7", "-7", "+7", "140.3", "-3.25", ".5", "5.", "-.5", "+5.", ".", "-", "+", "", "-.",
      "000123.4500", "999999999999999999", "9999999999999999999", "-999999999999999999", "0.000000000000000001",
      "0.0000000000000000001", "99999999999999999.9", "1e5", "1E5", "1e+05", "1e-05", "1e005", "1e0005", "1e32", "1e33",
      "1e-32", "1e-33", "1e", "1e+", "e5", ".e5", "5.e1", "1.5e3", "1.5e-3", "1.234e-12", "9.999e-12", "1e5.5", "1e5e5",
      "1..5", "1.5.", "1-2", "--1", "+-1", "1 ", " 1", "1,5", "1,5e3", "999/100", "-3/4", "3/-4", "+/4", "3/0", "0/0",
      "3.5/2", "12e3/4", "1/2/3", "/", "1/", "/2", "1234567890123456789/2", "99999999999999999e2", "99999999999999999e1",
      "1e18", "1e-18", "1e-19", "12345678901234567e-18", "5e-32", "0e32", "0.0e-32", "١", "1\xC2\xA0",
  };
  std::mt19937_64 random(99);
  // Digits fill 40 of the 47 places, so the other characters turn up now and then between them.
  const std::string alphabet = "0123456789012345678901234567890123456789.,eE+-/";
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const std::size_t n = random() % 24;
    for (std::size_t i = 0; i < n; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    texts.push_back(std::move(text));
  }
  for (int round = 0; round < 2000; ++round) {
    // Decimals of the usual shape with an optional exponent.
    std::string text = random() % 3 == 0 ? "-" : "";
    for (std::size_t i = random() % 12; i > 0; --i) text.push_back(static_cast<char>('0' + random() % 10));
    text.push_back(random() % 2 ? '.' : ',');
    for (std::size_t i = random() % 10; i > 0; --i) text.push_back(static_cast<char>('0' + random() % 10));
    // The cast to int comes before the subtraction, which would wrap around in unsigned
    // arithmetic. Exponents run from -40 to 39 and pass the limit of 32 at both ends.
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
    texts.push_back(std::move(text));
  }
  for (const std::string& text : texts)
    for (const char* mark : {".", ","}) {
      const auto quick = parse_number(text, mark);
      const auto full = parsing::parse_number_in_full(text, mark);
      ASSERT_EQ(quick.has_value(), full.has_value()) << text << " " << mark;
      // is_short() is compared along with the value, so a number that is equal but held in the
      // other form also fails. Refusals must match as whole errors.
      if (quick)
        EXPECT_TRUE(*quick == *full && quick->is_short() == full->is_short()) << text << " " << mark;
      else
        EXPECT_EQ(quick.error(), full.error()) << text << " " << mark;
    }
}

TEST(DataNumberText, ShiftOfMinus160PassesItsStep) {
  // 128 digits after the mark and the exponent -32: a shift of -160, within
  // the step; the value 1/10^160 then needs 532 bits and meets the 256-bit bound.
  const std::string text = "0." + std::string(127, '0') + "1e-32";
  EXPECT_EQ(parse_number(text, ".").error().message, kBits);
  // The same shift with a value that fits.
  EXPECT_EQ(parse_number("0." + std::string(128, '0') + "e-32", ".")->text(), "0");
  // The digits are a 5 and 159 zeros, exactly 160 in all, over 10^160. Both parts are far over 256
  // bits, yet they reduce to 1/2, so the bit limit has to come after the reduction.
  EXPECT_EQ(parse_number("5" + std::string(31, '0') + "." + std::string(128, '0') + "e-32", ".")->text(), "1/2");
  // A text of exactly 512 bytes is read.
  const std::string long_zero = std::string(1, '0') + "." + std::string(510, '0');
  // One digit, the mark and 510 more digits make 512 bytes. The refusal is for the digit count and
  // not for the text's length, so the length limit lets 512 pass.
  EXPECT_EQ(parse_number(long_zero, ".").error().message, kInteger);  // 511 digits in all
}

TEST(DataNumberText, IntegerText) {
  EXPECT_EQ(parsing::integer("-0")->get_str(), "0");
  EXPECT_EQ(parsing::integer("+007")->get_str(), "7");
  for (const std::string& text : std::vector<std::string>{"", "+", "-", "+-1", "1.0", " 1", std::string(161, '1')})
    EXPECT_EQ(parsing::integer(text).error().message, kInteger) << text;
  // The sign isn't counted among the 160 digits. That many nines need 532 bits, so this reader
  // doesn't apply the 256-bit limit of parse_number.
  EXPECT_TRUE(parsing::integer("-" + std::string(160, '9')).has_value());
}

// An operation returns either a number or an error, so a result is dereferenced where success is
// expected. The limit applies to numerator and denominator of the reduced result.
TEST(DataNumber, ArithmeticIsExactAndBoundedAt512Bits) {
  EXPECT_EQ(number("1/3").add(number("1/6"))->text(), "1/2");
  EXPECT_EQ(number("1/3").sub(number("1/2"))->text(), "-1/6");
  EXPECT_EQ(number("-2/3").mul(number("9/4"))->text(), "-3/2");
  EXPECT_EQ(number("3/4").div(number("-3/8"))->text(), "-2");
  EXPECT_EQ(Number().div(number("5"))->text(), "0");
  EXPECT_EQ(number("1").div(Number()).error(), testing::error("undefined", "Division by zero."));

  // 2^511 + 2^511 = 2^512 needs 513 bits; 2^511 + (2^511 - 1) needs exactly 512.
  const Number half = *Number::normalised(mpz_class(pow2(511)), 1);
  const Number below = *Number::normalised(mpz_class(pow2(511, -1)), 1);
  EXPECT_EQ(half.add(half).error(), testing::error("arithmetic_limit", "Data arithmetic exceeds 512 bits."));
  const auto sum = half.add(below);
  ASSERT_TRUE(sum.has_value());
  EXPECT_EQ(model::bit_length(sum->numerator()), 512u);
  // A denominator over 512 bits is bounded too.
  EXPECT_EQ(Number::normalised(1, mpz_class(pow2(512))).error().code, "arithmetic_limit");
  EXPECT_TRUE(Number::normalised(1, mpz_class(pow2(511))).has_value());
  // Products of two 256-bit values stay within the bound; three do not.
  const Number big = number(pow2(256, -1));
  // (2^256 - 1)^2 is below 2^512 and fits; a third factor brings the product to 768 bits.
  const Number square = *big.mul(big);
  EXPECT_EQ(square.mul(big).error().code, "arithmetic_limit");
  // The smallest 64-bit integer is written as a subtraction because its digits without the minus
  // don't fit a signed 64-bit type. For the same reason it can't be negated in that type.
  EXPECT_EQ(Number::int_(-9'223'372'036'854'775'807 - 1).text(), "-9223372036854775808");
  // Zero has length 0 here, unlike in mpz_sizeinbase, which gives 1 for it.
  EXPECT_EQ(model::bit_length(mpz_class(0)), 0u);
  EXPECT_EQ(model::bit_length(mpz_class(255)), 8u);
  EXPECT_EQ(model::bit_length(mpz_class(256)), 9u);
}

TEST(DataNumber, ShortAndLongFormsAgreeWithGmp) {
  // Values around the 64-bit words, where the short form gives way to GMP's.
  std::mt19937_64 random(7);
  // The first four lie at the ends of the signed 64-bit range, the fourth just past it. 3037000499
  // is the largest integer whose square fits that range, and 4294967296 is 2^32, whose square is
  // 2^64.
  const std::vector<std::string> edges = {"9223372036854775807", "-9223372036854775807", "-9223372036854775808",
                                          "9223372036854775808", "1", "-1", "0", "3037000499", "4294967296"};
  const auto pick = [&]() -> mpq_class {
    const auto part = [&]() -> mpz_class {
      if (random() % 3 == 0) return mpz_class(edges[random() % edges.size()]);
      // A shift by 0 to 63 places gives small and large values alike, where plain 64-bit draws
      // would nearly all be large.
      return mpz_class(static_cast<long>(random() >> (random() % 64)));
    };
    mpz_class den = part();
    if (den == 0) den = 1;
    mpq_class value(part(), den);
    value.canonicalize();
    return value;
  };
  for (int i = 0; i < 4000; ++i) {
    const mpq_class a = pick(), b = pick();
    // Numerators and denominators have at most 64 bits here, so the results below stay far under
    // the 512-bit limit and can be dereferenced without a check.
    const Number x = *Number::checked(a), y = *Number::checked(b);
    EXPECT_EQ(x.gmp(), a);
    EXPECT_EQ(x.text(), a.get_str());
    EXPECT_EQ(x.add(y)->gmp(), a + b);
    EXPECT_EQ(x.sub(y)->gmp(), a - b);
    EXPECT_EQ(x.mul(y)->gmp(), a * b);
    if (sgn(b) != 0) {
      EXPECT_EQ(x.div(y)->gmp(), a / b);
    }
    EXPECT_EQ(x < y, a < b);
    EXPECT_EQ(x == y, a == b);
    // Equal values have equal forms, whichever way they were made.
    EXPECT_EQ(*x.add(y)->sub(y), x);
  }
  EXPECT_EQ(Number::lowest(6, 4).text(), "3/2");
  // -2^63 / 2 is -2^62. The magnitude 2^63 has no signed 64-bit form, so the reduction can't
  // simply negate the numerator in that type.
  EXPECT_EQ(Number::lowest(-9'223'372'036'854'775'807 - 1, 2).text(), "-4611686018427387904");

  // Denominators that share factors, where a sum is reduced by the common
  // part only, and numerators up to the words' ends.
  const std::vector<std::string> denominators = {"1", "2", "3", "6", "10", "12", "100", "4611686018427387904",
                                                 "6917529027641081856", "9223372036854775807"};
  // The denominators include 2^62 and 3 * 2^61, whose common part is 2^61. Their reciprocals add
  // up to 5/(3 * 2^62), and this denominator is past the signed 64-bit range although both
  // operands are within it.
  for (int i = 0; i < 4000; ++i) {
    const auto make = [&] {
      mpz_class num = i % 2 ? mpz_class(static_cast<long>(random() >> (random() % 64))) : mpz_class(edges[random() % 4]);
      if (random() % 2) num = -num;
      mpq_class value(num, mpz_class(denominators[random() % denominators.size()]));
      value.canonicalize();
      return value;
    };
    const mpq_class a = make(), b = make();
    const Number x = *Number::checked(a), y = *Number::checked(b);
    EXPECT_EQ(x.add(y)->gmp(), a + b) << a << " + " << b;
    EXPECT_EQ(x.sub(y)->gmp(), a - b) << a << " - " << b;
    EXPECT_EQ(*x.add(y), *Number::checked(a + b)) << a << " + " << b;
    EXPECT_EQ(x < y, a < b);
  }
}

// The record has a member "exact" when numerator and denominator of the reduced value are both
// perfect squares, and otherwise a "radicand" with the value itself. So 8/2 is taken as 4 and has
// the exact root 2. A negative value has a null approximation.
TEST(DataNumber, SquareRootRecord) {
  const auto root = [](std::string_view text) { return json::write(number(text).square_root()); };
  EXPECT_EQ(root("9/4"), R"({"approximate":1.5,"exact":{"denominator":"2","numerator":"3"}})");
  EXPECT_EQ(root("2"), R"({"approximate":1.4142135623730951,"radicand":{"denominator":"1","numerator":"2"}})");
  EXPECT_EQ(root("0"), R"({"approximate":0.0,"exact":{"denominator":"1","numerator":"0"}})");
  EXPECT_EQ(root("-4"), R"({"approximate":null,"radicand":{"denominator":"1","numerator":"-4"}})");
  EXPECT_EQ(root("8/2"), R"({"approximate":2.0,"exact":{"denominator":"1","numerator":"2"}})");
  // A 512-bit value still has a finite double and an exact root.
  const Number wide = *number(pow2(256, -1)).mul(number(pow2(256, -1)));
  EXPECT_EQ(wide.square_root()["exact"], number(pow2(256, -1)).json_value());
  EXPECT_TRUE(wide.square_root()["approximate"].is_number_float());
}

TEST(DataNumber, NearestDouble) {
  EXPECT_EQ(number("1/3").approximate(), 1.0 / 3.0);
  EXPECT_EQ(number("-0.1").approximate(), -0.1);
  EXPECT_EQ(number("123456789012345678901234567890").approximate(), 123456789012345678901234567890.0);
  // 2^53 + 1 is a tie between 2^53 and 2^53 + 2: to even.
  EXPECT_EQ(number(pow2(53, 1)).approximate(), 9007199254740992.0);
  // 2^53 + 3 is halfway between 2^53 + 2 and 2^53 + 4, and the tie goes up to the even one.
  // Truncation, as in GMP's mpq_get_d, would give 9007199254740994.
  EXPECT_EQ(number(pow2(53, 3)).approximate(), 9007199254740996.0);
}

TEST(DataNumber, TextAndJsonForms) {
  EXPECT_EQ(number("3/1").text(), "3");
  EXPECT_EQ(number("-1/3").text(), "-1/3");
  // Both parts are written as strings, so digits beyond the range of a JSON reader's number type
  // are kept.
  EXPECT_EQ(json::to_text(number("-3/4")), R"({"denominator":"4","numerator":"-3"})");
  EXPECT_EQ(json::write(json::to_value(number("-0"))), R"({"denominator":"1","numerator":"0"})");

  struct ReadCase {
    std::string json;
    std::string expected;  // the value's text, or the reading failure
    bool refused = false;
  };
  // A string goes by the rules of number text with a point as the mark; an object needs two
  // strings of integers and may have extra members. Other JSON, even a plain number, fails with
  // the numerator's message. The denominator must be positive, so -4 is refused here though the
  // text 3/-4 is read. The limit of 160 digits counts leading zeros.
  const std::vector<ReadCase> cases = {
      {R"("7")", "7"},
      {R"("0.25")", "1/4"},
      {R"("-3/4")", "-3/4"},
      {R"("1e3")", "1000"},
      {R"("1,5")", std::string(kShape), true},
      {R"({"numerator":"6","denominator":"4"})", "3/2"},
      {R"({"numerator":"-6","denominator":"+4","note":1})", "-3/2"},
      {R"({"numerator":"+6","denominator":"4"})", "3/2"},
      {R"({"numerator":"-0","denominator":"4"})", "0"},
      {"7", "Invalid numerator", true},
      {"true", "Invalid numerator", true},
      {"null", "Invalid numerator", true},
      {R"(["1","2"])", "Invalid numerator", true},
      {R"({"denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":6,"denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":"-+6","denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":"--6","denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":"6.0","denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":"","denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":")" + std::string(159, '0') + R"(1","denominator":"4"})", "1/4"},
      {R"({"numerator":"1","denominator":")" + std::string(159, '0') + R"(4"})", "1/4"},
      {R"({"numerator":")" + std::string(161, '1') + R"(","denominator":"4"})", "Invalid numerator", true},
      {R"({"numerator":"1","denominator":")" + std::string(160, '0') + R"(4"})", "Invalid positive denominator", true},
      {R"({"numerator":"6","denominator":"0"})", "Invalid positive denominator", true},
      {R"({"numerator":"6","denominator":"-0"})", "Invalid positive denominator", true},
      {R"({"numerator":"6","denominator":"-4"})", "Invalid positive denominator", true},
      {R"({"numerator":"6"})", "Invalid positive denominator", true},
      {R"({"numerator":"6","denominator":4})", "Invalid positive denominator", true},
  };
  for (const ReadCase& c : cases) {
    const auto read = json::from_value<Number>(J(c.json));
    if (c.refused) {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.expected) << c.json;
    } else {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ(read->text(), c.expected) << c.json;
    }
  }
  // The object form admits parts over 256 bits and holds the 512-bit bound:
  // 154 nines need 512 bits, 155 nines 515.
  const auto object = [](const std::string& numerator, const std::string& denominator) {
    return json::from_value<Number>(
        J(R"({"numerator":")" + numerator + R"(","denominator":")" + denominator + "\"}"));
  };
  EXPECT_EQ(object(std::string(154, '9'), "1")->text(), std::string(154, '9'));
  EXPECT_EQ(object("1", std::string(154, '9'))->text(), "1/" + std::string(154, '9'));
  EXPECT_EQ(object(std::string(155, '9'), "1").error().message, "Data arithmetic exceeds 512 bits.");
  // The denominator is 10^156 - 2. Divided by the common factor 2 it is 5 * 10^155 - 1, which
  // still needs 518 bits, so reduction doesn't save it.
  EXPECT_EQ(object("2", std::string(155, '9') + "8").error().message, "Data arithmetic exceeds 512 bits.");
  // Normalised before the bound: 10^155 / 10^154 is 10.
  EXPECT_EQ(object("1" + std::string(155, '0'), "1" + std::string(154, '0'))->text(), "10");
  // A value written and read back is the same value.
  const Number value = number("-22/7");
  EXPECT_EQ(*json::from_text<Number>(json::to_text(value)), value);
}

}  // namespace
}  // namespace lumaro::data::number_tests
