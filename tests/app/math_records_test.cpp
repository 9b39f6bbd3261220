/*
 * Pins the JSON forms of the mathematical records by comparing written text exactly and by
 * checking which texts the readers refuse. Two ways of writing are covered, and their expected
 * strings differ: json::to_text keeps the record's own member order, numerator before denominator,
 * while json::to_value followed by json::write sorts the keys. Reading goes back through from_text
 * or from_value, which give either a record or an error that AppError turns into a code. The tests
 * share constant inputs and no changing state, so they can run in any order.
 */
#include "app/model/math.hpp"

#include <gtest/gtest.h>

#include "app/model/error.hpp"
#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

// The result of make is dereferenced without a test, so the literals passed in must form a valid
// fraction.
Rational q(const char* n, const char* d = "1") { return *Rational::make(n, d); }

// The numbers agree with each other: with a = 0, b = 1 and constant = 1 the root of x+1 is -1, and
// with no square term the discriminant, vertex and completed square are null.
const char* kResultText =
    R"({"dependsOnC":false,"fragment":"polynomial-v1","expression":"x+1","parameter":{"numerator":"0","denominator":"1"},"domain":"real","degree":1,"coefficients":{"a":{"numerator":"0","denominator":"1"},"b":{"numerator":"1","denominator":"1"},"constant":{"numerator":"1","denominator":"1"}},"approximateCoefficients":{"a":0.0,"b":1.0,"constant":1.0},"discriminant":null,"rootSet":"finite","roots":[{"exact":"-1","real":-1.0,"imaginary":0.0,"multiplicity":1}],"vertex":null,"forms":{"expanded":"x+1","completedSquare":null,"factored":null},"checks":[]})";

MathResult result() { return *json::from_text<MathResult>(kResultText); }

TEST(MathRecords, RevisionTextFormOrderAndPresence) {
  MathRevision first{.id = "r-1", .expression = "x^2+c", .parameter = q("1", "2"), .reason = "accept_expression"};
  // Absent members are treated in two ways: parentId and candidateId are written as null, while
  // acceptedInput, inputProfile, evaluationArgument and createdAt are left out. The domain was not
  // set here and comes out as real.
  const std::string text = json::to_text(first);
  EXPECT_EQ(text,
            R"({"id":"r-1","parentId":null,"candidateId":null,"expression":"x^2+c","parameter":{"numerator":"1","denominator":"2"},"domain":"real","reason":"accept_expression"})");
  auto back = json::from_text<MathRevision>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, first);

  MathRevision full = first;
  full.parent_id = "r-0";
  full.candidate_id = "c-1";
  full.accepted_input = "x² + c";
  full.input_profile = "polynomial-notebook-v2";
  full.evaluation_argument = q("-3");
  full.domain = Domain::Complex;
  full.created_at = "2026-12-16T10:00:00.123Z";
  const std::string full_text = json::to_text(full);
  EXPECT_EQ(full_text,
            R"({"id":"r-1","parentId":"r-0","candidateId":"c-1","expression":"x^2+c","acceptedInput":"x² + c","inputProfile":"polynomial-notebook-v2","evaluationArgument":{"numerator":"-3","denominator":"1"},"parameter":{"numerator":"1","denominator":"2"},"domain":"complex","reason":"accept_expression","createdAt":"2026-12-16T10:00:00.123Z"})");
  EXPECT_EQ(*json::from_text<MathRevision>(full_text), full);
  EXPECT_EQ(*json::from_value<MathRevision>(json::to_value(full)), full);
}

TEST(MathRecords, RevisionReaderRefusals) {
  const std::string base = R"("id":"r","expression":"x","parameter":{"numerator":"0","denominator":"1"},"domain":"real","reason":"set_domain")";
  // An unknown member of the revision is passed over, but one inside a rational is refused. A
  // repeated id, a missing reason, a zero denominator, the capital in Real and a number as
  // expression are refused too.
  const std::pair<std::string, bool> cases[] = {
      {"{" + base + "}", true},
      {"{" + base + R"(,"parentId":null,"other":[1]})", true},
      {"{" + base + R"(,"id":"again"})", false},
      {R"({"id":"r","expression":"x","parameter":{"numerator":"0","denominator":"1"},"domain":"real"})", false},
      {R"({"id":"r","expression":"x","parameter":{"numerator":"1","denominator":"0"},"domain":"real","reason":"x"})", false},
      {R"({"id":"r","expression":"x","parameter":{"numerator":"0","denominator":"1"},"domain":"Real","reason":"x"})", false},
      {R"({"id":"r","expression":"x","parameter":{"numerator":"0","denominator":"1","extra":"1"},"domain":"real","reason":"x"})", false},
      {R"({"id":"r","expression":5,"parameter":{"numerator":"0","denominator":"1"},"domain":"real","reason":"x"})", false},
  };
  for (const auto& [text, ok] : cases) {
    auto r = json::from_text<MathRevision>(text);
    EXPECT_EQ(r.has_value(), ok) << text;
    if (!ok) {
      EXPECT_EQ(AppError(r.error()).code, "invalid_data");
    }
  }
}

TEST(MathRecords, EvaluationReadsRationalsNormalised) {
  // Here value comes before argument, and reading accepts that. The fraction 2/-4 is reduced and
  // its sign moved to the numerator, so it is written as -1/2.
  auto e = json::from_text<Evaluation>(R"({"value":{"numerator":"2","denominator":"-4"},"argument":{"numerator":"3","denominator":"1"}})");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(json::to_text(*e), R"({"argument":{"numerator":"3","denominator":"1"},"value":{"numerator":"-1","denominator":"2"}})");
  EXPECT_FALSE(json::from_text<Evaluation>(R"({"argument":{"numerator":"3","denominator":"1"},"value":{"numerator":"1","denominator":"0"}})").has_value());
}

TEST(MathRecords, PreviewAndReviewWriteNullsWhereNothingIsProposed) {
  MathPreview preview{"r-1", result(), std::nullopt};
  const json::Value pv = json::to_value(preview);
  EXPECT_TRUE(pv.at("evaluation").is_null());
  // Both sides pass through json::write, so key order cannot make them differ; kResultText itself
  // has its members in another order.
  EXPECT_EQ(json::write(pv.at("result")), json::write(*json::parse(kResultText)));

  // The statements include a parameter and an evaluation, yet the proposed members stay unset: the
  // record does not derive them from its statements, and they are written as null.
  ReviewExpression review{
      .expression = "x+1",
      .input_profile = "polynomial-notebook-v2",
      .statements = {ReviewedStatement{reviewed::Polynomial{"x + 1", "x+1"}},
                     ReviewedStatement{reviewed::Parameter{"c = 1/2", "c", q("1", "2")}},
                     ReviewedStatement{reviewed::Evaluation{"x = 2", "x", q("2")}}},
      .result = result(),
  };
  const json::Value rv = json::to_value(review);
  EXPECT_TRUE(rv.at("proposedParameter").is_null());
  EXPECT_TRUE(rv.at("proposedEvaluationArgument").is_null());
  EXPECT_TRUE(rv.at("evaluation").is_null());
  EXPECT_EQ(json::write(rv.at("statements")),
            R"([{"expression":"x+1","kind":"polynomial","text":"x + 1"},{"kind":"parameter","name":"c","text":"c = 1/2","value":{"denominator":"2","numerator":"1"}},{"kind":"evaluation","text":"x = 2","value":{"denominator":"1","numerator":"2"},"variable":"x"}])");
}

}  // namespace
}  // namespace lumaro::model
