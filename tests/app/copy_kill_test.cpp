// Killing the process while a copy is made or restored: the store stays as it
// was or takes in every notebook of the copy, and a copy reported made is
// whole. The work runs in a child (this program again, running only the
// child test below) killed with SIGKILL at several moments.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/base/connection.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/copy/places.hpp"
#include "app/store/store.hpp"
#include "tests/support/held_child.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::copy {
namespace copy_kill_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> make_notebooks(const fs::path& folder, int count, const std::string& prefix) {
  auto store = store::Store::open_in(folder);
  if (!store) throw std::runtime_error("store");
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) {
    auto made = store->apply_full("create_notebook", {{"commandId", prefix + std::to_string(i)}, {"title", prefix}});
    if (!made) throw std::runtime_error("create_notebook");
    ids.push_back((*made)["notebook"]["id"].get<std::string>());
  }
  // Some weight, so that the work lasts long enough to be cut short.
  std::string blob(4u << 20, 'x');
  const std::vector<std::uint8_t> bytes(blob.begin(), blob.end());
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + "-photo-" + std::to_string(i);
    (void)store->connection().execute("INSERT INTO image_assets(id,notebook_id,sha256,data,bytes) VALUES(?1,?2,?3,?4,?5)",
                                      {id, ids[static_cast<std::size_t>(i)], id, "{}", bytes});
  }
  return ids;
}

std::set<std::string> notebooks_of(const fs::path& folder) {
  auto store = store::Store::open_in(folder);
  if (!store) return {};
  std::set<std::string> out;
  auto found = store->connection().found("SELECT id FROM notebooks", {});
  for (const auto& row : found->rows) out.insert(std::get<base::Value::Text>(row[0].kind).value);
  auto check = store->connection().found("PRAGMA integrity_check", {});
  EXPECT_EQ(std::get<base::Value::Text>(check->rows.at(0)[0].kind).value, "ok");
  return out;
}

pid_t spawn_child(const std::string& mode, const fs::path& a, const fs::path& b) {
  return ::lumaro::testing::spawn_self("CopyKill.Child",
                                       {"LUMARO_KILL_MODE=" + mode, "LUMARO_KILL_A=" + a.string(), "LUMARO_KILL_B=" + b.string()});
}

// Runs the child and kills it after `delay`; true when it ended by itself.
bool run_and_kill(const std::string& mode, const fs::path& a, const fs::path& b, std::chrono::milliseconds delay) {
  const pid_t pid = spawn_child(mode, a, b);
  EXPECT_GT(pid, 0);
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A child that the parent kills once it sees the state it waits for.
struct Watched {
  pid_t pid;
  bool reaped = false;

  // Waits, for as long as a busy machine may need, until `seen` holds or the
  // child has ended by itself; true when `seen` held.
  bool wait_for(const std::function<bool()>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      if (seen()) return true;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        return seen();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  void kill() {
    if (reaped) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    reaped = true;
  }
};

// The work folders directly in a folder.
std::vector<fs::path> work_folders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_directory() && it->path().filename().string().starts_with("lumaro-copia-")) out.push_back(it->path());
  return out;
}

// The work a child does; skipped unless a parent below started it.
TEST(CopyKill, Child) {
  const char* mode = std::getenv("LUMARO_KILL_MODE");
  if (mode == nullptr) GTEST_SKIP() << "run by the kill tests only";
  const fs::path a = std::getenv("LUMARO_KILL_A"), b = std::getenv("LUMARO_KILL_B");
  if (std::string(mode) == "hold") {
    // A running command's work folder and received copy, held until killed.
    const app::Result<Work> work = Work::create(a);
    ASSERT_TRUE(work);
    ASSERT_TRUE(receive_part(a, "held", 0, "bytes"));
    std::ofstream(b) << "ready";
    for (;;) ::pause();
  }
  if (std::string(mode) == "made") {
    // A making stopped as soon as its made-copy folder is made and held.
    ::lumaro::testing::stop_at_first_held(b);
    ASSERT_TRUE(made_folder_in(a));
    return;
  }
  if (std::string(mode) == "restore") {
    auto store = store::Store::open_in(a);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->copy_restore(b));
  } else {
    auto made = make_with(store::SnapshotSource{a}, json::Value::object(), Made{}, Values{}, true, "", 0, b,
                          std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(made);
  }
}

TEST(CopyKill, RestoreKilledLeavesTheStoreAsItWasOrWhole) {
  ::lumaro::testing::TempDir dir;
  const auto own = make_notebooks(dir / "live", 3, "own");
  const auto theirs = make_notebooks(dir / "theirs", 5, "theirs");
  const fs::path copy = dir / "copy.sqlite3";
  ASSERT_TRUE(store::Store::snapshot_into(dir / "theirs" / "notebooks.sqlite3", copy, true, nullptr));
  int whole = 0, untouched = 0;
  for (int delay : {1, 5, 15, 30, 60, 120, 250, 600}) {
    const fs::path live = dir / ("live-" + std::to_string(delay));
    fs::copy(dir / "live", live, fs::copy_options::recursive);
    run_and_kill("restore", live, copy, std::chrono::milliseconds(delay));
    const std::set<std::string> now = notebooks_of(live);
    for (const std::string& id : own) EXPECT_TRUE(now.contains(id)) << delay;
    if (now.size() == 3) ++untouched;
    else if (now.size() == 8) ++whole;
    else ADD_FAILURE() << "a restore cut at " << delay << " ms left " << now.size() << " notebooks";
  }
  EXPECT_EQ(whole + untouched, 8);
}

TEST(CopyKill, MakingKilledLeavesTheStoreAsItWasAndAMadeCopyWhole) {
  ::lumaro::testing::TempDir dir;
  const auto own = make_notebooks(dir / "live", 4, "own");
  for (int delay : {2, 20, 80, 300, 3000}) {
    const fs::path destination = dir / ("made-" + std::to_string(delay));
    fs::create_directories(destination);
    const bool finished = run_and_kill("make", dir / "live" / "notebooks.sqlite3", destination,
                                       std::chrono::milliseconds(delay));
    EXPECT_EQ(notebooks_of(dir / "live").size(), 4u) << delay;
    if (finished) {
      const fs::path made = destination / "Lumaro-copy-.lumaro";
      ASSERT_TRUE(fs::exists(made)) << delay;
      EXPECT_TRUE(read(made, "").value().has_value()) << delay;
    }
  }
}

// A making killed while it writes leaves no file under the copy's name (so
// nothing to hand out), and its work folder, with the snapshot and the part
// written, goes at the next sweep.
TEST(CopyKill, MakingKilledWhileWritingLeavesNoCopyAndTheSweepTakesItsWork) {
  ::lumaro::testing::TempDir dir;
  make_notebooks(dir / "live", 4, "own");
  const fs::path place = dir / "place";
  for (int round = 0; round < 3; ++round) {
    const app::Result<MadeFolder> made = made_folder_in(place);
    ASSERT_TRUE(made);
    const fs::path destination = made->path();
    const fs::path named = destination / "Lumaro-copy-.lumaro";
    Watched child{spawn_child("make", dir / "live" / "notebooks.sqlite3", destination)};
    ASSERT_GT(child.pid, 0);
    // The archive is being written: under its name, or inside the work folder.
    const bool writing = child.wait_for([&] {
      if (fs::exists(named)) return true;
      for (const fs::path& work : work_folders(destination))
        if (fs::exists(work / named.filename())) return true;
      return false;
    });
    child.kill();
    EXPECT_TRUE(writing) << round;
    if (fs::exists(named)) {
      EXPECT_TRUE(read(named, "").value().has_value()) << "a copy cut short stands under its name, round " << round;
      EXPECT_TRUE(made_file_in(place, named)) << round;
    }
    sweep_leftovers(place);
    EXPECT_TRUE(work_folders(destination).empty()) << round;
  }
}

// A copy cut short in a made-copy folder is never handed out.
TEST(CopyKill, OnlyACopyThatListsWhatItHoldsIsHandedOut) {
  ::lumaro::testing::TempDir dir;
  make_notebooks(dir / "live", 1, "own");
  const fs::path place = dir / "place";
  const app::Result<MadeFolder> destination = made_folder_in(place);
  ASSERT_TRUE(destination);
  auto made = make_with(store::SnapshotSource{dir / "live" / "notebooks.sqlite3"}, json::Value::object(), Made{},
                        Values{}, true, "", 0, destination->path(), std::make_shared<std::atomic<bool>>(false));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made_file_in(place, made->path));
  const std::uintmax_t whole = fs::file_size(made->path);
  for (const std::uintmax_t cut : {whole - 1, whole / 2, std::uintmax_t{30}, std::uintmax_t{0}}) {
    fs::resize_file(made->path, cut);
    const auto handed = made_file_in(place, made->path);
    ASSERT_FALSE(handed) << cut;
    EXPECT_EQ(handed.error().message, "Only a copy Lumaro made can be handed.");
  }
}

// Work folders and received copies of a running command stay; once its
// process is killed, the next sweep removes them. What this process holds
// stays throughout.
TEST(CopyKill, LeftoversOfAKilledProcessGoAtTheNextSweepAndARunningOnesStay) {
  ::lumaro::testing::TempDir dir;
  const fs::path place = dir / "place";
  const app::Result<Work> own = Work::create(place);
  ASSERT_TRUE(own);
  ASSERT_TRUE(receive_part(place, "own", 0, "mine"));
  Watched child{spawn_child("hold", place, dir / "ready")};
  ASSERT_GT(child.pid, 0);
  ASSERT_TRUE(child.wait_for([&] { return fs::exists(dir / "ready"); }));
  sweep_leftovers(place);
  sweep_received(place);
  EXPECT_EQ(work_folders(place).size(), 2u);
  EXPECT_TRUE(fs::exists(place / "lumaro-copia-recebida-held.lumaro"));
  child.kill();
  sweep_leftovers(place);
  sweep_received(place);
  EXPECT_EQ(work_folders(place), std::vector<fs::path>{own->path()});
  EXPECT_FALSE(fs::exists(place / "lumaro-copia-recebida-held.lumaro"));
  EXPECT_TRUE(fs::exists(place / "lumaro-copia-recebida-own.lumaro"));
}

// The made-copy folder of a making killed before its copy was in it goes at
// the next start (the sweep of the copies place) or the next making; the one
// of a running making stays, and so does a folder that holds a copy.
TEST(CopyKill, TheFolderOfAKilledMakingGoesAtTheNextStartAndARunningOnesStays) {
  ::lumaro::testing::TempDir dir;
  make_notebooks(dir / "live", 1, "own");
  const fs::path place = dir / "place";
  fs::path copied;
  {
    const app::Result<MadeFolder> destination = made_folder_in(place);
    ASSERT_TRUE(destination);
    copied = destination->path();
    ASSERT_TRUE(make_with(store::SnapshotSource{dir / "live" / "notebooks.sqlite3"}, json::Value::object(), Made{},
                          Values{}, true, "", 0, copied, std::make_shared<std::atomic<bool>>(false)));
  }
  ::lumaro::testing::HeldChild running(spawn_child("made", place, dir / "running.mark"));
  const std::optional<fs::path> making = running.held(dir / "running.mark");
  ASSERT_TRUE(making);
  // The second making's own sweep leaves the first one's folder.
  ::lumaro::testing::HeldChild killed(spawn_child("made", place, dir / "killed.mark"));
  const std::optional<fs::path> left = killed.held(dir / "killed.mark");
  ASSERT_TRUE(left);
  killed.kill();
  EXPECT_EQ(left->parent_path(), place / "lumaro-copias");
  ASSERT_TRUE(fs::is_directory(*left));
  EXPECT_TRUE(fs::is_directory(*making));

  sweep_leftovers(place);
  EXPECT_FALSE(fs::exists(*left));
  EXPECT_TRUE(fs::is_directory(*making));
  EXPECT_TRUE(fs::exists(copied / "Lumaro-copy-.lumaro"));
  running.kill();
  const app::Result<MadeFolder> next = made_folder_in(place);
  ASSERT_TRUE(next);
  std::set<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(place / "lumaro-copias")) folders.insert(entry.path());
  EXPECT_EQ(folders, (std::set<fs::path>{copied, next->path()}));
}

}  // namespace
}  // namespace copy_kill_test
}  // namespace lumaro::copy
