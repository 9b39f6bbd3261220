/*
 * Collects what a construction depends on and copies it in passes that share one Maps. Groups come
 * first, since constructions need the new group versions; constructions come next, since items
 * need the new parameter ids and owners; items follow, and the member lists of the constructions
 * are redirected last, once the new item references exist. A reference that finds no entry where
 * one is required refuses the whole branch instead of leaving it pointing at a source. The
 * Prepared grows along the way and is handed out only when every pass succeeded.
 */
#include "app/foundation/geometry/branch.hpp"

#include <algorithm>
#include <map>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/operations.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::branch {
namespace {

using connected::invalid_data;
using connected::invalid_request;
using functions::expression::Bindings;

constexpr std::size_t kMaxConstructions = 8;
constexpr std::size_t kMaxGroups = 8;
constexpr std::string_view kBranchSuffix = " \u00b7 branch";

// What the copies are redirected through.
struct Maps {
  std::map<std::string, std::string, std::less<>> items;        // source itemId -> new itemId
  std::map<std::string, ItemRef, std::less<>> versions;         // source version id -> new reference
  Bindings symbols;                                             // source symbol id -> new symbol
  std::map<std::string, connected::Scope, std::less<>> groups;  // source group version id -> new version
  std::map<std::string, Construction, std::less<>> constructions;  // source version id -> copy
};

app::Status unavailable() { return invalid_request("The branch closure is incomplete."); }

// Appends the records of `more` that `into` does not hold yet (same id).
template <class T>
void append_new(std::vector<T>& into, const std::vector<T>& more) {
  // Checks against the growing list, so a record that two closures share, or that occurs twice in
  // more, is taken once; the one held first stays.
  for (const T& record : more) {
    if (std::none_of(into.begin(), into.end(), [&](const T& held) { return held.id == record.id; }))
      into.push_back(record);
  }
}

app::Result<Snapshot> closure_of(const Snapshot& snapshot, const json::Value& request, algebra::Budget& budget) {
  // The request names what to collect: branch passes its payload for the construction and {"item":
  // ...} for a function item. The captured view is turned back into a Snapshot so that the later
  // passes can walk its records.
  const json::Value view = LUMARO_TRY(operations::capture(snapshot, request, budget));
  return operations::restore(view);
}

app::Result<const connected::Scope*> new_group(const Maps& maps, const ScopeRef& old) {
  const auto found = maps.groups.find(old.version_id);
  if (found == maps.groups.end()) return std::unexpected(unavailable().error());
  return &found->second;
}

app::Result<ItemRef> new_version(const Maps& maps, const ItemRef& old) {
  const auto found = maps.versions.find(old.version_id);
  if (found == maps.versions.end()) return std::unexpected(unavailable().error());
  return found->second;
}

app::Status branch_groups(const Snapshot& snapshot, const Snapshot& closure, const GroupEdit& group_edit,
                          Prepared& result, Maps& maps) {
  for (const connected::Scope& group : closure.connected.scopes) {
    // Each round works on the snapshot plus what earlier rounds made, and names that document as
    // its base. With the plain snapshot the second group would be prepared against a document
    // without the first new group.
    const Snapshot merged = merge(snapshot, result);
    const json::Value request{
        {"payload",
         {{"scope", json::to_value(group.reference())},
          {"baseDocumentId", merged.document ? json::Value(merged.document->id) : json::Value(nullptr)},
          {"title", group.title + std::string(kBranchSuffix)}}}};
    Prepared made = LUMARO_TRY(group_edit("branch_algebra_scope", request, merged));
    if (made.connected.scopes.empty()) return invalid_request("The branch group is unavailable.");
    // The new group is taken to be the last scope the edit returns, and its context must be among
    // the contexts made by the same edit.
    const connected::Scope& fresh = made.connected.scopes.back();
    const auto fresh_context = std::find_if(made.contexts.begin(), made.contexts.end(),
                                            [&](const Context& c) { return c.id == fresh.context_version_id; });
    if (fresh_context == made.contexts.end() || !made.document) return unavailable();
    const Context* old_context = LUMARO_TRY(connected::context_for_scope(closure, group));
    // Old x with id s1 and new x with id s9 give an entry from s1 to s9. A symbol without a
    // namesake gets no entry.
    for (const scalar::Symbol& old_symbol : old_context->symbols) {
      const auto namesake = std::find_if(fresh_context->symbols.begin(), fresh_context->symbols.end(),
                                         [&](const scalar::Symbol& s) { return s.name == old_symbol.name; });
      if (namesake != fresh_context->symbols.end())
        maps.symbols.insert_or_assign(old_symbol.id, Expr::symbol(namesake->id));
    }
    const std::size_t paired = std::min(group.members.size(), fresh.members.size());
    for (std::size_t i = 0; i < paired; ++i)
      maps.items.insert_or_assign(group.members[i].item_id, fresh.members[i].item_id);
    maps.groups.insert_or_assign(group.id, fresh);
    result.items.insert(result.items.end(), made.items.begin(), made.items.end());
    result.contexts.insert(result.contexts.end(), made.contexts.begin(), made.contexts.end());
    result.connected.scopes.insert(result.connected.scopes.end(), made.connected.scopes.begin(),
                                   made.connected.scopes.end());
    result.document = std::move(made.document);
  }
  return {};
}

app::Status copy_constructions(const Snapshot& closure, const Construction& source, const json::Value& payload,
                               Maps& maps) {
  const json::Value& title = connected::member_or_null(payload, "title");
  for (const Construction& original : closure.geometry.constructions) {
    Construction copy = original;
    copy.id = id();
    copy.construction_id = id();
    copy.parent_version_id.reset();
    copy.branch_of = original.reference();
    copy.scope_ref = LUMARO_TRY(new_group(maps, original.scope_ref))->reference();
    if (original.id == source.id && original.construction_id == source.construction_id)
      copy.title = title.is_string() ? title.get<std::string>() : "Construction branch";
    else
      copy.title = original.title + std::string(kBranchSuffix);
    for (Parameter& parameter : copy.parameters) {
      const std::string old_id = parameter.id;
      parameter.id = parameter_id(copy.construction_id, parameter.name);
      maps.symbols.insert_or_assign(old_id, Expr::symbol(parameter.id));
      // The current values are keyed by parameter id, so each one moves to its parameter's new id.
      // It is taken out before the erase, which ends the iterator; a parameter without an entry
      // stays without one.
      if (const auto value = copy.current_values.find(old_id); value != copy.current_values.end()) {
        std::optional<Expr> moved = std::move(value->second);
        copy.current_values.erase(value);
        copy.current_values.insert_or_assign(parameter.id, std::move(moved));
      }
    }
    // The copy's members still name source items here; branch redirects them after copy_items.
    maps.constructions.insert_or_assign(original.id, std::move(copy));
  }
  return {};
}

app::Result<Item> copy_geometry(const Snapshot& closure, const Item& original, Item copy, const Maps& maps) {
  const ItemRef reference = original.reference();
  const auto owner = std::find_if(closure.geometry.constructions.begin(), closure.geometry.constructions.end(),
                                  [&](const Construction& c) {
                                    return std::find(c.members.begin(), c.members.end(), reference) != c.members.end();
                                  });
  if (owner == closure.geometry.constructions.end()) return invalid_request("The branch object owner is unavailable.");
  // Cannot miss: copy_constructions entered a copy for every construction in closure, which is
  // where the owner comes from.
  const Construction& owner_copy = maps.constructions.at(owner->id);
  const connected::Scope* group = LUMARO_TRY(new_group(maps, owner->scope_ref));

  json::Value payload = payload_of(original);
  if (!payload.is_object()) return invalid_data();
  json::Result<lumaro::geometry::Constructor> constructor =
      lumaro::geometry::Constructor::read(connected::member_or_null(payload, "constructor"));
  if (!constructor) return invalid_data();
  const lumaro::geometry::Renames renames(maps.items.begin(), maps.items.end());
  // Redirects item ids and symbols inside the constructor. maps.items must already hold every
  // copied item, which the first loop over chosen in copy_items sees to.
  constructor->remap(renames, maps.symbols);
  payload["constructor"] = json::to_value(*constructor);
  payload["constructionId"] = owner_copy.construction_id;
  payload["branchOf"] = json::to_value(reference);
  if (const json::Value* function_ref = connected::present(payload, "functionRef")) {
    json::Result<ItemRef> read = json::from_value<ItemRef>(*function_ref);
    if (!read) return invalid_data();
    // A defining function outside the copies is refused, as the copy would otherwise still depend
    // on the source.
    const auto found = maps.versions.find(read->version_id);
    if (found == maps.versions.end())
      return invalid_request("The defining function must belong to this branch closure.");
    payload["functionRef"] = json::to_value(found->second);
  }
  // A geometry item is scoped to its construction but takes its context from the group; a function
  // item takes both from the group.
  copy.scope_id = owner_copy.construction_id;
  copy.context_version_id = group->context_version_id;
  copy.meaning = json::Value{{"family", geometry_family()}, {"payload", std::move(payload)}};
  return copy;
}

app::Result<Item> copy_function(const Item& original, Item copy, const Maps& maps) {
  const ScopeRef scope_ref = LUMARO_TRY(function_scope(original));
  const connected::Scope* group = LUMARO_TRY(new_group(maps, scope_ref));
  functions::FunctionSpec spec = LUMARO_TRY(specification(original));
  // A copy of the map for this one function: its argument is bound here and must not reach the
  // bodies of other functions.
  Bindings names = maps.symbols;
  const std::string argument = copy.item_id + ":argument:" + std::string(algebra::name(spec.argument));
  names.insert_or_assign(spec.argument, Expr::symbol(argument));
  spec.argument = argument;
  spec.body = spec.body.substitute(names);
  // Called functions are named by strings inside the call, so they are redirected in a step of
  // their own.
  review::map_calls(spec.body, names);

  std::optional<Measurement> measured = LUMARO_TRY(measurement(original));
  if (measured) {
    const auto construction = maps.constructions.find(measured->construction_ref.version_id);
    if (construction == maps.constructions.end()) return std::unexpected(unavailable().error());
    measured->construction_ref = construction->second.reference();
    measured->object_ref = LUMARO_TRY(new_version(maps, measured->object_ref));
    if (measured->second_object_ref)
      measured->second_object_ref = LUMARO_TRY(new_version(maps, *measured->second_object_ref));
    // The map gives an expression, but the measurement stores an id, so the id is taken over only
    // when the entry is a plain symbol; otherwise the old one stays.
    if (const auto parameter = maps.symbols.find(measured->parameter_id); parameter != maps.symbols.end()) {
      if (const auto* symbol = std::get_if<Expr::Symbol>(&parameter->second)) measured->parameter_id = symbol->id;
    }
  }
  // Built anew from the specification, so scope, measurement and origin must be added after it;
  // the payload of the source is not carried over, unlike in copy_geometry.
  json::Value payload = json::to_value(spec);
  payload["scopeRef"] = json::to_value(group->reference());
  payload["measurement"] = measured ? measured->to_value() : json::Value(nullptr);
  payload["branchOf"] = json::to_value(original.reference());
  copy.scope_id = group->scope_id;
  copy.context_version_id = group->context_version_id;
  copy.authored_text = spec.notation();
  copy.meaning = json::Value{{"family", function_family()}, {"payload", std::move(payload)}};
  return copy;
}

app::Status copy_items(const Snapshot& closure, Prepared& result, Maps& maps, algebra::Budget& budget) {
  std::vector<const Item*> chosen;
  for (const Item& item : closure.items) {
    if (is_function(item) || is_geometry(item)) chosen.push_back(&item);
  }
  // All ids are handed out before the first copy is made, so an item can refer to one that stands
  // later in the list.
  for (const Item* item : chosen) {
    const std::string fresh = id();
    maps.items.insert_or_assign(item->item_id, fresh);
    maps.versions.insert_or_assign(item->id, ItemRef{fresh, id()});
  }
  for (const Item* item : chosen) {
    if (core::Result<void> charged = budget.charge(1); !charged)
      return std::unexpected(model::math_error(std::move(charged.error())));
    Item copy = *item;
    const ItemRef& reference = maps.versions.at(item->id);
    copy.item_id = reference.item_id;
    copy.id = reference.version_id;
    copy.parent_version_id.reset();
    if (is_geometry(*item))
      result.items.push_back(LUMARO_TRY(copy_geometry(closure, *item, std::move(copy), maps)));
    else
      result.items.push_back(LUMARO_TRY(copy_function(*item, std::move(copy), maps)));
  }
  return {};
}

}  // namespace

app::Result<Prepared> branch(const Snapshot& snapshot, const json::Value& payload, algebra::Budget& budget,
                             const GroupEdit& group_edit) {
  const Construction* found = LUMARO_TRY(construction(snapshot, payload));
  const Construction source = *found;
  if (!snapshot.document) return invalid_request("Open a document.");
  const Document& document = *snapshot.document;
  // An older version of the construction can be in the snapshot without being listed in the
  // document; it is refused.
  if (std::find(document.constructions.begin(), document.constructions.end(), source.reference()) ==
      document.constructions.end())
    return invalid_request("Branch the current construction.");

  Snapshot closure = LUMARO_TRY(closure_of(snapshot, payload, budget));
  // Adds the functions of the document that belong to the same group version, each with its own
  // closure, as the construction need not depend on them.
  for (const Item& item : snapshot.items) {
    if (!is_function(item)) continue;
    const ItemRef reference = item.reference();
    if (std::find(document.items.begin(), document.items.end(), reference) == document.items.end()) continue;
    const ScopeRef scope = LUMARO_TRY(function_scope(item));
    if (scope != source.scope_ref) continue;
    const Snapshot more = LUMARO_TRY(closure_of(snapshot, json::Value{{"item", json::to_value(reference)}}, budget));
    append_new(closure.items.edit(), more.items.list());
    append_new(closure.contexts.edit(), more.contexts.list());
    append_new(closure.connected.scopes, more.connected.scopes);
    append_new(closure.geometry.constructions, more.geometry.constructions);
  }
  // Sources and copies count together, before anything is copied: 4 constructions in the document
  // and 4 in the closure pass, 5 and 4 are refused.
  if (document.constructions.size() + closure.geometry.constructions.size() > kMaxConstructions ||
      document.algebra_scopes.size() + closure.connected.scopes.size() > kMaxGroups)
    return invalid_request("The branch must fit within eight constructions and eight groups.");

  Prepared result;
  result.document = document;
  result.base_document_id = document.id;
  Maps maps;
  LUMARO_CHECK(branch_groups(snapshot, closure, group_edit, result, maps));
  LUMARO_CHECK(copy_constructions(closure, source, payload, maps));
  LUMARO_CHECK(copy_items(closure, result, maps, budget));

  Document& made = *result.document;
  // Whatever ids the group edits left on the document, the result becomes one new version directly
  // after the opened one, matching base_document_id.
  made.parent_id = document.id;
  made.id = id();
  for (const Item& item : result.items) {
    const ItemRef reference = item.reference();
    if (std::find(made.items.begin(), made.items.end(), reference) == made.items.end()) made.items.push_back(reference);
  }
  for (auto& [source_id, copy] : maps.constructions) {
    // Possible only now that versions is filled; a member that was not copied refuses the branch.
    for (ItemRef& member : copy.members) member = LUMARO_TRY(new_version(maps, member));
    if (source_id == source.id) {
      result.geometry.selection =
          json::Value{{"constructionId", copy.construction_id},
                      {"objectId", copy.members.empty() ? json::Value(nullptr) : json::Value(copy.members.front().item_id)}};
    }
    made.constructions.push_back(copy.reference());
    // Moves the copy out of the map, so its reference and the selection must be read before.
    // Copies are added in the order of the source version ids, the key of the map.
    result.geometry.stage(std::move(copy));
  }
  return result;
}

}  // namespace lumaro::foundation::geometry::branch
