// The probability guide profile on a probability item accepted into a real
// notebook: its definitions and plan check, its cases (local inputs, event
// expressions, the law's mode), every rule as a step, and a whole guide
// resolved against the probability foundation run directly.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/records/probability/context.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/guides/probability.hpp"
#include "app/guides/resolve.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;

// A coin weighted p : q, the event "heads" and the variable X (a on heads, b
// on tails).
constexpr std::string_view kCoin =
    R"({"kind":"probabilityInvestigation","name":"Coin","experiment":"One toss","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"h","label":"Heads"},{"id":"t","label":"Tails"}]},"law":{"kind":"relativeWeights","entries":[{"outcome":{"id":"h","kind":"atom"},"inputId":"p"},{"outcome":{"id":"t","kind":"atom"},"inputId":"q"}]},"events":[{"id":"H","name":"Heads","expression":{"kind":"outcomes","keys":[{"id":"h","kind":"atom"}]}},{"id":"T","name":"Tails","expression":{"kind":"outcomes","keys":[{"id":"t","kind":"atom"}]}}],"variables":[{"id":"X","name":"X","definition":{"kind":"valueTable","entries":[{"outcome":{"id":"h","kind":"atom"},"inputId":"a"},{"outcome":{"id":"t","kind":"atom"},"inputId":"b"}]}}]})";
constexpr std::string_view kBindings =
    R"([{"inputId":"p","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"q","binding":{"kind":"local","value":"3"},"sources":[]},{"inputId":"a","binding":{"kind":"local","value":"1"},"sources":[]},{"inputId":"b","binding":{"kind":"local","value":"0"},"sources":[]}])";
constexpr std::string_view kTailsEvent = R"({"kind":"outcomes","keys":[{"id":"t","kind":"atom"}]})";

class ProbabilityGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    item = book.accept("accept_probability", {{"specification", json::Value::parse(kCoin)},
                                              {"bindings", json::Value::parse(kBindings)},
                                              {"text", "A weighted coin"}});
    anchor = book.anchor("finite-probability-v1", foundation::probability::capture, item);
  }

  app::Result<GuideCase> make(std::string id, std::string_view values) {
    return PROBABILITY.case_(anchor, {std::move(id), json::Value::parse(values)}, budget);
  }

  GuideNotebook book{"Probability"};
  json::Value item;
  GuideAnchor anchor;
  WorkBudget budget = fresh_budget();
};

TEST_F(ProbabilityGuide, DefinitionsListTheSevenFoundationOperationsAndThePlanMayUseOnlyThem) {
  EXPECT_EQ(PROBABILITY.identity(), (ProfileId{"finite-probability-v1", 1}));
  EXPECT_EQ(
      json::write(PROBABILITY.definitions()),
      R"({"caseFields":{"events":"optional object from captured event IDs to typed expressions","inputs":"optional object from captured input IDs to exact rational strings or null; only local bindings can vary","law":"optional uniform law or changed mode retaining captured complete weight cells"},"caseRule":"Compute with captured Probability inputs. Case changes are proposals; the person reviews them before creating notebook mathematics.","checkerVersion":1,"operations":[{"arguments":{"count":"0..256","given":"optional event ID or typed expression","offset":"canonical rank"},"id":"probability_law","version":1},{"arguments":{"given":"optional event","path":"primitive path","prefix":"member array"},"id":"probability_tree","version":1},{"arguments":{"eventId":"captured event ID","given":"optional event"},"id":"probability_event","version":1},{"arguments":{"given":"optional event","left":"event ID","right":"event ID"},"id":"probability_relation","version":1},{"arguments":{"given":"optional event","variableId":"captured variable ID"},"id":"probability_distribution","version":1},{"arguments":{"count":"0..64","given":"optional event","offset":"group rank"},"id":"probability_order_groups","version":1},{"arguments":{"claim":"typed probability, independence, expectation or variance claim"},"id":"check_probability_claim","version":1}]})");
  EXPECT_TRUE(profile({"finite-probability-v1", 1}).value() == &PROBABILITY);

  struct Plan {
    std::vector<StepProposal> steps;
    bool valid;
  };
  const std::vector<Plan> plans = {
      {{}, true},
      {{proposal("probability_law", {"current"}, {}), proposal("check_probability_claim", {"current"}, {})}, true},
      {{proposal("probability_event", {"current"}, {}, 2)}, false},
      {{proposal("probability_law", {"current"}, {}), proposal("counting_count", {"current"}, {})}, false}};
  for (const Plan& p : plans) {
    app::Status checked = PROBABILITY.validate(plan_of(p.steps));
    EXPECT_EQ(checked.has_value(), p.valid) << p.steps.size();
    if (!checked) {
      EXPECT_EQ(checked.error(), model::AppError("invalid_guide_format", "Choose a registered probability operation."));
    }
  }
  EXPECT_EQ(PROBABILITY.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("review_required", "Review probability changes before accepting them."));
}

TEST_F(ProbabilityGuide, TheCapturedCaseKeepsItsVersionsAndGainsTheValues) {
  for (const char* id : {"current", "again"}) {
    auto made = make(id, "{}");
    ASSERT_TRUE(made) << described(made);
    EXPECT_EQ(made->label, "Captured Probability");
    EXPECT_EQ(made->snapshot["item"]["id"], anchor.snapshot["item"]["id"]);
    EXPECT_EQ(made->snapshot["context"]["id"], anchor.snapshot["context"]["id"]);
    EXPECT_EQ(made->snapshot["values"]["q"], json::Value::parse(R"({"status":"exact","value":"3"})"));
    EXPECT_EQ(made->snapshot["values"].size(), 4u);
  }
  EXPECT_EQ(budget.computations, 2u);
}

TEST_F(ProbabilityGuide, InputsEventsAndTheLawMakeNewVersions) {
  const json::Value& captured = anchor.snapshot;
  auto inputs = make("even", R"({"inputs":{"q":"02/2"}})");
  ASSERT_TRUE(inputs) << described(inputs);
  EXPECT_EQ(inputs->label, "Proposed case: even");
  EXPECT_EQ(inputs->snapshot["context"]["parentId"], captured["context"]["id"]);
  EXPECT_NE(inputs->snapshot["context"]["id"], captured["context"]["id"]);
  EXPECT_EQ(inputs->snapshot["item"]["contextVersionId"], inputs->snapshot["context"]["id"]);
  EXPECT_EQ(inputs->snapshot["item"]["id"], captured["item"]["id"]);
  EXPECT_EQ(inputs->snapshot["values"]["q"]["value"], "1");

  // Empty inputs still make a new context version.
  auto none = make("none", R"({"inputs":{}})");
  ASSERT_TRUE(none) << described(none);
  EXPECT_EQ(none->snapshot["context"]["parentId"], captured["context"]["id"]);

  // A law and inputs: two context versions, the second the child of the first.
  auto both = make("both", R"({"inputs":{"p":"2"},"law":{"kind":"uniform"}})");
  ASSERT_TRUE(both) << described(both);
  const json::Value& context = both->snapshot["context"];
  EXPECT_NE(context["parentId"], captured["context"]["id"]);
  EXPECT_NE(context["parentId"], json::Value(nullptr));
  EXPECT_EQ(both->snapshot["item"]["parentVersionId"], captured["item"]["id"]);
  EXPECT_NE(both->snapshot["item"]["id"], captured["item"]["id"]);
  EXPECT_EQ(both->snapshot["item"]["meaning"]["payload"]["law"]["kind"], "uniform");
  // Under a uniform law the weights are no longer inputs of the model.
  EXPECT_EQ(json::write(both->snapshot["values"]).find(R"("p")"), std::string::npos);
  EXPECT_EQ(context["bindings"].size(), 2u);

  auto events = make("swap", std::string(R"({"events":{"H":)") + std::string(kTailsEvent) + "}}");
  ASSERT_TRUE(events) << described(events);
  EXPECT_EQ(events->snapshot["item"]["meaning"]["payload"]["events"][0]["expression"],
            json::Value::parse(kTailsEvent));
  EXPECT_EQ(events->snapshot["item"]["meaning"]["payload"]["events"][0]["name"], "Heads");
  EXPECT_EQ(events->snapshot["context"]["id"], captured["context"]["id"]);

  const json::Value entries = captured["item"]["meaning"]["payload"]["law"]["entries"];
  auto mode = make("mode", R"({"law":{"kind":"probabilities","entries":)" + json::write(entries) + "}}");
  ASSERT_FALSE(mode) << "weights 1 and 3 are no probabilities";
  EXPECT_NE(mode.error().code, "invalid_guide_format");
}

TEST_F(ProbabilityGuide, CaseRefusals) {
  const auto inputs_of = [](int count) {
    std::string text = R"({"inputs":{)";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(R"("i)") + std::to_string(i) + R"(":"1")";
    return text + "}}";
  };
  json::Value entries = anchor.snapshot["item"]["meaning"]["payload"]["law"]["entries"];
  std::swap(entries[0], entries[1]);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([1])", "invalid_guide_format: Supply case fields."},
      {R"({"Law":{"kind":"uniform"}})", "invalid_guide_format: Choose captured local inputs only."},
      {R"({"weights":{}})", "invalid_guide_format: Choose captured local inputs only."},
      {R"({"inputs":[]})", "invalid_guide_format: Supply at most 4,096 input values."},
      {inputs_of(4097), "invalid_guide_format: Supply at most 4,096 input values."},
      {inputs_of(4096), "invalid_guide_format: Choose a captured input."},
      {R"({"inputs":{"q":5}})", "invalid_guide_format: Supply exact rational text."},
      {R"({"events":[]})", "invalid_guide_format: Supply captured event identities."},
      {R"({"events":{"E":{"kind":"whole"}}})", "invalid_guide_format: Use a captured event identity."},
      {R"({"events":{"H":{"kind":"spiral"}}})", "invalid_data: The notebook command or stored record is invalid."},
      {R"({"law":{"kind":"table"}})", "invalid_data: The notebook command or stored record is invalid."},
      {R"({"law":{"kind":"relativeWeights","entries":)" + json::write(entries) + "}}",
       "invalid_guide_format: A guide can reuse the captured weight cells; create new cells through Review."},
  };
  for (const auto& [values, expected] : cases) EXPECT_EQ(described(make("b", values)), expected) << values.substr(0, 80);

  // The engine's own refusal of a text that is no exact rational.
  const auto word = make("b", R"({"inputs":{"q":"three"}})");
  ASSERT_FALSE(word);
  EXPECT_NE(word.error().code, "invalid_guide_format");

  // Over a captured uniform law a table law is refused.
  GuideAnchor uniform = anchor;
  json::Value& law = uniform.snapshot["item"]["meaning"]["payload"]["law"];
  const json::Value captured_entries = law["entries"];
  law = {{"kind", "uniform"}};
  EXPECT_EQ(described(PROBABILITY.case_(uniform,
                                        {"b", {{"law", {{"kind", "relativeWeights"}, {"entries", captured_entries}}}}},
                                        budget)),
            "invalid_guide_format: A guide can reuse the captured weight cells; create new cells through Review.");

  anchor.snapshot["context"]["bindings"][0]["binding"] = {{"kind", "scalar"}, {"symbolId", "g:p"}};
  EXPECT_EQ(described(make("b", R"({"inputs":{"p":null}})")),
            "invalid_guide_format: A guide case cannot replace a shared link.");

  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(make("current", "{}")),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(ProbabilityGuide, EachRuleRunsAsAStepAndFailuresBecomeItsDiagnostic) {
  const GuideCase cases[] = {*make("current", "{}"), *make("fair", R"({"inputs":{"q":"1"}})")};
  struct Case {
    std::string rule;
    std::string arguments;
  };
  const std::vector<Case> rules = {
      {"probability_law", "{}"},
      {"probability_tree", "{}"},
      {"probability_event", R"({"eventId":"H"})"},
      {"probability_relation", R"({"left":"H","right":"T"})"},
      {"probability_distribution", R"({"variableId":"X"})"},
      {"probability_order_groups", "{}"},
      {"check_probability_claim", R"({"claim":{"kind":"probability","eventId":"H","value":"1/2"}})"},
  };
  for (const Case& c : rules) {
    const GuideStep step = PROBABILITY.step(proposal(c.rule, {"current", "fair"}, json::Value::parse(c.arguments)),
                                            cases, budget, [] { return false; });
    EXPECT_EQ(step.lens, "space");
    ASSERT_EQ(step.cards.size(), 2u) << c.rule << " " << described(step);
    EXPECT_EQ(step.cards[0].label, "Captured Probability");
    EXPECT_EQ(step.cards[1].label, "Proposed case: fair");
    EXPECT_EQ(step.cards[0].evidence["arguments"]["item"], item) << c.rule;
    EXPECT_EQ(step.cards[0].evidence["operation"], c.rule);
  }
  const GuideStep event =
      PROBABILITY.step(proposal("probability_event", {"current", "fair"}, {{"eventId", "H"}}), cases, budget, {});
  EXPECT_EQ(described(event), "passed");
  EXPECT_FALSE(event.cards[0].latex);  // an event's probability carries no notation of its own
  EXPECT_EQ(event.cards[0].evidence["result"]["probability"], json::Value::parse(R"({"denominator":"4","numerator":"1"})"));
  EXPECT_EQ(event.cards[1].evidence["result"]["probability"], json::Value::parse(R"({"denominator":"2","numerator":"1"})"));
  const GuideStep claim = PROBABILITY.step(
      proposal("check_probability_claim", {"current", "fair"},
               json::Value::parse(R"({"claim":{"kind":"probability","eventId":"H","value":"1/2"}})")),
      cases, budget, {});
  EXPECT_EQ(described(claim), "refuted");
  EXPECT_EQ(claim.cards[0].status, "refuted");
  EXPECT_EQ(claim.cards[1].status, "passed");

  for (const char* reserved : {"item", "notebookId", "profile", "operation", "contextId"}) {
    const GuideStep refused =
        PROBABILITY.step(proposal("probability_law", {"current"}, {{reserved, "x"}}), cases, budget, {});
    EXPECT_EQ(described(refused), "unavailable invalid_guide_format: Arguments cannot replace the captured target.");
    EXPECT_TRUE(refused.cards.empty());
  }
  const GuideStep unknown =
      PROBABILITY.step(proposal("probability_law", {"current", "x"}, json::Value::object()), cases, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Choose a captured case.");
  EXPECT_EQ(unknown.cards.size(), 1u);

  int asked = 0;
  const GuideStep stopped = PROBABILITY.step(proposal("probability_law", {"current", "fair"}, json::Value::object()),
                                             cases, budget, [&] { return ++asked == 2; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide checking stopped.");
  EXPECT_EQ(stopped.cards.size(), 1u);

  GuideCase elsewhere = cases[0];
  elsewhere.snapshot["item"]["meaning"]["family"]["id"] = "counting-investigation-v1";
  EXPECT_EQ(described(PROBABILITY.step(proposal("probability_law", {"current"}, json::Value::object()), {&elsewhere, 1},
                                       budget, {})),
            "unavailable invalid_guide_format: The probability is absent.");
}

// The probability foundation's own answer for the store's item, with q given
// another local value where a case changes it.
json::Value probability_direct(foundation::Snapshot snapshot, const json::Value& item, std::string rule, json::Value arguments,
                   std::optional<std::string> q = std::nullopt) {
  if (q)
    for (foundation::probability::InputBinding& input : snapshot.probability.contexts.front().bindings)
      if (input.input_id == "q") input.binding = foundation::probability::LocalBinding{*q};
  arguments["item"] = item;
  arguments["operation"] = std::move(rule);
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> answer = foundation::probability::operation(snapshot, arguments, budget);
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  return answer ? (*answer)["result"] : json::Value();
}

TEST_F(ProbabilityGuide, AWholeGuideResolvesAgainstTheFoundation) {
  const std::string text = plan_text(
      "finite-probability-v1", R"({"id":"fair","values":{"inputs":{"q":"1"}}},{"id":"third","values":{"inputs":{"q":"2"}}})",
      plan_step("heads", "probability_event", R"("current","fair","third")", R"({"eventId":"H"})") + "," +
          plan_step("law", "probability_law", R"("fair")", "{}") + "," +
          plan_step("claim", "check_probability_claim", R"("current","fair")",
                    R"({"claim":{"kind":"probability","eventId":"H","value":"1/2"}})") +
          "," + plan_step("x", "probability_distribution", R"("third")", R"({"variableId":"X"})"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  EXPECT_EQ(guide->status, "partial");  // the claim is refuted on the captured 1 : 3 coin
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);

  const foundation::Snapshot stored = book.snapshot();
  const auto without_cursor = [](json::Value result) {
    if (result.is_object()) result.erase("nextCursor");  // its fingerprint names the case's own versions
    return json::write(result);
  };
  const auto& heads = guide->steps[0].cards;
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0].evidence["result"], probability_direct(stored, item, "probability_event", {{"eventId", "H"}}));
  EXPECT_EQ(heads[1].evidence["result"], probability_direct(stored, item, "probability_event", {{"eventId", "H"}}, "1"));
  EXPECT_EQ(heads[2].evidence["result"], probability_direct(stored, item, "probability_event", {{"eventId", "H"}}, "2"));
  EXPECT_EQ(heads[2].evidence["result"]["probability"], json::Value::parse(R"({"denominator":"3","numerator":"1"})"));

  EXPECT_EQ(without_cursor(guide->steps[1].cards.at(0).evidence["result"]),
            without_cursor(probability_direct(stored, item, "probability_law", json::Value::object(), "1")));
  const GuideStep& claim = guide->steps[2];
  EXPECT_EQ(described(claim), "refuted");
  EXPECT_EQ(claim.cards.at(1).evidence["result"],
            probability_direct(stored, item, "check_probability_claim", claim.operation.arguments, "1"));
  EXPECT_EQ(guide->steps[3].cards.at(0).evidence["result"],
            probability_direct(stored, item, "probability_distribution", {{"variableId", "X"}}, "2"));
}

}  // namespace
}  // namespace lumaro::guides
