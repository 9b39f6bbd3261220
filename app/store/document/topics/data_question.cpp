/*
 * Gathers the notebook's draft, source revision and notation into a snapshot, adds the asked item,
 * and hands snapshot and payload to the data foundation, which builds the answer. A read that
 * fails ends the call with its own error. The context check stands before the foundation call, so
 * a question recorded against another context never starts a data run.
 */
#include "app/store/document/topics/data_question.hpp"

#include <algorithm>
#include <string>

#include "app/base/connection.hpp"
#include "app/foundation/data/question.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/snapshot.hpp"
#include "app/foundation/versions.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::data {

app::Result<json::Value> question(base::Connection& connection, std::string_view notebook_id,
                                  const lumaro::foundation::ItemRef& item, std::string_view context_version_id,
                                  const std::optional<json::Value>& selection,
                                  const std::shared_ptr<std::atomic<bool>>& cancel) {
  lumaro::foundation::Snapshot snapshot;
  snapshot.notebook_id = std::string(notebook_id);
  snapshot.draft = LUMARO_TRY(v3::draft(connection, notebook_id));
  snapshot.source_revision_id = LUMARO_TRY(v3::source_id(connection, notebook_id));
  snapshot.notation = LUMARO_TRY(notation::of(connection, notebook_id));
  LUMARO_CHECK(load(connection, snapshot, item, true));
  // An item of another topic is not the data topic's to load; it is still
  // asked about here, and refused for its context below.
  const bool loaded = std::any_of(snapshot.items.begin(), snapshot.items.end(),
                                  [&](const lumaro::foundation::Item& held) { return held.id == item.version_id; });
  // The test goes by version id: another version of the same item in the snapshot does not count,
  // and the exact version asked about is then read from MathItems.
  if (!loaded)
    snapshot.items.push_back(
        LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, item.version_id)));
  const json::Value payload{{"item", json::to_value(item)}};
  const lumaro::foundation::Item* held = LUMARO_TRY(lumaro::foundation::item_for(snapshot, payload));
  // The optional is tested before it is read, so an item without a recorded context is refused
  // like one whose context differs: "c1" on the item and "c2" in the request give
  // "invalid_request".
  if (!held->context_version_id || *held->context_version_id != context_version_id)
    return std::unexpected(
        model::AppError("invalid_request", "This question does not match the data's recorded context."));
  return lumaro::foundation::data::question(snapshot, payload, selection, cancel);
}

}  // namespace lumaro::store::data
