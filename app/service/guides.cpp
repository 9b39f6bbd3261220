// Guides: starting one over the notebook's mathematics (start_guide) or again
// from a saved guide (retry_guide), the task that streams the tutor's plan,
// resolves it and saves it, the results held when saving failed, and the
// tutor activity the page shows across notebooks.
//
// A guide is a tutor request that owns a guide attempt. The command answers
// once the request is stored and its task spawned; the task reports through
// events whose "sequence" rises from 0 ("guideStarted") by one per streamed
// piece to the terminal event. An outcome that cannot be saved is held in
// memory (`held_guide_results`) until "retry_guide_result_save" saves it.
//
// Locks, one at a time and never across an await: the store slot, the map of
// running requests, the held results. The retry alone takes the held results
// and then the store slot, in that order.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/guides/resolve.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/tutor.hpp"
#include "app/model/view.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/service/mathematics.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/requests/requests.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

namespace requests = store::requests;

constexpr std::size_t kMaxGuideContext = 64000;
constexpr std::string_view kPolynomialProfile = "polynomial-guide-v1";

const json::Value* guide_member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

json::Value guide_field(const json::Value& value, std::string_view key) {
  const json::Value* found = guide_member(value, key);
  return found == nullptr ? json::Value(nullptr) : *found;
}

model::AppError invalid_data() {
  return model::AppError("invalid_data", "The notebook command or stored record is invalid.");
}

std::vector<providers::ChatTurn> chat_history(const model::NotebookView& view) {
  std::vector<providers::ChatTurn> turns;
  for (const model::TutorMessage& message : view.messages) {
    if (message.text.empty()) continue;
    turns.push_back({message.role == "tutor" ? "assistant" : "user", message.text, message.math_revision_id,
                     message.status});
  }
  return turns;
}

// ---- the capture of what the guide is about ---------------------------------------

bool has_selection(const json::Value& payload) {
  for (const std::string_view key : {"item", "constructionRef", "scope", "system", "proofRef"}) {
    const json::Value* found = guide_member(payload, key);
    if (found != nullptr && found->is_object()) return true;
  }
  return false;
}

// The guide context of a guide over the notebook's own accepted mathematics.
Task<app::Result<json::Value>> capture_own_mathematics(AppService& service, const model::NotebookView& view) {
  if (!view.math_revision)
    co_return std::unexpected(
        model::AppError("mathematics_required", "Accept mathematics before requesting a guide."));
  Task<app::Result<store::v3::CachedPair>> computing = computed_revision(service, *view.math_revision);
  app::Result<store::v3::CachedPair> computed = co_await computing;
  if (!computed) co_return std::unexpected(std::move(computed.error()));
  json::Value snapshot = json::Value::object();
  snapshot["revision"] = json::to_value(*view.math_revision);
  snapshot["result"] = json::to_value(computed->result);
  snapshot["evaluation"] = computed->evaluation ? json::to_value(*computed->evaluation) : json::Value(nullptr);
  json::Value anchor = json::Value::object();
  json::Value profile = json::Value::object();
  profile["id"] = std::string(kPolynomialProfile);
  profile["version"] = 1;
  anchor["profile"] = std::move(profile);
  anchor["mathRevisionId"] = view.math_revision->id;
  anchor["sourceOrigin"] = view.math_origin ? json::to_value(*view.math_origin) : json::Value(nullptr);
  anchor["sourceRevisionId"] = view.source_revision.id;
  anchor["snapshot"] = std::move(snapshot);
  json::Value context = json::Value::object();
  context["mathematicalRevisionId"] = view.math_revision->id;
  context["guideAnchor"] = std::move(anchor);
  co_return context;
}

// ---- the guide request task ----------------------------------------------------------

struct GuideTask {
  std::string request_id;
  std::string notebook_id;
  std::vector<providers::ChatTurn> history;
  std::string question;
  guides::GuideAnchor anchor;
  json::Value context;
  WatchReceiver cancel;
};

// The text streamed so far, shared by the task and its text sink.
struct Buffer {
  std::mutex mutex;
  std::optional<model::AppError> error;
  std::string text;
  std::uint64_t sequence = 0;
};

json::Value guide_event(std::string_view kind, const GuideTask& task, std::uint64_t sequence) {
  json::Value out = json::Value::object();
  out["kind"] = std::string(kind);
  out["notebookId"] = task.notebook_id;
  out["requestId"] = task.request_id;
  out["guideId"] = task.request_id;
  out["sequence"] = sequence;
  return out;
}

void cancel_active(AppService& service, const std::string& request_id) {
  if (auto active = service.active()) {
    const auto found = (*active)->find(request_id);
    if (found != (*active)->end()) found->second.cancel.send(true);
  }
}

// One piece of the answer: the whole text so far goes to the store, and the
// page is told of the piece whether or not the store took it. A piece the
// store refuses stops the chat; the outcome is then held, never written.
void take_piece(AppService& service, const GuideTask& task, Buffer& buffer, std::string_view piece) {
  std::string text;
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(buffer.mutex);
    buffer.text.append(piece);
    ++buffer.sequence;
    text = buffer.text;
    sequence = buffer.sequence;
  }
  app::Status stored = [&]() -> app::Status {
    auto guard = LUMARO_TRY(service.store());
    return store::guides::append(guard->connection(), task.request_id, text);
  }();
  if (!stored) {
    {
      std::lock_guard lock(buffer.mutex);
      buffer.error = std::move(stored.error());
    }
    cancel_active(service, task.request_id);
  }
  service.emit(guide_event("guideProgress", task, sequence));
}

// The status and metadata of a chat that ended.
struct Outcome {
  std::string status;
  json::Value metadata = json::Value::object();
  std::optional<guides::ResolvedGuide> resolved;
};

Outcome outcome_of(const providers::ChatOutcome& chat, const std::string& text, bool buffer_error) {
  Outcome out;
  if (!chat) {
    const std::string& code = chat.error().code;
    if (code == "canceled" && !buffer_error)
      out.status = "canceled";
    else
      out.status = text.empty() ? "failed" : "incomplete";
    out.metadata["terminalReason"] =
        code == "tutor_unavailable" ? std::string("not_configured") : std::string(terminal_reason(code));
    out.metadata["error"] = json::to_value(model::AppError(providers::ProviderError(chat.error())));
    return out;
  }
  out.status = std::string(providers::name(chat->status));
  out.metadata["terminalReason"] = std::string(providers::name(chat->terminal_reason));
  out.metadata["providerRequestId"] =
      chat->provider_request_id ? json::Value(*chat->provider_request_id) : json::Value(nullptr);
  out.metadata["durationMs"] = chat->duration_ms;
  out.metadata["usage"] = chat->usage ? *chat->usage : json::Value(nullptr);
  return out;
}

void unregister(AppService& service, const std::string& request_id) {
  if (auto active = service.active()) (*active)->erase(request_id);
}

Task<bool> run_guide(std::shared_ptr<AppService> shared, std::shared_ptr<GuideTask> task) {
  AppService& service = *shared;
  auto buffer = std::make_shared<Buffer>();
  AppService* raw = shared.get();
  const std::function<void(std::string_view)> sink = [raw, task, buffer](std::string_view piece) {
    take_piece(*raw, *task, *buffer, piece);
  };

  // 1. The chat, on a worker of its own: the tutor may take its time.
  auto chat = std::make_shared<std::optional<providers::ChatOutcome>>();
  bool ran = false;
  try {
    Offload call(
        service.runtime(),
        [raw, task, sink, chat] {
          chat->emplace(raw->providers().chat_mode(task->context, task->history, task->question, task->cancel, sink,
                                                   providers::ChatMode::Guide));
        },
        true);
    ran = co_await call;
  } catch (...) {
    ran = false;
  }
  if (!ran || !*chat)
    chat->emplace(std::unexpected(providers::provider_error(
        "network_error", "The provider connection failed. Your writing and received text stay saved; you can "
                         "request another attempt explicitly.")));

  std::string text;
  std::optional<model::AppError> buffer_error;
  std::uint64_t final_sequence = 1;
  {
    std::lock_guard lock(buffer->mutex);
    text = buffer->text;
    buffer_error = buffer->error;
    final_sequence = buffer->sequence + 1;
  }
  Outcome outcome = outcome_of(**chat, text, buffer_error.has_value());

  // 2. A complete answer is resolved under a computation permit.
  if (outcome.status == "complete" && !buffer_error) {
    const WatchReceiver cancel = task->cancel;
    const guides::ProfileTable* table = &service.guide_profiles();
    Task<app::Result<guides::ResolvedGuide>> resolving = service.compute<guides::ResolvedGuide>(
        [text, anchor = task->anchor, cancel, table]() -> app::Result<guides::ResolvedGuide> {
          const guides::CancelProbe probe = [cancel] { return cancel.get(); };
          logic::Budget logic_budget = logic::Budget::default_();
          logic_budget.probe = probe;
          algebra::Budget algebra_budget = algebra::Budget::default_();
          algebra_budget.probe = probe;
          return guides::resolve_with_budgets(text, anchor, probe, std::move(logic_budget),
                                              std::move(algebra_budget), *table);
        });
    app::Result<guides::ResolvedGuide> resolved = co_await resolving;
    if (resolved) {
      outcome.resolved = std::move(*resolved);
    } else {
      if (resolved.error().code == "canceled") {
        outcome.status = "canceled";
        outcome.metadata["terminalReason"] = "user_canceled";
      }
      outcome.metadata["error"] = json::to_value(resolved.error());
    }
  }

  // 3. A cancel that came while the answer was finished or resolved wins.
  if (task->cancel.get() && !buffer_error) {
    outcome.status = "canceled";
    outcome.metadata["terminalReason"] = "user_canceled";
    outcome.resolved.reset();
  }

  // 4. Save, or hold.
  const std::optional<json::Value> resolved_json =
      outcome.resolved ? std::optional<json::Value>(json::to_value(*outcome.resolved)) : std::nullopt;
  app::Status saved = [&]() -> app::Status {
    if (buffer_error) return std::unexpected(*buffer_error);
    auto guard = LUMARO_TRY(service.store());
    LUMARO_TRY(store::guides::finish(guard->connection(), task->request_id, text, resolved_json, outcome.status,
                                     outcome.metadata));
    return {};
  }();
  json::Value terminal = guide_event("guideComplete", *task, final_sequence);
  if (saved) {
    terminal["status"] = outcome.status;
    terminal["error"] = guide_field(outcome.metadata, "error");
  } else {
    terminal["kind"] = "guideWaitingToSave";
    terminal["error"] = json::to_value(saved.error());
    json::Value held = json::Value::object();
    held["notebookId"] = task->notebook_id;
    held["rawResponse"] = text;
    held["status"] = outcome.status;
    held["resolved"] = resolved_json ? *resolved_json : json::Value(nullptr);
    held["metadata"] = outcome.metadata;
    if (auto results = service.held_guide_results().lock())
      (*results)->insert_or_assign(task->request_id, std::move(held));
  }
  unregister(service, task->request_id);
  service.emit(terminal);
  co_return true;
}

// ---- the command -------------------------------------------------------------------

app::Result<std::optional<json::Value>> replayed(AppService& service, std::string_view name, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->replay(name, args);
}

app::Result<model::NotebookView> view_of(AppService& service, std::string_view notebook_id) {
  auto guard = LUMARO_TRY(service.store());
  return guard->view(notebook_id, std::nullopt, std::nullopt);
}

// The guide context of retry_guide: the saved guide's anchor.
app::Result<json::Value> saved_context(AppService& service, const json::Value& args, std::string_view notebook_id) {
  auto guard = LUMARO_TRY(service.store());
  const json::Value payload = guide_field(args, "payload");
  const std::string guide_id(LUMARO_TRY(required(payload, "guideId")));
  const json::Value guide = LUMARO_TRY(store::guides::read(guard->connection(), notebook_id, guide_id));
  const json::Value anchor = guide_field(guide, "anchor");
  const json::Value profile_id = guide_field(guide_field(anchor, "profile"), "id");
  json::Value context = json::Value::object();
  context["mathematicalRevisionId"] = profile_id == json::Value(std::string(kPolynomialProfile))
                                          ? guide_field(anchor, "mathRevisionId")
                                          : json::Value(nullptr);
  context["guideAnchor"] = anchor;
  return context;
}

// Steps after the context: the store's application, the registration of the
// request and the spawned task.
app::Result<json::Value> admit(AppService& service, std::string_view name, const json::Value& args,
                               std::shared_ptr<GuideTask> task) {
  json::Value receipt;
  {
    auto guard = LUMARO_TRY(service.store());
    receipt = LUMARO_TRY(guard->apply_full(name, args, store::ApplyInputs{.request_context = task->context}));
  }
  const std::string request_id(LUMARO_TRY(required(receipt, "requestId")));
  task->request_id = request_id;
  {
    auto guard = LUMARO_TRY(service.store());
    if (LUMARO_TRY(requests::status(guard->connection(), request_id)) != "pending") return receipt;
    task->question = LUMARO_TRY(requests::question(guard->connection(), request_id));
  }
  auto [sender, receiver] = watch();
  task->cancel = receiver;
  {
    auto active = LUMARO_TRY(service.active());
    if (active->contains(request_id)) return receipt;
    active->emplace(request_id, ActiveRequest{sender, service.clock().monotonic(), {}});
  }
  service.emit(guide_event("guideStarted", *task, 0));
  service::start<bool>(run_guide(service.shared_from_this(), std::move(task)), [](bool) {});
  return receipt;
}

}  // namespace

Task<Answer> start_guide(AppService& service, std::string name, json::Value args) {
  app::Result<std::optional<json::Value>> stored = replayed(service, name, args);
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  if (*stored) co_return std::move(**stored);
  app::Result<std::string_view> notebook = required(args, "notebookId");
  if (!notebook) co_return std::unexpected(std::move(notebook.error()));
  const std::string notebook_id(*notebook);
  app::Result<model::NotebookView> view = view_of(service, notebook_id);
  if (!view) co_return std::unexpected(std::move(view.error()));

  app::Result<json::Value> context = std::unexpected(invalid_data());
  if (name == "retry_guide") {
    context = saved_context(service, args, notebook_id);
  } else if (has_selection(guide_field(args, "payload"))) {
    // The captures of selected items belong to their topic profiles, which
    // this build does not hold yet: such a guide is refused like its profile.
    context = std::unexpected(guides::unsupported_profile());
  } else {
    Task<app::Result<json::Value>> capturing = capture_own_mathematics(service, *view);
    context = co_await capturing;
  }
  if (!context) co_return std::unexpected(std::move(context.error()));

  auto task = std::make_shared<GuideTask>();
  task->notebook_id = notebook_id;
  json::Result<guides::GuideAnchor> anchor = json::from_value<guides::GuideAnchor>(guide_field(*context, "guideAnchor"));
  if (!anchor) co_return std::unexpected(invalid_data());
  task->anchor = std::move(*anchor);
  if (auto chosen = service.guide_profiles().choose(task->anchor.profile); !chosen)
    co_return std::unexpected(std::move(chosen.error()));
  if (store::scalar_count(json::write(*context)) > kMaxGuideContext)
    co_return std::unexpected(
        model::AppError("context_limit", "The mathematical context is too large for this guide."));
  task->history = chat_history(*view);
  task->context = std::move(*context);
  co_return admit(service, name, args, std::move(task));
}

Task<Answer> apply_guided_case(AppService& service, std::string name, json::Value args) {
  app::Result<std::optional<json::Value>> stored = replayed(service, name, args);
  if (!stored) co_return std::unexpected(std::move(stored.error()));
  if (*stored) co_return std::move(**stored);

  // What the case needs, read under one hold of the store: the guide, the
  // notebook's current mathematics, and the chosen case.
  struct Application {
    store::v3::MathContext context;
    guides::GuideCase chosen;
    guides::ProfileId profile;
  };
  app::Result<Application> read = [&]() -> app::Result<Application> {
    const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
    const json::Value payload = guide_field(args, "payload");
    const std::string guide_id(LUMARO_TRY(required(payload, "guideId")));
    auto guard = LUMARO_TRY(service.store());
    const json::Value guide = LUMARO_TRY(store::guides::read(guard->connection(), notebook_id, guide_id));
    const json::Value profile_id = guide_field(guide_field(guide, "anchor"), "profile");
    // The cases of the topic profiles change the mathematical document, through
    // routes of their own that come with those profiles.
    static constexpr std::string_view kDocumentRoutes[] = {"finite-data-v1",       "real-functions-v1",
                                                           "euclidean-plane-v1",   "connected-algebra-v1",
                                                           "logic-classical-v1",   "scalar-algebra-v1"};
    for (const std::string_view route : kDocumentRoutes)
      if (guide_field(profile_id, "id") == json::Value(std::string(route)))
        return std::unexpected(guides::unsupported_profile());
    if (!guide_member(payload, "expectedMathRevisionId") || !guide_field(payload, "expectedMathRevisionId").is_string())
      return std::unexpected(model::AppError("invalid_request", "Missing expectedMathRevisionId."));
    store::v3::MathContext context = LUMARO_TRY(guard->math_context(notebook_id));
    LUMARO_CHECK(store::guides::check_apply(guard->connection(), notebook_id, payload,
                                            context.current ? std::optional(context.current->id) : std::nullopt));
    json::Result<guides::GuideAnchor> anchor = json::from_value<guides::GuideAnchor>(guide_field(guide, "anchor"));
    json::Result<guides::ResolvedGuide> result = json::from_value<guides::ResolvedGuide>(guide_field(guide, "result"));
    if (!anchor || !result) return std::unexpected(invalid_data());
    const json::Value case_id = guide_field(payload, "caseId");
    for (guides::GuideCase& candidate : result->cases)
      if (case_id.is_string() && candidate.id == case_id.get_ref<const std::string&>())
        return Application{std::move(context), std::move(candidate), anchor->profile};
    return std::unexpected(model::AppError("invalid_request", "Choose a case from this guide."));
  }();
  if (!read) co_return std::unexpected(std::move(read.error()));

  const guides::ProfileTable* table = &service.guide_profiles();
  Task<app::Result<store::v3::PreparedMath>> preparing = service.compute<store::v3::PreparedMath>(
      [read = std::move(*read), table]() mutable -> app::Result<store::v3::PreparedMath> {
        if (!read.context.current)
          return std::unexpected(
              model::AppError("mathematics_required", "Accept mathematics before applying a guide case."));
        const guides::MathematicalProfile* profile = LUMARO_TRY(table->choose(read.profile));
        model::MathRevision applied = LUMARO_TRY(profile->apply(read.chosen, *read.context.current));
        return store::v3::prepare_guided_case(std::move(read.context), std::move(applied));
      });
  app::Result<store::v3::PreparedMath> prepared = co_await preparing;
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_prepared(name, std::move(args), std::move(*prepared));
}

Answer retry_guide_result_save(AppService& service, std::string_view, json::Value& args) {
  const std::string request_id(LUMARO_TRY(required(args, "requestId")));
  const std::string guide_id(LUMARO_TRY(required(args, "guideId")));
  const std::string notebook_id(LUMARO_TRY(required(args, "notebookId")));
  if (request_id != guide_id)
    return std::unexpected(model::AppError("not_found", "The request does not belong to this guide."));
  {
    auto guard = LUMARO_TRY(service.store());
    LUMARO_TRY(store::guides::read(guard->connection(), notebook_id, guide_id));
  }
  {
    auto held = service.held_guide_results().lock();
    if (!held) return std::unexpected(model::AppError("request_unavailable", "Guide recovery is unavailable."));
    const auto found = (*held)->find(request_id);
    if (found != (*held)->end()) {
      const json::Value& kept = found->second;
      if (guide_field(kept, "notebookId") != json::Value(notebook_id))
        return std::unexpected(model::AppError("not_found", "The guide belongs to another notebook."));
      const json::Value resolved = guide_field(kept, "resolved");
      const json::Value raw = guide_field(kept, "rawResponse");
      const json::Value status = guide_field(kept, "status");
      {
        auto guard = LUMARO_TRY(service.store());
        LUMARO_TRY(store::guides::finish(guard->connection(), request_id,
                                         raw.is_string() ? raw.get<std::string>() : std::string(),
                                         resolved.is_null() ? std::nullopt : std::optional<json::Value>(resolved),
                                         status.is_string() ? status.get<std::string>() : std::string("failed"),
                                         guide_field(kept, "metadata")));
      }
      (*held)->erase(found);
    }
  }
  json::Value saved = json::Value::object();
  saved["kind"] = "guideSaved";
  saved["notebookId"] = notebook_id;
  saved["requestId"] = request_id;
  saved["guideId"] = request_id;
  service.emit(saved);
  auto guard = LUMARO_TRY(service.store());
  return store::guides::read(guard->connection(), notebook_id, guide_id);
}

Answer global_tutor_activity(AppService& service, std::string_view, json::Value&) {
  json::Value activity;
  {
    auto guard = LUMARO_TRY(service.store());
    activity = LUMARO_TRY(guard->global_tutor_activity());
  }
  const json::Value request = guide_field(activity, "requestId");
  if (!request.is_string()) return activity;
  const std::string request_id = request.get<std::string>();
  {
    auto guard = LUMARO_TRY(service.store());
    if (LUMARO_TRY(requests::is_guide(guard->connection(), request_id))) activity["guideId"] = request_id;
  }
  auto held = service.held_guide_results().lock();
  if (!held) return std::unexpected(model::AppError("request_unavailable", "Guide recovery is unavailable."));
  if ((*held)->contains(request_id)) activity["status"] = "waiting_to_save";
  return activity;
}

}  // namespace lumaro::service::arms
