// The data topic's commands that compute: the review of a table before it is
// accepted ("review_data"), the page of rows a data item shows
// ("read_data_rows", the data runner's "data_rows"), a saved probability run
// turned into a candidate table ("prepare_trial_data"), and the empirical
// probability model of a column ("prepare_empirical_probability").
//
// A review takes the data snapshot under the store guard, then registers two
// keys bound to one cancel flag, "<notebook>:<request>" (which
// "cancel_math_operation" finds) and "<notebook>:data-import-parser" (one review
// per notebook at a time), and runs on a blocking worker under a computation
// permit taken only when one is free. Both keys are removed before it answers.
#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "app/digest/digest.hpp"
#include "app/foundation/data/candidate.hpp"
#include "app/foundation/data/review.hpp"
#include "app/service/arms.hpp"
#include "app/service/topic_runs.hpp"
#include "app/store/store.hpp"

namespace lumaro::service::arms {
namespace {

using Flag = std::shared_ptr<std::atomic<bool>>;

}  // namespace

Task<Answer> review_data(AppService& service, std::string, json::Value args) {
  app::Result<foundation::Snapshot> snapshot = [&]() -> app::Result<foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return guard->data_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  const std::optional<std::string> notebook = optional_text(args, "notebookId");
  if (!notebook) co_return std::unexpected(model::AppError("invalid_request", "Missing notebookId."));
  const std::string request = optional_text(args, "requestId").value_or(digest::uuid_v4());
  const std::string run_key = *notebook + ":" + request;
  const std::string review_key = *notebook + ":data-import-parser";
  const Flag flag = std::make_shared<std::atomic<bool>>(false);
  {
    auto flags = service.cancel_flags().lock();
    if (!flags) co_return std::unexpected(model::AppError("request_unavailable", "Computation tracking is unavailable."));
    if ((*flags)->contains(review_key) || (*flags)->contains(run_key))
      co_return std::unexpected(model::AppError("computation_busy", "This notebook is already reviewing a table."));
    (**flags).emplace(review_key, flag);
    (**flags).emplace(run_key, flag);
  }
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args, flag]() -> app::Result<json::Value> {
        return foundation::data::review_with_cancel(snapshot, args,
                                                    [flag] { return flag->load(std::memory_order_relaxed); });
      });
  app::Result<json::Value> answer = co_await work;
  if (auto flags = service.cancel_flags().lock()) {
    (*flags)->erase(run_key);
    (*flags)->erase(review_key);
  }
  if (!answer && answer.error().code == "computation_busy")
    co_return std::unexpected(
        model::AppError("computation_busy", "Mathematical review is busy. Your input remains available."));
  co_return answer;
}

Task<Answer> read_data_rows(AppService& service, std::string, json::Value args) {
  if (args.is_object()) args["operation"] = "data_rows";
  co_return co_await run_topic(service, data_run(), std::move(args));
}

// The run is rebuilt on a blocking worker under a computation permit, from
// the data snapshot of the command's item (which holds the run it names).
Task<Answer> prepare_trial_data(AppService& service, std::string, json::Value args) {
  app::Result<foundation::Snapshot> snapshot = [&]() -> app::Result<foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return guard->data_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args)]() -> app::Result<json::Value> {
        return foundation::data::trial_candidate(snapshot, args);
      });
  co_return co_await work;
}

// The empirical model of a column runs as a topic run: under a computation
// permit, and called off by "cancel_math_operation".
Task<Answer> prepare_empirical_probability(AppService& service, std::string, json::Value args) {
  co_return co_await run_topic(service, empirical_run(), std::move(args));
}

}  // namespace lumaro::service::arms
