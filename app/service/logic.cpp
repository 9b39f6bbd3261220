/*
 * Runs one logic request from the stored snapshot to an answer, checking a proof, searching for a
 * countermodel, evaluating a model or describing an argument. run_logic first asks the store for a
 * replay, then has read_for_run collect the snapshot, proof and interpretation, waits for a permit
 * and hands that input to work on an offloaded worker. work returns an app error when it cannot
 * resolve the request, and otherwise a JSON result whose outcome word decides what happens next.
 * Canceled runs and those stopped while waiting are not stored; other results go back through the
 * store. One atomic flag links the run key, the budget and the wait.
 */
#include "app/service/logic.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "app/foundation/logic/catalogue.hpp"
#include "app/foundation/logic/checker.hpp"
#include "app/foundation/logic/formulas.hpp"
#include "app/foundation/versions.hpp"
#include "app/service/arms.hpp"
#include "app/service/topic_runs.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "core/logic/kernel/check.hpp"
#include "core/logic/model/interpretation.hpp"
#include "core/logic/model/search.hpp"
#include "core/logic/model/truth_table.hpp"

namespace lumaro::service::logic {
namespace {

namespace fl = foundation::logic;
namespace kernel = lumaro::logic::kernel;
namespace lmodel = lumaro::logic::model;
using lumaro::logic::syntax::Formula;

// A failure that stops the operation without a record.
struct Stop {
  // Either a code raised in this function or one taken unchanged from the logic engine. It ends up
  // in the diagnostic, while outcome_of_code derives the coarser outcome from it.
  std::string code;
  std::string message;
};

// Codes not listed fall through to prerequisiteMissing, so a new engine code for a limit or a
// cancel has to be added here. For example, logic_limit becomes limitExceeded, while goal_required
// becomes prerequisiteMissing.
std::string outcome_of_code(std::string_view code) {
  if (code == "canceled") return "canceled";
  if (code == "logic_limit" || code == "limit_exceeded") return "limitExceeded";
  return "prerequisiteMissing";
}

// The outer diagnostic is null even when the record carries a diagnostic of its own, as the
// incomplete record for outdated dependencies does.
json::Value completed(json::Value record, std::string outcome) {
  return json::Value{{"result", std::move(record)}, {"outcome", std::move(outcome)}, {"diagnostic", nullptr}};
}

const std::string* text_at(const json::Value& value, std::string_view key) { return json::text_member(value, key); }

// Only complete counts as established. A rejected rule maps to prerequisiteMissing, and a missing
// or unknown outcome, such as incomplete, falls back to unchecked, so nothing is reported as
// proved by default.
std::string proof_outcome(const json::Value& record) {
  const std::string* outcome = text_at(record, "outcome");
  if (outcome != nullptr && *outcome == "complete") return "established";
  if (outcome != nullptr && *outcome == "ruleRejected") return "prerequisiteMissing";
  return "unchecked";
}

// Finding nothing within the bounds gives unavailable, not established, because a bounded search
// that comes up empty does not prove the argument. A missing or unknown stop reason is treated as
// a limit.
std::string search_outcome(const json::Value& record) {
  const std::string* reason = text_at(record, "stopReason");
  if (reason == nullptr) return "limitExceeded";
  if (*reason == "countermodel") return "refuted";
  if (*reason == "no_countermodel_within_bounds") return "unavailable";
  if (*reason == "canceled") return "canceled";
  return "limitExceeded";
}

}  // namespace

// The outcome word also serves as the diagnostic code until with_diagnostic_code replaces it.
// Callers that have no finer code, such as the two stops while waiting for a permit, leave it like
// that.
json::Value stopped(std::string_view outcome, std::string_view message) {
  return json::Value{{"outcome", outcome},
                     {"result", json::Value{{"kind", "logicProof"}, {"outcome", outcome}}},
                     {"diagnostic", json::Value{{"code", outcome}, {"message", message}}}};
}

// Changes value in place and returns the same reference. A diagnostic that is absent or not an
// object is replaced by an empty object first, so the code can be set; an existing message is
// kept.
json::Value& with_diagnostic_code(json::Value& value, std::string_view code) {
  if (!value.contains("diagnostic") || !value["diagnostic"].is_object()) value["diagnostic"] = json::Value::object();
  value["diagnostic"]["code"] = code;
  return value;
}

app::Result<json::Value> work(const WorkerInput& input, lumaro::logic::Budget& budget) {
  const foundation::Snapshot& snapshot = input.snapshot;
  // The returned pointer refers into input.snapshot, so it is valid only while input lives. Null
  // means that no context has this id.
  const auto context_named = [&](std::string_view id) -> const fl::LogicContext* {
    for (const fl::LogicContext& held : snapshot.logic.contexts)
      if (held.id == id) return &held;
    return nullptr;
  };

  // 1. Context, premises and goal.
  const fl::LogicContext* context = nullptr;
  std::optional<kernel::ProofInput> core;
  std::vector<Formula> premises;
  std::optional<Formula> goal;
  // A supplied proof takes precedence over the command name. All three branches either leave
  // context non-null or return an error, and the code below dereferences it without another test.
  if (input.proof) {
    core = LUMARO_TRY(fl::to_core(snapshot, *input.proof));
    context = context_named(input.proof->context_version_id);
    if (context == nullptr) return std::unexpected(model::AppError("not_found", "This logic context is unavailable."));
    // The proof's own premise order is kept; each formula is looked up in the core input by its
    // version id.
    for (const foundation::ItemRef& premise : input.proof->premises) premises.push_back(core->premises.at(premise.version_id));
    goal = core->goal;
  } else if (input.command == "save_logic_model") {
    const std::string* id = text_at(input.arguments, "contextVersionId");
    context = id != nullptr ? context_named(*id) : nullptr;
    if (context == nullptr) return std::unexpected(model::AppError("not_found", "Select an existing logic signature."));
  } else {
    // Without a proof the selected item's formula becomes the goal and premises stays empty, so
    // the operations below treat it as an argument with no premises.
    const foundation::Item* item = LUMARO_TRY(foundation::item_for(snapshot, input.arguments));
    context = item->context_version_id ? context_named(*item->context_version_id) : nullptr;
    if (context == nullptr) return std::unexpected(model::AppError("not_found", "This logic context is unavailable."));
    goal = LUMARO_TRY(fl::formula(*item));
  }

  // 2. The operation.
  std::string operation;
  if (input.command == "check_logic_proof") {
    operation = "check_proof";
  } else if (input.command == "save_logic_model") {
    operation = "save_model";
  } else {
    const json::Value* asked = json::member(input.arguments, "operation");
    const std::string* id = asked != nullptr ? text_at(*asked, "id") : nullptr;
    if (id == nullptr) return std::unexpected(model::AppError("invalid_request", "Missing id."));
    operation = *id;
    const json::Value* version = asked != nullptr ? json::member(*asked, "version") : nullptr;
    // Only run_math_operation has to name a version, and only the integer 1 is accepted: a missing
    // version, a string or 2 all give operation_unavailable. Other commands pass whatever version
    // they carry.
    if (input.command == "run_math_operation" &&
        (version == nullptr || !version->is_number_integer() || version->get<std::int64_t>() != 1))
      return std::unexpected(model::AppError("operation_unavailable", "This operation version is unavailable."));
  }

  // 3. The record, or the reason there is none.
  const auto run = [&]() -> std::expected<std::pair<json::Value, std::string>, Stop> {
    // Keeps the engine's code and message, so a logic_limit error yields outcome limitExceeded
    // with diagnostic code logic_limit.
    const auto engine = [](const lumaro::logic::LogicError& e) { return std::unexpected(Stop{e.code, e.message}); };
    if (operation == "check_proof" || operation == "check_step") {
      // Outdated dependencies end the check before the kernel runs. This is returned as a finished
      // record with the word unchecked, not as a Stop, so its diagnostic sits inside the record.
      if (!input.dependencies_current) {
        json::Value record{{"kind", "logicProof"},
                           {"outcome", "incomplete"},
                           {"diagnostic", json::Value{{"code", "source_review_required"},
                                                      {"message", "A premise or source needs review. Historical "
                                                                  "checks remain available."}}}};
        return std::pair{std::move(record), std::string("unchecked")};
      }
      // core is filled only from a proof, so a request that selected a single item stops here.
      if (!core) return std::unexpected(Stop{"proof_required", "Open an argument before checking its derivation."});
      auto checked = kernel::check_proof(*core, budget);
      if (!checked) return engine(checked.error());
      json::Value record = json::to_value(*checked);
      std::string word = proof_outcome(record);
      return std::pair{std::move(record), std::move(word)};
    }
    if (operation == "truth_table") {
      // goal is passed as an optional, so a proof without a goal can still reach this call. The
      // outcome word is taken from the table's own record, with no mapping in between.
      auto table = lmodel::truth_table(premises, goal, context->signature, budget);
      if (!table) return engine(table.error());
      json::Value record = json::to_value(*table);
      const std::string* word = text_at(record, "outcome");
      std::string outcome = word != nullptr ? *word : std::string("unchecked");
      return std::pair{std::move(record), std::move(outcome)};
    }
    if (operation == "find_countermodel") {
      // Only a proof can arrive here without a goal, because the item branch always sets one from
      // the item's formula.
      if (!goal) return std::unexpected(Stop{"goal_required", "Give the argument a goal before looking for countermodels."});
      auto found = lmodel::find_countermodel(premises, goal, context->signature, budget);
      if (!found) return engine(found.error());
      json::Value record = json::to_value(*found);
      std::string word = search_outcome(record);
      return std::pair{std::move(record), std::move(word)};
    }
    if (operation == "evaluate_model" || operation == "save_model") {
      if (!input.interpretation)
        return std::unexpected(Stop{"needs_interpretation", "Supply a complete finite interpretation."});
      const json::Value& given = *input.interpretation;
      // The context id is optional, but once present it must be a string equal to the current
      // context's id. An interpretation that omits it passes and is judged by validate_model
      // alone; a null or a number counts as a mismatch.
      if (const json::Value* made_for = json::member(given, "contextVersionId");
          made_for != nullptr && (!made_for->is_string() || made_for->get_ref<const std::string&>() != context->id))
        return std::unexpected(Stop{"signature_mismatch", "The saved model belongs to another signature version."});
      // Accepts two shapes: an object that wraps the fields under interpretation, such as a stored
      // model, or the bare fields themselves.
      const json::Value* inner = json::member(given, "interpretation");
      json::Result<lmodel::Interpretation> interpretation = lmodel::read_interpretation(inner != nullptr ? *inner : given);
      if (!interpretation) return std::unexpected(Stop{"needs_interpretation", "Supply all finite interpretation fields."});
      // Validation comes before both saving and evaluating, so neither uses an interpretation that
      // does not fit the signature.
      if (auto valid = lmodel::validate_model(context->signature, *interpretation); !valid) return engine(valid.error());
      // Saving ends here without evaluating any formula. The word must stay evaluated, since
      // run_logic turns any other word for save_logic_model into an error.
      if (operation == "save_model")
        return std::pair{json::Value{{"kind", "logicModel"}, {"interpretation", json::to_value(*interpretation)}},
                         std::string("evaluated")};
      auto evaluated = lmodel::evaluate_argument(premises, goal, context->signature, *interpretation, budget);
      if (!evaluated) return engine(evaluated.error());
      json::Value record = json::to_value(*evaluated);
      // A countermodel value of true gives refuted and false gives evaluated. If the member is
      // missing or not a boolean, no verdict is claimed and the word is unchecked.
      const json::Value* counter = json::member(record, "countermodel");
      std::string word = counter != nullptr && counter->is_boolean() ? (counter->get<bool>() ? "refuted" : "evaluated")
                                                                      : "unchecked";
      return std::pair{std::move(record), std::move(word)};
    }
    // Only restates the argument and its context, so it needs neither an interpretation nor the
    // budget. A proof without a goal gets a null goal here.
    if (operation == "describe") {
      json::Value catalogue = fl::definitions();
      json::Value premise_values = json::Value::array();
      for (const Formula& premise : premises) premise_values.push_back(json::to_value(premise));
      json::Value record{{"kind", "logicMeaning"},
                         {"profile", context->profile},
                         {"domain", context->domain},
                         {"signature", json::to_value(context->signature)},
                         {"correspondence", context->correspondence},
                         {"premises", std::move(premise_values)},
                         {"goal", goal ? json::to_value(*goal) : json::Value()},
                         {"rules", catalogue.contains("rules") ? catalogue["rules"] : json::Value()}};
      return std::pair{std::move(record), std::string("evaluated")};
    }
    return std::unexpected(Stop{"operation_unavailable", "Choose an operation in the logic profile."});
  };

  json::Value result;
  if (auto made = run()) {
    result = completed(std::move(made->first), std::move(made->second));
  } else {
    // The mapped outcome has to be written first, because stopped builds a fresh object; the
    // precise code then overwrites the diagnostic code.
    result = stopped(outcome_of_code(made.error().code), made.error().message);
    with_diagnostic_code(result, made.error().code);
  }
  // Stopped and completed results both receive these members, so a failure also names the context
  // it ran against.
  result["contextVersionId"] = context->id;
  if (input.proof) {
    result["proofRef"] = json::to_value(input.proof->reference());
    result["dependencyVersions"] =
        json::Value{{"premises", json::to_value(input.proof->premises)},
                    {"goal", input.proof->goal ? json::to_value(*input.proof->goal) : json::Value()},
                    {"contextVersionId", context->id}};
  } else {
    // The members are present as null rather than left out, giving results the same shape with or
    // without a proof.
    result["proofRef"] = nullptr;
    result["dependencyVersions"] =
        json::Value{{"premises", nullptr}, {"goal", nullptr}, {"contextVersionId", context->id}};
  }
  return result;
}

}  // namespace lumaro::service::logic

namespace lumaro::service::arms {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;
// Compared with the whole result, including the added references, not with the inner record alone.
// The value equals 240 × 1,024.
constexpr std::size_t kResultAllowance = 245'760;

model::AppError invalid_data_error() {
  return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage));
}

// What the run reads before it registers.
struct Reads {
  // Moved into the worker input once a permit is granted, as are proof and interpretation, so
  // run_logic must not read them after that.
  foundation::Snapshot snapshot;
  std::optional<foundation::logic::Proof> proof;
  // Stays true when no proof is requested; only a proof's dependencies can turn it false.
  bool current = true;
  // Empty means that the request supplied no interpretation, which work reports as
  // needs_interpretation if the operation needs one.
  std::optional<json::Value> interpretation;
};

app::Result<Reads> read_for_run(AppService& service, std::string_view name, const json::Value& args,
                                std::string_view notebook_id) {
  Reads reads;
  {
    // The inner block drops this guard once the snapshot is read, before the code below asks the
    // store for another.
    auto guard = LUMARO_TRY(service.store());
    reads.snapshot = LUMARO_TRY(guard->logic_snapshot(args));
  }
  if (const json::Value* given = json::member(args, "proofRef"); given != nullptr && !given->is_null()) {
    json::Result<foundation::ProofRef> reference = json::from_value<foundation::ProofRef>(*given);
    if (!reference) return std::unexpected(invalid_data_error());
    // Both the proof id and the version id must match, so another version of the same proof is
    // never substituted. The match is copied out of the snapshot.
    for (const foundation::logic::Proof& held : reads.snapshot.logic.proofs)
      if (held.proof_id == reference->proof_id && held.id == reference->version_id) reads.proof = held;
    if (!reads.proof) return std::unexpected(model::AppError("not_found", "The exact proof version is unavailable."));
    auto guard = LUMARO_TRY(service.store());
    const json::Value read = LUMARO_TRY(guard->logic_read("read_logic_proof", args));
    const json::Value* current = json::member(read, "dependenciesCurrent");
    // A missing or non-boolean answer counts as not current, so the proof is reported as unchecked
    // instead of being checked on doubtful premises.
    reads.current = current != nullptr && current->is_boolean() && current->get<bool>();
  }
  // The order decides which source wins: saving uses only the inline interpretation, while other
  // commands prefer modelRef over an inline one.
  if (name == "save_logic_model") {
    const json::Value* given = json::member(args, "interpretation");
    reads.interpretation = given != nullptr ? *given : json::Value();
  } else if (const json::Value* reference = json::member(args, "modelRef")) {
    const json::Value* version = json::member(*reference, "versionId");
    json::Value asked{{"notebookId", notebook_id}, {"versionId", version != nullptr ? *version : json::Value()}};
    auto guard = LUMARO_TRY(service.store());
    json::Value stored = LUMARO_TRY(guard->logic_read("read_logic_model", asked));
    const json::Value* stored_id = json::member(stored, "modelId");
    const json::Value* wanted = json::member(*reference, "modelId");
    // The model was fetched by version id alone, so its model id is compared here to refuse a
    // reference that pairs one model's id with another model's version.
    if (!json::equal(stored_id != nullptr ? *stored_id : json::Value(), wanted != nullptr ? *wanted : json::Value()))
      return std::unexpected(model::AppError("invalid_reference", "The model identity differs from its version."));
    // The whole stored document is handed on, not just its interpretation, so work can also test
    // the contextVersionId it carries.
    reads.interpretation = std::move(stored);
  } else if (const json::Value* given = json::member(args, "interpretation")) {
    reads.interpretation = *given;
  }
  return reads;
}


std::string outcome_word(const json::Value& result) {
  const std::string* word = json::text_member(result, "outcome");
  return word != nullptr ? *word : std::string();
}

}  // namespace

// A coroutine: name and args are taken by value so they outlive its suspensions, while service is
// a reference and must stay alive until the task ends.
Task<Answer> run_logic(AppService& service, std::string name, json::Value args) {
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    // An answer already held for this command is returned before anything is computed, counted or
    // registered. The guard is released at the end of this block, well before the first co_await.
    app::Result<std::optional<json::Value>> replayed = (*guard)->replay(name, args);
    if (!replayed) co_return std::unexpected(std::move(replayed.error()));
    if (*replayed) co_return std::move(**replayed);
  }
  const app::Result<std::string_view> notebook = required(args, "notebookId");
  if (!notebook) co_return std::unexpected(notebook.error());
  const app::Result<std::string_view> request = required(args, "requestId");
  if (!request) co_return std::unexpected(request.error());
  const std::string notebook_id(*notebook);
  const std::string request_id(*request);
  // Shared by the run key, the budget and the permit wait, so setting it once can cancel the run
  // either while it waits or while it works.
  const Flag flag = std::make_shared<std::atomic<bool>>(false);

  Runtime::Woken woken = service.wake_computation();
  app::Result<Reads> reads = read_for_run(service, name, args, notebook_id);
  if (!reads) co_return std::unexpected(std::move(reads.error()));
  // Joins both ids, so notebook n1 and request r7 give n1:r7, and the same request id in two
  // notebooks does not collide. Once this succeeds, every path must reach unregister_run_key,
  // which is why the code in between fills outcome instead of returning.
  app::Result<std::string> key = register_run_key(service, notebook_id + ":" + request_id, flag, "This computation is already running.");
  if (!key) co_return std::unexpected(std::move(key.error()));

  std::optional<json::Value> provenance;
  // Has to be copied before the worker input is built, because reads->proof is moved into it. It
  // is needed when the run stops while waiting and work never adds these members.
  if (reads->proof) {
    const foundation::logic::Proof& proof = *reads->proof;
    provenance = json::Value{
        {"contextVersionId", proof.context_version_id},
        {"proofRef", json::to_value(proof.reference())},
        {"dependencyVersions",
         json::Value{{"premises", json::to_value(proof.premises)},
                     {"goal", proof.goal ? json::to_value(*proof.goal) : json::Value()},
                     {"contextVersionId", proof.context_version_id}}}};
  }

  // Its two seconds run from here: time spent waiting is taken from the work.
  lumaro::logic::Budget budget = lumaro::logic::Budget::new_(flag, service.computation_clock());
  app::Result<Permit> permit = co_await wait_for_permit(service, flag);
  std::optional<app::Result<json::Value>> outcome;
  // A stop while waiting is a circumstance of this moment, not of the proof.
  bool transient = false;
  if (!permit) {
    if (permit.error().code == "canceled") {
      outcome.emplace(logic::stopped("canceled", "The computation was canceled."));
      transient = true;
    } else if (permit.error().code == "computation_limit") {
      outcome.emplace(logic::stopped("limitExceeded", "The computation deadline was reached while waiting."));
      transient = true;
    } else {
      // Any other permit error is passed on as an error, not as a result, and is returned after
      // the key is unregistered.
      outcome.emplace(std::unexpected(std::move(permit.error())));
    }
  } else {
    service.count_computation();
    // The worker writes the slot and this coroutine reads it after the await. Shared ownership
    // keeps slot and input alive for whichever side finishes last.
    auto slot = std::make_shared<std::optional<app::Result<json::Value>>>();
    auto input = std::make_shared<logic::WorkerInput>(logic::WorkerInput{
        name, args, std::move(reads->snapshot), std::move(reads->proof), std::move(reads->interpretation),
        reads->current});
    Offload worker(
        service.runtime(),
        [slot, input, budget = std::move(budget), permit = std::move(*permit)]() mutable {
          // The result is in the slot before the permit is released, so the next computation
          // cannot start on this permit while this one still works.
          slot->emplace(logic::work(*input, budget));
          permit.release();
        },
        std::move(woken));
    const bool completed = co_await worker;
    // Covers both a worker that did not complete and one that left no result; the slot is
    // dereferenced only after both tests.
    if (!completed || !slot->has_value())
      outcome.emplace(std::unexpected(model::AppError("computation_error", "The logical computation could not finish.")));
    else
      outcome.emplace(std::move(**slot));
  }
  // Comes before the returns below, so a failed computation does not leave its key registered and
  // block a retry.
  unregister_run_key(service, *key);
  if (!*outcome) co_return std::unexpected(std::move(outcome->error()));
  json::Value result = std::move(**outcome);

  // Fills in only what is absent, so members that work has already set are left alone.
  if (provenance)
    for (std::string_view member : {"contextVersionId", "proofRef", "dependencyVersions"})
      if (!result.contains(member)) result[std::string(member)] = (*provenance)[std::string(member)];
  // The large record is dropped and replaced by a small limitExceeded result that keeps the
  // context and dependency versions. The outcome word is read after this, so the later steps see
  // the replacement.
  if (!json::fits(result, kResultAllowance)) {
    json::Value replaced = logic::stopped("limitExceeded", "The result exceeds the 256 KiB record allowance.");
    logic::with_diagnostic_code(replaced, "result_limit");
    replaced["contextVersionId"] = result.contains("contextVersionId") ? result["contextVersionId"] : json::Value();
    replaced["dependencyVersions"] = result.contains("dependencyVersions") ? result["dependencyVersions"] : json::Value();
    result = std::move(replaced);
  }
  const std::string word = outcome_word(result);
  // A model is stored only if its interpretation was accepted. This test precedes the one for
  // canceled runs, so a canceled save is answered as an error carrying the stop's message.
  if (name == "save_logic_model" && word != "evaluated") {
    const json::Value* diagnostic = json::member(result, "diagnostic");
    const std::string* message = diagnostic != nullptr ? json::text_member(*diagnostic, "message") : nullptr;
    co_return std::unexpected(model::AppError(
        "needs_interpretation", message != nullptr ? *message : std::string("Complete the interpretation before saving.")));
  }
  // A canceled run, and one that found no permit in time, are answered as
  // they are and kept nowhere: kept, they would be the answer to this command
  // identity for good, although the same request may well succeed when sent
  // again.
  if (word == "canceled" || transient) co_return result;

  // A fresh guard is taken for storing, so none is held during the wait or the computation.
  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->logic_result(name, args, std::move(result));
}

// Answers without opening the store or taking a permit; the describe operation draws its rules
// from the same definitions.
Answer logic_definitions(AppService&, std::string_view, json::Value&) { return foundation::logic::definitions(); }

}  // namespace lumaro::service::arms
