// Small tables for the tests of the data operations: one dataset description
// with a column of each kind, rows written as short cell texts, and readers
// of the numbers in a result.
//
// Cell texts: "" a blank missing value, "!" an invalid number reading,
// "c:<id>" a category, "b:true" or "b:false" a truth value, "t:<text>" a
// text, anything else number text.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/operations/summary.hpp"
#include "core/data/parsing/number_text.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::data::testing {

// x and y numeric (x in cm), g categorical with the levels a, b and c, f
// Boolean, t text.
inline Specification table_spec() {
  Specification s;
  s.kind = "dataInvestigation";
  s.name = "Table";
  Column x{.id = "x", .name = "Height", .kind = ColumnKind::Numeric, .unitLabel = "cm"};
  Column y{.id = "y", .name = "Weight", .kind = ColumnKind::Numeric};
  Column g{.id = "g", .name = "Group", .kind = ColumnKind::Categorical};
  g.categoryLevels = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  Column f{.id = "f", .name = "Flag", .kind = ColumnKind::Boolean};
  Column t{.id = "t", .name = "Note", .kind = ColumnKind::Text};
  s.columns = {x, y, g, f, t};
  return s;
}

inline CellValue cell_of(std::string_view text) {
  if (text.empty()) return CellValue::missing("blank");
  if (text == "!") return CellValue::invalid("invalid_number");
  if (text.starts_with("c:")) return CellValue::categorical(std::string(text.substr(2)));
  if (text == "b:true" || text == "b:false") return CellValue::boolean(text == "b:true");
  if (text.starts_with("t:")) return CellValue::text(std::string(text.substr(2)));
  auto number = parsing::parse_number(text, ".");
  EXPECT_TRUE(number.has_value()) << text;
  return number ? CellValue::numeric(*number) : CellValue::invalid("invalid_number");
}

// A row of the table: the named cells as given, every other column missing.
inline Row table_row(std::string id, std::initializer_list<std::pair<std::string_view, std::string_view>> cells) {
  Row r;
  r.id = std::move(id);
  r.origin = nullptr;
  for (const Column& c : table_spec().columns) r.cells.emplace(c.id, Cell{"", CellValue::missing("blank"), nullptr, {}});
  for (const auto& [column, text] : cells) {
    Cell& cell = r.cells.at(std::string(column));
    cell.rawText = std::string(text);
    cell.value = cell_of(text);
  }
  return r;
}

// Rows r0, r1, ... with the texts in column `column`.
inline std::vector<Row> column_rows(std::string_view column, const std::vector<std::string>& texts) {
  std::vector<Row> out;
  for (std::size_t i = 0; i < texts.size(); ++i) out.push_back(table_row("r" + std::to_string(i), {{column, texts[i]}}));
  return out;
}

// Every row selected, with the counts record of a calculation without a filter.
inline operations::Selected select_all(const std::vector<Row>& rows) {
  operations::Selected s;
  for (const Row& r : rows) s.rows.push_back(&r);
  s.counts = {{"totalRows", rows.size()}, {"filterIncluded", rows.size()}, {"filterFalse", 0}, {"filterUnknown", 0}};
  return s;
}

// The number text of a Number written in a result ("7/4"), "null" for null,
// "?" for anything else.
inline std::string N(const json::Value& value) {
  if (value.is_null()) return "null";
  auto number = json::from_value<Number>(value);
  return number ? number->text() : "?";
}

// The number texts of an array of Numbers.
inline std::vector<std::string> Ns(const json::Value& list) {
  std::vector<std::string> out;
  for (const json::Value& v : list) out.push_back(N(v));
  return out;
}

inline const Column& column_of(const Specification& s, std::string_view id) {
  return **Specification::column(s, id);
}

}  // namespace lumaro::data::testing
