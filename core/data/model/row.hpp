// One observation of a dataset: a Row holds one Cell per column of its
// dataset description, keyed by the column's identity, with the row's own identity
// and origin. A Cell keeps side by side the text its source gave, the typed
// value read from it, where it came from and which sources it depends on.
//
// Rows are plain values: copying one copies every cell, value and provenance.
// The engine never interprets an origin or a required source; it keeps,
// copies and writes them unchanged.
//
// JSON: a row is {"id", "cells", "origin"} and a cell {"rawText", "value",
// "origin", "requiredSources"}, every member always written; the compact text
// keeps that order, a JSON value the byte order of the keys. Reading refuses a
// missing or foreign member; a cell may leave out "requiredSources" (an empty
// list). The positional forms are read too: three elements for a row, three or
// four for a cell.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/data/model/cell_value.hpp"
#include "core/data/model/text_map.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::data::model {

struct Cell {
  std::string rawText;
  CellValue value;
  json::Value origin;
  std::vector<json::Value> requiredSources;

  // The member table (not json_record: a cell reads its short positional
  // form by hand).
  static const json::Record& record();
  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Cell& into);
  friend bool operator==(const Cell& a, const Cell& b);
};

struct Row {
  std::string id;
  TextMap<Cell> cells;
  json::Value origin;

  static const json::Record& json_record();
  friend bool operator==(const Row& a, const Row& b);
};

// The rows of a dataset version by chunk identity ("localChunks" of a captured
// case).
using RowLists = TextMap<std::vector<Row>>;

// The compact text of a list of rows: one JSON array, rows in list order.
void write_rows(std::string& out, std::span<const Row> rows);

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::Cell;
using model::Row;
}  // namespace lumaro::data
