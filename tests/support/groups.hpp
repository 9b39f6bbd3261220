// Publishing an algebra group into a notebook for the tests, the way the
// group's acceptance will once its preparer is in the build.
#pragma once

#include <map>
#include <string>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/versions.hpp"
#include "app/service/service.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/interpret/statement.hpp"
#include "core/json/json.hpp"

namespace lumaro::testing {

// A stand-in for accepting an algebra group, whose preparer is not in the
// test: it publishes one group version into the notebook's current document
// and commits it as the edit. The payload names the version ("scopeId",
// "versionId", optional "parentId", "contextId", "title", optional "domain"),
// its lines ({"itemId", "versionId", "text"}, each read under the group's
// symbols), which line provides which symbol ("bindings": {NAME: itemId}) and
// the given values ("givenValues": [{"symbol": NAME, "value": RATIONAL}]) and
// new systems over the version ("systems": [{"systemId", "versionId",
// "equations": [itemId...], "unknowns": [NAME...]}]). A payload with
// "remove": true instead drops the group "scopeId" names from the document.
// The topic items linked to groups then follow the change, as they follow
// every edit of the pipeline.
inline service::Task<service::Answer> publishing_stand_in(service::AppService& service, std::string name,
                                                         json::Value args) {
  namespace connected = lumaro::foundation::connected;
  const json::Value payload = args.value("payload", json::Value::object());
  app::Result<lumaro::foundation::Snapshot> snapshot = [&]() -> app::Result<lumaro::foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return guard->foundation_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  const std::string scope_id = payload.at("scopeId").get<std::string>();
  lumaro::foundation::Prepared prepared;
  if (snapshot->document) prepared.base_document_id = snapshot->document->id;
  app::Result<lumaro::foundation::Document> document = lumaro::foundation::materialize(*snapshot, prepared);
  if (!document) co_return std::unexpected(std::move(document.error()));
  // The edit makes a new version of the document, under an identity of its own.
  document->parent_id = snapshot->document ? std::optional<std::string>(snapshot->document->id) : std::nullopt;
  document->id = lumaro::foundation::id();
  if (payload.value("remove", false)) {
    std::erase_if(document->algebra_scopes,
                  [&](const lumaro::foundation::ScopeRef& listed) { return listed.scope_id == scope_id; });
    prepared.document = std::move(*document);
    if (app::Status followed = lumaro::foundation::follow(*snapshot, prepared); !followed)
      co_return std::unexpected(std::move(followed.error()));
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    co_return (*guard)->apply_foundation(name, std::move(args), std::move(prepared));
  }

  lumaro::foundation::Context context;
  context.id = payload.at("contextId").get<std::string>();
  context.notebook_id = snapshot->notebook_id;
  context.scope_id = scope_id;
  if (payload.value("domain", std::string("real")) == "complex") context.domain = lumaro::Domain::Complex;
  connected::Scope scope;
  scope.id = payload.at("versionId").get<std::string>();
  scope.scope_id = scope_id;
  scope.notebook_id = snapshot->notebook_id;
  if (payload.contains("parentId")) scope.parent_id = payload["parentId"].get<std::string>();
  scope.title = payload.at("title").get<std::string>();
  scope.context_version_id = context.id;
  std::map<std::string, std::string> roles;
  for (const json::Value& line : payload.at("lines")) {
    const std::string item_id = line.at("itemId").get<std::string>();
    core::Result<algebra::Meaning> meaning =
        algebra::parse(line.at("text").get<std::string>(), scope_id, item_id + ":bound", false);
    if (!meaning) co_return std::unexpected(model::math_error(std::move(meaning.error())));
    for (const auto& [symbol, role] : meaning->roles())
      if (role != "boundArgument") roles.emplace(symbol, role);
    lumaro::foundation::Item item;
    item.id = line.at("versionId").get<std::string>();
    item.notebook_id = snapshot->notebook_id;
    item.item_id = item_id;
    item.authored_text = line.at("text").get<std::string>();
    item.scope_id = scope_id;
    item.meaning = connected::envelope(*meaning);
    item.context_version_id = context.id;
    scope.members.push_back(item.reference());
    std::erase_if(document->items, [&](const lumaro::foundation::ItemRef& listed) { return listed.item_id == item_id; });
    document->items.push_back(item.reference());
    // A line the notebook already holds in this version is listed again, not stored again.
    const bool stored = std::any_of(snapshot->items.begin(), snapshot->items.end(),
                                    [&](const lumaro::foundation::Item& held) { return held.id == item.id; });
    if (!stored) prepared.items.push_back(std::move(item));
  }
  for (const auto& [symbol, role] : roles)
    context.symbols.push_back(scalar::Symbol{symbol, std::string(algebra::name(symbol)), role});
  const json::Value bindings = payload.value("bindings", json::Value::object());
  for (const auto& [symbol, provider] : bindings.items())
    scope.bindings.push_back(connected::Binding{scope_id + ":" + symbol, provider.get<std::string>()});
  for (const json::Value& given : payload.value("givenValues", json::Value::array()))
    context.given_values.push_back(json::Value{{"sources", json::Value::array()},
                                               {"symbolId", scope_id + ":" + given.at("symbol").get<std::string>()},
                                               {"value", given.at("value")}});
  for (const json::Value& given : payload.value("systems", json::Value::array())) {
    connected::System system;
    system.id = given.at("versionId").get<std::string>();
    system.system_id = given.at("systemId").get<std::string>();
    system.notebook_id = snapshot->notebook_id;
    system.scope = scope.reference();
    for (const json::Value& equation : given.at("equations"))
      for (const lumaro::foundation::ItemRef& member : scope.members)
        if (member.item_id == equation.get<std::string>()) system.equations.push_back(member);
    for (const json::Value& unknown : given.at("unknowns"))
      system.unknowns.push_back(scope_id + ":" + unknown.get<std::string>());
    document->algebra_systems.push_back(system.reference());
    prepared.connected.systems.push_back(std::move(system));
  }
  connected::publish(*snapshot, prepared, *document, std::move(scope), std::move(context));
  prepared.document = std::move(*document);
  if (app::Status followed = lumaro::foundation::follow(*snapshot, prepared); !followed)
    co_return std::unexpected(std::move(followed.error()));
  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_foundation(name, std::move(args), std::move(prepared));
}

}  // namespace lumaro::testing
