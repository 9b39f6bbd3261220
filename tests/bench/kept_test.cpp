// The benchmarks' shared fixtures are destroyed, and their folders under the
// temporary folder removed, before the program ends: when the program calls
// release_kept(), and when it leaves through exit() without calling it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/kept.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::bench {
namespace kept_test {
namespace {

namespace fs = std::filesystem;

// Notes its destruction in `order`.
struct Noted {
  std::vector<int>* order;
  int number;
  ~Noted() { order->push_back(number); }
};

TEST(BenchKept, ReleaseDestroysTheFixturesLastKeptFirst) {
  std::vector<int> order;
  fs::path folder;
  {
    // The folder a fixture makes under the temporary folder, as the
    // benchmarks' services' data folders are made.
    keep(std::make_unique<Noted>(&order, 1));
    folder = keep(std::make_unique<lumaro::testing::TempDir>()).path();
    keep(std::make_unique<Noted>(&order, 2));
  }
  ASSERT_TRUE(fs::exists(folder));
  release_kept();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_FALSE(fs::exists(folder));
  release_kept();
  EXPECT_EQ(order.size(), 2u);
}

// Run only as the child of the test below, with TMPDIR set to a folder of
// its own: keeps a folder with a file in it and leaves through exit().
TEST(BenchKept, ChildKeepsAFolderAndExits) {
  if (std::getenv("LUMARO_KEPT_CHILD") == nullptr) GTEST_SKIP() << "run by BenchKept.NothingLeftAfterExit";
  lumaro::testing::TempDir& folder = keep(std::make_unique<lumaro::testing::TempDir>());
  lumaro::testing::write_text(folder / "data" / "store.sqlite3", "kept");
  std::exit(0);
}

TEST(BenchKept, NothingLeftAfterExit) {
  const lumaro::testing::TempDir temporary;
  const pid_t child =
      lumaro::testing::spawn_self("BenchKept.ChildKeepsAFolderAndExits", {"LUMARO_KEPT_CHILD=1", "TMPDIR=" + temporary.path().string()});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temporary.path())) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << "left in the temporary folder: " << left.front();
}

}  // namespace
}  // namespace kept_test
}  // namespace lumaro::bench
