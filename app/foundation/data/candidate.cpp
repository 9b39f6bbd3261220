#include "app/foundation/data/common.hpp"
#include "app/foundation/data/candidate.hpp"

#include <string>

#include "app/foundation/data/read.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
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

app::Result<Specification> read_specification(const json::Value& value) {
  json::Result<Specification> read = json::from_value<Specification>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

app::Result<Candidate> structural(const Snapshot& snapshot, const json::Value& arguments, const json::Value& replace) {
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", replace}}));
  const json::Value* given = given_specification(arguments);
  if (given == nullptr) return std::unexpected(invalid_data());
  Candidate out{LUMARO_TRY(read_specification(*given)), {}};
  if (core::Result<void> valid = Specification::validate(out.specification); !valid)
    return std::unexpected(model::math_error(std::move(valid).error()));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  std::vector<Row> captured = LUMARO_TRY(rows(snapshot, *held));
  const Specification before = LUMARO_TRY(specification(*item));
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
      core::Result<lumaro::data::Cell> rebuilt = lumaro::data::parsing::cell(
          column, old->second.rawText, old->second.origin, old->second.requiredSources);
      if (!rebuilt) return std::unexpected(model::math_error(std::move(rebuilt).error()));
      if (const auto* missing = std::get_if<lumaro::data::CellValue::Missing>(&old->second.value);
          missing != nullptr && missing->reason == lumaro::data::model::kSourceRemoved)
        rebuilt->value = old->second.value;
      cells.insert_or_assign(column.id, std::move(*rebuilt));
    }
    row.cells = std::move(cells);
  }
  out.rows = std::move(captured);
  return out;
}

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

}  // namespace

app::Result<Candidate> candidate(const Snapshot& snapshot, const json::Value& arguments,
                                 const lumaro::data::parsing::Cancel& cancel) {
  if (const json::Value* run = json::member(arguments, "runId"); run != nullptr && run->is_string()) {
    // Saved probability runs reach a data snapshot only with the probability
    // investigation's records; without them no run of this notebook is found.
    return std::unexpected(model::AppError("invalid_request", "Choose a saved run in this notebook."));
  }
  if (const json::Value* replace = json::member(arguments, "replaceItem"); replace != nullptr && !replace->is_null())
    return structural(snapshot, arguments, *replace);
  return imported(snapshot, arguments, cancel);
}

}  // namespace lumaro::foundation::data
