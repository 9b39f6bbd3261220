/*
 * Loads item versions and evidence records of one notebook by id. Both list reads go through the
 * shared `resolved` template, which calls a single-record read for each entry and hands back the
 * first error.
 */
#include "app/store/document/references.hpp"

#include "app/store/records.hpp"

namespace lumaro::store::foundation {

app::Result<lumaro::foundation::Item> item_version(base::Connection& connection, std::string_view notebook_id,
                                                   std::string_view version_id) {
  return v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, version_id);
}

app::Result<std::vector<lumaro::foundation::Item>> item_versions(
    base::Connection& connection, std::string_view notebook_id,
    const std::vector<lumaro::foundation::ItemRef>& references) {
  // Nothing is merged: a version named twice is read twice and gives two records, so result i
  // belongs to reference i.
  return resolved(references, [&](const lumaro::foundation::ItemRef& reference) {
    return item_version(connection, notebook_id, reference.version_id);
  });
}

app::Result<std::vector<json::Value>> evidence_records(base::Connection& connection, std::string_view notebook_id,
                                                       const std::vector<std::string>& ids) {
  return resolved(ids, [&](const std::string& id) {
    return v3::object<json::Value>(connection, Table::MathEvidence, notebook_id, id);
  });
}

}  // namespace lumaro::store::foundation
