// Page extraction: the command that admits a job, the task that reads its
// pages one after another, and the three commands beside it (the activity,
// cancelling, saving a held reading again).
//
// The command answers as soon as the store has admitted the job; the task
// reports every step through "pagesChanged". The store settles every race
// between the task, a cancel and the shutdown: a job ended meanwhile hands out
// no further attempt, and a late outcome keeps the attempt's final status.
//
// An outcome the store cannot save is held in memory under the job id (the
// held page results), the job is marked 'save-failed' and the task ends;
// retry_page_result_save saves it without another outside request. Held
// results live only as long as the process: the next opening of the store
// marks such a job 'interrupted'.
//
// Locks: the task takes the store for one step at a time and never holds it
// while a page is read; the map of running requests is taken inside a store
// section (store first) or alone; retry holds the held results and takes the
// store inside them (held results first). Nothing holds two in any other order.
#include <memory>
#include <utility>

#include "app/account/account.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/service/store_calls.hpp"
#include "app/store/pages/page_jobs.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

using providers::pages::PageRecognition;
using store::PageOutcome;

constexpr std::string_view kHeldMessage =
    "The extraction response is held in memory. Retry saving it before closing; this will not send another provider "
    "request.";

// What the extraction task works with, by value.
struct Extraction {
  std::string notebook_id;
  std::string job_id;
  WatchReceiver cancel;
};

json::Value pages_changed(std::string_view notebook_id, std::string_view job_id) {
  json::Value event = json::Value::object();
  event["kind"] = "pagesChanged";
  event["notebookId"] = notebook_id;
  event["requestId"] = job_id;
  return event;
}

void report(AppService& service, const Extraction& task, const model::AppError* error = nullptr) {
  json::Value event = pages_changed(task.notebook_id, task.job_id);
  event["error"] = error != nullptr ? json::to_value(*error) : json::Value(nullptr);
  service.emit(event);
}

// A held outcome as the map of held results keeps it:
// {"attemptId", "notebookId", "outcome": {"reading": ...} or {"error": ...}}.
json::Value held_record(const Extraction& task, std::string_view attempt_id, const PageOutcome& outcome) {
  json::Value kept = json::Value::object();
  kept["attemptId"] = attempt_id;
  kept["notebookId"] = task.notebook_id;
  kept["outcome"] = json::Value::object();
  if (const auto* reading = std::get_if<PageRecognition>(&outcome))
    kept["outcome"]["reading"] = json::to_value(*reading);
  else
    kept["outcome"]["error"] = json::to_value(std::get<model::AppError>(outcome));
  return kept;
}

struct Held {
  std::string notebook_id;
  std::string attempt_id;
  PageOutcome outcome;
};

app::Result<Held> held_from(const json::Value& kept) {
  Held held{std::string(LUMARO_TRY(required(kept, "notebookId"))), std::string(LUMARO_TRY(required(kept, "attemptId"))),
            model::AppError()};
  const json::Value& outcome = kept.at("outcome");
  if (outcome.contains("reading"))
    held.outcome = LUMARO_TRY(json::from_value<PageRecognition>(outcome.at("reading")));
  else
    held.outcome = LUMARO_TRY(json::from_value<model::AppError>(outcome.at("error")));
  return held;
}

// The page-photo service reads whenever both of its keys are set; otherwise
// the online service reads for a signed-in device. With neither, the page-photo
// service is asked anyway and says what is missing.
bool online_reader(AppService& service) {
  return !service.providers().page_photos_available() && service.account().session_held();
}

// Whether some reader can read a page.
bool reader_available(AppService& service) {
  return service.providers().page_photos_available() || service.account().session_held();
}

model::AppError service_unreachable() {
  return model::AppError("network_error", "Lumaro's service could not be reached. Check the connection and try again.");
}

// A page read by the online service, on the calling outside worker. The
// service's number for the reading is linked to the notebook first, so that
// the reading can be traced to it even when its answer turns out unreadable.
PageOutcome read_by_service(account::Account& account, std::string jpeg, const Extraction& task) {
  app::Result<json::Value> answer = account.read_page(std::move(jpeg), task.cancel);
  if (!answer) return std::move(answer.error());
  if (const std::optional<std::int64_t> request = json::int64_member(*answer, "request"))
    (void)account.link_readings({*request}, task.notebook_id);
  const model::AppError unreadable("invalid_provider_response",
                                   "Lumaro's service answered with something that is not a reading.");
  if (!answer->is_object()) return unreadable;
  json::Result<PageRecognition> reading = json::from_value<PageRecognition>(*answer);
  if (!reading) return unreadable;
  return std::move(*reading);
}

// Reads one page: the kept reading of an identical earlier page, or the page
// photograph sent on an outside worker to the page-photo service or, when that
// is not set up, to the online service.
Task<PageOutcome> read_page(AppService& service, std::shared_ptr<Extraction> task, store::NextPageAttempt attempt) {
  if (attempt.cached) co_return std::move(*attempt.cached);
  if (online_reader(service)) {
    auto outcome = std::make_shared<std::optional<PageOutcome>>();
    account::Account& account = service.account();
    Offload call(
        service.runtime(),
        [&account, jpeg = std::string(attempt.bytes.begin(), attempt.bytes.end()), task, outcome]() mutable {
          outcome->emplace(read_by_service(account, std::move(jpeg), *task));
        },
        true);
    const bool ran = co_await call;
    if (!ran || !*outcome) co_return service_unreachable();
    co_return std::move(**outcome);
  }
  auto outcome = std::make_shared<std::optional<std::expected<PageRecognition, providers::ProviderError>>>();
  const providers::Providers& readers = service.providers();
  Offload call(
      service.runtime(),
      [&readers, bytes = std::move(attempt.bytes), task, outcome] {
        outcome->emplace(readers.recognize_page(bytes, task->cancel));
      },
      true);
  const bool ran = co_await call;
  if (!ran || !*outcome)
    co_return model::AppError("network_error",
                              "The provider connection failed. Your writing and received text stay saved; you can "
                              "request another attempt explicitly.");
  if (!**outcome) co_return model::AppError(providers::ProviderError((*outcome)->error()));
  co_return std::move(***outcome);
}

// Holds an outcome the store refused, marks the job and tells the page.
void hold(AppService& service, const Extraction& task, std::string_view attempt_id, const PageOutcome& outcome,
          const model::AppError& refusal) {
  if (auto held = service.held_page_results().lock())
    (*held)->insert_or_assign(task.job_id, held_record(task, attempt_id, outcome));
  if (auto guard = service.store())
    (void)store::pages::jobs::set_job_status((*guard)->connection(), task.job_id, "save-failed");
  const model::AppError told(refusal.code, std::string(kHeldMessage));
  report(service, task, &told);
}

Task<bool> run_extraction(std::shared_ptr<AppService> owner, std::shared_ptr<Extraction> task) {
  AppService& service = *owner;
  report(service, *task);
  try {
    while (!task->cancel.get()) {
      app::Result<std::optional<store::NextPageAttempt>> next = [&]() -> app::Result<std::optional<store::NextPageAttempt>> {
        auto guard = LUMARO_TRY(service.store());
        return guard->next_page_attempt(task->job_id);
      }();
      if (!next) {
        if (auto guard = service.store()) (void)(*guard)->cancel_page_job(task->notebook_id, task->job_id, "interrupted");
        report(service, *task, &next.error());
        break;
      }
      if (!*next) break;
      report(service, *task);
      const auto id = (*next)->data.find("id");
      const std::string attempt_id = id != (*next)->data.end() && id->is_string() ? id->get<std::string>() : std::string();
      Task<PageOutcome> reading = read_page(service, task, std::move(**next));
      const PageOutcome outcome = co_await reading;
      const app::Result<bool> saved = [&]() -> app::Result<bool> {
        auto guard = LUMARO_TRY(service.store());
        return guard->finish_page_attempt(attempt_id, outcome);
      }();
      if (!saved) {
        hold(service, *task, attempt_id, outcome, saved.error());
        break;
      }
      report(service, *task);
    }
  } catch (...) {
    // A task never ends the process; what it left undone the next opening of
    // the store records as interrupted.
  }
  if (auto active = service.active()) (*active)->erase(task->job_id);
  report(service, *task);
  co_return true;
}

}  // namespace

Answer extract_pages(AppService& service, std::string_view name, json::Value& args) {
  const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
  auto task = std::make_shared<Extraction>();
  task->notebook_id = notebook_id;
  json::Value answer;
  {
    auto guard = LUMARO_TRY(service.store());
    if (std::optional<json::Value> stored = LUMARO_TRY(guard->replay(name, args))) return std::move(*stored);
    answer = LUMARO_TRY(guard->admit_page_extraction(args, reader_available(service)));
    task->job_id = std::string(LUMARO_TRY(required(answer, "jobId")));
    auto [sender, receiver] = watch();
    task->cancel = receiver;
    auto active = LUMARO_TRY(service.active());
    active->insert_or_assign(task->job_id, ActiveRequest{sender, service.clock().monotonic()});
  }
  // The task starts on a command thread of its own, after this answer.
  service.runtime().post([owner = service.shared_from_this(), task] {
    service::start<bool>(run_extraction(owner, task), [](bool) {});
  });
  return answer;
}

Answer page_extraction_activity(AppService& service, std::string_view, json::Value&) {
  {
    auto held = service.held_page_results().lock();
    if (!held) return std::unexpected(model::AppError("storage_unavailable", "Image recovery is unavailable."));
    if (!(*held)->empty()) {
      const auto& [job_id, kept] = *(*held)->begin();
      json::Value out = json::Value::object();
      out["attempts"] = json::Value::array();
      out["jobId"] = job_id;
      out["notebookId"] = kept.value("notebookId", std::string());
      out["status"] = "save-failed";
      out["title"] = "Unsaved page extraction";
      return out;
    }
  }
  auto guard = LUMARO_TRY(service.store());
  return store::pages::jobs::global_activity(guard->connection());
}

Answer cancel_page_extraction(AppService& service, std::string_view, json::Value& args) {
  const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
  const std::string job_id(LUMARO_TRY(required(args, "jobId")));
  bool unconfirmed = false;
  {
    auto guard = LUMARO_TRY(service.store());
    unconfirmed = LUMARO_TRY(guard->cancel_page_job(notebook_id, job_id, "canceled"));
  }
  {
    auto active = LUMARO_TRY(service.active());
    if (const auto found = active->find(job_id); found != active->end()) found->second.cancel.send(true);
  }
  service.emit(pages_changed(notebook_id, job_id));
  json::Value out = json::Value::object();
  out["canceled"] = true;
  if (unconfirmed) store::mark_unconfirmed(out);
  return out;
}

Answer retry_page_result_save(AppService& service, std::string_view, json::Value& args) {
  const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
  const std::string job_id(LUMARO_TRY(required(args, "jobId")));
  auto held = service.held_page_results().lock();
  if (!held) return std::unexpected(model::AppError("storage_unavailable", "Pending image results are unavailable."));
  const auto found = (*held)->find(job_id);
  const model::AppError nothing("not_found", "No unsaved extraction result exists for this job.");
  if (found == (*held)->end()) return std::unexpected(nothing);
  app::Result<Held> kept = held_from(found->second);
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (kept->notebook_id != notebook_id) return std::unexpected(nothing);
  bool unconfirmed = false;
  {
    auto guard = LUMARO_TRY(service.store());
    unconfirmed = LUMARO_TRY(guard->finish_page_attempt(kept->attempt_id, kept->outcome));
  }
  {
    auto guard = LUMARO_TRY(service.store());
    if (LUMARO_TRY(guard->end_page_job_recovery(job_id))) unconfirmed = true;
  }
  (*held)->erase(found);
  service.emit(pages_changed(notebook_id, job_id));
  json::Value out = json::Value::object();
  out["saved"] = true;
  if (unconfirmed) store::mark_unconfirmed(out);
  return out;
}

Answer list_page_extractions(AppService& service, std::string_view, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->page_extractions(args);
}

}  // namespace lumaro::service::arms

namespace lumaro::service::store_calls {

void end_running_page_job(store::Store& store) {
  auto activity = store::pages::jobs::global_activity(store.connection());
  if (!activity || activity->is_null()) return;
  (void)store.cancel_page_job((*activity)["notebookId"].get<std::string>(), (*activity)["jobId"].get<std::string>(),
                              "interrupted");
}

}  // namespace lumaro::service::store_calls
