/*
 * Checks how text becomes a nonnegative integer of at most 256 bits, and how a result is shown as
 * a JSON cell. The function integer takes plain decimal digits, while literal also accepts
 * notation such as dollar signs and fractions, and returns decimal text. Both report failures as a
 * MathError, which cell turns into a status with a diagnostic.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/counting/inputs.hpp"
#include "core/integers/literal.hpp"
#include "tests/core/counting/support.hpp"

namespace lumaro::counting::inputs_tests {
namespace {

using testing::expect_failure;

constexpr std::string_view kDecimal = "Use an exact nonnegative decimal integer.";

// Leading zeros are accepted and dropped, but they count toward the length: 78 zeros read as 0,
// while 79 are refused as malformed.
TEST(CountingInputs, IntegerReadsCanonicalDecimalBelow256Bits) {
  for (const auto& [text, value] : std::initializer_list<std::pair<std::string, std::string>>{
           {"0", "0"}, {"000", "0"}, {"007", "7"}, {std::string(78, '0'), "0"}}) {
    const auto read = integer(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(decimal(*read), value);
  }
  // The largest accepted value has 78 digits, so length alone can't decide. A string of 78 nines
  // passes the length limit and still exceeds 256 bits, which has its own error code.
  const BigUint top = power_of_two(256) - 1;
  EXPECT_EQ(decimal(top).size(), 78u);
  EXPECT_EQ(*integer(decimal(top)), top);
  expect_failure(integer(decimal(top + 1)), "computation_limit", "The integer exceeds 256 bits.");
  expect_failure(integer("9" + std::string(77, '9')), "computation_limit", "The integer exceeds 256 bits.");
  for (const std::string& text : std::initializer_list<std::string>{"", "+1", "-1", "-0", " 1", "1 ", "1_000", "1.0", "1,000", std::string(79, '0')})
    expect_failure(integer(text), "nonnegative_integer_required", kDecimal);
}

// Negativity is judged on the value, not the sign: "-0" reads as "0" here, though integer refuses
// that same text.
TEST(CountingInputs, LiteralReadsNotationAndRefusesNegatives) {
  EXPECT_EQ(*literal("$7$"), "7");
  EXPECT_EQ(*literal(" 12 "), "12");
  EXPECT_EQ(*literal("\\frac{10}{2}"), "5");
  EXPECT_EQ(*literal("-0"), "0");
  expect_failure(literal("-3"), "nonnegative_integer_required", kDecimal);
  // The bytes are the UTF-8 minus sign U+2212. The string is split because a hex escape would
  // otherwise swallow the following 3 as another digit.
  expect_failure(literal("\xe2\x88\x92" "3"), "nonnegative_integer_required", kDecimal);
  // Refusals of the integer reader pass through unchanged.
  for (const std::string& text : std::initializer_list<std::string>{decimal(power_of_two(256)), "(5", "2^300"}) {
    const auto ours = literal(text);
    const auto theirs = integers::literal(text);
    ASSERT_FALSE(ours.has_value()) << text;
    ASSERT_FALSE(theirs.has_value()) << text;
    EXPECT_EQ(ours.error(), theirs.error()) << text;
  }
  EXPECT_EQ(literal("3.5").error().code, "integer_required");
}

TEST(CountingInputs, CellDescribesAValueOrWhyThereIsNone) {
  EXPECT_EQ(json::write(cell(BigUint(0))), R"({"status":"exact","value":"0"})");
  EXPECT_EQ(json::write(cell(std::unexpected(MathError{"missing_input", "Gone."}))),
            R"({"diagnostic":{"code":"missing_input","message":"Gone."},"status":"missingInput"})");
  // A computation limit is shown as incompatibleInput in a cell, unlike in a count record, where
  // diagnostic gives limitExceeded for the same code.
  for (const std::string_view code : {"nonnegative_integer_required", "incompatible_input", "computation_limit"})
    EXPECT_EQ(json::write(cell(std::unexpected(MathError{code, "No."}))),
              R"({"diagnostic":{"code":")" + std::string(code) + R"(","message":"No."},"status":"incompatibleInput"})");
}

}  // namespace
}  // namespace lumaro::counting::inputs_tests
