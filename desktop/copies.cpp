#include "desktop/copies.hpp"

#include <filesystem>

#include "app/runtime/runtime.hpp"
#include "desktop/bridge.hpp"
#include "desktop/state.hpp"
#include "desktop/url.hpp"

namespace lumaro::desktop {

namespace fs = std::filesystem;

std::vector<std::string> opened_copy_locations(const std::vector<std::string>& arguments) {
  std::vector<std::string> locations;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const fs::path path(arguments[i]);
    // Only an absolute path makes a file location; anything else is ignored.
    if (!path.is_absolute()) continue;
    if (auto url = parse_url("file://" + path.string())) locations.push_back(url->serialize());
  }
  return locations;
}

void copy_opened_by_system(AppState& state, const std::string& location) {
  const std::optional<Url> url = parse_url(location);
  if (!url || url->scheme != "file" || url->path.empty()) return;
  if (!url->path.back().ends_with(".lumaro")) return;
  // Receiving a copy into the copies area comes with the copy operations; until
  // then no copy can be received, and a copy that cannot be received produces
  // no record and no event.
  (void)state;
}

Reply copy_opened(AppState& state) {
  auto queue = state.opened_copies.lock();
  if (!queue || (*queue)->empty()) return resolved(nullptr);
  json::Value first = std::move((*queue)->front());
  (*queue)->pop_front();
  return resolved(std::move(first));
}

void copy_hand(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond) {
  state.tasks.post([args = std::move(args), respond = std::move(respond)]() mutable {
    (void)args;
    // Only a copy this application made can be handed, and no copy is made
    // until the copy operations exist.
    respond(rejected(model::AppError("invalid_request", "Only a copy Lumaro made can be handed.")));
  });
}

}  // namespace lumaro::desktop
