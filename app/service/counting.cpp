// The counting and probability investigations' reviews of a proposed
// investigation, and the copy of a model as a probability proposal (the
// operations on an item are topic runs, topic_runs.hpp).
//
// It reads the notebook's snapshot under the store lock, lets the lock go and
// computes on a blocking worker under a computation permit, with a work budget
// of its own.
#include <memory>
#include <utility>

#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/probability/review.hpp"
#include "app/service/arms.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

app::Result<foundation::Snapshot> snapshot_for(AppService& service, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->foundation_snapshot(args);
}

}  // namespace

Task<Answer> review_counting(AppService& service, std::string, json::Value args) {
  app::Result<foundation::Snapshot> snapshot = snapshot_for(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args)]() -> app::Result<json::Value> {
        return foundation::counting::review(snapshot, args);
      });
  co_return co_await work;
}

namespace {

// Computes `work` on the notebook's snapshot on a blocking worker.
Task<Answer> on_snapshot(AppService& service, json::Value args,
                         app::Result<json::Value> (*work)(const foundation::Snapshot&, const json::Value&)) {
  app::Result<foundation::Snapshot> snapshot = snapshot_for(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  Task<app::Result<json::Value>> computed = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args), work]() -> app::Result<json::Value> {
        return work(snapshot, args);
      });
  co_return co_await computed;
}

}  // namespace

Task<Answer> review_probability(AppService& service, std::string, json::Value args) {
  return on_snapshot(service, std::move(args), &foundation::probability::review);
}

Task<Answer> prepare_probability_copy(AppService& service, std::string, json::Value args) {
  return on_snapshot(service, std::move(args), &foundation::probability::copy);
}


}  // namespace lumaro::service::arms
