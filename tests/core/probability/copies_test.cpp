// Grouped and conditioned model copies: their outcomes, masses, carried and
// omitted events and variables, new input values and refusals.
#include <gtest/gtest.h>

#include <string>

#include "core/probability/calculate.hpp"
#include "core/probability/copies.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::copy_tests {
namespace {

using testing::expect_failure;
using testing::J;

// The text json::write gives for an exact fraction, with "denominator" first although the
// arguments come the other way round. Both parts are JSON strings, so q("1", "36") yields
// {"denominator":"36","numerator":"1"}; pass lowest terms, or the comparison fails.
std::string q(std::string_view numerator, std::string_view denominator) {
  return R"({"denominator":")" + std::string(denominator) + R"(","numerator":")" + std::string(numerator) + "\"}";
}

// Two throws of a die (faces p0..p5 worth 1..6): 36 ordered outcomes.
json::Value dice() {
  // The two flags ask for an ordered draw with repetition, which gives 6 * 6 = 36 outcomes; an
  // ordered draw is what the grouped rule accepts.
  json::Value m = testing::counting_model("[" + testing::named_pool(6) + "]", testing::draw("d", 2, true, true));
  m["name"] = "Two throws of one fair six-sided die, one after the other";
  json::Value sums = json::Value::array();
  for (int i = 0; i < 6; ++i)
    sums.push_back({{"member", testing::member_ref("p", "p" + std::to_string(i))}, {"inputId", "f" + std::to_string(i)}});
  m["variables"] = json::Value::array(
      {{{"id", "sum"}, {"name", "Sum"}, {"definition", {{"kind", "memberSum"}, {"path", json::Value::array()}, {"values", sums}}}},
       {{"id", "firstIsOne"}, {"name", "First is one"}, {"definition", {{"kind", "indicator"}, {"eventId", "firstOne"}}}}});
  m["events"] = J(R"([
    {"id":"firstOne","name":"First shows one","expression":{"kind":"primitive","path":[],"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p0"}}}},
    {"id":"seven","name":"Sum is seven","expression":{"kind":"valueCompare","variableId":"sum","comparison":"eq","value":{"kind":"literal","value":"7"}}},
    {"id":"high","name":"Sum above nine","expression":{"kind":"valueCompare","variableId":"sum","comparison":"gt","value":{"kind":"literal","value":"9"}}}])");
  return m;
}

// Input f0 holds "1" and f5 holds "6", the face values that the sum variable in dice() looks up by
// input id.
json::Value dice_values() {
  json::Value values = json::Value::object();
  for (int i = 0; i < 6; ++i) values["f" + std::to_string(i)] = {{"status", "exact"}, {"value", std::to_string(i + 1)}};
  return values;
}

// Copies the model with the prefix "P", which starts the ids of the new inputs and atoms, as in
// P-weight-2. A null given means no condition; a string names an event. The budget is taken by
// value, so one copy's charges do not reach the next.
core::Result<json::Value> make_copy(const json::Value& m, const json::Value& values, std::string_view rule,
                               const json::Value& given = json::Value(), algebra::Budget budget = testing::frozen_budget()) {
  const model::Specification spec = testing::read(m);
  return copies::copy_model(spec, values, rule, given, "P", budget);
}

// The law of a copy as the engine computes it from the copy's own values.
json::Value law_of(const json::Value& copied) {
  // Reading the copy's specification again shows that it stands as a model of its own. A count of
  // 256 lists whole laws, since a copy holds at most 256 outcomes.
  const model::Specification spec = testing::read(copied["specification"]);
  auto budget = testing::frozen_budget();
  auto law = calculate(spec, copied["values"], "probability_law", J(R"({"count":256})"), budget);
  EXPECT_TRUE(law.has_value());
  return law ? *law : json::Value();
}

// Forgetting the order joins (p0, p1) with (p1, p0). Six doubles and 15 mixed pairs leave 21
// groups, and their masses still sum to 6/36 + 15 * 2/36 = 1.
TEST(ProbabilityCopies, GroupedDiceHaveTwentyOneOutcomes) {
  auto copied = make_copy(dice(), dice_values(), "grouped");
  ASSERT_TRUE(copied.has_value()) << copied.error().message;
  const json::Value& spec = (*copied)["specification"];
  // The source name is cut to its first 45 characters before the rule is appended.
  EXPECT_EQ(spec["name"], "Two throws of one fair six-sided die, one aft \u00b7 grouped");
  EXPECT_EQ(spec["space"]["specification"]["root"]["order"], "unordered");
  ASSERT_EQ(spec["law"]["entries"].size(), 21u);
  EXPECT_EQ(spec["law"]["entries"][2]["inputId"], "P-weight-2");
  const json::Value law = law_of(*copied);
  ASSERT_EQ(law["status"], "exact") << json::write(law);
  EXPECT_EQ(law["cardinality"], "21");
  // (p0, p0) once in 36; (p0, p1) as two orderings.
  EXPECT_EQ(json::write(law["rows"][0]["outcome"]),
            R"([{"memberId":"p0","poolId":"p"},{"memberId":"p0","poolId":"p"}])");
  EXPECT_EQ(json::write(law["rows"][0]["probability"]), q("1", "36"));
  EXPECT_EQ(json::write(law["rows"][1]["probability"]), q("1", "18"));
  // The first die is not a property of a group; the sum is.
  EXPECT_EQ(json::write((*copied)["omittedEvents"]), R"(["First shows one"])");
  // This variable is the indicator of firstOne, so it falls with that event: (p0, p1) and (p1, p0)
  // share a group but differ in it.
  EXPECT_EQ(json::write((*copied)["omittedVariables"]), R"(["First is one"])");
  ASSERT_EQ(spec["events"].size(), 2u);
  EXPECT_EQ(spec["events"][0]["id"], "seven");
  // The comparison with 7 has become a list of the groups that meet it, so the event can be
  // decided without working out the sum.
  EXPECT_EQ(spec["events"][0]["expression"]["kind"], "outcomes");
  EXPECT_EQ(spec["events"][0]["expression"]["keys"].size(), 3u);  // {1,6} {2,5} {3,4}
  ASSERT_EQ(spec["variables"].size(), 1u);
  EXPECT_EQ(spec["variables"][0]["definition"]["entries"][2]["inputId"], "P-value-0-2");
  EXPECT_EQ((*copied)["values"]["P-value-0-2"]["value"], "4");  // {p0, p2}: 1 + 3
  EXPECT_EQ(json::write((*copied)["mapping"]), R"({"atoms":[],"given":{"kind":"whole"},"rule":"grouped"})");
  // The counting parameters' values stay; the source's own table inputs go.
  EXPECT_FALSE((*copied)["values"].contains("f0"));
  // The copy's event keeps its probability.
  auto budget = testing::frozen_budget();
  const model::Specification grouped = testing::read(spec);
  auto seven = calculate(grouped, (*copied)["values"], "probability_event", J(R"({"eventId":"seven"})"), budget);
  // Three mixed groups of 1/18 each make 1/6, the same as 6 of the 36 ordered outcomes.
  EXPECT_EQ(json::write((*seven)["probability"]), q("1", "6"));
}

TEST(ProbabilityCopies, GroupedCopiesUnderAConditionKeepEveryGroup) {
  // The event is given by its id; groups that miss it stay in the table with mass zero instead of
  // being dropped.
  auto copied = make_copy(dice(), dice_values(), "grouped", "high");
  ASSERT_TRUE(copied.has_value()) << copied.error().message;
  const json::Value law = law_of(*copied);
  EXPECT_EQ(law["cardinality"], "21");
  // Six of 36 ordered outcomes sum above nine: {4,6} twice, {5,5}, {5,6} twice, {6,6}.
  EXPECT_EQ(law["supportCardinality"], "4");
  EXPECT_EQ(json::write(law["rows"][0]["probability"]), q("0", "1"));
  // Row 20 is {p5, p5}, which has 1/36 before conditioning; divided by the event's 6/36 it becomes
  // 1/6.
  EXPECT_EQ(json::write(law["rows"][20]["probability"]), q("1", "6"));
  EXPECT_EQ((*copied)["mapping"]["given"]["kind"], "valueCompare");
}

TEST(ProbabilityCopies, ConditionedCopiesRenormaliseTheRetainedOutcomes) {
  // Without a condition every outcome is kept with its probability.
  auto whole = make_copy(dice(), dice_values(), "conditioned");
  ASSERT_TRUE(whole.has_value()) << whole.error().message;
  const json::Value& spec = (*whole)["specification"];
  // Under this rule the draw's structure is given up: retained outcomes become atoms, and the
  // mapping is what links them to the source.
  EXPECT_EQ(spec["space"]["kind"], "atoms");
  ASSERT_EQ(spec["space"]["outcomes"].size(), 36u);
  // Ids count from 0 and labels from 1, so the third outcome is P-atom-2 with the label "Retained
  // outcome 3".
  EXPECT_EQ(json::write(spec["space"]["outcomes"][2]), R"({"id":"P-atom-2","label":"Retained outcome 3"})");
  EXPECT_EQ(json::write((*whole)["mapping"]["atoms"][2]),
            R"({"original":[{"memberId":"p0","poolId":"p"},{"memberId":"p2","poolId":"p"}],"outcome":{"id":"P-atom-2","kind":"atom"}})");
  EXPECT_TRUE(spec["parameters"].empty());
  EXPECT_EQ((*whole)["values"]["P-weight-0"]["value"], "1/36");
  // Each ordered outcome has its own atom, so even the event and the variable that look at the
  // first throw carry over.
  EXPECT_TRUE((*whole)["omittedEvents"].empty());
  EXPECT_EQ(spec["events"].size(), 3u);
  EXPECT_EQ(spec["variables"].size(), 2u);
  // Conditioned on a sum above nine (1/6): each retained outcome 1/6 of it.
  auto high = make_copy(dice(), dice_values(), "conditioned", "high");
  ASSERT_TRUE(high.has_value());
  // By face value the six are (4,6), (5,5), (5,6), (6,4), (6,5) and (6,6); unlike in a grouped
  // copy, the other 30 outcomes are dropped.
  EXPECT_EQ((*high)["specification"]["law"]["entries"].size(), 6u);
  EXPECT_EQ((*high)["values"]["P-weight-0"]["value"], "1/6");
  EXPECT_EQ((*high)["values"].size(), 6u + 6u * 2u);  // weights and the two variables' values
  auto budget = testing::frozen_budget();
  const model::Specification conditioned = testing::read((*high)["specification"]);
  auto mean = calculate(conditioned, (*high)["values"], "probability_distribution", J(R"({"variableId":"sum"})"), budget);
  EXPECT_EQ(json::write((*mean)["expectation"]), q("32", "3"));  // (10+10+10+11+11+12)/6
}

// Retention depends on the condition and not on the mass: atom a weighs 0 and still gets an entry.
// Weights 0, 1 and 3 have total 4, so the copy stores 0, 1/4 and 3/4, and the input named unused
// does not come along.
TEST(ProbabilityCopies, ZeroMassOutcomesAreRetained) {
  json::Value m = testing::atoms_model(3);
  m["law"] = J(R"({"kind":"relativeWeights","entries":[{"outcome":{"kind":"atom","id":"a"},"inputId":"wa"},
      {"outcome":{"kind":"atom","id":"b"},"inputId":"wb"},{"outcome":{"kind":"atom","id":"c"},"inputId":"wc"}]})");
  const json::Value values = J(R"({"wa":{"status":"exact","value":"0"},"wb":{"status":"exact","value":"1"},
      "wc":{"status":"exact","value":"3"},"unused":{"status":"exact","value":"9"}})");
  auto copied = make_copy(m, values, "conditioned");
  ASSERT_TRUE(copied.has_value()) << copied.error().message;
  EXPECT_EQ(json::write((*copied)["values"]),
            R"({"P-weight-0":{"status":"exact","value":"0"},"P-weight-1":{"status":"exact","value":"1/4"},)"
            R"("P-weight-2":{"status":"exact","value":"3/4"}})");
  EXPECT_EQ((*copied)["specification"]["name"], "Experiment \u00b7 conditioned");
}

TEST(ProbabilityCopies, Refusals) {
  const json::Value atoms = testing::atoms_model(3);
  // One refused call: what is passed to make_copy, and the exact code and message expected back. A
  // null given asks for no condition.
  struct Row {
    json::Value model;
    std::string rule;
    json::Value given;
    const char* code;
    const char* message;
  };
  // An ordered draw inside a filter. It is refused for the filter, although the draw under it
  // would qualify.
  const json::Value filtered = testing::counting_model(
      "[" + testing::named_pool(3) + "]",
      R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 2, true, true) +
          R"(,"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p1"}}})");
  // The order of checks shows in the second row, where an unknown rule with an impossible event
  // reports the event. For the limits, three ordered throws over 20 members form 22 * 21 * 20 / 6
  // = 1540 groups, and two draws without repetition give 20 * 19 = 380 outcomes, both above 256.
  const Row rows[] = {
      {dice(), "grouped", J(R"({"kind":"empty"})"), "undefined_conditioning", "A conditional model needs positive retained mass."},
      {dice(), "merged", J(R"({"kind":"empty"})"), "undefined_conditioning", "A conditional model needs positive retained mass."},
      {dice(), "merged", json::Value(), "invalid_probability", "Choose grouped or conditioned model."},
      {dice(), "grouped", "nothing", "invalid_probability", "Choose a named event in this model."},
      {dice(), "grouped", 7, "invalid_probability", "Use a typed event expression."},
      {atoms, "grouped", json::Value(), "invalid_probability", "Choose an ordered Counting draw."},
      {filtered, "grouped", json::Value(), "invalid_probability", "Choose an unconstrained ordered draw."},
      {testing::counting_model("[" + testing::named_pool(6) + "]", testing::draw("d", 2, false, true)), "grouped",
       json::Value(), "invalid_probability", "This model is already unordered."},
      {testing::counting_model("[" + testing::named_pool(20) + "]", testing::draw("d", 3, true, true)), "grouped",
       json::Value(), "copy_limit", "Keep a grouped model with at most 256 outcomes."},
      {testing::counting_model("[" + testing::named_pool(20) + "]", testing::draw("d", 2, true, false)), "conditioned",
       json::Value(), "copy_limit", "Keep a conditioned model with at most 256 retained outcomes."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule + " " + json::write(row.given));
    expect_failure(make_copy(row.model, dice_values(), row.rule, row.given), row.code, row.message);
  }
}

}  // namespace
}  // namespace lumaro::probability::copy_tests
