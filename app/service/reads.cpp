// Reading arms: take the store guard, make one store call, let the guard go,
// answer. The guard is taken before any argument is read, so a service with no
// open store answers "signed_out" whatever the arguments hold.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/account/account.hpp"
#include "app/foundation/calculate.hpp"
#include "app/foundation/connected/definitions.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/geometry/operations/read.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/model/view.hpp"
#include "app/service/arms.hpp"
#include "app/service/mathematics.hpp"
#include "app/service/store_calls.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

Answer unless_missing(std::optional<Answer> answer) {
  if (!answer) return std::unexpected(unknown_command());
  return std::move(*answer);
}

// Completes an item view of the document read with what the item can do now:
// nothing when it rests on an earlier or removed line, otherwise its
// calculation under its context's assumptions, or, when there are none, the
// catalogue's capabilities.
app::Result<json::Value> with_capability(json::Value view) {
  if (!view.is_object()) return std::unexpected(invalid_data());
  const auto item = foundation::Item::from_value(view.contains("item") ? view["item"] : json::Value());
  if (!item) return std::unexpected(invalid_data());
  std::optional<foundation::Context> context;
  // A logic context (of a line kept as text beside an argument) gives no
  // scalar context to calculate in.
  const bool logic_context = view.contains("context") && foundation::topic::topic_context(view["context"]);
  if (view.contains("context") && !view["context"].is_null() && !logic_context) {
    json::Result<foundation::Context> read = foundation::Context::from_value(view["context"]);
    if (!read) return std::unexpected(invalid_data());
    context = std::move(*read);
  }
  json::Value capability = json::Value::object();
  if (view.contains("dependenciesCurrent") && view["dependenciesCurrent"] == false) {
    capability["diagnostic"] = {{"code", "historical_premise"},
                                {"message", "A premise belongs to an earlier or removed item. Its saved evidence "
                                            "remains available in Working."}};
    capability["result"] = nullptr;
    capability["status"] = "unavailable";
  } else if (context && !context->assumptions.empty()) {
    if (!view.contains("assumptions")) return std::unexpected(invalid_data());
    json::Result<std::vector<foundation::Item>> assumed =
        json::from_value<std::vector<foundation::Item>>(view["assumptions"]);
    if (!assumed) return std::unexpected(invalid_data());
    scalar::Budget work;
    app::Result<scalar::ScalarResult> calculated = foundation::calculate_with_assumptions(*item, *context, *assumed, work);
    capability["diagnostic"] = calculated ? json::Value(nullptr) : json::to_value(calculated.error());
    capability["result"] = calculated ? calculated->json_value() : json::Value(nullptr);
    capability["status"] = calculated ? "ready" : "unavailable";
  } else {
    capability = foundation::operations::capabilities(*item, context ? &*context : nullptr);
  }
  view["capability"] = std::move(capability);
  return view;
}

}  // namespace

model::AppError invalid_data() { return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)); }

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
  // The document's projection is the largest member of the view: it moves
  // into the answer instead of being copied there.
  json::Value document = std::exchange(completed->math_document, json::Value(nullptr));
  json::Value answer = json::to_value(*completed);
  answer["mathDocument"] = std::move(document);
  co_return answer;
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

namespace {

using TopicRead = app::Result<json::Value> (*)(const foundation::Snapshot&, const json::Value&);

// A topic whose items are read by the topic over its own snapshot.
struct TopicReader {
  app::Result<bool> (store::Store::*is_item)(const json::Value&);
  app::Result<foundation::Snapshot> (store::Store::*snapshot)(const json::Value&);
  TopicRead read;
  std::string_view unheld;  // the snapshot holds no item of the version asked for
  bool whole_arguments;     // the read is given the arguments, not only the item
};

// In the order the topics are asked.
constexpr TopicReader kTopicReaders[] = {
    {&store::Store::is_data_item, &store::Store::data_snapshot, &foundation::data::read, "Choose a Data item.", false},
    {&store::Store::is_probability_item, &store::Store::probability_snapshot, &foundation::probability::read,
     "Choose a recorded Probability item.", false},
    {&store::Store::is_counting_item, &store::Store::counting_snapshot, &foundation::counting::read,
     "Choose a recorded Counting item.", false},
    {&store::Store::is_integer_item, &store::Store::integer_snapshot, &foundation::integers::read,
     "Choose a recorded Numbers item.", false},
    {&store::Store::is_sequence_item, &store::Store::sequence_snapshot, &foundation::sequences::read,
     "Choose a recorded sequence.", false},
    {&store::Store::is_function_item, &store::Store::geometry_snapshot, &foundation::geometry::operations::read,
     "Choose a recorded function version.", true},
};

// The first topic that owns the item; none for an item of no such topic.
app::Result<const TopicReader*> owning_topic(AppService& service, const json::Value& args) {
  for (const TopicReader& topic : kTopicReaders) {
    auto guard = LUMARO_TRY(service.store());
    if (LUMARO_TRY(((*guard).*topic.is_item)(args))) return &topic;
  }
  return nullptr;
}

Task<Answer> read_by_topic(AppService& service, const TopicReader& topic, json::Value args) {
  app::Result<foundation::Snapshot> snapshot = [&]() -> app::Result<foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return ((*guard).*topic.snapshot)(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  const std::optional<std::string> version = optional_text(args, "versionId");
  const foundation::Item* held = nullptr;
  if (version)
    for (const foundation::Item& item : snapshot->items)
      if (item.id == *version) {
        held = &item;
        break;
      }
  if (held == nullptr) co_return std::unexpected(model::AppError("invalid_request", std::string(topic.unheld)));
  json::Value request = topic.whole_arguments && args.is_object() ? std::move(args) : json::Value::object();
  request["item"] = json::to_value(held->reference());
  Task<app::Result<json::Value>> reading = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), request = std::move(request), read = topic.read]() -> app::Result<json::Value> {
        return read(snapshot, request);
      });
  co_return co_await reading;
}

}  // namespace

// The item is read by the first topic that owns it, asked in the order data,
// probability, counting, integer, sequence, functions and geometry, connected
// algebra, logic, each under a store guard of its own; a failed question is
// the answer. A line of an algebra group is read with its group, whose
// profile gives its capability. An item of no topic (a kept line among them):
// the document's item view, then its capability computed off the store under
// a permit.
Task<Answer> read_math_item(AppService& service, std::string name, json::Value args) {
  const app::Result<const TopicReader*> owner = owning_topic(service, args);
  if (!owner) co_return std::unexpected(owner.error());
  if (*owner != nullptr) co_return co_await read_by_topic(service, **owner, std::move(args));
  std::optional<Answer> topic = [&]() -> std::optional<Answer> {
    auto guard = service.store();
    if (!guard) return Answer(std::unexpected(std::move(guard.error())));
    app::Result<bool> connected = (*guard)->is_connected_item(args);
    if (!connected) return Answer(std::unexpected(std::move(connected.error())));
    if (*connected) return (*guard)->connected_read(name, args);
    app::Result<bool> logic = (*guard)->is_logic_item(args);
    if (!logic) return Answer(std::unexpected(std::move(logic.error())));
    if (*logic) return (*guard)->logic_item_read(args);
    return std::nullopt;
  }();
  if (topic) co_return std::move(*topic);
  app::Result<json::Value> view = [&]() -> app::Result<json::Value> {
    auto guard = LUMARO_TRY(service.store());
    return guard->foundation_read(name, args);
  }();
  if (!view) co_return std::unexpected(std::move(view.error()));
  Task<app::Result<json::Value>> work =
      service.compute<json::Value>([view = std::move(*view)]() mutable { return with_capability(std::move(view)); });
  co_return co_await work;
}

Answer read_through(AppService& service, std::string_view name, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return unless_missing(store_calls::read_through(*guard, name, args));
}

// The count of marked pages is kept with the account for its list of accounts;
// it is written after the store guard is let go, and its failure is not the
// command's.
Answer list_page_markings(AppService& service, std::string_view name, json::Value& args) {
  Answer answer = read_through(service, name, args);
  if (answer) service.account().note_pages(answer->is_array() ? answer->size() : 0);
  return answer;
}

Answer algebra_definitions(AppService&, std::string_view, json::Value&) { return lumaro::foundation::connected::definitions(); }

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
