/*
 * Fixes the JSON answers of calculate on small models whose probabilities can be worked out by
 * hand. Most tests build a model with its input values, pass it to run with an operation name and
 * a request written as JSON text, and compare fields of the answer. Two kinds of failure are kept
 * apart: an invalid model or unknown operation gives a failed Result, while a question that cannot
 * be computed gives a successful Result whose JSON holds a diagnostic. The remaining tests call
 * validate_values and the functions in operations directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/probability/calculate.hpp"
#include "core/probability/operations.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::calculate_tests {
namespace {

using testing::atom;
using testing::expect_failure;
using testing::J;

// Builds a model of two atoms, a and b, weighted by the inputs wa and wb, with an event A that
// holds just for a. An empty argument leaves its input out of the values altogether. Weights 1 and
// 3 total 4, so A has probability 1/4.
json::Value weighted(std::string_view a, std::string_view b) {
  json::Value m = testing::atoms_model(2);
  m["law"] = {{"kind", "relativeWeights"},
              {"entries", json::Value::array({{{"outcome", atom("a")}, {"inputId", "wa"}},
                                              {{"outcome", atom("b")}, {"inputId", "wb"}}})}};
  m["events"] = J(R"([{"id":"A","name":"","expression":{"kind":"outcomes","keys":[{"kind":"atom","id":"a"}]}}])");
  json::Value values = json::Value::object();
  if (!a.empty()) values["wa"] = {{"status", "exact"}, {"value", a}};
  if (!b.empty()) values["wb"] = {{"status", "exact"}, {"value", b}};
  return json::Value{{"model", m}, {"values", values}};
}

// The budget is taken by value and its default is made anew for each call, so one request cannot
// use up the allowance of the next. A test that wants a tight or canceled budget passes its own.
core::Result<json::Value> run(const json::Value& setup, std::string_view operation, std::string_view request,
                              algebra::Budget budget = testing::budget()) {
  const model::Specification spec = testing::read(setup["model"]);
  return calculate(spec, setup["values"], operation, J(request), budget);
}

TEST(ProbabilityCalculate, RefusesInvalidModelsAndUnknownNames) {
  json::Value setup = weighted("1", "3");
  setup["model"]["kind"] = "other";
  expect_failure(run(setup, "probability_law", "{}"), "invalid_probability",
                 "Name this finite experiment and keep its definition within the model limits.");
  // The name is tested before any input is read.
  const json::Value missing = weighted("1", "");
  // The names differ from a real operation by a letter, by case or by being empty, so the match
  // must be exact.
  for (const char* name : {"probability_laws", "Probability_law", ""})
    expect_failure(run(missing, name, "{}"), "invalid_probability", "Unknown probability operation.");
}

TEST(ProbabilityCalculate, ModelsThatCannotBeComputedAreAnsweredUnavailable) {
  auto absent = run(weighted("1", ""), "probability_event", R"({"eventId":"A"})");
  // Having a value here means that an answer was produced, even though its status is unavailable.
  ASSERT_TRUE(absent.has_value());
  // Whole answers are compared as text. This works because the writer puts the keys in
  // alphabetical order, so the expected strings must follow it too.
  EXPECT_EQ(json::write(*absent),
            R"({"diagnostic":{"code":"missing_input","message":"Input wb is unset."},"status":"unavailable"})");
  auto zero = run(weighted("0", "0"), "probability_law", "{}");
  ASSERT_TRUE(zero.has_value());
  // With both weights 0 there is no total to divide by, so the model has no probabilities at all.
  EXPECT_EQ((*zero)["diagnostic"]["code"], "zero_total_weight");
  // Cancelled before the model is built: unavailable.
  auto canceled = run(weighted("1", "3"), "probability_law", "{}", testing::canceled_budget());
  ASSERT_TRUE(canceled.has_value());
  EXPECT_EQ(json::write(*canceled),
            R"({"diagnostic":{"code":"canceled","message":"The calculation was canceled."},"status":"unavailable"})");
  // An enumeration that meets the candidate limit: a lower bound, never a wrong number.
  auto tight = testing::budget();
  // Starts the count one short of the 100,000 limit, which leaves room for a single candidate. The
  // scan sees a, with weight 1 out of 4, and stops, giving scanned 1 and a lower bound of 1/4. The
  // status stays partial although 1/4 is also the true value, because b was not examined.
  tight.candidates = 99'999;
  auto partial = run(weighted("1", "3"), "probability_event",
                     R"({"event":{"kind":"all","terms":[{"kind":"whole"},{"kind":"ref","eventId":"A"}]}})",
                     std::move(tight));
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(json::write(*partial),
            R"({"denominator":{"denominator":"1","numerator":"1"},"diagnostic":{"code":"computation_limit",)"
            R"("message":"This traversal reached 100,000 candidates."},"evidence":{"checkerVersion":1,"condition":)"
            R"({"kind":"whole"},"law":{"entries":[{"inputId":"wa","outcome":{"id":"a","kind":"atom"}},{"inputId":"wb",)"
            R"("outcome":{"id":"b","kind":"atom"}}],"kind":"relativeWeights"},"normalization":{"denominator":"1",)"
            R"("numerator":"4"},"rule":"exactFiniteLaw"},"given":{"kind":"whole"},"kind":"event",)"
            R"("probabilityLowerBound":{"denominator":"4","numerator":"1"},"scanned":1,"status":"partial"})");
  // A condition of probability zero.
  auto undefined = run(weighted("0", "3"), "probability_event", R"({"eventId":"A","given":"A"})");
  // A weight of 0 for a gives A probability 0, so conditioning on A would divide by zero.
  ASSERT_TRUE(undefined.has_value());
  EXPECT_EQ(json::write((*undefined)["diagnostic"]),
            R"({"code":"undefined_conditioning","message":"This event has probability zero; conditional probability is undefined."})");
}

TEST(ProbabilityCalculate, EvidenceRecordsTheConditionLawAndNormalization) {
  const json::Value setup = weighted("1", "3");
  auto plain = run(setup, "probability_event", R"({"eventId":"A"})");
  ASSERT_TRUE(plain.has_value());
  // The normalization is the total weight, 1 + 3 = 4.
  EXPECT_EQ(json::write((*plain)["evidence"]),
            R"({"checkerVersion":1,"condition":{"kind":"whole"},"law":{"entries":[{"inputId":"wa","outcome":)"
            R"({"id":"a","kind":"atom"}},{"inputId":"wb","outcome":{"id":"b","kind":"atom"}}],"kind":"relativeWeights"},)"
            R"("normalization":{"denominator":"1","numerator":"4"},"rule":"exactFiniteLaw"})");
  EXPECT_EQ(json::write((*plain)["probability"]), R"({"denominator":"4","numerator":"1"})");
  EXPECT_EQ((*plain)["status"], "exact");
  // The evidence keeps the condition in the form it was asked: a missing given is recorded as the
  // whole space, an explicit null as null and a name as that name. Merging the first two would
  // change recorded evidence.
  auto null_given = run(setup, "probability_event", R"({"eventId":"A","given":null})");
  ASSERT_TRUE(null_given.has_value());
  EXPECT_TRUE((*null_given)["evidence"]["condition"].is_null());
  auto named_given = run(setup, "probability_event", R"({"eventId":"A","given":"A"})");
  ASSERT_TRUE(named_given.has_value());
  EXPECT_EQ((*named_given)["evidence"]["condition"], "A");
  EXPECT_EQ(json::write((*named_given)["probability"]), R"({"denominator":"1","numerator":"1"})");
  auto uniform = run(json::Value{{"model", testing::atoms_model(3)}, {"values", json::Value::object()}},
                     "probability_law", "{}");
  ASSERT_TRUE(uniform.has_value());
  // A uniform law has no weights to add up, and its normalization is recorded as 1.
  EXPECT_EQ(json::write((*uniform)["evidence"]["normalization"]), R"({"denominator":"1","numerator":"1"})");
  // The cardinality is a string, not a JSON number.
  EXPECT_EQ((*uniform)["cardinality"], "3");
  EXPECT_EQ((*uniform)["rows"].size(), 3u);
  EXPECT_TRUE((*uniform)["nextCursor"].is_null());
}

TEST(ProbabilityCalculate, LawPagesAndEventArguments) {
  const json::Value setup{{"model", testing::atoms_model(5)}, {"values", json::Value::object()}};
  // A count of 0 is a valid page. It lists nothing, and its cursor stays at offset 2, so a caller
  // that follows the cursor neither skips an outcome nor reaches the end.
  auto none = run(setup, "probability_law", R"({"count":0,"offset":"2"})");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE((*none)["rows"].empty());
  EXPECT_EQ((*none)["exhausted"], false);
  EXPECT_EQ(json::write((*none)["nextCursor"]), R"({"offset":"2"})");
  // An offset equal to the number of outcomes gives an empty last page, not an error. The count is
  // accepted as a string here and as a number above.
  auto past = run(setup, "probability_law", R"({"offset":"5","count":"10"})");
  ASSERT_TRUE(past.has_value());
  EXPECT_TRUE((*past)["rows"].empty());
  EXPECT_EQ((*past)["exhausted"], true);
  // One row more than the maximum is refused as a whole, not cut down to 256.
  auto too_many = run(setup, "probability_law", R"({"count":257})");
  ASSERT_TRUE(too_many.has_value());
  EXPECT_EQ((*too_many)["diagnostic"]["message"], "Request at most 256 rows.");
  auto bad_offset = run(setup, "probability_law", R"({"offset":"abc"})");
  EXPECT_EQ((*bad_offset)["diagnostic"]["message"], "Use an exact nonnegative decimal integer.");
  // Outcomes outside the condition are listed with probability 0.
  auto given = run(setup, "probability_law",
                   R"({"given":{"kind":"outcomes","keys":[{"kind":"atom","id":"a"},{"kind":"atom","id":"b"}]},"count":3})");
  ASSERT_TRUE(given.has_value());
  // The condition holds for a and b, 2 of the 5 equally likely outcomes. Its mass 2/5 is the
  // denominator, and each of the two gets (1/5)/(2/5) = 1/2.
  EXPECT_EQ(json::write((*given)["rows"][1]["probability"]), R"({"denominator":"2","numerator":"1"})");
  EXPECT_EQ((*given)["rows"][2]["included"], false);
  EXPECT_EQ(json::write((*given)["rows"][2]["probability"]), R"({"denominator":"1","numerator":"0"})");
  EXPECT_EQ(json::write((*given)["denominator"]), R"({"denominator":"5","numerator":"2"})");
  // Event kinds are matched with their case, so Whole is not whole.
  auto unreadable = run(setup, "probability_event", R"({"event":{"kind":"Whole"}})");
  EXPECT_EQ((*unreadable)["diagnostic"]["message"], "Use a typed event expression.");
  auto absent = run(setup, "probability_event", "{}");
  EXPECT_EQ((*absent)["diagnostic"]["message"], "Choose an event.");
  // An eventId that is present but not a name is refused, even though a usable event stands beside
  // it in the request.
  auto numbered = run(setup, "probability_event", R"({"eventId":7,"event":{"kind":"whole"}})");
  EXPECT_EQ((*numbered)["diagnostic"]["message"], "Choose a named event in this model.");
}

TEST(ProbabilityCalculate, ValidateValuesPassesOverWhatCannotBeJudged) {
  auto budget = testing::budget();
  const json::Value missing = weighted("1", "");
  // A missing weight passes here, while calculate answers the same model with missing_input, as
  // tested above.
  EXPECT_TRUE(validate_values(testing::read(missing["model"]), missing["values"], budget).has_value());
  const json::Value negative = weighted("1", "-2");
  expect_failure(validate_values(testing::read(negative["model"]), negative["values"], budget), "negative_weight",
                 "Probabilities and weights must be nonnegative.");
  const json::Value huge = testing::counting_model(
      R"([{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"4"}}])", testing::draw("d", 128, true, true));
  EXPECT_TRUE(validate_values(testing::read(huge), json::Value::object(), budget).has_value());
  json::Value table = weighted("1", "1");
  table["model"]["variables"] = J(R"([{"id":"v","name":"","definition":{"kind":"valueTable","entries":[
      {"outcome":{"kind":"atom","id":"a"},"inputId":"x"},{"outcome":{"kind":"atom","id":"b"},"inputId":"y"}]}}])");
  // A missing table input is passed over; an incompatible one is refused.
  table["values"]["x"] = J(R"({"status":"missingInput"})");
  EXPECT_TRUE(validate_values(testing::read(table["model"]), table["values"], budget).has_value());
  table["values"]["x"] = J(R"({"status":"incompatibleInput","diagnostic":{"code":"c","message":"Not a number."}})");
  // The message comes from the diagnostic stored with the input, but the code does not: the stored
  // code c gives way to incompatible_input. Input y is missing throughout, and that does not hide
  // the failure of x.
  expect_failure(validate_values(testing::read(table["model"]), table["values"], budget), "incompatible_input",
                 "Not a number.");
  // Each weight is acceptable by itself, so this refusal needs the total of them.
  const json::Value zero = weighted("0", "0");
  expect_failure(validate_values(testing::read(zero["model"]), zero["values"], budget), "zero_total_weight",
                 "At least one outcome needs positive mass.");
}

TEST(ProbabilityCalculate, TreeRowsCarryTheirMassesUnderTheCondition) {
  json::Value m = testing::counting_model("[" + testing::named_pool(3) + "]", testing::draw("d", 2, true, false));
  // Despite its id, noFirst holds when position 0 is p0. The condition used further down negates
  // it, which leaves the draws that start with p1 or p2.
  m["events"] = J(R"([{"id":"noFirst","name":"","expression":{"kind":"primitive","path":[],"predicate":
      {"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p0"}}}}])");
  const json::Value setup{{"model", m}, {"values", json::Value::object()}};
  auto root = run(setup, "probability_tree", "{}");
  ASSERT_TRUE(root.has_value());
  ASSERT_EQ((*root)["status"], "exact") << json::write(*root);
  // The root stands for the whole space here, so its mass is 1 and each row's mass equals its
  // probability.
  EXPECT_EQ(json::write((*root)["parentMass"]), R"({"denominator":"1","numerator":"1"})");
  ASSERT_EQ((*root)["rows"].size(), 3u) << json::write(*root);
  for (const json::Value& row : (*root)["rows"]) {
    EXPECT_EQ(json::write(row["mass"]), R"({"denominator":"3","numerator":"1"})");
    EXPECT_EQ(json::write(row["probability"]), R"({"denominator":"3","numerator":"1"})");
  }
  // Under a condition the first member p0 has mass 0 and the others 1/2 of it.
  auto given = run(setup, "probability_tree", R"({"given":{"kind":"not","term":{"kind":"ref","eventId":"noFirst"}}})");
  ASSERT_TRUE(given.has_value());
  // Excluding p0 from the first position leaves 2/3. A row's probability is its share of that:
  // (1/3)/(2/3) = 1/2 for p1, and 0 for p0, which is still listed.
  EXPECT_EQ(json::write((*given)["parentMass"]), R"({"denominator":"3","numerator":"2"})");
  EXPECT_EQ(json::write((*given)["rows"][0]["probability"]), R"({"denominator":"1","numerator":"0"})");
  EXPECT_EQ(json::write((*given)["rows"][1]["probability"]), R"({"denominator":"2","numerator":"1"})");
  // The path has to be a list of steps, so a single step given as a bare object is refused.
  auto bad = run(setup, "probability_tree", R"({"path":{"kind":"productPart"}})");
  EXPECT_EQ((*bad)["diagnostic"]["message"], "Choose a primitive path.");
  auto atoms = run(json::Value{{"model", testing::atoms_model(2)}, {"values", json::Value::object()}},
                   "probability_tree", "{}");
  EXPECT_EQ((*atoms)["diagnostic"]["message"], "This selector requires a Counting space.");
  // A relation without its events is answered unavailable, never guessed.
  auto relation = run(setup, "probability_relation", "{}");
  ASSERT_TRUE(relation.has_value());
  EXPECT_EQ((*relation)["status"], "unavailable");
}

TEST(ProbabilityCalculate, DistributionsListValuesInOrderWithExactMoments) {
  json::Value m = testing::atoms_model(4);
  // Atoms a and c both map to 2, so four outcomes give three distinct values and the value 2
  // gathers a mass of 1/2.
  m["variables"] = J(R"([{"id":"X","name":"","definition":{"kind":"valueTable","entries":[
      {"outcome":{"kind":"atom","id":"a"},"inputId":"two"},{"outcome":{"kind":"atom","id":"b"},"inputId":"minus"},
      {"outcome":{"kind":"atom","id":"c"},"inputId":"two"},{"outcome":{"kind":"atom","id":"d"},"inputId":"half"}]}}])");
  m["events"] = J(R"([{"id":"notD","name":"","expression":{"kind":"not","term":{"kind":"outcomes","keys":[{"kind":"atom","id":"d"}]}}}])");
  const json::Value setup{{"model", m},
                          {"values", J(R"({"two":{"status":"exact","value":"2"},"minus":{"status":"exact","value":"-1"},
                                           "half":{"status":"exact","value":"1/2"}})")}};
  // The count of 2 limits the rows listed but not the calculation: the moments and valueCount
  // below cover all three values.
  auto whole = run(setup, "probability_distribution", R"({"variableId":"X","count":2})");
  ASSERT_TRUE(whole.has_value());
  // Values -1, 1/2, 2 with masses 1/4, 1/4, 1/2: E = 7/8, E(X^2) = 1/4 + 1/16 + 2 = 37/16.
  EXPECT_EQ(json::write((*whole)["expectation"]), R"({"denominator":"8","numerator":"7"})");
  EXPECT_EQ(json::write((*whole)["secondMoment"]), R"({"denominator":"16","numerator":"37"})");
  // 37/16 - (7/8)^2 = 148/64 - 49/64 = 99/64.
  EXPECT_EQ(json::write((*whole)["variance"]), R"({"denominator":"64","numerator":"99"})");
  EXPECT_EQ((*whole)["valueCount"], 3);
  ASSERT_EQ((*whole)["rows"].size(), 2u);
  // Rows are ordered by value, not by outcome, so -1 comes first although it belongs to the second
  // atom.
  EXPECT_EQ(json::write((*whole)["rows"][0]),
            R"({"members":[{"id":"b","kind":"atom"}],"membersExtent":"prefix","probability":{"denominator":"4",)"
            R"("numerator":"1"},"value":{"denominator":"1","numerator":"-1"}})");
  EXPECT_EQ(json::write((*whole)["nextCursor"]), R"({"offset":"2"})");
  EXPECT_EQ((*whole)["distributionStatus"], "exact");
  auto last = run(setup, "probability_distribution", R"({"variableId":"X","offset":"2"})");
  EXPECT_EQ((*last)["rows"].size(), 1u);
  // The last row is the value 2, whose members are a and c.
  EXPECT_EQ((*last)["rows"][0]["members"].size(), 2u);
  EXPECT_TRUE((*last)["nextCursor"].is_null());
  // Under the condition "not d": values -1 and 2 with 1/3 and 2/3.
  auto given = run(setup, "probability_distribution", R"({"variableId":"X","given":"notD"})");
  // -1·1/3 + 2·2/3 = 1. The value 1/2 came from d alone, so it drops out and valueCount falls to
  // 2.
  EXPECT_EQ(json::write((*given)["expectation"]), R"({"denominator":"1","numerator":"1"})");
  EXPECT_EQ((*given)["valueCount"], 2);
  auto absent = run(setup, "probability_distribution", R"({"variableId":7})");
  EXPECT_EQ((*absent)["diagnostic"]["message"], "Choose a variable.");
  auto unknown = run(setup, "probability_distribution", R"({"variableId":"Y"})");
  EXPECT_EQ((*unknown)["diagnostic"]["message"], "Choose a numeric variable in this model.");
  // A scan stopped by the candidate limit is partial.
  auto tight = testing::budget();
  // Leaves room for two candidates, a and b, which together hold half the mass. Moments taken from
  // half of the distribution would be wrong, so they are reported as unavailable instead of
  // estimated.
  tight.candidates = 99'998;
  auto partial = run(setup, "probability_distribution", R"({"variableId":"X"})", std::move(tight));
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ((*partial)["status"], "partial");
  EXPECT_EQ((*partial)["scanned"], 2);
  EXPECT_EQ(json::write((*partial)["examinedMass"]), R"({"denominator":"2","numerator":"1"})");
  EXPECT_EQ((*partial)["momentsStatus"], "unavailable");
}

TEST(ProbabilityOperations, ConjunctionsAndPrefixEvents) {
  const model::EventExpr whole = model::EventExpr::Whole{};
  const model::EventExpr empty = model::EventExpr::Empty{};
  // An empty operand beside a whole one decides the result from either side, so the conjunction
  // reduces to Empty itself.
  EXPECT_EQ(operations::and_(empty, whole), empty);
  EXPECT_EQ(operations::and_(whole, empty), empty);
  // Two empty operands stay an All node. The event is the same, but comparing it with Empty would
  // find a difference, so callers cannot rely on a single form.
  EXPECT_TRUE(std::holds_alternative<model::EventExpr::All>(operations::and_(empty, empty)));
  // With no steps and no members there is nothing to require, so the event is the whole space.
  EXPECT_EQ(operations::prefix_event({}, json::Value::array()), whole);
  // An alternative step adds a tagIs condition on the path leading up to it, while a product step
  // only lengthens the path. Each chosen member then adds a positionIs condition on the full path,
  // numbered from 0. Here that makes two terms: the tag a under part y, and member t at position
  // 0.
  const model::Path path{model::PathStep::ProductPart{"y"}, model::PathStep::Alternative{"a"}};
  EXPECT_EQ(json::write(model::to_value(operations::prefix_event(path, J(R"([{"typeId":"t"}])")))),
            R"({"kind":"all","terms":[{"alternativeId":"a","kind":"tagIs","path":[{"kind":"productPart","partId":"y"}]},)"
            R"({"kind":"primitive","path":[{"kind":"productPart","partId":"y"},{"alternativeId":"a","kind":"alternative"}],)"
            R"("predicate":{"kind":"positionIs","member":{"typeId":"t"},"position":0}}]})");
  // The pair holds the offset first and the row count second. A negative count falls back to 64.
  EXPECT_EQ(operations::page(J(R"({"count":-1,"offset":5})"))->second, 64u);
  // An offset written as a JSON number is not used and becomes 0, whereas the string offsets in
  // the tests above take effect.
  EXPECT_EQ(operations::page(J(R"({"count":-1,"offset":5})"))->first, 0);
}

}  // namespace
}  // namespace lumaro::probability::calculate_tests
