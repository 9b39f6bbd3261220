/*
 * Evaluates mathematics revisions and joins the results to the store's cache. Both complete_view
 * and computed_revision go through compute_revision, which runs evaluate_revision on a worker, and
 * then write a success with cache; facts_for builds its JSON on top of computed_revision. A store
 * guard lives only inside a block, a lambda or cache itself, so none is held across a co_await.
 */
#include "app/service/mathematics.hpp"

#include "app/input/input.hpp"
#include "core/workbench/compiled.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::service {
namespace {

using store::v3::CachedPair;

app::Result<CachedPair> evaluate_revision(const model::MathRevision& revision) {
  core::Result<MathResult> result = lumaro::evaluate(revision.expression, revision.parameter, revision.domain);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  std::optional<model::Evaluation> evaluation =
      LUMARO_TRY(input::derive_evaluation(*result, revision.evaluation_argument));
  // The evaluation is derived from the result above, so the result may be moved out only here,
  // once that is done.
  return CachedPair{std::move(*result), std::move(evaluation)};
}

app::Status cache(AppService& service, const std::string& math_id, const CachedPair& pair) {
  auto guard = LUMARO_TRY(service.store());
  return guard->cache_result(math_id, pair.result, pair.evaluation);
}

}  // namespace

Task<app::Result<CachedPair>> compute_revision(AppService& service, model::MathRevision revision) {
  // The closure owns the revision, so the worker reads nothing from the caller.
  Task<app::Result<CachedPair>> work = service.compute<CachedPair>(
      [revision = std::move(revision)]() -> app::Result<CachedPair> { return evaluate_revision(revision); });
  app::Result<CachedPair> pair = co_await work;
  co_return pair;
}

Task<app::Result<model::NotebookView>> complete_view(AppService& service, model::NotebookView view) {
  if (view.result || !view.math_revision) co_return view;
  const std::string math_id = view.math_revision->id;
  Task<app::Result<CachedPair>> work = compute_revision(service, *view.math_revision);
  app::Result<CachedPair> pair = co_await work;
  if (!pair) {
    view.computation_diagnostic = std::move(pair.error());
    co_return view;
  }
  // Caching must come before the moves below, which empty the pair. Unlike a failed computation, a
  // failed cache write fails the whole call and the view is not returned.
  if (app::Status cached = cache(service, math_id, *pair); !cached) co_return std::unexpected(std::move(cached.error()));
  view.result = std::move(pair->result);
  view.evaluation = std::move(pair->evaluation);
  co_return view;
}

// No lock spans the miss and the later write, so two callers that both miss will each compute and
// cache the same revision.
Task<app::Result<CachedPair>> computed_revision(AppService& service, model::MathRevision revision) {
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    app::Result<std::optional<CachedPair>> cached = (*guard)->cached_math_result(revision.id);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    // The outer level is the store read's success, the inner one whether a cached pair exists; an
    // empty inner value falls through to the computation.
    if (*cached) co_return std::move(**cached);
  }
  // Copied first because the next line moves the revision away.
  const std::string math_id = revision.id;
  Task<app::Result<CachedPair>> work = compute_revision(service, std::move(revision));
  app::Result<CachedPair> pair = co_await work;
  // A failure is not cached, so the next request computes again.
  if (!pair) co_return pair;
  if (app::Status cached = cache(service, math_id, *pair); !cached) co_return std::unexpected(std::move(cached.error()));
  co_return pair;
}

Task<app::Result<json::Value>> facts_for(AppService& service, std::string notebook_id,
                                         std::optional<std::string> revision_id) {
  json::Value facts = json::Value::object();
  if (!revision_id) {
    facts["state"] = "absent";
    facts["revisionId"] = nullptr;
    co_return facts;
  }
  // The lambda releases the store guard on return, before computed_revision takes the store again.
  app::Result<store::v3::MathContext> context = [&]() -> app::Result<store::v3::MathContext> {
    auto guard = LUMARO_TRY(service.store());
    return guard->math_context(notebook_id, *revision_id);
  }();
  if (!context) {
    // Matched on the exact message text as well as the code: if the store's wording changes, its
    // own error passes through instead.
    if (context.error().code == "not_found" && context.error().message == "This record does not belong to the notebook.")
      co_return std::unexpected(model::AppError("not_found", "The original mathematical revision is unavailable."));
    co_return std::unexpected(std::move(context.error()));
  }
  const model::MathRevision revision = std::move(*context->selected);
  facts["state"] = "available";
  facts["revisionId"] = revision.id;
  facts["expression"] = revision.expression;
  facts["parameter"] = json::to_value(revision.parameter);
  facts["domain"] = json::to_value(revision.domain);
  facts["evaluationArgument"] =
      revision.evaluation_argument ? json::to_value(*revision.evaluation_argument) : json::Value(nullptr);
  facts["inputProfile"] = revision.input_profile ? json::Value(*revision.input_profile) : json::Value(nullptr);

  Task<app::Result<CachedPair>> work = computed_revision(service, revision);
  app::Result<CachedPair> pair = co_await work;
  // Store failures inside computed_revision also land here and become a diagnostic. The answer
  // keeps the expression, parameter and domain set above but has no "facts" or "evaluation" key.
  if (!pair) {
    facts["state"] = "unavailable";
    facts["diagnostic"] = json::to_value(pair.error());
    co_return facts;
  }
  facts["facts"] = json::to_value(pair->result);
  facts["evaluation"] = pair->evaluation ? json::to_value(*pair->evaluation) : json::Value(nullptr);
  co_return facts;
}

}  // namespace lumaro::service
