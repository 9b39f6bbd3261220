// The instruction count of a benchmark's timed call is read from callgrind's
// newest dump of this process: numbered files "<prefix>.<pid>.<n>", the
// newest the highest n (not the last by name: 10 comes after 9), its
// "summary:" line the count; nothing outside bench/instructions.sh or when
// the dump cannot be read.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/instructions.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::bench::instructions {
namespace instructions_test {
namespace {

// Sets LUMARO_CALLGRIND_OUT for one test, as bench/instructions.sh does.
struct Counting {
  explicit Counting(const std::string& prefix) { ::setenv("LUMARO_CALLGRIND_OUT", prefix.c_str(), 1); }
  ~Counting() { ::unsetenv("LUMARO_CALLGRIND_OUT"); }
};

struct Dump {
  std::string name;  // after "<prefix>."; "{pid}" stands for this process
  std::string text;
};

TEST(BenchInstructions, LastCallReadsTheNewestDumpOfThisProcess) {
  const std::string pid = std::to_string(::getpid());
  const auto named = [&](std::string name) {
    if (const auto at = name.find("{pid}"); at != std::string::npos) name.replace(at, 5, pid);
    return name;
  };
  const struct {
    const char* label;
    std::vector<Dump> dumps;
    std::optional<std::uint64_t> expected;
  } cases[] = {
      {"one dump", {{"{pid}.1", "events: Ir\nsummary: 1234\n"}}, 1234},
      {"the highest number, not the last name",
       {{"{pid}.9", "summary: 9\n"}, {"{pid}.10", "summary: 10\n"}, {"{pid}.2", "summary: 2\n"}},
       10},
      {"another process's dumps are not this one's", {{"{pid}5.8", "summary: 7\n"}, {"{pid}.3", "summary: 3\n"}}, 3},
      {"the final dump, without a number, is not a call's", {{"{pid}", "summary: 99\n"}}, std::nullopt},
      {"a dump without its summary", {{"{pid}.4", "events: Ir\n"}}, std::nullopt},
      {"no dump at all", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const lumaro::testing::TempDir folder;
    const std::string prefix = (folder.path() / "callgrind").string();
    for (const Dump& dump : c.dumps) lumaro::testing::write_text(prefix + "." + named(dump.name), dump.text);
    const Counting counting(prefix);
    ASSERT_TRUE(instructions::counting()) << c.label;
    EXPECT_EQ(last_call(), c.expected) << c.label;
  }
}

TEST(BenchInstructions, NothingIsCountedOutsideTheScript) {
  ::unsetenv("LUMARO_CALLGRIND_OUT");
  EXPECT_FALSE(counting());
  border();
  EXPECT_EQ(last_call(), std::nullopt);
  const Counting empty("");
  EXPECT_FALSE(counting());
}

}  // namespace
}  // namespace instructions_test
}  // namespace lumaro::bench::instructions
