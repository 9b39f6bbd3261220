// Reviews and previews of typed mathematics: computations about a notebook's
// mathematics that change nothing. Each reads what it needs under the store
// lock, lets the lock go, computes on a blocking worker under a computation
// permit and answers one JSON value. None of them is stored or replayed;
// calling one twice computes twice. Their arguments are one object with the
// keys at the top level.
#include "app/foundation/connected/review/scope.hpp"
#include "app/foundation/connected/review/system.hpp"
#include "app/input/input.hpp"
#include "app/model/math.hpp"
#include "app/service/arms.hpp"
#include "app/store/store.hpp"
#include "core/workbench/compiled.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

// Each command here is a coroutine that checks its arguments, hands a job with its own captured
// values to the service and awaits it. Three of them first take a snapshot from the store, while
// evaluating a bare expression needs no notebook at all. The helpers below read required members
// and turn evaluation errors into the service's error form. A failure at any step ends the command
// with that error, so the order of the checks decides which message the caller sees.
model::AppError invalid_request(std::string_view message) {
  return model::AppError("invalid_request", std::string(message));
}

// A member that must be there; absent: "invalid_request" with `missing`.
// A value that does not read as T: "invalid_data".
template <class T>
app::Result<T> required_value(const json::Value& args, std::string_view key, std::string_view missing) {
  // Arguments that are not an object get the same message as an absent key. A member that is
  // present but null is not absent: it goes on to the conversion.
  if (!args.is_object()) return std::unexpected(invalid_request(missing));
  const auto found = args.find(key);
  if (found == args.end()) return std::unexpected(invalid_request(missing));
  json::Result<T> read = json::from_value<T>(*found);
  if (!read) return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
  return std::move(*read);
}

struct Setting {
  Rational parameter;
  Domain domain = Domain::Real;
};

// The parameter is read first, so an object with neither key answers "Choose a parameter." and the
// domain is not looked at.
app::Result<Setting> setting(const json::Value& args) {
  Setting out;
  out.parameter = LUMARO_TRY(required_value<Rational>(args, "parameter", "Choose a parameter."));
  out.domain = LUMARO_TRY(required_value<Domain>(args, "domain", "Choose a domain."));
  return out;
}

app::Result<MathResult> evaluated(const std::string& expression, const Setting& at) {
  core::Result<MathResult> result = lumaro::evaluate(expression, at.parameter, at.domain);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  return std::move(*result);
}

}  // namespace

Task<Answer> review_expression(AppService& service, std::string, json::Value args) {
  // The lambda bounds the guard's life: the store lock is released when it returns, before the
  // coroutine can suspend. LUMARO_TRY also returns from the lambda here, not from the coroutine.
  // Since the store is asked first, "signed_out" comes before a complaint about "notebookId".
  app::Result<store::v3::MathContext> context = [&]() -> app::Result<store::v3::MathContext> {
    auto guard = LUMARO_TRY(service.store());
    const std::string_view notebook = LUMARO_TRY(required(args, "notebookId"));
    return guard->math_context(notebook);
  }();
  if (!context) co_return std::unexpected(std::move(context.error()));
  app::Result<std::string_view> input = required(args, "input");
  if (!input) co_return std::unexpected(std::move(input.error()));

  const Rational parameter = context->parameter();
  // A notebook without accepted mathematics is reviewed over the reals.
  const Domain domain = context->current ? context->current->domain : Domain::Real;
  // Read as the accept reads it: the keyboard's signs, the notebook's decimal
  // mark.
  std::string block = input::typed_block(*input, context->decimal_comma());
  // The job owns its text, parameter and domain, so the worker does not touch the coroutine's
  // locals.
  Task<app::Result<model::ReviewExpression>> work = service.compute<model::ReviewExpression>(
      [input = std::move(block), parameter, domain] { return input::review_input(input, parameter, domain); });
  app::Result<model::ReviewExpression> review = co_await work;
  if (!review) co_return std::unexpected(std::move(review.error()));

  json::Value answer = json::to_value(*review);
  // These ids come from the snapshot taken before the computation, not from a fresh read. If the
  // notebook changes meanwhile, the answer still names the revisions that were reviewed.
  answer["notebookId"] = context->notebook.id;
  answer["notebookRevision"] = context->notebook.revision;
  answer["sourceRevisionId"] = context->source.id;
  // The key is present even without accepted mathematics; its value is then null.
  answer["mathRevisionId"] = context->notebook.current_math_revision_id
                                 ? json::Value(*context->notebook.current_math_revision_id)
                                 : json::Value(nullptr);
  co_return answer;
}

Task<Answer> preview_math(AppService& service, std::string, json::Value args) {
  app::Result<store::v3::MathContext> context = [&]() -> app::Result<store::v3::MathContext> {
    auto guard = LUMARO_TRY(service.store());
    const std::string_view notebook = LUMARO_TRY(required(args, "notebookId"));
    return guard->math_context(notebook);
  }();
  if (!context) co_return std::unexpected(std::move(context.error()));
  if (!context->current) co_return std::unexpected(model::AppError("not_found", "Accept mathematics before previewing."));
  // Moves the revision out of the context, so context->current must not be read after this.
  model::MathRevision revision = std::move(*context->current);
  app::Result<std::string_view> asked = required(args, "mathRevisionId");
  if (!asked) co_return std::unexpected(std::move(asked.error()));
  // With "r2" current, a request naming "r1" is refused before anything is computed. The
  // comparison is with the snapshot, so a revision accepted during the computation goes unnoticed;
  // the preview carries the id it was computed for.
  if (*asked != revision.id)
    co_return std::unexpected(model::AppError("stale_math_revision", "This preview belongs to earlier mathematics."));
  // Parameter and domain come from the request, so a preview can use values other than the
  // notebook's.
  app::Result<Setting> at = setting(args);
  if (!at) co_return std::unexpected(std::move(at.error()));

  Task<app::Result<model::MathPreview>> work = service.compute<model::MathPreview>(
      [revision = std::move(revision), at = std::move(*at)]() -> app::Result<model::MathPreview> {
        model::MathPreview preview;
        preview.math_revision_id = revision.id;
        preview.result = LUMARO_TRY(evaluated(revision.expression, at));
        // Builds on the result just computed, so this step must follow the evaluation; if that
        // fails, the job returns its error and no partial preview.
        preview.evaluation = LUMARO_TRY(input::derive_evaluation(preview.result, revision.evaluation_argument));
        return preview;
      });
  app::Result<model::MathPreview> preview = co_await work;
  if (!preview) co_return std::unexpected(std::move(preview.error()));
  co_return json::to_value(*preview);
}

Task<Answer> evaluate_expression(AppService& service, std::string name, json::Value args) {
  app::Result<std::string_view> expression = required(args, "expression");
  if (!expression) co_return std::unexpected(std::move(expression.error()));
  // Any name other than "evaluate_expression" keeps parameter 1 over the reals, and "parameter" or
  // "domain" in its arguments are ignored.
  Setting at{Rational::one(), Domain::Real};
  if (name == "evaluate_expression") {
    app::Result<Setting> given = setting(args);
    if (!given) co_return std::unexpected(std::move(given.error()));
    at = std::move(*given);
  }
  Task<app::Result<MathResult>> work = service.compute<MathResult>(
      [expression = std::string(*expression), at = std::move(at)] { return evaluated(expression, at); });
  app::Result<MathResult> result = co_await work;
  if (!result) co_return std::unexpected(std::move(result.error()));
  co_return json::to_value(*result);
}

// What accepting a group or a system would make, before anything is written.
Task<Answer> review_connected(AppService& service, std::string name, json::Value args) {
  // The snapshot is read with the whole argument object, so args may be moved into the job only
  // after this.
  app::Result<foundation::Snapshot> snapshot = [&]() -> app::Result<foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return guard->foundation_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  // Any other name that reaches this function is reviewed as a scope.
  const bool system = name == "review_algebra_system";
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args), system]() -> app::Result<json::Value> {
        if (system) return foundation::connected::review::review_system(snapshot, args);
        return foundation::connected::review::review_scope(snapshot, args);
      });
  co_return co_await work;
}

}  // namespace lumaro::service::arms
