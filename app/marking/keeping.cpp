/*
 * Looks up a request already answered, fetches the notebook's notation and stores a new marking,
 * taking the store afresh for each step.
 */
#include "app/marking/keeping.hpp"

#include <string>

#include "app/store/ids.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::marking {

app::Result<std::optional<json::Value>> replayed(AppService& service, std::string_view command,
                                                 const json::Value& args) {
  std::optional<json::Value> stored;
  {
    // The inner block ends this hold before the second one is asked for below, so the two never
    // overlap.
    const StoreGuard store = LUMARO_TRY(service.store());
    stored = LUMARO_TRY(store->replay(command, args));
  }
  if (!stored) return std::optional<json::Value>();
  // The request supplies the notebook and the stored answer the marking's id; the marking itself
  // is then read from the store.
  json::Value named = json::Value::object();
  named["notebookId"] = std::string(LUMARO_TRY(store::text(args, "notebookId")));
  named["markingId"] = std::string(LUMARO_TRY(store::text(*stored, "markingId")));
  const StoreGuard store = LUMARO_TRY(service.store());
  return std::optional<json::Value>(LUMARO_TRY(store->page_marking(named)));
}

app::Result<const notation::Notation*> notation_of(AppService& service, const json::Value& args) {
  const StoreGuard store = LUMARO_TRY(service.store());
  // The pointer leaves after the hold ends, so the notation must outlive the guard.
  return store->notation_of(args);
}

app::Result<json::Value> keep(AppService& service, std::string_view command, const json::Value& args,
                              json::Value marking) {
  const StoreGuard store = LUMARO_TRY(service.store());
  return store->keep_marking(command, args, marking);
}

}  // namespace lumaro::service::marking
