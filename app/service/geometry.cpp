// The functions-and-geometry commands: the read model of a function item or a
// construction and the reviews of a proposed function or construction (the
// operations and the drag preview are topic runs, topic_runs.hpp).
//
// Both wake a blocking worker, read the notebook's geometry snapshot under the
// store lock meanwhile, let the lock go and compute on that worker under a
// computation permit with a work budget of their own.
#include <memory>
#include <utility>

#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/geometry/operations/preview.hpp"
#include "app/foundation/geometry/operations/read.hpp"
#include "app/foundation/geometry/review.hpp"
#include "app/service/arms.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

app::Result<foundation::Snapshot> geometry_snapshot_for(AppService& service, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->geometry_snapshot(args);
}

}  // namespace

Task<Answer> read_geometry_construction(AppService& service, std::string, json::Value args) {
  Runtime::Woken woken = service.wake_computation();
  app::Result<foundation::Snapshot> snapshot = geometry_snapshot_for(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args)]() -> app::Result<json::Value> {
        return foundation::geometry::operations::read(snapshot, args);
      },
      std::move(woken));
  co_return co_await work;
}

// The arguments are the proposal itself, with no "payload" around it.
Task<Answer> review_geometry(AppService& service, std::string name, json::Value args) {
  Runtime::Woken woken = service.wake_computation();
  app::Result<foundation::Snapshot> snapshot = geometry_snapshot_for(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args), name = std::move(name)]() -> app::Result<json::Value> {
        return foundation::geometry::review::review(snapshot, args, name);
      },
      std::move(woken));
  co_return co_await work;
}

}  // namespace lumaro::service::arms
