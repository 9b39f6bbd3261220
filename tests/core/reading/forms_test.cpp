/*
 * Tables of written text go through the readers for products set equal to zero, written numbers,
 * lone letters and check lines, with the expected result beside each text. An answer of nullopt
 * means the text does not have the form, and near misses stand next to the matches, so a reader
 * that becomes too generous fails on a row of its own. Numbers come back as JSON records, which a
 * small helper unpacks into pairs of strings before they are compared.
 */
#include "core/reading/forms.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/record.hpp"
#include "core/reading/pattern.hpp"

namespace lumaro::marking::forms {
namespace {

using Factors = std::optional<std::vector<std::string>>;

// One side must be exactly "0", and at least two factors must be left once the numeric ones are
// dropped. In "2(x-1)(x+3)=0" the 2 goes and two brackets stay. A number with a letter is kept, as
// "3x". A leading minus, a power and the spaces go, but a factor keeps its own minus character, so
// "−" does not come back as "-".
TEST(ReadingForms, SplitsProductsSetEqualToZeroIntoFactors) {
  const std::pair<std::string_view, Factors> cases[] = {
      {"x(x-1) = 0", Factors{{"x", "(x-1)"}}},
      {"2(x-1)(x+3)=0", Factors{{"(x-1)", "(x+3)"}}},
      {"0 = (x+1)(x-2)", Factors{{"(x+1)", "(x-2)"}}},
      {"(x-1)^2(x+3) = 0", Factors{{"(x-1)", "(x+3)"}}},
      {"-(x+1)(x-2)=0", Factors{{"(x+1)", "(x-2)"}}},
      {"x·(x−1)=0", Factors{{"x", "(x−1)"}}},
      {"3x * y = 0", Factors{{"3x", "y"}}},
      {"x × (2 - x) = 0", Factors{{"x", "(2-x)"}}},
      {"(x+(y-1))(y) = 0", Factors{{"(x+(y-1))", "(y)"}}},
      {"α(α−1)=0", Factors{{"α", "(α−1)"}}},
      // Not a product set equal to zero.
      {"(x+1)(x-2) = 5", std::nullopt},
      {"x+1 = 0", std::nullopt},
      {"(x+1) = 0", std::nullopt},       // one factor
      {"(2)(x-1) = 0", std::nullopt},    // the numeric bracket is dropped, one factor is left
      {"x/2 = 0", std::nullopt},
      {"x:2·x = 0", std::nullopt},
      {"x÷2·x = 0", std::nullopt},
      {"(x+1(x-2) = 0", std::nullopt},   // unclosed
      {"x)(x = 0", std::nullopt},
      {"x = 0 = y", std::nullopt},
      {"x(x-1)", std::nullopt},
      {"x·(x-1) = 00", std::nullopt},
      {"--x(x-1) = 0", std::nullopt},   // a sign only in first place
  };
  for (const auto& [text, factors] : cases) EXPECT_EQ(factors_of(text), factors) << text;
}

// Both parts are read as strings because they can need 128 bits, more than a standard C++ integer
// type is sure to hold. A nullopt passes through, so a refused text can be compared with an
// expected nullopt.
std::optional<std::pair<std::string, std::string>> fraction(std::string_view text) {
  const std::optional<json::Value> value = rational_of(text);
  if (!value) return std::nullopt;
  EXPECT_EQ(value->size(), 2u) << text;
  return std::pair{value->at("numerator").get<std::string>(), value->at("denominator").get<std::string>()};
}

// Decimal places become powers of ten in the denominator and nothing is cancelled: "1,5/2" is 15
// over 10·2, so 15/20. The 128-bit limit also covers the product: 2^128 − 1 is read alone, but as
// the divisor of "1,5" it is multiplied by ten and the text is refused.
TEST(ReadingForms, ReadsWrittenNumbersAsUnreducedFractions) {
  using F = std::optional<std::pair<std::string, std::string>>;
  const std::pair<std::string_view, F> cases[] = {
      {"−3", F{{"-3", "1"}}},
      {"-3", F{{"-3", "1"}}},
      {"2,5", F{{"25", "10"}}},
      {"2.5", F{{"25", "10"}}},
      {"0,50", F{{"50", "100"}}},
      {"-0", F{{"0", "1"}}},
      {"-0,0", F{{"0", "10"}}},
      {"3/4", F{{"3", "4"}}},
      {"1,5/2", F{{"15", "20"}}},
      {"  7 ", F{{"7", "1"}}},
      {"٣", F{{"3", "1"}}},                          // Arabic-Indic three
      {"𝟗𝟘", F{{"90", "1"}}},                        // mathematical digits, several runs of ten
      {"340282366920938463463374607431768211455", F{{"340282366920938463463374607431768211455", "1"}}},
      // Not one written number, or beyond 128 bits.
      {"3/0", std::nullopt},
      {"+3", std::nullopt},
      {"3.", std::nullopt},
      {".5", std::nullopt},
      {"3 4", std::nullopt},
      {"3/-4", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"340282366920938463463374607431768211456", std::nullopt},
      {"1234567890123456789012345678901234567890", std::nullopt},
      {"1/0,1", std::nullopt},
      {"0,000000000000000000000000000000000000001", std::nullopt},  // a scale of 10^39
      {"1,5/340282366920938463463374607431768211455", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(fraction(text), expected) << text;
}

// A letter stands alone when no other letter touches it; digits, signs and brackets may. "ax + x"
// holds x through its last character. The rows with "yes" and "xyz" fix that a longer argument
// counts by its first character.
TEST(ReadingForms, FindsALetterStandingAsASymbol) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"2x+1", "x", true},  {"max", "x", false}, {"xy", "x", false},  {"x", "x", true},
      {"x2", "x", true},    {"ax + x", "x", true}, {"", "x", false},  {"x", "", false},
      {"éx", "x", false},   {"xyz", "xyz", false}, {"3y", "yes", true}, {"(α)", "α", true},
  };
  for (const auto& [text, letter, held] : cases) EXPECT_EQ(holds_letter(text, letter), held) << text << " " << letter;
}

// The part before ":" gives symbol and value, and the part after it is split at "=" into the
// chain. "x = (−2): x² = 4" gives −2 without its brackets, then x² and 4. Sides are trimmed at
// their ends but keep inner spaces. One side is enough, while an empty one refuses the whole line.
TEST(ReadingForms, ReadsCheckLines) {
  const std::pair<std::string_view, std::optional<Check>> cases[] = {
      {"x = 3 : 2·3 + 1 = 7", Check{"x", "3", {"2·3 + 1", "7"}}},
      {"x = (−2): x² = 4", Check{"x", "−2", {"x²", "4"}}},
      {"  y=1,5 :  2y = 3  ", Check{"y", "1,5", {"2y", "3"}}},
      {"t = 3/4 : 4t = 3 = 3", Check{"t", "3/4", {"4t", "3", "3"}}},
      {"x = 2 : 5", Check{"x", "2", {"5"}}},
      {"x = 3 : 2·3 + 1 =", std::nullopt},  // an empty side
      {"x = 3 : = 7", std::nullopt},
      {"x = 3 :", std::nullopt},
      {"xy = 3 : 7", std::nullopt},
      {"x = a : 7", std::nullopt},
      {"x = 3 7", std::nullopt},
      {"x = 3 : 1\n= 1", std::nullopt},  // the sides hold no line break
  };
  for (const auto& [text, check] : cases) EXPECT_EQ(check_of(text), check) << text;
}

// Compared as text, since equality of two JSON values need not show the order of their keys.
TEST(ReadingForms, WritesAChecksKeysInOrder) {
  EXPECT_EQ(json::to_text(Check{"x", "3", {"2·3+1", "7"}}), R"({"symbol":"x","value":"3","chain":["2·3+1","7"]})");
}

TEST(ReadingForms, RationalPatternMatchesAndNearMisses) {
  for (const char* match : {"3", "-3", "−3", "3,5", "3.5", "3/4", "3,5/4", "٣"}) EXPECT_TRUE(RATIONAL().whole(match)) << match;
  // " 3" is a miss here although rational_of reads "  7 ", so the trimming is not the pattern's
  // work.
  for (const char* miss : {"+3", "3,", ",5", "3/", "3..5", "3,5,5", "3/4/5", "- 3", " 3"})
    EXPECT_FALSE(RATIONAL().whole(miss)) << miss;
}

}  // namespace
}  // namespace lumaro::marking::forms
