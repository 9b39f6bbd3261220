// The functions-and-geometry commands: the read model of a function item or a
// construction, the operations the page runs on one, the drag preview of a
// construction's inputs and the reviews of a proposed function or construction.
//
// All wake a blocking worker, read the notebook's geometry snapshot under the
// store lock meanwhile, let the lock go and compute on that worker under a
// computation permit. The
// read makes its own work budget; an operation's budget answers to the cancel
// flag of the run the page named, so "cancel_math_operation" stops it at its
// next charge.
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

using GeometryWork = app::Result<json::Value> (*)(const foundation::Snapshot& snapshot, const json::Value& args,
                                                 algebra::Budget& budget);

// A computation whose budget answers to `flag` (a flag of its own when none).
Task<Answer> run_flagged(AppService& service, json::Value args, std::shared_ptr<std::atomic<bool>> flag,
                         GeometryWork computation) {
  Runtime::Woken woken = service.wake_computation();
  app::Result<foundation::Snapshot> snapshot = geometry_snapshot_for(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  if (!flag) flag = std::make_shared<std::atomic<bool>>(false);
  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [snapshot = std::move(*snapshot), args = std::move(args), flag, computation]() mutable -> app::Result<json::Value> {
        algebra::Budget budget = algebra::Budget::new_(std::move(flag));
        return computation(snapshot, args, budget);
      },
      std::move(woken));
  co_return co_await work;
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

Task<Answer> run_geometry_operation(AppService& service, json::Value args, std::shared_ptr<std::atomic<bool>> flag) {
  return run_flagged(service, std::move(args), std::move(flag), &foundation::geometry::operations::operation);
}

Task<Answer> run_geometry_preview(AppService& service, json::Value args, std::shared_ptr<std::atomic<bool>> flag) {
  return run_flagged(service, std::move(args), std::move(flag), &foundation::geometry::operations::preview);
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
