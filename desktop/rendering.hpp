// Whether the display offers only software OpenGL. The web view's accelerated
// compositing over a software driver (llvmpipe, softpipe) has crashed its
// worker on virtual machines, remote desktops and virtual displays; there the
// window turns acceleration off and draws on the processor, which such a
// display does as fast anyway.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumaro::desktop {

struct RenderingFacts {
  // The values of LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER, when set.
  std::optional<std::string> always_software;
  std::optional<std::string> gallium_driver;
  // A DRM render node (/dev/dri/renderD*) exists: some GPU can be reached.
  bool render_node = false;
  // On an X display: whether its server offers direct rendering (DRI2 or
  // DRI3). A virtual or remote X server (Xvfb, Xvnc) offers neither, and its
  // clients fall back to software GL. Unset on other displays.
  std::optional<bool> x_direct_rendering;
};

bool software_rendering_only(const RenderingFacts& facts);

// Whether `folder` (normally /dev/dri) holds a render node.
bool has_render_node(const std::filesystem::path& folder = "/dev/dri");

// The facts of the process's environment and devices; the X server's answer
// is the caller's (the shell has no window headers).
RenderingFacts rendering_facts(std::optional<bool> x_direct_rendering);

}  // namespace lumaro::desktop
