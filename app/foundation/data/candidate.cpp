/*
 * Turns a request's arguments into one table, a specification with the rows read under it, by the
 * route that candidate picks. The routes differ in where the cells come from: captured cells
 * parsed again, the parsed records of an import, or raw texts rebuilt from a saved probability
 * run. The run route passes through trial_candidate, which answers plain JSON, and trials then
 * reads that JSON back under the chosen specification. The snapshot is only read, and a failing
 * step returns its error at once, so no partial table is handed on.
 */
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/candidate.hpp"

#include <string>
#include <string_view>

#include "app/foundation/data/read.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/probability/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::Row;
using lumaro::data::Specification;

// The "specification" argument; null counts as absent.
const json::Value* given_specification(const json::Value& arguments) {
  const json::Value* given = json::member(arguments, "specification");
  return given != nullptr && !given->is_null() ? given : nullptr;
}

// Whatever the reader objects to becomes the one invalid_data error, so its details do not reach
// the caller.
app::Result<Specification> read_specification(const json::Value& value) {
  json::Result<Specification> read = json::from_value<Specification>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

// Works from the raw text each captured cell holds, not from its parsed value, so a column can
// change kind and be read again from the same text.
app::Result<Candidate> structural(const Snapshot& snapshot, const json::Value& arguments, const json::Value& replace) {
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", replace}}));
  const json::Value* given = given_specification(arguments);
  // There is no suggestion to fall back on here, unlike an import: a structural review without a
  // specification fails.
  if (given == nullptr) return std::unexpected(invalid_data());
  Candidate out{LUMARO_TRY(read_specification(*given)), {}};
  if (core::Result<void> valid = Specification::validate(out.specification); !valid)
    return std::unexpected(model::math_error(std::move(valid).error()));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  std::vector<Row> captured = LUMARO_TRY(rows(snapshot, *held));
  const Specification before = LUMARO_TRY(specification(*item));
  // Each revised column must exist by id in the item's present specification, because the loop
  // below needs a captured cell to read for it. Only ids are compared, so a new name or kind
  // passes. With captured columns a, b and c, the revision c, a is accepted and a, d is refused.
  for (const lumaro::data::Column& column : out.specification.columns)
    if (!Specification::column(before, column.id))
      return std::unexpected(model::AppError(
          "invalid_request",
          "Structural review keeps captured column identities; append observations through their mapping."));
  for (Row& row : captured) {
    lumaro::data::model::TextMap<lumaro::data::Cell> cells;
    for (const lumaro::data::Column& column : out.specification.columns) {
      const auto old = row.cells.find(column.id);
      if (old == row.cells.end()) return std::unexpected(invalid_data());
      // The old origin and required sources are handed to the parser with the text, so a retyped
      // cell stays tied to where it came from.
      core::Result<lumaro::data::Cell> rebuilt = lumaro::data::parsing::cell(
          column, old->second.rawText, old->second.origin, old->second.requiredSources);
      if (!rebuilt) return std::unexpected(model::math_error(std::move(rebuilt).error()));
      // A cell that is missing because its source was removed keeps that value. Without this step,
      // the result of parsing its raw text again would replace the mark.
      if (const auto* missing = std::get_if<lumaro::data::CellValue::Missing>(&old->second.value);
          missing != nullptr && missing->reason == lumaro::data::model::kSourceRemoved)
        rebuilt->value = old->second.value;
      cells.insert_or_assign(column.id, std::move(*rebuilt));
    }
    // Swapping the whole map is what drops columns: going from a, b, c to c, a leaves two cells in
    // each row, and the cell of b goes with the old map.
    row.cells = std::move(cells);
  }
  out.rows = std::move(captured);
  return out;
}

// The text is parsed before a specification is chosen, because the suggestion is made from the
// parsed table. A given specification replaces the suggestion entirely; the two are not merged.
app::Result<Candidate> imported(const Snapshot& snapshot, const json::Value& arguments,
                                const lumaro::data::parsing::Cancel& cancel) {
  ParsedTable table = LUMARO_TRY(parsed(snapshot, arguments, cancel));
  Candidate out;
  if (const json::Value* given = given_specification(arguments))
    out.specification = LUMARO_TRY(read_specification(*given));
  else
    out.specification = lumaro::data::parsing::suggest(table.table);
  core::Result<std::vector<Row>> read =
      lumaro::data::parsing::interpret(out.specification, table.table.records, table.source);
  if (!read) return std::unexpected(model::math_error(std::move(read).error()));
  out.rows = std::move(*read);
  return out;
}


// Answers a reference in both cases, so nothing is copied. A found member lives inside the object
// passed in, which must outlive the reference; the shared null is static and stays valid after the
// call.
const json::Value& member_or_null(const json::Value& object, std::string_view key) {
  static const json::Value kNull;
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : kNull;
}

// The returned std::unexpected converts to an app::Result of any value type, so functions with
// different answers can share it.
std::unexpected<model::AppError> refused(std::string message) {
  return std::unexpected(model::AppError("invalid_request", std::move(message)));
}

// A value as a record's raw text: a text as itself, anything else as JSON.
std::string raw_text(const json::Value& value) {
  // Dumping a text would put quotes around it, and they would then be read as part of the cell.
  // The text 3/4 stays 3/4, while the JSON value true becomes the text true.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

lumaro::data::Column trial_column(std::string id, std::string name, lumaro::data::ColumnKind kind) {
  lumaro::data::Column column;
  column.id = std::move(id);
  column.name = std::move(name);
  column.kind = kind;
  return column;
}

// The column name of a measured event or variable: the name the model gives
// it, as the learner knows it.
std::string measurement_name(const probability::Specification& model, bool event, const json::Value& id) {
  if (!id.is_string()) return "Measurement";
  const std::string& wanted = id.get_ref<const std::string&>();
  if (event) {
    for (const auto& named : model.events)
      if (named.id == wanted && !named.name.empty()) return named.name;
  } else {
    for (const auto& named : model.variables)
      if (named.id == wanted && !named.name.empty()) return named.name;
  }
  // Reached when no entry has this id or the matching one has an empty name, so the column is then
  // called by its id.
  return wanted;
}

// The pairs (id, kind) of two specifications' columns agree in order.
bool same_signature(const Specification& a, const Specification& b) {
  // Names are left out of the comparison, so a learner may rename the rebuilt columns but not add,
  // drop, reorder or retype them.
  if (a.columns.size() != b.columns.size()) return false;
  for (std::size_t i = 0; i < a.columns.size(); ++i)
    if (a.columns[i].id != b.columns[i].id || a.columns[i].kind != b.columns[i].kind) return false;
  return true;
}

// The table of a saved run, read under the learner's specification (or the
// rebuilt one); every row and cell keeps the trial it was rebuilt from.
app::Result<Candidate> trials(const Snapshot& snapshot, const json::Value& arguments) {
  const json::Value record = LUMARO_TRY(trial_candidate(snapshot, arguments));
  const json::Value* given = given_specification(arguments);
  Candidate out{LUMARO_TRY(read_specification(given != nullptr ? *given : record.at("specification"))), {}};
  if (out.specification.originKind != "simulated") return refused("Reconstructed trials have a simulated origin.");
  // Read separately from the specification in use, which may be the learner's, so that the
  // comparison below is against the rebuilt columns.
  const Specification reference = LUMARO_TRY(read_specification(record.at("specification")));
  if (!same_signature(out.specification, reference)) return refused("Preserve the reconstructed trial fields and types.");
  json::Result<std::vector<std::vector<std::string>>> records =
      json::from_value<std::vector<std::vector<std::string>>>(record.at("records"));
  if (!records) return std::unexpected(invalid_data());
  const std::string_view source_id = LUMARO_TRY(value(record, "sourceId"));
  core::Result<std::vector<Row>> read = lumaro::data::parsing::interpret(out.specification, *records, source_id);
  if (!read) return std::unexpected(model::math_error(std::move(read).error()));
  out.rows = std::move(*read);
  out.trial_source = record.at("trialSource");
  const json::Value& origins = record.at("origins");
  const json::Value& source = record.at("trialSource");
  // Row i is paired with origin i, which relies on interpret keeping the order of the records.
  // Both sizes bound the loop, so neither list is read past its end.
  for (std::size_t i = 0; i < out.rows.size() && i < origins.size(); ++i) {
    Row& row = out.rows[i];
    const json::Value& trial = origins[i];
    row.origin = json::Value{{"kind", "trial"}, {"source", source}, {"trial", trial}};
    for (auto& [column, cell] : row.cells) {
      // An origin that is not an object is replaced by an empty one so the two keys below can be
      // set; an object origin keeps its other members.
      if (!cell.origin.is_object()) cell.origin = json::Value::object();
      cell.origin["trialSource"] = source;
      cell.origin["trialIndex"] = member_or_null(trial, "trialIndex");
    }
  }
  return out;
}

}  // namespace

app::Result<json::Value> trial_candidate(const Snapshot& snapshot, const json::Value& arguments) {
  const json::Value& run_id = member_or_null(arguments, "runId");
  const json::Value* run = nullptr;
  // The first run with an equal id wins, and later duplicates are not looked at.
  for (const json::Value& saved : snapshot.probability.runs)
    if (member_or_null(saved, "id") == run_id) {
      run = &saved;
      break;
    }
  if (run == nullptr) return refused("Choose a saved run in this notebook.");
  // A canceled run or one stopped by its work limit is accepted too, since the trials it completed
  // can still be rebuilt. Any other status, or none, is refused.
  const json::Value& status = member_or_null(*run, "status");
  if (!(status == "complete" || status == "canceled" || status == "workLimit"))
    return refused("Choose a saved completed trial prefix.");
  const json::Value& item_ref = member_or_null(*run, "itemRef");
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", item_ref}}));
  const probability::ProbabilityContext* held = LUMARO_TRY(probability::context(snapshot, *item));
  const probability::Specification trial_model = LUMARO_TRY(probability::specification(*item));
  // One budget object serves both the evaluation of the model's inputs and the reconstruction
  // after it.
  algebra::Budget budget = algebra::Budget::default_();
  const json::Value inputs = LUMARO_TRY(probability::values(snapshot, *held, budget));
  const json::Value& recipe = member_or_null(*run, "recipe");
  const json::Value& result = member_or_null(*run, "result");
  core::Result<json::Value> rebuilt = ::lumaro::probability::trials::reconstruct(trial_model, inputs, recipe, result, budget);
  if (!rebuilt) return std::unexpected(model::math_error(std::move(rebuilt).error()));
  const json::Value& measurements = member_or_null(recipe, "measurements");
  // The columns and the fields of each record are both built by walking this list, so it has to be
  // an array before either loop starts.
  if (!measurements.is_array()) return refused("Missing run measurements.");

  Specification specification;
  specification.kind = "dataInvestigation";
  specification.name = "Trials of " + trial_model.name;
  specification.observationUnit = "One reconstructed trial";
  specification.collectionDescription = "Completed prefix reconstructed and checked against the saved trial measurements.";
  specification.originKind = "simulated";
  specification.columns.push_back(trial_column("trial-index", "Trial index", lumaro::data::ColumnKind::Text));
  for (std::size_t i = 0; i < measurements.size(); ++i) {
    const json::Value& measured = measurements[i];
    const json::Value& id = member_or_null(measured, "id");
    const bool event = member_or_null(measured, "kind") == "event";
    // Ids are numbered by position, so measuring the same event twice still gives two distinct
    // columns. An event followed by a variable yields trial-index, measurement-0 as Boolean and
    // measurement-1 as Numeric.
    specification.columns.push_back(trial_column("measurement-" + std::to_string(i),
                                                 measurement_name(trial_model, event, id),
                                                 event ? lumaro::data::ColumnKind::Boolean
                                                       : lumaro::data::ColumnKind::Numeric));
  }

  json::Value records = json::Value::array();
  for (const json::Value& trial : *rebuilt) {
    json::Value fields = json::Value::array();
    // The trial index goes first because fields match columns by position, and the measurements
    // follow in the order used for the columns above.
    fields.push_back(member_or_null(trial, "trialIndex").dump());
    const json::Value& values = member_or_null(trial, "values");
    for (const json::Value& measured : measurements) {
      const std::string_view kind = LUMARO_TRY(value(measured, "kind"));
      const std::string_view id = LUMARO_TRY(value(measured, "id"));
      // Values are keyed by kind and id joined with a colon, so an event with id e1 is looked up
      // as event:e1. An absent value becomes the text null.
      fields.push_back(raw_text(member_or_null(values, std::string(kind) + ":" + std::string(id))));
    }
    records.push_back(std::move(fields));
  }

  const json::Value& own_id = member_or_null(*run, "id");
  json::Value answer = json::Value::object();
  // Origins and records have one entry per rebuilt trial in the same order, which lets trials
  // match them by index.
  answer["origins"] = *rebuilt;
  answer["records"] = std::move(records);
  answer["sourceId"] = "trial:" + (own_id.is_string() ? own_id.get<std::string>() : std::string());
  answer["specification"] = json::to_value(specification);
  answer["trialSource"] = json::Value{{"contextId", held->id},
                                      {"model", item_ref},
                                      {"recipe", recipe},
                                      {"runId", own_id},
                                      {"sampler", member_or_null(result, "sampler")}};
  return answer;
}

app::Result<Candidate> candidate(const Snapshot& snapshot, const json::Value& arguments,
                                 const lumaro::data::parsing::Cancel& cancel) {
  // A runId that is not a text is passed over, not refused, and the choice moves on to the next
  // test. When both a text runId and a replaceItem are given, the run wins.
  if (const json::Value* run = json::member(arguments, "runId"); run != nullptr && run->is_string())
    return trials(snapshot, arguments);
  if (const json::Value* replace = json::member(arguments, "replaceItem"); replace != nullptr && !replace->is_null())
    return structural(snapshot, arguments, *replace);
  return imported(snapshot, arguments, cancel);
}

}  // namespace lumaro::foundation::data
