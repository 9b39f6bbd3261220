// Handing a made copy over a file the learner chose: a writer killed midway
// leaves the earlier file there whole, and a writer that ends leaves the new
// copy whole. The hand-over runs in a child (this program again, running only
// the child test below) killed with SIGKILL once it has begun to write.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/base/folders.hpp"
#include "app/copy/place.hpp"
#include "app/digest/digest.hpp"
#include "desktop/copies.hpp"
#include "core/json/json.hpp"
#include "desktop/shell.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/held_child.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spill(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

pid_t spawn_child(const fs::path& source, const fs::path& target) {
  return ::lumaro::testing::spawn_self("CopyHandKill.Child",
                                       {"LUMARO_HAND_SOURCE=" + source.string(), "LUMARO_HAND_TARGET=" + target.string()});
}

TEST(CopyHandKill, Child) {
  const char* source = std::getenv("LUMARO_HAND_SOURCE");
  const char* target = std::getenv("LUMARO_HAND_TARGET");
  if (source == nullptr || target == nullptr) GTEST_SKIP() << "run by the kill test only";
  if (const char* mark = std::getenv("LUMARO_HAND_MARK")) ::lumaro::testing::stop_at_first_held(mark);
  // Stopped for good as its temporary is flushed, once whole.
  if (const char* mark = std::getenv("LUMARO_HAND_FLUSH_MARK"))
    base::watch_file_syncs([mark = fs::path(mark)](const fs::path& file) -> std::error_code {
      const fs::path partial = mark.string() + ".partial";
      std::ofstream(partial) << file.string();
      fs::rename(partial, mark);
      for (;;) ::pause();
    });
  ASSERT_TRUE(hand_over(source, target));
}

TEST(CopyHandKill, AWriterKilledMidwayLeavesTheEarlierCopyWhole) {
  ::lumaro::testing::TempDir dir;
  std::string fresh(48u << 20, '\0');
  std::mt19937 random(5);
  for (char& c : fresh) c = static_cast<char>(random());
  spill(dir / "made.lumaro", fresh);
  const std::string earlier = "the learner's earlier copy";
  const fs::path chosen = dir / "kept" / "Lumaro-copy.lumaro";
  fs::create_directories(chosen.parent_path());
  for (int round = 0; round < 3; ++round) {
    spill(chosen, earlier);
    const pid_t child = spawn_child(dir / "made.lumaro", chosen);
    ASSERT_GT(child, 0);
    // Wait until the writing has begun: the chosen file changed, or a file
    // beside it appeared; or the child ended by itself.
    bool reaped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      const bool begun = fs::file_size(chosen, error) != earlier.size() ||
                         std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()) > 1;
      if (begun) break;
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        reaped = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!reaped) {
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
    }
    const std::string now = slurp(chosen);
    EXPECT_TRUE(now == earlier || now == fresh) << "round " << round << ": " << now.size() << " bytes";
    // Whatever the writer left beside it is not the learner's file.
    for (const auto& entry : fs::directory_iterator(chosen.parent_path()))
      if (entry.path() != chosen) fs::remove(entry.path());
  }
  // Ended by itself, it leaves the new copy whole and nothing beside it.
  ASSERT_TRUE(hand_over(dir / "made.lumaro", chosen));
  EXPECT_EQ(slurp(chosen), fresh);
  EXPECT_EQ(std::distance(fs::directory_iterator(chosen.parent_path()), fs::directory_iterator()), 1);
}

std::set<std::string> names_of(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The file a killed hand-over was writing (as large as a copy) goes with the
// next hand-over, into its folder or another; one that a running hand-over
// holds stays, and so do the learner's own files of like names, also those
// named as a hand-over names its files.
TEST(CopyHandKill, WhatAKilledHandOverLeftGoesWithTheNextOneAndARunningOnesStays) {
  ::lumaro::testing::TempDir dir;
  const std::string fresh = "the copy just made";
  spill(dir / "made.lumaro", fresh);
  const fs::path kept = dir / "kept";
  fs::create_directories(kept);
  const std::set<std::string> own = {".notes.partial-abc12", "notes.partial-abc123", ".notes.partial-abc12!",
                                     ".notes.update-abc123", ".notes.partial-abc123", ".C.lumaro.partial-Qw12Er",
                                     ".A.lumaro.partial-000000"};
  for (const std::string& name : own) spill(kept / name, "the learner's");
  const auto stopped = [&](const std::string& name) {
    auto child = std::make_unique<::lumaro::testing::HeldChild>(::lumaro::testing::spawn_self(
        "CopyHandKill.Child", {"LUMARO_HAND_SOURCE=" + (dir / "made.lumaro").string(),
                               "LUMARO_HAND_TARGET=" + (kept / name).string(),
                               "LUMARO_HAND_MARK=" + (dir / (name + ".mark")).string()}));
    return child;
  };
  auto running = stopped("B.lumaro");
  const std::optional<fs::path> writing = running->held(dir / "B.lumaro.mark");
  ASSERT_TRUE(writing);
  // The second hand-over's own sweep leaves the first one's file.
  auto killed = stopped("A.lumaro");
  const std::optional<fs::path> left = killed->held(dir / "A.lumaro.mark");
  ASSERT_TRUE(left);
  killed->kill();
  EXPECT_TRUE(left->filename().string().starts_with(".A.lumaro.partial-")) << *left;
  ASSERT_TRUE(fs::exists(*left));
  ASSERT_TRUE(fs::exists(*writing));
  // One killed while handing a copy over into another folder.
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(elsewhere);
  auto other = std::make_unique<::lumaro::testing::HeldChild>(::lumaro::testing::spawn_self(
      "CopyHandKill.Child", {"LUMARO_HAND_SOURCE=" + (dir / "made.lumaro").string(),
                             "LUMARO_HAND_TARGET=" + (elsewhere / "D.lumaro").string(),
                             "LUMARO_HAND_MARK=" + (dir / "D.lumaro.mark").string()}));
  const std::optional<fs::path> left_elsewhere = other->held(dir / "D.lumaro.mark");
  ASSERT_TRUE(left_elsewhere);
  other->kill();
  ASSERT_TRUE(fs::exists(*left_elsewhere));

  ASSERT_TRUE(hand_over(dir / "made.lumaro", kept / "C.lumaro"));
  std::set<std::string> expected = own;
  expected.insert({"C.lumaro", writing->filename().string()});
  EXPECT_EQ(names_of(kept), expected);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  running->kill();
  ASSERT_TRUE(hand_over(dir / "made.lumaro", kept / "C.lumaro"));
  expected.erase(writing->filename().string());
  EXPECT_EQ(names_of(kept), expected);
  EXPECT_EQ(slurp(kept / "C.lumaro"), fresh);
}

// A hand-over killed as its temporary is flushed leaves that hidden file, as
// large as the copy, in the folder the learner chose, and its note; the next
// start removes the file its note names, and nothing else: not the learner's
// own file of a like name, not one a note made by no hand-over names, nor
// what a noted name that is now a link points to.
TEST(CopyHandKill, WhatAHandOverKilledAtItsFlushLeftGoesWithTheNextStart) {
  ::lumaro::testing::TempDir dir;
  const fs::path temporary_folder = dir / "tmp";
  fs::create_directories(temporary_folder);
  // This test's own copies place (and so its notes), for it and its child.
  struct Place {
    std::optional<std::string> earlier;
    explicit Place(const fs::path& folder) {
      if (const char* was = std::getenv("TMPDIR")) earlier = was;
      ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~Place() {
      if (earlier) ::setenv("TMPDIR", earlier->c_str(), 1);
      else ::unsetenv("TMPDIR");
    }
  } const place(temporary_folder);
  std::string fresh(1u << 20, '\0');
  std::mt19937 random(7);
  for (char& c : fresh) c = static_cast<char>(random());
  spill(dir / "made.lumaro", fresh);
  const fs::path kept = dir / "kept";
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directories(kept);
  fs::create_directories(elsewhere);
  spill(kept / ".Lumaro-copy.lumaro.partial-Ab12Cd", "the learner's");
  spill(dir / "precious", "the learner's");

  ::lumaro::testing::HeldChild child(::lumaro::testing::spawn_self(
      "CopyHandKill.Child", {"LUMARO_HAND_SOURCE=" + (dir / "made.lumaro").string(),
                             "LUMARO_HAND_TARGET=" + (kept / "Lumaro-copy.lumaro").string(),
                             "LUMARO_HAND_FLUSH_MARK=" + (dir / "flush.mark").string(),
                             "TMPDIR=" + temporary_folder.string()}));
  const std::optional<fs::path> left = child.held(dir / "flush.mark");
  ASSERT_TRUE(left);
  child.kill();
  EXPECT_EQ(left->parent_path(), kept);
  EXPECT_TRUE(left->filename().string().starts_with(".Lumaro-copy.lumaro.partial-")) << *left;
  ASSERT_EQ(fs::file_size(*left), fresh.size());
  const fs::path notes = copy::folder() / "lumaro-entregas";
  ASSERT_EQ(names_of(notes).size(), 1u);

  // A note no hand-over made, naming a file of the learner's named as a
  // hand-over names its files; and the true note of a name that is a link.
  fs::create_symlink(elsewhere / ".B.lumaro.partial-Zz99Yy", notes / "0123456789abcdef0123456789abcdef");
  spill(elsewhere / ".B.lumaro.partial-Zz99Yy", "the learner's");
  const fs::path linked = kept / ".C.lumaro.partial-Qq11Ww";
  fs::create_symlink(dir / "precious", linked);
  fs::create_symlink(linked, notes / digest::sha256_hex(linked.string()).substr(0, 32));

  sweep_hand_overs();
  EXPECT_FALSE(fs::exists(*left));
  EXPECT_EQ(names_of(kept), (std::set<std::string>{".Lumaro-copy.lumaro.partial-Ab12Cd", ".C.lumaro.partial-Qq11Ww"}));
  EXPECT_EQ(slurp(elsewhere / ".B.lumaro.partial-Zz99Yy"), "the learner's");
  EXPECT_EQ(slurp(dir / "precious"), "the learner's");
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_TRUE(names_of(notes).empty());
}

// A hand-over whose folder cannot be flushed after the copy took its name
// answers as an export does: the copy is kept, its durability unconfirmed,
// with a warning.
TEST(CopyHand, AnswersWhetherTheChosenFolderWasFlushed) {
  ::lumaro::testing::TempDir dir;
  const fs::path made = dir / "made" / "Lumaro-copy.lumaro";
  fs::create_directories(made.parent_path());
  spill(made, "the copy just made");
  const std::string unconfirmed = "The copy is in place, but its directory synchronization could not be confirmed.";
  struct Case {
    std::string name;
    std::string target;  // below the test's folder
    bool replacing;
    bool flushes;
    std::string durability;
    json::Value warning;
  };
  const std::vector<Case> cases = {
      {"a new file", "new/Copy.lumaro", false, true, "synced", nullptr},
      {"over an earlier copy", "earlier/Copy.lumaro", true, true, "synced", nullptr},
      {"a new file, the folder not flushed", "unread-new/Copy.lumaro", false, false, "unconfirmed", unconfirmed},
      {"over an earlier copy, the folder not flushed", "unread-earlier/Copy.lumaro", true, false, "unconfirmed",
       unconfirmed},
      // The copy itself: nothing is written, and it was flushed when made.
      {"the copy itself", "made/Lumaro-copy.lumaro", true, false, "synced", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / c.target;
    fs::create_directories(target.parent_path());
    if (c.replacing && target != made) spill(target, "the learner's earlier copy");
    ::lumaro::testing::FolderFlushes flushes;
    if (!c.flushes) flushes.fail(target.parent_path());
    const app::Result<json::Value> answer = hand_to(made, "file://" + target.string());
    ASSERT_TRUE(answer) << answer.error().message;
    json::Value expected = json::Value::object();
    expected["kept"] = true;
    expected["name"] = target.filename().string();
    expected["durability"] = c.durability;
    expected["warning"] = c.warning;
    EXPECT_EQ(*answer, expected);
    EXPECT_EQ(slurp(target), "the copy just made");
    EXPECT_EQ(names_of(target.parent_path()).size(), 1u);
  }
  // The dialog closed: nothing is kept.
  json::Value closed = json::Value::object();
  closed["kept"] = false;
  const app::Result<json::Value> answer = hand_to(made, std::nullopt);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, closed);
}

// A full disk met while the copy is handed over is the answer every copy
// gives it; the learner's earlier file stays whole and nothing is left.
TEST(CopyHand, AFullDiskIsAnsweredAsEveryCopyAnswersIt) {
  ::lumaro::testing::TempDir dir;
  const fs::path made = dir / "made" / "Lumaro-copy.lumaro";
  fs::create_directories(made.parent_path());
  spill(made, "the copy just made");
  struct Case {
    int error;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {ENOSPC, "storage_unwritable", "There is no room for the copy."},
      {EDQUOT, "storage_unwritable", "There is no room for the copy."},
      {EIO, "copy_error", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path target = dir / "chosen" / "Copy.lumaro";
    fs::create_directories(target.parent_path());
    spill(target, "the learner's earlier copy");
    const fs::path under = target.parent_path();
    const base::FileSyncWatch earlier = base::watch_file_syncs([&](const fs::path& file) -> std::error_code {
      if (file.string().starts_with(under.string())) return {c.error, std::generic_category()};
      return {};
    });
    const app::Result<json::Value> answer = hand_to(made, "file://" + target.string());
    base::watch_file_syncs(earlier);
    ASSERT_FALSE(answer) << json::write(*answer);
    EXPECT_EQ(answer.error().code, c.code);
    EXPECT_EQ(answer.error().message, c.message);
    EXPECT_EQ(slurp(target), "the learner's earlier copy");
    EXPECT_EQ(names_of(target.parent_path()).size(), 1u);
  }
}

// The save dialog proposes the name the page gives, in the learner's own
// language, when it is a plain file name of a copy; else the made copy's.
TEST(CopyHand, ProposesThePagesNameWhenItIsAPlainCopyFileName) {
  const fs::path made = "/place/lumaro-copias/f/Lumaro-copy-2025-03-14.lumaro";
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"Lumaro-copia-2025-03-14.lumaro", "Lumaro-copia-2025-03-14.lumaro"},
      {"Cópia da Lumaro.lumaro", "Cópia da Lumaro.lumaro"},
      {std::nullopt, "Lumaro-copy-2025-03-14.lumaro"},
      {"", "Lumaro-copy-2025-03-14.lumaro"},
      {".lumaro", "Lumaro-copy-2025-03-14.lumaro"},
      {"../up.lumaro", "Lumaro-copy-2025-03-14.lumaro"},
      {"a/b.lumaro", "Lumaro-copy-2025-03-14.lumaro"},
      {std::string("a\0b.lumaro", 10), "Lumaro-copy-2025-03-14.lumaro"},
      {"copy.zip", "Lumaro-copy-2025-03-14.lumaro"},
      {std::string(250, 'a') + ".lumaro", "Lumaro-copy-2025-03-14.lumaro"},
  };
  for (const auto& [given, proposed] : cases) EXPECT_EQ(proposed_copy_name(made, given), proposed) << given.value_or("none");
  EXPECT_EQ(proposed_copy_name("/", std::nullopt), "Lumaro-copy.lumaro");
}

// The save dialog names its filter and buttons in the page's words when the
// page gives them as short lines of text, each on its own; else in its own.
TEST(CopyHand, TheDialogSpeaksThePagesWords) {
  const SaveWords own{.kind = "Lumaro copy"};
  const SaveWords pages{.kind = "Cópia da Lumaro", .save = "Guardar", .cancel = "Cancelar"};
  const std::vector<std::pair<std::string, SaveWords>> cases = {
      {R"({"dialog":{"kind":"Cópia da Lumaro","save":"Guardar","cancel":"Cancelar"}})", pages},
      {R"({})", own},
      {R"({"dialog":"Cópia"})", own},
      {R"({"dialog":{"kind":"Cópia da Lumaro"}})", SaveWords{.kind = "Cópia da Lumaro"}},
      {R"({"dialog":{"kind":"","save":7,"cancel":null}})", own},
      {R"({"dialog":{"kind":"a\nb","save":"Guardar_já"}})", SaveWords{.kind = "Lumaro copy", .save = "Guardar__já"}},
      {R"({"dialog":{"kind":")" + std::string(121, 'a') + R"("}})", own},
      {R"({"dialog":{"kind":")" + std::string(120, 'a') + R"("}})", SaveWords{.kind = std::string(120, 'a')}},
  };
  for (const auto& [given, words] : cases) EXPECT_EQ(save_words(json::Value::parse(given), own), words) << given;
  EXPECT_EQ(save_words(json::Value::parse(R"({"dialog":{"kind":"Caderno"}})"), SaveWords{.kind = "Lumaro notebook"}),
            SaveWords{.kind = "Caderno"});
}

}  // namespace
}  // namespace lumaro::desktop
