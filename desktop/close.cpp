#include "desktop/close.hpp"

#include "app/service/service.hpp"
#include "desktop/bridge.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"

namespace lumaro::desktop {
namespace {

// The store is ready: the runtime is registered, its lock usable, and it holds
// the service. The reference is released at once.
bool store_ready(AppState& state) {
  if (!state.runtime) return false;
  auto held = state.runtime->lock();
  if (!held) return false;
  return (*held)->service().has_value();
}

// Announces the request to the page, which saves its work and calls
// `finish_close`. A page that does not listen (still loading, or before its
// notebook interface has started) would never answer and the request would be
// lost: closing then proceeds as if it had been allowed.
void announce(AppState& state) {
  state.shell.ask_to_close([&state](bool heard) {
    if (heard || state.close_allowed) return;
    state.close_allowed = true;
    state.shell.request_exit(0);
  });
}

// Lets the service mark its running work as interrupted, with the runtime
// locked for the call, and releases the reference.
void shut_down(AppState& state) {
  if (!state.runtime) return;
  auto held = state.runtime->lock();
  if (!held) return;
  auto service = (*held)->service();
  if (service) (*service)->shutdown();
}

}  // namespace

CloseDecision window_close_requested(AppState& state) {
  // The production bundle's page does not take part in the protocol.
  if (state.production) return CloseDecision::Proceed;
  if (!store_ready(state)) {
    state.close_allowed = true;
    return CloseDecision::Proceed;
  }
  if (state.close_allowed) return CloseDecision::Proceed;
  announce(state);
  return CloseDecision::HoldBack;
}

CloseDecision exit_requested(AppState& state, bool window_left) {
  const bool ready = store_ready(state);
  if (!ready) state.close_allowed = true;
  // No page can answer once the window is gone, and the production bundle's
  // page never answers: holding the exit back then would keep the process
  // running with nothing left to end it.
  if (!window_left || state.production) state.close_allowed = true;
  if (state.close_allowed) {
    if (ready) shut_down(state);
    return CloseDecision::Proceed;
  }
  announce(state);
  return CloseDecision::HoldBack;
}

Reply finish_close(AppState& state) {
  if (state.runtime) {
    auto held = state.runtime->lock();
    if (held) {
      auto service = (*held)->service();
      if (service && (*service)->has_unsaved_provider_results())
        return rejected(
            model::AppError("provider_save_pending", "Retry saving the received provider result before closing."));
    }
  }
  state.close_allowed = true;
  state.shell.request_exit(0);
  return resolved(nullptr);
}

}  // namespace lumaro::desktop
