/*
 * Opens the notebook store, keeps the outcome in a lock-guarded Runtime, and answers the page
 * about it. The store begins as opening; finish_open makes it ready or blocked, and
 * retry_open_store can start a blocked one again. Slow work runs on a blocking worker without the
 * lock: the state is claimed under the lock, the lock is let go, and it is taken again to store or
 * read the result. Status answers also carry the languages and the service warning, so
 * note_service_address has to run before a status can show that warning. release_store ends this
 * cycle by taking the service out and poisoning the lock.
 */
#include "desktop/runtime.hpp"

#include <chrono>

#include "app/marking/commands.hpp"
#include "app/account/account.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "desktop/bridge.hpp"
#include "desktop/files.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"

namespace lumaro::desktop {

namespace fs = std::filesystem;

// Shared by release and by the commands that find the lock poisoned, so the page gets the same
// failure on either side of the quit.
model::AppError runtime_unavailable() {
  return model::AppError("storage_unavailable", "The notebook runtime is unavailable.");
}

std::uint64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // Cast to unsigned, a negative count would turn into a huge time: -1 would become 2^64 - 1.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Runtime::Runtime(std::optional<fs::path> data_folder, std::string interface)
    : data_folder_(std::move(data_folder)), interface_(std::move(interface)) {}

// Ends an opening, the first one or a retry. A success clears the earlier failure, since status
// reports error_ whenever it is set, even beside a ready service.
void Runtime::finish_open(OpenOutcome outcome) {
  opening_ = false;
  if (outcome) {
    service_ = std::move(*outcome);
    error_.reset();
  } else {
    error_ = std::move(outcome.error());
  }
}

// Setting error_ matters here: without it, service() would say that the store is still opening
// once the service is gone. The caller receives the reference and decides where the service ends,
// which should be outside the lock.
std::shared_ptr<service::AppService> Runtime::release() {
  opening_ = false;
  error_ = runtime_unavailable();
  return std::move(service_);
}

// The service wins over a failure, and no failure yet means the first opening has not ended.
// During a retry error_ still holds the previous failure, so commands get that one and not
// "storage_opening".
app::Result<std::shared_ptr<service::AppService>> Runtime::service() const {
  if (service_) return service_;
  if (!error_) return std::unexpected(model::AppError("storage_opening", "The notebook store is still opening."));
  return std::unexpected(*error_);
}

// A held service reads as "ready" whatever opening_ says; the flag only tells the two states
// without a service apart.
std::string_view Runtime::label() const {
  if (service_) return "ready";
  return opening_ ? "opening" : "blocked";
}

// Reads the fields as they stand, so the caller must hold the lock. During a retry the object says
// "opening" in "status" while "error" still carries the failure of the attempt before.
json::Value Runtime::status(std::optional<std::uint64_t> started_at_ms, const std::vector<std::string>& languages,
                            const std::optional<std::string>& warning) const {
  json::Value status = json::Value::object();
  status["debug"] = false;
  status["error"] = error_ ? model::rejection(*error_) : json::Value(nullptr);
  status["interface"] = interface_;
  status["languages"] = json::Value::array();
  for (const std::string& language : languages) status["languages"].push_back(language);
  status["platform"] = "linux";
  status["startedAtMs"] = started_at_ms ? json::Value(*started_at_ms) : json::Value(nullptr);
  status["status"] = std::string(label());
  // The notebooks are read, and nothing is written, while the disk has no
  // room; a store the disk had no room to start or to bring up to date is
  // opened again once there is.
  const bool blocked_for_room =
      service_ == nullptr && error_ && (error_->code == "storage_no_room" || error_->code == "storage_needs_room");
  status["noRoom"] = (service_ != nullptr && service_->wants_room()) || blocked_for_room;
  // A Linux path may hold bytes that are not UTF-8, while JSON text must be UTF-8, hence the
  // conversion.
  status["storePath"] = data_folder_ ? json::Value(valid_utf8((*data_folder_ / "notebooks.sqlite3").string()))
                                     : json::Value(nullptr);
  status["warning"] = warning ? json::Value(*warning) : json::Value(nullptr);
  return status;
}

namespace runtime {

OpenOutcome open(const std::optional<fs::path>& data_folder, AppState& state) {
  if (!data_folder)
    return std::unexpected(model::AppError("storage_unavailable", "The application data folder is unavailable."));
  // The sink captures the shell alone and by pointer, so the shell must outlive the service that
  // holds the sink. Events may come from a worker, which emit allows.
  Shell* shell = &state.shell;
  service::EventSink sink = [shell](const json::Value& event) { shell->emit("lumaro-progress", event); };
  return service::AppService::open_with_provider_file(*data_folder, std::nullopt, std::move(sink),
                                                      service::AppService::Base{.runtime = &state.tasks, .arms = service::marking::commands()});
}

}  // namespace runtime

namespace {

// A POSIX locale name ("pt_PT.UTF-8@euro") as a language tag ("pt-PT"); none
// for the C locale and empty names.
std::optional<std::string> tag_of(std::string_view name) {
  // The encoding and modifier are cut first, so "C.UTF-8" becomes "C" and is dropped by the next
  // check.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  std::string tag(name);
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}

}  // namespace

// Collects raw names first and turns them into tags after, so duplicates are found between the
// sources as well. With LANGUAGE "pt_PT:en" and LANG "pt_PT.UTF-8" the names are pt_PT, en,
// pt_PT.UTF-8 and the result is pt-PT, en.
std::vector<std::string> preferred_languages(
    const std::function<std::optional<std::string>(const char*)>& environment) {
  std::vector<std::string> names;
  if (auto language = environment("LANGUAGE")) {
    std::string_view rest = *language;
    // An empty entry, as in "pt::en", is collected too and falls out later in tag_of.
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      names.emplace_back(rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty variable counts as unset and the search goes on. A set one ends it even when it
    // gives no tag: LC_ALL "C" hides LANG.
    if (auto value = environment(variable); value && !value->empty()) {
      names.push_back(*value);
      break;
    }
  }
  std::vector<std::string> tags;
  for (const std::string& name : names) {
    auto tag = tag_of(name);
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(std::move(*tag));
  }
  return tags;
}

namespace {

std::vector<std::string> languages_of(AppState& state) {
  if (state.environment) return preferred_languages(state.environment);
  return preferred_languages([](const char* name) -> std::optional<std::string> {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace

void note_service_address(AppState& state, std::FILE* errors) {
  providers::Environment environment = providers::process_environment();
  if (state.environment)
    environment = [&state](std::string_view name) { return state.environment(std::string(name).c_str()); };
  state.service_warning = account::refused_service_address(environment);
  if (state.service_warning && errors != nullptr) std::fprintf(errors, "lumaro: %s\n", state.service_warning->c_str());
}

// Differs from retry_open_store when no runtime is registered: it refuses with its own sentence,
// while the retry rejects with the unavailable failure.
Reply startup_status(AppState& state) {
  if (!state.runtime) return refused("The store runtime is not registered yet.");
  auto held = state.runtime->lock();
  if (!held) return rejected(runtime_unavailable());
  return resolved((*held)->status(state.started_at_ms, languages_of(state), state.service_warning));
}

// Calls `respond` once on every path, either here or on a worker. One look under the lock picks
// the path: a ready store that wants room tries to write again, a ready or opening store is
// answered with its status, and a blocked one is opened again.
void retry_open_store(AppState& state, std::move_only_function<void(Reply)> respond) {
  if (!state.runtime) return respond(rejected(runtime_unavailable()));
  std::optional<fs::path> folder;
  std::optional<Reply> answered;
  std::shared_ptr<service::AppService> full;
  {
    auto held = state.runtime->lock();
    if (!held) {
      answered = rejected(runtime_unavailable());
    } else if (Runtime& runtime = **held; runtime.label() == "ready" && (*runtime.service())->wants_room()) {
      // This second reference keeps the service alive on the worker, even if release_store takes
      // the runtime's own one meanwhile.
      full = *runtime.service();
    } else if (runtime.label() == "ready" || runtime.opening()) {
      answered = resolved(runtime.status(state.started_at_ms, languages_of(state), state.service_warning));
    } else {
      // Claimed under the same lock as the check, so a second retry arriving now sees "opening"
      // and gets the status instead of starting another opening over the same folder.
      runtime.set_opening();
      folder = runtime.data_folder();
    }
  }
  // Answered with the lock released: the caller may end the runtime as soon
  // as it has its answer.
  if (answered) return respond(std::move(*answered));
  if (full) {
    // The store, open for reading while the disk has no room, tries to write
    // again; that opens it afresh, off the main thread.
    state.tasks.blocking([&state, full = std::move(full), respond = std::move(respond)]() mutable {
      (void)full->write_again();
      // Dropped before the answer goes out, so that this worker does not keep the service alive
      // once the caller acts on it.
      full.reset();
      // Stays the answer when the lock is poisoned by then, which happens when the store was
      // released during the work.
      Reply reply = rejected(runtime_unavailable());
      if (auto held = state.runtime->lock())
        reply = resolved((*held)->status(state.started_at_ms, languages_of(state), state.service_warning));
      respond(std::move(reply));
    });
    return;
  }
  // The opening may take long (it migrates the database): it runs on a
  // blocking worker, never on the main thread or a command thread.
  state.tasks.blocking([&state, folder = std::move(folder), respond = std::move(respond)]() mutable {
    // Starts as a failure, so an opening that throws still leaves an outcome to store. Without
    // one, opening_ would stay true and later retries would only be told "opening".
    OpenOutcome outcome =
        std::unexpected(model::AppError("storage_unavailable", "Opening the notebook store was interrupted."));
    try {
      outcome = state.open_store ? state.open_store(folder) : runtime::open(folder, state);
    } catch (...) {
    }
    Reply reply = rejected(runtime_unavailable());
    if (auto held = state.runtime->lock()) {
      (*held)->finish_open(std::move(outcome));
      reply = resolved((*held)->status(state.started_at_ms, languages_of(state), state.service_warning));
    }
    respond(std::move(reply));
  });
}

void release_store(AppState& state) {
  if (!state.runtime) return;
  // Declared outside the lock's scope so that the service outlives it; ending the service while
  // holding the lock would make tasks that need the runtime wait.
  std::shared_ptr<service::AppService> service;
  if (auto held = state.runtime->lock()) {
    service = (*held)->release();
    // Poisoned in the same hold as the release, so no retry can slip in between, find the store
    // blocked and open it again.
    held->poison();
  }
  // The last reference ends the service here, with the lock released.
  service.reset();
}

}  // namespace lumaro::desktop
