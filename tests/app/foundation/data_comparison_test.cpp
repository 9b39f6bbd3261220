// Comparing a probability model with a captured column: the event, variable
// and outcome tables with their exact figures, the order and window of the
// rows, the flag of a model estimated from the same data, the claims about one
// figure, the refusals; and fifty generated cases against a count made here.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/comparison.hpp"
#include "app/foundation/data/empirical.hpp"
#include "app/foundation/data/operation.hpp"
#include "core/json/json.hpp"
#include "data_operations_fixture.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::ColumnKind;
using testing::Jo;
using testing::Throws;

// Builds the JSON form of an exact fraction, with both parts as text. Nothing is reduced here and
// the comparison is literal, so expected values must be given in lowest terms: q("6"), not q("18",
// "3").
json::Value q(std::string_view numerator, std::string_view denominator = "1") {
  return json::Value{{"denominator", std::string(denominator)}, {"numerator", std::string(numerator)}};
}

// The item, column and model are written over whatever extra holds, so extra is for the other
// arguments, such as a recipe or an offset. Each call gets its own default budget, so one
// comparison cannot use up the allowance of the next.
app::Result<json::Value> compare(const Throws& book, const json::Value& model, std::string_view column,
                                 json::Value extra = json::Value::object()) {
  extra["item"] = json::to_value(book.item);
  extra["columnId"] = std::string(column);
  extra["model"] = model;
  algebra::Budget budget = algebra::Budget::default_();
  return comparison::comparison(book.snapshot, extra, budget);
}

// {"item", "contextId", "mappingConfirmed", "kind", ...} for the model of `book`.
json::Value side(const json::Value& accepted, std::string_view kind, json::Value extra = json::Value::object()) {
  // These four keys are set after extra is taken, so extra cannot override them. A test that needs
  // a wrong value changes the finished object instead.
  extra["item"] = accepted["item"];
  extra["contextId"] = accepted["contextId"];
  extra["mappingConfirmed"] = true;
  extra["kind"] = std::string(kind);
  return extra;
}

// Three equally likely atoms with values 1, 2, 3; E holds the first.
json::Value thirds(Throws& book) {
  // Filled by die_model, then passed on to accept_model together with the specification that
  // refers to them.
  std::vector<json::Value> bindings;
  const json::Value spec = testing::die_model({"1/3", "1/3", "1/3"}, {"1", "2", "3"}, {0}, bindings);
  return book.accept_model(spec, bindings);
}

// Writes the true rows first, then the false ones. Score is 1 in each row, which lets a filter on
// score greater than 5 empty the table without touching the compared column.
std::string booleans(std::size_t trues, std::size_t falses) {
  std::string csv = "score,colour,even,group,note\n";
  for (std::size_t i = 0; i < trues + falses; ++i) csv += "1,r," + std::string(i < trues ? "true" : "false") + ",a,x\n";
  return csv;
}

TEST(DataComparison, AnEventAgainstTruthValues) {
  Throws book(booleans(4, 5));
  // E holds one atom of three, so true has probability 1/3 and false 2/3. Over nine rows that
  // predicts 3 true and 6 false, against 4 and 5 observed.
  const json::Value accepted = thirds(book);
  app::Result<json::Value> table = compare(book, side(accepted, "event", Jo(R"({"eventId": "E"})")), "even");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  EXPECT_EQ((*table)["totalBins"], 2);
  EXPECT_EQ((*table)["estimatedFromSameData"], false);
  EXPECT_EQ((*table)["counts"]["contributing"], 9);
  EXPECT_EQ((*table)["modelEvidence"]["kind"], "event");
  EXPECT_EQ((*table)["modelSpecification"]["name"], "Die");
  // False comes before true in the table, whatever the order of the rows.
  const json::Value& no = (*table)["bins"][0];
  EXPECT_EQ(no["key"], "b:false");
  EXPECT_EQ(no["value"], Jo(R"({"kind": "boolean", "value": false})"));
  EXPECT_EQ(no["probability"], q("2", "3"));
  EXPECT_EQ(no["expectedCount"], q("6"));
  EXPECT_EQ(no["count"], 5);
  EXPECT_EQ(no["memberCount"], 5);
  // The difference is observed minus expected: 5 - 6 = -1 here and 4 - 3 = 1 in the other bin.
  EXPECT_EQ(no["countDifference"], q("-1"));
  EXPECT_EQ(no["frequency"], q("5", "9"));
  EXPECT_EQ(no["outsideSupport"], false);
  EXPECT_EQ(no["rowIds"].size(), 5u);
  const json::Value& yes = (*table)["bins"][1];
  EXPECT_EQ(yes["key"], "b:true");
  EXPECT_EQ(yes["probability"], q("1", "3"));
  EXPECT_EQ(yes["expectedCount"], q("3"));
  EXPECT_EQ(yes["countDifference"], q("1"));
  EXPECT_EQ(yes["frequency"], q("4", "9"));

  // Nothing contributes: no frequency, nothing expected.
  app::Result<json::Value> empty = compare(book, side(accepted, "event", Jo(R"({"eventId": "E"})")), "even",
                                           Jo(R"({"recipe": {"filter": {"kind": "compare", "columnId": "score", "op": "gt",
                                                  "typedValue": {"kind": "numeric", "value": "5"}}}})"));
  ASSERT_TRUE(empty.has_value()) << empty.error().message;
  // Both bins remain although no row passes the filter. The expected count is the probability
  // times zero, an exact 0, while a frequency would divide by zero and is therefore null.
  for (const json::Value& row : (*empty)["bins"]) {
    EXPECT_TRUE(row["frequency"].is_null());
    EXPECT_EQ(row["expectedCount"], q("0"));
    EXPECT_EQ(row["count"], 0);
    EXPECT_EQ(row["rowIds"], json::Value::array());
  }
}

TEST(DataComparison, CategoriesMappedToOutcomesOrOutside) {
  // colour: r twice, g once, b three times.
  Throws book("score,colour,even,group,note\n1,r,true,a,x\n1,g,true,a,x\n1,r,true,a,x\n1,b,true,a,x\n1,b,true,a,x\n1,b,true,a,x\n");
  const json::Value accepted = thirds(book);
  const json::Value o0 = Jo(R"({"id": "o0", "kind": "atom"})");
  const json::Value o1 = Jo(R"({"id": "o1", "kind": "atom"})");
  // Two levels may share one outcome, and a level the model does not know has to be sent outside
  // explicitly; leaving it unmapped is refused.
  json::Value mapping{{"r", o0}, {"g", o0}, {"b", Jo(R"({"kind": "outside"})")}};
  app::Result<json::Value> table = compare(book, side(accepted, "outcomes", json::Value{{"categoryMapping", mapping}}), "colour");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  // The outside bucket, then the outcomes: o0 with both levels, o1 and o2 never seen.
  ASSERT_EQ((*table)["totalBins"], 4);
  const json::Value& bins = (*table)["bins"];
  // An outside bin is named after its level and shows the category itself as its value, since
  // there is no outcome to show.
  EXPECT_EQ(bins[0]["key"], "outside:b");
  EXPECT_EQ(bins[0]["value"], Jo(R"({"kind": "categorical", "value": "b"})"));
  EXPECT_EQ(bins[0]["probability"], q("0"));
  EXPECT_EQ(bins[0]["count"], 3);
  EXPECT_EQ(bins[0]["outsideSupport"], true);
  // The key of an outcome bin is the written JSON of the outcome, so a caller can derive it from
  // the mapping.
  EXPECT_EQ(bins[1]["key"], json::write(o0));
  EXPECT_EQ(bins[1]["value"], o0);
  EXPECT_EQ(bins[1]["count"], 3);
  EXPECT_EQ(bins[1]["probability"], q("1", "3"));
  // All six rows contribute, the three outside ones included: 6 × 1/3 = 2 expected. The count is
  // 3, two for r and one for g, which leaves a difference of 1.
  EXPECT_EQ(bins[1]["expectedCount"], q("2"));
  EXPECT_EQ(bins[1]["countDifference"], q("1"));
  EXPECT_EQ(bins[2]["value"], o1);
  EXPECT_EQ(bins[2]["count"], 0);
  // Zero rather than null: six rows contributed and none of them fell in this bin.
  EXPECT_EQ(bins[2]["frequency"], q("0"));
  EXPECT_EQ(bins[2]["outsideSupport"], false);
  EXPECT_EQ(bins[2]["rowIds"], json::Value::array());

  // The rows of both levels mapped to o0, the earlier bin's first.
  algebra::Budget budget = algebra::Budget::default_();
  const json::Value frequency =
      *data::operation(book.snapshot, book.ask("data_frequency", Jo(R"({"columnId": "colour"})")), budget);
  // Rebuilds the expected list from the bins of data_frequency in the order that operation gives
  // them. The ids are thus grouped by level, which need not be the order of the rows in the table.
  json::Value joined = json::Value::array();
  for (const json::Value& bin : frequency["result"]["bins"])
    if (bin["value"]["value"] == "g" || bin["value"]["value"] == "r")
      for (const json::Value& id : bin["rowIds"]) joined.push_back(id);
  EXPECT_EQ(bins[1]["rowIds"], joined);

  // An event over a two-level column.
  Throws pair("score,colour,even,group,note\n1,r,true,a,x\n1,r,true,b,x\n1,r,true,b,x\n");
  const json::Value event = thirds(pair);
  app::Result<json::Value> split = compare(
      pair, side(event, "event", Jo(R"({"eventId": "E", "categoryMapping": {"a": true, "b": false}})")), "group");
  ASSERT_TRUE(split.has_value()) << split.error().message;
  EXPECT_EQ((*split)["bins"][0]["value"], Jo(R"({"kind": "boolean", "value": false})"));
  // Level b stands for false and occurs twice; a stands for true and occurs once.
  EXPECT_EQ((*split)["bins"][0]["count"], 2);
  EXPECT_EQ((*split)["bins"][1]["count"], 1);
}

TEST(DataComparison, TheRowsBehindAComparisonRow) {
  Throws book("score,colour,even,group,note\n1,r,true,a,x\n1,g,false,a,x\n1,r,true,a,x\n1,b,true,a,x\n");
  const json::Value accepted = thirds(book);
  const json::Value o0 = Jo(R"({"id": "o0", "kind": "atom"})");
  // The item is not part of these arguments. The table is named by the datasetVersionId placed
  // beside them in the membership.
  json::Value outcomes{{"columnId", "colour"}, {"operation", "data_model_comparison"},
                       {"model", side(accepted, "outcomes", json::Value{{"categoryMapping",
                                      json::Value{{"r", o0}, {"g", o0}, {"b", Jo(R"({"kind": "outside"})")}}}})}};
  json::Value event{{"columnId", "even"}, {"operation", "data_model_comparison"},
                    {"model", side(accepted, "event", Jo(R"({"eventId": "E"})"))}};
  // Asks data_rows for the members of one comparison row, named by its result path. A lambda that
  // returns a value cannot use a fatal assertion, so a failure is recorded and a null value
  // returned, which the checks on the record then report.
  const auto rows_of = [&](const json::Value& arguments, std::string_view path) {
    json::Value asked = book.ask("data_rows");
    asked["membership"] = json::Value{
        {"datasetVersionId", book.version().id}, {"arguments", arguments}, {"resultPath", std::string(path)}};
    algebra::Budget budget = algebra::Budget::default_();
    app::Result<json::Value> record = data::operation(book.snapshot, asked, budget);
    EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message);
    return record ? *record : json::Value();
  };
  struct Case {
    json::Value arguments;
    std::string path;
    json::Value filter;
    std::size_t rows;
  };
  // The outcome table has the outside bin at 0, o0 at 1 and o1 at 2. Rows r, g, r therefore lie
  // behind /bins/1 and row b behind /bins/0. No level maps to o1, so its filter has an empty
  // category list and matches nothing. For the event, three of the four rows are true.
  const std::vector<Case> cases{
      {outcomes, "/bins/1", Jo(R"({"kind": "inCategories", "columnId": "colour", "categoryIds": ["r", "g"]})"), 3},
      {outcomes, "/bins/0", Jo(R"({"kind": "inCategories", "columnId": "colour", "categoryIds": ["b"]})"), 1},
      {outcomes, "/bins/2", Jo(R"({"kind": "inCategories", "columnId": "colour", "categoryIds": []})"), 0},
      {event, "/bins/1", Jo(R"({"kind": "compare", "columnId": "even", "op": "eq",
                                 "typedValue": {"kind": "boolean", "value": true}})"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + json::write(c.filter));
    const json::Value record = rows_of(c.arguments, c.path);
    // The path is turned into an ordinary recipe filter, and the record shows that filter in its
    // arguments. Comparing it as well as the total catches a wrong filter that happens to match
    // the right number of rows.
    EXPECT_EQ(record["arguments"]["recipe"]["filter"], c.filter);
    EXPECT_EQ(record["result"]["total"], c.rows);
  }
}

TEST(DataComparison, NumericRowsByValueAndTheWindow) {
  // Scores 1..70 once each; the model knows 9 and 10.
  std::string csv = "score,colour,even,group,note\n";
  for (int i = 1; i <= 70; ++i) csv += std::to_string(i) + ",r,true,a,x\n";
  Throws book(csv);
  std::vector<json::Value> bindings;
  // The atoms are given as 10 before 9 on purpose for the order check: the bins must follow the
  // numbers, not the order of the atoms.
  const json::Value accepted = book.accept_model(testing::die_model({"1/2", "1/2"}, {"10", "9"}, {0}, bindings), bindings);
  const json::Value model = side(accepted, "variable", Jo(R"({"variableId": "X"})"));
  app::Result<json::Value> table = compare(book, model, "score");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  // Both model values also occur among the scores, so the union has 70 entries, not 72. The total
  // counts the whole table, while the bins hold at most one window of 64.
  EXPECT_EQ((*table)["totalBins"], 70);
  EXPECT_EQ((*table)["bins"].size(), 64u);
  EXPECT_EQ((*table)["unitLabel"], "pt");
  // Ordering by the key as text would put n:10 before n:9.
  EXPECT_EQ((*table)["bins"][8]["key"], "n:9");
  EXPECT_EQ((*table)["bins"][9]["key"], "n:10");
  // Half of the 70 rows are expected at each of the two model values.
  EXPECT_EQ((*table)["bins"][8]["expectedCount"], q("35"));
  // Score 1 was observed but has no probability in the model.
  EXPECT_EQ((*table)["bins"][0]["outsideSupport"], true);
  // Starting at 64 leaves 70 - 64 = 6 bins, the first of them for score 65.
  app::Result<json::Value> late = compare(book, model, "score", Jo(R"({"offset": 64})"));
  ASSERT_TRUE(late.has_value());
  ASSERT_EQ((*late)["bins"].size(), 6u);
  EXPECT_EQ((*late)["bins"][0]["key"], "n:65");
  EXPECT_EQ((*late)["offset"], 64);
  // An offset past the end is an empty window, not an error, and the total is still reported.
  app::Result<json::Value> past = compare(book, model, "score", Jo(R"({"offset": 500})"));
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ((*past)["bins"], json::Value::array());
  EXPECT_EQ((*past)["totalBins"], 70);
}

TEST(DataComparison, AModelEstimatedFromTheSameColumnAndRecipe) {
  Throws book("score,colour,even,group,note\n1,r,true,a,x\n2,r,true,a,x\n2,g,true,a,x\n3,g,false,a,x\n");
  const json::Value asked{{"item", json::to_value(book.item)}, {"columnId", "score"}};
  // The result carries a specification, its bindings and a sourceData record. All three are needed
  // below: the first two make the model, and the third tells the comparison which data it came
  // from.
  const json::Value estimated = *empirical(book.snapshot, asked);
  const json::Value accepted = book.accept_model(estimated["specification"],
                                                 estimated["bindings"].get<std::vector<json::Value>>(),
                                                 json::Value{{"sourceData", estimated["sourceData"]}});
  const json::Value model = side(accepted, "variable", Jo(R"({"variableId": "X"})"));
  app::Result<json::Value> same = compare(book, model, "score");
  ASSERT_TRUE(same.has_value()) << same.error().message;
  // The flag needs the same column and the same recipe, as the narrowed comparison below shows.
  EXPECT_EQ((*same)["estimatedFromSameData"], true);
  // Scores 1, 2, 2, 3 give the probabilities 1/4, 1/2, 1/4. Over the same four rows the expected
  // counts are 1, 2, 1, exactly the observed ones.
  for (const json::Value& row : (*same)["bins"]) EXPECT_EQ(row["countDifference"], q("0")) << row["key"];

  // The filter keeps three of the four rows. The column and model are unchanged, but the recipe is
  // no longer the one used for the estimate, so the flag must drop.
  app::Result<json::Value> narrowed = compare(book, model, "score", Jo(R"({"recipe": {"filter": {"kind": "compare",
      "columnId": "even", "op": "eq", "typedValue": {"kind": "boolean", "value": true}}}})"));
  ASSERT_TRUE(narrowed.has_value()) << narrowed.error().message;
  EXPECT_EQ((*narrowed)["estimatedFromSameData"], false);
}

TEST(DataComparison, ClaimsAboutOneFigureThroughTheOperation) {
  Throws book(booleans(4, 5));
  const json::Value accepted = thirds(book);
  const json::Value arguments{{"columnId", "even"}, {"model", side(accepted, "event", Jo(R"({"eventId": "E"})"))}};
  // Puts one statement about one field of the comparison to check_data_claim. A null relation is
  // left out of the request, so that the default can be tested; it turns out to be eq.
  const auto claim = [&](std::string_view path, json::Value value, json::Value relation) {
    json::Value asked = book.ask("check_data_claim");
    asked["claim"] = json::Value{{"operation", "data_model_comparison"}, {"arguments", arguments},
                                 {"path", std::string(path)}, {"value", std::move(value)}};
    if (!relation.is_null()) asked["claim"]["relation"] = std::move(relation);
    algebra::Budget budget = algebra::Budget::default_();
    return data::operation(book.snapshot, asked, budget);
  };
  // Bin 0 is false, with 5 observed and 6 expected. The proposed value is plain text, and the
  // actual one comes back as an exact fraction.
  app::Result<json::Value> checked = claim("/bins/0/countDifference", "-1", nullptr);
  ASSERT_TRUE(checked.has_value()) << checked.error().message;
  EXPECT_EQ((*checked)["result"]["status"], "checked");
  EXPECT_EQ((*checked)["result"]["relation"], "eq");
  EXPECT_EQ((*checked)["result"]["actual"], q("-1"));
  EXPECT_EQ((*checked)["result"]["evidence"]["totalBins"], 2);
  // The count is 4, so "less than 5" holds.
  EXPECT_EQ((*claim("/bins/1/count", "5", "lt"))["result"]["status"], "checked");
  // The expected count is exactly 3, so "greater than 3" fails. A refuted claim is still a
  // successful result; errors are kept for claims that cannot be evaluated.
  EXPECT_EQ((*claim("/bins/1/expectedCount", "3", "gt"))["result"]["status"], "refuted");

  struct Case {
    std::string_view name;
    app::Result<json::Value> answer;
    std::string code, message;
  };
  // The claims run while this list is built, and the loop below inspects their answers. The long
  // path is a slash plus 512 letters, 513 bytes in all and so one past the limit. The proposed 5
  // is refused for being a JSON number: "5" as text is accepted above.
  const std::vector<Case> cases{
      {"a path to nothing", claim("/bins/9/count", "1", nullptr), "invalid_request", "Choose an exact result field."},
      {"a path past 512 bytes", claim("/" + std::string(512, 'a'), "1", nullptr), "invalid_request",
       "Choose a bounded result path."},
      {"a figure that is no number", claim("/bins/0/key", "1", nullptr), "invalid_data",
       "The notebook command or stored record is invalid."},
      {"a proposed JSON number", claim("/bins/0/count", 5, nullptr), "invalid_data",
       "The notebook command or stored record is invalid."},
      {"an unknown relation", claim("/bins/0/count", "5", "about"), "invalid_request", "Choose an exact numeric relation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    ASSERT_FALSE(c.answer.has_value());
    EXPECT_EQ(c.answer.error().code, c.code);
    EXPECT_EQ(c.answer.error().message, c.message);
  }

  // The comparison itself through the operation carries the model's view.
  json::Value asked = book.ask("data_model_comparison", arguments);
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> record = data::operation(book.snapshot, asked, budget);
  ASSERT_TRUE(record.has_value()) << record.error().message;
  EXPECT_EQ((*record)["inputs"]["model"]["item"]["itemId"], accepted["item"]["itemId"]);
  EXPECT_EQ((*record)["result"]["totalBins"], 2);
  // Names an operation but gives it no arguments, which is refused with a message of its own.
  json::Value no_arguments = book.ask("check_data_claim", Jo(R"({"claim": {"operation": "data_model_comparison"}})"));
  app::Result<json::Value> refused = data::operation(book.snapshot, no_arguments, budget);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Supply comparison arguments.");
}

TEST(DataComparison, Refusals) {
  // Gives each column a shape the refusals need: three levels in colour, two in group, and truth
  // values in even.
  Throws book("score,colour,even,group,note\n1,r,true,a,x\n2,g,false,b,x\n,b,true,a,x\n");
  const json::Value accepted = thirds(book);
  const json::Value event = side(accepted, "event", Jo(R"({"eventId": "E"})"));
  const json::Value variable = side(accepted, "variable", Jo(R"({"variableId": "X"})"));
  const json::Value outcomes = side(accepted, "outcomes");
  // Takes the model by value, so the three base models stay intact and each case differs from its
  // base by a single key.
  const auto with = [](json::Value model, std::string_view key, json::Value value) {
    model[std::string(key)] = std::move(value);
    return model;
  };
  struct Case {
    std::string_view name;
    json::Value model;
    std::string column, message;
  };
  const json::Value o0 = Jo(R"({"id": "o0", "kind": "atom"})");
  // The unknown kind is tried on a truth-value column and on a text column, and both give the same
  // message: the kind is judged before its fit with the column. The confirmation must be a real
  // Boolean, so the text "true" does not count. For outcomes, each level needs a target, and that
  // target must exist in the model, which has no o9.
  const std::vector<Case> cases{
      {"another context", with(event, "contextId", "other"), "even", "Choose the captured Probability context."},
      {"a confirmation given as text", with(event, "mappingConfirmed", "true"), "even",
       "Confirm which model quantity describes this observation column, including its units."},
      {"an unknown kind", with(event, "kind", "law"), "even", "Choose a variable, event or outcome comparison."},
      {"an unknown kind on a text column", with(event, "kind", "law"), "note",
       "Choose a variable, event or outcome comparison."},
      {"an event on numbers", event, "score",
       "Compare event membership with a Boolean or explicitly mapped categorical column."},
      {"an event on three levels", event, "colour", "Event membership requires two explicitly mapped category levels."},
      {"a variable on truth values", variable, "even",
       "Compare a numeric model variable with a numeric observation column."},
      {"outcomes on numbers", outcomes, "score", "Map a categorical column to the complete model outcomes."},
      {"an unmapped level", with(outcomes, "categoryMapping", json::Value{{"r", o0}, {"g", o0}}), "colour",
       "Map every declared category to a model value or an explicit outside bucket."},
      {"a level mapped to no outcome",
       with(outcomes, "categoryMapping", json::Value{{"r", o0}, {"g", o0}, {"b", Jo(R"({"id": "o9", "kind": "atom"})")}}),
       "colour", "The mapped canonical outcome is absent from this model."},
      {"an event level mapped to a number", with(event, "categoryMapping", Jo(R"({"a": true, "b": 1})")), "group",
       "Map each category to true, false or outside."},
      {"no kind", with(event, "kind", nullptr), "even", "Missing kind."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    app::Result<json::Value> table = compare(book, c.model, c.column);
    ASSERT_FALSE(table.has_value());
    EXPECT_EQ(table.error().code, "invalid_request");
    EXPECT_EQ(table.error().message, c.message);
  }
  // Kept out of the list because an unknown column has its own error code, while the cases above
  // share invalid_request.
  app::Result<json::Value> unknown = compare(book, event, "height");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "missing_column");
}

TEST(DataComparison, AtMost256ObservedValuesUnderTheCallersBudget) {
  std::string csv = "score,colour,even,group,note\n";
  // Scores 0 to 256 are 257 distinct values, one more than allowed. The model's values 1, 2 and 3
  // are among them and add nothing.
  for (int i = 0; i < 257; ++i) csv += std::to_string(i) + ",r,true,a,x\n";
  Throws book(csv);
  const json::Value model = side(thirds(book), "variable", Jo(R"({"variableId": "X"})"));
  app::Result<json::Value> wide = compare(book, model, "score");
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(wide.error().message, "The observed comparison exceeds 256 values.");

  // A raised cancel flag stops the comparison at its first charge.
  const auto flag = std::make_shared<std::atomic<bool>>(true);
  // Built by hand because compare makes its own budget and could not carry the flag. The table is
  // the same oversized one, so getting canceled rather than the size message shows that the flag
  // is noticed before the limit is reached.
  algebra::Budget budget = algebra::Budget::new_(flag);
  json::Value asked{{"item", json::to_value(book.item)}, {"columnId", "score"}, {"model", model}};
  app::Result<json::Value> canceled = comparison::comparison(book.snapshot, asked, budget);
  ASSERT_FALSE(canceled.has_value());
  EXPECT_EQ(canceled.error().code, "canceled");
}

// ---- an independent count --------------------------------------------------------------

std::string text_of(const mpq_class& value) {
  // A whole number is written without a denominator, so a single atom of weight 3 out of 3 gives
  // "1", not "1/1". The value must already be in canonical form.
  return value.get_den() == 1 ? value.get_num().get_str() : value.get_num().get_str() + "/" + value.get_den().get_str();
}

// Reduces its own copy first, because the parts are compared as text: 4/10 has to become 2/5 to
// equal the table's figure.
json::Value json_of(mpq_class value) {
  value.canonicalize();
  return json::Value{{"denominator", value.get_den().get_str()}, {"numerator", value.get_num().get_str()}};
}

// What one row of the table must hold, counted here from the generated
// observations and weights.
struct Wanted {
  // Both fields start at zero, and the test relies on it: looking up a new key in the map creates
  // a row with no probability and no observations.
  mpq_class probability = 0;
  std::size_t count = 0;
};

TEST(DataComparisonIndependent, FiftyGeneratedTablesAgainstABruteForceCount) {
  // The fixed seed makes the fifty rounds the same on each run. Numbers are taken with % from the
  // raw generator, whose sequence the standard fixes, rather than through a distribution, whose
  // results may differ between libraries. Adding, removing or moving a draw changes the cases that
  // follow.
  std::mt19937 random(20261227);
  const std::vector<std::string> levels{"r", "g", "b"};
  for (int round = 0; round < 50; ++round) {
    // Rounds take turns: a variable against scores, an event against truth
    // values, the outcomes against colours mapped to them or outside.
    const std::string kind = round % 3 == 0 ? "variable" : round % 3 == 1 ? "event" : "outcomes";
    SCOPED_TRACE("round " + std::to_string(round) + ", " + kind);
    // 1..6 atoms, values in 0..12 (two atoms may share one), an event of some of them.
    const std::size_t atoms = 1 + random() % 6;
    std::vector<unsigned> weights(atoms);
    unsigned total_weight = 0;
    // Weights run from 1 to 5 and are divided by their sum, so the probabilities add up to 1 and
    // no atom has zero: weights 2, 3, 5 become 1/5, 3/10 and 1/2.
    for (unsigned& w : weights) total_weight += (w = 1 + random() % 5);
    std::vector<mpq_class> p(atoms);
    std::vector<std::string> weight_texts, value_texts;
    std::vector<int> values(atoms);
    // Atom 0 is always a member, so the event is never empty. It may hold all the atoms, and with
    // a single atom it must.
    std::vector<std::size_t> event{0};
    for (std::size_t i = 0; i < atoms; ++i) {
      p[i] = mpq_class(weights[i], total_weight);
      // Building a fraction from two integers does not reduce it, and GMP arithmetic expects
      // canonical operands.
      p[i].canonicalize();
      weight_texts.push_back(text_of(p[i]));
      values[i] = static_cast<int>(random() % 13);
      value_texts.push_back(std::to_string(values[i]));
      if (i > 0 && random() % 2 == 0) event.push_back(i);
    }
    // Each colour stands for an atom, or for nothing the model knows.
    json::Value mapping = json::Value::object();
    std::map<std::string, std::string> key_of_level;
    for (const std::string& level : levels) {
      // Draws from 0 to atoms inclusive; the extra value, equal to atoms, means outside.
      const std::size_t target = random() % (atoms + 1);
      if (target == atoms) {
        mapping[level] = Jo(R"({"kind": "outside"})");
        key_of_level[level] = "outside:" + level;
      } else {
        mapping[level] = json::Value{{"id", "o" + std::to_string(target)}, {"kind", "atom"}};
        // Written the same way as the table writes its outcome keys, so the two can be compared as
        // text.
        key_of_level[level] = json::write(mapping[level]);
      }
    }

    std::map<std::string, Wanted> wanted;
    // Holds the number behind each score key, because the map of wanted rows sorts keys as text.
    std::map<std::string, int> numeric_order;
    if (kind == "variable") {
      for (std::size_t i = 0; i < atoms; ++i) {
        // Atoms with equal values share one row, hence the addition: two atoms at 4 with 1/5 and
        // 3/10 give 1/2 for n:4.
        wanted["n:" + std::to_string(values[i])].probability += p[i];
        numeric_order["n:" + std::to_string(values[i])] = values[i];
      }
    } else if (kind == "event") {
      mpq_class in_event = 0;
      for (const std::size_t i : event) in_event += p[i];
      wanted["b:true"].probability = in_event;
      // This is zero when the event holds all the atoms. An observed false then counts as outside
      // the support.
      wanted["b:false"].probability = 1 - in_event;
    } else {
      for (std::size_t i = 0; i < atoms; ++i)
        wanted[json::write(json::Value{{"id", "o" + std::to_string(i)}, {"kind", "atom"}})].probability = p[i];
      // The bare lookup is deliberate: it creates the row. An outside level has its own row even
      // if no observation ever shows it, and two outside levels have two.
      for (const std::string& level : levels)
        if (key_of_level[level].starts_with("outside:")) wanted[key_of_level[level]];
    }

    // 0..40 observations, about one in seven missing in the compared column.
    const std::size_t observations = random() % 41;
    std::string csv = "score,colour,even,group,note\n";
    std::size_t contributing = 0;
    for (std::size_t i = 0; i < observations; ++i) {
      // All four draws are made for each observation, whatever the kind and whether or not the
      // value is missing, so a row uses the same amount of the random sequence in each round.
      const bool missing = random() % 7 == 0;
      const int score = static_cast<int>(random() % 13);
      const std::string& level = levels[random() % 3];
      const bool truth = random() % 2 == 0;
      std::string key;
      if (kind == "variable") {
        csv += (missing ? "" : std::to_string(score)) + ",r,true,a,x\n";
        key = "n:" + std::to_string(score);
        // A score the model does not know needs its place in the order too. An entry left by a
        // missing observation does no harm, since the order is built from the wanted rows.
        numeric_order[key] = score;
      } else if (kind == "event") {
        csv += "1,r," + std::string(missing ? "" : truth ? "true" : "false") + ",a,x\n";
        key = truth ? "b:true" : "b:false";
      } else {
        csv += "1," + (missing ? std::string() : level) + ",true,a,x\n";
        key = key_of_level[level];
      }
      // The CSV line has already been written, so the table holds the row, but it belongs to no
      // bin and not to the contributing total.
      if (missing) continue;
      ++wanted[key].count;
      ++contributing;
    }
    std::vector<std::string> order;
    // The map's text order is already right for two kinds. "b:false" sorts before "b:true", and
    // "outside:" before the outcome keys, because the letter o precedes the opening brace. Scores
    // need the numeric sort below.
    for (const auto& [key, unused] : wanted) order.push_back(key);
    if (kind == "variable")
      std::sort(order.begin(), order.end(),
                [&](const std::string& a, const std::string& b) { return numeric_order[a] < numeric_order[b]; });

    Throws book(csv);
    std::vector<json::Value> bindings;
    const json::Value accepted = book.accept_model(testing::die_model(weight_texts, value_texts, event, bindings), bindings);
    const std::string_view column = kind == "variable" ? "score" : kind == "event" ? "even" : "colour";
    // Both ids are given whatever the kind, since the kind decides which one is used.
    json::Value model = side(accepted, kind, json::Value{{"variableId", "X"}, {"eventId", "E"}});
    if (kind == "outcomes") model["categoryMapping"] = mapping;
    // The recipe says how to treat empty cells, matching the count above, which skips them.
    app::Result<json::Value> table =
        compare(book, model, column, Jo(R"({"recipe": {"missing": "excludeWithCounts"}})"));
    ASSERT_TRUE(table.has_value()) << table.error().message;

    // Fatal, because the loop indexes the bins by position. Scores lie between 0 and 12, so there
    // are at most 13 rows and the first window holds them all.
    ASSERT_EQ((*table)["totalBins"], order.size());
    ASSERT_EQ((*table)["counts"]["contributing"], contributing);
    for (std::size_t at = 0; at < order.size(); ++at) {
      const json::Value& row = (*table)["bins"][at];
      const Wanted& w = wanted[order[at]];
      // Kept as an exact fraction: 3/10 over 7 observations is 21/10, and a count of 3 then
      // differs by 9/10. No rounding enters on either side.
      const mpq_class expected = w.probability * static_cast<unsigned long>(contributing);
      EXPECT_EQ(row["key"], order[at]);
      EXPECT_EQ(row["count"], w.count);
      EXPECT_EQ(row["probability"], json_of(w.probability));
      EXPECT_EQ(row["expectedCount"], json_of(expected));
      EXPECT_EQ(row["countDifference"], json_of(mpq_class(static_cast<unsigned long>(w.count)) - expected));
      // Happens when no observations were drawn or all of them were missing.
      if (contributing == 0)
        EXPECT_TRUE(row["frequency"].is_null());
      else
        EXPECT_EQ(row["frequency"],
                  json_of(mpq_class(static_cast<unsigned long>(w.count), static_cast<unsigned long>(contributing))));
      // Both conditions matter: an outside level that was never observed has probability zero, yet
      // is not flagged.
      EXPECT_EQ(row["outsideSupport"], w.probability == 0 && w.count != 0);
      EXPECT_EQ(row["rowIds"].size(), w.count);
    }
  }
}

}  // namespace
}  // namespace lumaro::foundation::data
