/*
 * Reaches the X server through GDK's default display and queries it for extensions by name.
 */
#include "desktop/gtk/x_display.hpp"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace lumaro::desktop::gtk {

std::optional<bool> x_direct_rendering() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* x = gdk_x11_display_get_xdisplay(display);
  // Xlib writes through these three pointers, so they must be real variables though only the yes
  // or no is used.
  int opcode = 0;
  int event = 0;
  int error = 0;
  return XQueryExtension(x, "DRI3", &opcode, &event, &error) || XQueryExtension(x, "DRI2", &opcode, &event, &error);
}

}  // namespace lumaro::desktop::gtk
