// Running a mathematical operation for the page, and cancelling one.
//
// "run_math_operation" picks the runner by the first rule that applies: a topic
// profile named exactly, a geometry construction, a connected-algebra scope or
// system, a logic proof, and otherwise the item the arguments name in the
// notebook's mathematical document. Runners whose topic is not built yet answer
// "unknown_command" from the one table below, so a topic lands by filling its
// entry.
//
// A scalar item is operated on under a computation permit, on a blocking
// worker that owns a copy of the document snapshot and of the arguments. When
// the page names the run ("notebookId" and "requestId"), the run's work counter
// answers to a cancel flag kept under "<notebook id>:<request id>" while it
// runs; "cancel_math_operation" raises it and the run ends at its next charge
// with "canceled".
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/versions.hpp"
#include "app/service/arms.hpp"
#include "app/service/topic_runs.hpp"

namespace lumaro::service::arms {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;

model::AppError tracking_unavailable() {
  return model::AppError("request_unavailable", "Computation tracking is unavailable.");
}

Task<Answer> data_runner(AppService& service, json::Value args) {
  return run_topic(service, data_run(), std::move(args));
}
Task<Answer> counting_runner(AppService& service, json::Value args) {
  return run_topic(service, counting_run(), std::move(args));
}
Task<Answer> probability_runner(AppService& service, json::Value args) {
  return run_topic(service, probability_run(), std::move(args));
}
Task<Answer> sequence_runner(AppService& service, json::Value args) {
  return run_topic(service, sequence_run(), std::move(args));
}
Task<Answer> integer_runner(AppService& service, json::Value args) {
  return run_topic(service, integer_run(), std::move(args));
}
Task<Answer> geometry_runner(AppService& service, json::Value args) {
  return run_topic(service, geometry_run(), std::move(args));
}
Task<Answer> connected_runner(AppService& service, json::Value args) {
  return run_topic(service, connected_run(), std::move(args));
}

// The topic runners by their exact profile text. A topic that is not built
// yet answers as an unknown command until it lands here.
using Runner = Task<Answer> (*)(AppService& service, json::Value args);
struct Profile {
  std::string_view name;
  Runner runner;
};
constexpr std::array<Profile, 6> kProfiles = {{
    {"finite-data-v1", data_runner},
    {"finite-probability-v1", probability_runner},
    {"finite-counting-v1", counting_runner},
    {"integer-number-theory-v1", integer_runner},
    {"rational-sequences-v1", sequence_runner},
    {"functions-geometry", geometry_runner},
}};
// The runners chosen by the other rules, in the order the rules are tried.
constexpr Runner kGeometry = geometry_runner;    // a "constructionRef" member, null included
constexpr Runner kConnected = connected_runner;  // a "scope" or "system" that is not null
Task<Answer> logic_runner(AppService& service, json::Value args) {
  return run_logic(service, "run_math_operation", std::move(args));
}
constexpr Runner kLogic = logic_runner;          // a "proofRef" member, or an item of the family "logic-v1"

Task<Answer> run_with(Runner runner, AppService& service, json::Value args) {
  if (runner == nullptr) co_return std::unexpected(unknown_command());
  co_return co_await runner(service, std::move(args));
}

std::optional<Runner> chosen_before_the_document(const json::Value& args) {
  if (!args.is_object()) return std::nullopt;
  const auto profile = args.find("profile");
  if (profile != args.end() && profile->is_string()) {
    for (const Profile& entry : kProfiles)
      if (profile->get_ref<const std::string&>() == entry.name) return entry.runner;
  }
  if (args.contains("constructionRef")) return kGeometry;
  const auto present = [&](std::string_view key) {
    const auto found = args.find(key);
    return found != args.end() && !found->is_null();
  };
  if (present("scope") || present("system")) return kConnected;
  if (args.contains("proofRef")) return kLogic;
  return std::nullopt;
}

bool logic_item(const foundation::Item& item) {
  if (!item.meaning || !item.meaning->is_object()) return false;
  const auto family = item.meaning->find("family");
  if (family == item.meaning->end() || !family->is_object()) return false;
  const auto id = family->find("id");
  return id != family->end() && id->is_string() && id->get_ref<const std::string&>() == "logic-v1";
}

// The flag of a named run, inserted under its key; none for a run the page
// did not name, or while the flag map is unusable (the run then goes on
// without one, bounded by its work counter alone).
std::optional<std::pair<std::string, Flag>> register_run(AppService& service, const json::Value& args) {
  const std::optional<std::string> notebook = optional_text(args, "notebookId");
  const std::optional<std::string> request = optional_text(args, "requestId");
  if (!notebook || !request) return std::nullopt;
  std::string key = *notebook + ":" + *request;
  Flag flag = std::make_shared<std::atomic<bool>>(false);
  auto flags = service.cancel_flags().lock();
  if (!flags) return std::nullopt;
  (**flags)[key] = flag;
  return std::pair{std::move(key), std::move(flag)};
}

void unregister_run(AppService& service, const std::pair<std::string, Flag>& run) {
  auto flags = service.cancel_flags().lock();
  if (!flags) return;
  const auto found = (*flags)->find(run.first);
  if (found != (*flags)->end() && found->second == run.second) (*flags)->erase(found);
}

}  // namespace

Task<Answer> preview_geometry_inputs(AppService& service, std::string, json::Value args) {
  return run_topic(service, geometry_preview_run(), std::move(args));
}

Task<Answer> run_math_operation(AppService& service, std::string, json::Value args) {
  if (const std::optional<Runner> runner = chosen_before_the_document(args))
    co_return co_await run_with(*runner, service, std::move(args));

  app::Result<std::shared_ptr<const foundation::Snapshot>> snapshot =
      [&]() -> app::Result<std::shared_ptr<const foundation::Snapshot>> {
    auto guard = LUMARO_TRY(service.store());
    return guard->shared_foundation_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  app::Result<const foundation::Item*> item = foundation::item_for(**snapshot, args);
  if (!item) co_return std::unexpected(std::move(item.error()));
  if (logic_item(**item)) co_return co_await run_with(kLogic, service, std::move(args));
  // The topic items go to their topic runners, tested in the order sequence,
  // data, probability, counting, integer.
  if (foundation::sequences::is_sequence(**item)) co_return co_await sequence_runner(service, std::move(args));
  if (foundation::data::is_data(**item)) co_return co_await data_runner(service, std::move(args));
  if (foundation::probability::is_probability(**item))
    co_return co_await probability_runner(service, std::move(args));
  if (foundation::counting::is_counting(**item)) co_return co_await counting_runner(service, std::move(args));
  if (foundation::integers::is_integer(**item)) co_return co_await integer_runner(service, std::move(args));

  const std::optional<std::pair<std::string, Flag>> run = register_run(service, args);
  const Flag flag = run ? run->second : nullptr;
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args), flag]() -> app::Result<json::Value> {
        const notation::Notation& row = notation::Notation::of(snapshot->notation);
        json::Value answer = LUMARO_TRY(foundation::operations::asked(*snapshot, args, row, flag));
        foundation::operations::written_in(answer, row);
        return answer;
      });
  app::Result<json::Value> answer = co_await work;
  if (run) unregister_run(service, *run);
  // A run stopped by the page answers that, wherever the flag caught it.
  if (flag && flag->load()) co_return std::unexpected(model::AppError("canceled", "The calculation was canceled."));
  co_return answer;
}

Answer cancel_math_operation(AppService& service, std::string_view, json::Value& args) {
  const std::string_view notebook = LUMARO_TRY(required(args, "notebookId"));
  const std::string_view request = LUMARO_TRY(required(args, "requestId"));
  std::string key = std::string(notebook) + ":" + std::string(request);
  auto flags = service.cancel_flags().lock();
  if (!flags) return std::unexpected(tracking_unavailable());
  const auto found = (*flags)->find(key);
  const bool running = found != (*flags)->end();
  if (running) found->second->store(true);
  json::Value answer = json::Value::object();
  answer["canceled"] = running;
  answer["requestId"] = request;
  return answer;
}

}  // namespace lumaro::service::arms
