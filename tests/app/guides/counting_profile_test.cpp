// The counting guide profile on a counting item accepted into a real notebook:
// its definitions and plan check, its cases (local inputs, another
// construction), every rule as a step, and a whole guide resolved against the
// counting foundation run directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/foundation/records/counting/context.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/guides/counting.hpp"
#include "app/guides/resolve.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;

// The counts used below come from this draw of k different letters out of four, in order: 4 * 3 =
// 12 for k = 2 and 4 * 3 * 2 = 24 for k = 3.
constexpr std::string_view kCodes =
    R"({"kind":"countingInvestigation","name":"Codes","parameters":[{"id":"k","name":"k"}],"pools":[{"kind":"named","id":"p","name":"Letters","members":[{"id":"a","label":"A"},{"id":"b","label":"B"},{"id":"c","label":"C"},{"id":"d","label":"D"}]}],"root":{"kind":"draw","id":"w","poolId":"p","length":{"kind":"parameter","parameterId":"k"},"order":"ordered","repetition":"forbidden"}})";
// Only the order differs from the root above, so k = 2 gives 12 / 2 = 6. Keeping the node id w
// lets the same step arguments work on either construction.
constexpr std::string_view kUnordered =
    R"({"kind":"draw","id":"w","poolId":"p","length":{"kind":"parameter","parameterId":"k"},"order":"unordered","repetition":"forbidden"})";

// Two-letter codes from four letters (k = 2), accepted into a fresh notebook.
class CountingGuide : public ::testing::Test {
 protected:
  // The item must be accepted before the anchor is made, since the anchor captures it. The binding
  // of k is local, which is what allows a case to give it another value.
  void SetUp() override {
    item = book.accept(
        "accept_counting",
        {{"specification", json::Value::parse(kCodes)},
         {"bindings",
          json::Value::parse(R"([{"parameterId":"k","binding":{"kind":"local","value":"2"},"sources":[]}])")},
         {"text", "Two-letter codes"}});
    anchor = book.anchor("finite-counting-v1", foundation::counting::capture, item);
  }

  // The case is built from the fixture's current anchor and charged to its budget. A test that
  // edits either one changes the outcome of its later calls, so such edits come at the end.
  app::Result<GuideCase> make(std::string id, std::string_view values) {
    return COUNTING.case_(anchor, {std::move(id), json::Value::parse(values)}, budget);
  }

  GuideNotebook book{"Counting"};
  json::Value item;
  GuideAnchor anchor;
  WorkBudget budget = fresh_budget();
};

TEST_F(CountingGuide, DefinitionsListTheFiveFoundationOperationsAndThePlanMayUseOnlyThem) {
  EXPECT_EQ(COUNTING.identity(), (ProfileId{"finite-counting-v1", 1}));
  // The whole catalogue is compared as written text, so a change to a wording, an argument or a
  // version shows up here and must be made in both places.
  EXPECT_EQ(
      json::write(COUNTING.definitions()),
      R"({"caseFields":{"construction":"optional reviewed Choice using captured pools, parameters and multiset types","inputs":"optional object from captured input IDs to exact nonnegative integer strings or null; only local bindings can vary"},"caseRule":"Compute with captured Counting inputs. Case changes are proposals; the person reviews them before creating notebook mathematics.","checkerVersion":1,"operations":[{"arguments":{"nodeId":"optional captured constructor ID"},"id":"counting_count","version":1},{"arguments":{"count":"0..256","nodeId":"constructor ID","offset":"canonical decimal rank"},"id":"counting_outcomes","version":1},{"arguments":{"count":"0..64","nodeId":"primitive ID","offset":"child index","prefix":"canonical member array"},"id":"counting_tree","version":1},{"arguments":{"count":"0..64","groupRank":"selected group","memberOffset":"assignment rank","nodeId":"unconstrained draw ID","offset":"group rank"},"id":"counting_order_groups","version":1},{"arguments":{"claim":"count, membership or outcomeList claim with captured IDs"},"id":"check_counting_claim","version":1}]})");
  EXPECT_TRUE(profile({"finite-counting-v1", 1}).value() == &COUNTING);

  struct Plan {
    std::vector<StepProposal> steps;
    bool valid;
  };
  // A plan without steps is valid. A known id with version 2 is refused, ids are matched with
  // their case, and one bad step spoils a plan whose first step is good.
  const std::vector<Plan> plans = {
      {{}, true},
      {{proposal("counting_count", {"current"}, {}), proposal("check_counting_claim", {"current"}, {})}, true},
      {{proposal("counting_count", {"current"}, {}, 2)}, false},
      {{proposal("counting_count", {"current"}, {}), proposal("Counting_count", {"current"}, {})}, false},
      {{proposal("probability_law", {"current"}, {})}, false}};
  for (const Plan& p : plans) {
    app::Status checked = COUNTING.validate(plan_of(p.steps));
    EXPECT_EQ(checked.has_value(), p.valid) << p.steps.size();
    if (!checked) {
      EXPECT_EQ(checked.error(), model::AppError("invalid_guide_format", "Choose a registered counting operation."));
    }
  }
  // Even an empty case is refused: a guide cannot change notebook mathematics through this
  // profile, because a person has to review the change first.
  EXPECT_EQ(COUNTING.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("review_required", "Review counting changes before accepting them."));
}

TEST_F(CountingGuide, TheCapturedCaseKeepsTheItemAndContextAndGainsTheValues) {
  // The id does not matter when no values are given: a case called again is still the captured
  // one, with the same label and content.
  for (const char* id : {"current", "again"}) {
    auto made = make(id, "{}");
    ASSERT_TRUE(made) << described(made);
    EXPECT_EQ(made->id, id);
    EXPECT_EQ(made->label, "Captured Counting");
    EXPECT_FALSE(made->diagnostic);
    EXPECT_EQ(json::write(made->snapshot["values"]), R"({"k":{"status":"exact","value":"2"}})");
    // Once the added values are taken out, the rest must match the anchor's snapshot as text, so
    // nothing else was changed or lost.
    json::Value without = made->snapshot;
    without.erase("values");
    EXPECT_EQ(json::write(without), json::write(anchor.snapshot));
  }
  // Two cases were built, and each cost one computation.
  EXPECT_EQ(budget.computations, 2u);
}

TEST_F(CountingGuide, InputsMakeANewContextVersionAndAConstructionANewItemVersion) {
  const json::Value& captured = anchor.snapshot;
  // The text 03 is accepted and brought to its plain form: both the binding and the computed value
  // below read 3.
  auto three = make("three", R"({"inputs":{"k":"03"}})");
  ASSERT_TRUE(three) << described(three);
  EXPECT_EQ(three->label, "Proposed case: three");
  const json::Value& context = three->snapshot["context"];
  // New inputs make a new context version whose parent is the captured one. The item keeps its
  // version id and only points at the new context.
  EXPECT_NE(context["id"], captured["context"]["id"]);
  EXPECT_EQ(context["parentId"], captured["context"]["id"]);
  EXPECT_EQ(three->snapshot["item"]["contextVersionId"], context["id"]);
  EXPECT_EQ(three->snapshot["item"]["id"], captured["item"]["id"]);
  EXPECT_EQ(json::write(context["bindings"]),
            R"([{"binding":{"kind":"local","value":"3"},"parameterId":"k","sources":[]}])");
  EXPECT_EQ(three->snapshot["values"]["k"]["value"], "3");

  // Null leaves the input without a value; the case still builds.
  auto unset = make("unset", R"({"inputs":{"k":null}})");
  ASSERT_TRUE(unset) << described(unset);
  EXPECT_EQ(json::write(unset->snapshot["context"]["bindings"][0]["binding"]), R"({"kind":"local","value":null})");
  // The test fixes only that the value is not exact, and leaves the precise status open.
  EXPECT_NE(unset->snapshot["values"]["k"]["status"], "exact");

  auto unordered = make("unordered", std::string(R"({"construction":)") + std::string(kUnordered) + "}");
  ASSERT_TRUE(unordered) << described(unordered);
  // A construction works the other way round from inputs: the item gets a new version with the
  // captured one as parent, while the context stays as it was. The itemId is shared by both
  // versions.
  const json::Value& changed = unordered->snapshot["item"];
  EXPECT_NE(changed["id"], captured["item"]["id"]);
  EXPECT_EQ(changed["parentVersionId"], captured["item"]["id"]);
  EXPECT_EQ(changed["itemId"], captured["item"]["itemId"]);
  EXPECT_EQ(changed["meaning"]["payload"]["root"]["order"], "unordered");
  EXPECT_EQ(unordered->snapshot["context"]["id"], captured["context"]["id"]);
}

TEST_F(CountingGuide, CaseRefusals) {
  // This writes the inputs i0 to i16, one more than allowed, with a comma before each but the
  // first.
  const std::string seventeen = [] {
    std::string text = R"({"inputs":{)";
    for (int i = 0; i < 17; ++i) text += (i ? "," : "") + std::string(R"("i)") + std::to_string(i) + R"(":"1")";
    return text + "}}";
  }();
  std::string sixteen = seventeen;
  // The removed text, the entry for i0 with its comma, is nine characters long. The sixteen inputs
  // left pass the size check, so the refusal must come from their unknown names.
  sixteen.replace(sixteen.find(R"("i0":"1",)"), 9, "");
  const std::string arrangement =
      R"({"construction":{"kind":"multisetArrangement","id":"m","types":[{"id":"x","label":"X","multiplicity":{"kind":"literal","value":"2"}}]}})";
  // The rows also show the order of the checks. Seventeen unknown names are refused for their
  // number, not for their names, and a field outside the two allowed ones is refused even beside a
  // valid one. The spiral row fails in reading the construction itself, hence the different code.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([1])", "invalid_guide_format: Supply case fields."},
      {R"({"events":{}})", "invalid_guide_format: Choose captured local inputs only."},
      {R"({"inputs":{},"Inputs":{}})", "invalid_guide_format: Choose captured local inputs only."},
      {R"({"inputs":[]})", "invalid_guide_format: Supply at most sixteen input values."},
      {seventeen, "invalid_guide_format: Supply at most sixteen input values."},
      {sixteen, "invalid_guide_format: Choose a captured input."},
      {R"({"inputs":{"k":3}})", "invalid_guide_format: Supply exact nonnegative integer text."},
      {arrangement, "invalid_guide_format: A guide cannot introduce new multiset identities."},
      {R"({"construction":{"kind":"spiral"}})", "invalid_data: The notebook command or stored record is invalid."},
  };
  for (const auto& [values, expected] : cases) EXPECT_EQ(described(make("b", values)), expected) << values;

  // The engine's own refusals: a negative count, a draw from an unknown pool.
  const auto negative = make("b", R"({"inputs":{"k":"-3"}})");
  ASSERT_FALSE(negative);
  EXPECT_NE(negative.error().code, "invalid_guide_format");
  // The draw is well formed and keeps the node id; only the pool zz is unknown to the captured
  // item.
  const auto elsewhere = make(
      "b",
      R"({"construction":{"kind":"draw","id":"w","poolId":"zz","length":{"kind":"literal","value":"2"},"order":"ordered","repetition":"forbidden"}})");
  ASSERT_FALSE(elsewhere);
  EXPECT_NE(elsewhere.error().code, "invalid_guide_format");

  // A linked input is refused whatever its new value.
  anchor.snapshot["context"]["bindings"][0]["binding"] = {{"kind", "scalar"}, {"symbolId", "g:k"}};
  EXPECT_EQ(described(make("b", R"({"inputs":{"k":null}})")),
            "invalid_guide_format: A guide case cannot replace a shared link.");

  // This comes last, because every later computation on the budget would be refused.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(make("current", "{}")),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(CountingGuide, EachRuleRunsAsAStepAndFailuresBecomeItsDiagnostic) {
  const GuideCase cases[] = {*make("current", "{}"), *make("three", R"({"inputs":{"k":"3"}})")};
  struct Case {
    std::string rule;
    std::string arguments;
    std::string status;
  };
  // The claim of 12 holds for k = 2 and fails for k = 3. One refuted card is enough to make the
  // whole step refuted, even though the other passes.
  const std::vector<Case> rules = {
      {"counting_count", "{}", "passed"},
      {"counting_outcomes", R"({"nodeId":"w","count":3})", "passed"},
      {"counting_tree", R"({"nodeId":"w"})", "passed"},
      {"counting_order_groups", R"({"nodeId":"w","count":2})", "passed"},
      {"check_counting_claim", R"({"claim":{"kind":"count","value":"12"}})", "refuted"},  // 24 when k = 3
  };
  for (const Case& c : rules) {
    const GuideStep step = COUNTING.step(proposal(c.rule, {"current", "three"}, json::Value::parse(c.arguments)), cases,
                                         budget, [] { return false; });
    EXPECT_EQ(described(step), c.status) << c.rule;
    EXPECT_EQ(step.lens, "outcomes");
    ASSERT_EQ(step.cards.size(), 2u) << c.rule;
    EXPECT_EQ(step.cards[0].label, "Captured Counting");
    EXPECT_EQ(step.cards[1].label, "Proposed case: three");
    // The foundation ran on the captured item, the rule the step names.
    EXPECT_EQ(step.cards[0].evidence.value("operation", json::Value()), c.rule);
    EXPECT_EQ(step.cards[0].evidence.value("arguments", json::Value()).value("item", json::Value()), item);
  }
  const GuideStep counted =
      COUNTING.step(proposal("counting_count", {"current", "three"}, json::Value::object()), cases, budget, {});
  EXPECT_FALSE(counted.cards[0].latex);  // a count carries no notation of its own
  EXPECT_EQ(counted.cards[1].evidence["result"]["value"], "24");
  EXPECT_EQ(counted.cards[1].status, "passed");

  // Arguments come from the guide's text, while the target item is filled in from the case. A name
  // that could redirect the target is refused before a case runs, so there are no cards.
  for (const char* reserved : {"item", "notebookId", "profile", "operation", "contextId"}) {
    const GuideStep refused =
        COUNTING.step(proposal("counting_count", {"current"}, {{reserved, "x"}}), cases, budget, {});
    EXPECT_EQ(described(refused), "unavailable invalid_guide_format: Arguments cannot replace the captured target.");
    EXPECT_TRUE(refused.cards.empty());
  }
  // The unknown id stands between two good ones: the first case keeps its card, and the step ends
  // there without running the third.
  const GuideStep unknown =
      COUNTING.step(proposal("counting_count", {"current", "x", "three"}, json::Value::object()), cases, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Choose a captured case.");
  EXPECT_EQ(unknown.cards.size(), 1u);

  // The check answers false the first time and true the second, so the first case finishes and the
  // step stops before the second. This shows that stopping is looked at between cases.
  int asked = 0;
  const GuideStep stopped = COUNTING.step(proposal("counting_count", {"current", "three"}, json::Value::object()),
                                          cases, budget, [&] { return ++asked == 2; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide checking stopped.");
  EXPECT_EQ(stopped.cards.size(), 1u);

  // The family is changed on a copy, so the shared cases stay usable. The counting foundation
  // gives no answer for it, and the step carries a diagnostic in place of a card.
  GuideCase elsewhere = cases[0];
  elsewhere.snapshot["item"]["meaning"]["family"]["id"] = "sequence-v1";
  const GuideStep absent =
      COUNTING.step(proposal("counting_count", {"current"}, json::Value::object()), {&elsewhere, 1}, budget, {});
  EXPECT_TRUE(absent.cards.empty());
  EXPECT_EQ(absent.status, "unavailable");
  ASSERT_TRUE(absent.diagnostic);

  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(COUNTING.step(proposal("counting_count", {"current"}, json::Value::object()), cases, budget, {})),
            "unavailable guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

// The counting foundation's own answer for the store's item, with k and the
// construction changed in the snapshot where a case changes them.
json::Value direct(foundation::Snapshot snapshot, const json::Value& item, std::string rule, json::Value arguments,
                   std::optional<std::string> k = std::nullopt, bool unordered = false) {
  // The snapshot was passed by value, so these edits do not reach the caller's stored copy. Taking
  // the front entries relies on the fixture having accepted one item with one binding.
  if (k) snapshot.counting.contexts.front().bindings.front().binding = foundation::counting::LocalBinding{*k};
  if (unordered) {
    // The meaning is changed in place and the item keeps its version id, whereas a guide case
    // makes a new version. That is why callers compare results and not whole evidence.
    foundation::Item& changed = snapshot.items.edit().front();
    (*changed.meaning)["payload"]["root"]["order"] = "unordered";
  }
  // The item and operation are set after the caller's arguments, so they replace entries of the
  // same name.
  arguments["item"] = item;
  arguments["operation"] = std::move(rule);
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> answer = foundation::counting::operation(snapshot, arguments, budget);
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  // Only the result is returned. A failure has already been reported by then, and null JSON makes
  // the caller's comparison fail too.
  return answer ? (*answer)["result"] : json::Value();
}

TEST_F(CountingGuide, AWholeGuideResolvesAgainstTheFoundation) {
  const std::string construction = std::string(R"({"construction":)") + std::string(kUnordered) + "}";
  const std::string text =
      plan_text("finite-counting-v1",
                R"({"id":"three","values":{"inputs":{"k":"3"}}},{"id":"sets","values":)" + construction + "}",
                plan_step("count", "counting_count", R"("current","three","sets")", "{}") + "," +
                    plan_step("list", "counting_outcomes", R"("three")", R"({"nodeId":"w","count":4})") + "," +
                    plan_step("claim", "check_counting_claim", R"("current","sets")",
                              R"({"claim":{"kind":"count","value":"6"}})") +
                    "," + plan_step("tree", "counting_tree", R"("sets")", R"({"nodeId":"w"})"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  EXPECT_EQ(guide->status, "partial");  // the claim is refuted for k = 2 as an ordered draw
  // A refuted claim does not end the guide: the tree step that follows it is still resolved, and
  // current is counted beside the two proposed cases.
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);

  const foundation::Snapshot stored = book.snapshot();
  const auto without_cursor = [](json::Value result) {
    result.erase("nextCursor");  // its fingerprint names the case's own versions
    return json::write(result);
  };
  const auto& count = guide->steps[0].cards;
  ASSERT_EQ(count.size(), 3u);
  EXPECT_EQ(count[0].evidence["result"], direct(stored, item, "counting_count", json::Value::object()));
  EXPECT_EQ(count[1].evidence["result"], direct(stored, item, "counting_count", json::Value::object(), "3"));
  EXPECT_EQ(count[2].evidence["result"],
            direct(stored, item, "counting_count", json::Value::object(), std::nullopt, true));
  // The plain numbers guard against an error shared by the guide and the direct run: 12 ordered
  // pairs, 24 ordered triples and 6 unordered pairs.
  EXPECT_EQ(count[0].evidence["result"]["value"], "12");
  EXPECT_EQ(count[1].evidence["result"]["value"], "24");
  EXPECT_EQ(count[2].evidence["result"]["value"], "6");

  const auto& list = guide->steps[1].cards;
  ASSERT_EQ(list.size(), 1u);
  // Four of the 24 outcomes for k = 3 are asked for, so more remain and the answer can carry a
  // cursor. The rows themselves must match those of the direct run.
  EXPECT_EQ(without_cursor(list[0].evidence["result"]),
            without_cursor(direct(stored, item, "counting_outcomes", {{"nodeId", "w"}, {"count", 4}}, "3")));
  EXPECT_EQ(list[0].evidence["result"]["rows"].size(), 4u);

  // The claim of 6 is false for the ordered draw, which has 12 outcomes, and true for the
  // unordered one. The cards keep these separate statuses while the step takes the refuted one.
  const auto& claim = guide->steps[2];
  EXPECT_EQ(described(claim), "refuted");
  EXPECT_EQ(claim.cards[0].status, "refuted");
  EXPECT_EQ(claim.cards[1].status, "passed");
  EXPECT_EQ(claim.cards[1].evidence["result"],
            direct(stored, item, "check_counting_claim", {{"claim", {{"kind", "count"}, {"value", "6"}}}}, std::nullopt,
                   true));

  // The tree is read from the changed construction, so the direct run makes the draw unordered as
  // well and keeps k at its stored 2.
  EXPECT_EQ(without_cursor(guide->steps[3].cards[0].evidence["result"]),
            without_cursor(direct(stored, item, "counting_tree", {{"nodeId", "w"}}, std::nullopt, true)));
}

}  // namespace
}  // namespace lumaro::guides
