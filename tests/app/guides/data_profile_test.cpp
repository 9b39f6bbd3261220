// The data guide profile on a table accepted into a real notebook: its
// definitions and plan check, the guide capture it starts from, its cases
// (a recipe and selected columns over the captured observations), every rule
// as a step, and a whole guide resolved against the data foundation run
// directly.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/guides/data.hpp"
#include "app/guides/resolve.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/record.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;

// Throws of dice: a score, a colour and whether the score is even.
json::Value dice() {
  lumaro::data::Specification s;
  s.kind = "dataInvestigation";
  s.name = "Dice";
  s.observationUnit = "one throw";
  lumaro::data::Column score;
  score.id = "score";
  score.name = "Score";
  lumaro::data::Column colour;
  colour.id = "colour";
  colour.name = "Colour";
  // The cells of this column hold level ids, r and b, not the labels Red and Blue. The throws, the
  // filter and the model's outcomes below refer to those same ids, so renaming a level means
  // changing all of them together.
  colour.kind = lumaro::data::ColumnKind::Categorical;
  colour.categoryLevels = {lumaro::data::Level{"r", "Red"}, lumaro::data::Level{"b", "Blue"}};
  s.columns = {score, colour};
  return json::to_value(s);
}

// The four rows keep every expected number easy to work out. All scores give 1+2+3+6 = 12 and a
// mean of 12/4 = 3. The red ones give (1+3+6)/3 = 10/3. Colour r occurs three times and b once.
// Counts, means and bins asserted in the tests depend on these rows.
constexpr std::string_view kThrows = "score,colour\n1,r\n2,b\n3,r\n6,r\n";
// Keeps three of the four throws. The text is both parsed alone and spliced into larger JSON
// strings, so it has to remain one complete object.
constexpr std::string_view kRedOnly =
    R"({"filter":{"kind":"compare","columnId":"colour","op":"eq","typedValue":{"kind":"categorical","value":"r"}},"missing":"excludeWithCounts"})";

// GoogleTest builds a new fixture for each test, so a test may replace the anchor's snapshot or
// use up the budget without affecting the next one. Within one test, cases and steps draw on the
// same budget.
class DataGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    // The item has to be accepted first: both the store read and the capture below look it up
    // through the reference saved here.
    item = book.accept("accept_data", {{"specification", dice()}, {"text", std::string(kThrows)}});
    app::Result<json::Value> view =
        foundation::data::guide_capture(stored(), {{"notebookId", book.notebook}, {"item", item}});
    // A throw from SetUp is reported by GoogleTest as a failure and the test body is skipped, so
    // no test runs on an empty anchor.
    if (!view) throw std::runtime_error("guide_capture: " + view.error().code + " " + view.error().message);
    // The profile pair has to equal the identity of DATA, because resolving a whole guide compares
    // the plan's profile with the anchor's.
    anchor = GuideAnchor{{"finite-data-v1", 1}, "math-revision", std::nullopt, "source-revision", std::move(*view)};
  }

  // The store's data snapshot of the item, rows included.
  foundation::Snapshot stored() {
    // The guard stays in scope until the function returns, so the read happens while the store is
    // held. Each call reads again, which lets a test accept a probability model first and then
    // capture it from a new snapshot.
    auto guard = book.fixture.service().store();
    if (!guard) throw std::runtime_error("store: " + guard.error().message);
    app::Result<foundation::Snapshot> read = (*guard)->data_snapshot({{"notebookId", book.notebook}, {"item", item}});
    if (!read) throw std::runtime_error("data_snapshot: " + read.error().message);
    return std::move(*read);
  }

  // The data foundation's own answer for the store's item.
  json::Value direct(json::Value arguments) {
    // The arguments are taken by value, so adding the item leaves the caller's object as it was.
    // The algebra budget below is local too, and these reference answers do not use up the guide's
    // allowance.
    arguments["item"] = item;
    algebra::Budget budget = algebra::Budget::default_();
    app::Result<json::Value> answer = foundation::data::operation(stored(), arguments, budget);
    // A failed operation is recorded here with its code and message, and a null value is returned,
    // so the empty result is not dereferenced.
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }

  // Builds the case from the anchor as it stands at the time of the call. A test that installs
  // another snapshot must do so before calling this. Each call also counts against the shared
  // budget, even when the values are refused.
  app::Result<GuideCase> make(std::string id, std::string_view values) {
    return DATA.case_(anchor, {std::move(id), json::Value::parse(values)}, budget);
  }

  GuideNotebook book{"Data"};
  json::Value item;
  GuideAnchor anchor;
  WorkBudget budget = fresh_budget();
};

TEST_F(DataGuide, DefinitionsListTheEightRulesAndThePlanMayUseOnlyThem) {
  EXPECT_EQ(DATA.identity(), (ProfileId{"finite-data-v1", 1}));
  // The comparison is on the written text, so a changed word, key or version in the definitions
  // fails here, as does a change in the order of the operations.
  EXPECT_EQ(
      json::write(DATA.definitions()),
      R"({"arguments":{"claim":"operation, arguments, path JSON pointer, relation eq/ne/lt/le/gt/ge, exact value","columnId":"captured column identity for frequency, summary or histogram","edges":"strictly increasing exact rational strings for histogram","groupColumnId":"categorical or Boolean identity for group summary","includeMissingGroup":"required Boolean for grouping","model":"only the captured modelMapping","recipe":"filter plus explicit missing=excludeWithCounts or requireComplete","xColumnId":"numeric identity for pairs","yColumnId":"numeric identity for pairs"},"caseFields":{"columnId":"captured column identity","edges":"histogram edges","groupColumnId":"captured categorical or Boolean column","includeMissingGroup":"Boolean","recipe":"typed filter and explicit missing policy","xColumnId":"captured numeric column","yColumnId":"captured numeric column"},"caseRule":"Cases retain captured observations and provenance. They may change analysis recipes and selected columns. Model comparisons use only the captured eligible model mapping. Explanations concern these recorded observations.","checkerVersion":1,"operations":[{"id":"data_quality","version":1},{"id":"data_frequency","version":1},{"id":"data_summary","version":1},{"id":"data_histogram","version":1},{"id":"data_group_summary","version":1},{"id":"data_pairs","version":1},{"id":"data_model_comparison","version":1},{"id":"check_data_claim","version":1}]})");
  // Compares addresses: the lookup has to hand out the DATA object itself, not an equal copy.
  EXPECT_TRUE(profile({"finite-data-v1", 1}).value() == &DATA);

  struct Plan {
    std::vector<StepProposal> steps;
    bool valid;
  };
  // Rule ids and versions must match exactly, and one bad step spoils the plan. An empty list
  // passes this check, a known rule at version 2 fails, data_rows fails although a valid step
  // precedes it, and a capital D makes the id unknown.
  const std::vector<Plan> plans = {
      {{}, true},
      {{proposal("data_quality", {"current"}, {}), proposal("check_data_claim", {"current"}, {})}, true},
      {{proposal("data_summary", {"current"}, {}, 2)}, false},
      {{proposal("data_quality", {"current"}, {}), proposal("data_rows", {"current"}, {})}, false},
      {{proposal("Data_quality", {"current"}, {})}, false}};
  for (const Plan& p : plans) {
    app::Status checked = DATA.validate(plan_of(p.steps));
    EXPECT_EQ(checked.has_value(), p.valid) << p.steps.size();
    if (!checked) {
      EXPECT_EQ(checked.error(), model::AppError("invalid_guide_format", "Choose a registered Data operation."));
    }
  }
  // Even an empty case and revision get this error: a data recipe is applied through its item and
  // not through the profile.
  EXPECT_EQ(DATA.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("data_recipe_required", "Apply this recipe through its captured Data item."));
}

TEST_F(DataGuide, TheGuideCaptureCarriesTheRowsAndRestoresToTheStoredTable) {
  const json::Value& captured = anchor.snapshot;
  // The capture identifies the item by its version id, which ties it to the accepted version of
  // the table.
  EXPECT_EQ(captured["item"]["id"], item["versionId"]);
  // No recipe was passed to the capture, and it records an empty object rather than leaving the
  // key out.
  EXPECT_EQ(captured["recipe"], json::Value::object());
  EXPECT_EQ(captured["quality"], direct({{"operation", "data_quality"}})["result"]);
  ASSERT_TRUE(captured["rowExcerpt"].is_array());
  EXPECT_EQ(captured["rowExcerpt"].size(), 4u);
  EXPECT_FALSE(captured.contains("model"));
  EXPECT_FALSE(captured.contains("modelMapping"));
  ASSERT_EQ(captured["localChunks"].size(), 1u);

  const foundation::Snapshot live = stored();
  // Restoring works from the captured JSON alone, without the store. The checks that follow
  // compare it with a live read: the same item reference, the same chunks, the same rows.
  app::Result<foundation::Snapshot> restored = foundation::data::restore(captured);
  ASSERT_TRUE(restored) << restored.error().message;
  ASSERT_EQ(restored->items.size(), 1u);
  EXPECT_EQ(restored->items.front().reference(), live.items.front().reference());
  ASSERT_EQ(restored->data.rows.size(), live.data.rows.size());
  for (const auto& [chunk, rows] : live.data.rows) {
    ASSERT_TRUE(restored->data.rows.contains(chunk)) << chunk;
    // Both sides are dereferenced, so the row contents are compared and not the addresses at which
    // each snapshot holds them.
    EXPECT_EQ(*restored->data.rows.at(chunk), *rows) << chunk;
  }
  // The restored snapshot has this fixed draft id in place of the notebook's own document.
  // Anything in an answer that names the document can therefore differ from a direct run.
  EXPECT_EQ(restored->draft.id, "captured");

  // A guide's recipe is captured as given; the excerpt uses it.
  const json::Value red = json::Value::parse(kRedOnly);
  app::Result<json::Value> filtered =
      foundation::data::guide_capture(live, {{"notebookId", book.notebook}, {"item", item}, {"recipe", red}});
  ASSERT_TRUE(filtered) << filtered.error().message;
  EXPECT_EQ((*filtered)["recipe"], red);
  // The filter drops the one blue throw, so scores 1, 3 and 6 remain.
  EXPECT_EQ((*filtered)["rowExcerpt"].size(), 3u);
  // A model given as text is no model.
  filtered = foundation::data::guide_capture(live, {{"notebookId", book.notebook}, {"item", item}, {"model", "m"}});
  ASSERT_TRUE(filtered);
  EXPECT_FALSE(filtered->contains("modelMapping"));

  // A saved guide's case keeps no chunks and cannot be restored.
  for (const char* key : {"localChunks", "item", "context", "dataset", "sourceRevisionId"}) {
    // Each round removes one key from a new copy, so the failure can only come from that key. All
    // five are needed and all give the same error.
    json::Value without = captured;
    without.erase(key);
    EXPECT_EQ(foundation::data::restore(without).error(),
              model::AppError("invalid_data", "The notebook command or stored record is invalid."))
        << key;
  }
  json::Value bad_rows = captured;
  // Here the chunk is present but holds text instead of rows. A missing key is not the only reason
  // to refuse a capture.
  bad_rows["localChunks"].begin().value() = "rows";
  EXPECT_FALSE(foundation::data::restore(bad_rows));
}

TEST_F(DataGuide, CasesKeepTheObservationsAndChangeOnlyRecipesAndColumns) {
  // The id decides the label: current is shown as the captured observations, while other ids
  // appear as a recipe with their id, as with b below.
  auto current = make("current", "{}");
  ASSERT_TRUE(current) << described(current);
  EXPECT_EQ(current->label, "Captured observations");
  EXPECT_FALSE(current->diagnostic);
  json::Value expected = anchor.snapshot;
  // A case is the anchor's snapshot plus the values it was given, and nothing in the snapshot is
  // altered. An empty set of values is still recorded.
  expected["caseArguments"] = json::Value::object();
  EXPECT_EQ(current->snapshot, expected);

  const std::string values = std::string(R"({"recipe":)") + std::string(kRedOnly) + R"(,"columnId":"score"})";
  auto red = make("b", values);
  ASSERT_TRUE(red) << described(red);
  EXPECT_EQ(red->label, "Recipe b");
  EXPECT_EQ(red->snapshot["caseArguments"], json::Value::parse(values));
  EXPECT_EQ(red->snapshot["item"], anchor.snapshot["item"]);

  // A list or a string is refused because the values must be an object. In the last two rows the
  // object has a key that a case may not set: filter belongs inside recipe, and model would
  // replace the captured mapping.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {R"([1])", "invalid_guide_format: Supply an analysis recipe."},
      {R"("recipe")", "invalid_guide_format: Supply an analysis recipe."},
      {R"({"filter":{}})", "invalid_guide_format: Data cases change recipes while keeping observations and provenance."},
      {R"({"columnId":"score","model":{}})",
       "invalid_guide_format: Data cases change recipes while keeping observations and provenance."},
  };
  for (const auto& [given, outcome] : refusals) EXPECT_EQ(described(make("b", given)), outcome) << given;
  // Two accepted and four refused cases make six, so a case is charged whether or not its values
  // are usable.
  EXPECT_EQ(budget.computations, 6u);
  // Reaching the limit is enough: with the count equal to it, the next case is refused, although
  // the same values were accepted at the start of this test.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(make("current", "{}")),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(DataGuide, EachRuleRunsAsAStepOnTheCasesItNames) {
  const std::string red_values = std::string(R"({"recipe":)") + std::string(kRedOnly) + "}";
  const GuideCase cases[] = {*make("current", "{}"), *make("red", red_values)};
  struct Case {
    std::string rule;
    std::string arguments;
    std::string status;
  };
  // Seven of the eight rules are listed. The eighth, data_model_comparison, needs a captured model
  // and is covered by the next test.
  const std::vector<Case> rules = {
      {"data_quality", "{}", "passed"},
      {"data_frequency", R"({"columnId":"colour"})", "passed"},
      {"data_summary", R"({"columnId":"score"})", "passed"},
      {"data_histogram", R"({"columnId":"score","edges":["0","3","6"]})", "passed"},
      {"data_group_summary", R"({"columnId":"score","groupColumnId":"colour","includeMissingGroup":false})", "passed"},
      {"data_pairs", R"({"xColumnId":"score","yColumnId":"score"})", "passed"},
      // A claim carries its own arguments, recipe included: four throws on both cases.
      {"check_data_claim",
       R"({"claim":{"operation":"data_summary","arguments":{"columnId":"score"},"path":"/n","value":"4"}})",
       "passed"},
  };
  for (const Case& c : rules) {
    const GuideStep step =
        DATA.step(proposal(c.rule, {"current", "red"}, json::Value::parse(c.arguments)), cases, budget, [] { return false; });
    EXPECT_EQ(described(step), c.status) << c.rule;
    EXPECT_EQ(step.lens, "distribution");
    // A fatal assertion is needed because the lines below index both cards.
    ASSERT_EQ(step.cards.size(), 2u) << c.rule;
    EXPECT_EQ(step.cards[0].label, "Captured observations");
    EXPECT_EQ(step.cards[1].label, "Recipe red");
    EXPECT_FALSE(step.cards[0].latex);
    EXPECT_TRUE(step.cards[0].prerequisites.empty());
    // The evidence shows the arguments the rule ran with, not just those of the proposal. The
    // item, the operation and the case's recipe were merged in by the step.
    const json::Value& used = step.cards[1].evidence["arguments"];
    EXPECT_EQ(used["item"], item) << c.rule;
    EXPECT_EQ(used["operation"], c.rule);
    EXPECT_EQ(used["recipe"], json::Value::parse(kRedOnly)) << c.rule;  // the case's recipe
  }
  // The count is 4 on both cards, so a claimed 3 is refuted on both, including the red case with
  // its three throws: the claim's own arguments name no recipe, so it is computed over all the
  // throws.
  const GuideStep claim = DATA.step(
      proposal("check_data_claim", {"current", "red"},
               json::Value::parse(
                   R"({"claim":{"operation":"data_summary","arguments":{"columnId":"score"},"path":"/n","value":"3"}})")),
      cases, budget, {});
  EXPECT_EQ(described(claim), "refuted");
  EXPECT_EQ(claim.cards[0].status, "refuted");
  EXPECT_EQ(claim.cards[1].status, "refuted");

  // The step's recipe stands where the case gives none; the case's wins.
  const json::Value all = json::Value::parse(R"({"columnId":"score","recipe":{"missing":"requireComplete"}})");
  // Merging is decided per card. The current case has no recipe and takes requireComplete, which
  // succeeds because no cell is empty, while the red case keeps its filter.
  const GuideStep own = DATA.step(proposal("data_summary", {"current", "red"}, all), cases, budget, {});
  ASSERT_EQ(own.cards.size(), 2u);
  EXPECT_EQ(own.cards[0].evidence["arguments"]["recipe"], all["recipe"]);
  EXPECT_EQ(own.cards[1].evidence["arguments"]["recipe"], json::Value::parse(kRedOnly));

  // These keys are set by the guide itself. A step that supplies one is refused before any card is
  // made, so a plan cannot point a rule at another item or notebook.
  for (const char* reserved : {"item", "notebookId", "profile", "operation", "contextId"}) {
    const GuideStep refused = DATA.step(proposal("data_quality", {"current"}, {{reserved, "x"}}), cases, budget, {});
    EXPECT_EQ(described(refused), "unavailable invalid_guide_format: Arguments cannot replace the captured target.");
    EXPECT_TRUE(refused.cards.empty());
  }
  // These cases were captured without a model, so a model object in the step has nothing to match
  // and is refused.
  EXPECT_EQ(described(DATA.step(proposal("data_quality", {"current"}, {{"model", {{"item", item}}}}), cases, budget, {})),
            "unavailable invalid_guide_format: Use only this guide's captured model mapping.");

  // The second case fails: the first card stays.
  GuideCase broken = cases[1];
  // Without its chunks the snapshot cannot be restored, so the fault shows only when the step
  // reaches this case, after the card for current is done.
  broken.snapshot.erase("localChunks");
  const GuideCase with_broken[] = {cases[0], broken};
  const GuideStep half = DATA.step(proposal("data_quality", {"current", "red"}, json::Value::object()), with_broken,
                                   budget, {});
  EXPECT_EQ(described(half), "unavailable invalid_data: The notebook command or stored record is invalid.");
  EXPECT_EQ(half.cards.size(), 1u);
  // Case ids are looked up one after another as the step runs. The known case yields its card
  // before x is found to be missing.
  const GuideStep unknown =
      DATA.step(proposal("data_quality", {"current", "x"}, json::Value::object()), cases, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Choose a captured case.");
  EXPECT_EQ(unknown.cards.size(), 1u);
  // A step with no cases gets the same error as one with an unknown case; it does not pass as a
  // step with nothing to do.
  const GuideStep none = DATA.step(proposal("data_quality", {}, json::Value::object()), cases, budget, {});
  EXPECT_EQ(described(none), "unavailable invalid_guide_format: Choose a captured case.");

  // The callback asks to stop from the start, and the step ends before its first card. Where {} is
  // passed instead, as in the calls above, nothing interrupts the step.
  const GuideStep stopped =
      DATA.step(proposal("data_quality", {"current", "red"}, json::Value::object()), cases, budget, [] { return true; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide checking stopped.");
  EXPECT_TRUE(stopped.cards.empty());

  // Steps draw on the same count as cases. It is set by hand here, as the last check, because
  // everything after it would be refused.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(DATA.step(proposal("data_quality", {"current"}, json::Value::object()), cases, budget, {})),
            "unavailable guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(DataGuide, AModelComparisonRunsWithTheCapturedMappingOnly) {
  const GuideCase unmapped[] = {*make("current", "{}")};
  // Without a captured mapping the comparison is asked with a null model,
  // whatever the step gave as text: there is no model item to compare with.
  const GuideStep step = DATA.step(proposal("data_model_comparison", {"current"}, {{"model", "any"}, {"columnId", "colour"}}),
                                   unmapped, budget, {});
  EXPECT_EQ(step.status, "unavailable");
  ASSERT_TRUE(step.diagnostic);
  EXPECT_EQ(*step.diagnostic,
            model::AppError("stale_item", "This item version is absent from the selected document."));
  EXPECT_TRUE(step.cards.empty());

  // A fair model of the two colours, its outcomes mapped level by level.
  const json::Value coin = book.accept(
      "accept_probability",
      {{"specification",
        json::Value::parse(
            R"({"kind":"probabilityInvestigation","name":"Colour","experiment":"One throw","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"r","label":"Red"},{"id":"b","label":"Blue"}]},"law":{"kind":"uniform"},"events":[],"variables":[]})")},
       {"bindings", json::Value::array()},
       {"text", "A fair colour"}});
  json::Value mapping{{"item", coin}, {"mappingConfirmed", true}, {"kind", "outcomes"},
                      {"categoryMapping", json::Value::parse(R"({"r":{"id":"r","kind":"atom"},"b":{"id":"b","kind":"atom"}})")}};
  // The mapping needs the model's context version, which the test learns only from a capture. A
  // first capture without contextId supplies it, and a second one records the completed mapping.
  app::Result<json::Value> probe =
      foundation::data::guide_capture(stored(), {{"notebookId", book.notebook}, {"item", item}, {"model", mapping}});
  ASSERT_TRUE(probe) << probe.error().code << " " << probe.error().message;
  mapping["contextId"] = (*probe)["model"]["item"]["contextVersionId"];
  app::Result<json::Value> view =
      foundation::data::guide_capture(stored(), {{"notebookId", book.notebook}, {"item", item}, {"model", mapping}});
  ASSERT_TRUE(view) << view.error().code << " " << view.error().message;
  // The snapshot has to be replaced before the case is made, since the case takes its mapping from
  // the anchor.
  anchor.snapshot = std::move(*view);
  const GuideCase cases[] = {*make("current", "{}")};

  // The step's own model text is replaced by the captured mapping, and the
  // comparison is the data foundation's own: red three times, blue once, each
  // expected twice of four throws.
  const GuideStep compared = DATA.step(
      proposal("data_model_comparison", {"current"}, {{"model", "any"}, {"columnId", "colour"}}), cases, budget, {});
  ASSERT_EQ(described(compared), "passed");
  ASSERT_EQ(compared.cards.size(), 1u);
  const json::Value& evidence = compared.cards[0].evidence;
  EXPECT_EQ(evidence["arguments"]["model"], mapping);
  const json::Value& bins = evidence["result"]["bins"];
  ASSERT_EQ(bins.size(), 2u);
  const json::Value half = json::Value::parse(R"({"denominator":"2","numerator":"1"})");
  const json::Value two = json::Value::parse(R"({"denominator":"1","numerator":"2"})");
  // The law is uniform over two outcomes, so each bin has probability 1/2 and an expected count of
  // 4 × 1/2 = 2, whatever was observed.
  for (const json::Value& bin : bins) {
    EXPECT_EQ(bin["probability"], half);
    EXPECT_EQ(bin["expectedCount"], two);
  }
  // Bin b comes before r although the column's levels and the model's outcomes both list r first.
  // The indexes below depend on this order.
  EXPECT_EQ(bins[0]["value"], json::Value::parse(R"({"id":"b","kind":"atom"})"));
  EXPECT_EQ(bins[0]["count"], 1);
  EXPECT_EQ(bins[1]["value"], json::Value::parse(R"({"id":"r","kind":"atom"})"));
  EXPECT_EQ(bins[1]["count"], 3);
  // The recipe is spelled out as an empty object because that is what the capture holds when none
  // is given. With the captured mapping added, this is the question the step asked.
  json::Value asked{{"operation", "data_model_comparison"}, {"columnId", "colour"}, {"model", mapping},
                    {"recipe", json::Value::object()}};
  EXPECT_EQ(evidence["result"], direct(asked)["result"]);

  // A step naming another mapping gets no comparison.
  json::Value other = mapping;
  // One changed field is enough, since the mapping is compared as a whole. Text in this place was
  // replaced above, but an object that differs is an error.
  other["kind"] = "event";
  EXPECT_EQ(described(DATA.step(proposal("data_model_comparison", {"current"}, {{"model", other}, {"columnId", "colour"}}),
                                cases, budget, {})),
            "unavailable invalid_guide_format: Use only this guide's captured model mapping.");
}

TEST_F(DataGuide, AGuideComparingWithAModelCapturesThatModelAndItsMapping) {
  const json::Value coin = book.accept(
      "accept_probability",
      {{"specification",
        json::Value::parse(
            R"({"kind":"probabilityInvestigation","name":"Colour","experiment":"One throw","parameters":[],"space":{"kind":"atoms","outcomes":[{"id":"r","label":"Red"},{"id":"b","label":"Blue"}]},"law":{"kind":"uniform"},"events":[],"variables":[]})")},
       {"bindings", json::Value::array()},
       {"text", "A fair colour"}});
  // A shorter mapping is enough here: the capture keeps it as given, and this test runs no
  // comparison with it.
  const json::Value mapping{{"item", coin}, {"columnId", "colour"}};
  app::Result<json::Value> view =
      foundation::data::guide_capture(stored(), {{"notebookId", book.notebook}, {"item", item}, {"model", mapping}});
  ASSERT_TRUE(view) << view.error().code << " " << view.error().message;
  EXPECT_EQ((*view)["modelMapping"], mapping);
  EXPECT_EQ((*view)["model"]["item"]["id"], coin["versionId"]);

  // The restored case holds the data item first, then the model's item.
  app::Result<foundation::Snapshot> restored = foundation::data::restore(*view);
  ASSERT_TRUE(restored) << restored.error().message;
  ASSERT_EQ(restored->items.size(), 2u);
  EXPECT_EQ(json::to_value(restored->items[0].reference()), item);
  EXPECT_EQ(json::to_value(restored->items[1].reference()), coin);
  // The model brings one probability context with it into the restored snapshot.
  EXPECT_EQ(restored->probability.contexts.size(), 1u);
  json::Value broken = *view;
  // When a model was captured, its item is as necessary as the data item: without it the whole
  // snapshot is refused, not restored with the data alone.
  broken["model"].erase("item");
  EXPECT_FALSE(foundation::data::restore(broken));

  // A step may name the captured mapping itself, and no other.
  anchor.snapshot = std::move(*view);
  const GuideCase cases[] = {*make("current", "{}")};
  // The quality rule needs no model, yet a mapping equal to the captured one is accepted and
  // appears in the evidence.
  const GuideStep same = DATA.step(proposal("data_quality", {"current"}, {{"model", mapping}}), cases, budget, {});
  EXPECT_EQ(described(same), "passed");
  EXPECT_EQ(same.cards.at(0).evidence["arguments"]["model"], mapping);
  json::Value other = mapping;
  other["columnId"] = "score";
  EXPECT_EQ(described(DATA.step(proposal("data_quality", {"current"}, {{"model", other}}), cases, budget, {})),
            "unavailable invalid_guide_format: Use only this guide's captured model mapping.");
}

TEST_F(DataGuide, AWholeGuideResolvesAgainstTheFoundation) {
  const std::string red = std::string(R"({"recipe":)") + std::string(kRedOnly) + "}";
  // The plan declares two cases, and current is added to them, which makes the three cases counted
  // below. The steps cover a rule on two cases, a column supplied by a case, a claim, and a rule
  // on the red case only.
  const std::string text = plan_text(
      "finite-data-v1",
      R"({"id":"red","values":)" + red + R"(},{"id":"colours","values":{"columnId":"colour"}})",
      plan_step("summary", "data_summary", R"("current","red")", R"({"columnId":"score"})") + "," +
          plan_step("counts", "data_frequency", R"("colours")", "{}") + "," +
          plan_step("claim", "check_data_claim", R"("current","red")",
                    R"({"claim":{"operation":"data_summary","arguments":{"columnId":"score"},"path":"/mean","value":"10/3"}})") +
          "," + plan_step("quality", "data_quality", R"("red")", "{}"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  EXPECT_EQ(guide->status, "partial");  // the claim is refuted: the mean of all throws is 3
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);
  // The rows are needed while the steps run but are left out of the returned cases, which
  // therefore cannot be restored.
  for (const GuideCase& c : guide->cases) EXPECT_FALSE(c.snapshot.contains("localChunks"));

  const json::Value red_recipe = json::Value::parse(kRedOnly);
  const json::Value empty = json::Value::object();
  const auto& summary = guide->steps[0].cards;
  ASSERT_EQ(summary.size(), 2u);
  // The captured inputs name no document (a case is restored without one), so
  // the computation's own result is what is compared.
  EXPECT_EQ(summary[0].evidence["result"],
            direct({{"operation", "data_summary"}, {"columnId", "score"}, {"recipe", empty}})["result"]);
  EXPECT_EQ(summary[1].evidence["result"],
            direct({{"operation", "data_summary"}, {"columnId", "score"}, {"recipe", red_recipe}})["result"]);
  // The step itself has no arguments. The column comes from the colours case, so case values fill
  // in whatever a step leaves open.
  EXPECT_EQ(guide->steps[1].cards.at(0).evidence["result"],
            direct({{"operation", "data_frequency"}, {"columnId", "colour"}, {"recipe", empty}})["result"]);
  const GuideStep& claim = guide->steps[2];
  // Both cards are refuted, including the red one. The claim's arguments have no recipe, so its
  // mean is taken over all four throws, 12/4 = 3, and not over the red ones.
  EXPECT_EQ(described(claim), "refuted");
  EXPECT_EQ(claim.cards.at(0).status, "refuted");
  EXPECT_EQ(claim.cards.at(1).status, "refuted");
  // The red throws' own mean is the claimed one.
  EXPECT_EQ(summary[1].evidence["result"]["mean"], json::Value::parse(R"({"denominator":"3","numerator":"10"})"));
  // The claim is read back from the resolved step, so both sides check the same object. The red
  // recipe is passed beside it, as the step does, and does not reach into the claim.
  EXPECT_EQ(claim.cards[1].evidence["result"], direct({{"operation", "check_data_claim"},
                                                       {"claim", claim.operation.arguments["claim"]},
                                                       {"recipe", red_recipe}})["result"]);
  EXPECT_EQ(guide->steps[3].cards.at(0).evidence["result"],
            direct({{"operation", "data_quality"}, {"recipe", red_recipe}})["result"]);
}

}  // namespace
}  // namespace lumaro::guides
