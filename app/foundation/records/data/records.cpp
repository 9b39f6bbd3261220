#include "app/foundation/records/data/records.hpp"

#include "app/digest/digest.hpp"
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

std::string rows_text(std::span<const lumaro::data::Row> rows) {
  std::string text = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i != 0) text += ',';
    json::write(text, json::to_value(rows[i]));
  }
  text += ']';
  return text;
}

std::string chunk_id_of_text(std::string_view notebook_id, std::string_view rows) {
  // The value form written by hand: {"book":...,"rows":[...]}, which is what
  // writing the JSON value of the object gives, without building it.
  std::string text = "{\"book\":";
  json::write_string(text, notebook_id);
  text += ",\"rows\":";
  text += rows;
  text += '}';
  return digest::sha256_hex(text);
}

std::string chunk_id(std::string_view notebook_id, std::span<const lumaro::data::Row> rows) {
  return chunk_id_of_text(notebook_id, rows_text(rows));
}

json::Value asset_source(std::string_view asset_id) {
  return json::Value{{"assetId", std::string(asset_id)}, {"kind", "asset"}};
}

}  // namespace lumaro::foundation::data
