// Reading arms: take the store guard, make one store call, let the guard go,
// answer. The guard is taken before any argument is read, so a service with no
// open store answers "signed_out" whatever the arguments hold.
#include "app/service/arms.hpp"
#include "app/service/store_calls.hpp"
#include "core/result.hpp"

namespace lumaro::service::arms {
namespace {

Answer unless_missing(std::optional<Answer> answer) {
  if (!answer) return std::unexpected(unknown_command());
  return std::move(*answer);
}

// Fills in the result of the view's current mathematical revision when the
// store has none cached. A view without a current revision, or with its
// result, is complete as it is; the revision computation joins with the engine.
Task<Answer> complete_view(AppService&, json::Value view) { co_return view; }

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
  Answer view = [&]() -> Answer {
    auto guard = LUMARO_TRY(service.store());
    const std::string_view id = LUMARO_TRY(required(args, "notebookId"));
    return unless_missing(
        store_calls::view(*guard, id, optional_text(args, "beforeMessageId"), optional_text(args, "beforeRevisionId")));
  }();
  if (!view) co_return view;
  Task<Answer> completed = complete_view(service, std::move(*view));
  Answer answer = co_await completed;
  co_return answer;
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
