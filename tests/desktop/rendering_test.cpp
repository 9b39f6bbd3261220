// When the window turns the web view's hardware acceleration off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/rendering.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace {

// A fact that a row leaves out is not the same as one given as false: the Wayland row names no
// x_direct_rendering and keeps the GPU, while the Xvfb row gives false and loses it.
struct Case {
  const char* what;
  RenderingFacts facts;
  bool software;
};

TEST(Rendering, SoftwareOnlyWhenTheDisplayOffersNoGpu) {
  const std::vector<Case> cases = {
      {"a GPU on a local X server", {.render_node = true, .x_direct_rendering = true}, false},
      {"a GPU under Wayland", {.render_node = true}, false},
      {"no render node (a virtual machine without a GPU)", {.render_node = false, .x_direct_rendering = true}, true},
      {"an X server without direct rendering (Xvfb, Xvnc)", {.render_node = true, .x_direct_rendering = false}, true},
      {"software GL asked for", {.always_software = "1", .render_node = true, .x_direct_rendering = true}, true},
      {"software GL asked for as true", {.always_software = "true", .render_node = true}, true},
      {"software GL turned off", {.always_software = "0", .render_node = true, .x_direct_rendering = true}, false},
      {"software GL set empty", {.always_software = "", .render_node = true}, false},
      {"llvmpipe chosen", {.gallium_driver = "llvmpipe", .render_node = true}, true},
      {"softpipe chosen", {.gallium_driver = "softpipe", .render_node = true}, true},
      {"a hardware driver chosen", {.gallium_driver = "radeonsi", .render_node = true}, false},
  };
  // The driver settings count by their value, not by being set: always_software "1" and "true"
  // force software, "0" and the empty text do not; llvmpipe forces it where radeonsi does not.
  for (const Case& c : cases) EXPECT_EQ(software_rendering_only(c.facts), c.software) << c.what;
}

// The folder is a parameter, so the test can build its own. Its entries are plain files holding a
// newline, so the answer must rest on their names: card0 does not count, renderD128 does.
TEST(Rendering, RenderNodeIsFoundByName) {
  ::lumaro::testing::TempDir dir;
  const std::filesystem::path folder = dir.path() / "dri";
  EXPECT_FALSE(has_render_node(folder)) << "a missing folder";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "card0").put('\n');
  EXPECT_FALSE(has_render_node(folder)) << "a card node alone";
  std::ofstream(folder / "renderD128").put('\n');
  EXPECT_TRUE(has_render_node(folder));
}

}  // namespace
}  // namespace lumaro::desktop
