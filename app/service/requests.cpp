// Tracked outside-service requests: tutor questions and handwriting
// recognition, from the command that admits them to the task that ends them.
//
// The command answers as soon as the request is stored and its task started;
// the answer reaches the page through events and the notebook view. Every
// request ends exactly once in the store: its task, the cancel command, the
// shutdown and the next opening of the store all end it through the store,
// whose first writer wins. The task alone removes its entry from the map of
// running requests, as its last act.
//
// Locks: the store guard is taken for one store step at a time and never held
// while the outside service is awaited; the request map is taken inside a
// store section (store first) or on its own, never the other way round.
#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

#include "app/input/input.hpp"
#include "app/model/tutor.hpp"
#include "app/model/view.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/service/mathematics.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/requests/requests.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::service::arms {
namespace {

namespace requests = store::requests;
using Clock = service::Clock;

constexpr std::size_t kMaxStepContext = 64000;
constexpr std::size_t kMaxTransition = 8000;

model::AppError context_limit(std::string_view message) { return model::AppError("context_limit", std::string(message)); }

std::int64_t elapsed_ms(const AppService& service, Clock::Monotonic started) {
  const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(service.clock().monotonic() - started).count();
  return elapsed < 0 ? 0 : elapsed;
}

std::size_t text_length(const json::Value& value) { return core::utf8_scalar_count(json::write(value)); }

json::Value optional_json(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

// What the request's task is given, by value.
struct RequestTask {
  std::string notebook_id;
  std::string request_id;
  std::string source_revision_id;
  std::optional<std::string> math_revision_id;  // of the events
  bool recognition = false;
  std::vector<model::Stroke> strokes;
  std::vector<std::string> active_stroke_ids;
  std::optional<model::MathRevision> math_revision;
  std::optional<std::string> cached_latex;
  std::vector<providers::ChatTurn> history;
  std::string question;
  json::Value context;
  WatchReceiver cancel;
  Clock::Monotonic started{};
};

json::Value event(const RequestTask& task, std::string_view kind) {
  json::Value out = json::Value::object();
  out["kind"] = std::string(kind);
  out["notebookId"] = task.notebook_id;
  out["requestId"] = task.request_id;
  out["sourceRevisionId"] = task.source_revision_id;
  out["mathRevisionId"] = optional_json(task.math_revision_id);
  return out;
}

std::vector<providers::ChatTurn> history_of(const model::NotebookView& view) {
  std::vector<providers::ChatTurn> turns;
  for (const model::TutorMessage& message : view.messages) {
    if (message.text.empty()) continue;
    turns.push_back({message.role == "tutor" ? "assistant" : "user", message.text, message.math_revision_id,
                     message.status});
  }
  return turns;
}

json::Value without_facts(json::Value facts) {
  if (facts.is_object()) facts.erase("facts");
  return facts;
}

json::Value member_or_null(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? json::Value(nullptr) : *found;
}

// The context of a general discussion: the question is about no item.
json::Value general_discussion() {
  json::Value context = json::Value::object();
  context["fragment"] = "notebook-discussion";
  context["mathematicalRevisionId"] = nullptr;
  context["questionContext"] = json::Value::object();
  context["questionContext"]["kind"] = "current";
  context["contextState"] = "general-discussion";
  context["description"] =
      "The person has not attached a mathematical item to this question. They can choose Use current selection in "
      "the composer. This context does not describe whether the notebook contains mathematics.";
  return context;
}

// The tutor context of a question or continuation, built before the command
// is applied; the store keeps it with the request.
Task<app::Result<json::Value>> tutor_context(AppService& service, std::string name, json::Value args,
                                             model::NotebookView view) {
  const std::string notebook_id = view.notebook.id;
  const json::Value payload = member_or_null(args, "payload");
  std::optional<json::Value> chosen;
  std::optional<model::TutorMessage> continued;

  if (name == "ask_tutor") {
    const json::Value draft = member_or_null(payload, "questionDraftVersionId");
    if (draft.is_string()) {
      app::Result<std::optional<json::Value>> step = [&]() -> app::Result<std::optional<json::Value>> {
        auto guard = LUMARO_TRY(service.store());
        base::Connection& db = guard->connection();
        LUMARO_TRY(store::v3::object_text(db, store::Table::QuestionDraftVersions, notebook_id, draft.get<std::string>()));
        const lumaro::guides::QuestionContext asked =
            LUMARO_TRY(store::guides::question_context(db, notebook_id, draft.get<std::string>()));
        return store::guides::step_context(db, notebook_id, asked);
      }();
      if (!step) co_return std::unexpected(std::move(step.error()));
      if (*step) chosen = std::move(**step);
    }
  } else {
    const json::Value message_id = member_or_null(payload, "messageId");
    if (!message_id.is_string()) co_return std::unexpected(model::AppError("invalid_request", "Missing messageId."));
    app::Result<std::optional<json::Value>> stored = [&]() -> app::Result<std::optional<json::Value>> {
      auto guard = LUMARO_TRY(service.store());
      continued = LUMARO_TRY(store::v3::object<model::TutorMessage>(guard->connection(), store::Table::Messages,
                                                                   notebook_id, message_id.get<std::string>()));
      if (!continued->question_context) return std::nullopt;
      if (!continued->request_id)
        return std::unexpected(model::AppError("context_unavailable", "The original question is unavailable."));
      json::Value kept = LUMARO_TRY(requests::context(guard->connection(), *continued->request_id));
      if (!kept.is_object()) kept = json::Value::object();
      kept["continuationOf"] = continued->id;
      kept["partialText"] = requests::last_scalars(continued->text, requests::kPartialText);
      return kept;
    }();
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    if (*stored) chosen = std::move(**stored);
  }
  if (chosen) {
    if (text_length(*chosen) > kMaxStepContext) co_return std::unexpected(context_limit("This step context is too large for a question."));
    co_return std::move(*chosen);
  }

  if (name == "ask_tutor" && !view.math_document.is_null()) co_return general_discussion();
  const std::optional<std::string> revision =
      name == "continue_tutor" ? continued->math_revision_id : view.notebook.current_math_revision_id;
  Task<app::Result<json::Value>> asking = facts_for(service, notebook_id, revision);
  app::Result<json::Value> current = co_await asking;
  if (!current) co_return std::unexpected(std::move(current.error()));
  if (name == "continue_tutor" && member_or_null(*current, "state") == json::Value("unavailable"))
    co_return std::unexpected(
        model::AppError("context_unavailable", "The original mathematical context cannot currently be evaluated."));

  json::Value context = json::Value::object();
  context["fragment"] = "polynomial-v1";
  context["mathematicalRevisionId"] = optional_json(revision);
  for (const std::string_view key : {"expression", "inputProfile", "evaluation", "facts"})
    context[std::string(key)] = member_or_null(*current, key);
  context["contextState"] = member_or_null(*current, "state");
  if (name == "continue_tutor") {
    context["continuationOf"] = continued->id;
    context["partialText"] = requests::last_scalars(continued->text, requests::kPartialText);
  } else {
    app::Result<std::optional<std::string>> previous_id = [&]() -> app::Result<std::optional<std::string>> {
      auto guard = LUMARO_TRY(service.store());
      return requests::previous_question_math(guard->connection(), notebook_id);
    }();
    if (!previous_id) co_return std::unexpected(std::move(previous_id.error()));
    Task<app::Result<json::Value>> asking_previous = facts_for(service, notebook_id, *previous_id);
    app::Result<json::Value> previous = co_await asking_previous;
    json::Value previous_facts;
    if (previous) {
      previous_facts = std::move(*previous);
    } else {
      previous_facts = json::Value::object();
      previous_facts["state"] = "unavailable";
      previous_facts["revisionId"] = optional_json(*previous_id);
      previous_facts["diagnostic"] = json::to_value(previous.error());
    }
    json::Value changed = json::Value::array();
    for (const std::string_view key : {"revisionId", "expression", "parameter", "domain", "evaluationArgument", "evaluation"})
      if (!json::equal(member_or_null(previous_facts, key), member_or_null(*current, key))) changed.push_back(std::string(key));
    json::Value transition = json::Value::object();
    transition["previous"] = without_facts(std::move(previous_facts));
    transition["current"] = without_facts(*current);
    transition["changedFields"] = std::move(changed);
    if (text_length(transition) > kMaxTransition)
      co_return std::unexpected(context_limit("The mathematical transition is too large for this question."));
    context["transition"] = std::move(transition);
  }
  if (text_length(context) > kMaxStepContext)
    co_return std::unexpected(context_limit("The mathematical context is too large for this question."));
  co_return context;
}

// ---- the request task -----------------------------------------------------------

// Ends a request that failed: the store first, then the one event it earns.
void fail_request(AppService& service, const RequestTask& task, const model::AppError& error) {
  const bool canceled = error.code == "canceled";
  // Stopped by the application's end: shutdown() records it as interrupted.
  if (canceled && service.stopping()) return;
  json::Value metadata = json::Value::object();
  metadata["error"] = json::to_value(error);
  metadata["terminalReason"] = std::string(terminal_reason(error.code));
  metadata["durationMs"] = elapsed_ms(service, task.started);
  app::Result<bool> ended = [&]() -> app::Result<bool> {
    auto guard = LUMARO_TRY(service.store());
    return requests::finish(*guard, task.request_id, canceled ? "canceled" : "failed", std::move(metadata));
  }();
  if (!ended) {
    json::Value out = event(task, "requestFailed");
    out["error"] = json::to_value(ended.error());
    service.emit(out);
    return;
  }
  if (!*ended) return;
  json::Value out = event(task, canceled ? "requestCanceled" : "requestFailed");
  out["error"] = json::to_value(error);
  service.emit(out);
}

// The answer's pieces are gathered and written to the tutor message together.
// Each write rewrites the whole message and syncs the log, so a service that
// sends one character at a time would otherwise cost one synced commit per
// character. The first piece is written at once (the message turns
// "streaming"); later pieces when kTutorWriteInterval has passed since the
// last write, whether a new piece arrives or the call waits, and the rest when
// the call ends, before the request does. The page is told of text only once
// it is written, so the view and the deltas agree, no delta follows the end of
// the message, and a crash loses at most the last interval's text.
constexpr std::chrono::milliseconds kTutorWriteInterval{250};

// What the streamed-text callback shares with its task: the text received
// and not yet written, and the first piece the store refused, after which the
// answer is stopped and ends with that refusal. The callback and the idle
// calls run on the call's thread; the task reads this after the call.
struct Streaming {
  std::mutex mutex;
  std::optional<model::AppError> refused;
  bool ended = false;      // the message no longer takes text
  std::string gathered;    // received, not yet written
  std::size_t written = 0; // bytes this task has written into the message
  std::optional<Clock::Monotonic> last_write;
};

// Writes the gathered text (with the mutex of `streaming` held): on success
// the page is told of it; a refusal stops the call.
void write_gathered(AppService& service, const RequestTask& task, Streaming& streaming) {
  if (streaming.gathered.empty() || streaming.refused || streaming.ended) {
    streaming.gathered.clear();
    return;
  }
  std::string piece = std::exchange(streaming.gathered, std::string());
  streaming.last_write = service.clock().monotonic();
  app::Result<bool> appended = [&]() -> app::Result<bool> {
    auto guard = LUMARO_TRY(service.store());
    return requests::append_tutor(guard->connection(), task.request_id, piece);
  }();
  if (appended && *appended) {
    streaming.written += piece.size();
    json::Value out = json::Value::object();
    out["kind"] = "tutorDelta";
    out["requestId"] = task.request_id;
    out["notebookId"] = task.notebook_id;
    out["mathRevisionId"] = optional_json(task.math_revision_id);
    out["delta"] = std::move(piece);
    service.emit(out);
    return;
  }
  if (appended) {  // the message has ended already
    streaming.ended = true;
    return;
  }
  streaming.refused = std::move(appended.error());
  if (auto active = service.active()) {
    const auto found = (*active)->find(task.request_id);
    if (found != (*active)->end()) found->second.cancel.send(true);
  }
}

bool write_due(const AppService& service, const Streaming& streaming) {
  return !streaming.last_write || service.clock().monotonic() - *streaming.last_write >= kTutorWriteInterval;
}

Task<app::Status> tutor_call(std::shared_ptr<AppService> service, std::shared_ptr<RequestTask> task) {
  auto streaming = std::make_shared<Streaming>();
  AppService* raw = service.get();
  const std::function<void(std::string_view)> sink = [raw, task, streaming](std::string_view piece) {
    std::lock_guard lock(streaming->mutex);
    if (streaming->refused || streaming->ended) return;
    if (streaming->written + streaming->gathered.size() + piece.size() > requests::kMaxTutorText) {
      // The piece that passes the limit reaches the store on its own, after
      // the text before it, so that the store keeps that text and refuses
      // only this piece.
      write_gathered(*raw, *task, *streaming);
      streaming->gathered.assign(piece);
      write_gathered(*raw, *task, *streaming);
      return;
    }
    streaming->gathered.append(piece);
    if (write_due(*raw, *streaming)) write_gathered(*raw, *task, *streaming);
  };
  const std::function<void()> idle = [raw, task, streaming] {
    std::lock_guard lock(streaming->mutex);
    if (!streaming->gathered.empty() && write_due(*raw, *streaming)) write_gathered(*raw, *task, *streaming);
  };
  // A cancel or the shutdown ends the message at once: what was received
  // before is written first.
  if (auto active = raw->active()) {
    const auto found = (*active)->find(task->request_id);
    if (found != (*active)->end())
      found->second.save_received = [raw, task, streaming] {
        std::lock_guard lock(streaming->mutex);
        write_gathered(*raw, *task, *streaming);
      };
  }

  auto outcome = std::make_shared<std::optional<providers::ChatOutcome>>();
  Offload call(
      raw->runtime(),
      [raw, task, sink, idle, outcome] {
        outcome->emplace(raw->providers().chat(task->context, task->history, task->question, task->cancel, sink, idle));
      },
      true);
  const bool ran = co_await call;
  {
    // Whatever ended the call, the text received so far is the answer's.
    std::lock_guard lock(streaming->mutex);
    write_gathered(*raw, *task, *streaming);
    if (streaming->refused) co_return std::unexpected(*streaming->refused);
  }
  if (!ran || !*outcome)
    co_return std::unexpected(model::AppError("network_error", "The provider connection failed. Your writing and received text stay saved; you can request another attempt explicitly."));
  if (!**outcome) co_return std::unexpected(model::AppError(providers::ProviderError((*outcome)->error())));

  const providers::TutorCompletion& completion = ***outcome;
  json::Value metadata = json::Value::object();
  metadata["terminalReason"] = std::string(providers::name(completion.terminal_reason));
  metadata["providerRequestId"] = optional_json(completion.provider_request_id);
  metadata["durationMs"] = completion.duration_ms;
  metadata["usage"] = completion.usage ? *completion.usage : json::Value(nullptr);
  const std::string status(providers::name(completion.status));
  app::Result<bool> ended = [&]() -> app::Result<bool> {
    auto guard = LUMARO_TRY(raw->store());
    return requests::finish(*guard, task->request_id, status, std::move(metadata));
  }();
  if (!ended) co_return std::unexpected(std::move(ended.error()));
  if (*ended) {
    json::Value out = event(*task, "tutorComplete");
    out["status"] = status;
    out["terminalReason"] = std::string(providers::name(completion.terminal_reason));
    raw->emit(out);
  }
  co_return app::Status{};
}

Task<app::Status> recognition_call(std::shared_ptr<AppService> service, std::shared_ptr<RequestTask> task) {
  AppService* raw = service.get();
  providers::RecognitionResult result;
  if (task->cached_latex) {
    result.latex = *task->cached_latex;
  } else {
    std::vector<model::Stroke> strokes;
    for (const std::string& id : task->active_stroke_ids) {
      for (const model::Stroke& stroke : task->strokes)
        if (stroke.id == id) {
          strokes.push_back(stroke);
          break;
        }
    }
    auto outcome = std::make_shared<std::optional<std::expected<providers::RecognitionResult, providers::ProviderError>>>();
    Offload call(
        raw->runtime(),
        [raw, task, strokes = std::move(strokes), outcome] {
          outcome->emplace(raw->providers().recognize(strokes, task->cancel));
        },
        true);
    const bool ran = co_await call;
    if (!ran || !*outcome)
      co_return std::unexpected(model::AppError("network_error", "The provider connection failed. Your writing and received text stay saved; you can request another attempt explicitly."));
    if (!**outcome) co_return std::unexpected(model::AppError(providers::ProviderError((*outcome)->error())));
    result = std::move(***outcome);
  }

  // The review, as if the LaTeX had been typed; its failure is the
  // candidate's diagnostic, never the request's.
  const Rational parameter = task->math_revision ? task->math_revision->parameter : Rational::one();
  const Domain domain = task->math_revision ? task->math_revision->domain : Domain::Real;
  Task<app::Result<bool>> reviewing = raw->compute<bool>([latex = result.latex, parameter, domain]() -> app::Result<bool> {
    LUMARO_TRY(input::review_input(latex, parameter, domain));
    return true;
  });
  app::Result<bool> review = co_await reviewing;
  std::optional<std::string> diagnostic;
  bool reviewed = true;
  if (!review) {
    if (review.error().code == "computation_busy")
      reviewed = false;
    else
      diagnostic = review.error().message;
  }

  json::Value metadata = json::Value::object();
  metadata["providerRequestId"] = optional_json(result.provider_request_id);
  metadata["durationMs"] = result.duration_ms;
  app::Result<model::Candidate> saved = [&]() -> app::Result<model::Candidate> {
    auto guard = LUMARO_TRY(raw->store());
    return requests::candidate_prepared(*guard, task->request_id, result.latex, std::move(metadata),
                                        diagnostic, reviewed);
  }();
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  raw->emit(event(*task, "recognitionComplete"));
  co_return app::Status{};
}

Task<bool> run_request(std::shared_ptr<AppService> service, std::shared_ptr<RequestTask> task) {
  app::Status done = std::unexpected(model::AppError("internal_error", "The notebook command could not finish."));
  try {
    if (task->recognition) {
      Task<app::Status> call = recognition_call(service, task);
      done = co_await call;
    } else {
      Task<app::Status> call = tutor_call(service, task);
      done = co_await call;
    }
  } catch (...) {
  }
  if (!done) fail_request(*service, *task, done.error());
  unregister(*service, task->request_id);
  co_return true;
}

// The command's own steps, before any outside call: replay, the tutor context,
// the application, and the registration of the task.
struct Started {
  json::Value receipt;
  std::shared_ptr<RequestTask> task;  // none: nothing to start
};

// Steps 5 to 9 of the start, in one store section.
app::Result<Started> apply_and_register(AppService& service, std::string_view name, const json::Value& args,
                                        std::shared_ptr<RequestTask> task, std::optional<json::Value> context) {
  auto guard = LUMARO_TRY(service.store());
  base::Connection& db = guard->connection();
  task->started = service.clock().monotonic();
  Started started;
  started.receipt = LUMARO_TRY(guard->apply_full(name, args, store::ApplyInputs{.request_context = std::move(context)}));
  const json::Value& receipt = started.receipt;
  const auto id = receipt.is_object() ? receipt.find("requestId") : receipt.end();
  if (!receipt.is_object() || id == receipt.end() || !id->is_string())
    return std::unexpected(model::AppError("invalid_request", "Missing requestId."));
  task->request_id = id->get<std::string>();

  // From here on the request is stored as pending: a failure must end it, or
  // it would refuse every later request until the store is opened again.
  const auto prepare = [&]() -> app::Result<bool> {
    if (LUMARO_TRY(requests::status(db, task->request_id)) != "pending") return false;
    {
      auto active = LUMARO_TRY(service.active());
      if (active->contains(task->request_id)) return false;
    }
    const model::NotebookView view = LUMARO_TRY(guard->view(task->notebook_id, std::nullopt, std::nullopt));
    task->source_revision_id = view.source_revision.id;
    if (task->recognition) {
      task->strokes = view.strokes;
      task->active_stroke_ids = view.source_revision.active_stroke_ids;
      task->math_revision = view.math_revision;
      task->math_revision_id = view.notebook.current_math_revision_id;
      task->cached_latex = LUMARO_TRY(requests::cached_latex(db, task->request_id));
    } else {
      task->question = LUMARO_TRY(requests::question(db, task->request_id));
      task->context = LUMARO_TRY(requests::context(db, task->request_id));
      const json::Value revision = member_or_null(task->context, "mathematicalRevisionId");
      if (revision.is_string()) task->math_revision_id = revision.get<std::string>();
    }
    auto [sender, receiver] = watch();
    task->cancel = receiver;
    auto active = LUMARO_TRY(service.active());
    active->emplace(task->request_id, ActiveRequest{sender, task->started});
    return true;
  };
  app::Result<bool> prepared = prepare();
  if (!prepared) {
    json::Value metadata = json::Value::object();
    metadata["error"] = json::to_value(prepared.error());
    metadata["terminalReason"] = std::string(terminal_reason(prepared.error().code));
    metadata["durationMs"] = elapsed_ms(service, task->started);
    (void)requests::finish(*guard, task->request_id, "failed", std::move(metadata));
    return std::unexpected(std::move(prepared.error()));
  }
  if (*prepared) started.task = std::move(task);
  return started;
}

// Steps 1 to 6 of cancel_request: the request's notebook, its signal, its end.
app::Status cancel_steps(AppService& service, const std::string& request_id, const std::string& notebook_id) {
  {
    auto guard = LUMARO_TRY(service.store());
    const requests::Ids ids = LUMARO_TRY(requests::ids(guard->connection(), request_id));
    if (ids.notebook_id != notebook_id)
      return std::unexpected(model::AppError("not_found", "This request does not belong to the notebook."));
  }
  json::Value duration(nullptr);
  std::function<void()> save_received;
  {
    auto active = LUMARO_TRY(service.active());
    const auto found = active->find(request_id);
    if (found != active->end()) {
      found->second.cancel.send(true);
      duration = elapsed_ms(service, found->second.started);
      save_received = found->second.save_received;
    }
  }
  if (save_received) save_received();
  bool guide = false;
  {
    auto guard = LUMARO_TRY(service.store());
    guide = LUMARO_TRY(requests::is_guide(guard->connection(), request_id));
  }
  if (guide) return {};
  json::Value metadata = json::Value::object();
  metadata["terminalReason"] = "user_canceled";
  metadata["durationMs"] = std::move(duration);
  bool ended = false;
  {
    auto guard = LUMARO_TRY(service.store());
    ended = LUMARO_TRY(requests::finish(*guard, request_id, "canceled", std::move(metadata)));
  }
  if (ended) {
    json::Value out = json::Value::object();
    out["kind"] = "requestCanceled";
    out["notebookId"] = notebook_id;
    out["requestId"] = request_id;
    service.emit(out);
  }
  return {};
}

}  // namespace

void unregister(AppService& service, const std::string& request_id) {
  if (auto active = service.active()) (*active)->erase(request_id);
}

app::Result<std::optional<json::Value>> replayed(AppService& service, std::string_view name, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->replay(name, args);
}

app::Result<model::NotebookView> view_of(AppService& service, std::string_view notebook_id) {
  auto guard = LUMARO_TRY(service.store());
  return guard->view(notebook_id, std::nullopt, std::nullopt);
}

Task<Answer> start_request(AppService& service, std::string name, json::Value args) {
  app::Result<std::optional<json::Value>> stored = replayed(service, name, args);
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  if (*stored) co_return std::move(**stored);
  app::Result<std::string_view> notebook = required(args, "notebookId");
  if (!notebook) co_return std::unexpected(std::move(notebook.error()));
  const std::string notebook_id(*notebook);
  const bool recognition = name == "recognize_source";

  app::Result<model::NotebookView> before = view_of(service, notebook_id);
  if (!before) co_return std::unexpected(std::move(before.error()));
  auto task = std::make_shared<RequestTask>();
  task->notebook_id = notebook_id;
  task->recognition = recognition;
  task->history = history_of(*before);
  std::optional<json::Value> context;
  if (!recognition) {
    Task<app::Result<json::Value>> building = tutor_context(service, name, args, std::move(*before));
    app::Result<json::Value> built = co_await building;
    if (!built) co_return std::unexpected(std::move(built.error()));
    context = std::move(*built);
  }

  app::Result<Started> started = apply_and_register(service, name, args, task, std::move(context));
  if (!started) co_return std::unexpected(std::move(started.error()));
  if (started->task) {
    service.emit(event(*task, recognition ? "recognitionStarted" : "tutorStarted"));
    service::start<bool>(run_request(service.shared_from_this(), task), [](bool) {});
  }
  co_return std::move(started->receipt);
}

Task<Answer> cancel_request(AppService& service, std::string, json::Value args) {
  app::Result<model::NotebookView> view = [&]() -> app::Result<model::NotebookView> {
    const std::string request_id(LUMARO_TRY(required(args, "requestId")));
    const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
    LUMARO_CHECK(cancel_steps(service, request_id, notebook_id));
    return view_of(service, notebook_id);
  }();
  if (!view) co_return std::unexpected(std::move(view.error()));
  Task<app::Result<model::NotebookView>> completing = complete_view(service, std::move(*view));
  app::Result<model::NotebookView> completed = co_await completing;
  if (!completed) co_return std::unexpected(std::move(completed.error()));
  co_return json::to_value(*completed);
}

}  // namespace lumaro::service::arms
