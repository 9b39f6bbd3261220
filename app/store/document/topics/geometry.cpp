#include "app/store/document/topics/geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/foundation/document.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::geometry {
namespace {

constexpr std::uint32_t kVersion = 9;

// Rows are only inserted; a version is always looked up with its notebook, so
// the notebook index serves every read.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS geometry_constructions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL "
    "REFERENCES notebooks(id),data TEXT NOT NULL); CREATE INDEX IF NOT EXISTS geometry_constructions_book ON "
    "geometry_constructions(notebook_id); CREATE TABLE IF NOT EXISTS geometry_view_state(notebook_id TEXT PRIMARY KEY "
    "REFERENCES notebooks(id),data TEXT NOT NULL); PRAGMA user_version=9; COMMIT;";

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

namespace {

constexpr std::string_view kView = "SELECT data FROM geometry_view_state WHERE notebook_id=?1";
constexpr std::string_view kWriteView =
    "INSERT INTO geometry_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";

using view_state::refused;
using view_state::text_member;

// A selection other than null, checked against the current document: the
// first construction it names and, when an object is named, that
// construction's members.
app::Status check_selection(base::Connection& connection, std::string_view notebook_id, const json::Value& selection) {
  const std::optional<std::string> head = LUMARO_TRY(foundation::head(connection, notebook_id));
  if (!head) return std::unexpected(refused("Open a mathematical document."));
  const lumaro::foundation::Document document =
      LUMARO_TRY(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *head));

  const std::string* construction_id = text_member(selection, "constructionId");
  const lumaro::foundation::ConstructionRef* named = nullptr;
  for (const lumaro::foundation::ConstructionRef& ref : document.constructions) {
    if (construction_id != nullptr && ref.construction_id == *construction_id) {
      named = &ref;
      break;
    }
  }
  if (named == nullptr) return std::unexpected(refused("Choose an active construction."));
  const json::Value version =
      LUMARO_TRY(v3::object<json::Value>(connection, Table::GeometryConstructions, notebook_id, named->version_id));

  if (const std::string* object_id = text_member(selection, "objectId")) {
    if (!view_state::lists_member(version, *object_id)) return std::unexpected(refused("Select an object in this construction."));
  }
  return {};
}

}  // namespace

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read(connection, kView, notebook_id);
}

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch) {
  json::Value state = LUMARO_TRY(view(connection, notebook_id));
  if (!state.is_object()) return std::unexpected(invalid_data());
  if (!view_state::take_generation(patch, state)) return view_state::Saved::Dropped;
  if (patch.is_object() && patch.contains("selection")) {
    const json::Value& selection = patch["selection"];
    if (!selection.is_null()) LUMARO_CHECK(check_selection(connection, notebook_id, selection));
    state["selection"] = selection;
  }
  LUMARO_CHECK(view_state::copy_drafts(patch, state,
                                       {"functionDraft", "constructionDraft", "inputDraft", "operationDraft", "lens",
                                        "compare", "bounds", "tableRows", "scrollTop"},
                                       "Keep each view draft within 32 KiB."));
  LUMARO_CHECK(view_state::write(connection, kWriteView, notebook_id, state));
  return view_state::Saved::Written;
}

}  // namespace lumaro::store::geometry
