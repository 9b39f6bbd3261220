// The opening steps every functions-and-geometry edit shares: the document it
// writes, the construction it revises, the shared group its records read their
// symbols from, the proposal's given values and the recording of that group.
#include <algorithm>
#include <string>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::foundation::geometry::review {
namespace {

using connected::invalid_request;
using json::member;

// Counted in bytes; identifier accepts only ASCII characters, so for an accepted name this is also
// the number of characters.
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::string_view kDefaultGroupTitle = "Functions and geometry";
constexpr std::uint32_t kContextVersion = 2;

// The ranges are spelled out, so the answer does not depend on the locale. A colon is refused,
// which keeps the last colon of an id built as scope id, colon, name in front of the name.
bool identifier(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A given written as a bare number becomes the rational it stands for.
void normalise(json::Value& given) {
  // Values that are already objects with a "kind" stay as they are, so running this twice changes
  // nothing. For example, {"value": 3} becomes {"value": {"kind": "rational", "value": 3}}.
  if (!given.is_object()) return;
  auto value = given.find("value");
  if (value == given.end()) return;
  if (value->is_object() && value->contains("kind")) return;
  // The old value is moved out first, because the new object is assigned over the place it was
  // held in.
  json::Value former = std::move(*value);
  *value = json::Value{{"kind", "rational"}, {"value", std::move(former)}};
}

bool same_symbol(const json::Value& given, std::string_view symbol_id) {
  const json::Value* held = member(given, "symbolId");
  return held != nullptr && held->is_string() && held->get_ref<const std::string&>() == symbol_id;
}

}  // namespace

// Opens an edit with a working document that has a new id and the current document as its parent.
// A baseDocumentId that differs from the current id is refused as stale; with no current document
// the expected value is null. Without that member nothing is compared here.
app::Result<Fresh> fresh(const Snapshot& snapshot, const json::Value& payload) {
  const std::optional<std::string> current =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  if (const json::Value* base = member(payload, "baseDocumentId")) {
    const json::Value expected = current ? json::Value(*current) : json::Value(nullptr);
    if (!json::equal(*base, expected))
      return std::unexpected(model::AppError("stale_document", "The document changed. Review the current version."));
  }
  Fresh made;
  made.prepared.base_document_id = current;
  made.document = LUMARO_TRY(materialize(snapshot, made.prepared));
  // Parent and id are set after materialize, whose result replaces the whole document and would
  // overwrite them.
  made.document.parent_id = current;
  made.document.id = id();
  return made;
}

// Finds the construction and also requires that exact version in the current document, so a
// superseded version is refused as stale. Without a document every construction is stale.
app::Result<const Construction*> active(const Snapshot& snapshot, const json::Value& payload) {
  const Construction* found = LUMARO_TRY(construction(snapshot, payload));
  // One branch is a temporary, so the conditional yields a copied vector; binding it to a const
  // reference keeps that copy alive to the end of the function.
  const auto& listed = snapshot.document ? snapshot.document->constructions : std::vector<ConstructionRef>{};
  if (!snapshot.document || std::find(listed.begin(), listed.end(), found->reference()) == listed.end())
    return std::unexpected(
        model::AppError("stale_construction", "The construction changed. Review its current inputs."));
  return found;
}

// Returns the group as copies the caller may change, either an existing one or a new one. A new
// group is entered in the document and the prepared change at once, and publish_scope later
// replaces those entries with the final records.
app::Result<ChosenScope> chosen_scope(const Snapshot& snapshot, const json::Value& payload, Prepared& prepared,
                                      Document& document) {
  const json::Value* reference = member(payload, "scopeRef");
  if (reference == nullptr) reference = member(payload, "scope");
  std::optional<json::Value> chosen;
  if (reference != nullptr && !reference->is_null()) chosen = *reference;
  if (!chosen) {
    // With no group named, a measured function joins the group of the construction it measures. A
    // failed lookup is not reported here; function_prepare meets it again when it reads the
    // measurement.
    if (const json::Value* measured = member(payload, "measurement"); measured != nullptr && !measured->is_null()) {
      if (app::Result<const Construction*> found = construction(snapshot, *measured))
        chosen = json::to_value((*found)->scope_ref);
    }
  }

  if (chosen) {
    const connected::Scope* group = LUMARO_TRY(connected::scope_for(snapshot, json::Value{{"scope", *chosen}}));
    const auto& listed = document.algebra_scopes;
    // The reference is compared in full, so an older version of a listed group is refused.
    if (std::find(listed.begin(), listed.end(), group->reference()) == listed.end())
      return std::unexpected(model::AppError("stale_scope", "Choose the current shared group version."));
    const Context* context = LUMARO_TRY(connected::context_for_scope(snapshot, *group));
    return ChosenScope{*group, *context, false};
  }

  // The limit applies only to making a group; choosing a listed one is still possible when the
  // document is full.
  if (document.algebra_scopes.size() >= kMaxGroups) return invalid_request("Use at most eight shared groups.");
  ChosenScope made;
  made.created = true;
  made.scope.id = id();
  // scope_id stays the same through later versions of the group, while id names this one version.
  made.scope.scope_id = id();
  made.scope.notebook_id = snapshot.notebook_id;
  const json::Value* title = member(payload, "title");
  made.scope.title = title != nullptr && title->is_string() ? title->get<std::string>() : std::string(kDefaultGroupTitle);
  made.context.id = id();
  made.context.version = kContextVersion;
  made.context.notebook_id = snapshot.notebook_id;
  made.context.scope_id = made.scope.scope_id;
  made.scope.context_version_id = made.context.id;
  document.algebra_scopes.push_back(made.scope.reference());
  prepared.connected.scopes.push_back(made.scope);
  prepared.contexts.push_back(made.context);
  return made;
}

// Applies the proposal's given values to the caller's context and tells whether it counts as
// changed. A missing list gives false; an array gives true even when empty, which makes
// publish_scope record a new version of an existing group. After a refusal the context may be
// partly changed and must be dropped.
app::Result<bool> givens(const json::Value& payload, Context& context, algebra::Budget& budget) {
  const json::Value* list = member(payload, "givenValues");
  if (list == nullptr || !list->is_array()) return false;
  if (list->size() > kMaxGivens) return invalid_request("Use at most sixteen shared givens.");

  std::vector<std::string> chosen;
  for (const json::Value& element : *list) {
    const json::Value* named = member(element, "name");
    if (named == nullptr || !named->is_string()) named = member(element, "symbolId");
    if (named == nullptr || !named->is_string()) return invalid_request("Name the shared given.");
    const std::string& text = named->get_ref<const std::string&>();
    const std::string name = scalar::name(text);

    // The raw text is compared with ids and the normalised name with names, so a given may use
    // either.
    const auto symbol = std::find_if(context.symbols.begin(), context.symbols.end(),
                                     [&](const scalar::Symbol& held) { return held.id == text || held.name == name; });
    std::string symbol_id;
    if (symbol != context.symbols.end()) {
      if (symbol->role != "scalar") return invalid_request("Give a value to a scalar symbol.");
      symbol_id = symbol->id;
    } else {
      if (!identifier(name)) return invalid_request("Choose an identifier for this given.");
      // A symbol new to the group gets an id under the stable scope_id: name "r" in scope "S"
      // becomes "S:r", the same in every later version.
      symbol_id = context.scope_id + ":" + name;
      context.symbols.push_back(scalar::Symbol{symbol_id, name, "scalar"});
    }
    // Compared by resolved id, so naming a symbol once by name and once by id is still a
    // duplicate.
    if (std::find(chosen.begin(), chosen.end(), symbol_id) != chosen.end())
      return invalid_request("Supply each given once.");
    chosen.push_back(symbol_id);

    const json::Value* value = member(element, "value");
    std::optional<json::Value> entry;
    if (value != nullptr && !value->is_null()) {
      const Expr exact = LUMARO_TRY(operations::exact(*value, budget));
      const json::Value* sources = member(element, "sources");
      entry = json::Value{{"symbolId", symbol_id},
                          {"value", json::to_value(exact)},
                          {"sources", sources != nullptr ? *sources : json::Value::array()}};
    }
    // The old entry goes first, so a symbol holds at most one value. A missing or null value adds
    // nothing back and so clears the given while the symbol stays.
    std::erase_if(context.given_values, [&](const json::Value& given) { return same_symbol(given, symbol_id); });
    if (entry) context.given_values.push_back(std::move(*entry));
  }
  // This covers the entries carried over from the former context as well as the new ones.
  for (json::Value& given : context.given_values) normalise(given);
  context.version = kContextVersion;
  return true;
}

// Records the group after givens has run. It may give scope and context new ids, so read
// scope.reference() and context.id only after this call, as function_prepare does.
void publish_scope(Prepared& prepared, Document& document, connected::Scope& scope, Context& context, bool created,
                   bool changed) {
  // A changed existing group becomes a new version of both records. Each parent takes the old id
  // before it is replaced, and the scope points at the context's new id. A group created in this
  // edit keeps its ids, as it has no earlier version.
  if (changed && !created) {
    context.parent_id = context.id;
    context.id = id();
    scope.parent_id = scope.id;
    scope.id = id();
    scope.context_version_id = context.id;
  }
  if (!changed && !created) return;
  // For a created group this removes the record chosen_scope entered earlier, so the context with
  // its givens is stored once.
  std::erase_if(prepared.contexts, [&](const Context& held) { return held.id == context.id; });
  prepared.contexts.push_back(context);
  std::erase_if(prepared.connected.scopes,
                [&](const connected::Scope& held) { return held.scope_id == scope.scope_id; });
  prepared.connected.scopes.push_back(scope);
  const ScopeRef reference = scope.reference();
  // Matched by scope_id, since the version id may just have changed; the new reference takes the
  // old one's place and the order of groups is kept.
  const auto listed = std::find_if(document.algebra_scopes.begin(), document.algebra_scopes.end(),
                                   [&](const ScopeRef& held) { return held.scope_id == scope.scope_id; });
  if (listed != document.algebra_scopes.end()) {
    *listed = reference;
  } else {
    document.algebra_scopes.push_back(reference);
  }
}

}  // namespace lumaro::foundation::geometry::review
