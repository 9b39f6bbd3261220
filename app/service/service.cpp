#include "app/service/service.hpp"

#include <algorithm>
#include <chrono>

#include "app/account/accounts.hpp"
#include "app/base/error.hpp"
#include "app/base/folders.hpp"
#include "app/copy/place.hpp"
#include "app/copy/places.hpp"
#include "app/guides/prompt.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/service/dispatch.hpp"
#include "app/service/store_calls.hpp"
#include "app/store/ids.hpp"
#include "app/window/window.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::service {
namespace {

namespace fs = std::filesystem;

model::AppError storage_unavailable() {
  return model::AppError("storage_unavailable", "The notebook store is unavailable.");
}
model::AppError signed_out() { return model::AppError("signed_out", "Enter your account to open your pages."); }
model::AppError request_unavailable() {
  return model::AppError("request_unavailable", "Request tracking is unavailable.");
}
// How often a command tries to make the store, read only while the disk has
// no room, write again: each try opens the store afresh. A disk that had no
// block or inode left at the last try and has some now is tried at once.
constexpr std::chrono::seconds kRoomRetry{1};

// Whether the store waits for room on the disk: read only since its opening
// found none, or a write refused for want of it since.
bool waits_for_room(const store::Store& store) { return store.wants_room() || store.room_refused(); }

model::AppError internal_error() {
  return model::AppError("internal_error", "The notebook command could not finish.");
}

// Opens the folder's store; once its lock is held no other process writes the
// folder, and what a killed one left half written goes.
app::Result<store::Store> open_store(const fs::path& folder, store::Durability durability) {
  store::Store opened = LUMARO_TRY(store::Store::open_in(folder, durability));
  accounts::remove_leftovers(folder);
  window::forget_snapshots(folder);
  return opened;
}

}  // namespace

app::Result<std::string_view> required(const json::Value& args, std::string_view key) {
  return store::text(args, key);
}

std::optional<std::string> optional_text(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string_view terminal_reason(std::string_view code) {
  if (code == "timeout" || code == "network_error") return "network_error";
  if (code == "canceled") return "user_canceled";
  if (code == "response_limit") return "response_limit";
  if (code == "provider_error") return "provider_interrupted";
  return "protocol_incomplete";
}

model::AppError unknown_command() {
  return model::AppError("unknown_command", "This notebook command is unavailable.");
}

// ---- construction -------------------------------------------------------------

AppService::AppService(providers::Providers providers, EventSink sink, std::unique_ptr<account::Account> account,
                       Opened opened, Base base)
    : opened_(std::move(opened)),
      account_(std::move(account)),
      providers_(std::move(providers)),
      emit_(std::move(sink)),
      run_results_(std::make_shared<ResultCache>()),
      repeats_(std::make_shared<Repeats>()),
      captured_views_(std::make_shared<CapturedViews>()),
      listening_(std::make_shared<std::atomic<bool>>(false)),
      runtime_(base.runtime),
      durability_(base.durability),
      clock_(std::move(base.clock)),
      computation_clock_(base.computation_clock ? std::move(base.computation_clock) : core::coarse_clock()),
      arms_(std::move(base.arms)),
      memo_(base.memo ? std::move(base.memo) : std::make_shared<Memo>()),
      copies_place_(base.copies_place ? std::optional(copy::place_at(*base.copies_place)) : std::nullopt),
      guide_profiles_(base.guide_profiles != nullptr ? base.guide_profiles : &guides::profiles()) {
  // What copy commands of an earlier run, killed before they ended, left in
  // the copies place: work folders and received copies nobody holds.
  copy::sweep_leftovers(copies_place());
  copy::sweep_received(copies_place());
  // The tutor asks for a guide with the instruction of the guide's profile.
  if (!providers_.guide_prompt)
    providers_.guide_prompt = [table = guide_profiles_](const json::Value& profile) -> std::optional<std::string> {
      json::Result<guides::ProfileId> reference = json::from_value<guides::ProfileId>(profile);
      if (!reference) return std::nullopt;
      app::Result<std::string> instruction = guides::prompt(*reference, *table);
      if (!instruction) return std::nullopt;
      return std::move(*instruction);
    };
}

AppService::~AppService() = default;

app::Result<std::shared_ptr<AppService>> AppService::open_with_provider_file(
    const fs::path& given, const std::optional<fs::path>& second_settings_file, EventSink sink, Base base) {
  // Resolved once, here: every file of the account folders and every database
  // beside the store (the window's cache, the store being carried up) is then
  // reached by a path without links.
  const fs::path data_folder = base::resolved(given);
  providers::Providers providers =
      providers::Providers::from_configuration(data_folder / "providers.env", second_settings_file, base.environment);
  std::optional<account::Config> config = account::Config::from_environment(base.environment);
  const bool online = config.has_value();
  std::unique_ptr<account::Account> account = account::Account::with_config(data_folder, std::move(config));
  account->set_notebooks_online(online);
  return open_with_account(std::move(providers), std::move(sink), std::move(account), std::move(base));
}

app::Result<std::shared_ptr<AppService>> AppService::open_with_account(providers::Providers providers,
                                                                       EventSink sink,
                                                                       std::unique_ptr<account::Account> account,
                                                                       Base base) {
  if (base.runtime == nullptr || base.arms == nullptr) return std::unexpected(internal_error());
  Opened opened;
  opened.folder = account->folder();
  // The copies a killed carry was sending (under its current name or the
  // older one) and the journals SQLite left beside them go; open_store does
  // so in the folder of the store it opens. The data folder itself is swept
  // here too, since its store is not opened while an account's is: no carry
  // writes there (a carry writes into its account's folder), so what is
  // there is a killed one's.
  if (!opened.folder || opened.folder->lexically_normal() != account->data_folder().lexically_normal())
    window::forget_snapshots(account->data_folder());
  if (opened.folder) opened.store = LUMARO_TRY(open_store(*opened.folder, base.durability));
  const bool wants_room = opened.store && opened.store->wants_room();
  std::shared_ptr<AppService> service(
      new AppService(std::move(providers), std::move(sink), std::move(account), std::move(opened), std::move(base)));
  service->wants_room_.store(wants_room);
  return service;
}

// ---- locks ------------------------------------------------------------------------

app::Result<StoreGuard> AppService::store() {
  auto guard = opened_.lock();
  if (!guard) return std::unexpected(storage_unavailable());
  if (!(*guard)->store && (*guard)->behind && !account_->remote()) {
    // The account changed to a folder whose store could not be opened then:
    // the change holds, and this command answers what opening it says now.
    const std::optional<fs::path> folder = account_->folder();
    if (folder) {
      (*guard)->store = LUMARO_TRY(open_store(*folder, durability_));
      (*guard)->folder = folder;
    }
    (*guard)->behind = false;
  }
  if (!(*guard)->store) return std::unexpected(signed_out());
  if (waits_for_room(*(*guard)->store)) {
    const core::MonotonicClock::Monotonic now = clock_->monotonic();
    std::optional<core::MonotonicClock::Monotonic>& tried = (*guard)->room_tried;
    const bool full = (*guard)->store->disk_full();
    if (!tried || now - *tried >= kRoomRetry || ((*guard)->full_when_tried && !full)) {
      tried = now;
      (*guard)->full_when_tried = full;
      // A failure leaves the store read as before; the command answers what
      // the store lets it do.
      (void)(*guard)->store->write_again();
    }
  }
  wants_room_.store(waits_for_room(*(*guard)->store));
  return StoreGuard(std::move(*guard), wants_room_);
}

StoreGuard::~StoreGuard() {
  if (wants_room_ == nullptr || !guard_->store) return;
  if (wants_room_->load() && guard_->store->written_commits() != commits_)
    wants_room_->store(guard_->store->note_written(commits_, faults_));
  if (base::device_failures() == faults_) return;
  if (guard_->store->note_refusals(faults_)) wants_room_->store(true);
}

bool AppService::write_again() {
  auto guard = opened_.lock();
  if (!guard || !(*guard)->store) return wants_room_.load();
  (*guard)->room_tried = clock_->monotonic();
  (*guard)->full_when_tried = (*guard)->store->disk_full();
  (void)(*guard)->store->write_again();
  wants_room_.store(waits_for_room(*(*guard)->store));
  return wants_room_.load();
}

void AppService::note_unwritable(bool refused_room) {
  auto guard = opened_.lock();
  if (!guard || !(*guard)->store) return;
  if ((*guard)->store->note_unwritable(refused_room)) wants_room_.store(true);
}

app::Result<ActiveGuard> AppService::active() {
  auto guard = active_.lock();
  if (!guard) return std::unexpected(request_unavailable());
  return std::move(*guard);
}

const arms::Table& AppService::arms() const { return *arms_; }

void AppService::emit(const json::Value& event) const {
  if (emit_) emit_(event);
}

// ---- commands ---------------------------------------------------------------------

Task<Answer> AppService::command(std::string name, json::Value args) {
  const std::shared_ptr<AppService> self = shared_from_this();  // alive until the answer
  const std::uint64_t refusals = base::room_refusals();
  // A reading command that runs on the local store while a carry goes on may be
  // answered by the online notebook once the carry has finished. That is so
  // too for the command that starts the carry (the first one of a start after
  // a sign-in): the carry may close the store before the command reads it.
  std::optional<json::Value> copy;
  if (reading_name(name) && (carrying() || account_->carrying_due())) copy = args;

  Answer first = std::unexpected(internal_error());
  try {
    Task<Answer> run = command_inner(name, std::move(args));
    first = co_await run;
  } catch (...) {
    first = std::unexpected(internal_error());
  }
  if (!first && first.error().code == "signed_out" && copy && account_->remote()) {
    Answer second = std::unexpected(internal_error());
    try {
      Task<Answer> again = command_inner(std::move(name), std::move(*copy));
      second = co_await again;
    } catch (...) {
      second = std::unexpected(internal_error());
    }
    co_return second;
  }
  // A write refused for a disk with no room left that SQLite never saw (a
  // file the command could not make), or refused for want of room by work
  // done for the command on another thread (the marker's scratch store), has
  // the service want room too.
  if (!first && first.error().code == "storage_unwritable" && !wants_room_.load())
    note_unwritable(base::room_refusals() != refusals);
  co_return first;
}

Task<Answer> AppService::command_inner(std::string name, json::Value args) {
  // Carrying this device's store up: started by the first command that is
  // not local while it is due; a command that may change data waits for it
  // (at most 150 turns of 100 ms). A reading command waits only until the
  // carry knows whether the device holds notebooks to send: with none (the
  // first start after signing in on a new device) the carry switches to the
  // online notebooks at once, and the reading is answered by the account's
  // notebooks, not by the device's empty store; with some, it runs on them
  // while they are sent. The carrying task may have ended already (asking the
  // learner first, or failing) by the time this command looks: a changing
  // command then does not run on the local store either. After a failure the
  // next carry waits a minute; a command meanwhile answers at once instead
  // of waiting for a carry that is not running.
  if (!account_->remote() && account_->carrying_due() && !window::local(name)) {
    start_carrying();
    const bool reading = reading_name(name);
    for (int turn = 0; turn < 150; ++turn) {
      const Carry carry = carrying_.load();
      if (account_->remote() || !(carry == Carry::Deciding || (!reading && carry == Carry::Sending))) break;
      Pause pause(*runtime_, std::chrono::milliseconds(100));
      co_await pause;
    }
    if (!account_->remote()) {
      // The pages reached the account and only setting them aside here
      // failed: every command says what failed until it is done.
      if (const std::optional<fs::path> folder = account_->folder())
        if (std::optional<model::AppError> failure = unset_aside(*folder)) co_return std::unexpected(std::move(*failure));
    }
    if (!reading && !account_->remote()) {
      const std::optional<fs::path> folder = account_->folder();
      if (folder && window::asking(*folder))
        co_return std::unexpected(
            model::AppError("carry_ask", "The question about this device's pages is to be answered first."));
      co_return std::unexpected(
          model::AppError("carry_in_progress", "This device's pages are being carried up to the account."));
    }
  }
  if (account_->remote()) {
    tidy_once();
    if (name == "account_sign_out")
      if (const std::optional<fs::path> folder = account_->folder()) window::forget_cache(*folder);
    const bool runs_here = window::local(name) && name != "account_link_readings";
    if (!runs_here) {
      listen_service();
      auto answer = std::make_shared<std::optional<Answer>>();
      Offload forwarding(
          *runtime_,
          [this, answer, name, args = std::move(args)] {
            const auto sink = [this](const json::Value& e) { emit(e); };
            answer->emplace(name == "copy_read" || name == "copy_restore"
                                ? forward_copy(name, args, sink)
                                : window::forward(*account_, name, args, sink, offline_));
          },
          true);
      const bool completed = co_await forwarding;
      if (!completed || !*answer) co_return std::unexpected(internal_error());
      if (**answer && name == "list_page_markings")
        account_->note_pages((**answer)->is_array() ? (**answer)->size() : 0);
      co_return std::move(**answer);
    }
  }
  Task<Answer> matched = dispatch(*this, std::move(name), std::move(args));
  Answer answer = co_await matched;
  co_return answer;
}

void AppService::start(std::string name, json::Value args, std::move_only_function<void(Answer)> done) {
  runtime_->post([self = shared_from_this(), name = std::move(name), args = std::move(args),
                  done = std::move(done)]() mutable {
    service::start<Answer>(self->command(std::move(name), std::move(args)), std::move(done));
  });
}

Answer AppService::run(std::string name, json::Value args) {
  if (runtime_->on_command_thread()) return std::unexpected(internal_error());
  // The command runs here until it first suspends (most commands never do).
  // What follows a suspension for work on a worker runs here too, handed
  // over by the worker, since this thread only waits meanwhile.
  struct Waiting {
    std::shared_ptr<WaitingCaller> caller;
    std::optional<Answer> answer;
  };
  auto waiting = std::make_shared<Waiting>(Waiting{std::make_shared<WaitingCaller>(*runtime_), std::nullopt});
  {
    const WaitingCaller::Scope scope(waiting->caller);
    service::start<Answer>(command(std::move(name), std::move(args)), [waiting](Answer a) {
      waiting->answer = std::move(a);
      waiting->caller->finish();
    });
  }
  waiting->caller->wait(waiting->caller);
  return std::move(*waiting->answer);
}

// ---- blocking work ------------------------------------------------------------------

Runtime::Woken AppService::wake_computation() {
  // A waiting caller computes on its own thread (see Offload): no worker to wake.
  if (WaitingCaller::current() != nullptr) return {};
  return runtime_->wake_blocking();
}

Task<app::Status> AppService::compute_job(std::move_only_function<void()> job, Runtime::Woken woken) {
  std::optional<Permit> permit = permits_.try_computation();
  if (!permit) co_return std::unexpected(computation_busy());
  computations_started_.fetch_add(1);
  // On the worker: the work, then its captured inputs, then the permit.
  Offload worker(*runtime_, [job = std::move(job), permit = std::move(*permit)]() mutable {
    try {
      job();
    } catch (...) {
      job = nullptr;
      permit.release();
      throw;
    }
    job = nullptr;
    permit.release();
  }, std::move(woken));
  const bool completed = co_await worker;
  if (!completed) co_return std::unexpected(computation_error());
  co_return app::Status{};
}

Task<bool> AppService::offload(std::move_only_function<void()> job) {
  Offload worker(*runtime_, std::move(job));
  const bool completed = co_await worker;
  co_return completed;
}

// ---- following the account --------------------------------------------------------

app::Status AppService::follow_account() {
  if (account_->remote()) return {};
  const std::optional<fs::path> folder = account_->folder();
  const auto same = [&](const std::optional<fs::path>& open) {
    if (!open || !folder) return !open && !folder;
    return std::equal(open->begin(), open->end(), folder->begin(), folder->end());
  };
  {
    auto opened = opened_.lock();
    if (!opened) return std::unexpected(storage_unavailable());
    if (same((*opened)->folder)) return {};
  }
  // The requests of the store that closes stop (one lock at a time).
  if (auto active = active_.lock())
    for (const auto& [id, request] : **active) request.cancel.send(true);
  auto opened = opened_.lock();
  if (!opened) return std::unexpected(storage_unavailable());
  (*opened)->store.reset();
  (*opened)->folder.reset();
  (*opened)->behind = false;
  if (!folder) return {};
  app::Result<store::Store> store = open_store(*folder, durability_);
  if (!store) {
    (*opened)->behind = true;
    return std::unexpected(std::move(store.error()));
  }
  (*opened)->store = std::move(*store);
  (*opened)->folder = folder;
  return {};
}

// ---- tidy and shutdown ------------------------------------------------------------

void AppService::tidy_once() {
  if (tidied_.exchange(true)) return;
  // The store set aside by a finished carry goes once its keeping time has passed.
  if (const std::optional<fs::path> folder = account_->folder()) window::tidy(*folder);
}

std::vector<Interrupted> AppService::shutdown() {
  std::vector<Interrupted> noted;
  std::vector<std::function<void()>> saves;
  stopping_.store(true);
  if (auto active = active_.lock()) {
    const Clock::Monotonic now = clock_->monotonic();
    for (const auto& [id, request] : **active) {
      request.cancel.send(true);
      const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(now - request.started).count();
      noted.push_back({id, elapsed < 0 ? 0 : elapsed});
      if (request.save_received) saves.push_back(request.save_received);
    }
  }
  for (const auto& save : saves) save();
  auto guard = store();
  if (!guard) return noted;
  store_calls::end_running_page_job(**guard);
  for (const Interrupted& request : noted) {
    json::Value details = json::Value::object();
    details["durationMs"] = request.duration_ms;
    details["terminalReason"] = "app_stopped";
    store_calls::finish_request(**guard, request.request_id, "interrupted", details);
  }
  return noted;
}

bool AppService::has_unsaved_provider_results() {
  {
    auto guides = held_guide_results_.lock();
    if (!guides || !(*guides)->empty()) return true;
  }
  auto pages = held_page_results_.lock();
  return !pages || !(*pages)->empty();
}

}  // namespace lumaro::service
