// Page-import arms: the staging steps, and the finish with its image preparation.
//
// The finish never holds the store while it waits or prepares: it takes the
// store for the replay, again for the staged bytes, and once more to apply the
// command, which checks the import, its token and the prepared original again
// inside its own transaction. Preparations run one at a time in the whole
// service, on a blocking worker that owns the image permit until it ends.
#include <memory>

#include "app/page_images/page_images.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/arms.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {

Answer stage_page_import(AppService& service, std::string_view name, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  return guard->page_stage(name, args);
}

Task<Answer> finish_page_import(AppService& service, std::string name, json::Value args) {
  args = store::envelope_object(std::move(args));
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    app::Result<std::optional<json::Value>> replayed = (*guard)->replay(name, args);
    if (!replayed) co_return std::unexpected(std::move(replayed.error()));
    if (*replayed) co_return std::move(**replayed);
  }

  // Waiting for the permit blocks a worker, never a command thread.
  auto permit = std::make_shared<Permit>();
  Task<bool> waiting = service.offload([&permits = service.permits(), permit] { *permit = permits.wait_image(); });
  const bool waited = co_await waiting;
  if (!waited || !*permit)
    co_return std::unexpected(model::AppError("image_worker_unavailable", "Image processing is unavailable."));

  page_images::Bytes bytes;
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    app::Result<page_images::Bytes> staged = (*guard)->page_import_bytes(args);
    if (!staged) co_return std::unexpected(std::move(staged.error()));
    bytes = std::move(*staged);
  }

  auto prepared = std::make_shared<std::optional<app::Result<page_images::PreparedImage>>>();
  Task<bool> preparing = service.offload([bytes = std::move(bytes), permit, prepared]() mutable {
    Permit held = std::move(*permit);
    prepared->emplace(page_images::prepare(std::move(bytes)));
  });
  const bool completed = co_await preparing;
  permit->release();
  if (!completed || !*prepared)
    co_return std::unexpected(
        model::AppError("image_invalid", "Image processing was interrupted. The original remains staged."));
  if (!**prepared) co_return std::unexpected(std::move((*prepared)->error()));

  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_page_prepared(name, std::move(args), std::move(***prepared));
}

}  // namespace lumaro::service::arms
