/*
 * Holds the steps that view saves share: read a notebook's JSON state or a default, test the
 * generation, merge selection and drafts, and write the state back. The caller supplies the SQL
 * and the selection check, so nothing here knows which topic it serves. Merging happens on an
 * in-memory copy and the write comes last, so a failed step leaves the stored state untouched. The
 * smaller helpers answer questions about selections and member lists for those checks.
 */
#include "app/store/document/topics/view_state.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "app/base/connection.hpp"
#include "app/foundation/document.hpp"
#include "app/model/refs.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::view_state {
namespace {

// Bytes of compact JSON text, applied to each draft key separately.
constexpr std::size_t kDraftLimit = 32768;

using json::member;

app::Result<json::Value> read_or(base::Connection& connection, std::string_view sql, std::string_view notebook_id,
                                 json::Value none) {
  // Kept: the projection reads every view each time a notebook is shown.
  const std::optional<std::string> data = LUMARO_TRY(optional_row(
      connection.query_row_kept(sql, notebook_id, [](const base::Row& row) { return row.get<std::string>(0); })));
  if (!data) return none;
  // The text is parsed but its shape is not checked, which is why save and drop_stale_selection
  // test for an object themselves.
  return read_json_value(*data);
}

}  // namespace

std::optional<std::uint64_t> whole_number(const json::Value* value) {
  if (value == nullptr) return std::nullopt;
  // Unsigned goes first because values above 2^63 - 1 do not fit the signed read below.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  // Covers numbers held as signed, such as one built from an int: 5 gives 5, -1 gives none.
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  return std::nullopt;
}

app::Result<json::Value> read(base::Connection& connection, std::string_view sql, std::string_view notebook_id) {
  return read_or(connection, sql, notebook_id, json::Value{{"generation", 0}, {"selection", nullptr}});
}

app::Result<json::Value> read_topic(base::Connection& connection, std::string_view sql, std::string_view notebook_id) {
  return read_or(connection, sql, notebook_id, json::Value{{"generation", 0}, {"items", json::Value::object()}});
}

bool take_generation(const json::Value& patch, json::Value& state) {
  const std::optional<std::uint64_t> given = whole_number(member(patch, "generation"));
  // Such a patch is merged with the stored number kept, so a caller that needs ordering must
  // demand a generation first, as the topics' set_view does.
  if (!given) return true;
  // An equal number is dropped as well. Since a state without a row counts as 0, the first
  // numbered save must carry at least 1.
  if (*given <= whole_number(member(state, "generation")).value_or(0)) return false;
  state["generation"] = *given;
  return true;
}

app::Status copy_drafts(const json::Value& patch, json::Value& state, std::initializer_list<std::string_view> keys,
                        std::string_view too_large) {
  for (const std::string_view key : keys) {
    const json::Value* value = member(patch, key);
    // An absent key keeps its stored draft.
    if (value == nullptr) continue;
    // Keys earlier in the list are already copied when a later one is refused, so the caller must
    // discard the state on failure.
    if (json::write(*value).size() > kDraftLimit) {
      return std::unexpected(model::AppError("invalid_request", std::string(too_large)));
    }
    state[std::string(key)] = *value;
  }
  return {};
}

app::Status write(base::Connection& connection, std::string_view sql, std::string_view notebook_id,
                  const json::Value& state) {
  const std::string data = json::write(state);
  LUMARO_CHECK(connection.execute_kept(sql, {notebook_id, data}));
  return {};
}

bool names_item(const json::Value& reference, std::string_view item_id) {
  const json::Result<::lumaro::foundation::ItemRef> ref = json::from_value<::lumaro::foundation::ItemRef>(reference);
  // Only the item id is compared, so a reference to another version of the same item still
  // matches.
  return ref && ref->item_id == item_id;
}

bool lists_member(const json::Value& version, std::string_view item_id) {
  if (!version.is_object()) return false;
  const auto members = version.find("members");
  if (members == version.end() || !members->is_array()) return false;
  for (const json::Value& ref : *members) {
    if (names_item(ref, item_id)) return true;
  }
  return false;
}

// The pointer refers into the object and is good only while that object lives and the member stays
// unchanged.
const std::string* text_member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

model::AppError refused(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }

app::Result<Saved> save(base::Connection& connection, std::string_view notebook_id, const json::Value& patch,
                        std::string_view read_sql, std::string_view write_sql, SelectionCheck check,
                        std::initializer_list<std::string_view> keys, std::string_view too_large) {
  json::Value state = LUMARO_TRY(read(connection, read_sql, notebook_id));
  if (!state.is_object()) return std::unexpected(invalid_data());
  // Dropping comes before the selection check, so a stale patch naming an item that is gone still
  // succeeds.
  if (!take_generation(patch, state)) return Saved::Dropped;
  // An absent selection keeps the stored one, while an explicit null clears it without calling the
  // check. The test also guards the lookup below, as a constant object must already hold the key
  // it is indexed with.
  if (patch.is_object() && patch.contains("selection")) {
    const json::Value& selection = patch["selection"];
    if (!selection.is_null()) LUMARO_CHECK(check(connection, notebook_id, selection));
    state["selection"] = selection;
  }
  LUMARO_CHECK(copy_drafts(patch, state, keys, too_large));
  LUMARO_CHECK(write(connection, write_sql, notebook_id, state));
  return Saved::Written;
}

app::Status drop_stale_selection(base::Connection& connection, std::string_view notebook_id,
                                 std::string_view read_sql, std::string_view write_sql, SelectionCheck check) {
  json::Value state = LUMARO_TRY(read(connection, read_sql, notebook_id));
  // The presence test precedes the indexing, which would otherwise add a null member to the state.
  if (!state.is_object() || !state.contains("selection") || state["selection"].is_null()) return {};
  const app::Status checked = check(connection, notebook_id, state["selection"]);
  if (checked) return {};
  // Only this code means that the selection no longer fits. Another failure, such as a failed
  // read, says nothing about the selection and must not erase it.
  if (checked.error().code != "invalid_request") return std::unexpected(checked.error());
  state["selection"] = nullptr;
  // The generation stays, so with 7 stored a screen's next save numbered 8 is still accepted.
  return write(connection, write_sql, notebook_id, state);
}

app::Result<::lumaro::foundation::Document> current_document(base::Connection& connection,
                                                             std::string_view notebook_id, std::string_view none) {
  const std::optional<std::string> head = LUMARO_TRY(store::foundation::head(connection, notebook_id));
  if (!head) return std::unexpected(refused(none));
  return v3::object<::lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *head);
}

app::Status selected_member(const json::Value& version, const json::Value& selection, std::string_view key,
                            std::string_view unlisted) {
  const std::string* named = text_member(selection, key);
  // A key that is absent or not a string passes, because text_member answers null for both; a
  // caller that requires the member must test for it separately.
  if (named != nullptr && !lists_member(version, *named)) return std::unexpected(refused(unlisted));
  return {};
}

}  // namespace lumaro::store::view_state
