// The walk that gives each outcome by its code against the outcome's JSON
// value: on every outcome of every model here, every event and variable
// evaluated on the enumerated outcome answers, fails and charges exactly as
// on its value, the value is the one the traversal gives at that rank, its
// text is as long as the code tells, and the mass is the one the value's own
// row gives. The model's text is as long as its count says.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/counting/traversal.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/probability/model.hpp"
#include "core/probability/engine.hpp"
#include "core/support/result.hpp"
#include "tests/core/probability/families.hpp"
#include "tests/core/probability/support.hpp"

namespace lumaro::probability::enumerated_tests {
namespace {

using testing::J;

template <class T>
std::string said(const core::Result<T>& result) {
  if (!result) return std::string(result.error().code) + ": " + result.error().message;
  if constexpr (std::is_same_v<T, bool>)
    return *result ? "true" : "false";
  else
    return result->display();
}

// Walks the model's space once, checking every outcome.
void check_model(const json::Value& model_value, const json::Value& values) {
  const model::Specification spec = testing::read(model_value);
  // The model's text is measured without writing it, escapes included.
  EXPECT_EQ(json::text_size(spec), model::to_text(spec).size());
  model::Specification escaped = spec;
  escaped.name += "\"quoted\" \\ \t\x01 \xc3\xa9";
  escaped.experiment = "\n\x1f";
  EXPECT_EQ(json::text_size(escaped), model::to_text(escaped).size());
  auto budget = testing::budget();
  auto built = engine::Engine::new_(spec, values, budget);
  ASSERT_TRUE(built.has_value()) << built.error().message;
  const engine::Engine& e = *built;
  engine::OutcomeTexts texts(e);
  std::uint64_t rank = 0, walked = 0;
  const auto before = budget.integer_visits;
  auto done = e.each_outcome(budget, [&](const engine::Enumerated& outcome, const Rational& mass) -> core::Result<void> {
    ++walked;
    const json::Value& value = outcome.value();
    SCOPED_TRACE(json::write(value));
    auto side = testing::budget();
    if (e.resolved() != nullptr && e.resolved()->kind != counting::Resolved::Kind::Constrained) {
      const auto at = counting::traversal::unrank(*e.resolved(), counting::big(rank++), side);
      EXPECT_TRUE(at.has_value() && at->has_value() && json::equal(**at, value));
    }
    EXPECT_EQ(texts.size(outcome.code()), json::write(value).size());
    const auto by_value = e.mass(value);
    EXPECT_TRUE(by_value.has_value() && *by_value == mass);
    for (const model::Event& event : spec.events) {
      auto typed = testing::budget(), plain = testing::budget();
      const engine::Enumerated fresh(e, outcome.code());
      EXPECT_EQ(said(e.event(event.expression, fresh, typed)), said(e.event(event.expression, value, plain))) << event.id;
      EXPECT_EQ(typed.integer_visits, plain.integer_visits) << event.id;
    }
    for (const model::Variable& variable : spec.variables) {
      auto typed = testing::budget(), plain = testing::budget();
      const engine::Enumerated fresh(e, outcome.code());
      EXPECT_EQ(said(e.variable(variable.definition, fresh, typed)), said(e.variable(variable.definition, value, plain)))
          << variable.id;
      EXPECT_EQ(typed.integer_visits, plain.integer_visits) << variable.id;
    }
    return {};
  });
  ASSERT_TRUE(done.has_value()) << done.error().message;
  EXPECT_EQ(counting::big(walked), e.cardinality());

  // The JSON walk makes the same charges and gives the same values in turn.
  auto again = testing::budget();
  std::vector<json::Value> seen;
  ASSERT_TRUE(e.each(again, [&](const json::Value& value, const Rational&) -> core::Result<void> {
                 seen.push_back(value);
                 return {};
               }).has_value());
  EXPECT_EQ(seen.size(), walked);
  EXPECT_EQ(again.integer_visits, budget.integer_visits - before);
}

TEST(ProbabilityEnumerated, GeneratedModelsAnswerAlikeOnCodeAndValue) {
  for (const families::Case& c : families::generate(150)) {
    SCOPED_TRACE(c.name);
    check_model(c.model, c.values);
  }
}

// A union of a product (an indexed draw and a filtered named draw) and an
// arrangement, with events and variables that reach every kind of node, a
// path that another alternative leaves, a listed outcome and a value table
// written from the space itself.
TEST(ProbabilityEnumerated, NestedSpaceAnswersAlikeOnCodeAndValue) {
  json::Value model = J(R"({"kind":"probabilityInvestigation","name":"Nested","experiment":"","parameters":[],
    "space":{"kind":"counting","specification":{"kind":"countingInvestigation","name":"Space","parameters":[],
      "pools":[{"kind":"indexed","id":"p","name":"P","size":{"kind":"literal","value":"3"}},
               {"kind":"named","id":"c","name":"C","members":[{"id":"c0","label":"c0"},{"id":"c1","label":"c1"}]}],
      "root":{"kind":"taggedUnion","id":"which","alternatives":[
        {"id":"pair","label":"pair","choice":{"kind":"product","id":"both","parts":[
          {"id":"a","label":"a","choice":{"kind":"draw","id":"da","poolId":"p","length":{"kind":"literal","value":"2"},
                                          "order":"ordered","repetition":"forbidden"}},
          {"id":"b","label":"b","choice":{"kind":"constrained","id":"few","base":{"kind":"draw","id":"db","poolId":"c",
              "length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"allowed"},
              "predicate":{"kind":"occurrences","member":{"memberId":"c0","poolId":"c"},"comparison":"le",
                           "bound":{"kind":"literal","value":"1"}}}}]}},
        {"id":"mix","label":"mix","choice":{"kind":"multisetArrangement","id":"m","types":[
          {"id":"x","label":"x","multiplicity":{"kind":"literal","value":"2"}},
          {"id":"y","label":"y","multiplicity":{"kind":"literal","value":"1"}}]}}]}}},
    "law":{"kind":"uniform"},"events":[],"variables":[]})");
  const auto path = [](const std::string& steps) { return J(steps); };
  const auto event = [&](const std::string& id, json::Value expression) {
    model["events"].push_back({{"id", id}, {"name", id}, {"expression", std::move(expression)}});
  };
  event("isPair", J(R"({"kind":"tagIs","path":[],"alternativeId":"pair"})"));
  event("firstOne", {{"kind", "primitive"},
                     {"path", path(R"([{"kind":"alternative","alternativeId":"pair"},{"kind":"productPart","partId":"a"}])")},
                     {"predicate", J(R"({"kind":"positionIs","position":0,"member":{"index":"1","poolId":"p"}})")}});
  event("someC1", {{"kind", "primitive"},
                   {"path", path(R"([{"kind":"alternative","alternativeId":"pair"},{"kind":"productPart","partId":"b"}])")},
                   {"predicate", J(R"({"kind":"any","terms":[
                       {"kind":"occurrences","member":{"memberId":"c1","poolId":"c"},"comparison":"ge","bound":{"kind":"literal","value":"1"}},
                       {"kind":"not","term":{"kind":"positionIs","position":1,"member":{"memberId":"c0","poolId":"c"}}}]})")}});
  event("xFirst", {{"kind", "primitive"},
                   {"path", path(R"([{"kind":"alternative","alternativeId":"mix"}])")},
                   {"predicate", J(R"({"kind":"positionIs","position":0,"member":{"typeId":"x"}})")}});
  event("listed", J(R"({"kind":"outcomes","keys":[
      {"alternativeId":"mix","outcome":[{"typeId":"y"},{"typeId":"x"},{"typeId":"x"}]},
      {"alternativeId":"pair","outcome":{"a":[{"index":"2","poolId":"p"},{"index":"0","poolId":"p"}],
                                         "b":[{"memberId":"c1","poolId":"c"},{"memberId":"c1","poolId":"c"}]}}]})"));
  event("mixed", J(R"({"kind":"all","terms":[{"kind":"not","term":{"kind":"ref","eventId":"isPair"}},
                                             {"kind":"any","terms":[{"kind":"ref","eventId":"xFirst"},{"kind":"ref","eventId":"listed"}]}]})"));
  model["variables"].push_back({{"id", "pairs"}, {"name", "pairs"}, {"definition", {{"kind", "indicator"}, {"eventId", "someC1"}}}});
  json::Value values = json::Value::object();
  check_model(model, values);

  // A value table over the same space, one row an outcome.
  const model::Specification spec = testing::read(model);
  auto budget = testing::budget();
  auto built = engine::Engine::new_(spec, values, budget);
  ASSERT_TRUE(built.has_value()) << built.error().message;
  json::Value entries = json::Value::array();
  ASSERT_TRUE(built->each(budget, [&](const json::Value& value, const Rational&) -> core::Result<void> {
                     const std::string id = "t" + std::to_string(entries.size());
                     entries.push_back({{"outcome", value}, {"inputId", id}});
                     values[id] = {{"status", "exact"}, {"value", std::to_string(entries.size()) + "/7"}};
                     return {};
                   }).has_value());
  model["variables"].push_back({{"id", "table"}, {"name", "table"}, {"definition", {{"kind", "valueTable"}, {"entries", entries}}}});
  model["events"].push_back(J(R"({"id":"big","name":"big","expression":{"kind":"valueCompare","variableId":"table",
                                  "comparison":"gt","value":{"kind":"literal","value":"1"}}})"));
  check_model(model, values);
}

}  // namespace
}  // namespace lumaro::probability::enumerated_tests
