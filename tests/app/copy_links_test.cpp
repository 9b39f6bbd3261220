// Copies made, received, read and restored when the folders the program is
// given are reached through a symbolic link, as on machines whose homes are
// network folders with the cache linked to a local disk: the temporary folder
// (the copies place's default), the cache (the window's copies place) and the
// home that holds both the data folder and the cache. A link in place of the
// copies place itself is still refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/base64.hpp"
#include "app/window/window.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace copy_links_test {
namespace {

using testing::ok;
using testing::ServiceFixture;
using testing::TempDir;
namespace fs = std::filesystem;

std::string create_notebook(ServiceFixture& fixture, const std::string& title) {
  return ok(fixture.run("create_notebook", {{"commandId", "create-" + title}, {"title", title}}))["notebook"]["id"]
      .get<std::string>();
}

// Sends the file to the service in two parts, as the page does; the id.
std::string receive(ServiceFixture& fixture, const fs::path& file) {
  const std::string bytes = testing::read_text(file);
  std::string id;
  for (const std::size_t from : {std::size_t{0}, bytes.size() / 2}) {
    const std::size_t to = from == 0 ? bytes.size() / 2 : bytes.size();
    const std::vector<std::uint8_t> raw(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(to));
    const json::Value answer =
        ok(fixture.run("copy_receive", {{"id", id}, {"offset", from}, {"bytes", pages::base64_encode(raw)}}));
    EXPECT_EQ(answer["ok"], true) << json::write(answer);
    id = answer["id"].get<std::string>();
  }
  return id;
}

// TMPDIR for as long as it lives, then as it was.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const fs::path& folder) {
    if (const char* given = std::getenv("TMPDIR")) earlier_ = given;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (earlier_) ::setenv("TMPDIR", earlier_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  std::optional<std::string> earlier_;
};

// `link` made a symbolic link to a new folder `real`.
void linked(const fs::path& link, const fs::path& real) {
  fs::create_directories(real);
  fs::create_directories(link.parent_path());
  fs::create_directory_symlink(real, link);
}

struct Road {
  const char* name;
  // Sets the folders up under `root`: the data folders of the copy's source
  // and of the service that receives it, and the copies place (none: the
  // process's, in TMPDIR, which `temporary` names when given).
  void (*set_up)(const fs::path& root, fs::path& source, fs::path& target, std::optional<fs::path>& place,
                 std::optional<fs::path>& temporary);
};

const Road kRoads[] = {
    {"the temporary folder behind a link",
     [](const fs::path& root, fs::path& source, fs::path& target, std::optional<fs::path>& place,
        std::optional<fs::path>& temporary) {
       linked(root / "tmp", root / "disk" / "tmp");
       source = root / "source";
       target = root / "target";
       place.reset();
       temporary = root / "tmp";
     }},
    {"the cache behind a link",
     [](const fs::path& root, fs::path& source, fs::path& target, std::optional<fs::path>& place,
        std::optional<fs::path>&) {
       linked(root / "home" / ".cache", root / "disk" / "cache");
       source = root / "source";
       target = root / "target";
       place = root / "home" / ".cache" / "lumaro";
     }},
    {"the home behind a link",
     [](const fs::path& root, fs::path& source, fs::path& target, std::optional<fs::path>& place,
        std::optional<fs::path>&) {
       linked(root / "home", root / "network" / "home");
       source = root / "home" / ".local" / "share" / "lumaro";
       target = root / "home" / ".local" / "share" / "lumaro-restored";
       place = root / "home" / ".cache" / "lumaro";
     }},
};

TEST(CopyLinks, CopiesAreMadeReceivedReadAndRestoredThroughLinkedFolders) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    TempDir root;
    fs::path source_data;
    fs::path target_data;
    std::optional<fs::path> place;
    std::optional<fs::path> temporary;
    road.set_up(root.path(), source_data, target_data, place, temporary);
    std::optional<TemporaryFolder> tmpdir;
    if (temporary) tmpdir.emplace(*temporary);
    // Each road is tried whatever the one before it answered.
    try {
      ServiceFixture source;
      source.folders(source_data, place);
      const std::string first = create_notebook(source, "First");
      create_notebook(source, "Second");
      const json::Value made = ok(source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-1"}}));
      ASSERT_EQ(made["pages"], 2) << json::write(made);
      const fs::path copy = made["path"].get<std::string>();

      ServiceFixture target;
      target.folders(target_data, place);
      const std::string id = receive(target, copy);
      const json::Value read = ok(target.run("copy_read", {{"id", id}}));
      ASSERT_EQ(read["ok"], true) << json::write(read);
      EXPECT_EQ(read["missing"], 2);
      const json::Value restored = ok(target.run("copy_restore", {{"id", id}}));
      EXPECT_EQ(restored["entered"], 2) << json::write(restored);
      EXPECT_TRUE(target.run("open_notebook", {{"notebookId", first}}));

      // The databases beside the store open too: the window's answer cache
      // in the account's folder.
      const std::optional<fs::path> folder = target.service().account().folder();
      ASSERT_TRUE(folder.has_value());
      window::cache_put(*folder, "list_notebooks {}", json::Value{{"notebooks", 2}});
      EXPECT_EQ(window::cache_get(*folder, "list_notebooks {}"), json::Value({{"notebooks", 2}}));
    } catch (const std::exception& failed) {
      ADD_FAILURE() << failed.what();
    }
  }
}

// The copies place itself is never a link: in a shared temporary folder
// another user could have put one there.
TEST(CopyLinks, ALinkInPlaceOfTheCopiesPlaceIsRefused) {
  TempDir root;
  linked(root / "place", root / "elsewhere");
  ServiceFixture fixture;
  fixture.folders(fixture.data(), root / "place");
  create_notebook(fixture, "First");
  const Answer made = fixture.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-1"}});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "copy_error");
  EXPECT_EQ(made.error().message, "The copies folder is not this user's own.");
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

}  // namespace
}  // namespace copy_links_test
}  // namespace lumaro::service
