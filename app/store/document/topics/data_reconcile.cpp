/*
 * Walks from a data item to its context, from there to the dataset version and that version's
 * dependency record, then asks the source check about each recorded source. The lists are changed
 * in memory first, and rows are written only when at least one source was newly withdrawn, so a
 * second run over the same sources adds no versions.
 */
#include "app/store/document/topics/data_reconcile.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/records/data/records.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::data {

using lumaro::foundation::data::DataContext;
using lumaro::foundation::data::DataVersion;

app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id,
                                   lumaro::foundation::Item& item, foundation::SourceCheck& sources) {
  if (!lumaro::foundation::data::is_data(item)) return false;
  if (!item.context_version_id) return std::unexpected(model::AppError("invalid_request", "Missing Data context."));
  DataContext context =
      LUMARO_TRY(v3::object<DataContext>(connection, Table::DataContexts, notebook_id, *item.context_version_id));
  const DataVersion version =
      LUMARO_TRY(v3::object<DataVersion>(connection, Table::DataVersions, notebook_id, context.dataset_version_id));
  const json::Value record =
      LUMARO_TRY(v3::object<json::Value>(connection, Table::DataSourceDependencies, notebook_id, version.id));
  const json::Value* listed = json::member(record, "sources");
  bool withdrawn = false;
  // A record without a "sources" array names nothing to withdraw, and the item keeps its version.
  if (listed != nullptr && listed->is_array())
    for (const json::Value& reference : *listed) {
      if (LUMARO_TRY(sources.valid(reference))) continue;
      // The search covers references appended earlier in this loop too, so a source recorded twice
      // is withdrawn once.
      const bool known = std::any_of(context.inactive_value_sources.begin(), context.inactive_value_sources.end(),
                                     [&](const json::Value& held) { return json::equal(held, reference); });
      if (known) continue;
      context.inactive_value_sources.push_back(reference);
      withdrawn = true;
    }
  if (!withdrawn) return false;
  // Each parent link takes the old id before the new one overwrites it; swapped, a version would
  // name itself as its parent.
  context.parent_id = context.id;
  context.id = store::id();
  item.parent_version_id = item.id;
  item.id = store::id();
  item.context_version_id = context.id;
  LUMARO_CHECK(insert(connection, Records::Contexts, notebook_id, context.id, json::to_text(context)));
  LUMARO_CHECK(foundation::insert(connection, notebook_id, item.id, item));
  return true;
}

}  // namespace lumaro::store::data
