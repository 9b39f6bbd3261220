/*
 * Pins the exact JSON text a MathResult is written to and the rules by which such text is read
 * back. Two fixtures, one with its optional members set and one with them unset, are each paired
 * with a literal text that the writer must reproduce to the character, key order included. The
 * reading tests start from those fixtures: one sends them round through text and value form,
 * another edits the value form of the quadratic before reading it. Smaller tests at the end cover
 * Domain, Coefficients and MathError by themselves.
 */
#include "core/workbench/math_result.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro {
namespace math_result_test {
namespace {

// Takes the value straight out of the result of make, so a pair that make refuses stops the test
// here instead of passing on a made-up number. With one argument it gives a whole number: q("-3")
// is -3/1.
Rational q(std::string_view numerator, std::string_view denominator = "1") {
  return Rational::make(numerator, denominator).value();
}

// x² − 3x + 2: every optional member present.
MathResult quadratic() {
  MathResult r;
  // Set to false, not left unset: a present false is written as a key, while an unset member
  // writes no key at all, as the text of the zero polynomial shows.
  r.depends_on_c = false;
  r.fragment = "polynomial-v1";
  r.expression = "x^2-3x+2";
  r.parameter = q("1", "2");
  r.domain = Domain::Real;
  r.degree = 2;
  r.coefficients = {q("1"), q("-3"), q("2")};
  r.approximate_coefficients = {1.0, -3.0, 2.0};
  // b² − 4ac = 9 − 8 = 1, a square, which agrees with the two rational roots below.
  r.discriminant = q("1");
  r.root_set = "finite";
  r.roots = {{"1", 1.0, 0.0, 1}, {"2", 2.0, 0.0, 1}};
  // x = −b/2a = 3/2, and y = 9/4 − 9/2 + 2 = −1/4; the completed square below shows the same two
  // numbers.
  r.vertex = Vertex{q("3", "2"), q("-1", "4")};
  r.forms = {"x^{2}-3x+2", "\\left(x-\\frac{3}{2}\\right)^{2}-\\frac{1}{4}", "(x-1)(x-2)"};
  r.checks = {{"Expanded coefficients", "x^{2}-3x+2", "x^{2}-3x+2", true}};
  return r;
}

// The pieces join into one string with no line breaks. The piece holding the factored form needs
// its own raw-string delimiter because (x-1)(x-2) is followed by a quote, and that pair of
// characters would end a plain raw string early. The doubled backslashes are JSON escapes for the
// single ones in the fixture. Whole-valued floats keep their decimal, as in 1.0.
constexpr std::string_view kQuadraticText =
    R"({"dependsOnC":false,"fragment":"polynomial-v1","expression":"x^2-3x+2",)"
    R"("parameter":{"numerator":"1","denominator":"2"},"domain":"real","degree":2,)"
    R"("coefficients":{"a":{"numerator":"1","denominator":"1"},"b":{"numerator":"-3","denominator":"1"},)"
    R"("constant":{"numerator":"2","denominator":"1"}},)"
    R"("approximateCoefficients":{"a":1.0,"b":-3.0,"constant":2.0},)"
    R"("discriminant":{"numerator":"1","denominator":"1"},"rootSet":"finite",)"
    R"("roots":[{"exact":"1","real":1.0,"imaginary":0.0,"multiplicity":1},)"
    R"({"exact":"2","real":2.0,"imaginary":0.0,"multiplicity":1}],)"
    R"("vertex":{"x":{"numerator":"3","denominator":"2"},"y":{"numerator":"-1","denominator":"4"}},)"
    R"("forms":{"expanded":"x^{2}-3x+2","completedSquare":"\\left(x-\\frac{3}{2}\\right)^{2}-\\frac{1}{4}",)"
    R"j("factored":"(x-1)(x-2)"},)j"
    R"("checks":[{"label":"Expanded coefficients","left":"x^{2}-3x+2","right":"x^{2}-3x+2","verified":true}]})";

// The zero polynomial: every optional member absent.
MathResult zero_polynomial() {
  // The parameter and both sets of coefficients are not assigned, so the zeros in the text below
  // also pin their default values.
  MathResult r;
  r.fragment = "polynomial-v1";
  r.expression = "0";
  r.domain = Domain::Complex;
  r.root_set = "all";
  r.forms.expanded = "0";
  r.checks = {{"Expanded coefficients", "0", "0", true}};
  return r;
}

// Absence has two written forms: dependsOnC is left out altogether, while degree, discriminant,
// vertex, completedSquare and factored are written as null. The empty list of roots stays an empty
// array.
constexpr std::string_view kZeroText =
    R"({"fragment":"polynomial-v1","expression":"0","parameter":{"numerator":"0","denominator":"1"},)"
    R"("domain":"complex","degree":null,"coefficients":{"a":{"numerator":"0","denominator":"1"},)"
    R"("b":{"numerator":"0","denominator":"1"},"constant":{"numerator":"0","denominator":"1"}},)"
    R"("approximateCoefficients":{"a":0.0,"b":0.0,"constant":0.0},"discriminant":null,"rootSet":"all",)"
    R"("roots":[],"vertex":null,"forms":{"expanded":"0","completedSquare":null,"factored":null},)"
    R"("checks":[{"label":"Expanded coefficients","left":"0","right":"0","verified":true}]})";

TEST(MathResultJson, WritesTheStoredTextInDeclaredOrder) {
  EXPECT_EQ(json::to_text(quadratic()), kQuadraticText);
  EXPECT_EQ(json::to_text(zero_polynomial()), kZeroText);
  // Thirteen keys, nulls counted; dependsOnC would be the fourteenth.
  EXPECT_EQ(json::to_value(zero_polynomial()).size(), 13U);
  // Setting the flag must put its key in front of fragment, not at the end.
  MathResult with_c = zero_polynomial();
  with_c.depends_on_c = true;
  EXPECT_TRUE(json::to_text(with_c).starts_with(R"({"dependsOnC":true,"fragment")"));
}

TEST(MathResultJson, BothFormsReadBackToTheSameText) {
  for (const MathResult& r : {quadratic(), zero_polynomial()}) {
    const std::string text = json::to_text(r);
    const json::Value value = json::to_value(r);
    // The value form and the parsed text must agree, so neither way of writing can change without
    // the other.
    EXPECT_TRUE(json::equal(value, json::parse(text).value()));
    const auto from_text = json::from_text<MathResult>(text);
    // Stops before the dereference below, which needs a value to be there.
    ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
    EXPECT_EQ(json::to_text(*from_text), text);
    const auto from_value = json::from_value<MathResult>(value);
    ASSERT_TRUE(from_value.has_value()) << from_value.error().message;
    EXPECT_EQ(json::to_text(*from_value), text);
  }
}

// Each case edits the value form of quadratic(), reads it back from its text,
// and either checks the record read or the start of the refusal.
struct ReadCase {
  std::string name;
  std::function<void(json::Value&)> edit;
  std::string refusal;  // empty: reading succeeds
  // Does nothing by default, so refusal rows can stop after their third member and the function
  // can still be called.
  std::function<void(const MathResult&)> check = [](const MathResult&) {};
};

TEST(MathResultJson, ReadsStoredTextByItsAcceptanceRules) {
  // Nested, with a list and a null inside, so that skipping an unknown key has to pass over a
  // whole subtree and not just one token.
  const json::Value any_object = json::parse(R"({"k":[1,{"n":null}]})").value();
  const std::vector<ReadCase> cases = {
      {"optional keys left out read as absent",
       [](json::Value& v) {
         for (const char* key : {"dependsOnC", "degree", "discriminant", "vertex"}) v.erase(key);
       },
       "",
       [](const MathResult& r) {
         // Each operand tests presence and not the value held, so a dependsOnC read as false would
         // fail here too.
         EXPECT_FALSE(r.depends_on_c || r.degree || r.discriminant || r.vertex);
       }},
      {"optional keys given as null read as absent",
       [](json::Value& v) {
         for (const char* key : {"dependsOnC", "degree", "discriminant", "vertex"}) v[key] = nullptr;
       },
       "",
       [](const MathResult& r) {
         EXPECT_FALSE(r.depends_on_c || r.degree || r.discriminant || r.vertex);
       }},
      {"empty roots and checks", [](json::Value& v) { v["roots"] = v["checks"] = json::Value::array(); }, "",
       [](const MathResult& r) { EXPECT_TRUE(r.roots.empty() && r.checks.empty()); }},
      {"forms with only expanded",
       [](json::Value& v) { v["forms"] = json::parse(R"({"expanded":"x"})").value(); },
       "",
       [](const MathResult& r) {
         EXPECT_FALSE(r.forms.completed_square || r.forms.factored);
         EXPECT_EQ(json::to_text(r.forms), R"({"expanded":"x","completedSquare":null,"factored":null})");
       }},
      {"complex domain", [](json::Value& v) { v["domain"] = "complex"; }, "",
       [](const MathResult& r) { EXPECT_EQ(r.domain, Domain::Complex); }},
      {"unreduced coefficient", [](json::Value& v) { v["coefficients"]["a"] = json::parse(R"({"numerator":"2","denominator":"4"})").value(); }, "",
       [](const MathResult& r) { EXPECT_EQ(r.coefficients.a, q("1", "2")); }},
      {"unknown keys skipped in every record",
       [&any_object](json::Value& v) {
         // The extras differ in shape and sit at several depths. Comparing the rewritten text with
         // the original shows they are dropped and not carried along. The rationals are left out
         // of this edit, because they refuse unknown keys, as a later row shows.
         v["extra"] = any_object;
         v["coefficients"]["extra"] = json::Value::array();
         v["approximateCoefficients"]["extra"] = 3;
         v["roots"][0]["extra"] = any_object;
         v["vertex"]["extra"] = "x";
         v["forms"]["extra"] = nullptr;
         v["checks"][0]["extra"] = 1.5;
       },
       "",
       [](const MathResult& r) { EXPECT_EQ(json::to_text(r), kQuadraticText); }},
      {"roots missing", [](json::Value& v) { v.erase("roots"); }, "missing field \"roots\""},
      {"first missing key in declared order", [](json::Value& v) {
         // Removed in the reverse of declared order; the refusal still names fragment, so it
         // follows the declaration and not the edit.
         v.erase("checks");
         v.erase("fragment");
       },
       "missing field \"fragment\""},
      {"required key null", [](json::Value& v) { v["expression"] = nullptr; }, "invalid type"},
      {"unknown key inside a rational", [](json::Value& v) { v["parameter"]["extra"] = 1; }, "unknown field \"extra\""},
      {"domain capitalised", [](json::Value& v) { v["domain"] = "Real"; }, "unknown variant \"Real\""},
      {"domain upper case", [](json::Value& v) { v["domain"] = "REAL"; }, "unknown variant \"REAL\""},
      {"degree over 255", [](json::Value& v) { v["degree"] = 300; }, "integer out of range"},
      {"degree as a float", [](json::Value& v) { v["degree"] = 2.0; }, "invalid type"},
      {"negative multiplicity", [](json::Value& v) { v["roots"][1]["multiplicity"] = -1; }, "integer out of range"},
      {"zero denominator", [](json::Value& v) { v["vertex"]["y"]["denominator"] = "0"; },
       "A rational denominator must be nonzero."},
      {"float as text", [](json::Value& v) { v["approximateCoefficients"]["b"] = "-3"; }, "invalid type"},
      {"truth as number", [](json::Value& v) { v["checks"][0]["verified"] = 1; }, "invalid type"},
      {"not an object", [](json::Value& v) { v = "result"; }, "invalid type"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one edit cannot leak into the next.
    json::Value v = json::to_value(quadratic());
    c.edit(v);
    const auto r = json::from_text<MathResult>(json::write(v));
    if (c.refusal.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().message;
      c.check(*r);
    } else {
      ASSERT_FALSE(r.has_value());
      // Only the start is compared, which leaves room for further detail after it.
      EXPECT_TRUE(r.error().message.starts_with(c.refusal)) << r.error().message;
    }
  }
}

TEST(MathResultJson, RefusesRepeatedKeysAndTrailingText) {
  const std::string text(kQuadraticText);
  EXPECT_FALSE(json::from_text<MathResult>(text + " x").has_value());
  EXPECT_TRUE(json::from_text<MathResult>(text + " \n").has_value());
  // Dropping the opening brace of the full text lets a second fragment key go in front. Both
  // copies hold the same value, so it is the repetition itself that is refused.
  const std::string repeated = R"({"fragment":"polynomial-v1",)" + text.substr(1);
  const auto r = json::from_text<MathResult>(repeated);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message.find("duplicate key \"fragment\""), std::string::npos) << r.error().message;
}

TEST(DomainJson, IsOneOfTwoTexts) {
  EXPECT_EQ(json::to_value(Domain::Real), "real");
  EXPECT_EQ(json::to_text(Domain::Complex), R"("complex")");
  EXPECT_EQ(json::from_text<Domain>(R"("complex")"), Domain::Complex);
  // Matching is by exact case, as in the record's domain rows.
  EXPECT_FALSE(json::from_text<Domain>(R"("Complex")").has_value());
}

TEST(Coefficients, AreEqualAsExactValues) {
  const auto read = [](std::string_view text) { return json::from_text<Coefficients>(text).value(); };
  const Coefficients half = read(
      R"({"a":{"numerator":"2","denominator":"4"},"b":{"numerator":"0","denominator":"-3"},)"
      R"("constant":{"numerator":"-1","denominator":"1"}})");
  // 2/4 equals 1/2 and 0/-3 equals 0, so equality looks past the written form. The two lines after
  // it differ from this one in a single coefficient each, first the constant and then b.
  EXPECT_EQ(half, (Coefficients{q("1", "2"), q("0"), q("-1")}));
  EXPECT_NE(half, (Coefficients{q("1", "2"), q("0"), q("1")}));
  EXPECT_NE(half, (Coefficients{q("1", "2"), q("1"), q("-1")}));
}

TEST(MathError, DisplaysItsMessageAlone) {
  const MathError limit = MathError::computation_limit();
  EXPECT_EQ(limit.code, "computation_limit");
  EXPECT_EQ(limit.display(), "This expression requires more symbolic expansion than the current notebook supports.");
  EXPECT_EQ(limit.debug(),
            R"(MathError { code: "computation_limit", message: "This expression requires more symbolic expansion )"
            R"(than the current notebook supports." })");
  // The implicit conversion lets a MathError be returned where a reading error is expected, and
  // the message must survive it.
  const json::Error reading = limit;
  EXPECT_EQ(reading.message, limit.message);
}

}  // namespace
}  // namespace math_result_test
}  // namespace lumaro
