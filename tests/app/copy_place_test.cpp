#include "app/copy/place.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lumaro::copy {
namespace {

// The place is one cell for the whole process, so its life is checked in one
// test: the temporary folder until it is set, then the first folder set.
TEST(CopyPlace, FallsBackToTheTemporaryFolderThenKeepsTheFirstFolderSet) {
  const char* before = std::getenv("TMPDIR");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;

  ::setenv("TMPDIR", "/var/tmp/lumaro-elsewhere", 1);
  EXPECT_EQ(folder(), std::filesystem::path("/var/tmp/lumaro-elsewhere"));
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(folder(), std::filesystem::path("/tmp"));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(folder(), std::filesystem::path("/tmp"));

  set_folder("/home/someone/.cache/org.lumaro.dev");
  set_folder("/somewhere/else");
  ::setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(folder(), std::filesystem::path("/home/someone/.cache/org.lumaro.dev"));

  if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
  else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace lumaro::copy
