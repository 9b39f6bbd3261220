#include "app/foundation/records/data/records.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/digest/digest.hpp"
#include "core/data/model/row.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation::data {

const json::Record& DataVersion::json_record() {
  static const json::Field fields[] = {
      json::field<&DataVersion::id>("id"),
      json::field<&DataVersion::notebook_id>("notebookId"),
      json::field<&DataVersion::dataset_id>("datasetId"),
      json::field<&DataVersion::parent_id>("parentId", json::Presence::NullWhenAbsent),
      json::field<&DataVersion::schema_hash>("schemaHash"),
      json::field<&DataVersion::chunks>("chunks"),
      json::field<&DataVersion::row_count>("rowCount"),
      json::field<&DataVersion::sources>("sources"),
  };
  static const json::Record record{"DataVersion", fields, json::Unknown::Skip, true};
  return record;
}

const json::Record& DataContext::json_record() {
  static const json::Field fields[] = {
      json::field<&DataContext::id>("id"),
      json::field<&DataContext::notebook_id>("notebookId"),
      json::field<&DataContext::parent_id>("parentId", json::Presence::NullWhenAbsent),
      json::field<&DataContext::dataset_version_id>("datasetVersionId"),
      json::field<&DataContext::inactive_value_sources>("inactiveValueSources"),
      json::field<&DataContext::profile>("profile"),
  };
  static const json::Record record{"DataContext", fields, json::Unknown::Skip, true};
  return record;
}

json::Value profile() { return json::Value{{"id", kProfileId}, {"version", 1}}; }

json::Value family() { return json::Value{{"id", kFamilyId}, {"version", 1}}; }

namespace {

// What writing a row's JSON value gives, without building it: its members and
// each cell's in ascending byte order of their keys (a cell's typed value
// alone goes through its JSON value). Thousands of rows are written at each
// acceptance of a table.
void write_row_value(std::string& out, const lumaro::data::Row& row) {
  out += "{\"cells\":{";
  bool first = true;
  for (const auto& [column, cell] : row.cells) {
    if (!first) out += ',';
    first = false;
    json::write_string(out, column);
    out += ":{\"origin\":";
    json::write(out, cell.origin);
    out += ",\"rawText\":";
    json::write_string(out, cell.rawText);
    out += ",\"requiredSources\":[";
    for (std::size_t i = 0; i < cell.requiredSources.size(); ++i) {
      if (i != 0) out += ',';
      json::write(out, cell.requiredSources[i]);
    }
    out += "],\"value\":";
    json::write(out, json::to_value(cell.value));
    out += '}';
  }
  out += "},\"id\":";
  json::write_string(out, row.id);
  out += ",\"origin\":";
  json::write(out, row.origin);
  out += '}';
}

}  // namespace

std::string rows_text(std::span<const lumaro::data::Row> rows) {
  std::string text = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) text += ',';
    write_row_value(text, rows[i]);
  }
  text += ']';
  return text;
}

std::string chunk_id_of_text(std::string_view notebook_id, std::string_view rows) {
  // The value form written by hand: {"book":...,"rows":[...]}, which is what
  // writing the JSON value of the object gives, without building it; the
  // rows' list (megabytes at an acceptance) is fed to the digest in place.
  std::string head = "{\"book\":";
  json::write_string(head, notebook_id);
  head += ",\"rows\":";
  digest::Sha256 digest;
  digest.update(head);
  digest.update(rows);
  digest.update("}");
  return digest.hex();
}

std::string chunk_id(std::string_view notebook_id, std::span<const lumaro::data::Row> rows) {
  return chunk_id_of_text(notebook_id, rows_text(rows));
}

json::Value asset_source(std::string_view asset_id) {
  return json::Value{{"assetId", std::string(asset_id)}, {"kind", "asset"}};
}

}  // namespace lumaro::foundation::data
