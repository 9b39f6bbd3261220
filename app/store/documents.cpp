/*
 * Builds the JSON picture of a notebook's current mathematical document for its page. Control
 * starts at the head row, which names the document; that record then supplies the item references
 * and step ids that the later reads follow. The stored view state is read beside it and decides
 * which item is selected and which item view goes with it. Items concluded by logic steps are
 * gathered before the list is built, so they can be left out of it. A notebook without a document
 * answers null.
 */
#include "app/store/documents.hpp"

#include <set>
#include <string>

#include "app/base/connection.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "app/store/records.hpp"
#include "core/result.hpp"

namespace lumaro::store::foundation {
namespace {

model::AppError unavailable() { return model::AppError("unknown_command", "This notebook command is unavailable."); }

// Bounds the item records read for one projection as well as the length of the list.
constexpr std::size_t kListed = 50;
constexpr std::size_t kSummaryCharacters = 160;
constexpr std::string_view kMathView = "SELECT data FROM math_view_state WHERE notebook_id=?1";

// The first `count` characters (Unicode scalar values) of a UTF-8 text.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted and a cut
    // never splits one. With count 2, "aéb" (bytes 61 C3 A9 62) counts at 0 and 1, skips 2 and is
    // cut at 3, giving "aé".
    if ((static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) continue;
    // Tested before counting, so a text of exactly `count` characters reaches the end of the loop
    // and comes back whole.
    if (seen == count) return text.substr(0, at);
    ++seen;
  }
  return text;
}

json::Value summary(const lumaro::foundation::Item& item) {
  json::Value out = json::Value::object();
  out["authoredText"] = first_characters(item.authored_text, kSummaryCharacters);
  out["contextVersionId"] = item.context_version_id ? json::Value(*item.context_version_id) : json::Value(nullptr);
  // These three defaults stand when the item has no meaning, or when its meaning lacks the member;
  // the page then still finds every key.
  out["family"] = nullptr;
  out["functionDomain"] = nullptr;
  out["kind"] = "text";
  if (item.meaning && item.meaning->is_object()) {
    const json::Value& meaning = *item.meaning;
    if (meaning.contains("family")) out["family"] = meaning["family"];
    if (meaning.contains("payload") && meaning["payload"].is_object()) {
      const json::Value& payload = meaning["payload"];
      if (payload.contains("kind") && payload["kind"].is_string()) {
        out["kind"] = payload["kind"];
        // A domain is passed on for this kind alone; with another kind the member stays null even
        // if the payload has one.
        if (payload["kind"] == "functionSpec" && payload.contains("domain")) out["functionDomain"] = payload["domain"];
      }
    }
  }
  out["itemId"] = item.item_id;
  out["scopeId"] = item.scope_id;
  out["versionId"] = item.id;
  return out;
}

// Lines concluded by logic steps are shown inside their proofs, not listed.
app::Result<std::set<std::string>> concluded_by_logic(base::Connection& connection, std::string_view notebook_id,
                                                      const lumaro::foundation::Document& document) {
  std::set<std::string> concluded;
  for (const std::string& step_id : document.working_step_ids) {
    app::Result<lumaro::foundation::Step> step =
        v3::object<lumaro::foundation::Step>(connection, Table::MathSteps, notebook_id, step_id);
    // A step that cannot be read is passed over like one without logic: it does not fail the call,
    // and it hides no item.
    if (!step || !step->logic) continue;
    const json::Value& conclusion = step->conclusion;
    // The order of these tests matters: indexing a const JSON object by an absent key is
    // undefined, so each `contains` must come before its `[]`.
    if (conclusion.is_object() && conclusion.contains("ref") && conclusion["ref"].is_object() &&
        conclusion["ref"].contains("itemId") && conclusion["ref"]["itemId"].is_string())
      concluded.insert(conclusion["ref"]["itemId"].get<std::string>());
  }
  return concluded;
}

}  // namespace

app::Result<std::optional<std::string>> head(base::Connection& connection, std::string_view notebook_id) {
  auto found = connection.query_row_kept("SELECT document_id FROM math_document_heads WHERE notebook_id=?1", notebook_id,
                                    [](const base::Row& row) { return row.get<std::optional<std::string>>(0); });
  if (found) return std::move(*found);
  // No row and a row holding NULL both answer none; other database errors are passed on.
  if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::nullopt;
  return std::unexpected(model::AppError(std::move(found).error()));
}

app::Result<json::Value> projection(base::Connection& connection, std::string_view notebook_id) {
  const std::optional<std::string> document_id = LUMARO_TRY(head(connection, notebook_id));
  if (!document_id) return json::Value(nullptr);
  const lumaro::foundation::Document document =
      LUMARO_TRY(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *document_id));
  // The topic parts of the projection come with their topics' stores; a
  // document that already holds topic records is not shown without them.
  if (!document.constructions.empty() || !document.algebra_scopes.empty() || !document.algebra_systems.empty() ||
      !document.proofs.empty())
    return std::unexpected(unavailable());

  const std::optional<std::string> stored = LUMARO_TRY(optional_row(
      connection.query_row(kMathView, notebook_id, [](const base::Row& row) { return row.get<std::string>(0); })));
  // Without a stored row the view state is an empty object, so the lookups below find nothing and
  // the defaults apply.
  const json::Value view_state = stored ? LUMARO_TRY(read_json_value(*stored)) : json::Value::object();

  const std::set<std::string> hidden = LUMARO_TRY(concluded_by_logic(connection, notebook_id, document));
  json::Value items = json::Value::array();
  for (const lumaro::foundation::ItemRef& ref : document.items) {
    // Counts the items listed, not the positions visited: a hidden item is skipped before its
    // record is read and takes no place.
    if (items.size() == kListed) break;
    if (hidden.contains(ref.item_id)) continue;
    items.push_back(summary(
        LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, ref.version_id))));
  }

  json::Value selected(nullptr);
  // A stored selection counts only while the document still holds that item. The search covers all
  // references, so an item beyond the listed ones can stay selected.
  if (view_state.is_object() && view_state.contains("selectedItemId") && view_state["selectedItemId"].is_string()) {
    const std::string& wanted = view_state["selectedItemId"].get_ref<const std::string&>();
    for (const lumaro::foundation::ItemRef& ref : document.items)
      if (ref.item_id == wanted) selected = wanted;
  }
  // Falls back to the document's first item; an empty document leaves the selection null.
  if (selected.is_null() && !document.items.empty()) selected = document.items.front().item_id;

  json::Value item_view(nullptr);
  const std::string view_key = selected.is_string() ? selected.get<std::string>() : std::string();
  if (view_state.is_object() && view_state.contains("items") && view_state["items"].is_object() &&
      view_state["items"].contains(view_key))
    item_view = view_state["items"][view_key];

  json::Value out = json::Value::object();
  out["document"] = document.to_value();
  // Counts the whole document, so it can exceed the list's length: 60 items give 60 here beside at
  // most 50 summaries.
  out["itemCount"] = document.items.size();
  out["itemView"] = std::move(item_view);
  out["items"] = std::move(items);
  out["nextItemCursor"] = document.items.size() > kListed ? json::Value(kListed) : json::Value(nullptr);
  out["selectedItemId"] = std::move(selected);
  out["viewState"] = view_state;
  return out;
}

}  // namespace lumaro::store::foundation
