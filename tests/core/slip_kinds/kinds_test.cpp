// Slip kinds and the JSON of a candidate's named values.
#include "core/slip_kinds/kinds.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace lumaro::slips {
namespace {

TEST(SlipKinds, AllIdentifiersInOrderDistinctAndRoundTripping) {
  // Position in this list is the numeric value of the enumerator, so a new kind has to be inserted
  // here at the same place as in the enum.
  static constexpr std::string_view kExpected[] = {
      "minus-square",
      "add-first",
      "fractions-across",
      "exponents-multiplied",
      "minus-first-term",
      "moved-keeps-sign",
      "one-member",
      "proportion-in-line",
      "square-of-sum",
      "square-of-difference",
      "difference-as-square",
      "square-not-offset",
      "root-lost",
      "factor-signs",
      "term-not-multiplied",
      "term-inside-fraction",
      "one-term-divided",
      "term-cancelled",
      "minus-a-negative",
      "minus-times-minus",
      "difference-reversed",
      "coefficient-sign",
      "quotient-reversed",
      "coefficient-in-power",
      "part-not-raised",
      "power-of-negative",
      "unlike-terms",
      "product-of-ends",
      "decimal-point",
      "square-by-its-ends",
      "divided-by-unknown",
      "product-not-zero",
      "minus-lost",
      "exponents-divided",
      "exponents-added",
      "zero-power-zero",
      "negative-power-negative",
      "square-not-rooted",
      "root-of-sum",
      "simplified-one-part",
      "denominator-kept",
      "divisor-not-inverted",
      "sign-became-equals",
      "sign-not-turned",
      "lcm-as-product",
      "lcm-gcd-swapped",
      "division-as-product",
      "percent-as-whole",
      "common-factor-left",
      "negative-factor-signs",
      "cube-by-its-ends",
      "power-by-its-ends",
      "remainder-dropped",
      "formula-minus-b",
      "discriminant-sign",
      "inside-for-outside",
      "one-end-lost",
      "excluded-kept",
      "absolute-one-case",
      "absolute-one-side",
      "substitution-sign",
      "members-not-alike",
      "coordinates-swapped",
      "coordinate-sign",
      "intercept-on-x",
      "slope-upside-down",
      "slope-sign",
      "parabola-upside-down",
      "vertex-sign",
      "trig-swapped",
      "trig-value-swapped",
      "ratio-inverted",
      "times-for-divide",
      "angles-to-half-turn",
      "quotient-zero",
      "solution-lost",
      "period-not-divided",
      "angle-swapped"};
  // A kind added on one side only stops the build. It also keeps the loop below within the array,
  // since both have kSlipKinds entries.
  static_assert(std::size(kExpected) == kSlipKinds);
  std::set<std::string_view> seen;
  for (std::size_t k = 0; k < kSlipKinds; ++k) {
    const auto slip = static_cast<Slip>(k);
    EXPECT_EQ(id(slip), kExpected[k]) << k;
    // insert reports false for an identifier already in the set, so a repeated one fails at its
    // second appearance.
    EXPECT_TRUE(seen.insert(id(slip)).second) << id(slip);
    // slip_of returns an optional; an identifier it doesn't know gives nullopt, which is unequal
    // to every slip.
    EXPECT_EQ(slip_of(id(slip)), slip) << id(slip);
  }
  // The lookup is case-sensitive.
  EXPECT_EQ(slip_of("Minus-square"), std::nullopt);
  EXPECT_EQ(slip_of(""), std::nullopt);
  EXPECT_EQ(slip_of("power-exponent-kept"), std::nullopt);  // a derivative slip, not a kind
  // The enumerators are compared by value, so their order is fixed as well as their names.
  // Counting from zero, factor-signs is 13 and term-not-multiplied is 14.
  EXPECT_LT(Slip::factor_signs, Slip::term_not_multiplied);
  EXPECT_EQ(static_cast<int>(Slip::term_not_multiplied), 14);
}

// The values are an ordered list of pairs that may repeat a name, while a JSON object has one
// entry for each name. Going through the list in order lets a later pair replace an earlier one:
// place x followed by place y leaves y.
TEST(SlipKinds, ValuesJsonSortsByNameAndKeepsTheLastOfARepeatedName) {
  struct Case {
    Named values;
    std::string json;
  };
  // Besides order and repeats, the rows fix the text itself: a quote and a backslash are escaped,
  // a sign such as ≤ is written as it is, and surrounding spaces are kept.
  const Case cases[] = {
      {{}, "{}"},
      {{{"term", "x"}, {"place", "x+1"}}, R"({"place":"x+1","term":"x"})"},
      {{{"place", "x"}, {"place", "y"}}, R"({"place":"y"})"},
      {{{"d", "4"}, {"b", "2"}, {"place", "p"}, {"a", "1"}, {"c", "3"}}, R"({"a":"1","b":"2","c":"3","d":"4","place":"p"})"},
      {{{"k", ""}, {"sign", "≤"}, {"k", "\"\\"}}, R"({"k":"\"\\","sign":"≤"})"},
      {{{"term", " x "}}, R"({"term":" x "})"},
  };
  for (const Case& c : cases) {
    Candidate candidate;
    candidate.values = c.values;
    const json::Value v = candidate.values_json();
    EXPECT_TRUE(v.is_object());
    // Comparing the written text checks the key order and the escaping, which comparing parsed
    // values would miss.
    EXPECT_EQ(json::write(v), c.json);
  }
  Candidate empty_text;
  empty_text.values = {{"term", ""}};
  EXPECT_EQ(empty_text.values_json().at("term"), "");
}

}  // namespace
}  // namespace lumaro::slips
