#include "desktop/updates.hpp"

#include <string_view>
#include <utility>

#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "desktop/bridge.hpp"
#include "desktop/config.hpp"
#include "desktop/state.hpp"

namespace lumaro::desktop {
namespace {

model::AppError update_unavailable() { return model::AppError("update_unavailable", "The update is not available."); }
model::AppError update_missing() { return model::AppError("update_missing", "There is no version to download."); }
model::AppError update_not_ready() {
  return model::AppError("update_not_ready", "The new version is not downloaded yet.");
}
model::AppError update_install_failed() {
  return model::AppError("update_install_failed", "The new version could not be put in place.");
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view text) {
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::uint64_t> offer_size(const json::Value& offer) {
  const auto size = offer.find("size");
  if (size == offer.end() || !size->is_number_unsigned()) return std::nullopt;
  return size->get<std::uint64_t>();
}

std::optional<std::string> offer_version(const std::optional<json::Value>& offer) {
  if (!offer || !offer->contains("version") || !(*offer)["version"].is_string()) return std::nullopt;
  return (*offer)["version"].get<std::string>();
}

// The download task: runs on a blocking worker with its own copy of the
// record; every write back checks that the fetch it belongs to is still the
// current one.
void fetch(AppState& state, std::shared_ptr<updater::Updater> updater, updater::Record record,
           std::uint64_t generation) {
  auto progress = [&state, generation](std::size_t length, std::optional<std::uint64_t> expected) {
    auto held = state.updates.hold();
    if (!held) return;
    UpdateHeld& now = **held;
    if (now.generation != generation || now.status.stage != "fetching") return;
    now.status.received += length;
    if (expected) now.status.total = *expected;
  };
  auto outcome = updater->download(record, progress);
  auto held = state.updates.hold();
  if (!held) return;
  UpdateHeld& now = **held;
  if (now.generation != generation || now.status.stage != "fetching") return;
  if (outcome) {
    now.bytes = std::make_shared<const std::string>(std::move(*outcome));
    now.status.stage = "ready";
  } else {
    now.bytes.reset();
    now.status.stage = "failed";
    now.status.why = outcome.error() == updater::Failure::Signature ? "signature" : "network";
  }
}

}  // namespace

json::Value UpdateStatus::value() const {
  json::Value value = json::Value::object();
  value["stage"] = stage;
  value["version"] = version ? json::Value(*version) : json::Value(nullptr);
  value["received"] = received;
  value["total"] = total ? json::Value(*total) : json::Value(nullptr);
  value["why"] = why ? json::Value(*why) : json::Value(nullptr);
  value["installed"] = installed;
  return value;
}

std::expected<Updates::Guard, model::AppError> Updates::hold() {
  auto held = held_.lock();
  if (!held) return std::unexpected(update_unavailable());
  return std::move(*held);
}

json::Value offer_of(const updater::Record& record) {
  json::Value offer = json::Value::object();
  offer["version"] = record.version;
  offer["notes"] = record.notes ? trimmed(*record.notes) : std::string();
  offer["size"] = nullptr;
  if (record.manifest.is_object()) {
    const auto size = record.manifest.find("size");
    if (size != record.manifest.end()) {
      if (size->is_number_unsigned())
        offer["size"] = size->get<std::uint64_t>();
      else if (size->is_number_integer() && size->get<std::int64_t>() >= 0)
        offer["size"] = static_cast<std::uint64_t>(size->get<std::int64_t>());
    }
  }
  offer["how"] = "restart";
  offer["store"] = nullptr;
  return offer;
}

bool keep_found(UpdateHeld& held, json::Value offer) {
  const std::optional<std::string> version = offer_version(offer);
  if (held.found && version && offer_version(held.found) == version && held.status.stage != "failed") return false;
  held.status = UpdateStatus{.stage = "found", .version = version, .total = offer_size(offer)};
  held.found = std::move(offer);
  ++held.generation;
  return true;
}

Reply update_status(AppState& state) {
  auto held = state.updates.hold();
  if (!held) return rejected(held.error());
  json::Value status = (*held)->status.value();
  status["installed"] = std::string(config::kVersion);
  return resolved(std::move(status));
}

Reply update_fetch(AppState& state) {
  std::shared_ptr<updater::Updater> updater = state.updater;
  updater::Record record;
  std::uint64_t generation = 0;
  json::Value answer;
  {
    auto held = state.updates.hold();
    if (!held) return rejected(held.error());
    UpdateHeld& now = **held;
    const std::string& stage = now.status.stage;
    if (stage == "none") return rejected(update_missing());
    if (stage == "fetching" || stage == "ready") return resolved(now.status.value());
    now.status = UpdateStatus{.stage = "fetching",
                              .version = offer_version(now.found),
                              .total = now.found ? offer_size(*now.found) : std::nullopt};
    now.bytes.reset();
    if (!now.update || !updater) {
      now.status.stage = "found";
      return rejected(update_missing());
    }
    generation = ++now.generation;
    record = *now.update;
    answer = now.status.value();
  }
  state.tasks.blocking([&state, updater = std::move(updater), record = std::move(record), generation]() mutable {
    fetch(state, std::move(updater), std::move(record), generation);
  });
  return resolved(std::move(answer));
}

Reply update_apply(AppState& state) {
  updater::Record record;
  std::shared_ptr<const std::string> bytes;
  {
    auto held = state.updates.hold();
    if (!held) return rejected(held.error());
    UpdateHeld& now = **held;
    if (now.status.stage != "ready" || !now.update || !now.bytes || !state.updater) return rejected(update_not_ready());
    record = *now.update;
    bytes = now.bytes;
  }
  auto installed = state.updater->install(record, *bytes);
  if (installed) {
    // The store's running work is recorded as interrupted, as at an exit,
    // before the new version takes the process over.
    if (state.runtime) {
      std::shared_ptr<service::AppService> service;
      if (auto runtime = state.runtime->lock()) {
        if (auto found = (*runtime)->service()) service = std::move(*found);
      }
      if (service) service->shutdown();
    }
    installed = std::unexpected(state.updater->restart());
  }
  std::fprintf(stderr, "lumaro: the update could not be put in place: %s\n", installed.error().c_str());
  if (auto held = state.updates.hold()) {
    (*held)->status.stage = "failed";
    (*held)->status.why = "install";
  }
  return rejected(update_install_failed());
}

void update_check(AppState& state, std::move_only_function<void(Reply)> respond) {
  if (!state.production) {
    respond(resolved(nullptr));
    return;
  }
  state.tasks.blocking([&state, respond = std::move(respond)]() mutable {
    // A check that cannot be made falls back to the offer found earlier.
    if (std::shared_ptr<updater::Updater> updater = state.updater) {
      auto checked = updater->check();
      if (checked && *checked) {
        json::Value offer = offer_of(**checked);
        auto held = state.updates.hold();
        if (!held) return respond(rejected(held.error()));
        if (keep_found(**held, std::move(offer))) {
          (*held)->update = std::move(**checked);
          (*held)->bytes.reset();
        }
      }
    }
    auto held = state.updates.hold();
    if (!held) return respond(rejected(held.error()));
    respond(resolved((*held)->found ? *(*held)->found : json::Value(nullptr)));
  });
}

std::shared_ptr<updater::Updater> production_updater(const AppState& state, std::vector<std::string> arguments,
                                                     std::FILE* errors) {
  if (!state.production) return nullptr;
  providers::Environment environment = providers::process_environment();
  if (state.environment)
    environment = [&state](std::string_view name) { return state.environment(std::string(name).c_str()); };
  if (auto refused = updater::refused_update_address(environment); refused && errors != nullptr)
    std::fprintf(errors, "lumaro: %s\n", refused->c_str());
  std::optional<std::string> address = updater::update_address(environment);
  const std::string_view key = updater::compiled_public_key();
  if (!address || key.empty()) {
    if (errors != nullptr)
      std::fputs(address ? "lumaro: this build carries no update key, so no update is looked for.\n"
                         : "lumaro: no update service is set (LUMARO_UPDATE_URL), so no update is looked for.\n",
                 errors);
    return nullptr;
  }
  std::optional<std::filesystem::path> program = updater::running_program();
  if (!program) return nullptr;
  return updater::Updater::make(updater::Settings{.address = std::move(*address),
                                                  .public_key = std::string(key),
                                                  .installed = std::string(config::kVersion),
                                                  .program = std::move(*program),
                                                  .arguments = std::move(arguments)});
}

}  // namespace lumaro::desktop
