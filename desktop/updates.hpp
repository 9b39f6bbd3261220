// The update state the page polls. Updates exist for the production bundle
// only, through its self-updater; no build carries that updater yet, so the
// stage never leaves "none": `update_check` answers the kept offer (none),
// `update_fetch` has nothing to download and `update_apply` nothing to install.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json.hpp"

namespace lumaro::desktop {

struct Updates {
  std::string stage = "none";  // "none", "found", "fetching", "ready", "failed"
  std::optional<std::string> version;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::string> why;  // "network", "signature", "install"
  std::string installed;
  std::optional<json::Value> found;  // the kept offer

  json::Value status_value() const;
};

struct AppState;
struct Reply;

Reply update_status(AppState& state);
Reply update_fetch(AppState& state);
Reply update_apply(AppState& state);
void update_check(AppState& state, std::move_only_function<void(Reply)> respond);

}  // namespace lumaro::desktop
