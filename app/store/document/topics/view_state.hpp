// What the algebra and geometry view states share: one JSON object per
// notebook holding a `generation`, a `selection` and the screen's drafts,
// merged from patches and stored as compact JSON text with every object's keys
// in ascending order.
//
// Each topic checks its own selection; the steps around that check (reading
// the state, dropping a patch that is not newer, copying size-limited drafts
// and writing the state back) are the same and live here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/document.hpp"
#include "app/model/error.hpp"
#include "app/store/records.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::view_state {

// What a view setter did with a patch it accepted: wrote the merged state, or
// dropped the whole patch as not newer than the stored one. A dropped save
// changes nothing, the notebook's revision included.
enum class Saved : bool { Dropped, Written };

// The stored state read by `sql` (one text column, the notebook as ?1), or
// {"generation": 0, "selection": null} without a row.
app::Result<json::Value> read(base::Connection& connection, std::string_view sql, std::string_view notebook_id);

// The same for the investigation topics' views, whose default is
// {"generation": 0, "items": {}}.
app::Result<json::Value> read_topic(base::Connection& connection, std::string_view sql, std::string_view notebook_id);

// The value of a JSON integer from 0 to 2^64 - 1 (one written with a fraction
// or an exponent is not an integer), else none; none for null too.
std::optional<std::uint64_t> whole_number(const json::Value* value);

// The generation test. A patch whose `generation` is a non-negative integer
// not above the state's (a state without such a generation counts as 0) is to
// be dropped: answers false and leaves `state` alone. A newer one raises the
// state's generation; a patch without a usable generation passes unchanged.
// `state` must be an object.
bool take_generation(const json::Value& patch, json::Value& state);

// Copies each of `keys` the patch holds into the state, in the order given;
// a value whose compact JSON text is longer than 32,768 bytes fails with
// "invalid_request" and `too_large`.
app::Status copy_drafts(const json::Value& patch, json::Value& state, std::initializer_list<std::string_view> keys,
                        std::string_view too_large);

// Writes the state with `sql` (?1 the notebook, ?2 the text).
app::Status write(base::Connection& connection, std::string_view sql, std::string_view notebook_id,
                  const json::Value& state);

// Whether a member of a stored group or construction (an item reference, as
// an object or a two-element array) names `item_id`; a member that reads as
// neither names nothing.
bool names_item(const json::Value& reference, std::string_view item_id);

// Whether a stored group or construction version lists `item_id` among its
// `members`.
bool lists_member(const json::Value& version, std::string_view item_id);

// The string member `key` of an object, or null (absent, not a string, or not
// an object at all).
const std::string* text_member(const json::Value& object, std::string_view key);

// A refused selection: "invalid_request" with `message`.
model::AppError refused(std::string_view message);

// How a topic checks a selection other than null against the notebook.
using SelectionCheck = app::Status (*)(base::Connection& connection, std::string_view notebook_id,
                                       const json::Value& selection);

// Saves a patch: the state `read_sql` reads (see read) unless the patch is not
// newer (take_generation); the patch's "selection", which `check` passes
// unless it is null; its drafts (copy_drafts of `keys`, refused with
// `too_large`); the state written back with `write_sql` (see write).
app::Result<Saved> save(base::Connection& connection, std::string_view notebook_id, const json::Value& patch,
                        std::string_view read_sql, std::string_view write_sql, SelectionCheck check,
                        std::initializer_list<std::string_view> keys, std::string_view too_large);

// After the document moved under the view (a reconciliation with the
// notebook's sources), a stored selection that `check` now refuses
// ("invalid_request") is set to null, so that the state the notebook records
// and later restores (redo, a copy's check) names only what the document
// lists. The rest of the state, its generation included, is kept; any other
// failure of the check is the answer.
app::Status drop_stale_selection(base::Connection& connection, std::string_view notebook_id,
                                 std::string_view read_sql, std::string_view write_sql, SelectionCheck check);

// The steps of a selection check that the topics share.
//
// The notebook's current document, refused with `none` without one.
app::Result<::lumaro::foundation::Document> current_document(base::Connection& connection,
                                                             std::string_view notebook_id, std::string_view none);

// One reference of the document that a selection names, and its stored version.
template <class Ref>
struct Selected {
  const Ref* ref;
  json::Value version;
};

// The first of `refs` whose id (its member `id`) is the selection's text
// member `key`, with its version read from `table`; refused with `unlisted`
// when none is.
template <class Ref>
app::Result<Selected<Ref>> selected(base::Connection& connection, std::string_view notebook_id,
                                    const json::Value& selection, std::string_view key, const std::vector<Ref>& refs,
                                    std::string Ref::*id, Table table, std::string_view unlisted) {
  const std::string* wanted = text_member(selection, key);
  const auto found = wanted == nullptr ? refs.end()
                                       : std::find_if(refs.begin(), refs.end(), [&](const Ref& ref) { return ref.*id == *wanted; });
  if (found == refs.end()) return std::unexpected(refused(unlisted));
  json::Value version = LUMARO_TRY(v3::object<json::Value>(connection, table, notebook_id, found->version_id));
  return Selected<Ref>{&*found, std::move(version)};
}

// A selection's text member `key`, when it has one, must name a member that
// `version` lists (see lists_member); refused with `unlisted` otherwise.
app::Status selected_member(const json::Value& version, const json::Value& selection, std::string_view key,
                            std::string_view unlisted);

}  // namespace lumaro::store::view_state
