// The application's folders are made owner-only, whoever made them first.
#include "desktop/private_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat entry {};
  ::lstat(path.c_str(), &entry);
  return entry.st_mode & 07777;
}

void touch(const fs::path& path, fs::perms perms) {
  std::ofstream(path) << "x";
  fs::permissions(path, perms);
}

TEST(PrivateFolders, EverythingUnderTheFolderBecomesOwnerOnly) {
  lumaro::testing::TempDir dir;
  const fs::path data = dir.path() / "share" / "org.lumaro.dev";
  const fs::path outside = dir.path() / "outside.txt";
  touch(outside, fs::perms(0644));

  // Made afresh: the folder and its missing parent are 0700.
  ASSERT_TRUE(make_private(data));
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data.parent_path()), 0700u);

  // Left readable by an earlier run or by the web view: made owner-only.
  fs::permissions(data, fs::perms(0755));
  fs::create_directories(data / "webview" / "localstorage");
  fs::permissions(data / "webview", fs::perms(0755));
  fs::permissions(data / "webview" / "localstorage", fs::perms(0775));
  touch(data / "notebooks.sqlite3", fs::perms(0644));
  touch(data / "webview" / "localstorage" / "lumaro.localstorage", fs::perms(0664));
  touch(data / "webview" / "run.sh", fs::perms(0755));
  fs::create_symlink(outside, data / "link-out");
  ASSERT_TRUE(make_private(data));
  for (const fs::path& folder : {data, data / "webview", data / "webview" / "localstorage"})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  for (const fs::path& file : {data / "notebooks.sqlite3", data / "webview" / "localstorage" / "lumaro.localstorage",
                               data / "webview" / "run.sh"})
    EXPECT_EQ(mode_of(file), 0600u) << file;
  // A link is not followed: what it points to keeps its mode.
  EXPECT_EQ(mode_of(outside), 0644u);

  // A file where the folder should be: refused.
  touch(dir.path() / "file", fs::perms(0600));
  EXPECT_FALSE(make_private(dir.path() / "file"));
}

}  // namespace
}  // namespace lumaro::desktop
