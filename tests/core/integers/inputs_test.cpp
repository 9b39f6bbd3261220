/*
 * Checks how integers enter the calculations: integer reads strict signed decimal text, literal
 * accepts the looser notation a person may type, and input and field take operands from named
 * cells and arguments. The bounds on finished and intermediate values are tested beside them. Most
 * refusals are compared by code and message, and many inputs break more than one rule, so the
 * expected error also fixes which check comes first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/integers/bounds.hpp"
#include "core/integers/literal.hpp"
#include "core/integers/operands.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;
using testing::power_of_two;

constexpr std::string_view kSigned = "Supply a signed decimal integer.";
constexpr std::string_view kOver256 = "The exact result exceeds 256 bits.";

TEST(IntegerReader, ReadsSignedDecimalNumerals) {
  // A plus sign, leading zeros and the sign of zero are accepted but do not survive: the value is
  // written back in one canonical form.
  const std::pair<std::string, std::string> cases[] = {
      {"+5", "5"}, {"-0", "0"}, {"007", "7"}, {"-12", "-12"}, {"0", "0"}, {"+000", "0"},
  };
  for (const auto& [text, expected] : cases) {
    const auto read = integer(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(decimal(*read), expected) << text;
  }
}

TEST(IntegerReader, RefusesEverythingButOneSignAndAsciiDigits) {
  // The last two are digits in Unicode but not in ASCII, so a reader that relied on a general
  // digit test would wrongly take them. 1.0 is refused here although literal accepts such a form.
  for (const std::string text : {"", "-", "+", "--5", "+-5", "-+5", "++5", "5-", "5 ", " 5", "1e3", "1_000", "1.0",
                                 "\xd9\xa3" /* ARABIC-INDIC DIGIT THREE */, "\xef\xbc\x95" /* FULLWIDTH FIVE */})
    expect_failure(integer(text), "integer_required", kSigned);
}

TEST(IntegerReader, LengthComesBeforeTheBitBound) {
  // 1,024 zeros then a one: a small value, but the text is one byte too long.
  expect_failure(integer(std::string(1'024, '0') + "1"), "integer_required", kSigned);
  // 1,023 zeros and a one make exactly 1,024 bytes, the longest text allowed.
  const auto padded = integer(std::string(1'023, '0') + "1");
  ASSERT_TRUE(padded.has_value());
  EXPECT_EQ(*padded, 1);
  // This text breaks both bounds, and the code shows that length is tested first; otherwise it
  // would be computation_limit.
  expect_failure(integer(std::string(1'025, '9')), "integer_required", kSigned);
}

TEST(IntegerBounds, ValuesAndIntermediatesAtAndPastTheirBounds) {
  // The largest 256-bit value. The bound applies to the magnitude, so its negative passes too and
  // the first refusal on either side is 2^256.
  const mpz_class top = power_of_two(256) - 1;
  EXPECT_TRUE(bounded(top).has_value());
  EXPECT_TRUE(bounded(-top).has_value());
  expect_failure(bounded(top + 1), "computation_limit", kOver256);
  expect_failure(bounded(-(top + 1)), "computation_limit", kOver256);
  EXPECT_TRUE(integer(decimal(top)).has_value());
  EXPECT_TRUE(integer(decimal(-top)).has_value());
  expect_failure(integer(decimal(top + 1)), "computation_limit", kOver256);

  // Intermediates have twice the width of results, which leaves room for the product of two
  // 256-bit values.
  const mpz_class wide = power_of_two(512) - 1;
  EXPECT_TRUE(scratch(wide).has_value());
  EXPECT_TRUE(scratch(-wide).has_value());
  expect_failure(scratch(wide + 1), "computation_limit", "The intermediate exceeds 512 bits.");

  // Zero has no bits, the sign is ignored, and 2^256 is the first value that needs 257.
  EXPECT_EQ(bit_length(0), 0u);
  EXPECT_EQ(bit_length(-1), 1u);
  EXPECT_EQ(bit_length(top + 1), 257u);
}

TEST(IntegerBounds, ModulusMustBePositive) {
  // A modulus of 1 is allowed, although every residue is then 0.
  EXPECT_TRUE(modulus(1).has_value());
  EXPECT_TRUE(modulus(97).has_value());
  expect_failure(modulus(0), "modulus_domain", "Choose a positive modulus.");
  expect_failure(modulus(-4), "modulus_domain", "Choose a positive modulus.");
}

TEST(IntegerBounds, ExactReplacesKindAndStatus) {
  json::Value result = {{"kind", "old"}, {"status", "partial"}, {"a", "1"}};
  // Both keys are already present with other values, so this shows that they are overwritten and
  // that the remaining key is kept.
  result = exact("division", std::move(result));
  EXPECT_EQ(result, (json::Value{{"a", "1"}, {"kind", "division"}, {"status", "exact"}}));
}

TEST(IntegerLiteral, ReadsPlainAndWrappedLiterals) {
  // Spaces and tabs between digits are dropped, U+2212 counts as a minus, and parentheses may
  // nest. A sign before a fraction applies to its value, so −(−8/4) is 2. Fractions and decimals
  // pass when the value is whole: 10/5 gives 2, 3.0 gives 3.
  const std::pair<std::string, std::string> cases[] = {
      {"  \u221212 ", "-12"},
      {"1 000 000", "1000000"},
      {"\t42\t", "42"},
      {"\\left(42\\right)", "42"},
      {"((7))", "7"},
      {"$-\\frac{6}{3}$", "-2"},
      {"$$+\\dfrac{10}{5}$$", "2"},
      {"\\(-\\frac{-8}{4}\\)", "2"},
      {"\\[0012\\]", "12"},
      {"4/2", "2"},
      {"-4/2", "-2"},
      {"3.0", "3"},
      {"-0", "0"},
      {"\u00a0 9\u3000", "9"},  // no-break and ideographic spaces at the ends are trimmed
  };
  for (const auto& [text, expected] : cases) {
    const auto read = literal(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().message;
    // The result is canonical decimal text rather than a number, so it is compared as a string.
    EXPECT_EQ(*read, expected) << text;
  }
}

TEST(IntegerLiteral, RefusalsKeepTheirOwnWords) {
  constexpr std::string_view kDecimal = "A rational numerator and denominator must be decimal integers.";
  // An opening wrapper without its partner is reported before the contents are read. A closed but
  // empty pair such as () gets past that point and fails as a numeral instead. Only one notation
  // wrapper is removed, so the \( inside $$ is left for the numeral reader to refuse, whereas
  // parentheses may be nested.
  const std::tuple<std::string, std::string_view, std::string_view> cases[] = {
      {"\\dfrac{10}{4}", "integer_required", "This exact value is not an integer."},
      {"3.5", "integer_required", "This exact value is not an integer."},
      {"1/3", "integer_required", "This exact value is not an integer."},
      {"$5", "integer_required", "Close the notation wrapper."},
      {"$$", "integer_required", "Close the notation wrapper."},
      {"$", "integer_required", "Close the notation wrapper."},
      {"$$$", "integer_required", "Close the notation wrapper."},
      {"\\(5", "integer_required", "Close the notation wrapper."},
      {"(5", "integer_required", "Close the integer literal."},
      {"(", "integer_required", "Close the integer literal."},
      {"\\frac{1}{2", "integer_required", "Close the rational literal."},
      {"\\frac{1}{", "integer_required", "Close the rational literal."},
      {"\\frac{12}", "integer_required", "Review this rational literal."},
      {"7/0", "invalid_expression", "A rational denominator must be nonzero."},
      {"", "invalid_expression", kDecimal},
      {"()", "invalid_expression", kDecimal},
      {"$$$$", "invalid_expression", kDecimal},
      {"--7", "invalid_expression", kDecimal},
      {"$$\\(5\\)$$", "invalid_expression", kDecimal},
      {"1\u00a0000", "invalid_expression", kDecimal},  // inner white space other than space and tab stays
      {std::string(81, '7'), "invalid_expression", "The integer exceeds the 256-bit input limit."},
  };
  for (const auto& [text, code, message] : cases) {
    SCOPED_TRACE(text);
    expect_failure(literal(text), code, message);
  }
}

TEST(IntegerLiteral, ByteBoundIsTestedBeforeTrimming) {
  // 1,021 spaces and three digits make exactly 1,024 bytes. One more space is refused although
  // trimming would leave only 123.
  const std::string spaced = std::string(1'021, ' ') + "123";
  ASSERT_EQ(spaced.size(), 1'024u);
  EXPECT_EQ(literal(spaced).value_or("refused"), "123");
  expect_failure(literal(" " + spaced), "input_limit", "Keep an integer literal within 1,024 bytes.");
  // Each numeral keeps the rational reader's 80 characters, sign included.
  EXPECT_EQ(literal(std::string(75, '0') + "12345").value_or("refused"), "12345");
  // The sign and 79 digits make 80 characters. The next check adds one zero and is refused, though
  // the value has not changed.
  EXPECT_EQ(literal("-" + std::string(74, '0') + "12345").value_or("refused"), "-12345");
  expect_failure(literal("-" + std::string(75, '0') + "12345"), "invalid_expression",
                 "The integer exceeds the 256-bit input limit.");
  // The denominator has 81 characters by itself; numerator and denominator are measured
  // separately.
  expect_failure(literal("1/" + std::string(80, '0') + "1"), "invalid_expression",
                 "The integer exceeds the 256-bit input limit.");
}

// One cell for each way a lookup can go: a usable value, an exact one that is too wide or not
// text, several statuses with or without a diagnostic, and an entry that is not a cell at all.
json::Value named_cells() {
  return {
      {"a", {{"status", "exact"}, {"value", "-17"}, {"latex", "-17"}}},
      {"big", {{"status", "exact"}, {"value", decimal(power_of_two(256))}, {"latex", "…"}}},
      {"odd", {{"status", "exact"}, {"value", 5}}},
      {"gone",
       {{"status", "missingInput"}, {"diagnostic", {{"code", "missing_input"}, {"message", "Give x a value."}}}}},
      {"huge",
       {{"status", "limitExceeded"}, {"diagnostic", {{"code", "computation_limit"}, {"message", "Too big."}}}}},
      {"blank", {{"status", "unavailable"}, {"diagnostic", {{"code", "x"}, {"message", ""}}}}},
      {"bare", {{"status", "undefined"}}},
      {"text", "not a cell"},
  };
}

TEST(IntegerOperands, InputResolvesThroughTheCells) {
  // The argument names a cell and the cell holds the value, so two lookups are needed and either
  // can fail.
  const auto a = input(named_cells(), {{"a", "a"}}, "a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, -17);

  // The first three fail on the argument itself: not text, absent, or naming no cell, where case
  // matters. Later ones reach a cell. A missing input keeps its own code, while the limitExceeded
  // cell keeps its message but is reported as integer_required. A cell without a diagnostic gets
  // the general sentence.
  const std::tuple<json::Value, std::string_view, std::string_view> cases[] = {
      {{{"a", 5}}, "input_required", "Choose input a."},
      {json::Value::object(), "input_required", "Choose input a."},
      {{{"a", "A"}}, "input_required", "Choose an input from this Numbers item."},
      {{{"a", "odd"}}, "integer_required", "Supply exact value."},
      {{{"a", "big"}}, "computation_limit", kOver256},
      {{{"a", "gone"}}, "missing_input", "Give x a value."},
      {{{"a", "huge"}}, "integer_required", "Too big."},
      {{{"a", "blank"}}, "integer_required", ""},
      {{{"a", "bare"}}, "integer_required", "This input needs an exact integer."},
      {{{"a", "text"}}, "integer_required", "This input needs an exact integer."},
  };
  for (const auto& [arguments, code, message] : cases) {
    SCOPED_TRACE(arguments.dump());
    expect_failure(input(named_cells(), arguments, "a"), code, message);
  }
}

TEST(IntegerOperands, FieldReadsDecimalText) {
  // Here the argument holds the number itself as text, with no cell between. A JSON number is
  // refused, and 3.0 fails because the strict reader is used, not literal.
  EXPECT_EQ(field({{"start", "-3"}}, "start").value_or(0), -3);
  expect_failure(field({{"start", 3}}, "start"), "integer_required", "Supply exact start.");
  expect_failure(field(json::Value::object(), "exponent"), "integer_required", "Supply exact exponent.");
  expect_failure(field({{"start", "3.0"}}, "start"), "integer_required", kSigned);
}

}  // namespace
}  // namespace lumaro::integers
