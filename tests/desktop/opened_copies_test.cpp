// A copy file the learner opens with the application (from the file
// manager): received into the copies place, queued for `copy_opened` and
// announced to the page; one that cannot be received is told to the page the
// same way, with the failure every copy road answers, so that opening a copy
// never does nothing at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/base/folders.hpp"
#include "app/copy/place.hpp"
#include "app/store/archive.hpp"
#include "app/zip/zip.hpp"
#include "core/json/json.hpp"
#include "desktop/copies.hpp"
#include "tests/desktop/copies_place.hpp"
#include "tests/desktop/shell_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace opened_copies_test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


TEST(OpenedCopies, ACopyThatCannotBeReceivedIsToldWithTheWordsOfEveryCopyRoad) {
  ::lumaro::testing::TempDir dir;
  const testing::CopiesIn place(dir.path());
  const fs::path opened = dir / "A copia da Ana.lumaro";
  {
    std::ofstream(opened, std::ios::binary) << "the bytes of a copy";
  }
  const std::string location = "file://" + opened.string();
  struct Case {
    int error;     // at the received copy's flush; 0: none
    bool blocked;  // a file of the learner's where the copies folder goes
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, false, "", ""},
      {ENOSPC, false, "storage_unwritable", "There is no room for the copy."},
      {EDQUOT, false, "storage_unwritable", "There is no room for the copy."},
      {EIO, false, "copy_error", "Input/output error"},
      {0, true, "copy_error", "The copies folder is not this user's own."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.empty() ? "received" : c.message);
    testing::ShellFixture f;
    f.state.production = true;  // the corrector, which restores copies
    if (c.blocked) {
      fs::remove_all(copy::folder());
      std::ofstream(copy::folder(), std::ios::binary) << "the learner's";
      ASSERT_TRUE(fs::is_regular_file(copy::folder()));
    }
    const base::FileSyncWatch earlier = base::watch_file_syncs([&c](const fs::path& file) -> std::error_code {
      if (c.error != 0 && file.filename().string().starts_with("lumaro-copia-recebida-"))
        return {c.error, std::generic_category()};
      return {};
    });
    copy_opened_by_system(f.state, location);
    base::watch_file_syncs(earlier);

    // The page hears of it at once, and finds it when it asks.
    const std::vector<std::pair<std::string, json::Value>> events = f.shell.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "lumaro-copy-opened");
    const Reply queued = f.call("copy_opened");
    ASSERT_TRUE(queued.ok);
    EXPECT_EQ(queued.value, events[0].second);
    EXPECT_EQ(queued.value["name"], "A copia da Ana.lumaro") << json::write(queued.value);
    if (c.code.empty()) {
      ASSERT_TRUE(queued.value["id"].is_string()) << json::write(queued.value);
      EXPECT_FALSE(queued.value.contains("error")) << json::write(queued.value);
      const std::vector<fs::path> kept = testing::received_copies();
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].filename(), "lumaro-copia-recebida-" + queued.value["id"].get<std::string>() + ".lumaro");
      EXPECT_EQ(slurp(kept[0]), "the bytes of a copy");
      fs::remove(kept[0]);
    } else {
      EXPECT_FALSE(queued.value.contains("id")) << json::write(queued.value);
      ASSERT_TRUE(queued.value.contains("error")) << json::write(queued.value);
      EXPECT_EQ(queued.value["error"]["code"], c.code);
      EXPECT_EQ(queued.value["error"]["message"], c.message);
      // Nothing half received is left behind.
      EXPECT_TRUE(testing::received_copies().empty());
    }
    EXPECT_TRUE(f.call("copy_opened").value.is_null());
    if (c.blocked) fs::remove(copy::folder());
  }
}

// The notebook interface restores no copies: whatever the file, nothing is
// taken in, and the page is told what it is so that it can say where copies
// are restored (an export of one notebook is no copy at all).
TEST(OpenedCopies, TheNotebookInterfaceTakesNothingInAndSaysWhatTheFileIs) {
  ::lumaro::testing::TempDir dir;
  const testing::CopiesIn place(dir.path());
  const fs::path copy_file = dir / "A copia da Ana.lumaro";
  std::ofstream(copy_file, std::ios::binary) << "the bytes of a copy";
  const fs::path export_file = dir / "Lumaro-n1-1.lumaro";
  {
    const int fd = ::open(export_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    zip::Writer writer(fd);
    ASSERT_TRUE(writer.start(store::kExportFirstEntry));
    ASSERT_TRUE(writer.write("{}"));
    ASSERT_TRUE(writer.finish());
    ::close(fd);
  }
  testing::ShellFixture f;
  f.state.production = false;
  for (const auto& [file, is_export] : {std::pair{copy_file, false}, std::pair{export_file, true}}) {
    SCOPED_TRACE(file.filename().string());
    copy_opened_by_system(f.state, "file://" + file.string());
    const Reply queued = f.call("copy_opened");
    ASSERT_TRUE(queued.ok);
    EXPECT_EQ(queued.value["name"], file.filename().string());
    EXPECT_EQ(queued.value["notHere"], true);
    EXPECT_EQ(queued.value["export"], is_export);
    EXPECT_FALSE(queued.value.contains("id")) << json::write(queued.value);
    EXPECT_TRUE(testing::received_copies().empty());
    EXPECT_TRUE(fs::exists(file));
  }
  EXPECT_EQ(f.shell.events().size(), 2u);
}

}  // namespace
}  // namespace opened_copies_test
}  // namespace lumaro::desktop
