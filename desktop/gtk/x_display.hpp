// What the X server the window shows on offers, asked apart from the window's
// own source: Xlib's macros (Status, None, Bool) would clash with its names.
#pragma once

#include <optional>

namespace lumaro::desktop::gtk {

// Whether the X display offers direct rendering (the DRI3 or DRI2
// extension); unset when the default display is not an X display.
std::optional<bool> x_direct_rendering();

}  // namespace lumaro::desktop::gtk
