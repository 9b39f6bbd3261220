/*
 * Packs one group version, with its context, lines, optional system and resolved inputs, into a
 * JSON case, and unpacks such a case into a snapshot holding just that group. A preview chains the
 * two: the case is restored, the context edit is prepared on the restored snapshot, the new
 * versions are added to it, and capture runs again on the result. capture and restore share the
 * case's key names and shapes, so a change to one has to be matched in the other.
 */
#include "app/foundation/connected/capture.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/resolve.hpp"
#include "app/foundation/connected/operations/resolver.hpp"
#include "app/foundation/connected/review/prepare.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected {
namespace {

// Both the system's identity and its version must match, so another version of the same system
// gives null. The pointer refers into the snapshot.
const System* system_of(const Snapshot& snapshot, const SystemRef& reference) {
  for (const System& candidate : snapshot.connected.systems)
    if (candidate.system_id == reference.system_id && candidate.id == reference.version_id) return &candidate;
  return nullptr;
}

// The inputs of the whole group: every member line resolved through the group,
// then every assumption of its context, written as an operation's resolved
// inputs are, with all the members as what was requested.
app::Result<json::Value> group_inputs(const Snapshot& snapshot, const Scope& scope, const Context& context) {
  // One resolver with one budget reads the whole group, so members and assumptions are not given a
  // budget each.
  algebra::Budget budget = algebra::Budget::default_();
  operations::Resolver resolver(snapshot, scope, context, budget);
  // The meanings themselves are dropped; the calls are made for what the resolver gathers in
  // used_items, conditions and used_givens, so both loops must finish before those are read below.
  for (const ItemRef& reference : scope.members) LUMARO_CHECK(resolver.meaning(reference));
  for (const ItemRef& reference : context.assumptions) LUMARO_CHECK(resolver.meaning(reference));

  json::Value inputs = json::Value::object();
  inputs["assumptions"] = json::to_value(context.assumptions);
  inputs["closure"] = json::to_value(resolver.used_items);
  inputs["conditions"] = json::Value(resolver.conditions);
  inputs["contextVersionId"] = context.id;
  inputs["domain"] = json::to_value(context.domain);
  inputs["requested"] = json::to_value(scope.members);
  inputs["scope"] = json::to_value(scope.reference());
  json::Value bindings = json::Value::array();
  for (const Binding& binding : scope.bindings) {
    // A binding is kept when its provider was read, compared by item id alone: with f bound to i1,
    // g bound to i2 and only i1 in used_items, the list holds just the binding of f.
    const bool read = std::any_of(resolver.used_items.begin(), resolver.used_items.end(),
                                  [&](const ItemRef& used) { return used.item_id == binding.provider_item_id; });
    if (read) bindings.push_back(json::to_value(binding));
  }
  inputs["symbolBindings"] = std::move(bindings);
  json::Value givens = json::Value::array();
  for (const json::Value& given : context.given_values) {
    // Givens the resolution did not use are left out. One whose symbolId is not a text is looked
    // up as an empty text instead of failing the capture.
    const json::Value& id = member_or_null(given, "symbolId");
    if (resolver.used_givens.contains(id.is_string() ? id.get<std::string>() : std::string())) givens.push_back(given);
  }
  inputs["usedGivens"] = std::move(givens);
  return inputs;
}

// What the group's lines resolve to for this request: the requested system of
// the group, or the requested line, as an operation on them would read them;
// without either (a system of another group counts as none), the whole group.
app::Result<json::Value> inputs_for(const Snapshot& snapshot, const json::Value& request, const Scope& scope,
                                    const Context& context, const System* system) {
  // The system counts only if it is posed over exactly this scope version; the request is then
  // resolved unchanged.
  if (system != nullptr && system->scope == scope.reference()) return operations::resolve_inputs(snapshot, request);
  if (present(request, "item") != nullptr) {
    // Works on a copy, so the caller's request keeps its system. Any system still named here is
    // posed over another scope version, so it is dropped, and the scope is pinned to the version
    // already found.
    json::Value narrowed = request;
    narrowed.erase("system");
    narrowed["scope"] = json::to_value(scope.reference());
    return operations::resolve_inputs(snapshot, narrowed);
  }
  return group_inputs(snapshot, scope, context);
}

template <class T>
app::Result<T> record(const json::Value& captured, std::string_view key) {
  return read(T::from_value(member_or_null(captured, key)));
}

}  // namespace

app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& request) {
  const Scope* scope = LUMARO_TRY(scope_for(snapshot, request));
  const Context* context = LUMARO_TRY(context_for_scope(snapshot, *scope));
  const System* system = nullptr;
  if (const json::Value* named = present(request, "system")) {
    const SystemRef reference = LUMARO_TRY(read(json::from_value<SystemRef>(*named)));
    system = system_of(snapshot, reference);
    if (system == nullptr) return invalid_request("Choose the captured system.");
  }
  const std::vector<const Item*> items = LUMARO_TRY(members(snapshot, *scope));
  json::Value inputs = LUMARO_TRY(inputs_for(snapshot, request, *scope, *context, system));

  json::Value listed = json::Value::array();
  for (const Item* item : items) listed.push_back(item->to_value());
  json::Value asked = json::Value::object();
  asked["item"] = member_or_null(request, "item");
  // The exact scope version is stored even when the request reached the group through its system,
  // so the stored request names its group outright.
  asked["scope"] = json::to_value(scope->reference());
  asked["system"] = member_or_null(request, "system");

  json::Value captured = json::Value::object();
  captured["context"] = context->to_value();
  // Without a document this is null, and restore, which needs a text here, refuses such a case.
  captured["documentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  captured["inputs"] = std::move(inputs);
  captured["items"] = std::move(listed);
  captured["request"] = std::move(asked);
  captured["scope"] = scope->to_value();
  captured["sourceRevisionId"] = snapshot.source_revision_id;
  captured["system"] = system != nullptr ? system->to_value() : json::Value(nullptr);
  return captured;
}

app::Result<Snapshot> restore(const json::Value& captured) {
  Scope scope = LUMARO_TRY(record<Scope>(captured, "scope"));
  Context context = LUMARO_TRY(record<Context>(captured, "context"));
  std::optional<System> system;
  // capture writes a null system when none was chosen; only a system that is there has to read as
  // a record.
  if (present(captured, "system") != nullptr) system = LUMARO_TRY(record<System>(captured, "system"));
  const std::string document_id(LUMARO_TRY(value(captured, "documentId")));
  const json::Value& listed = member_or_null(captured, "items");
  if (!listed.is_array()) return invalid_data();
  std::vector<Item> items;
  items.reserve(listed.size());
  for (const json::Value& entry : listed) items.push_back(LUMARO_TRY(read(Item::from_value(entry))));
  const std::string source_revision_id(LUMARO_TRY(value(captured, "sourceRevisionId")));

  // Every part has been read by now, so a damaged case fails before the snapshot is begun.
  Snapshot snapshot;
  snapshot.notebook_id = scope.notebook_id;
  snapshot.items = std::move(items);
  snapshot.contexts.push_back(std::move(context));
  snapshot.draft.notebook_id = scope.notebook_id;
  snapshot.draft.origin = model::InputOrigin::Typed{};
  snapshot.source_revision_id = source_revision_id;
  snapshot.notation = "pt";
  // The document is filled in before scope and system are moved into the snapshot below, since its
  // member list and references are taken from them.
  Document document;
  document.id = document_id;
  document.notebook_id = scope.notebook_id;
  document.items = scope.members;
  document.algebra_scopes = {scope.reference()};
  if (system) document.algebra_systems = {system->reference()};
  snapshot.document = std::move(document);
  snapshot.connected.scopes.push_back(std::move(scope));
  if (system) snapshot.connected.systems.push_back(std::move(*system));
  return snapshot;
}

app::Result<json::Value> preview_context(const json::Value& captured, const json::Value& values) {
  static constexpr std::string_view kChanges = "A connected case changes explicit domain, shared values or assumptions.";
  if (!values.is_object()) return invalid_request(std::string(kChanges));
  for (const auto& [key, _] : values.items())
    if (key != "domain" && key != "givenValues" && key != "assumptions") return invalid_request(std::string(kChanges));
  // This returns before restore, so with no changes the case is handed back without being read.
  if (values.empty()) return captured;

  Snapshot restored = LUMARO_TRY(restore(captured));
  const json::Value& request = member_or_null(captured, "request");
  // A damaged request is damaged data, refused like any other unreadable part of the case.
  if (!request.is_null() && !request.is_object()) return invalid_data();
  json::Value payload = values;
  // The group and the base document come from the case and replace any the values could carry.
  // restore gives the snapshot's document that same id, so the edit's base agrees with the
  // document it is made on.
  payload["scope"] = member_or_null(request, "scope");
  payload["baseDocumentId"] = member_or_null(captured, "documentId");
  json::Value command = json::Value::object();
  command["payload"] = std::move(payload);
  Prepared prepared = LUMARO_TRY(review::prepare("set_algebra_context", command, restored));

  // New versions are appended beside the old ones, while the document is replaced, so that capture
  // below can find the new group version by its reference.
  for (Context& context : prepared.contexts) restored.contexts.push_back(std::move(context));
  if (prepared.document) restored.document = std::move(*prepared.document);
  for (const Scope& scope : prepared.connected.scopes) restored.connected.scopes.push_back(scope);
  for (const System& system : prepared.connected.systems) restored.connected.systems.push_back(system);

  json::Value asked = request.is_object() ? request : json::Value::object();
  // The last prepared scope is taken as the group's new version; the emptiness test must come
  // first, as back() on an empty list is undefined.
  if (prepared.connected.scopes.empty()) return invalid_request("The case has no group.");
  asked["scope"] = json::to_value(prepared.connected.scopes.back().reference());
  // An old system version posed over the earlier scope would still be found in the restored
  // snapshot, but inputs_for would no longer match it to the group, so the request is moved to the
  // new version.
  if (present(asked, "system") != nullptr) {
    if (prepared.connected.systems.empty()) return invalid_request("The case has no system.");
    asked["system"] = json::to_value(prepared.connected.systems.back().reference());
  }
  json::Value result = LUMARO_TRY(capture(restored, asked));
  // capture builds a fresh object, so only the latest values are kept, not those of an earlier
  // preview.
  result["values"] = values;
  return result;
}

}  // namespace lumaro::foundation::connected
