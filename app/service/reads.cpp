// Reading arms: take the store guard, make one store call, let the guard go,
// answer. The guard is taken before any argument is read, so a service with no
// open store answers "signed_out" whatever the arguments hold.
#include "app/model/view.hpp"
#include "app/service/arms.hpp"
#include "app/service/mathematics.hpp"
#include "app/service/store_calls.hpp"
#include "core/json/record.hpp"
#include "core/result.hpp"

namespace lumaro::service::arms {
namespace {

Answer unless_missing(std::optional<Answer> answer) {
  if (!answer) return std::unexpected(unknown_command());
  return std::move(*answer);
}

}  // namespace

std::uint64_t summary_limit(const json::Value& args) {
  if (args.is_object()) {
    const auto it = args.find("limit");
    if (it != args.end()) {
      if (it->is_number_unsigned()) return it->get<std::uint64_t>();
      if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
  }
  return 100;
}

Answer list_notebooks(AppService& service, std::string_view, json::Value&) {
  auto guard = LUMARO_TRY(service.store());
  return unless_missing(store_calls::list(*guard));
}

Answer list_notebook_summaries(AppService& service, std::string_view, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  // "beforeId" (the identifier of the last notebook received) makes the page
  // continue exactly after it when several notebooks share its time.
  return unless_missing(store_calls::summaries(*guard, summary_limit(args), optional_text(args, "beforeUpdatedAt"),
                                               optional_text(args, "beforeId")));
}

Task<Answer> open_notebook(AppService& service, std::string, json::Value args) {
  app::Result<model::NotebookView> view = [&]() -> app::Result<model::NotebookView> {
    auto guard = LUMARO_TRY(service.store());
    const std::string_view id = LUMARO_TRY(required(args, "notebookId"));
    return guard->view(id, optional_text(args, "beforeMessageId"), optional_text(args, "beforeRevisionId"));
  }();
  if (!view) co_return std::unexpected(std::move(view.error()));
  Task<app::Result<model::NotebookView>> completing = complete_view(service, std::move(*view));
  app::Result<model::NotebookView> completed = co_await completing;
  if (!completed) co_return std::unexpected(std::move(completed.error()));
  co_return json::to_value(*completed);
}

Task<Answer> inspect_math_revision(AppService& service, std::string, json::Value args) {
  app::Result<store::v3::MathContext> context = [&]() -> app::Result<store::v3::MathContext> {
    auto guard = LUMARO_TRY(service.store());
    const std::string_view notebook = LUMARO_TRY(required(args, "notebookId"));
    const std::string_view revision = LUMARO_TRY(required(args, "mathRevisionId"));
    return guard->math_context(notebook, revision);
  }();
  if (!context) co_return std::unexpected(std::move(context.error()));
  model::MathRevision revision = std::move(*context->selected);
  std::optional<model::InputOrigin> origin = std::move(context->origin);

  json::Value inspection = json::Value::object();
  inspection["computationDiagnostic"] = nullptr;
  inspection["createdAt"] = revision.created_at ? json::Value(*revision.created_at) : json::Value(nullptr);
  inspection["evaluation"] = nullptr;
  inspection["origin"] = origin ? json::to_value(*origin) : json::Value(nullptr);
  inspection["result"] = nullptr;
  inspection["revision"] = json::to_value(revision);
  Task<app::Result<store::v3::CachedPair>> computing = computed_revision(service, std::move(revision));
  app::Result<store::v3::CachedPair> pair = co_await computing;
  if (!pair) {
    inspection["computationDiagnostic"] = json::to_value(pair.error());
    co_return inspection;
  }
  inspection["result"] = json::to_value(pair->result);
  if (pair->evaluation) inspection["evaluation"] = json::to_value(*pair->evaluation);
  co_return inspection;
}

Answer list_draft_versions(AppService& service, std::string_view, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  const std::string_view id = LUMARO_TRY(required(args, "notebookId"));
  return unless_missing(store_calls::draft_versions(*guard, id, optional_text(args, "beforeVersionId")));
}

Answer export_notebook(AppService& service, std::string_view, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  const std::string_view id = LUMARO_TRY(required(args, "notebookId"));
  return unless_missing(store_calls::export_notebook(*guard, id));
}

Answer open_guide(AppService& service, std::string_view, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  const std::string_view notebook = LUMARO_TRY(required(args, "notebookId"));
  const std::string_view guide = LUMARO_TRY(required(args, "guideId"));
  return unless_missing(store_calls::guide(*guard, notebook, guide));
}

Answer read_through(AppService& service, std::string_view name, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return unless_missing(store_calls::read_through(*guard, name, args));
}

Answer provider_status(AppService& service, std::string_view, json::Value&) {
  const providers::Providers& providers = service.providers();
  json::Value status = json::Value::object();
  status["configuration"] =
      providers.configuration.path ? providers.configuration.json_value() : json::Value(nullptr);
  // Without the page-photo keys, photographs are read by the online service for
  // a device signed in to it.
  status["imageRecognitionAvailable"] = providers.page_photos_available() || service.account().signed_in();
  status["recognitionAvailable"] = providers.recognition_available();
  status["tutorAvailable"] = providers.tutor_available();
  status["tutorModel"] = providers.tutor_model;
  return status;
}

}  // namespace lumaro::service::arms
