/*
 * Writes an item or a construction, together with the records it depends on, into one JSON view,
 * and rebuilds a snapshot from such a view. capture resolves the starting records, lets walk
 * follow their references until nothing new turns up, and writes the records found as lists beside
 * the ones the request named. restore reads those lists back and makes a document that lists them,
 * so that capture can run again on the result. The closure holds pointers to the snapshot's
 * records, so the snapshot must stay unchanged while a view is built.
 */
#include "app/foundation/geometry/operations/capture.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {
namespace {

using connected::invalid_data;
using connected::invalid_request;

// This and the next two helpers wrap a bare reference in the request object that the shared
// lookups read.
app::Result<const Item*> item_named(const Snapshot& snapshot, const json::Value& reference) {
  return item_for(snapshot, json::Value{{"item", reference}});
}

app::Result<const Construction*> construction_named(const Snapshot& snapshot, const ConstructionRef& reference) {
  return construction(snapshot, json::Value{{"constructionRef", json::to_value(reference)}});
}

app::Result<const connected::Scope*> group_named(const Snapshot& snapshot, const ScopeRef& reference) {
  return connected::scope_for(snapshot, json::Value{{"scope", json::to_value(reference)}});
}

app::Result<const Context*> group_context(const Snapshot& snapshot, const connected::Scope& scope) {
  for (const Context& context : snapshot.contexts) {
    // The version id and the group's scope id must both match; a context recorded for another
    // group is not accepted.
    if (context.id == scope.context_version_id && context.scope_id == scope.scope_id) return &context;
  }
  return invalid_request("The group context is unavailable.");
}

// The closure of everything reachable from the starting references.
struct Closure {
  std::vector<const Item*> items;
  std::vector<const Construction*> constructions;
  std::vector<const connected::Scope*> scopes;
  std::vector<const Context*> contexts;
};

// Keeps three stacks instead of recursing, and empties the items first, then constructions, then
// groups. One unit is charged per reference taken, repeats included. Take a construction with two
// plain members, started together with its group of one plain line: 1 for the construction, 2 for
// its members, 1 for the group, 1 for the line and 1 for the group's second mention make 6.
// Members come off the stack last first, so the closure's order is not the stored order.
app::Status walk(const Snapshot& snapshot, std::vector<ItemRef> item_stack, std::vector<ConstructionRef> construction_stack,
                 std::vector<ScopeRef> scope_stack, Closure& closure, algebra::Budget& budget) {
  while (!item_stack.empty() || !construction_stack.empty() || !scope_stack.empty()) {
    if (core::Result<void> charged = budget.charge(1); !charged)
      return std::unexpected(model::math_error(std::move(charged.error())));
    if (!item_stack.empty()) {
      const ItemRef reference = std::move(item_stack.back());
      item_stack.pop_back();
      // A reference already held is dropped here. This ends the walk when records refer to each
      // other, as when a function measures a construction that has a point on that same function.
      if (std::any_of(closure.items.begin(), closure.items.end(),
                      [&](const Item* held) { return held->reference() == reference; }))
        continue;
      const Item* item = LUMARO_TRY(item_named(snapshot, json::to_value(reference)));
      if (is_function(*item)) {
        scope_stack.push_back(LUMARO_TRY(function_scope(*item)));
        const std::optional<Measurement> measured = LUMARO_TRY(measurement(*item));
        if (measured) construction_stack.push_back(measured->construction_ref);
      }
      if (item->meaning) {
        // Read from the payload of whatever item has a meaning, not just from geometry items.
        if (const json::Value* function_ref = connected::present(payload_of(*item), "functionRef")) {
          json::Result<ItemRef> read = json::from_value<ItemRef>(*function_ref);
          if (!read) return invalid_data();
          item_stack.push_back(std::move(*read));
        }
      }
      closure.items.push_back(item);
    } else if (!construction_stack.empty()) {
      const ConstructionRef reference = std::move(construction_stack.back());
      construction_stack.pop_back();
      if (std::any_of(closure.constructions.begin(), closure.constructions.end(),
                      [&](const Construction* held) { return held->reference() == reference; }))
        continue;
      const Construction* found = LUMARO_TRY(construction_named(snapshot, reference));
      for (const ItemRef& member : found->members) item_stack.push_back(member);
      scope_stack.push_back(found->scope_ref);
      closure.constructions.push_back(found);
    } else {
      const ScopeRef reference = std::move(scope_stack.back());
      scope_stack.pop_back();
      if (std::any_of(closure.scopes.begin(), closure.scopes.end(),
                      [&](const connected::Scope* held) { return held->reference() == reference; }))
        continue;
      const connected::Scope* scope = LUMARO_TRY(group_named(snapshot, reference));
      const Context* context = LUMARO_TRY(group_context(snapshot, *scope));
      // Two versions of a group can share one context, which is then listed once.
      if (std::none_of(closure.contexts.begin(), closure.contexts.end(),
                       [&](const Context* held) { return held->id == context->id; }))
        closure.contexts.push_back(context);
      for (const ItemRef& member : scope->members) item_stack.push_back(member);
      closure.scopes.push_back(scope);
    }
  }
  return {};
}

template <class T>
json::Value array_of(const std::vector<const T*>& records) {
  json::Value out = json::Value::array();
  for (const T* record : records) out.push_back(record->to_value());
  return out;
}

// The value of `record`: a copy of its element in `listed` (the array_of
// `records`) when the closure holds it, which is cheaper than writing the
// record again; else written.
template <class T>
json::Value captured_value(const T& record, const std::vector<const T*>& records, const json::Value& listed) {
  // Compares addresses, not contents. A record looked up elsewhere finds no match and is written
  // out again.
  for (std::size_t at = 0; at < records.size(); ++at)
    if (records[at] == &record) return listed[at];
  return record.to_value();
}

template <class T>
app::Result<std::vector<T>> list(const json::Value& view, std::string_view key) {
  // A missing key reads as null and is refused, so an empty list has to be stored as [].
  const json::Value& stored = connected::member_or_null(view, key);
  if (!stored.is_array()) return invalid_data();
  json::Result<std::vector<T>> read = json::from_value<std::vector<T>>(stored);
  if (!read) return invalid_data();
  return std::move(*read);
}

}  // namespace

app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget) {
  const json::Value* item_ref = connected::present(payload, "item");
  const Item* item = nullptr;
  const Construction* captured = nullptr;
  ScopeRef scope_ref;
  // An item takes precedence over a construction named beside it. A function without a measurement
  // leaves the construction null, and the view then says null too.
  if (item_ref != nullptr) {
    item = LUMARO_TRY(item_named(snapshot, *item_ref));
    const std::optional<Measurement> measured = LUMARO_TRY(measurement(*item));
    if (measured) captured = LUMARO_TRY(construction_named(snapshot, measured->construction_ref));
    scope_ref = LUMARO_TRY(function_scope(*item));
  } else {
    captured = LUMARO_TRY(construction(snapshot, payload));
    scope_ref = captured->scope_ref;
  }
  const connected::Scope* scope = LUMARO_TRY(group_named(snapshot, scope_ref));
  const Context* context = LUMARO_TRY(group_context(snapshot, *scope));

  // The construction's members come first and then the group's, both in stored order. Repeats are
  // kept, unlike in the walked lists.
  json::Value members = json::Value::array();
  if (captured != nullptr) {
    for (const ItemRef& member : captured->members)
      members.push_back(LUMARO_TRY(item_named(snapshot, json::to_value(member)))->to_value());
  }
  for (const ItemRef& member : scope->members)
    members.push_back(LUMARO_TRY(connected::member(snapshot, *scope, member))->to_value());

  Closure closure;
  std::vector<ItemRef> items;
  if (item != nullptr) items.push_back(item->reference());
  std::vector<ConstructionRef> constructions;
  if (captured != nullptr) constructions.push_back(captured->reference());
  LUMARO_CHECK(walk(snapshot, std::move(items), std::move(constructions), {scope->reference()}, closure, budget));

  // A member missing from the payload is echoed as null, so the view's request has the same three
  // keys whichever of them were given.
  const auto echoed = [&](std::string_view key) {
    const json::Value& value = connected::member_or_null(payload, key);
    return value;
  };
  json::Value view = json::Value::object();
  // The lists are built before the single records, which are copied out of them, and moved into
  // the view after the last copy. Moving one earlier would leave captured_value indexing an
  // emptied array.
  json::Value listed_constructions = array_of(closure.constructions);
  json::Value listed_contexts = array_of(closure.contexts);
  json::Value listed_items = array_of(closure.items);
  json::Value listed_scopes = array_of(closure.scopes);
  view["construction"] =
      captured != nullptr ? captured_value(*captured, closure.constructions, listed_constructions) : json::Value(nullptr);
  view["context"] = captured_value(*context, closure.contexts, listed_contexts);
  view["contextVersionId"] = context->id;
  view["documentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  view["item"] = item != nullptr ? captured_value(*item, closure.items, listed_items) : json::Value(nullptr);
  view["members"] = std::move(members);
  view["request"] = json::Value{
      {"constructionRef", echoed("constructionRef")}, {"item", echoed("item")}, {"objectRef", echoed("objectRef")}};
  view["scope"] = captured_value(*scope, closure.scopes, listed_scopes);
  view["constructions"] = std::move(listed_constructions);
  view["contexts"] = std::move(listed_contexts);
  view["items"] = std::move(listed_items);
  view["scopes"] = std::move(listed_scopes);
  view["sourceRevisionId"] = snapshot.source_revision_id;
  return view;
}

std::optional<std::string> capture_members(const json::Value& payload) {
  if (!payload.is_object()) return std::nullopt;
  // Without either member, capture reads the payload itself as the construction's reference, which
  // a text of these three members would not cover. A null "constructionRef" still counts as given,
  // as it does in construction().
  if (connected::present(payload, "item") == nullptr && !payload.contains("constructionRef")) return std::nullopt;
  // The members capture looks up, in byte order.
  static constexpr std::string_view kRead[] = {"constructionRef", "item", "objectRef"};
  static_assert(std::ranges::is_sorted(kRead));
  std::string text;
  // An exception while writing gives no text instead of reaching the caller.
  try {
    json::write_members(text, payload, kRead);
  } catch (...) {
    return std::nullopt;
  }
  return text;
}

app::Result<Snapshot> restore(const json::Value& view) {
  std::vector<Item> items = LUMARO_TRY(list<Item>(view, "items"));
  std::vector<connected::Scope> scopes = LUMARO_TRY(list<connected::Scope>(view, "scopes"));
  std::vector<Construction> constructions = LUMARO_TRY(list<Construction>(view, "constructions"));
  const std::string notebook_id(LUMARO_TRY(value(connected::member_or_null(view, "scope"), "notebookId")));
  const json::Value& document_id = connected::member_or_null(view, "documentId");

  Document document;
  // A view captured without a document has null here. The rebuilt snapshot has a document all the
  // same, with "captured" as its id.
  document.id = document_id.is_string() ? document_id.get<std::string>() : "captured";
  document.notebook_id = notebook_id;
  // The references are collected while the vectors still hold their records; further down they are
  // moved into the snapshot. The document lists all the records read, including those the walk
  // reached indirectly.
  for (const Item& item : items) document.items.push_back(item.reference());
  for (const connected::Scope& scope : scopes) document.algebra_scopes.push_back(scope.reference());
  for (const Construction& construction : constructions) document.constructions.push_back(construction.reference());
  std::vector<Context> contexts = LUMARO_TRY(list<Context>(view, "contexts"));
  const json::Value& source = connected::member_or_null(view, "sourceRevisionId");

  Snapshot snapshot;
  snapshot.notebook_id = notebook_id;
  snapshot.document = std::move(document);
  snapshot.items = std::move(items);
  snapshot.contexts = std::move(contexts);
  snapshot.geometry.constructions = std::move(constructions);
  snapshot.connected.scopes = std::move(scopes);
  snapshot.draft.notebook_id = notebook_id;
  // A source revision that is not text becomes an empty string, not an error.
  snapshot.source_revision_id = source.is_string() ? source.get<std::string>() : std::string();
  snapshot.notation = "pt";
  return snapshot;
}

}  // namespace lumaro::foundation::geometry::operations
