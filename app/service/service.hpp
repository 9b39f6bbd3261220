// AppService: the one object behind every notebook command.
//
// It owns the notebook store of the open account folder, the account client,
// the outside-service settings, the bookkeeping of running requests and
// computations and the event sink through which long work reports to the page.
// The desktop shell (and the command runner) builds one over the data folder,
// keeps it shared for the life of the process and calls `shutdown` once at
// exit.
//
// Locks: the store slot (`opened`) and each map has its own Guarded mutex. Code
// holds at most one of them at a time, only around synchronous calls, never
// across a suspension point. A lock poisoned by a failed holder stays unusable:
// the store answers "storage_unavailable" and the request map
// "request_unavailable" from then on.
//
// Commands run as coroutines on the runtime's command threads; mathematical
// work runs on its blocking workers under the two computation permits
// (`compute`).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/account/account.hpp"
#include "app/base/error.hpp"
#include "app/guides/profile.hpp"
#include "app/model/error.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/clock.hpp"
#include "app/runtime/guarded.hpp"
#include "app/runtime/memo.hpp"
#include "app/runtime/permits.hpp"
#include "app/runtime/task.hpp"
#include "app/runtime/watch.hpp"
#include "app/store/document/run_reads.hpp"
#include "app/store/store.hpp"
#include "core/json/frozen.hpp"
#include "core/json/json.hpp"
#include "core/support/clock.hpp"

namespace lumaro::service {

class Runtime;

namespace arms {
class Table;
// The arms of the commands this application serves (arms.cpp).
std::shared_ptr<const Table> built_in();
}  // namespace arms

// Where service events go: one JSON object whose "kind" names the event. Called
// from any thread.
using EventSink = std::function<void(const json::Value&)>;

// The account folder whose store is open, and the store. `behind` is set
// while the store of the account's folder could not be opened when the
// account last changed: each later use of the store tries to open it again.
struct Opened {
  std::optional<std::filesystem::path> folder;
  std::optional<store::Store> store;
  bool behind = false;
  // When the open store, read only while the disk had no room, last tried
  // to write again, and whether its disk then had no block or inode left.
  std::optional<core::MonotonicClock::Monotonic> room_tried;
  bool full_when_tried = false;
  // A carry the service verified whose store could not be set aside: the
  // account folder, the mark to set it aside with and the failure. The
  // store stays closed meanwhile (changing commands wait for the carry), so
  // the next attempt only sets it aside again; nothing is sent twice.
  struct Verified {
    std::filesystem::path folder;
    json::Value mark;
    model::AppError failure;
  };
  std::optional<Verified> verified;
};

// A tutor, recognition, guide or page-extraction request now running.
struct ActiveRequest {
  WatchSender cancel;
  Clock::Monotonic started;
  // Writes what the request has received and not yet saved (a streamed
  // answer's gathered text); called with no lock held before the request is
  // ended from outside (a cancel, the shutdown).
  std::function<void()> save_received;
};
using ActiveRequests = std::map<std::string, ActiveRequest, std::less<>>;
using ActiveGuard = Guarded<ActiveRequests>::Guard;

// The holder of the store lock while the store is open. Never kept across a
// suspension point. A write the disk refused for want of room while it held
// the lock has the service want room (`wants_room`) once it lets go; a write
// the disk took while the store waited for room has it want none.
class StoreGuard {
 public:
  // `wants_room`: the service's flag.
  StoreGuard(Guarded<Opened>::Guard guard, std::atomic<bool>& wants_room)
      : guard_(std::move(guard)),
        wants_room_(&wants_room),
        faults_(base::device_failures()),
        commits_(guard_->store ? guard_->store->written_commits() : 0) {}
  StoreGuard(StoreGuard&& other) noexcept
      : guard_(std::move(other.guard_)),
        wants_room_(std::exchange(other.wants_room_, nullptr)),
        faults_(other.faults_),
        commits_(other.commits_) {}
  StoreGuard& operator=(StoreGuard&&) = delete;
  StoreGuard(const StoreGuard&) = delete;
  StoreGuard& operator=(const StoreGuard&) = delete;
  ~StoreGuard();

  store::Store& operator*() const { return *guard_->store; }
  store::Store* operator->() const { return &*guard_->store; }

 private:
  Guarded<Opened>::Guard guard_;
  std::atomic<bool>* wants_room_;  // none once moved from
  // The device failures SQLite had reported on this thread when the lock was taken.
  std::uint64_t faults_;
  // The writes the store's connection had committed then.
  std::uint64_t commits_;
};

// A request that `shutdown` recorded as interrupted.
struct Interrupted {
  std::string request_id;
  std::int64_t duration_ms = 0;

  bool operator==(const Interrupted&) const = default;
};

// A required text member of a command's arguments; absent, or not a string,
// gives "invalid_request" / "Missing <key>.". Arguments that are not an object
// have no members.
app::Result<std::string_view> required(const json::Value& args, std::string_view key);

// An optional text member: a JSON string gives the text, anything else none.
std::optional<std::string> optional_text(const json::Value& args, std::string_view key);

// The terminal reason kept on a tutor or recognition message whose request
// ended with the failure `code`.
std::string_view terminal_reason(std::string_view code);

// "unknown_command" / "This notebook command is unavailable."
model::AppError unknown_command();

// The answer of one command.
using Answer = app::Result<json::Value>;

class AppService : public std::enable_shared_from_this<AppService> {
 public:
  // What a service is built on besides its data: the runtime it runs on (which
  // outlives it), its clock, its environment and the arms its commands run
  // (a program without some subsystem stands its own arms in for that one's).
  struct Base {
    Runtime* runtime = nullptr;
    std::shared_ptr<const Clock> clock = system_clock();
    // The clock the calculations' budgets take their two seconds on: the
    // engine's coarse clock, read a few times a tick. A test of what the
    // service answers gives its own, which moves only when the test moves it,
    // so that a slow machine cannot turn an answer into a time limit.
    std::shared_ptr<const core::MonotonicClock> computation_clock = core::coarse_clock();
    providers::Environment environment = providers::process_environment();
    std::shared_ptr<const arms::Table> arms = arms::built_in();
    // How the store of the account's folder keeps what it writes.
    store::Durability durability = store::Durability::Kept;
    // Where copies are made and received; the process's copies place
    // (copy::folder) when none is given.
    std::optional<std::filesystem::path> copies_place;
    // The memo of pure results the service's work keeps; a fresh one when
    // none is given. A service that works for another (the marker's scratch
    // service) shares that one's.
    std::shared_ptr<Memo> memo;
    // The guide profiles guides are resolved with; the application's table
    // when none is given (a test stands its own profiles in).
    const guides::ProfileTable* guide_profiles = nullptr;
  };

  // The shell's constructor: outside-service settings from the environment,
  // "providers.env" of the data folder and the second file; online-service
  // settings from the environment; the account client over the data folder;
  // then open_with_account.
  static app::Result<std::shared_ptr<AppService>> open_with_provider_file(
      const std::filesystem::path& data_folder, const std::optional<std::filesystem::path>& second_settings_file,
      EventSink sink, Base base);

  // Opens the store of the account's folder (none without a folder) and builds
  // the service. A store that fails to open fails the construction unchanged.
  static app::Result<std::shared_ptr<AppService>> open_with_account(providers::Providers providers, EventSink sink,
                                                                    std::unique_ptr<account::Account> account,
                                                                    Base base);

  AppService(const AppService&) = delete;
  AppService& operator=(const AppService&) = delete;
  ~AppService();

  // The store lock with the open store; "signed_out" without one,
  // "storage_unavailable" when the lock is poisoned. A store read only while
  // the disk has no room tries to write again first, at most once a second.
  app::Result<StoreGuard> store();
  // Whether the open store is read only for want of room on the disk, or
  // had a write refused for want of room since it last found some (see
  // store::Store::wants_room and room_refused); read without the store lock.
  bool wants_room() const { return wants_room_.load(); }
  // Has the open store, read only or refused for want of room, try to write
  // again now; answers whether it still wants room.
  bool write_again();
  // After a command refused "storage_unwritable": the service wants room
  // when the open store's disk has none left, or `refused_room` says the
  // disk refused a write for want of room (store::Store::note_unwritable).
  void note_unwritable(bool refused_room = false);
  // The map of running requests; "request_unavailable" when poisoned.
  app::Result<ActiveGuard> active();

  // The command entry: runs the prologue, matches the name and runs its arm. A
  // command that throws answers "internal_error"; it never ends the process.
  Task<Answer> command(std::string name, json::Value args);
  // Starts a command on a command thread; `done` gets its answer there.
  void start(std::string name, json::Value args, std::move_only_function<void(Answer)> done);
  // Runs a command on the calling thread and waits for its answer: the work
  // it suspends for (a computation) runs on the runtime's workers meanwhile,
  // and the steps after it run on the calling thread again. For blocking
  // callers (the command runner, tests); never call it from a command thread
  // of the runtime.
  Answer run(std::string name, json::Value args);

  // Runs one piece of mathematical work on a blocking worker under a
  // computation permit: "computation_busy" at once when both are taken,
  // "computation_error" when the work fails abnormally, else the work's own
  // result. The work must own what it touches (a snapshot, copied arguments)
  // and never takes a service lock. `woken`: the worker `wake_computation`
  // woke for it, if any.
  template <class T>
  Task<app::Result<T>> compute(std::move_only_function<app::Result<T>()> work, Runtime::Woken woken = {});
  // The same for work that leaves its result where its caller finds it.
  Task<app::Status> compute_job(std::move_only_function<void()> job, Runtime::Woken woken = {});
  // Wakes a blocking worker for a computation the caller is about to ask
  // for, while it reads what the computation needs.
  Runtime::Woken wake_computation();
  // Runs work on a blocking worker without a permit (the logic edits);
  // false when it failed abnormally.
  Task<bool> offload(std::move_only_function<void()> job);

  // The copy commands, every name beginning "copy_" (copies.cpp); any other
  // such name is "unknown_command".
  Task<Answer> copy_command(std::string name, json::Value args);
  // The export archive's read view of one notebook, taken under the store
  // lock, which is let go before it is answered.
  app::Result<store::ExportSnapshot> export_snapshot(std::string_view notebook_id,
                                                     std::shared_ptr<const std::atomic<bool>> cancel);
  // Where this service makes and receives copies.
  std::filesystem::path copies_place() const;
  // "copy_read" or "copy_restore" while the notebooks live online (blocking,
  // on an outside worker). A copy this device received itself (one opened
  // with the application) is sent up to the online notebook first, as the
  // page sends a chosen file, and the command goes on with the online
  // notebook's identifier for it; an export is told for what it is before
  // anything is sent. Any other identifier is forwarded as it is.
  app::Result<json::Value> forward_copy(std::string_view name, const json::Value& args,
                                        const std::function<void(const json::Value&)>& sink);

  // After an account command: unless the notebooks live online, brings the
  // open store in line with the account's folder. A changed folder stops the
  // running requests, closes the open store and opens the folder's (none
  // without a folder); "storage_unavailable" when the store lock is poisoned,
  // else the failure of opening the new store (which leaves none open, and
  // the next use of the store tries again and answers that opening).
  app::Status follow_account();

  // Runs the one-time tidy of the account folder (online mode only).
  void tidy_once();

  // Starts the task that carries this device's store up to the account,
  // unless one runs (carrying.cpp).
  void start_carrying();
  // Starts the listener of the online notebook's event stream, unless one
  // runs (carrying.cpp).
  void listen_service();
  // "account_carry_answer": the learner's answer whether to carry this
  // device's pages up.
  Answer carry_answer(const json::Value& args);

  // Sends the stop signal to every running request and records each as
  // interrupted with its duration; never waits for the stopped tasks. Answers
  // what it recorded, in map order.
  std::vector<Interrupted> shutdown();
  // True once shutdown() has begun: a request task stopped by it leaves its
  // ending to shutdown(), which records it as interrupted, not canceled.
  bool stopping() const { return stopping_.load(); }

  // True while a received guide or page-extraction result waits in memory to
  // be saved, and when either holding place is unusable.
  bool has_unsaved_provider_results();
  // The results held for saving, by request id: guide outcomes and
  // page-extraction results whose saving failed. The operations that receive
  // those results fill them; the retries empty them.
  using HeldResults = Guarded<std::map<std::string, json::Value, std::less<>>>;
  HeldResults& held_guide_results() { return held_guide_results_; }
  // Cancel flags of running computations, by "<notebook id>:<request id>".
  using CancelFlags = Guarded<std::map<std::string, std::shared_ptr<std::atomic<bool>>, std::less<>>>;
  CancelFlags& cancel_flags() { return cancel_flags_; }
  HeldResults& held_page_results() { return held_page_results_; }
  // The answers of the topic runs kept for equal requests on an unchanged
  // item, by key text (see topic_runs.hpp). An answer is kept laid out flat,
  // cheap to keep and to drop; asked for again, it is kept as a tree instead,
  // which each later ask copies. An answer that holds its run's captured view
  // is kept without it, beside the view the captured views keep (`view`,
  // which goes back in as the member `view_member` when the answer is asked
  // for again): the view, the answer's largest part, is not kept twice.
  struct KeptAnswer {
    json::Frozen flat;
    std::optional<json::Value> tree;
    std::shared_ptr<const json::Value> view;
    std::string_view view_member;
  };
  using ResultCache = Guarded<std::map<std::string, KeptAnswer, std::less<>>>;
  const std::shared_ptr<ResultCache>& result_cache() const { return run_results_; }
  // Where a topic run's request last found or left its kept answer: by the
  // runner and the request's text less its "requestId", the result cache's
  // key and the stamp of the notebook the run read (Store::stamp_of). The same
  // request on a notebook still at that stamp reads the same snapshot and so
  // has the same key: it is answered from the cache without reading the
  // snapshot again.
  struct Repeat {
    store::Store::Stamp stamp;
    std::string key;
  };
  using Repeats = Guarded<std::map<std::string, Repeat, std::less<>>>;
  const std::shared_ptr<Repeats>& repeats() const { return repeats_; }
  // The views a topic run captured from a snapshot the store kept (see
  // Store::read_geometry_snapshot), by the runner, the text naming that
  // snapshot and the request members the capture reads, each at the stamp of
  // its notebook: another run on the same item while nothing is written to
  // that notebook takes the view, and its text for the cache key, instead of
  // capturing again.
  struct KeptCapture {
    // None for a runner that captures again (TopicRunner::recaptures); shared
    // with the kept answers computed on it, which never change it. Kept as a
    // tree: each run on it copies it into its answer, and copying a tree is
    // cheaper than thawing a flat copy.
    std::shared_ptr<const json::Value> view;
    std::string text;
  };
  using CapturedViews = Guarded<store::KeptAtStamp<KeptCapture>>;
  const std::shared_ptr<CapturedViews>& captured_views() const { return captured_views_; }

  // The guide profiles this service resolves guides with.
  const guides::ProfileTable& guide_profiles() const { return *guide_profiles_; }

  account::Account& account() { return *account_; }
  const providers::Providers& providers() const { return providers_; }
  void emit(const json::Value& event) const;
  const Clock& clock() const { return *clock_; }
  const std::shared_ptr<const core::MonotonicClock>& computation_clock() const { return computation_clock_; }
  // The arm of every name of the command table.
  const arms::Table& arms() const;
  Runtime& runtime() const { return *runtime_; }
  Permits& permits() { return permits_; }
  Memo& memo() { return *memo_; }
  const std::shared_ptr<Memo>& shared_memo() const { return memo_; }
  bool carrying() const { return carrying_.load() != Carry::Idle; }
  // How many computations have started on a worker under a permit since the
  // service was built (every run of the engine goes through one).
  std::uint64_t computations_started() const { return computations_started_.load(); }
  // Counts a computation started under a permit outside `compute`.
  void count_computation() { computations_started_.fetch_add(1); }

 private:
  AppService(providers::Providers providers, EventSink sink, std::unique_ptr<account::Account> account,
             Opened opened, Base base);

  Task<Answer> command_inner(std::string name, json::Value args);
  // The carrying task itself, on an outside worker.
  void carry_up();
  // Closes the open store when it is the folder's; false when the store slot
  // is poisoned.
  bool close_store_of(const std::filesystem::path& folder);
  // Why a verified carry of the folder could not be set aside, while that is so.
  std::optional<model::AppError> unset_aside(const std::filesystem::path& folder);

  Guarded<Opened> opened_;
  std::unique_ptr<account::Account> account_;
  providers::Providers providers_;
  Guarded<ActiveRequests> active_;
  EventSink emit_;
  Permits permits_;
  // Finished topic computation results, kept by the topic computation runners.
  std::shared_ptr<ResultCache> run_results_;
  std::shared_ptr<Repeats> repeats_;
  std::shared_ptr<CapturedViews> captured_views_;
  // Cancel flags of running topic computations and data reviews, by
  // "<notebook id>:<request id>".
  CancelFlags cancel_flags_;
  std::shared_ptr<std::atomic<bool>> listening_;
  std::atomic<bool> offline_{false};
  // Carrying this device's store up: idle; deciding (started, and not yet
  // known whether the device holds notebooks to send: with none, the carry
  // ends at once with the switch to the online notebooks, so a reading waits
  // for it rather than answer from an empty store); sending the device's
  // notebooks (a reading runs on them meanwhile); or paused for a minute
  // after a failure (no new carry starts then, and nothing waits for one).
  enum class Carry : int { Idle, Deciding, Sending, Paused };
  std::atomic<Carry> carrying_{Carry::Idle};
  std::atomic<bool> tidied_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> wants_room_{false};
  std::atomic<std::uint64_t> computations_started_{0};
  HeldResults held_guide_results_;
  HeldResults held_page_results_;

  Runtime* runtime_;
  store::Durability durability_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<const core::MonotonicClock> computation_clock_;
  std::shared_ptr<const arms::Table> arms_;
  std::shared_ptr<Memo> memo_;
  std::optional<std::filesystem::path> copies_place_;
  // The copies received here that were sent up to the online notebook: this
  // device's identifier of each, with the online notebook's.
  Guarded<std::map<std::string, std::string, std::less<>>> sent_copies_;
  const guides::ProfileTable* guide_profiles_;
};

template <class T>
Task<app::Result<T>> AppService::compute(std::move_only_function<app::Result<T>()> work, Runtime::Woken woken) {
  auto slot = std::make_shared<std::optional<app::Result<T>>>();
  Task<app::Status> job =
      compute_job([slot, work = std::move(work)]() mutable { slot->emplace(work()); }, std::move(woken));
  app::Status ran = co_await job;
  if (!ran) co_return std::unexpected(std::move(ran.error()));
  co_return std::move(**slot);
}

}  // namespace lumaro::service
