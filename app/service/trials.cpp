// Probability trials in the background: "start_probability_trials".
//
// The command checks the recipe and that the item's law can be computed
// exactly (under a computation permit, off the store lock), then has the store
// admit the run (a pending request and a pending run record, in the command's
// transaction) and answers that admission. Only then does a background task
// draw the trials: it waits at most two seconds for a permit, draws on a
// blocking worker under a budget that answers to the run's cancel flag (kept
// under "<notebook id>:<run id>", so "cancel_math_operation" stops it), writes
// the terminal record into the run and sends one event:
// "probabilityTrialsFinished" with the record, or "probabilityTrialsFailed"
// when the record could not be written. A run whose process stops before the
// end stays pending until the next opening closes it as interrupted.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "app/runtime/task.hpp"
#include "app/service/arms.hpp"
#include "app/service/store_calls.hpp"
#include "app/service/topic_runs.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "core/probability/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;
using model::AppError;

const json::Value& member_of(const json::Value& object, std::string_view key) {
  static const json::Value kNull;
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : kNull;
}

// The run's terminal record when it failed before or while drawing.
json::Value trial_failure(const AppError& error, const json::Value& recipe) {
  json::Value result = json::Value::object();
  result["status"] = error.code == "canceled" ? "canceled" : "workLimit";
  result["completedCount"] = 0;
  result["endIndex"] = member_of(recipe, "startIndex");
  result["measurements"] = json::Value::array();
  result["preview"] = json::Value::array();
  result["checkpoints"] = json::Value::array();
  result["stoppingReason"] = json::to_value(error);
  return result;
}

// The trials of one admitted run, on the snapshot the command checked.
app::Result<json::Value> draw_trials(const foundation::Snapshot& snapshot, const json::Value& payload,
                              algebra::Budget& budget) {
  const foundation::Item* item = LUMARO_TRY(foundation::item_for(snapshot, json::Value{{"item", member_of(payload, "item")}}));
  const foundation::probability::Specification spec = LUMARO_TRY(foundation::probability::specification(*item));
  const foundation::probability::ProbabilityContext* context =
      LUMARO_TRY(foundation::probability::context(snapshot, *item));
  const json::Value values = LUMARO_TRY(foundation::probability::values(snapshot, *context, budget));
  core::Result<json::Value> run = ::lumaro::probability::trials::run(spec, values, member_of(payload, "recipe"), budget);
  if (!run) return std::unexpected(model::math_error(std::move(run.error())));
  return std::move(*run);
}

Task<bool> trial_run(std::shared_ptr<AppService> service, foundation::Snapshot snapshot, json::Value payload,
                      std::string notebook_id, std::string run_id, Flag flag) {
  AppService* raw = service.get();
  const std::string key = notebook_id + ":" + run_id;
  const json::Value& recipe = member_of(payload, "recipe");
  algebra::Budget budget = algebra::Budget::new_(flag, raw->computation_clock());
  json::Value outcome;
  // The wait does not answer to the cancel flag: a run canceled while it
  // waits stops at its first draw.
  app::Result<Permit> permit = co_await wait_for_permit(*raw, std::make_shared<std::atomic<bool>>(false));
  if (!permit) {
    AppError error = permit.error();
    if (error.code == "computation_limit") error = AppError("computation_limit", "The trial deadline expired while waiting.");
    outcome = trial_failure(error, recipe);
  } else {
    raw->count_computation();
    auto slot = std::make_shared<std::optional<app::Result<json::Value>>>();
    Offload worker(raw->runtime(), [slot, &snapshot, &payload, &budget, permit = std::move(*permit)]() mutable {
      slot->emplace(draw_trials(snapshot, payload, budget));
      permit.release();
    });
    const bool completed = co_await worker;
    if (!completed || !slot->has_value())
      outcome = trial_failure(AppError("computation_error", "The trial worker stopped."), recipe);
    else if (!**slot)
      outcome = trial_failure((*slot)->error(), recipe);
    else
      outcome = std::move(***slot);
  }

  app::Result<json::Value> finished = [&]() -> app::Result<json::Value> {
    auto guard = LUMARO_TRY(raw->store());
    return guard->finish_probability_run(notebook_id, run_id, outcome);
  }();
  unregister_run_key(*raw, key);
  json::Value event = json::Value::object();
  event["notebookId"] = notebook_id;
  event["requestId"] = run_id;
  if (finished) {
    event["kind"] = "probabilityTrialsFinished";
    event["run"] = std::move(*finished);
  } else {
    event["kind"] = "probabilityTrialsFailed";
    event["error"] = json::to_value(finished.error());
  }
  raw->emit(event);
  co_return true;
}

// The law of the item must be computable exactly before any trial is drawn.
app::Status exact_law(const foundation::Snapshot& snapshot, const json::Value& payload) {
  json::Value request = json::Value::object();
  request["contextId"] = member_of(payload, "contextId");
  request["count"] = 0;
  request["given"] = member_of(member_of(payload, "recipe"), "given");
  request["item"] = member_of(payload, "item");
  request["operation"] = "probability_law";
  algebra::Budget budget = algebra::Budget::default_();
  const json::Value answer = LUMARO_TRY(foundation::probability::operation(snapshot, request, budget));
  const json::Value& result = member_of(answer, "result");
  const std::string* status = json::text_member(result, "status");
  if (status != nullptr && *status == "exact") return {};
  const std::string* message = json::text_member(member_of(result, "diagnostic"), "message");
  return std::unexpected(AppError("probability_unavailable", message != nullptr
                                                                 ? *message
                                                                 : std::string("Complete the probability law before running trials.")));
}

// The stored answer of a command sent again; none for a new command.
app::Result<std::optional<json::Value>> stored_answer(AppService& service, std::string_view name, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  auto stored = store_calls::replay(*guard, name, args);
  if (!stored) return std::unexpected(unknown_command());
  return std::move(*stored);
}

}  // namespace

Task<Answer> start_probability_trials(AppService& service, std::string name, json::Value args) {
  args = store::envelope_object(std::move(args));
  if (!args.contains("payload") || !args["payload"].is_object()) args["payload"] = json::Value::object();
  args["payload"]["requestId"] = member_of(args, "commandId");
  {
    app::Result<std::optional<json::Value>> stored = stored_answer(service, name, args);
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    if (*stored) co_return std::move(**stored);
  }
  app::Result<foundation::Snapshot> snapshot = [&]() -> app::Result<foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return guard->foundation_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  const std::optional<std::string> notebook_id = optional_text(args, "notebookId");
  if (!notebook_id) co_return std::unexpected(AppError("invalid_request", "Missing notebookId."));
  const std::optional<std::string> command_id = optional_text(args, "commandId");
  if (!command_id) co_return std::unexpected(AppError("invalid_request", "Missing commandId."));
  const json::Value payload = args["payload"];
  if (core::Result<void> valid = ::lumaro::probability::trials::validate_recipe(member_of(payload, "recipe")); !valid)
    co_return std::unexpected(model::math_error(std::move(valid.error())));

  Task<app::Result<bool>> check = service.compute<bool>([&snapshot, &payload]() -> app::Result<bool> {
    LUMARO_CHECK(exact_law(*snapshot, payload));
    return true;
  });
  if (app::Result<bool> ready = co_await check; !ready) co_return std::unexpected(std::move(ready.error()));

  {
    app::Result<std::optional<json::Value>> stored = stored_answer(service, name, args);
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    if (*stored) co_return std::move(**stored);
  }
  Answer admitted = [&]() -> Answer {
    auto guard = LUMARO_TRY(service.store());
    std::optional<Answer> applied = store_calls::apply_prepared(*guard, name, args, std::nullopt);
    if (!applied) return std::unexpected(unknown_command());
    return std::move(*applied);
  }();
  if (!admitted) co_return admitted;

  const std::string run_id = *command_id;
  Flag flag = std::make_shared<std::atomic<bool>>(false);
  {
    auto flags = service.cancel_flags().lock();
    if (!flags) co_return std::unexpected(AppError("request_unavailable", "Trial tracking is unavailable."));
    (**flags)[*notebook_id + ":" + run_id] = flag;
  }
  start<bool>(trial_run(service.shared_from_this(), std::move(*snapshot), payload, *notebook_id, run_id, flag),
              [](bool) {});
  co_return admitted;
}

}  // namespace lumaro::service::arms
