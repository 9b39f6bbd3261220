// The counting investigations' review of a proposed investigation (the
// operations on an item are topic runs, topic_runs.hpp).
//
// It reads the notebook's snapshot under the store lock, lets the lock go and
// computes on a blocking worker under a computation permit, with a work budget
// of its own.
#include <memory>
#include <utility>

#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/counting/review.hpp"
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


}  // namespace lumaro::service::arms
