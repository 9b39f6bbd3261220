// The sequence commands: the review of a proposed sequence, and the sequence
// operations the page runs on an item.
//
// Both read the notebook's snapshot under the store lock, let the lock go and
// compute on a blocking worker under a computation permit. A review makes its
// own work budget; an operation's budget answers to the cancel flag of the
// run the page named, so "cancel_math_operation" stops it at its next charge.
#include <memory>
#include <utility>

#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/sequences/review.hpp"
#include "app/service/arms.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

app::Result<foundation::Snapshot> sequence_snapshot(AppService& service, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->foundation_snapshot(args);
}

}  // namespace

Task<Answer> review_sequence(AppService& service, std::string, json::Value args) {
  app::Result<foundation::Snapshot> snapshot = sequence_snapshot(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args)]() -> app::Result<json::Value> {
        return foundation::sequences::review(snapshot, args);
      });
  co_return co_await work;
}

Task<Answer> run_sequence_operation(AppService& service, json::Value args, std::shared_ptr<std::atomic<bool>> flag) {
  app::Result<foundation::Snapshot> snapshot = sequence_snapshot(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  if (!flag) flag = std::make_shared<std::atomic<bool>>(false);
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args), flag]() mutable -> app::Result<json::Value> {
        algebra::Budget budget = algebra::Budget::new_(std::move(flag));
        return foundation::sequences::operation(snapshot, args, budget);
      });
  co_return co_await work;
}

}  // namespace lumaro::service::arms
