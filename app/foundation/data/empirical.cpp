/*
 * Turns one column's frequency table into a probability investigation. The bins of four pages are
 * gathered into one list, and each bin's position there gives matching ids to an outcome, its
 * weight and, for a numeric column, its value. The specification holds these ids and not the
 * numbers; the numbers travel in the bindings, so both must be built in the same pass. The
 * captured view and the source are added last, once the table is known to be complete.
 */
#include "app/foundation/data/empirical.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/number.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

// Four pages of 64 reach exactly kMostOutcomes bins; the two constants must change together, or
// bins past the last page would be left out of the model.
constexpr std::array<std::uint64_t, 4> kOffsets{0, 64, 128, 192};
constexpr std::uint64_t kMostOutcomes = 256;

// The outcome's label from the value inside a bin's typed cell value.
app::Result<std::string> label_of(const json::Value& value, const lumaro::data::Column& column) {
  // Booleans become "true" or "false", a category id becomes its level's label, and a text that
  // matches no level stands as it is. What remains must read as a Number, whose text is used.
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    for (const lumaro::data::Level& level : column.categoryLevels)
      if (level.id == text) return level.label;
    return text;
  }
  lumaro::data::model::Number number;
  if (!lumaro::data::model::Number::json_read(value, number)) return std::unexpected(invalid_request("Invalid empirical value."));
  return number.text();
}

json::Value atom(const std::string& id) { return json::Value{{"id", id}, {"kind", "atom"}}; }

json::Value local_binding(const std::string& input_id, const std::string& text) {
  return json::Value{{"binding", json::Value{{"kind", "local"}, {"value", text}}},
                     {"inputId", input_id},
                     {"sources", json::Value::array()}};
}

// Each page has a budget of its own, reached by the caller's cancel flag when
// there is one.
algebra::Budget page_budget(const algebra::Budget::Flag& cancel) {
  // The caller's flag goes into each new budget, so a cancel raised during one page also stops the
  // later ones.
  return cancel ? algebra::Budget::new_(cancel) : algebra::Budget::default_();
}

}  // namespace

// Reads the whole frequency table before building anything, so a column with too many values or no
// contributing observation is refused without a partial model. The result is a proposal made of
// JSON; the snapshot is taken as const and is not changed.
app::Result<json::Value> empirical(const Snapshot& snapshot, const json::Value& request,
                                   const algebra::Budget::Flag& cancel) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const lumaro::data::Specification schema = LUMARO_TRY(specification(*item));
  const std::string column_id(LUMARO_TRY(value(request, "columnId")));
  core::Result<const lumaro::data::Column*> found = lumaro::data::Specification::column(schema, column_id);
  if (!found) return std::unexpected(model::math_error(std::move(found).error()));
  const lumaro::data::Column& column = **found;

  json::Value bins = json::Value::array();
  for (const std::uint64_t offset : kOffsets) {
    // A copy of the request is sent, so its item, column and recipe reach the data operation
    // unchanged. An operation or offset given by the caller is overwritten.
    json::Value page = request.is_object() ? request : json::Value::object();
    page["operation"] = "data_frequency";
    page["offset"] = offset;
    // A null recipe, as "sourceData" writes an absent one, is no recipe.
    if (const json::Value* recipe = json::member(page, "recipe"); recipe != nullptr && recipe->is_null())
      page.erase("recipe");
    algebra::Budget budget = page_budget(cancel);
    const json::Value record = LUMARO_TRY(operation(snapshot, page, budget));
    const json::Value* result = json::member(record, "result");
    if (result == nullptr) return std::unexpected(invalid_data());
    // Probabilities taken from part of the values would not add up to 1, so a column with 257
    // distinct values is refused, not shortened to its first 256.
    if (const json::Value* total = json::member(*result, "totalBins");
        total != nullptr && total->is_number_unsigned() && total->get<std::uint64_t>() > kMostOutcomes)
      return std::unexpected(invalid_request("An empirical model supports at most 256 complete values."));
    const json::Value* counts = json::member(*result, "counts");
    const json::Value* contributing = counts != nullptr ? json::member(*counts, "contributing") : nullptr;
    // Without observations there are no relative frequencies to serve as probabilities.
    if (contributing != nullptr && contributing->is_number() && contributing->get<double>() == 0)
      return std::unexpected(invalid_request("An empirical model needs at least one contributing observation."));
    if (const json::Value* listed = json::member(*result, "bins"); listed != nullptr && listed->is_array())
      for (const json::Value& bin : *listed) bins.push_back(bin);
  }

  const bool numeric = column.kind == lumaro::data::ColumnKind::Numeric;
  json::Value outcomes = json::Value::array();
  json::Value entries = json::Value::array();
  json::Value table = json::Value::array();
  json::Value bindings = json::Value::array();
  // The index runs on across the pages, which keeps the ids unique: the first bin after a full
  // page of 64 becomes "data-64", "weight-64" and, if numeric, "value-64".
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const json::Value& bin = bins[i];
    const json::Value* typed = json::member(bin, "value");
    const json::Value* inner = typed != nullptr ? json::member(*typed, "value") : nullptr;
    const std::string label = LUMARO_TRY(label_of(inner != nullptr ? *inner : json::Value(), column));
    const std::string index = std::to_string(i);
    const std::string outcome_id = "data-" + index;
    const std::string weight_id = "weight-" + index;
    outcomes.push_back(json::Value{{"id", outcome_id}, {"label", label}});
    entries.push_back(json::Value{{"inputId", weight_id}, {"outcome", atom(outcome_id)}});
    // The exact share is bound as its text, under the same weight id that the law's entry names. A
    // bin whose share is missing or unreadable ends the call, as the law would have a weight
    // without a value.
    lumaro::data::model::Number frequency;
    const json::Value* share = json::member(bin, "frequency");
    if (share == nullptr || !lumaro::data::model::Number::json_read(*share, frequency))
      return std::unexpected(invalid_data());
    bindings.push_back(local_binding(weight_id, frequency.text()));
    // A numeric outcome also gets an entry in the value table, and its label doubles as the bound
    // value. Boolean and categorical outcomes have no number to give.
    if (numeric) {
      const std::string value_id = "value-" + index;
      table.push_back(json::Value{{"inputId", value_id}, {"outcome", atom(outcome_id)}});
      bindings.push_back(local_binding(value_id, label));
    }
  }

  json::Value variables = json::Value::array();
  // The table is filled for a numeric column alone, so other columns yield a model with outcomes
  // and a law but no random variable.
  if (!table.empty())
    variables.push_back(json::Value{{"definition", json::Value{{"entries", std::move(table)}, {"kind", "valueTable"}}},
                                    {"id", "X"},
                                    {"name", column.name}});
  json::Value spec = json::Value::object();
  spec["events"] = json::Value::array();
  spec["experiment"] = "Estimated from observations: " + schema.observationUnit;
  spec["kind"] = "probabilityInvestigation";
  spec["law"] = json::Value{{"entries", std::move(entries)}, {"kind", "probabilities"}};
  spec["name"] = "Empirical " + schema.name;
  spec["parameters"] = json::Value::array();
  spec["space"] = json::Value{{"kind", "atoms"}, {"outcomes", std::move(outcomes)}};
  spec["variables"] = std::move(variables);

  app::Result<const DataContext*> held = data::context(snapshot, *item);
  if (!held) return std::unexpected(invalid_request("The captured dataset context is unavailable."));
  const json::Value* recipe = json::member(request, "recipe");
  // Holds what is needed to ask for this model again: the column, the context, the item and the
  // recipe.
  json::Value source = json::Value::object();
  source["columnId"] = column.id;
  source["contextId"] = (*held)->id;
  source["item"] = json::to_value(item->reference());
  source["recipe"] = recipe != nullptr ? *recipe : json::Value(nullptr);

  json::Value model = json::Value::object();
  model["bindings"] = std::move(bindings);
  // Run with the caller's request, not with the per-page copies, so no page offset or operation
  // name set above gets into the captured view.
  model["estimatedFrom"] = LUMARO_TRY(capture(snapshot, request));
  model["sourceData"] = std::move(source);
  model["specification"] = std::move(spec);
  return model;
}

}  // namespace lumaro::foundation::data
