/*
 * Checks that a Meaning survives the trip to JSON and back, and that unusable JSON is refused with
 * a message that leads to the failure. Both tests run over tables. The first takes the text
 * written for each meaning as the reference and compares every reading with it; the second looks
 * for fragments in the reader's error message. The helpers at the top build the operands that the
 * table rows share, as expressions and as JSON.
 */
#include "core/algebra/meaning.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/record.hpp"

namespace lumaro::algebra {
namespace {

using scalar::Expr;

Expr var(std::string id) { return Expr::Symbol{std::move(id)}; }
Expr two() { return Expr(scalar::expr::Rational{lumaro::Rational::from_integer(2)}); }

// The JSON form of var("s:x"), spliced into the raw strings below, so the two must describe the
// same symbol.
const std::string X = R"({"id":"s:x","kind":"symbol"})";

TEST(MeaningJson, EveryKindRoundTripsAndReadsKeysInAnyOrder) {
  struct Case {
    Meaning meaning;
    std::string other_order;  // the same meaning, keys shuffled and one unknown key added
  };
  // The added keys hold a number, an array, a null and a string in turn, so an unknown key has to
  // be skipped whatever its value is. Nested objects are shuffled too, not just the outer one.
  const std::vector<Case> cases = {
      {Meaning::Expression{Expr::Add{{var("s:x"), two()}}},
       R"({"value":{"terms":[)" + X + R"(,{"value":{"numerator":"2","denominator":"1"},"kind":"rational"}],"kind":"add"},"note":1,"kind":"expression"})"},
      {Meaning::Relation{"<=", var("s:x"), two()},
       R"({"right":{"kind":"rational","value":{"denominator":"1","numerator":"2"}},"left":)" + X +
           R"(,"kind":"relation","operator":"<=","extra":[]})"},
      {Meaning::FunctionDefinition{"s:f", "s:x", Expr::IntegerPower{var("s:x"), 2}},
       R"({"body":{"exponent":2,"base":)" + X + R"(,"kind":"integerPower"},"argument":"s:x","function":"s:f","kind":"functionDefinition","x":null})"},
      {Meaning::ScalarDefinition{"s:a", Expr::Root{var("s:x")}},
       R"({"value":{"radicand":)" + X + R"(,"kind":"root"},"symbol":"s:a","kind":"scalarDefinition","why":"z"})"},
  };
  for (const Case& c : cases) {
    const std::string text = json::to_text(c.meaning);
    SCOPED_TRACE(text);
    // Meanings compare by their text, which writes every member.
    EXPECT_EQ(json::to_text(json::from_text<Meaning>(text).value()), text);
    // Goes through the value tree instead of text, so both routes must agree on the same result.
    EXPECT_EQ(json::to_text(json::from_value<Meaning>(json::to_value(c.meaning)).value()), text);
    const auto shuffled = json::from_text<Meaning>(c.other_order);
    ASSERT_TRUE(shuffled) << shuffled.error().message;
    // Shuffled input must come out in the writer's own key order, with the unknown key gone.
    EXPECT_EQ(json::to_text(*shuffled), text);
  }
}

TEST(MeaningJson, RefusesWhatIsNotAMeaningAndNamesTheRoadToTheFailure) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;  // each a part of the reader's description
  };
  // The rows go from a wrong outer type to failures deep inside. In the add row the symbol lacks
  // its id, and the message must name both the "terms" and the "body" step on the way out. The
  // last row is well-formed JSON that fails on the zero denominator.
  const std::vector<Case> cases = {
      {"[]", {"invalid type: an array"}},
      {R"({"value":)" + X + "}", {"missing field \"kind\""}},
      {R"({"kind":"statement","value":)" + X + "}", {"unknown variant \"statement\" of Meaning"}},
      {R"({"kind":"scalarDefinition","value":)" + X + "}", {"missing field \"symbol\""}},
      {R"({"kind":"scalarDefinition","symbol":3,"value":)" + X + "}", {"expected a string"}},
      {R"({"kind":"relation","operator":"=","left":)" + X + "}", {"missing field \"right\""}},
      {R"({"kind":"functionDefinition","function":"s:f","argument":"s:x","body":{"kind":"add","terms":[{"kind":"symbol"}]}})",
       {"missing field \"id\"", "(field \"terms\" of Expr::Add)", "(field \"body\" of Meaning::FunctionDefinition)"}},
      {R"({"kind":"expression","value":{"kind":"negate","value":{"kind":"rational","value":{"numerator":"1","denominator":"0"}}}})",
       {"A rational denominator must be nonzero.", "(field \"value\" of Meaning::Expression)"}},
  };
  for (const Case& c : cases) {
    const auto read = json::from_text<Meaning>(c.text);
    ASSERT_FALSE(read) << c.text;
    // Fragments are searched for separately, so their order and the wording between them stay
    // free.
    for (const std::string& part : c.parts)
      EXPECT_NE(read.error().message.find(part), std::string::npos) << c.text << "\n  " << read.error().message;
  }
}

}  // namespace
}  // namespace lumaro::algebra
