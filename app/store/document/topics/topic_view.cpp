/*
 * Merges a view payload into a notebook's stored topic state and checks item patches against
 * tables of keys. A save reads the state into memory, drops a stale payload, merges the review
 * draft and one item's patch, and writes once at the end, so an earlier refusal leaves the stored
 * row as it was. What differs by topic arrives as callbacks, bounds and messages; the key check is
 * one that a topic's patch callback can forward to.
 */
#include "app/store/document/topics/topic_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::topic_view {
namespace {

// Caps the compact text of the whole state in bytes. The draft bound limits one patch at a time,
// while entries of many items add up in the same object.
constexpr std::size_t kStateLimit = 524'288;
constexpr std::size_t kBoundedText = 128;
constexpr std::size_t kMostCalculations = 4;
constexpr std::size_t kLongestPrefix = 128;

using view_state::refused;

model::AppError invalid_data() {
  return model::AppError("invalid_data", "The notebook command or stored record is invalid.");
}

// Counts bytes, not characters: 64 two-byte UTF-8 letters fill the 128 exactly. The empty string
// passes.
bool bounded_text(const json::Value& value) {
  return value.is_string() && value.get_ref<const std::string&>().size() <= kBoundedText;
}

// Whether the value is allowed under `key`; a refusal other than the key's
// own message is answered through `error`.
bool accepts(const Key& key, const json::Value& value, const Keys& keys, std::optional<model::AppError>& error) {
  switch (key.rule) {
    case Rule::Calculations:
      // The size test comes first, so at most four elements are looked at; an empty array passes.
      return value.is_array() && value.size() <= kMostCalculations &&
             std::all_of(value.begin(), value.end(), [](const json::Value& v) { return v.is_object(); });
    case Rule::Draft:
      if (!value.is_object()) {
        error = refused("Keep draft fields in an object.");
        return false;
      }
      for (const auto& [name, text] : value.items()) {
        // The bound holds for each string alone, not for their sum. In a save, set_view also
        // limits the patch's whole compact text by the topic's own bound.
        if (!text.is_string() || text.get_ref<const std::string&>().size() > keys.draft_bound) {
          error = refused("Keep bounded draft strings.");
          return false;
        }
      }
      return true;
    case Rule::Flag: return value.is_boolean();
    case Rule::Choice:
      // The type test must stay first, since get_ref needs a value that is a string. A key with no
      // choices accepts nothing.
      return value.is_string() && std::find(key.choices.begin(), key.choices.end(),
                                            value.get_ref<const std::string&>()) != key.choices.end();
    case Rule::Bounded: return bounded_text(value);
    case Rule::Inputs:
      if (!value.is_object()) return false;
      for (const auto& [name, id] : value.items()) {
        // Only the values are bounded here; the member names are not measured.
        if (!bounded_text(id)) {
          error = refused("Use bounded input IDs.");
          return false;
        }
      }
      return true;
    // The elements themselves are not looked at, so any mix of types passes.
    case Rule::Prefix: return value.is_array() && value.size() <= kLongestPrefix;
    case Rule::ScrollTop: {
      if (!value.is_number()) return false;
      const double offset = value.get<double>();
      // The comparison alone would let positive infinity through, hence the finiteness test.
      return std::isfinite(offset) && offset >= 0;  // -0 >= 0 holds
    }
    case Rule::Selection:
      // Null is accepted before the callback runs, so the topic's selection reader is not asked
      // about it.
      if (value.is_null() || keys.selection(value)) return true;
      error = invalid_data();
      return false;
    // Null, strings, arrays and objects pass with their contents unchecked.
    case Rule::Typed: return !value.is_boolean() && !value.is_number();
  }
  return false;
}

// The first version of the current document listing `item_id`, checked to be
// of the topic.
app::Status check_item(base::Connection& connection, std::string_view notebook_id, std::string_view item_id,
                       const Topic& topic) {
  const std::optional<std::string> head = LUMARO_TRY(foundation::head(connection, notebook_id));
  if (!head) return std::unexpected(refused(topic.no_document));
  const lumaro::foundation::Document document =
      LUMARO_TRY(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *head));
  // Matches on the item's id alone; the version to load is then the one the document lists, so the
  // topic test judges the item as the current document holds it.
  const auto listed = std::find_if(document.items.begin(), document.items.end(),
                                   [&](const lumaro::foundation::ItemRef& ref) { return ref.item_id == item_id; });
  if (listed == document.items.end()) return std::unexpected(refused(topic.not_active));
  const lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, listed->version_id));
  if (!topic.belongs(item)) return std::unexpected(refused(topic.wrong_item));
  return {};
}

}  // namespace

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload, const Topic& topic) {
  json::Value state = LUMARO_TRY(topic.view(connection, notebook_id));
  // Needed before take_generation and the member writes below, which rely on an object.
  if (!state.is_object()) return std::unexpected(invalid_data());
  // take_generation lets a payload without a usable generation pass, so the demand for one is made
  // here. Both -1 and 2.0 are refused.
  if (!view_state::whole_number(json::member(payload, "generation")))
    return std::unexpected(refused("Qualify this view update with its generation."));
  // With 7 stored, payloads of 7 and 3 end here, while 8 raises the number in memory only; a
  // refusal further down still leaves 7 stored.
  if (!view_state::take_generation(payload, state)) return view_state::Saved::Dropped;

  if (const json::Value* draft = json::member(payload, "reviewDraft")) {
    // Quotes and escapes count too: a plain ten-letter string measures 12 bytes. The new draft
    // replaces the old one whole, unlike an item patch.
    if (json::write(*draft).size() > topic.draft_bound) return std::unexpected(refused(topic.review_too_large));
    state["reviewDraft"] = *draft;
  }

  if (const json::Value* patch = json::member(payload, "itemView")) {
    // The patch is checked before the item is looked up, so its refusal wins when both are wrong.
    LUMARO_CHECK(topic.validate(*patch));
    const std::string item_id(LUMARO_TRY(text(payload, "itemId")));
    LUMARO_CHECK(check_item(connection, notebook_id, item_id, topic));
    if (json::write(*patch).size() > topic.draft_bound) return std::unexpected(refused(topic.item_too_large));
    json::Value& items = state["items"];
    // Indexing a missing "items" yields null, which this turns into an empty object, as it does a
    // stored value of another type.
    if (!items.is_object()) items = json::Value::object();
    json::Value& entry = items[item_id];
    if (!entry.is_object()) entry = json::Value::object();
    if (!patch->is_object()) return std::unexpected(refused(topic.not_a_patch));
    // The merge is one level deep: {"a": 1, "b": {"x": 1}} patched with {"b": {"y": 2}} becomes
    // {"a": 1, "b": {"y": 2}}. A null member is stored as null and does not remove the key.
    for (const auto& [name, value] : patch->items()) entry[name] = value;
  }

  if (json::write(state).size() > kStateLimit) return std::unexpected(refused(topic.state_too_large));
  LUMARO_CHECK(view_state::write(connection, topic.write, notebook_id, state));
  return view_state::Saved::Written;
}

app::Status check_keys(const json::Value& patch, const Keys& keys) {
  if (!patch.is_object()) return std::unexpected(refused(keys.not_object));
  // Object members come in ascending byte order of their names.
  for (const auto& [name, value] : patch.items()) {
    // With an unknown "zoom" and a bad "lens" in one patch, "lens" is visited first and its
    // message is the answer.
    const auto key = std::find_if(keys.keys.begin(), keys.keys.end(), [&](const Key& k) { return k.name == name; });
    if (key == keys.keys.end()) return std::unexpected(refused(keys.unknown));
    std::optional<model::AppError> error;
    // An unset error means the value simply broke its rule, and the key's message serves; accepts
    // fills it when a more specific refusal applies.
    if (!accepts(*key, value, keys, error)) return std::unexpected(error ? *error : refused(key->message));
  }
  return {};
}

}  // namespace lumaro::store::topic_view
