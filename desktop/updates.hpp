// The update state the page polls. Updates exist for the production bundle
// only: the page asks `update_check` whether a newer version exists, starts
// the download with `update_fetch`, follows it with `update_status` and puts
// the new version in place with `update_apply`, which restarts into it. The
// finding, downloading, verifying and installing are the self-updater's
// (desktop/updater.hpp); this is the state machine around it:
//
//   none ──check keeps an offer──▶ found ──fetch──▶ fetching ──▶ ready ──apply──▶ restart
//                                    ▲                  │            │
//                                    └──── check ───────┴─▶ failed ◀─┘ (install)
//                                        (another version; after a failure, any)
//
// No lock is held across a network wait. A download started for an earlier
// offer carries the generation it was started in, and its progress and its end
// are set aside once another fetch or offer has replaced it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/error.hpp"
#include "app/runtime/guarded.hpp"
#include "core/json/json.hpp"
#include "desktop/updater.hpp"

namespace lumaro::desktop {

// What the page reads; its six keys are always there.
struct UpdateStatus {
  std::string stage = "none";  // "none", "found", "fetching", "ready", "failed"
  std::optional<std::string> version;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::string> why;  // "network", "signature", "install"
  std::string installed;

  json::Value value() const;
};

struct UpdateHeld {
  UpdateStatus status;
  std::optional<json::Value> found;  // the offer last kept
  std::optional<updater::Record> update;  // the record that belongs to it
  std::shared_ptr<const std::string> bytes;  // the downloaded, verified package
  std::uint64_t generation = 0;  // advances with every offer kept and every fetch
};

class Updates {
 public:
  using Guard = Guarded<UpdateHeld>::Guard;
  // The lock, or "update_unavailable" once a holder failed while holding it.
  std::expected<Guard, model::AppError> hold();

 private:
  Guarded<UpdateHeld> held_;
};

// The offer of a record: {"version", "notes" (trimmed, "" without), "size" (the
// manifest's when a non-negative whole number, else null), "how": "restart",
// "store": null}.
json::Value offer_of(const updater::Record& record);

// Takes a new offer unless the same version is kept already outside a
// failure; answers whether it was taken.
bool keep_found(UpdateHeld& held, json::Value offer);

struct AppState;
struct Reply;

Reply update_status(AppState& state);
Reply update_fetch(AppState& state);
Reply update_apply(AppState& state);
void update_check(AppState& state, std::move_only_function<void(Reply)> respond);

// The self-updater of the production bundle, from the environment's (or the
// build's) update address and the compiled-in key; nothing outside the
// production bundle, or when no address or key is set. A refused address is
// said once on `errors`.
std::shared_ptr<updater::Updater> production_updater(const AppState& state, std::vector<std::string> arguments,
                                                     std::FILE* errors);

}  // namespace lumaro::desktop
