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
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/base/connection.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/store/store.hpp"
#include "tests/support/temp_dir.hpp"

extern char** environ;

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
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=CopyKill.Child";
  std::vector<std::string> env_text = {"LUMARO_KILL_MODE=" + mode, "LUMARO_KILL_A=" + a.string(),
                                       "LUMARO_KILL_B=" + b.string()};
  std::vector<char*> env;
  // The child runs its one test whole, never a shard of the parent's run.
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("GTEST_")) env.push_back(*e);
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv.data(), env.data());
  ::posix_spawn_file_actions_destroy(&quiet);
  return spawned == 0 ? pid : -1;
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

// The work a child does; skipped unless a parent below started it.
TEST(CopyKill, Child) {
  const char* mode = std::getenv("LUMARO_KILL_MODE");
  if (mode == nullptr) GTEST_SKIP() << "run by the kill tests only";
  const fs::path a = std::getenv("LUMARO_KILL_A"), b = std::getenv("LUMARO_KILL_B");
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
      EXPECT_TRUE(read(made, "").has_value()) << delay;
    }
  }
}

}  // namespace
}  // namespace copy_kill_test
}  // namespace lumaro::copy
