// The shell's shared state: what the page's commands, the window's events and
// the set-up hook all reach. One per process, owned by the program entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime/guarded.hpp"
#include "core/json/json.hpp"
#include "desktop/config.hpp"
#include "desktop/export.hpp"
#include "desktop/runtime.hpp"
#include "desktop/updates.hpp"

namespace lumaro::service {
class Runtime;
}

namespace lumaro::desktop {

class Shell;

// The later starts waiting for the page to collect their copies: each
// connection with the count of collected records that includes its copies.
// What still waits when the window ends is let go as though collected.
struct WaitingStarts {
  struct One {
    std::uint64_t through = 0;
    int connection = -1;
  };
  std::vector<One> waiting;
  WaitingStarts() = default;
  WaitingStarts(const WaitingStarts&) = delete;
  WaitingStarts& operator=(const WaitingStarts&) = delete;
  ~WaitingStarts();
};

struct AppState {
  AppState(Shell& shell, service::Runtime& tasks) : shell(shell), tasks(tasks) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Shell& shell;
  // Where command tasks and blocking jobs run.
  service::Runtime& tasks;
  // Milliseconds since the Unix epoch at start-up, written before anything else.
  std::optional<std::uint64_t> started_at_ms;
  bool production = config::production_bundle();
  std::string identifier{config::kIdentifier};

  // The store runtime, registered by the set-up hook on the main thread before
  // any request of the page is served; null until then.
  std::unique_ptr<Guarded<Runtime>> runtime;
  // CloseState: closing allowed. Only ever goes from false to true.
  std::atomic<bool> close_allowed{false};
  // OpenedCopies: copies opened with the application, oldest first.
  Guarded<std::deque<json::Value>> opened_copies;
  // How many records the page has collected from `opened_copies` so far
  // (counted while the queue is locked).
  std::atomic<std::uint64_t> collected_copies{0};
  // Later starts whose handed copies wait in the queue: each is told once the
  // page has collected them (told so as well when the window ends).
  Guarded<WaitingStarts> waiting_starts;
  // ExportState: the running export, by export id: its notebook and cancel flag.
  Guarded<std::map<std::string, ExportEntry, std::less<>>> exports;
  // The update state of the production bundle, and its self-updater (none
  // outside it, or with no update service set).
  Updates updates;
  std::shared_ptr<updater::Updater> updater;

  // Opens the application service over the data folder; `runtime::open` unless
  // a test puts something else here.
  std::function<OpenOutcome(const std::optional<std::filesystem::path>&)> open_store;
  // Where exports are published; the learner's Downloads folder
  // (downloads_folder) unless a test puts something else here.
  std::function<std::optional<std::filesystem::path>()> downloads;
  // The environment, for the preferred languages.
  std::function<std::optional<std::string>(const char*)> environment;
  // Why the online service address of the environment is not used, when it is
  // not: said once on standard error at start-up and in every start-up status.
  std::optional<std::string> service_warning;
};

// Milliseconds since the Unix epoch now, or 0 when the clock stands before it.
std::uint64_t now_ms();

}  // namespace lumaro::desktop
