// Changing arms: the store-command path and the delete path.
//
// A changing command passes the store's replay of its commandId first, then
// whatever preparation it needs off the store lock, then the store applies it,
// checking the command identity and the revision again inside its transaction.
// The store lock is taken separately for each step and never held while a
// preparation runs. No event is sent for a changing command.
#include "app/service/arms.hpp"
#include "app/service/store_calls.hpp"
#include "app/store/frame/envelope.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::arms {
namespace {

using store::v3::MathContext;
using store::v3::PreparedMath;

// Prepares the mathematics of `name` from `context` on a blocking worker
// under a computation permit, on the worker `woken` holds if it still waits.
Task<app::Result<PreparedMath>> prepare(AppService& service, std::string name, json::Value args, MathContext context,
                                        Runtime::Woken woken) {
  Task<app::Result<PreparedMath>> work = service.compute<PreparedMath>(
      [name = std::move(name), args = std::move(args), context = std::move(context)]() mutable {
        return store::v3::prepare_math(name, args, std::move(context));
      },
      std::move(woken));
  app::Result<PreparedMath> prepared = co_await work;
  co_return prepared;
}

}  // namespace

Task<Answer> change_through_store(AppService& service, std::string name, json::Value args) {
  // A command that always computes has a worker woken for it now, so that the
  // worker is awake by the time the store has been read for the computation.
  Runtime::Woken woken = store::v3::needs_math(name) ? service.wake_computation() : Runtime::Woken{};
  // The array form of the envelope is read by name below, as the store reads it.
  if (name != "create_notebook") args = store::envelope_object(std::move(args));
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    auto replayed = store_calls::replay(**guard, name, args);
    if (!replayed) co_return std::unexpected(unknown_command());
    if (!*replayed) co_return std::unexpected(std::move(replayed->error()));
    if (**replayed) co_return std::move(***replayed);
  }

  // The mathematics the command makes current is computed off the store: a
  // command that changes the accepted mathematics always, an undo or redo
  // only when it brings back a revision whose result is not cached (computed
  // exactly as a restore of that revision).
  std::optional<MathContext> context;
  std::string preparation = name;
  {
    auto guard = service.store();
    if (!guard) co_return std::unexpected(std::move(guard.error()));
    if (store::v3::needs_math(name)) {
      app::Result<MathContext> read = (*guard)->command_math_context(name, args);
      if (!read) co_return std::unexpected(std::move(read.error()));
      context = std::move(*read);
    } else {
      const std::string notebook_id = optional_text(args, "notebookId").value_or(std::string());
      app::Result<std::optional<MathContext>> read = (*guard)->editing_math_context(name, notebook_id);
      if (!read) co_return std::unexpected(std::move(read.error()));
      context = std::move(*read);
      preparation = "restore_revision";
    }
  }
  std::optional<PreparedMath> prepared;
  if (context) {
    Task<app::Result<PreparedMath>> work =
        prepare(service, std::move(preparation), args, std::move(*context), std::move(woken));
    app::Result<PreparedMath> done = co_await work;
    if (!done) co_return std::unexpected(std::move(done.error()));
    prepared = std::move(*done);
  }

  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  auto applied = store_calls::apply_prepared(**guard, name, std::move(args), std::move(prepared));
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
