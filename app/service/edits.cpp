// Document edits and the review of a prepared batch of lines.
//
// A document edit passes the store's replay of its commandId first; then the
// store lock is taken just long enough to read the notebook's snapshot, the
// edit is prepared on a blocking worker under a computation permit without
// the lock, and the store applies the prepared edit in one transaction, where
// it is refused when the notebook's document moved meanwhile. The review of a
// batch reads the snapshot the same way and computes the review under a
// permit; it changes nothing and is never replayed.
#include <functional>
#include <memory>
#include <optional>

#include "app/foundation/logic/review.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/edit/review.hpp"
#include "app/service/arms.hpp"
#include "app/service/store_calls.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/store.hpp"
#include "core/notation/notation.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

using lumaro::foundation::Prepared;
using lumaro::foundation::Snapshot;

app::Result<Snapshot> snapshot_of(AppService& service, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->foundation_snapshot(args);
}

// An edit reads the constructions its document lists (and what they reach)
// too: whatever it changes, the constructions and functions that depend on
// the change follow it. An edit of a function or a construction also reads
// the versions its arguments name.
app::Result<Snapshot> edit_snapshot_of(AppService& service, std::string_view name, const json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  const bool geometry_edit =
      name.find("geometry_") != std::string_view::npos || name == "accept_function_specification";
  return guard->edit_snapshot(args, geometry_edit);
}

}  // namespace

Task<Answer> change_document(AppService& service, std::string name, json::Value args) {
  args = store::envelope_object(std::move(args));
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    auto replayed = store_calls::replay(**guard, name, args);
    if (!replayed) co_return std::unexpected(unknown_command());
    if (!*replayed) co_return std::unexpected(std::move(replayed->error()));
    if (**replayed) co_return std::move(***replayed);
  }
  app::Result<Snapshot> snapshot = edit_snapshot_of(service, name, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));

  app::Result<Prepared> prepared = std::unexpected(model::AppError());
  if (logic_edit(name)) {
    // A logic edit bounds its own work by the limits of a proof; it takes no
    // permit, so that editing is never refused as busy.
    auto slot = std::make_shared<std::optional<app::Result<Prepared>>>();
    std::move_only_function<void()> job = [slot, name, args, snapshot = std::move(*snapshot)]() mutable {
      slot->emplace(lumaro::foundation::prepare(name, args, std::move(snapshot)));
    };
    Task<bool> running = service.offload(std::move(job));
    const bool completed = co_await running;
    if (!completed || !slot->has_value())
      co_return std::unexpected(model::AppError("computation_error", "The logical computation could not finish."));
    prepared = std::move(**slot);
  } else {
    Task<app::Result<Prepared>> work = service.compute<Prepared>(
        [name, args, snapshot = std::move(*snapshot)]() mutable -> app::Result<Prepared> {
          return lumaro::foundation::prepare(name, args, std::move(snapshot));
        });
    prepared = co_await work;
  }
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));

  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_foundation(name, std::move(args), std::move(*prepared));
}

Task<Answer> review_math_items(AppService& service, std::string, json::Value args) {
  app::Result<Snapshot> snapshot = snapshot_of(service, args);
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  const json::Value& payload = args.is_object() && args.contains("payload") ? args["payload"] : args;
  if (payload.is_object() && payload.contains("family") && payload["family"] == "logic-v1") {
    if (!snapshot->batch) co_return std::unexpected(model::AppError("not_found", "Prepare a review."));
    Task<app::Result<json::Value>> work = service.compute<json::Value>(
        [batch = *snapshot->batch, payload]() -> app::Result<json::Value> {
          return lumaro::foundation::logic::review(batch, payload);
        });
    app::Result<json::Value> review = co_await work;
    co_return review;
  }
  std::vector<json::Value> choices;
  if (args.is_object() && args.contains("choices") && args["choices"].is_array())
    choices.assign(args["choices"].begin(), args["choices"].end());

  Task<app::Result<json::Value>> work = service.compute<json::Value>(
      [choices = std::move(choices), snapshot = std::move(*snapshot)]() -> app::Result<json::Value> {
        if (!snapshot.batch) return std::unexpected(model::AppError("not_found", "Prepare a review."));
        return lumaro::foundation::review(*snapshot.batch, choices, &notation::Notation::of(snapshot.notation));
      });
  app::Result<json::Value> review = co_await work;
  if (!review) co_return std::unexpected(std::move(review.error()));
  co_return std::move(*review);
}

}  // namespace lumaro::service::arms
