// The close and exit protocol.
//
// While the notebook store is open, a close request of the window and an exit
// request of the application are held back and announced to the page as
// "lumaro-close-requested"; the page saves its work and calls `finish_close`,
// which refuses while received provider results are unsaved and otherwise
// allows closing and asks the application to exit. The exit that follows lets
// the service mark its running work as interrupted, then the process ends.
// With no store open there is nothing to protect and closing proceeds at once;
// with no page listening for the announcement (the page or its notebook
// interface still loading) nobody could answer it, and the exit follows too.
// Everything here runs on the main thread.
#pragma once

namespace lumaro::desktop {

struct AppState;
struct Reply;

enum class CloseDecision { Proceed, HoldBack };

// A close request of the window "main".
CloseDecision window_close_requested(AppState& state);

// An exit request of the application. `window_left` is false once the window
// has gone (the last window closed): no page is left to complete the protocol,
// so the exit is never held back then.
CloseDecision exit_requested(AppState& state, bool window_left);

// The page's `finish_close`.
Reply finish_close(AppState& state);

}  // namespace lumaro::desktop
