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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "desktop/copies.hpp"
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

}  // namespace
}  // namespace lumaro::desktop
