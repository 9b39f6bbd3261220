// The data operation hub on a captured table: the record it answers, the
// order of its refusals, the row selections it checks and where it sends each
// operation; and the membership recipes that list the rows behind one element
// of a result.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/membership.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/data/read.hpp"
#include "core/json/json.hpp"
#include "data_operations_fixture.hpp"

namespace lumaro::foundation::data {
namespace {

using testing::Jo;
using testing::Throws;

// score,colour,even,group,note: ten throws, one score missing, 40 an outlier.
const std::string kCsv =
    "score,colour,even,group,note\n"
    "1,r,true,a,x\n"
    "2,g,false,a,x\n"
    "2,r,true,b,x\n"
    "3,b,false,b,x\n"
    "4,r,true,,x\n"
    "4,g,false,a,x\n"
    "5,r,true,b,x\n"
    ",b,false,a,x\n"
    "6,r,true,b,x\n"
    "40,g,false,a,x\n";

// Each call gets a fresh default budget, so the work of one request cannot use up the allowance of
// the next within a test.
app::Result<json::Value> run(const Throws& book, const json::Value& request) {
  algebra::Budget budget = algebra::Budget::default_();
  return operation(book.snapshot, request, budget);
}

// The ids of the rows a "data_rows" record lists.
std::set<std::string> listed(const json::Value& record) {
  // A set drops order and repetition, so comparisons made with it say which rows are listed, not
  // in what order.
  std::set<std::string> ids;
  for (const json::Value& row : record["result"]["rows"]) ids.insert(row["id"].get<std::string>());
  return ids;
}

// The ids of the table's rows whose raw text in `column` satisfies `keep`.
template <class Keep>
std::set<std::string> rows_where(const Throws& book, std::string_view column, Keep keep) {
  // Rows are found by their raw text because their ids are given during acceptance and are not
  // written in the table's source. The result is dereferenced unchecked, so the book must hold an
  // accepted table, and `column` must be one of its column ids.
  std::set<std::string> ids;
  const app::Result<std::vector<lumaro::data::Row>> table = rows(book.snapshot, book.context());
  for (const lumaro::data::Row& row : *table)
    if (keep(row.cells.at(std::string(column)).rawText)) ids.insert(row.id);
  return ids;
}

TEST(DataOperation, TheRecordCarriesArgumentsInputsAndTheEnginesResult) {
  const Throws book(kCsv);
  // The request id plays no part in the summary; it is there to show that the arguments come back
  // whole.
  const json::Value request = book.ask("data_summary", Jo(R"({"columnId": "score", "requestId": "r", "recipe": {"missing": "excludeWithCounts"}})"));
  app::Result<json::Value> record = run(book, request);
  ASSERT_TRUE(record.has_value()) << record.error().message;
  // The five members are arguments, operation, profile, inputs and result, so an additional one
  // fails here.
  EXPECT_EQ(record->size(), 5u);
  EXPECT_EQ((*record)["arguments"], request);
  EXPECT_EQ((*record)["operation"], "data_summary");
  EXPECT_EQ((*record)["profile"], Jo(R"({"id": "finite-data-v1", "version": 1})"));
  EXPECT_EQ((*record)["inputs"]["context"]["id"], book.context().id);
  // One of the ten rows has no score and the recipe leaves it out, hence 9.
  EXPECT_EQ((*record)["result"]["n"], 9);

  // A claim without a relation is judged as equality.
  app::Result<json::Value> claim = run(book, book.ask("check_data_claim", Jo(R"({"claim": {
      "operation": "data_summary", "arguments": {"columnId": "score", "recipe": {"missing": "excludeWithCounts"}}, "path": "/n", "value": "9"}})")));
  // The claimed value is the text "9" while the summary gives the number 9, so the claim is judged
  // by value and not by JSON type.
  ASSERT_TRUE(claim.has_value()) << claim.error().message;
  EXPECT_EQ((*claim)["result"]["status"], "checked");
  EXPECT_EQ((*claim)["result"]["relation"], "eq");

  // A membership that is no object is not a selection; another operation
  // ignores one, and its arguments still show it.
  app::Result<json::Value> plain = run(book, book.ask("data_rows", Jo(R"({"membership": []})")));
  // Had the empty array been taken as a selection, a recipe would have been added to the
  // arguments. None is there, and all ten rows are listed.
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  EXPECT_FALSE((*plain)["arguments"].contains("recipe"));
  EXPECT_EQ(listed(*plain).size(), 10u);
  // This membership names neither a dataset version nor an analysis, yet the summary succeeds
  // because only the row listing makes use of one.
  const json::Value ignored = book.ask("data_summary", Jo(R"({"columnId": "score", "recipe": {"missing": "excludeWithCounts"}, "membership": {"resultPath": ""}})"));
  app::Result<json::Value> summary = run(book, ignored);
  ASSERT_TRUE(summary.has_value()) << summary.error().message;
  EXPECT_EQ((*summary)["arguments"], ignored);
}

TEST(DataOperation, RefusalsInTheirOrder) {
  Throws book(kCsv);
  const DataVersion& held = book.version();
  // The list of ids is empty, so no row in it can be at fault; the version it names is the sole
  // reason for refusal.
  const json::Value stale_rows{{"kind", "rowIds"}, {"datasetId", held.dataset_id},
                               {"capturedVersionId", "an-earlier-version"}, {"ids", json::Value::array()}};
  json::Value stale_claim = book.ask("check_data_claim", Jo(R"({"claim": {"operation": "data_summary",
      "arguments": {"columnId": "score", "recipe": {"missing": "excludeWithCounts"}}, "path": "/n", "value": "9"}})"));
  // The stale selection sits in the arguments of the claim, one level below the request, so a
  // check of the request's own recipe alone would not find it.
  stale_claim["claim"]["arguments"]["recipe"] = json::Value{{"filter", stale_rows}};
  json::Value unnamed = book.ask("data_summary");
  unnamed.erase("operation");
  struct Case {
    std::string_view name;
    json::Value request;
    std::string code, message;
  };
  // A context id that is present but null is refused, whereas the earlier requests without that
  // member pass. The data_summary requests here name no column, yet the expected messages speak of
  // the operation, the context or the version.
  const std::vector<Case> cases{
      {"no operation", unnamed, "invalid_request", "Missing operation."},
      {"a null context id", book.ask("data_summary", Jo(R"({"contextId": null})")), "invalid_request",
       "Choose the captured context."},
      {"another context id", book.ask("data_summary", Jo(R"({"contextId": "other"})")), "invalid_request",
       "Choose the captured context."},
      {"another dataset version", book.ask("data_summary", Jo(R"({"datasetVersionId": "other"})")), "invalid_request",
       "Use the captured dataset version."},
      {"a claim over rows of an older version", stale_claim, "invalid_request",
       "Row selections belong to their captured dataset version; select rows again after an edit."},
      {"an unknown operation", book.ask("data_magic"), "unavailable_operation", "Choose a supported data analysis."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    app::Result<json::Value> record = run(book, c.request);
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().code, c.code);
    EXPECT_EQ(record.error().message, c.message);
  }
  // The item's own context and version pass.
  json::Value named = book.ask("data_summary", Jo(R"({"columnId": "score", "recipe": {"missing": "excludeWithCounts"}})"));
  named["contextId"] = book.context().id;
  named["datasetVersionId"] = book.version().id;
  EXPECT_TRUE(run(book, named).has_value());

  for (const std::string_view profile : {R"({"id": "finite-data-v1", "version": 2})",
                                         R"({"id": "finite-data-v1", "version": 1, "extra": true})"}) {
    SCOPED_TRACE(std::string(profile));
    Throws changed(kCsv);
    // The profile is altered in the snapshot after acceptance, so only the operation meets it, and
    // each round uses a book of its own. The second profile has the right id and version and one
    // extra member, which shows that the whole object must match.
    changed.snapshot.data.contexts.back().profile = Jo(profile);
    app::Result<json::Value> record = run(changed, changed.ask("data_summary", Jo(R"({"columnId": "score", "recipe": {"missing": "excludeWithCounts"}})")));
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().message, "This Data context requires a compatible profile.");
  }
}

TEST(DataOperation, ARecordOfAtMost256KiB) {
  const Throws book(kCsv);
  // The arguments are part of the record: a padding member sets its size.
  const auto sized = [&](std::size_t padding) {
    return run(book, book.ask("data_quality", json::Value{{"padding", std::string(padding, 'p')}}));
  };
  app::Result<json::Value> small = sized(0);
  ASSERT_TRUE(small.has_value()) << small.error().message;
  // The base is the size of the record with empty padding. The letter p needs no escape in JSON,
  // so each one adds exactly one byte.
  const std::size_t base = json::write(*small).size();
  // The sizes are unsigned: with a base above the limit, the subtraction below would wrap round to
  // a huge padding.
  ASSERT_LT(base, 262'144u);
  app::Result<json::Value> exact = sized(262'144 - base);
  ASSERT_TRUE(exact.has_value()) << exact.error().message;
  EXPECT_EQ(json::write(*exact).size(), 262'144u);
  // This is one byte more than the padding that fills the record to exactly 262,144 bytes, so the
  // limit itself is allowed and the next size is refused.
  app::Result<json::Value> over = sized(262'145 - base);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "result_limit");
  EXPECT_EQ(over.error().message, "Use a smaller result window within 256 KiB.");
}

// Runs "data_rows" with the membership and answers the record.
app::Result<json::Value> members(const Throws& book, const json::Value& arguments, std::string_view path,
                                 json::Value extra = json::Value::object()) {
  // The membership names the current dataset version, the analysis and a path into its result; the
  // hub has to work out the rows from these three.
  extra["membership"] = json::Value{
      {"datasetVersionId", book.version().id}, {"arguments", arguments}, {"resultPath", std::string(path)}};
  return run(book, book.ask("data_rows", std::move(extra)));
}

TEST(DataMembership, EachAnalysisNarrowsToTheRowsOfItsElement) {
  const Throws book(kCsv);
  // An empty text has no number and std::stoi would throw on it, so it becomes -1. A condition
  // with only an upper bound must still exclude it, as the histogram case does.
  const auto number = [](const std::string& text) { return text.empty() ? -1 : std::stoi(text); };
  struct Case {
    std::string_view name;
    json::Value arguments;
    std::string path;
    std::set<std::string> wanted;
  };
  // The usable scores are 1, 2, 2, 3, 4, 4, 5, 6 and 40, and the quartile band from 2 to 5 holds
  // six of them. The bar from 0 to 4 holds 1, 2, 2 and 3 but not the fours. Group a has five rows,
  // one without a score, and its mean still lists all five, since the group alone decides. The
  // first colour bin is b, although the schema lists r first.
  const std::vector<Case> cases{
      {"a summary's outlier", Jo(R"({"operation": "data_summary", "columnId": "score", "recipe": {"missing": "excludeWithCounts"}})"), "/boxPlot/outliers/0",
       rows_where(book, "score", [](const std::string& t) { return t == "40"; })},
      {"a summary's quartile band", Jo(R"({"operation": "data_summary", "columnId": "score", "recipe": {"missing": "excludeWithCounts"}})"), "/iqr",
       rows_where(book, "score", [&](const std::string& t) { return number(t) >= 2 && number(t) <= 5; })},
      {"a summary's mean: every usable score", Jo(R"({"operation": "data_summary", "columnId": "score", "recipe": {"missing": "excludeWithCounts"}})"), "/mean",
       rows_where(book, "score", [](const std::string& t) { return !t.empty(); })},
      {"a frequency row", Jo(R"({"operation": "data_frequency", "columnId": "colour"})"), "/bins/0",
       rows_where(book, "colour", [](const std::string& t) { return t == "b"; })},
      {"a group's mean", Jo(R"({"operation": "data_group_summary", "groupColumnId": "group", "columnId": "score",
                             "includeMissingGroup": true, "recipe": {"missing": "excludeWithCounts"}})"),
       "/groups/0/summary/mean", rows_where(book, "group", [](const std::string& t) { return t == "a"; })},
      {"a histogram bar", Jo(R"({"operation": "data_histogram", "columnId": "score", "edges": ["0", "4", "50"], "recipe": {"missing": "excludeWithCounts"}})"),
       "/bins/0", rows_where(book, "score", [&](const std::string& t) { return !t.empty() && number(t) < 4; })},
      {"a pair", Jo(R"({"operation": "data_pairs", "xColumnId": "score", "yColumnId": "score",
                        "recipe": {"missing": "excludeWithCounts"}})"),
       "/points/0", rows_where(book, "score", [](const std::string& t) { return t == "1"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    app::Result<json::Value> record = members(book, c.arguments, c.path);
    ASSERT_TRUE(record.has_value()) << record.error().message;
    // The message shows the recipe that the hub derived and stored in the arguments, which tells a
    // wrong filter from a wrong row listing.
    EXPECT_EQ(listed(*record), c.wanted) << json::write((*record)["arguments"]["recipe"]);
  }
}

TEST(DataMembership, TheRecipesItBuilds) {
  const Throws book(kCsv);
  const DataVersion& held = book.version();
  // The recipe is built directly here, without listing rows, so its exact form can be compared and
  // not only the rows it selects.
  const auto recipe = [&](const json::Value& arguments, std::string_view path) {
    algebra::Budget budget = algebra::Budget::default_();
    json::Value request = book.ask("data_rows");
    request["membership"] =
        json::Value{{"datasetVersionId", held.id}, {"arguments", arguments}, {"resultPath", std::string(path)}};
    app::Result<json::Value> made = membership::recipe(book.snapshot, request, budget);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message);
    return made ? *made : json::Value();
  };
  const json::Value summary = Jo(R"({"operation": "data_summary", "columnId": "score", "recipe": {"missing": "excludeWithCounts"}})");
  const json::Value ten = recipe(summary, "/boxPlot/outliers/0");
  // An outlier is selected by row id rather than by value. Ids hold for one version only, so the
  // filter also names its dataset and version.
  ASSERT_EQ(ten["filter"]["kind"], "rowIds");
  EXPECT_EQ(ten["filter"]["datasetId"], held.dataset_id);
  EXPECT_EQ(ten["filter"]["capturedVersionId"], held.id);
  // The two members are the missing-value rule kept from the analysis and the filter added to it.
  EXPECT_EQ(ten.size(), 2u);

  // The band includes both quartiles, and its bounds are exact fractions: 2/1 and 5/1.
  EXPECT_EQ(recipe(summary, "/iqr"), Jo(R"({"missing": "excludeWithCounts", "filter": {"kind": "all", "terms": [
      {"kind": "compare", "columnId": "score", "op": "ge", "typedValue": {"kind": "numeric",
       "value": {"numerator": "2", "denominator": "1"}}},
      {"kind": "compare", "columnId": "score", "op": "le", "typedValue": {"kind": "numeric",
       "value": {"numerator": "5", "denominator": "1"}}}]}})"));
  // No single row stands behind a mean, so the filter keeps each row whose score is neither
  // missing nor invalid.
  EXPECT_EQ(recipe(summary, "/mean")["filter"], Jo(R"({"kind": "all", "terms": [
      {"kind": "not", "term": {"kind": "isMissing", "columnId": "score"}},
      {"kind": "not", "term": {"kind": "isInvalid", "columnId": "score"}}]})"));

  // The median's own evidence wins.
  const json::Value median = recipe(summary, "/median");
  // A median names its rows by id, as an outlier does, instead of falling back to the filter for
  // usable scores that the mean gets.
  EXPECT_EQ(median["filter"]["kind"], "rowIds");

  // The analysis's own filter comes first; its other recipe keys stay.
  json::Value filtered = Jo(R"({"operation": "data_frequency", "columnId": "colour", "recipe": {"missing": "excludeWithCounts",
      "filter": {"kind": "compare", "columnId": "even", "op": "eq", "typedValue": {"kind": "boolean", "value": true}}}})");
  // In this table each row with even true has the colour r, yet the first bin still stands for b.
  // The recipe is built all the same, and joining the two conditions would select no row.
  EXPECT_EQ(recipe(filtered, "/bins/0"), Jo(R"({"missing": "excludeWithCounts", "filter": {"kind": "all", "terms": [
      {"kind": "compare", "columnId": "even", "op": "eq", "typedValue": {"kind": "boolean", "value": true}},
      {"kind": "compare", "columnId": "colour", "op": "eq", "typedValue": {"kind": "categorical", "value": "b"}}]}})"));

  // A histogram's last bar includes its upper edge, every other one stops short of it.
  const json::Value bars = Jo(R"({"operation": "data_histogram", "columnId": "score", "edges": ["0", "4", "50"], "recipe": {"missing": "excludeWithCounts"}})");
  // The bars are 0 up to but not including 4, and 4 to 50 inclusive. The two scores of 4 thus fall
  // in the second bar only, and a score of 50 would still be counted. The first term is the lower
  // bound and the second the upper.
  EXPECT_EQ(recipe(bars, "/bins/0")["filter"]["terms"][1]["op"], "lt");
  EXPECT_EQ(recipe(bars, "/bins/1")["filter"]["terms"][1]["op"], "le");
  EXPECT_EQ(recipe(bars, "/bins/0")["filter"]["terms"][0]["op"], "ge");

  // A group: any deeper path names the group; a missing group value selects the missing rows.
  const json::Value groups = Jo(R"({"operation": "data_group_summary", "groupColumnId": "group", "columnId": "score",
                                    "includeMissingGroup": true, "recipe": {"missing": "excludeWithCounts"}})");
  // The analysis has no filter of its own, so the single comparison stands alone, without an "all"
  // around it.
  EXPECT_EQ(recipe(groups, "/groups/0/summary/mean")["filter"],
            Jo(R"({"kind": "compare", "columnId": "group", "op": "eq", "typedValue": {"kind": "categorical", "value": "a"}})"));
  // The groups are read from a real result to find where the missing one stands, so the test does
  // not depend on its position.
  app::Result<json::Value> grouped = run(book, book.ask("data_group_summary", groups));
  ASSERT_TRUE(grouped.has_value()) << grouped.error().message;
  std::string missing_group;
  for (std::size_t i = 0; i < (*grouped)["result"]["groups"].size(); ++i)
    if ((*grouped)["result"]["groups"][i]["value"]["kind"] == "missing") missing_group = "/groups/" + std::to_string(i);
  // Without this check an absent missing group would leave a path that names no group, and the
  // failures below would mislead.
  ASSERT_FALSE(missing_group.empty());
  // A missing group has no value to compare with, so the filter asks whether the cell is missing.
  EXPECT_EQ(recipe(groups, missing_group + "/rows")["filter"], Jo(R"({"kind": "isMissing", "columnId": "group"})"));
  app::Result<json::Value> missing_rows = members(book, groups, missing_group);
  ASSERT_TRUE(missing_rows.has_value()) << missing_rows.error().message;
  // A single row, the first with a score of 4, has no group. The path stops at the group here and
  // carries a further member above; both lead to the same group.
  EXPECT_EQ(listed(*missing_rows), rows_where(book, "group", [](const std::string& t) { return t.empty(); }));
}

TEST(DataMembership, Refusals) {
  const Throws book(kCsv);
  const json::Value summary = Jo(R"({"operation": "data_summary", "columnId": "score", "recipe": {"missing": "excludeWithCounts"}})");
  // The membership starts out complete and one member is replaced, so each case has a single cause
  // for its refusal.
  const auto with = [&](std::string_view key, json::Value value) {
    json::Value membership{{"datasetVersionId", book.version().id}, {"arguments", summary}, {"resultPath", "/n"}};
    membership[std::string(key)] = std::move(value);
    return book.ask("data_rows", json::Value{{"membership", membership}});
  };
  // An empty object is enough: the presence of a membership inside the arguments is refused,
  // whatever it holds.
  json::Value nested = summary;
  nested["membership"] = json::Value::object();
  json::Value named = summary;
  // The item named is the right one, so it is refused for being named at all and not for a
  // mismatch; the enclosing request already gives the item.
  named["item"] = json::to_value(book.item);
  // The helper can replace a member but not remove it, so the path is set to null and then erased.
  // An absent path has a message of its own, different from that of a path that leads nowhere.
  json::Value no_path = with("resultPath", nullptr);
  no_path["membership"].erase("resultPath");
  struct Case {
    std::string_view name;
    json::Value request;
    std::string message;
  };
  const std::vector<Case> cases{
      {"an earlier dataset version", with("datasetVersionId", "an-earlier-version"),
       "Select members from the current captured dataset."},
      {"no dataset version", with("datasetVersionId", nullptr), "Select members from the current captured dataset."},
      {"arguments that are no object", with("arguments", json::Value::array()), "Supply a captured membership analysis."},
      {"a selection inside a selection", with("arguments", nested), "Supply a captured membership analysis."},
      {"arguments naming the item", with("arguments", named), "Supply a captured membership analysis."},
      {"an analysis without members", with("arguments", Jo(R"({"operation": "data_quality"})")),
       "This result has no observation membership."},
      {"a path without its slash", with("resultPath", "n"), "Choose a member-bearing result."},
      {"a path to nothing", with("resultPath", "/nothing"), "Choose a member-bearing result."},
      {"no path", no_path, "Missing resultPath."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // The requests go through the hub, which must pass on the refusal of the membership with its
    // own code and message.
    app::Result<json::Value> record = run(book, c.request);
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().code, "invalid_request");
    EXPECT_EQ(record.error().message, c.message);
  }
}

}  // namespace
}  // namespace lumaro::foundation::data
