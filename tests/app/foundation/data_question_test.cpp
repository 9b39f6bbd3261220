// The tutor's context of a data item: the selected analysis and part of its
// result, a bounded row excerpt, the refusals of a selection, the 65,536-byte
// bound and the caller's cancel flag.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/operation.hpp"
#include "app/foundation/data/question.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::Column;
using lumaro::data::ColumnKind;
using lumaro::data::Level;
using lumaro::data::Specification;

// A parse failure is recorded with EXPECT and the caller goes on with a null value. A broken
// literal therefore shows up as a failure naming its text, not as a crash in the middle of a test.
json::Value Jq(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

Specification survey_schema() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Survey";
  s.observationUnit = "one pupil";
  Column height;
  height.id = "height";
  height.name = "Height";
  height.unitLabel = "cm";
  Column colour;
  colour.id = "colour";
  colour.name = "Colour";
  colour.kind = ColumnKind::Categorical;
  colour.categoryLevels = {Level{"r", "Red"}, Level{"b", "Blue"}};
  s.columns = {height, colour};
  return s;
}

// A notebook holding one accepted table of `count` rows under survey_schema().
struct SurveyBook {
  Snapshot snapshot;
  ItemRef item;

  explicit SurveyBook(int count) {
    std::string text = "height,colour\n";
    // Heights run from 150 to 189 and start again, so row 40 reads 150 once more, and rows 0, 3, 6
    // and so on are blue. The rows depend on `count` alone, so two books of one size hold the same
    // readings.
    for (int i = 0; i < count; ++i) text += std::to_string(150 + i % 40) + "," + (i % 3 == 0 ? "b" : "r") + "\n";
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.draft.notebook_id = "n";
    snapshot.source_revision_id = "src";
    const json::Value payload{{"baseDocumentId", nullptr},
                              {"mappingConfirmed", true},
                              {"text", text},
                              {"specification", json::to_value(survey_schema())}};
    app::Result<Prepared> made = foundation::prepare("accept_data", json::Value{{"payload", payload}}, snapshot);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
    // ASSERT macros return from their function and cannot be used in a constructor, so the check
    // is an EXPECT followed by a plain return. After a failure `item` keeps its default reference.
    if (!made) return;
    // Preparing leaves the snapshot alone, so the outcome is copied in by hand. The notebook was
    // empty before, so the prepared items are the whole list and nothing needs merging. Without
    // the contexts, versions and rows the accepted item could not be asked about.
    snapshot.document = *made->document;
    SharedList<Item> items;
    for (const Item& one : made->items) items.push_back(one);
    snapshot.items = items;
    for (const auto& c : made->data.contexts) snapshot.data.contexts.push_back(c);
    for (const auto& v : made->data.versions) snapshot.data.versions.push_back(v);
    for (const auto& [id, rows] : made->data.rows) snapshot.data.rows.emplace(id, rows);
    item = made->items.front().reference();
  }

  json::Value target() const { return json::Value{{"item", json::to_value(item)}}; }

  app::Result<json::Value> ask(const std::optional<json::Value>& selection,
                               const algebra::Budget::Flag& cancel = nullptr) const {
    return question(snapshot, target(), selection, cancel);
  }

  // The result the data operation itself gives for `arguments`.
  json::Value result_of(json::Value arguments) const {
    // The item is written over whatever the arguments named, so callers give just the operation
    // and its columns. The arguments come by value, so the caller's copy is untouched. Tests
    // compare this direct run with what `ask` reports, which ties the context to the operation and
    // not to numbers copied into the test.
    arguments["item"] = json::to_value(item);
    algebra::Budget budget = algebra::Budget::default_();
    app::Result<json::Value> run = operation(snapshot, arguments, budget);
    EXPECT_TRUE(run.has_value()) << (run ? "" : run.error().message);
    return run ? (*run)["result"] : json::Value();
  }
};

// With no selection, the context falls back to the data_quality operation and carries its whole
// result. The 100 rows go past the excerpt limit on purpose: `rowCount` still tells 100 while the
// excerpt stops at 32, so a reader of the context can see that rows were left out.
TEST(DataQuestion, WithoutASelectionTheQualityReportIsAskedAboutWithAnExcerptOf32Rows) {
  const SurveyBook book(100);
  app::Result<json::Value> asked = book.ask(std::nullopt);
  ASSERT_TRUE(asked.has_value()) << asked.error().message;
  const json::Value& context = *asked;
  EXPECT_EQ(context["interpretationState"], "accepted-data");
  EXPECT_EQ(context["excerptLimit"], 32);
  EXPECT_TRUE(context["selection"].is_null());
  EXPECT_EQ(context["analysis"]["operation"], "data_quality");
  EXPECT_TRUE(context["analysis"]["recipe"].is_null());
  EXPECT_EQ(context["selectedResult"], book.result_of(Jq(R"({"operation":"data_quality"})")));
  EXPECT_EQ(context["notation"], book.snapshot.items.front().authored_text);
  EXPECT_EQ(context["inputs"]["dataset"]["rowCount"], 100);
  ASSERT_TRUE(context["rowExcerpt"].is_array());
  EXPECT_EQ(context["rowExcerpt"].size(), 32U);
  EXPECT_LE(json::write(context).size(), kQuestionContextBytes + 32);
}

// `resultPath` points into the result of the named operation, here to its `median` member, while
// `analysis` keeps the convention, counts and unit needed to read that one value. The unknown key
// `note` has to survive, because the selection is carried back as it was given.
TEST(DataQuestion, TheSelectedPartOfASummaryTravelsWithItsAnalysis) {
  const SurveyBook book(12);
  const json::Value selection = Jq(R"({"arguments": {"operation": "data_summary", "columnId": "height"},
                                       "resultPath": "/median", "note": "kept"})");
  app::Result<json::Value> asked = book.ask(selection);
  ASSERT_TRUE(asked.has_value()) << asked.error().message;
  const json::Value summary = book.result_of(Jq(R"({"operation": "data_summary", "columnId": "height"})"));
  EXPECT_EQ((*asked)["selectedResult"], summary["median"]);
  EXPECT_EQ((*asked)["selection"], selection);
  EXPECT_EQ((*asked)["analysis"], (json::Value{{"convention", summary["convention"]},
                                               {"counts", summary["counts"]},
                                               {"operation", "data_summary"},
                                               {"recipe", nullptr},
                                               {"unitLabel", "cm"}}));
  EXPECT_LE((*asked)["rowExcerpt"].size(), 12U);

  // Arguments that are no object read as no arguments; the selection is still told.
  for (const char* odd : {R"({"arguments": "data_summary"})", R"({"arguments": [1]})", R"({"arguments": null})"}) {
    app::Result<json::Value> plain = book.ask(Jq(odd));
    ASSERT_TRUE(plain.has_value()) << odd << ": " << plain.error().message;
    EXPECT_EQ((*plain)["analysis"]["operation"], "data_quality") << odd;
    EXPECT_EQ((*plain)["selection"], Jq(odd));
  }
}

TEST(DataQuestion, SelectionsThatReachBeyondTheirItemOrResultAreRefused) {
  const SurveyBook book(5);
  struct Case {
    json::Value selection;
    std::string message;
  };
  const std::string bounded = "/" + std::string(511, 'x');
  // The first three refusals turn on the key being present, even with a null value, since the
  // target is fixed outside the selection. The two long paths sit on either side of the length
  // limit: 1 + 511 = 512 bytes pass it and fail at the lookup, 513 bytes fail on length, hence the
  // different messages. A path without its leading slash gets the same answer as one that leads
  // nowhere.
  const std::vector<Case> cases = {
      {Jq(R"({"arguments": {"operation": "data_quality", "notebookId": null}})"),
       "Selection cannot replace its captured target."},
      {Jq(R"({"arguments": {"operation": "data_quality", "item": {}}})"),
       "Selection cannot replace its captured target."},
      {Jq(R"({"arguments": {"operation": "data_quality", "contextId": "c"}})"),
       "Selection cannot replace its captured target."},
      {json::Value{{"resultPath", bounded}}, "Choose a captured result."},  // 512 bytes: looked up
      {json::Value{{"resultPath", bounded + "x"}}, "Use a bounded selection."},
      {Jq(R"({"resultPath": "columns"})"), "Choose a captured result."},
      {Jq(R"({"resultPath": "/nothing/here"})"), "Choose a captured result."},
      // The whole context, the carried selection included, stays within 64 KiB.
      {json::Value{{"note", std::string(70'000, 'n')}},
       "Choose a smaller aggregate or row selection for the Companion."},
  };
  for (const Case& c : cases) {
    // The book is shared by the cases, so a refusal must not depend on the ones before it. Failure
    // messages are cut to 80 characters because one selection holds 70,000.
    app::Result<json::Value> asked = book.ask(c.selection);
    ASSERT_FALSE(asked.has_value()) << json::write(c.selection).substr(0, 80);
    EXPECT_EQ(asked.error().code, "invalid_request");
    EXPECT_EQ(asked.error().message, c.message) << json::write(c.selection).substr(0, 80);
  }

  app::Result<json::Value> stale =
      question(book.snapshot, Jq(R"({"item": {"itemId": "x", "versionId": "y"}})"), std::nullopt);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().code, "stale_item");
}

TEST(DataQuestion, TheCallersCancelFlagStopsTheRuns) {
  const SurveyBook book(50);
  auto flag = std::make_shared<std::atomic<bool>>(true);
  app::Result<json::Value> asked = book.ask(std::nullopt, flag);
  ASSERT_FALSE(asked.has_value());
  EXPECT_EQ(asked.error().code, "canceled");
  // Lowering the same flag and asking again must succeed, which shows that the flag is read anew
  // for each question and that a canceled run leaves nothing behind in the book.
  flag->store(false);
  EXPECT_TRUE(book.ask(std::nullopt, flag).has_value());
}

}  // namespace
}  // namespace lumaro::foundation::data
