// The member tables of rows and cells, and the cell's short positional form.
#include "core/data/model/row.hpp"

namespace lumaro::data::model {

// Describes cells and rows to the JSON layer through member tables, and compares and writes them.
// A cell's reading and writing all go through its one table, with a short array first padded to
// full length, while a row relies on the generic codec. Equality covers provenance as well as
// values, using `json::equal` for the parts held as raw JSON.
const json::Record& Cell::record() {
  static const json::Field fields[] = {
      json::field<&Cell::rawText>("rawText"), json::field<&Cell::value>("value"),
      json::field<&Cell::origin>("origin"),
      json::field<&Cell::requiredSources>("requiredSources", json::Presence::Defaulted)};
  static const json::Record record{"Cell", fields, json::Unknown::Refuse};
  return record;
}

void Cell::json_text(std::string& out) const { json::write_record_text(out, record(), this); }

json::Value Cell::json_value() const { return json::record_value(record(), this); }

json::Status Cell::json_read(const json::Value& value, Cell& into) {
  if (value.is_array() && value.size() == 3) {
    // The list of required sources may be left out of the positional form.
    json::Value full = value;
    // The empty list lands in fourth place, where the table lists `requiredSources`. The padding
    // is done on a copy because the input is const; other shapes go to the reader unchanged.
    full.push_back(json::Value::array());
    return json::read_record(record(), &into, full);
  }
  return json::read_record(record(), &into, value);
}

bool operator==(const Cell& a, const Cell& b) {
  // Sizes are compared first, so the loop below can index both lists by one counter. Order
  // matters: the same sources listed differently make unequal cells.
  if (a.rawText != b.rawText || a.value != b.value || !json::equal(a.origin, b.origin) ||
      a.requiredSources.size() != b.requiredSources.size())
    return false;
  for (std::size_t i = 0; i < a.requiredSources.size(); ++i)
    if (!json::equal(a.requiredSources[i], b.requiredSources[i])) return false;
  return true;
}

const json::Record& Row::json_record() {
  static const json::Field fields[] = {json::field<&Row::id>("id"), json::field<&Row::cells>("cells"),
                                       json::field<&Row::origin>("origin")};
  static const json::Record record{"Row", fields, json::Unknown::Refuse};
  return record;
}

bool operator==(const Row& a, const Row& b) {
  return a.id == b.id && a.cells == b.cells && json::equal(a.origin, b.origin);
}

void write_rows(std::string& out, std::span<const Row> rows) {
  out.push_back('[');
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The comma goes before every row but the first, so an empty list gives "[]".
    if (i) out.push_back(',');
    json::Codec<Row>::text(out, rows[i]);
  }
  out.push_back(']');
}

}  // namespace lumaro::data::model
