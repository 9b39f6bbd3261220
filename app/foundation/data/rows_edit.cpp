// The two edits that change the rows of a data item under its specification:
// a patch of corrected cells, removed rows and inserted rows, and the append
// of another imported file through the learner's column mapping.
//
// A corrected cell keeps its history: its origin names the edited version and
// holds the cell's previous origin, so repeated corrections nest. Appended rows
// name the sealed original they came from and, cell by cell, its field.
#include <set>
#include <string>
#include <utility>

#include "app/foundation/data/common.hpp"
#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/inserted.hpp"
#include "app/foundation/data/prepare.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/parsing/cells.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::Cell;
using lumaro::data::Column;
using lumaro::data::Row;
using lumaro::data::Specification;
using json::member;

constexpr std::size_t kMaxPatchBytes = 131'072;
// Compared with corrected cells plus, for each removed or inserted row, one cell per column of the
// specification.
constexpr std::size_t kMaxTouchedCells = 1'000;

// A member that is an array, else the empty list.
const json::Value& list(const json::Value& patch, std::string_view key) {
  // Static because the function returns a reference, which must stay valid after the call when the
  // member is absent or not an array.
  static const json::Value kEmpty = json::Value::array();
  const json::Value* found = member(patch, key);
  return found != nullptr && found->is_array() ? *found : kEmpty;
}

// Replaces one existing cell in place. The row must be in `rows` and already hold a cell for the
// column; a correction never adds either. The cell is overwritten last, so a refused change leaves
// it as it was.
app::Status correct(const json::Value& change, const Specification& specification, const std::string& version_id,
                    std::vector<Row>& rows) {
  const std::string column_id(LUMARO_TRY(value(change, "columnId")));
  core::Result<const Column*> column = Specification::column(specification, column_id);
  if (!column) return std::unexpected(model::math_error(std::move(column).error()));
  const std::string* row_id = json::text_member(change, "rowId");
  Row* row = nullptr;
  for (Row& held : rows)
    if (row_id != nullptr && held.id == *row_id) {
      row = &held;
      break;
    }
  if (row == nullptr) return std::unexpected(invalid_request("Edit a row in this captured dataset."));
  const auto previous = row->cells.find(column_id);
  if (previous == row->cells.end()) return std::unexpected(invalid_request("Edit a row in this captured dataset."));
  // Unless the change says "independent": true, the corrected cell keeps the sources the old value
  // required, so withdrawing one of them later still blanks the correction.
  const json::Value* independent = member(change, "independent");
  std::vector<json::Value> required;
  if (!(independent != nullptr && independent->is_boolean() && independent->get<bool>()))
    required = previous->second.requiredSources;
  std::string raw(LUMARO_TRY(value(change, "rawText")));
  // Copies the old origin while the old cell still exists; the assignment at the end of this
  // function overwrites it.
  json::Value origin{{"kind", "correction"}, {"parentVersionId", version_id}, {"previousOrigin", previous->second.origin}};
  core::Result<Cell> cell = lumaro::data::parsing::cell(**column, std::move(raw), std::move(origin), std::move(required));
  if (!cell) return std::unexpected(model::math_error(std::move(cell).error()));
  // A missing reason overrides the value parsed from the raw text, but that text must still parse.
  // Reasons other than these two are refused.
  if (const std::string* reason = json::text_member(change, "missingReason")) {
    if (*reason != lumaro::data::model::kNotRecorded && *reason != lumaro::data::model::kNotApplicable)
      return std::unexpected(invalid_request("Choose a supported missing reason."));
    cell->value = lumaro::data::CellValue::missing(*reason);
  }
  previous->second = std::move(*cell);
  return {};
}

// Decides whether values of one column can be appended under another. Names and ids are not
// compared, so a renamed column still matches; kind, unit, interpretation and category levels must
// all agree.
bool same_reading(const Column& a, const Column& b) {
  return a.kind == b.kind && a.unitLabel == b.unitLabel &&
         json::equal(json::to_value(a.interpretation), json::to_value(b.interpretation)) &&
         json::equal(json::to_value(a.categoryLevels), json::to_value(b.categoryLevels));
}

}  // namespace

// Applies one patch to `rows` in a fixed order: corrections, removals, then insertions at the end.
// It works in place, so after an error `rows` may already hold earlier changes and must not be
// taken as the result.
app::Status edit_rows(const json::Value& payload, const Specification& specification, const std::string& version_id,
                      std::vector<Row>& rows) {
  static const json::Value kNull;
  const json::Value* given = member(payload, "patch");
  const json::Value& patch = given != nullptr ? *given : kNull;
  if (json::write(patch).size() > kMaxPatchBytes) return std::unexpected(invalid_request("Keep one edit within 128 KiB."));
  const json::Value& cells = list(patch, "cells");
  const json::Value& removed = list(patch, "removeRowIds");
  const json::Value& inserted = list(patch, "insertRows");
  // Rows are charged at full width. With 30 columns, 5 corrected cells and 30 removed or inserted
  // rows count 5 + 30 * 30 = 905 and pass; 34 such rows count 1,025 and are refused.
  if (cells.size() + (removed.size() + inserted.size()) * specification.columns.size() > kMaxTouchedCells)
    return std::unexpected(invalid_request("Keep one edit within 1,000 cells."));

  // Taken before anything changes, so a patch can remove just the rows the dataset held at its
  // start, not ones it inserts itself.
  const std::set<std::string, std::less<>> present = row_ids(rows);
  std::set<std::string, std::less<>> gone;
  for (const json::Value& id : removed) {
    if (!id.is_string() || !present.contains(id.get_ref<const std::string&>()))
      return std::unexpected(invalid_request("Remove rows in this dataset."));
    gone.insert(id.get<std::string>());
  }
  // Runs before the removal, so a correction to a row that the same patch removes still finds its
  // row; the corrected row is then dropped.
  for (const json::Value& change : cells) LUMARO_CHECK(correct(change, specification, version_id, rows));
  std::erase_if(rows, [&](const Row& row) { return gone.contains(row.id); });

  for (const json::Value& added : inserted) {
    lumaro::data::parsing::Record record = LUMARO_TRY(inserted_record(specification.columns, added));
    // Each inserted row is interpreted in a call of its own with a fresh id, in the argument where
    // `append_rows` passes its asset id.
    core::Result<std::vector<Row>> read = lumaro::data::parsing::interpret(specification, {std::move(record)}, id());
    if (!read) return std::unexpected(model::math_error(std::move(read).error()));
    for (Row& row : *read) rows.push_back(std::move(row));
  }
  return {};
}

// Matches each destination column to one incoming field, reorders the records to suit and
// interprets them under the destination's specification. The payload's own specification serves to
// check that the mapped columns read alike.
app::Status append_rows(const Snapshot& snapshot, const json::Value& payload, const Specification& specification,
                        std::vector<Row>& rows, std::vector<json::Value>& sources, Prepared& prepared) {
  const json::Value* confirmed = member(payload, "mappingConfirmed");
  if (confirmed == nullptr || !confirmed->is_boolean() || !confirmed->get<bool>())
    return std::unexpected(invalid_request("Confirm the append column mapping."));
  ParsedTable incoming = LUMARO_TRY(parsed(snapshot, payload, never));
  const json::Value* mapping = member(payload, "columnMapping");
  if (mapping == nullptr || !mapping->is_object())
    return std::unexpected(invalid_request("Map each destination column to a source field."));
  const json::Value* given = member(payload, "specification");
  json::Result<Specification> read = json::from_value<Specification>(given != nullptr ? *given : json::Value());
  if (!read) return std::unexpected(invalid_data());
  if (core::Result<void> valid = Specification::validate(*read); !valid)
    return std::unexpected(model::math_error(std::move(valid).error()));
  const Specification& source = *read;

  std::vector<std::size_t> positions;
  // Source fields already taken, so that two destination columns cannot share one.
  std::set<std::size_t> used;
  for (const Column& column : specification.columns) {
    const json::Value* entry = member(*mapping, column.id);
    // The sign is tested before the unsigned read below, since a negative number converted to
    // unsigned would become a huge position.
    if (entry == nullptr || !entry->is_number_integer() || (entry->is_number_integer() && !entry->is_number_unsigned() &&
                                                             entry->get<std::int64_t>() < 0))
      return std::unexpected(invalid_request("Map every destination column."));
    const std::uint64_t p = entry->get<std::uint64_t>();
    if (p >= source.columns.size()) return std::unexpected(invalid_request("Map an existing source field."));
    if (used.contains(p) || !same_reading(source.columns[p], column))
      return std::unexpected(invalid_request(
          "Match each column's reviewed type, unit, token rules and category meanings before appending."));
    used.insert(p);
    positions.push_back(p);
  }
  // Positions are distinct, so equal counts mean no incoming field is dropped silently: three
  // mapped columns accept a file with three headers and refuse one with four.
  if (used.size() != incoming.table.headers.size())
    return std::unexpected(invalid_request("Map every incoming field; extra columns require structural Review."));

  std::vector<lumaro::data::parsing::Record> remapped;
  remapped.reserve(incoming.table.records.size());
  for (const lumaro::data::parsing::Record& record : incoming.table.records) {
    lumaro::data::parsing::Record fields;
    // Puts the fields in destination order: with positions {2, 0, 1}, a record [a, b, c] becomes
    // [c, a, b]. A record too short for a mapped position refuses the append.
    for (std::size_t p : positions) {
      if (p >= record.size()) return std::unexpected(invalid_request("The mapping references an absent field."));
      fields.push_back(record[p]);
    }
    remapped.push_back(std::move(fields));
  }
  // Called after the mapping and record checks, so a refusal there returns before the original is
  // saved into `prepared`.
  const std::string asset = LUMARO_TRY(save_original(snapshot, payload, prepared));
  core::Result<std::vector<Row>> added = lumaro::data::parsing::interpret(specification, remapped, asset);
  if (!added) return std::unexpected(model::math_error(std::move(added).error()));
  for (Row& row : *added) {
    // Replaces the id given by `interpret` with a fresh one for each appended row.
    row.id = id();
    row.origin["assetId"] = asset;
    for (std::size_t c = 0; c < specification.columns.size(); ++c) {
      const auto cell = row.cells.find(specification.columns[c].id);
      if (cell == row.cells.end()) continue;
      cell->second.origin["assetId"] = asset;
      // Records the position in the incoming file, not in the remapped record: with positions {2,
      // 0, 1}, the first destination column gets field 2. Without this the origin would point at
      // the wrong field of the original.
      cell->second.origin["field"] = positions[c];
    }
    rows.push_back(std::move(row));
  }
  // Added once per append, after the rows are in place.
  sources.push_back(asset_source(asset));
  return {};
}

}  // namespace lumaro::foundation::data
