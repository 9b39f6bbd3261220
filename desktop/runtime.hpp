// The store runtime: the shell's slot for the one AppService of the process.
//
// It keeps the outcome of opening the service over the data folder, ready
// (holding the shared service for the rest of the process) or blocked (holding
// the failure), behind the shell's mutex, and hands the service to every
// command. A blocked store can be opened again with `retry_open_store`; the
// opening then runs on a blocking worker while commands still receive the
// previous failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::service {
class AppService;
}

namespace lumaro::desktop {

struct AppState;
struct Reply;
using OpenOutcome = app::Result<std::shared_ptr<service::AppService>>;

class Runtime {
 public:
  Runtime(std::optional<std::filesystem::path> data_folder, std::string interface);

  // Applies the outcome of an opening.
  void finish_open(OpenOutcome outcome);
  // Takes the service out for good; commands then receive the runtime's
  // failure.
  std::shared_ptr<service::AppService> release();
  // A new reference to the service, or the failure commands receive.
  app::Result<std::shared_ptr<service::AppService>> service() const;
  // "ready", "opening" or "blocked".
  std::string_view label() const;
  // The start-up status object; `warning` is a sentence about start-up the
  // learner should read even when the store is ready (or null).
  json::Value status(std::optional<std::uint64_t> started_at_ms, const std::vector<std::string>& languages,
                     const std::optional<std::string>& warning = std::nullopt) const;

  const std::optional<std::filesystem::path>& data_folder() const { return data_folder_; }
  bool opening() const { return opening_; }
  void set_opening() { opening_ = true; }

 private:
  std::optional<std::filesystem::path> data_folder_;
  std::string interface_;
  std::shared_ptr<service::AppService> service_;
  std::optional<model::AppError> error_;
  bool opening_ = true;
};

namespace runtime {

// Builds the service over the data folder with an event sink that emits every
// service event to the page as "lumaro-progress". Blocks; never call it with
// the runtime locked.
OpenOutcome open(const std::optional<std::filesystem::path>& data_folder, AppState& state);

}  // namespace runtime

// The user's preferred languages as BCP 47 tags, most preferred first, from
// "LANGUAGE", then the first set of "LC_ALL", "LC_MESSAGES" and "LANG".
std::vector<std::string> preferred_languages(const std::function<std::optional<std::string>(const char*)>& environment);

model::AppError runtime_unavailable();

// The refusal of the environment's online service address, when it is
// refused: kept in the state for the start-up status and written once, as one
// line, to `errors`.
void note_service_address(AppState& state, std::FILE* errors);

// The commands.
Reply startup_status(AppState& state);
void retry_open_store(AppState& state, std::move_only_function<void(Reply)> respond);

// Ends the store's use at quit, before the tasks end. Tasks still in flight
// keep reaching the runtime, whose lock is then poisoned so that they answer
// its failure and no opening starts again; the runtime itself stays until the
// tasks have ended, never removed from under a task that holds its lock.
void release_store(AppState& state);

}  // namespace lumaro::desktop
