/*
 * Lays a finite model's probability table beside a column's frequency table and judges claims
 * about the result. Both sides become maps keyed by one text form of a value ("n:" and a number,
 * "b:true", a written outcome, "outside:" and a level) and are joined on those keys, so a key
 * built differently on one side would split one value into two rows. The model table comes first,
 * because mapped outcomes are checked against it. A claim runs the whole comparison itself and
 * resolves its path in that fresh answer.
 */
#include "app/foundation/data/comparison.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/foundation/data/common.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/model/number.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/data/operations/claims.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/probability/calculate.hpp"
#include "core/probability/model.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::CellValue;
using lumaro::data::Column;
using lumaro::data::ColumnKind;
using lumaro::data::Number;

// Caps the model table and the observed bins alike. It is also the row count asked of the
// probability engine, and it equals the four observed pages of 64, so raising it means adding
// offsets to kPages too.
constexpr std::size_t kMostValues = 256;
constexpr std::size_t kMostRowIds = 256;
constexpr std::uint64_t kWindow = 64;
constexpr std::array<std::uint64_t, 4> kPages{0, 64, 128, 192};
constexpr std::array<std::string_view, 6> kRelations{"eq", "ne", "lt", "le", "gt", "ge"};

// Lets callers chain lookups without testing each step. The result refers into `object` or to the
// static null, so `object` must outlive it and the null must stay static.
const json::Value& or_null(const json::Value& object, std::string_view key) {
  static const json::Value kNull;
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : kNull;
}

// The unsigned branch comes first so that values above the signed range are read whole. A negative
// number, a fraction or a text gives none, which callers turn into a default or a skipped test.
std::optional<std::uint64_t> count_of(const json::Value& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// A member that does not read as a Number is told as a malformed record, not as a mathematical
// error.
app::Result<Number> number_of(const json::Value& value) {
  Number number;
  if (!Number::json_read(value, number)) return std::unexpected(invalid_data());
  return number;
}

// An exact number written in an answer: a JSON integer or a Number form.
std::optional<Number> exact(const json::Value& value) {
  if (value.is_number_integer()) {
    const std::optional<std::int64_t> whole = json::int64_of(&value);
    if (!whole) return std::nullopt;
    return Number::int_(*whole);
  }
  // Whole numbers have already returned, so the number test catches JSON fractions such as 0.5,
  // which are not accepted as exact figures.
  if (value.is_null() || value.is_number()) return std::nullopt;
  Number number;
  if (!Number::json_read(value, number)) return std::nullopt;
  return number;
}

// Carries a core error over into the app's error type, so that LUMARO_TRY can be used on Number
// arithmetic inside functions returning app::Result.
app::Result<Number> arithmetic(core::Result<Number> computed) {
  if (!computed) return std::unexpected(model::math_error(std::move(computed).error()));
  return std::move(*computed);
}

// One entry of the model table: the value as it is shown in the answer, and its exact probability.
// The map key, not this value, is what the join compares.
struct Expected {
  json::Value value;
  Number probability;
};

// One entry of the observed table. `count` takes in all bins that share the key, while `row_ids`
// stops at kMostRowIds, so the list can be shorter than the count.
struct Observed {
  json::Value value;
  std::uint64_t count = 0;
  json::Value row_ids = json::Value::array();
};

// These texts must stay the same as the literal keys written for an event in expected_table, or
// the observed truth values would no longer meet their probabilities.
std::string boolean_key(bool value) { return value ? "b:true" : "b:false"; }

json::Value boolean_value(bool value) { return json::Value{{"kind", "boolean"}, {"value", value}}; }

// The model's side: the answer of the probability engine and its table.
struct ModelSide {
  json::Value evidence;
  std::map<std::string, Expected> table;
};

// Checks that the column's kind suits the comparison before the engine is run, then asks for one
// of three tables: an event's probability, a variable's distribution or the law over the outcomes.
// The engine's answer is kept whole as evidence, and the table is read out of it under the keys
// that observed_key also builds.
app::Result<ModelSide> expected_table(const std::string& kind, const Column& column, const json::Value& model,
                                      const probability::Specification& spec, const json::Value& values,
                                      algebra::Budget& budget) {
  if (kind != "event" && kind != "variable" && kind != "outcomes")
    return std::unexpected(invalid_request("Choose a variable, event or outcome comparison."));
  json::Value asked{{"given", or_null(model, "given")}, {"count", kMostValues}, {"offset", "0"}};
  std::string_view operation;
  if (kind == "event") {
    if (column.kind != ColumnKind::Boolean && column.kind != ColumnKind::Categorical)
      return std::unexpected(
          invalid_request("Compare event membership with a Boolean or explicitly mapped categorical column."));
    // An event has two sides, true and false, so a categorical column has to declare exactly two
    // levels. A level may still be mapped to the outside bucket later, in observed_key.
    if (column.kind == ColumnKind::Categorical && column.categoryLevels.size() != 2)
      return std::unexpected(invalid_request("Event membership requires two explicitly mapped category levels."));
    operation = "probability_event";
    asked["eventId"] = or_null(model, "eventId");
  } else if (kind == "variable") {
    if (column.kind != ColumnKind::Numeric)
      return std::unexpected(invalid_request("Compare a numeric model variable with a numeric observation column."));
    operation = "probability_distribution";
    asked["variableId"] = or_null(model, "variableId");
  } else {
    if (column.kind != ColumnKind::Categorical)
      return std::unexpected(invalid_request("Map a categorical column to the complete model outcomes."));
    operation = "probability_law";
  }
  core::Result<json::Value> computed = ::lumaro::probability::calculate(spec, values, operation, asked, budget);
  if (!computed) return std::unexpected(model::math_error(std::move(computed).error()));
  // The engine answers a run it could not finish (canceled, out of time or of
  // work) as unavailable: that is told as itself, not as an incomplete model.
  if (core::Result<void> left = budget.charge(0); !left) return std::unexpected(model::math_error(std::move(left).error()));

  ModelSide side;
  side.evidence = std::move(*computed);
  const json::Value& answer = side.evidence;
  const auto text_is = [&](std::string_view key, std::string_view wanted) {
    const std::string* text = json::text_member(answer, key);
    return text != nullptr && *text == wanted;
  };
  // Read together with the status below: a table that was cut short would make an observed value
  // it left out look like one the model does not support.
  const bool exhausted = json::equal(or_null(answer, "exhausted"), json::Value(true));
  if (kind == "event") {
    if (!text_is("status", "exact"))
      return std::unexpected(invalid_request("This event needs a complete exact probability."));
    // The engine gives the event's own probability, and its complement is worked out exactly: 3/10
    // for true gives 7/10 for false. Both keys are entered, so the answer has a row for each side
    // even when one was not observed.
    const Number p = LUMARO_TRY(number_of(or_null(answer, "probability")));
    side.table["b:true"] = Expected{boolean_value(true), p};
    side.table["b:false"] = Expected{boolean_value(false), LUMARO_TRY(arithmetic(Number::int_(1).sub(p)))};
    return side;
  }
  if (kind == "variable" && !(text_is("status", "exact") && text_is("distributionStatus", "exact") && exhausted))
    return std::unexpected(invalid_request("Compare a complete finite distribution with at most 256 values."));
  if (kind == "outcomes" && !(text_is("status", "exact") && exhausted))
    return std::unexpected(invalid_request("Choose a complete outcome space with at most 256 outcomes."));
  const json::Value& rows = or_null(answer, "rows");
  if (!rows.is_array()) return std::unexpected(invalid_data());
  for (const json::Value& row : rows) {
    const Number p = LUMARO_TRY(number_of(or_null(row, "probability")));
    if (kind == "variable") {
      const Number v = LUMARO_TRY(number_of(or_null(row, "value")));
      // The key uses the Number's text, and observed_key does the same with the bin's number, so
      // equal texts are what brings the two sides together.
      side.table["n:" + v.text()] = Expected{json::Value{{"kind", "numeric"}, {"value", v.json_value()}}, p};
    } else {
      const json::Value* outcome = json::member(row, "outcome");
      if (outcome == nullptr) return std::unexpected(invalid_data());
      // The outcome's written JSON is its key. A mapped category is written by the same function,
      // so the mapping must spell the outcome as the model's answer does.
      side.table[json::write(*outcome)] = Expected{*outcome, p};
    }
  }
  if (side.table.size() > kMostValues) return std::unexpected(invalid_request("The model comparison exceeds 256 values."));
  return side;
}

// The comparison key and canonical value of one frequency bin.
app::Result<std::pair<std::string, json::Value>> observed_key(const json::Value& bin, const std::string& kind,
                                                              const json::Value& model,
                                                              const std::map<std::string, Expected>& expected) {
  // The bin's value is read as a typed cell first, and its type picks the key. Numeric and Boolean
  // cells need no mapping and keep the bin's own value; a category goes through the model's
  // "categoryMapping"; other cell types are refused.
  const json::Value& value = or_null(bin, "value");
  json::Result<CellValue> read = json::from_value<CellValue>(value);
  if (!read) return std::unexpected(invalid_data());
  if (const auto* numeric = std::get_if<lumaro::data::model::NumericValue>(&*read))
    return std::pair{"n:" + numeric->value.text(), value};
  if (const auto* truth = std::get_if<lumaro::data::model::BooleanValue>(&*read)) return std::pair{boolean_key(truth->value), value};
  const auto* category = std::get_if<lumaro::data::model::CategoricalValue>(&*read);
  if (category == nullptr) return std::unexpected(invalid_request("This observation cannot be compared."));
  const std::string& level = category->value;
  // The mapping is looked up by the level's id. An unmapped level is refused instead of being
  // dropped, since a silent gap would leave its observations out of the rows while they still
  // count in the total.
  const json::Value& mapped = or_null(or_null(model, "categoryMapping"), level);
  if (mapped.is_null())
    return std::unexpected(
        invalid_request("Map every declared category to a model value or an explicit outside bucket."));
  // Tested before the kind is looked at, so event and outcome comparisons can both send a level
  // outside. The level stays in the key, so two outside levels "x" and "y" remain two rows,
  // "outside:x" and "outside:y".
  if (const std::string* bucket = json::text_member(mapped, "kind"); bucket != nullptr && *bucket == "outside")
    return std::pair{"outside:" + level, value};
  if (kind == "event") {
    if (!mapped.is_boolean()) return std::unexpected(invalid_request("Map each category to true, false or outside."));
    return std::pair{boolean_key(mapped.get<bool>()), boolean_value(mapped.get<bool>())};
  }
  // A mapping to an outcome the model does not list is refused here. Letting it through would add
  // a row that looks like an observation beyond the model's support, when it is the mapping that
  // does not fit.
  std::string key = json::write(mapped);
  if (!expected.contains(key))
    return std::unexpected(invalid_request("The mapped canonical outcome is absent from this model."));
  return std::pair{std::move(key), mapped};
}

// The request's recipe for the engine: none when absent or null.
void put_recipe(json::Value& into, const json::Value& request) {
  const json::Value& recipe = or_null(request, "recipe");
  if (!recipe.is_null()) into["recipe"] = recipe;
}

// Whether the model was fitted on this very column of this dataset version
// under this recipe.
bool estimated_from_same_data(const probability::ProbabilityContext& context, const DataContext& data,
                              const Column& column, const json::Value& request) {
  // Each test that fails answers false, so true needs the origin's kind, dataset version, column
  // and recipe to agree with this request. A model without a copied origin was not estimated from
  // data as far as this can tell.
  if (!context.copied_from) return false;
  const json::Value& origin = *context.copied_from;
  const std::string* kind = json::text_member(origin, "kind");
  if (kind == nullptr || *kind != "estimatedFromData") return false;
  const std::string* version = json::text_member(or_null(or_null(origin, "captured"), "context"), "datasetVersionId");
  if (version == nullptr || *version != data.dataset_version_id) return false;
  const json::Value& source = or_null(origin, "source");
  const std::string* column_id = json::text_member(source, "columnId");
  if (column_id == nullptr || *column_id != column.id) return false;
  // A recipe that is absent on one side and null on the other counts as the same, because or_null
  // reads both as null.
  return json::equal(or_null(source, "recipe"), or_null(request, "recipe"));
}

}  // namespace

namespace comparison {

// Resolves the data item and the model item from one snapshot, builds the model table, collects
// the observed table page by page, joins the two on their keys and cuts out the requested window.
// The budget is shared by the model's values, the probability engine and the four frequency pages,
// so an expensive model leaves less for the pages. The first failing step ends the call with its
// error and no partial answer.
app::Result<json::Value> comparison(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const lumaro::data::Specification schema = LUMARO_TRY(specification(*item));
  const std::string column_id(LUMARO_TRY(value(request, "columnId")));
  core::Result<const Column*> found = lumaro::data::Specification::column(schema, column_id);
  if (!found) return std::unexpected(model::math_error(std::move(found).error()));
  // Points into `schema`, which therefore has to stay alive and unchanged until the answer is
  // built.
  const Column& column = **found;

  const json::Value& model = or_null(request, "model");
  const Item* model_item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", or_null(model, "item")}}));
  const probability::ProbabilityContext* context = LUMARO_TRY(probability::context(snapshot, *model_item));
  // The caller must name the context it saw. If the item now holds another context, the mapping in
  // the request was confirmed for something else, so the call is refused.
  if (const std::string* id = json::text_member(model, "contextId"); id == nullptr || *id != context->id)
    return std::unexpected(invalid_request("Choose the captured Probability context."));
  // The confirmation has to be JSON true; an absent member reads as null and is refused. No code
  // here can tell whether the units of the model and the column agree, so the caller has to vouch
  // for it.
  if (!json::equal(or_null(model, "mappingConfirmed"), json::Value(true)))
    return std::unexpected(
        invalid_request("Confirm which model quantity describes this observation column, including its units."));
  const probability::Specification spec = LUMARO_TRY(probability::specification(*model_item));
  const json::Value values = LUMARO_TRY(probability::values(snapshot, *context, budget));
  const std::string kind(LUMARO_TRY(value(model, "kind")));
  ModelSide side = LUMARO_TRY(expected_table(kind, column, model, spec, values, budget));

  // The observed table: every page is asked for, whatever the earlier ones held.
  const std::vector<lumaro::data::Row> table = LUMARO_TRY(rows(snapshot, *held));
  json::Value counts = json::Value::object();
  json::Value bins = json::Value::array();
  // With 130 distinct values the pages bring 64, 64, 2 and 0 bins. More than 256 is refused at the
  // first page that reports the total, since the four offsets could not reach the rest.
  for (const std::uint64_t offset : kPages) {
    json::Value page{{"columnId", column.id}, {"offset", offset}};
    put_recipe(page, request);
    core::Result<json::Value> computed =
        lumaro::data::operations::calculate(schema, table, "data_frequency", page, budget);
    if (!computed) return std::unexpected(model::math_error(std::move(computed).error()));
    if (const std::optional<std::uint64_t> total = count_of(or_null(*computed, "totalBins"));
        total && *total > kMostValues)
      return std::unexpected(invalid_request("The observed comparison exceeds 256 values."));
    // Replaced by each page, not added up: the contributing count describes the whole column, and
    // summing it over four pages would make it four times too large.
    counts = or_null(*computed, "counts");
    if (const json::Value& more = or_null(*computed, "bins"); more.is_array())
      for (const json::Value& bin : more) bins.push_back(bin);
  }
  // The number of observations behind the table. It multiplies each probability into an expected
  // count and divides each observed count into a frequency.
  const std::uint64_t contributing = count_of(or_null(counts, "contributing")).value_or(0);

  std::map<std::string, Observed> observed;
  for (const json::Value& bin : bins) {
    auto [key, canonical] = LUMARO_TRY(observed_key(bin, kind, model, side.table));
    // Several levels may be mapped to one value, and their bins then meet in one entry: levels
    // with 3 and 5 rows that both mean true give "b:true" a count of 8. The first bin supplies the
    // shown value.
    auto [entry, fresh] = observed.try_emplace(std::move(key));
    if (fresh) entry->second.value = std::move(canonical);
    entry->second.count += count_of(or_null(bin, "count")).value_or(0);
    if (const json::Value& ids = or_null(bin, "rowIds"); ids.is_array())
      for (const json::Value& id : ids) {
        // Stops only the listing of rows. The count above has already taken in the whole bin.
        if (entry->second.row_ids.size() >= kMostRowIds) break;
        entry->second.row_ids.push_back(id);
      }
  }

  // One row per key of either table, in key order.
  std::map<std::string, std::pair<const Expected*, const Observed*>> keys;
  // The pairs hold pointers into `side.table` and `observed`, so neither map may lose an entry or
  // be moved from while the rows are built. A key known to one side leaves the other pointer null.
  for (const auto& [key, entry] : side.table) keys[key].first = &entry;
  for (const auto& [key, entry] : observed) keys[key].second = &entry;
  const Number total = Number::int_(static_cast<std::int64_t>(contributing));
  struct Line {
    Number order;
    json::Value row;
  };
  std::vector<Line> lines;
  lines.reserve(keys.size());
  for (const auto& [key, sides] : keys) {
    const auto [expected, seen] = sides;
    const Number probability = expected != nullptr ? expected->probability : Number();
    const std::uint64_t count = seen != nullptr ? seen->count : 0;
    const Number counted = Number::int_(static_cast<std::int64_t>(count));
    // With probability 1/4, 20 contributing observations and a count of 7, the expected count is 5
    // and the difference 2. A positive difference means more was observed than the model expects.
    const Number expected_count = LUMARO_TRY(arithmetic(probability.mul(total)));
    const Number difference = LUMARO_TRY(arithmetic(counted.sub(expected_count)));
    json::Value row = json::Value::object();
    row["key"] = key;
    // When the model lacks the key, `seen` cannot be null, because a key enters the map from at
    // least one of the two tables.
    row["value"] = expected != nullptr ? expected->value : seen->value;
    row["count"] = count;
    row["memberCount"] = count;
    // With no contributing observation there is nothing to divide by, so the frequency is null,
    // while the expected count is still worked out from a total of 0.
    row["frequency"] = contributing == 0 ? json::Value() : LUMARO_TRY(arithmetic(counted.div(total))).json_value();
    row["probability"] = probability.json_value();
    row["expectedCount"] = expected_count.json_value();
    row["countDifference"] = difference.json_value();
    // Also true for a value the model does list, but with probability 0, once it has been
    // observed.
    row["outsideSupport"] = probability.is_zero() && count != 0;
    row["rowIds"] = seen != nullptr ? seen->row_ids : json::Value::array();
    Number order;
    // Needed for a variable alone, where both tables hold values with a numeric "value" member.
    // For the other kinds the default stays and is not compared.
    if (kind == "variable") order = LUMARO_TRY(number_of(or_null(row["value"], "value")));
    lines.push_back(Line{std::move(order), std::move(row)});
  }
  // The map orders its keys as text, which puts "n:10" before "n:2", so a variable's rows are
  // sorted again by number. Other kinds keep the key order, for example "b:false", "b:true", then
  // "outside:".
  if (kind == "variable")
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.order < b.order; });

  // An offset that is absent or not a nonnegative whole number counts as 0. One past the last row
  // gives an empty window, and "totalBins" still tells how many rows there are.
  std::uint64_t offset = count_of(or_null(request, "offset")).value_or(0);
  json::Value window = json::Value::array();
  // The rows in the window are moved out of `lines`, so their contents must not be read
  // afterwards. The size of `lines` does not change, which is why "totalBins" can still be taken
  // from it.
  for (std::uint64_t i = offset; i < lines.size() && window.size() < kWindow; ++i)
    window.push_back(std::move(lines[static_cast<std::size_t>(i)].row));

  json::Value answer = json::Value::object();
  answer["bins"] = std::move(window);
  answer["counts"] = std::move(counts);
  answer["estimatedFromSameData"] = estimated_from_same_data(*context, *held, column, request);
  answer["model"] = model;
  answer["modelEvidence"] = std::move(side.evidence);
  answer["modelSpecification"] = ::lumaro::probability::model::to_value(spec);
  answer["offset"] = offset;
  answer["totalBins"] = lines.size();
  answer["unitLabel"] = column.unitLabel;
  return answer;
}

}  // namespace comparison

// Checks one proposed figure against a comparison computed on the spot, so the claim cannot rest
// on numbers the caller brought along. A claim that is false is an ordinary answer with status
// "refuted"; errors are kept for claims that cannot be judged.
app::Result<json::Value> comparison_claim(const Snapshot& snapshot, const json::Value& request,
                                          algebra::Budget& budget) {
  const json::Value& claim = or_null(request, "claim");
  json::Value arguments = or_null(claim, "arguments");
  if (!arguments.is_object()) return std::unexpected(invalid_request("Supply comparison arguments."));
  // Overwrites an item named inside the arguments, so the claim is judged against the request's
  // own item.
  arguments["item"] = or_null(request, "item");
  json::Value evidence = LUMARO_TRY(comparison::comparison(snapshot, arguments, budget));

  const std::string path(LUMARO_TRY(value(claim, "path")));
  if (path.size() > lumaro::data::operations::kMaxClaimPath)
    return std::unexpected(invalid_request("Choose a bounded result path."));
  // The pointer starts at the comparison's answer: "/bins/0/countDifference" names the first row
  // of the returned window, which depends on the "offset" in the arguments.
  const json::Value* found = lumaro::data::operations::resolve_pointer(evidence, path);
  if (found == nullptr) return std::unexpected(invalid_request("Choose an exact result field."));
  // The field must hold an exact number. A text, a list or the null frequency of a table without
  // observations cannot be compared and is refused.
  const std::optional<Number> actual = exact(*found);
  if (!actual) return std::unexpected(invalid_data());
  Number proposed;
  // A plain JSON number is refused even when whole; the proposal has to come in a Number form. The
  // actual figure may be a JSON integer, as "count" is.
  if (const json::Value& given = or_null(claim, "value"); given.is_number() || !Number::json_read(given, proposed))
    return std::unexpected(invalid_data());

  std::string relation = "eq";
  if (const std::string* given = json::text_member(claim, "relation")) {
    relation = *given;
    if (std::find(kRelations.begin(), kRelations.end(), relation) == kRelations.end())
      return std::unexpected(invalid_request("Choose an exact numeric relation."));
  }
  // The six relations are built from equality and less-than, with the actual figure on the left.
  // For an actual 5 and a proposed 7, "lt" and "le" hold and "ge" does not. Without a named
  // relation, equality is tested.
  bool holds = *actual == proposed;
  if (relation == "ne") holds = !(*actual == proposed);
  if (relation == "lt") holds = *actual < proposed;
  if (relation == "le") holds = !(proposed < *actual);
  if (relation == "gt") holds = proposed < *actual;
  if (relation == "ge") holds = !(*actual < proposed);

  json::Value out = json::Value::object();
  out["actual"] = actual->json_value();
  out["evidence"] = std::move(evidence);
  out["proposed"] = proposed.json_value();
  out["relation"] = relation;
  out["status"] = holds ? "checked" : "refuted";
  return out;
}

}  // namespace lumaro::foundation::data
