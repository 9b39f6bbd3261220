// A process carrying a store of 20 notebooks up to the fake online notebook is
// killed at moments spread over the whole carry: taking the copy, uploading
// its pieces, the verdict, setting the store aside and writing the mark.
// Reopened, the device holds all 20 notebooks every time: either the original
// store in place and no mark, or the mark and the set-aside store it names.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/account/account.hpp"
#include "app/store/store.hpp"
#include "app/window/window.hpp"
#include "tests/support/fake_notebook.hpp"
#include "tests/app/account/store_notebooks.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::window {
namespace {

using lumaro::testing::notebooks_in;

namespace fs = std::filesystem;
using lumaro::testing::FakeNotebook;
using lumaro::testing::TempDir;

constexpr int kNotebooks = 20;

void make_store(const fs::path& folder) {
  auto store = store::Store::open_in(folder);
  ASSERT_TRUE(store);
  std::string first;
  for (int i = 0; i < kNotebooks; ++i) {
    auto made = store->apply_full("create_notebook", {{"commandId", "c" + std::to_string(i)}, {"title", "N"}});
    ASSERT_TRUE(made);
    if (i == 0) first = (*made)["notebook"]["id"].get<std::string>();
  }
  const std::vector<std::uint8_t> bytes(1u << 20, 'x');
  for (int i = 0; i < 5; ++i) {  // two pieces
    const std::string id = "photo-" + std::to_string(i);
    ASSERT_TRUE(store->connection().execute(
        "INSERT INTO image_assets(id,notebook_id,sha256,data,bytes) VALUES(?1,?2,?3,?4,?5)", {id, first, id, "{}", bytes}));
  }
}

// What the device holds after a kill: the count of the store in use.
std::int64_t readable_notebooks(const fs::path& folder) {
  const fs::path mark = folder / "carried.json";
  if (!fs::exists(mark)) return notebooks_in(folder / "notebooks.sqlite3");
  std::ifstream in(mark, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const json::Result<json::Value> read = json::parse(text);
  if (!read || !read->contains("keptAs")) return -2;
  return notebooks_in(folder / (*read)["keptAs"].get<std::string>());
}

pid_t spawn_child(const fs::path& folder, const std::string& base) {
  return ::lumaro::testing::spawn_self("CarryKill.Child",
                                       {"LUMARO_CARRY_KILL_FOLDER=" + folder.string(), "LUMARO_CARRY_KILL_BASE=" + base});
}

// The carry and the setting aside, in a child process the parent kills.
TEST(CarryKill, Child) {
  const char* folder = std::getenv("LUMARO_CARRY_KILL_FOLDER");
  const char* base = std::getenv("LUMARO_CARRY_KILL_BASE");
  if (folder == nullptr || base == nullptr) GTEST_SKIP() << "run by CarryKill.EveryStep";
  auto account = account::Account::with_config(fs::path(folder).parent_path(), account::Config{base});
  account->set_kept(account::Kept{.session = "s1", .contact = std::nullopt, .locale = std::nullopt});
  account->set_folder(fs::path(folder));
  auto mark = carry(fs::path(folder) / "notebooks.sqlite3", folder, *account);
  if (!mark) std::_Exit(3);
  if (!set_aside(folder, *mark)) std::_Exit(4);
  std::_Exit(0);
}

TEST(CarryKill, EveryStep) {
  TempDir dir;
  FakeNotebook fake;
  fake.set_notebooks(kNotebooks);
  const fs::path model = dir.path() / "model";
  make_store(model);
  const auto fresh = [&](const std::string& name) {
    const fs::path folder = dir.path() / name / "acct";
    fs::create_directories(folder);
    fs::copy_file(model / "notebooks.sqlite3", folder / "notebooks.sqlite3");
    return folder;
  };
  // One whole carry first: how long it takes, and that it succeeds.
  const fs::path whole = fresh("whole");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = spawn_child(whole, fake.base());
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(fs::exists(whole / "carried.json"));
  EXPECT_EQ(readable_notebooks(whole), kNotebooks);

  // Kills spread over the whole carry, more of them near its end, where the
  // store is set aside and the mark written.
  const auto total = std::chrono::duration_cast<std::chrono::microseconds>(took);
  std::vector<std::chrono::microseconds> moments;
  for (int i = 0; i <= 10; ++i) moments.push_back(total * i / 10);
  for (int i = 1; i <= 5; ++i) moments.push_back(total - total * i / 48);
  int carried = 0;
  int in_place = 0;
  for (std::size_t round = 0; round < moments.size(); ++round) {
    const fs::path folder = fresh("round" + std::to_string(round));
    const pid_t child = spawn_child(folder, fake.base());
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(moments[round]);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    EXPECT_EQ(readable_notebooks(folder), kNotebooks) << "killed after " << moments[round].count() << " µs";
    (fs::exists(folder / "carried.json") ? carried : in_place) += 1;
    // Reopened: an unfinished setting aside is finished, a carry cut short
    // is tried again from the start and ends carried.
    tidy(folder);
    if (!fs::exists(folder / "carried.json")) {
      const pid_t again = spawn_child(folder, fake.base());
      ::waitpid(again, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_FALSE(fs::exists(folder / "carry.sqlite3"));
    }
    EXPECT_EQ(readable_notebooks(folder), kNotebooks);
    EXPECT_FALSE(fs::exists(folder / "notebooks.sqlite3"));
  }
  EXPECT_GT(in_place, 0);
  std::cout << "[ kills    ] " << in_place << " left the store in place, " << carried << " after the mark\n";
}

}  // namespace
}  // namespace lumaro::window
