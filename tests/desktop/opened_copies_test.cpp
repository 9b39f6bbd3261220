// A copy file the learner opens with the application (from the file
// manager): received into the copies place, queued for `copy_opened` and
// announced to the page; one that cannot be received is told to the page the
// same way, with the failure every copy road answers, so that opening a copy
// never does nothing at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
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
#include "desktop/hand_off.hpp"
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

// Whatever its name, a copy opened with the application reaches the window as
// that very file, at the window's own start and handed by a later start: the
// characters a location reads otherwise ("#", "?", "%", "%XX", a backslash, a
// tab, a newline, spaces, letters outside ASCII) name the file, and a file
// whose name reads as another's is never taken for it.
TEST(OpenedCopies, EveryFileNameReachesTheWindowAsThatFile) {
  ::lumaro::testing::TempDir dir;
  const testing::CopiesIn place(dir.path());
  const std::vector<std::string> names = {
      "notas #1.lumaro", "what?.lumaro",      "100% mine.lumaro", "caf%C3%A9.lumaro", "back\\slash.lumaro",
      "a\ttab.lumaro",   "a\nnewline.lumaro", "  spaced  out  .lumaro", "café ação.lumaro", "%2e%2e.lumaro",
      "semi;colon=1&x.lumaro"};
  // The files a careless reading of those names would find instead.
  for (const char* decoy : {"notas .lumaro", "what", "café.lumaro", "slash.lumaro", "atab.lumaro", "anewline.lumaro"})
    std::ofstream(dir / decoy, std::ios::binary) << "another file";
  for (const std::string& name : names) std::ofstream(dir / name, std::ios::binary) << "the copy called " << name;
  const auto handed = [](testing::ShellFixture& f, const fs::path& copy) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    std::future<Sent> sent = std::async(std::launch::async, [&] {
      const Sent result = send_hand_off(pair[1], HandOff{{copy}, ""}, std::chrono::minutes(2));
      ::close(pair[1]);
      return result;
    });
    ASSERT_TRUE(take_hand_off(f.state, pair[0], std::chrono::minutes(1)).has_value());
    EXPECT_EQ(sent.get(), Sent::Taken);
  };
  for (const bool corrector : {true, false}) {
    for (const bool later : {false, true}) {
      for (const std::string& name : names) {
        SCOPED_TRACE((corrector ? "corrector, " : "notebook, ") + std::string(later ? "a later start: " : "at start: ") +
                     json::write(json::Value(name)));
        testing::ShellFixture f;
        f.state.production = corrector;
        const fs::path copy = dir / name;
        if (later) {
          handed(f, copy);
        } else {
          for (const std::string& location : opened_copy_locations({"lumaro", copy.string()}))
            copy_opened_by_system(f.state, location);
        }
        ASSERT_EQ(f.shell.events().size(), 1u);
        const Reply queued = f.call("copy_opened");
        ASSERT_TRUE(queued.ok);
        EXPECT_EQ(queued.value["name"], name) << json::write(queued.value);
        if (corrector) {
          ASSERT_TRUE(queued.value["id"].is_string()) << json::write(queued.value);
          const std::vector<fs::path> kept = testing::received_copies();
          ASSERT_EQ(kept.size(), 1u);
          EXPECT_EQ(slurp(kept[0]), "the copy called " + name);
          fs::remove(kept[0]);
        } else {
          EXPECT_EQ(queued.value["notHere"], true) << json::write(queued.value);
        }
        EXPECT_TRUE(f.call("copy_opened").value.is_null());
      }
    }
  }
}

// What bears a copy's name but is no regular file (a pipe, a device, a
// folder) is told at once in both interfaces, at the window's start and
// handed by a later start, and is never read: nothing it does can hold the
// window's work.
TEST(OpenedCopies, WhatIsNoRegularFileIsToldAtOnce) {
  ::lumaro::testing::TempDir dir;
  const testing::CopiesIn place(dir.path());
  const fs::path pipe = dir / "pipe.lumaro";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "device.lumaro");
  fs::create_directory(dir / "folder.lumaro");
  for (const bool corrector : {true, false}) {
    for (const bool later : {false, true}) {
      for (const char* name : {"pipe.lumaro", "device.lumaro", "folder.lumaro"}) {
        SCOPED_TRACE(std::string(corrector ? "corrector, " : "notebook, ") + (later ? "a later start: " : "at start: ") + name);
        testing::ShellFixture f;
        f.state.production = corrector;
        const fs::path file = dir / name;
        std::future<void> told = std::async(std::launch::async, [&] {
          if (!later) {
            for (const std::string& location : opened_copy_locations({"lumaro", file.string()}))
              copy_opened_by_system(f.state, location);
            return;
          }
          int pair[2];
          if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
          std::future<Sent> sent = std::async(std::launch::async, [&] {
            const Sent result = send_hand_off(pair[1], HandOff{{file}, ""}, std::chrono::minutes(2));
            ::close(pair[1]);
            return result;
          });
          (void)take_hand_off(f.state, pair[0], std::chrono::minutes(1));
          EXPECT_EQ(sent.get(), Sent::Taken);
        });
        if (told.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
          ADD_FAILURE() << "the window was held by what it was handed";
          // Let a reader held at the pipe go, so that the test ends.
          const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (writer >= 0) ::close(writer);
          told.wait();
          continue;
        }
        const Reply queued = f.call("copy_opened");
        ASSERT_TRUE(queued.ok);
        EXPECT_EQ(queued.value["name"], name) << json::write(queued.value);
        EXPECT_FALSE(queued.value.contains("id")) << json::write(queued.value);
        if (corrector) {
          ASSERT_TRUE(queued.value.contains("error")) << json::write(queued.value);
          EXPECT_EQ(queued.value["error"].value("code", ""), "copy_error") << json::write(queued.value);
          EXPECT_EQ(queued.value["error"].value("message", ""), "This is not a file, so it holds no copy.")
              << json::write(queued.value);
        } else {
          EXPECT_EQ(queued.value.value("notHere", false), true) << json::write(queued.value);
          EXPECT_EQ(queued.value.value("notFile", false), true) << json::write(queued.value);
          EXPECT_EQ(queued.value.value("export", true), false) << json::write(queued.value);
        }
        EXPECT_TRUE(testing::received_copies().empty());
      }
    }
  }
}

}  // namespace
}  // namespace opened_copies_test
}  // namespace lumaro::desktop
