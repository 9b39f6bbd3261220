/*
 * Gathers facts from the environment, the device folder and the caller's X server answer, then
 * judges from them alone whether only software OpenGL is available. Keeping the two steps apart
 * lets software_rendering_only run on made-up facts.
 */
#include "desktop/rendering.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace lumaro::desktop {

namespace {

bool software_driver(std::string_view name) {
  return name == "llvmpipe" || name == "softpipe" || name == "swrast" || name == "swr";
}

// Mesa reads the variable as a boolean: anything but an empty value, "0" or
// "false" asks for software.
bool truthy(std::string_view value) { return !value.empty() && value != "0" && value != "false"; }

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

// One sign of software is enough. LIBGL_ALWAYS_SOFTWARE=0 does not prove hardware; it only passes
// the question on to the later tests. An unset x_direct_rendering counts as no sign.
bool software_rendering_only(const RenderingFacts& facts) {
  if (facts.always_software && truthy(*facts.always_software)) return true;
  if (facts.gallium_driver && software_driver(*facts.gallium_driver)) return true;
  if (!facts.render_node) return true;
  return facts.x_direct_rendering.has_value() && !*facts.x_direct_rendering;
}

bool has_render_node(const std::filesystem::path& folder) {
  std::error_code error;
  // A missing or unreadable folder sets the error and ends the loop, so it counts as having no
  // render node.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

RenderingFacts rendering_facts(std::optional<bool> x_direct_rendering) {
  return RenderingFacts{.always_software = variable("LIBGL_ALWAYS_SOFTWARE"),
                        .gallium_driver = variable("GALLIUM_DRIVER"),
                        .render_node = has_render_node(),
                        .x_direct_rendering = x_direct_rendering};
}

}  // namespace lumaro::desktop
