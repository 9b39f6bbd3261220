#include "desktop/updates.hpp"

#include "app/runtime/runtime.hpp"
#include "desktop/bridge.hpp"
#include "desktop/state.hpp"

namespace lumaro::desktop {
namespace {

model::AppError update_unavailable() { return model::AppError("update_unavailable", "The update is not available."); }

}  // namespace

json::Value Updates::status_value() const {
  json::Value value = json::Value::object();
  value["stage"] = stage;
  value["version"] = version ? json::Value(*version) : json::Value(nullptr);
  value["received"] = received;
  value["total"] = total ? json::Value(*total) : json::Value(nullptr);
  value["why"] = why ? json::Value(*why) : json::Value(nullptr);
  value["installed"] = installed;
  return value;
}

Reply update_status(AppState& state) {
  auto held = state.updates.lock();
  if (!held) return rejected(update_unavailable());
  json::Value status = (*held)->status_value();
  status["installed"] = std::string(config::kVersion);
  return resolved(std::move(status));
}

Reply update_fetch(AppState& state) {
  auto held = state.updates.lock();
  if (!held) return rejected(update_unavailable());
  Updates& updates = **held;
  if (updates.stage == "fetching" || updates.stage == "ready") return resolved(updates.status_value());
  // Without a self-updater no update record is ever kept, so there is nothing
  // to download in any stage.
  if (updates.stage != "none") updates.stage = "found";
  return rejected(model::AppError("update_missing", "There is no version to download."));
}

Reply update_apply(AppState& state) {
  auto held = state.updates.lock();
  if (!held) return rejected(update_unavailable());
  return rejected(model::AppError("update_not_ready", "The new version is not downloaded yet."));
}

void update_check(AppState& state, std::move_only_function<void(Reply)> respond) {
  state.tasks.post([&state, respond = std::move(respond)]() mutable {
    if (!state.production) return respond(resolved(nullptr));
    // A check that cannot be made falls back to the offer found earlier.
    auto held = state.updates.lock();
    if (!held) return respond(rejected(update_unavailable()));
    respond(resolved((*held)->found ? *(*held)->found : json::Value(nullptr)));
  });
}

}  // namespace lumaro::desktop
