// Changing arms: the store-command path and the delete path.
//
// A changing command passes the store's replay of its commandId first, then
// whatever preparation it needs off the store lock, then the store applies it,
// checking the command identity and the revision again inside its transaction.
// The store lock is taken separately for each step and never held while a
// preparation runs. No event is sent for a changing command.
#include "app/service/arms.hpp"
#include "app/service/store_calls.hpp"
#include "core/result.hpp"

namespace lumaro::service::arms {
namespace {

// The store commands that change the accepted mathematics and so need it
// prepared, under a computation permit, before the store applies them.
bool needs_math(std::string_view name) {
  return name == "set_domain" || name == "set_parameter" || name == "restore_revision" ||
         name == "accept_expression" || name == "set_evaluation_argument";
}

}  // namespace

Task<Answer> change_through_store(AppService& service, std::string name, json::Value args) {
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    auto replayed = store_calls::replay(**guard, name, args);
    if (!replayed) co_return std::unexpected(unknown_command());
    if (!*replayed) co_return std::unexpected(std::move(replayed->error()));
    if (**replayed) co_return std::move(***replayed);
  }
  // The mathematics of these five is prepared by the store's preparation
  // (command_math_context, then prepare_math through `compute`), which joins
  // with the engine. Until then no notebook has accepted mathematics, so undo
  // and redo never bring any back and apply without preparation.
  if (needs_math(name)) co_return std::unexpected(unknown_command());

  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  auto applied = store_calls::apply_prepared(**guard, name, std::move(args));
  if (!applied) co_return std::unexpected(unknown_command());
  co_return std::move(*applied);
}

Answer forget_notebook(AppService& service, std::string_view, json::Value& args) {
  auto guard = LUMARO_TRY(service.store());
  auto answer = store_calls::forget_notebook(*guard, args);
  if (!answer) return std::unexpected(unknown_command());
  return std::move(*answer);
}

}  // namespace lumaro::service::arms
