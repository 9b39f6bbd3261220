// Empirical probability models from a column of an accepted data item: the
// model's specification and bindings, its refusals, its rebuilding from its own
// "sourceData", the caller's cancel flag, and the probability review of such a
// model.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/data/empirical.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/probability/review.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::Column;
using lumaro::data::ColumnKind;
using lumaro::data::Level;
using lumaro::data::Specification;

// A literal that does not parse is recorded as a failure and yields a default value, so the
// comparison that follows fails too instead of dereferencing an empty result.
json::Value Je(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// Score keeps the default kind of Column. The tests rely on that kind being numeric: score alone
// gets the variable X, and a filter compares it with a typed numeric value.
Specification dice_schema() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Dice";
  s.observationUnit = "one throw";
  Column score;
  score.id = "score";
  score.name = "Score";
  Column colour;
  colour.id = "colour";
  colour.name = "Colour";
  colour.kind = ColumnKind::Categorical;
  // A level pairs the text found in a cell with its label: a cell holds "r", while the outcome of
  // the model is labelled "Red".
  colour.categoryLevels = {Level{"r", "Red"}, Level{"b", "Blue"}};
  Column even;
  even.id = "even";
  even.name = "Even";
  even.kind = ColumnKind::Boolean;
  s.columns = {score, colour, even};
  return s;
}

// A notebook holding one accepted table under dice_schema().
struct Table {
  Snapshot snapshot;
  ItemRef item;

  // A fatal assertion cannot be used in a constructor, so a refused table is recorded as a failure
  // and the constructor returns early, leaving `item` at its default.
  explicit Table(const std::string& text) {
    snapshot.notebook_id = "n";
    snapshot.draft.id = "draft";
    snapshot.draft.notebook_id = "n";
    snapshot.source_revision_id = "src";
    // The base document is null because the snapshot holds no document yet; this acceptance
    // creates the first one.
    const json::Value payload{{"baseDocumentId", nullptr},
                              {"mappingConfirmed", true},
                              {"text", text},
                              {"specification", json::to_value(dice_schema())}};
    app::Result<Prepared> made = foundation::prepare("accept_data", json::Value{{"payload", payload}}, snapshot);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
    if (!made) return;
    // Preparing only answers what would change. The document, items, contexts, versions and rows
    // are copied into the snapshot here, because the calls under test get their table from this
    // snapshot alone.
    snapshot.document = *made->document;
    SharedList<Item> items;
    for (const Item& one : made->items) items.push_back(one);
    snapshot.items = items;
    for (const auto& c : made->data.contexts) snapshot.data.contexts.push_back(c);
    for (const auto& v : made->data.versions) snapshot.data.versions.push_back(v);
    for (const auto& [id, rows] : made->data.rows) snapshot.data.rows.emplace(id, rows);
    item = made->items.front().reference();
  }

  // The two members set here overwrite those of the same name in `extra`. A caller can therefore
  // add a recipe or an operation, but cannot redirect the request to another item or column this
  // way.
  json::Value ask(std::string_view column, json::Value extra = json::Value::object()) const {
    extra["item"] = json::to_value(item);
    extra["columnId"] = std::string(column);
    return extra;
  }
};

// The header spells the column ids of dice_schema(), not their names. Each line gets its own line
// break, the last one included, so callers pass bare cells.
std::string rows(const std::vector<std::string>& lines) {
  std::string text = "score,colour,even\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(DataEmpirical, NumericColumnGivesOutcomesWeightsAndTheVariableX) {
  // The score 1 occurs in two of three rows and 2 in one, so the exact weights are 2/3 and 1/3.
  // They are compared as fractions, with no rounding.
  const Table table(rows({"1,r,false", "1,b,false", "2,r,true"}));
  app::Result<json::Value> model = empirical(table.snapshot, table.ask("score"));
  ASSERT_TRUE(model.has_value()) << model.error().message;
  EXPECT_EQ((*model)["specification"], Je(R"({
    "events": [], "experiment": "Estimated from observations: one throw", "kind": "probabilityInvestigation",
    "law": {"entries": [{"inputId": "weight-0", "outcome": {"id": "data-0", "kind": "atom"}},
                        {"inputId": "weight-1", "outcome": {"id": "data-1", "kind": "atom"}}],
            "kind": "probabilities"},
    "name": "Empirical Dice", "parameters": [],
    "space": {"kind": "atoms", "outcomes": [{"id": "data-0", "label": "1"}, {"id": "data-1", "label": "2"}]},
    "variables": [{"definition": {"entries": [{"inputId": "value-0", "outcome": {"id": "data-0", "kind": "atom"}},
                                              {"inputId": "value-1", "outcome": {"id": "data-1", "kind": "atom"}}],
                                  "kind": "valueTable"},
                   "id": "X", "name": "Score"}]})"));
  // The weight and the value of an outcome alternate: outcome i has its weight at index 2*i and
  // its value at 2*i + 1. Later tests index the bindings by this rule.
  EXPECT_EQ((*model)["bindings"], Je(R"([
    {"binding": {"kind": "local", "value": "2/3"}, "inputId": "weight-0", "sources": []},
    {"binding": {"kind": "local", "value": "1"}, "inputId": "value-0", "sources": []},
    {"binding": {"kind": "local", "value": "1/3"}, "inputId": "weight-1", "sources": []},
    {"binding": {"kind": "local", "value": "2"}, "inputId": "value-1", "sources": []}])"));
  const json::Value& source = (*model)["sourceData"];
  EXPECT_EQ(source["item"], json::to_value(table.item));
  EXPECT_EQ(source["columnId"], "score");
  // The request carried no recipe, and the source records that as an explicit null.
  EXPECT_TRUE(source["recipe"].is_null());
  EXPECT_EQ(source["contextId"], table.snapshot.data.contexts.front().id);
  EXPECT_TRUE((*model)["estimatedFrom"].is_object());

  // The record's own source rebuilds the same model.
  app::Result<json::Value> again = empirical(table.snapshot, source);
  // The source serves as the request just as it stands, so its null recipe and its context id must
  // both be accepted. Otherwise a stored model could not be rebuilt from its own record.
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ((*again)["specification"], (*model)["specification"]);
  EXPECT_EQ((*again)["bindings"], (*model)["bindings"]);

  // Another operation named in the request is still a frequency table.
  app::Result<json::Value> other = empirical(table.snapshot, table.ask("score", Je(R"({"operation": "data_summary"})")));
  ASSERT_TRUE(other.has_value()) << other.error().message;
  EXPECT_EQ((*other)["bindings"], (*model)["bindings"]);
}

TEST(DataEmpirical, CategoriesAndTruthValuesAreLabelledAndCarryNoVariable) {
  // Three of the four rows are "r" and one is "b", giving 3/4 and 1/4; the truth values split two
  // and two, giving 1/2 each.
  const Table table(rows({"1,r,false", "1,b,false", "2,r,true", "3,r,true"}));
  struct Case {
    std::string_view column;
    std::vector<std::pair<std::string, std::string>> outcomes;  // label, weight
  };
  for (const Case& c : {Case{"colour", {{"Red", "3/4"}, {"Blue", "1/4"}}},
                        Case{"even", {{"false", "1/2"}, {"true", "1/2"}}}}) {
    SCOPED_TRACE(std::string(c.column));
    app::Result<json::Value> model = empirical(table.snapshot, table.ask(c.column));
    ASSERT_TRUE(model.has_value()) << model.error().message;
    const json::Value& spec = (*model)["specification"];
    EXPECT_EQ(spec["variables"], json::Value::array());
    // Without a variable there are no value bindings, so index i is the weight of outcome i, not
    // 2*i as for a numeric column. The size must match before the loop indexes both lists.
    ASSERT_EQ((*model)["bindings"].size(), c.outcomes.size());
    std::vector<std::pair<std::string, std::string>> seen;
    for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
      seen.emplace_back(spec["space"]["outcomes"][i]["label"].get<std::string>(),
                        (*model)["bindings"][i]["binding"]["value"].get<std::string>());
      EXPECT_EQ((*model)["bindings"][i]["inputId"], "weight-" + std::to_string(i));
    }
    // Both lists are sorted because the test fixes which weight belongs to which label, not the
    // order in which the outcomes are listed.
    std::sort(seen.begin(), seen.end());
    std::vector<std::pair<std::string, std::string>> wanted = c.outcomes;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(seen, wanted);
  }
}

TEST(DataEmpirical, AtMost256OutcomesReadInFourPages) {
  // The two sizes straddle the limit: 256 distinct values must still give a model, and one more
  // must be refused rather than cut short.
  for (const std::size_t distinct : {std::size_t{256}, std::size_t{257}}) {
    std::vector<std::string> lines;
    // Each row has a score of its own, so the number of distinct values equals the number of rows
    // and each value has a frequency of one.
    for (std::size_t i = 0; i < distinct; ++i) lines.push_back(std::to_string(i) + ",r,true");
    const Table table(rows(lines));
    app::Result<json::Value> model = empirical(table.snapshot, table.ask("score"));
    if (distinct == 256) {
      ASSERT_TRUE(model.has_value()) << model.error().message;
      const json::Value& outcomes = (*model)["specification"]["space"]["outcomes"];
      ASSERT_EQ(outcomes.size(), 256u);
      EXPECT_EQ(outcomes[255]["id"], "data-255");
      // Index 510 is the weight of the last outcome, since weights and values alternate. Its value
      // was seen once in 256 rows, hence 1/256.
      EXPECT_EQ((*model)["bindings"][2 * 255]["binding"]["value"], "1/256");
    } else {
      ASSERT_FALSE(model.has_value());
      EXPECT_EQ(model.error().code, "invalid_request");
      EXPECT_EQ(model.error().message, "An empirical model supports at most 256 complete values.");
    }
  }
}

TEST(DataEmpirical, Refusals) {
  const Table table(rows({"1,r,false", "2,b,true"}));
  // The helper sets a column id on each request it builds, so the missing one has to be erased
  // afterwards.
  json::Value no_column = table.ask("score");
  no_column.erase("columnId");
  struct Case {
    std::string_view name;
    json::Value request;
    std::string code, message;
  };
  // The scores are 1 and 2, so the filter for scores of at least 5 keeps nothing. With a total of
  // zero there is no frequency to form, and the request is refused instead of giving an empty
  // model.
  const std::vector<Case> cases{
      {"no column id", no_column, "invalid_request", "Missing columnId."},
      {"unknown column", table.ask("height"), "missing_column", "Choose a column in this captured schema."},
      {"a filter that keeps no row",
       table.ask("score", Je(R"({"recipe": {"filter": {"kind": "compare", "columnId": "score", "op": "ge",
                                 "typedValue": {"kind": "numeric", "value": "5"}}}})")),
       "invalid_request", "An empirical model needs at least one contributing observation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    app::Result<json::Value> model = empirical(table.snapshot, c.request);
    // This check is fatal because the next lines read the error, which a successful result does
    // not have.
    ASSERT_FALSE(model.has_value());
    EXPECT_EQ(model.error().code, c.code);
    EXPECT_EQ(model.error().message, c.message);
  }
}

TEST(DataEmpirical, TheCallersCancelFlagStopsEveryPage) {
  const Table table(rows({"1,r,false", "2,b,true"}));
  // The flag is raised before the call, so the outcome does not depend on timing between threads.
  const auto flag = std::make_shared<std::atomic<bool>>(true);
  app::Result<json::Value> model = empirical(table.snapshot, table.ask("score"), flag);
  ASSERT_FALSE(model.has_value());
  EXPECT_EQ(model.error().code, "canceled");
  // The same flag, once lowered, lets the same request through, so the earlier cancellation leaves
  // no lasting effect on the table or the flag.
  flag->store(false);
  EXPECT_TRUE(empirical(table.snapshot, table.ask("score"), flag).has_value());
}

TEST(DataEmpirical, TheProbabilityReviewAcceptsOnlyTheModelTheDataGive) {
  const Table table(rows({"1,r,false", "1,b,false", "2,r,true"}));
  // The result is dereferenced unchecked; the first test asserts success for these same rows and
  // this column.
  const json::Value model = *empirical(table.snapshot, table.ask("score"));
  // The proposal carries "sourceData" beside the model, which names the table and column the
  // weights came from.
  json::Value proposal{{"baseDocumentId", table.snapshot.document->id},
                       {"specification", model["specification"]},
                       {"bindings", model["bindings"]},
                       {"sourceData", model["sourceData"]}};
  app::Result<json::Value> reviewed = probability::review(table.snapshot, proposal);
  ASSERT_TRUE(reviewed.has_value()) << reviewed.error().message;

  json::Value edited = proposal;
  // Indexes 0 and 2 are the two weights. Both become 1/2, so they still sum to one and form a
  // proper law; the refusal rests only on their departure from the observed 2/3 and 1/3.
  edited["bindings"][0]["binding"]["value"] = "1/2";
  edited["bindings"][2]["binding"]["value"] = "1/2";
  app::Result<json::Value> refused = probability::review(table.snapshot, edited);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "invalid_request");
  EXPECT_EQ(refused.error().message,
            "Review the empirical model with its captured exact frequencies; edit the independent model after "
            "acceptance.");
}

}  // namespace
}  // namespace lumaro::foundation::data
