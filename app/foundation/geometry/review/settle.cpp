// Settling a prepared change: the constructions and function items of the new
// document follow the versions they point at (shared groups, object items,
// followed functions, measured constructions), pass after pass, until a pass
// finds nothing more to move.
//
// Every record gets at most one new version per change: a record staged by an
// earlier pass (or by the edit itself) is updated in place, keeping its id and
// parent. Each pass reads the snapshot with the change laid over it, rebuilt at
// the start of the pass and again between its two phases.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::review {
// The helpers live in a namespace of their own: unity builds put this file in
// one unit with the other review sources.
namespace settling {
namespace {

template <class Ref>
const Ref* listed(const std::vector<Ref>& references, std::string_view identity, std::string Ref::*field) {
  const auto found = std::find_if(references.begin(), references.end(),
                                  [&](const Ref& reference) { return reference.*field == identity; });
  return found == references.end() ? nullptr : &*found;
}

const ItemRef* listed_item(const Document& document, std::string_view item_id) {
  return listed(document.items, item_id, &ItemRef::item_id);
}
const ScopeRef* listed_scope(const Document& document, std::string_view scope_id) {
  return listed(document.algebra_scopes, scope_id, &ScopeRef::scope_id);
}
const ConstructionRef* listed_construction(const Document& document, std::string_view construction_id) {
  return listed(document.constructions, construction_id, &ConstructionRef::construction_id);
}

bool same_meaning(const std::optional<json::Value>& a, const std::optional<json::Value>& b) {
  if (!a || !b) return !a && !b;
  return json::equal(*a, *b);
}

// The payload object of a copy's meaning, made when the meaning has none.
// Null when the meaning is not an object at all.
json::Value* payload_for_writing(Item& copy) {
  if (!copy.meaning || !copy.meaning->is_object()) return nullptr;
  json::Value& payload = (*copy.meaning)["payload"];
  if (!payload.is_object()) payload = json::Value::object();
  return &payload;
}

app::Result<const connected::Scope*> group(const Snapshot& snapshot, const ScopeRef& reference) {
  return connected::scope_for(snapshot, json::Value{{"scope", json::to_value(reference)}});
}

// One member object of a construction brought in line with the group context
// and with the version of the function it stands on; gives the member's new
// reference.
app::Result<ItemRef> settle_member(const Snapshot& merged, const connected::Scope& scope, Document& working,
                                   Prepared& prepared, const ItemRef& member) {
  const ItemRef current = *listed_item(working, member.item_id);
  const Item* found = LUMARO_TRY(item_for(merged, json::Value{{"item", json::to_value(current)}}));
  Item copy = *found;
  copy.context_version_id = scope.context_version_id;
  if (copy.meaning && copy.meaning->is_object()) {
    const json::Value& constructor = connected::member_or_null(payload_of(copy), "constructor");
    const json::Value& function = connected::member_or_null(constructor, "function");
    if (function.is_string()) {
      if (const ItemRef* followed = listed_item(working, function.get<std::string>()))
        (*payload_for_writing(copy))["functionRef"] = json::to_value(*followed);
    }
  }
  if (same_meaning(copy.meaning, found->meaning) && copy.context_version_id == found->context_version_id)
    return found->reference();
  stage_item(working.items, prepared, *found, std::move(copy));
  return prepared.items.back().reference();
}

app::Status settle_construction(const Snapshot& merged, const ConstructionRef& reference, Document& working,
                                Prepared& prepared, bool& changed) {
  const Construction* found =
      LUMARO_TRY(construction(merged, json::Value{{"constructionRef", json::to_value(reference)}}));
  Construction copy = *found;
  if (const ScopeRef* current = listed_scope(working, copy.scope_ref.scope_id)) copy.scope_ref = *current;
  const connected::Scope* scope = LUMARO_TRY(group(merged, copy.scope_ref));

  std::erase_if(copy.members, [&](const ItemRef& member) { return listed_item(working, member.item_id) == nullptr; });
  for (ItemRef& member : copy.members) member = LUMARO_TRY(settle_member(merged, *scope, working, prepared, member));

  if (copy.scope_ref == found->scope_ref && copy.members == found->members) return {};
  auto& staged = prepared.geometry.constructions;
  if (std::none_of(staged.begin(), staged.end(), [&](const Construction& c) { return c.id == copy.id; })) {
    copy.parent_version_id = copy.id;
    copy.id = id();
    copy.created_at.clear();
  }
  for (ConstructionRef& entry : working.constructions) {
    if (entry.construction_id == copy.construction_id) entry = copy.reference();
  }
  std::erase_if(staged, [&](const Construction& c) { return c.construction_id == copy.construction_id; });
  staged.push_back(std::move(copy));
  changed = true;
  return {};
}

app::Status settle_function(const Snapshot& merged, const ItemRef& reference, Document& working, Prepared& prepared,
                            bool& changed) {
  const Item* found = LUMARO_TRY(item_for(merged, json::Value{{"item", json::to_value(reference)}}));
  if (!is_function(*found)) return {};
  const ScopeRef scope_ref = LUMARO_TRY(function_scope(*found));
  std::optional<Measurement> measured = LUMARO_TRY(measurement(*found));

  Item copy = *found;
  json::Value& payload = *payload_for_writing(copy);  // a function item's meaning is an object
  if (const ScopeRef* current = listed_scope(working, scope_ref.scope_id)) {
    const connected::Scope* scope = LUMARO_TRY(group(merged, *current));
    payload["scopeRef"] = json::to_value(*current);
    copy.context_version_id = scope->context_version_id;
  }
  if (measured) {
    if (const ConstructionRef* current = listed_construction(working, measured->construction_ref.construction_id)) {
      const Construction* measured_construction =
          LUMARO_TRY(construction(merged, json::Value{{"constructionRef", json::to_value(*current)}}));
      const auto follow = [&](ItemRef& object) {
        if (const ItemRef* member = listed(measured_construction->members, object.item_id, &ItemRef::item_id))
          object = *member;
      };
      measured->construction_ref = *current;
      follow(measured->object_ref);
      if (measured->second_object_ref) follow(*measured->second_object_ref);
      payload["measurement"] = measured->to_value();
    }
  }
  if (same_meaning(copy.meaning, found->meaning) && copy.context_version_id == found->context_version_id) return {};
  changed = true;
  stage_item(working.items, prepared, *found, std::move(copy));
  return {};
}

// The stored versions of a snapshot by version id, each id's versions in the
// snapshot's order: a page's every line is looked up on every change, and a
// walk of the whole list for each line made a long page's changes grow with
// the square of its lines.
class StoredVersions {
 public:
  explicit StoredVersions(const Snapshot& snapshot) : snapshot_(snapshot) {
    by_id_.reserve(snapshot.items.size());
    for (std::size_t at = 0; at < snapshot.items.size(); ++at) by_id_.emplace_back(snapshot.items[at].id, at);
    std::sort(by_id_.begin(), by_id_.end());
  }

  // The first stored version under `version_id` (in the snapshot's order)
  // that `accepts`, or null.
  template <class Accepts>
  const Item* first(std::string_view version_id, Accepts accepts) const {
    auto at = std::lower_bound(by_id_.begin(), by_id_.end(), std::pair<std::string_view, std::size_t>(version_id, 0));
    for (; at != by_id_.end() && at->first == version_id; ++at) {
      const Item& stored = snapshot_.items[at->second];
      if (accepts(stored)) return &stored;
    }
    return nullptr;
  }

 private:
  const Snapshot& snapshot_;
  std::vector<std::pair<std::string_view, std::size_t>> by_id_;
};

// The item a line of the document names in the snapshot with the change laid
// over it (see merge.hpp), found without making that copy: a stored version
// the change does not replace, else the change's own last version with that
// id. None when neither holds the line.
const Item* merged_item(const StoredVersions& stored_versions, const Prepared& prepared, const ItemRef& reference) {
  const auto replaced = [&](const Item& stored) {
    return std::any_of(prepared.items.begin(), prepared.items.end(),
                       [&](const Item& staged) { return staged.id == stored.id; });
  };
  if (const Item* stored = stored_versions.first(reference.version_id, [&](const Item& candidate) {
        return candidate.item_id == reference.item_id && !replaced(candidate);
      }))
    return stored;
  for (auto at = prepared.items.begin(); at != prepared.items.end(); ++at) {
    if (at->id != reference.version_id || at->item_id != reference.item_id) continue;
    if (std::none_of(std::next(at), prepared.items.end(), [&](const Item& later) { return later.id == at->id; }))
      return &*at;
  }
  return nullptr;
}

// Whether a pass over `working` can move nothing: no constructions, and every
// line found and none of them a function item. Such a pass reads only the
// lines, so the merged copy of the snapshot (every item copied, then
// dropped) is not made for it.
bool nothing_to_follow(const Snapshot& snapshot, const Prepared& prepared, const Document& working) {
  if (!working.constructions.empty()) return false;
  const StoredVersions stored_versions(snapshot);
  return std::all_of(working.items.begin(), working.items.end(), [&](const ItemRef& reference) {
    const Item* found = merged_item(stored_versions, prepared, reference);
    return found != nullptr && !is_function(*found);
  });
}

}  // namespace
}  // namespace settling

void stage_item(std::vector<ItemRef>& items, Prepared& prepared, const Item& found, Item copy) {
  if (std::none_of(prepared.items.begin(), prepared.items.end(),
                   [&](const Item& staged) { return staged.id == copy.id; })) {
    copy.parent_version_id = found.id;
    copy.id = id();
    copy.created_at.clear();
  }
  const auto entry =
      std::find_if(items.begin(), items.end(), [&](const ItemRef& reference) { return reference.item_id == copy.item_id; });
  if (entry != items.end()) *entry = copy.reference();
  std::erase_if(prepared.items, [&](const Item& staged) { return staged.item_id == copy.item_id; });
  prepared.items.push_back(std::move(copy));
}

app::Status propagate(const Snapshot& snapshot, Prepared& prepared) {
  algebra::Budget budget = algebra::Budget::default_();
  return propagate_bounded(snapshot, prepared, budget);
}

app::Status propagate_bounded(const Snapshot& snapshot, Prepared& prepared, algebra::Budget& budget) {
  if (!prepared.document) return {};
  Document working = *prepared.document;
  for (std::size_t passes = 0;;) {
    bool changed = false;
    if (settling::nothing_to_follow(snapshot, prepared, working)) {
      if (core::Result<void> charged = budget.charge(working.items.size()); !charged)
        return std::unexpected(model::math_error(std::move(charged.error())));
      return {};
    }

    // A document without constructions has nothing for the construction
    // phase to read, so its copy of the snapshot is not made.
    const std::vector<ConstructionRef> constructions = working.constructions;
    if (!constructions.empty()) {
      const Snapshot merged = merge(snapshot, prepared);
      for (const ConstructionRef& reference : constructions)
        LUMARO_CHECK(settling::settle_construction(merged, reference, working, prepared, changed));
      prepared.document = working;
    }

    const Snapshot merged = merge(snapshot, prepared);
    const std::vector<ItemRef> items = working.items;
    for (const ItemRef& reference : items) LUMARO_CHECK(settling::settle_function(merged, reference, working, prepared, changed));
    prepared.document = working;

    if (core::Result<void> charged = budget.charge(working.items.size()); !charged)
      return std::unexpected(model::math_error(std::move(charged.error())));
    if (!changed) return {};
    if (++passes == kMaxSettlePasses)
      return connected::refusal("definition_cycle", "The dependency closure could not settle. Review its connections.");
  }
}

}  // namespace lumaro::foundation::geometry::review
