// Export publication: the archive under a hidden temporary name, flushed, then
// linked under its final name, which is never replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/store/store.hpp"
#include "desktop/export.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/held_child.hpp"
#include "tests/support/mounted_disk.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace {

namespace fs = std::filesystem;

// One notebook in a store and an empty Downloads folder, side by side under one temporary
// directory. Members go in reverse order, so the store is destroyed before the directory that
// holds its data.
struct Exported {
  ::lumaro::testing::TempDir dir;
  // Empty until the constructor body has opened the store and checked the result.
  std::optional<store::Store> store;
  std::string notebook;
  // Every snapshot of this fixture shares this one flag, so a test that sets it must clear it
  // again before it expects a later export to get further.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);

  // Setup failures throw because the fatal gtest assertions return from their function and cannot
  // be used in a constructor; the exception fails the test before its body runs.
  Exported() {
    auto opened = store::Store::open_in(dir / "data");
    if (!opened) throw std::runtime_error("store");
    store.emplace(std::move(*opened));
    auto made = store->apply_full("create_notebook", {{"commandId", "create-1"}, {"title", "Exported"}});
    if (!made) throw std::runtime_error("create_notebook");
    notebook = (*made)["notebook"]["id"].get<std::string>();
    fs::create_directories(dir / "Downloads");
  }
  // Takes a new snapshot at each call, so a test can export the same notebook several times over.
  store::ExportSnapshot snapshot() { return std::move(*store->export_snapshot(notebook, cancel)); }
};

TEST(ExportPublication, PublishesOnceUnderTheFinalNameAndNeverReplacesIt) {
  Exported e;
  const fs::path folder = e.dir / "Downloads";
  const std::string name = export_file_name(e.notebook, 1700000000, 5);
  // The last argument is padded to nine digits behind the seconds: 1700000000 and 000000005 join
  // to 1700000000000000005.
  EXPECT_EQ(name, "Lumaro-" + e.notebook + "-1700000000000000005.lumaro");

  auto outcome = publish_archive(folder, name, e.snapshot());
  ASSERT_TRUE(outcome) << outcome.error().message;
  EXPECT_EQ((*outcome)["publication"], "complete");
  EXPECT_EQ((*outcome)["durability"], "synced");
  EXPECT_EQ((*outcome)["warning"], nullptr);
  EXPECT_EQ((*outcome)["path"], (folder / name).string());
  // Equality over all permission bits, not just a check that the owner's are set: any access for
  // the group or others fails here.
  EXPECT_EQ(fs::status(folder / name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // The temporary name is the final one with a dot before it and ".partial" after it. It must be
  // gone once the archive is published.
  EXPECT_FALSE(fs::exists(folder / ("." + name + ".partial")));

  // The same name again: the file there is preserved and nothing else stays.
  const auto size = fs::file_size(folder / name);
  auto again = publish_archive(folder, name, e.snapshot());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "An export with this name already exists. It has been preserved.");
  EXPECT_EQ(fs::file_size(folder / name), size);
  // A directory iterator leaves out only "." and "..", so a hidden file left behind by the refused
  // export would make this 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// An export in a child, stopped once its hidden file is made and held;
// skipped unless a test below started it.
TEST(ExportPublication, Child) {
  // All three arrive as NAME=value strings from `stopped` in the test below. The mark also serves
  // as the base of the child's store path.
  const char* folder = std::getenv("LUMARO_EXPORT_FOLDER");
  const char* name = std::getenv("LUMARO_EXPORT_NAME");
  const char* mark = std::getenv("LUMARO_EXPORT_MARK");
  if (folder == nullptr || name == nullptr || mark == nullptr) GTEST_SKIP() << "run by the kill test only";
  // The child's own store, in the parent's folder, which removes it.
  auto store = store::Store::open_in(std::string(mark) + ".store");
  ASSERT_TRUE(store);
  auto made = store->apply_full("create_notebook", {{"commandId", "create-1"}, {"title", "Exported"}});
  ASSERT_TRUE(made);
  auto snapshot = store->export_snapshot((*made)["notebook"]["id"].get<std::string>(),
                                         std::make_shared<std::atomic<bool>>(false));
  ASSERT_TRUE(snapshot);
  ::lumaro::testing::stop_at_first_held(mark);
  // The stop is armed just before this call, so that it is in place by the time the export makes
  // its hidden file.
  ASSERT_TRUE(publish_archive(folder, name, std::move(*snapshot)));
}

// The hidden file of an export that was killed goes with the next export
// into its folder, which may take the same name; the one a running export
// holds stays, and so do other hidden files.
TEST(ExportPublication, TheHiddenFileOfAKilledExportGoesWithTheNextOne) {
  Exported e;
  const fs::path folder = e.dir / "Downloads";
  // Starts this program again for the Child test alone. The mark, and the child's store named
  // after it, go beside the Downloads folder and not into it, so they never show up in the
  // listings compared below.
  const auto stopped = [&](const std::string& name) {
    return std::make_unique<::lumaro::testing::HeldChild>(::lumaro::testing::spawn_self(
        "ExportPublication.Child", {"LUMARO_EXPORT_FOLDER=" + folder.string(), "LUMARO_EXPORT_NAME=" + name,
                                    "LUMARO_EXPORT_MARK=" + (e.dir / (name + ".mark")).string()}));
  };
  // Near misses of a hidden export name such as ".Lumaro-x.lumaro.partial": the first and third
  // lack the "Lumaro-" start, the second does not end in ".partial". A sweep that matched on one
  // end only would take one of them.
  const std::set<std::string> own = {".notes.partial", ".Lumaro-x.lumaro.partial.keep", ".lumaro.partial"};
  for (const std::string& name : own) std::ofstream(folder / name) << "the learner's";
  const std::string killed_name = export_file_name(e.notebook, 1700000000, 1);
  const std::string running_name = export_file_name(e.notebook, 1700000000, 2);
  // This child stays stopped with its file held until the kill near the end, so the two exports
  // that follow both meet a hidden file that is in use.
  auto running = stopped(running_name);
  const std::optional<fs::path> writing = running->held(e.dir / (running_name + ".mark"));
  ASSERT_TRUE(writing);
  // The second export's own sweep leaves the first one's file.
  auto killed = stopped(killed_name);
  const std::optional<fs::path> left = killed->held(e.dir / (killed_name + ".mark"));
  ASSERT_TRUE(left);
  killed->kill();
  EXPECT_EQ(*left, folder / ("." + killed_name + ".partial"));
  // A killed process gets no chance to clean up, so its file is still there. The other one shows
  // that the second child's export passed over a held file.
  ASSERT_TRUE(fs::exists(*left));
  ASSERT_TRUE(fs::exists(*writing));

  const auto names = [&] {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
  };
  // Takes the very name of the killed export, so the hidden file left under that name must not
  // stand in the way.
  auto outcome = publish_archive(folder, killed_name, e.snapshot());
  ASSERT_TRUE(outcome) << outcome.error().message;
  std::set<std::string> expected = own;
  // Five names in all: the three foreign files, the new archive and the hidden file still held by
  // the running child. The killed export's hidden file is absent.
  expected.insert({killed_name, writing->filename().string()});
  EXPECT_EQ(names(), expected);
  // With its holder gone, this hidden file becomes a leftover like the first, and the next export
  // is expected to remove it although it publishes under another name.
  running->kill();
  const std::string next_name = export_file_name(e.notebook, 1700000000, 3);
  ASSERT_TRUE(publish_archive(folder, next_name, e.snapshot()));
  expected.erase(writing->filename().string());
  expected.insert(next_name);
  EXPECT_EQ(names(), expected);
}

// The variable that carries the mounted disk's path to the child. Without it the next test skips
// itself, as it does in an ordinary run.
constexpr const char* kDownloadsDisk = "LUMARO_TEST_FULL_DOWNLOADS_AT";

// Run by the test below, on a disk of its own that holds the Downloads folder.
TEST(ExportPublication, OnAFullDownloadsDisk) {
  const char* at = std::getenv(kDownloadsDisk);
  if (at == nullptr) GTEST_SKIP() << "run by AFullDownloadsFolderIsToldAsTheDisksWantOfRoom only";
  const fs::path folder = fs::path(at) / "Downloads";
  fs::create_directory(folder);
  // Made before the disk is filled, so that the store and its notebook are complete when room runs
  // out.
  Exported e;
  const int filler = ::open((fs::path(at) / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(filler, 0);
  const std::string block(65536, 'x');
  // A short write still returns a positive count, so the loop goes on until a write fails
  // outright.
  while (::write(filler, block.data(), block.size()) > 0) {
  }
  // Single bytes use up whatever the large blocks could not, so that not even a small archive
  // finds room.
  while (::write(filler, "x", 1) == 1) {
  }
  ::close(filler);
  auto refused = publish_archive(folder, "Lumaro-x-1.lumaro", e.snapshot());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "export_error");
  EXPECT_NE(refused.error().message.find("no room"), std::string::npos) << refused.error().message;
  EXPECT_NE(refused.error().message.find("Downloads folder"), std::string::npos) << refused.error().message;
  // The failed export must take its hidden file with it; is_empty counts hidden entries too.
  EXPECT_TRUE(fs::is_empty(folder));
  // Goes beside the mount point, because the disk itself is full. The fatal checks above return
  // early, so the file appears only when they have passed.
  std::ofstream(fs::path(at).parent_path() / "round-run") << "1\n";
}

TEST(ExportPublication, AFullDownloadsFolderIsToldAsTheDisksWantOfRoom) {
  ::lumaro::testing::TempDir dir;
  const fs::path mount_point = dir / "disk";
  fs::create_directory(mount_point);
  const int status = ::lumaro::testing::run_on_mounted_disk(mount_point, kDownloadsDisk, "ExportPublication.OnAFullDownloadsDisk");
  // The signal case is ruled out first, then the refusal to mount, which skips the test; only
  // after that does the status speak for the round itself.
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status == ::lumaro::testing::kMayNotMount) GTEST_SKIP() << "no file system can be mounted here (no mount namespace)";
  EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
  // A zero status is not enough: a child that skipped its test, or whose filter matched none, ends
  // with zero as well.
  EXPECT_TRUE(fs::exists(dir / "round-run")) << "the round on the mounted disk did not run";
}

TEST(ExportPublication, CanceledOrBadlyNamedExportsLeaveNothing) {
  Exported e;
  const fs::path folder = e.dir / "Downloads";
  // Set before the snapshot is taken, so the export finds itself canceled from the start.
  e.cancel->store(true);
  auto canceled = publish_archive(folder, "Lumaro-x-1.lumaro", e.snapshot());
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "export_error");
  EXPECT_EQ(canceled.error().message, "The export could not finish writing. No final export was published.");
  EXPECT_TRUE(fs::is_empty(folder));
  // Cleared so that the refusals below can be put down to the name and not to the cancellation.
  e.cancel->store(false);
  // An empty name, one that would lead into another folder, the two special folder names, and
  // three that are not UTF-8: a byte that never occurs in it, an overlong "/" and an encoded
  // surrogate.
  for (const char* bad : {"", "a/b.lumaro", ".", "..", "\xFF.lumaro", "a\xC0\xAF.lumaro", "\xED\xA0\x80.lumaro"}) {
    auto refused = publish_archive(folder, bad, e.snapshot());
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().message, "The export file name is invalid.") << bad;
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace lumaro::desktop

namespace lumaro::desktop {
namespace {

namespace fs = std::filesystem;

// HOME and XDG_CONFIG_HOME for one test, given back after it.
struct HomeEnvironment {
  // Both values are read when the object is made, so it has to be declared before the test changes
  // either variable.
  std::optional<std::string> home = saved("HOME");
  std::optional<std::string> config = saved("XDG_CONFIG_HOME");
  // Copies the value, since a later setenv may invalidate the pointer from getenv. An unset
  // variable stays distinct from an empty one.
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void put(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Runs on an early return from a failed ASSERT too. The environment belongs to the whole
  // process, so a changed HOME would otherwise reach the tests that follow.
  ~HomeEnvironment() {
    put("HOME", home);
    put("XDG_CONFIG_HOME", config);
  }
};

TEST(ExportPublication, TheDownloadsFolderIsTheDesktopsAndIsMadeWhenMissing) {
  struct Case {
    std::string name;
    std::string dirs;         // user-dirs.dirs, none when empty
    std::vector<std::string> present;
    std::optional<std::string> found;  // below the home folder
  };
  // The named folder wins when it exists, and is made when neither it nor Downloads does. If only
  // Downloads exists, that is used and the named one is not made.
  const std::vector<Case> cases = {
      {"a fresh account", "", {}, "Downloads"},
      {"the named folder, made", "XDG_DOWNLOAD_DIR=\"$HOME/Transferências\"\n", {}, "Transferências"},
      {"the named folder", "XDG_DOWNLOAD_DIR=\"$HOME/Transferências\"\n", {"Transferências", "Downloads"},
       "Transferências"},
      {"the usual folder when the named one is missing", "XDG_DOWNLOAD_DIR=\"$HOME/T\"\n", {"Downloads"},
       "Downloads"},
      {"a file in its place", "", {}, std::nullopt},
  };
  HomeEnvironment environment;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::lumaro::testing::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / ".config");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    // The leading comment line makes the reader skip a line before it gets to the entry. Cases
    // without an entry have no such file at all.
    if (!c.dirs.empty()) std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by a test\n" << c.dirs;
    for (const std::string& folder : c.present) fs::create_directories(home / folder);
    // A plain file occupies the name, so the folder can be neither used nor made.
    if (!c.found) std::ofstream(home / "Downloads") << "not a folder";
    const std::optional<fs::path> folder = downloads_folder();
    if (!c.found) {
      EXPECT_EQ(folder, std::nullopt);
      continue;
    }
    EXPECT_EQ(folder, home / *c.found);
    EXPECT_TRUE(fs::is_directory(home / *c.found));
  }
}

TEST(ExportPublication, ADownloadsFolderMadeIsFlushedIntoItsParentOrNotUsed) {
  HomeEnvironment environment;
  ::unsetenv("XDG_CONFIG_HOME");
  {
    ::lumaro::testing::TempDir dir;
    // Only named here, not created, so downloads_folder has two levels to make.
    const fs::path home = dir / "home";
    ::setenv("HOME", home.c_str(), 1);
    ::lumaro::testing::FolderFlushes flushes;
    EXPECT_EQ(downloads_folder(), home / "Downloads");
    // The home folder was made too: each is flushed into the folder holding it.
    EXPECT_TRUE(flushes.flushed_with(home, "Downloads"));
    EXPECT_TRUE(flushes.flushed_with(dir.path(), "home"));
  }
  {
    ::lumaro::testing::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::lumaro::testing::FolderFlushes flushes;
    flushes.fail(home);
    // A folder that may not outlive a power cut is not offered for the export.
    EXPECT_EQ(downloads_folder(), std::nullopt);
    // The folder was made before the flush failed and is not taken away again.
    EXPECT_TRUE(fs::is_directory(home / "Downloads"));
    // Once there, it is the learner's folder like any other.
    flushes.fail(home, 0);
    // The same call now finds the folder already there and accepts it.
    EXPECT_EQ(downloads_folder(), home / "Downloads");
  }
}

// The save dialog opens in the learner's home, whatever folder the program was
// started in; a HOME that names no folder by its whole path leaves the choice
// to the dialog.
TEST(ExportPublication, TheSaveDialogOpensInTheLearnersHome) {
  HomeEnvironment environment;
  ::lumaro::testing::TempDir dir;
  const fs::path home = dir / "home";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(save_dialog_folder(), home);
  // Rules out an answer taken from the folder the process runs in.
  EXPECT_NE(save_dialog_folder(), fs::current_path());
  // A relative path, an empty value and an absolute path to nothing. The file and the unset
  // variable below complete the cases.
  for (const char* unusable : {"home", "", "/no/such/folder"}) {
    SCOPED_TRACE(unusable);
    ::setenv("HOME", unusable, 1);
    EXPECT_EQ(save_dialog_folder(), std::nullopt);
  }
  std::ofstream(dir / "file") << "not a folder";
  ::setenv("HOME", (dir / "file").c_str(), 1);
  EXPECT_EQ(save_dialog_folder(), std::nullopt);
  ::unsetenv("HOME");
  EXPECT_EQ(save_dialog_folder(), std::nullopt);
}

}  // namespace
}  // namespace lumaro::desktop
