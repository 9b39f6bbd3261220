// The records the program keeps in the data folder are its own regular files:
// one that is anything else (a pipe named as one, say) reads as no record,
// and neither the command that reads it nor any command after it waits for
// it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro {
namespace own_records_test {
namespace {

namespace fs = std::filesystem;
using testing::ServiceFixture;

// Runs the command, and answers its answer once it came; none when it did not
// come within a limit no busy machine reaches: the pipe at `record` is then
// opened and closed, which ends the wait, so that the test goes on.
std::optional<service::Answer> answered(ServiceFixture& fixture, const std::string& command, const fs::path& record) {
  std::future<service::Answer> answer =
      std::async(std::launch::async, [&fixture, command] { return fixture.run(command, json::Value::object()); });
  if (answer.wait_for(std::chrono::seconds(120)) == std::future_status::ready) return answer.get();
  const int released = ::open(record.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (released >= 0) ::close(released);
  answer.wait();
  return std::nullopt;
}

TEST(OwnRecords, APipeInARecordsPlaceReadsAsNoRecordAndHoldsNoCommand) {
  struct Case {
    std::string record;   // in the account's folder
    std::string command;  // reads it
  };
  const std::vector<Case> cases = {
      {"copies.json", "copy_sizes"},
      {"local.json", "account_local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ServiceFixture fixture;
    const std::optional<fs::path> folder = fixture.service().account().folder();
    ASSERT_TRUE(folder.has_value());
    fs::create_directories(*folder);
    const fs::path record = *folder / c.record;
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    for (int turn = 0; turn < 2; ++turn) {
      SCOPED_TRACE(turn == 0 ? "first" : "after");
      const std::optional<service::Answer> answer = answered(fixture, c.command, record);
      ASSERT_TRUE(answer.has_value()) << c.command << " waited for the pipe";
      ASSERT_TRUE(*answer) << answer->error().code << " " << answer->error().message;
      if (c.command == "copy_sizes") {
        EXPECT_EQ((**answer)["lastMade"], nullptr);
        EXPECT_EQ((**answer)["pagesAtLast"], nullptr);
      }
    }
    // Not a record the program wrote: it stays as it is.
    struct stat entry {};
    ASSERT_EQ(::lstat(record.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISFIFO(entry.st_mode));
  }
}

}  // namespace
}  // namespace own_records_test
}  // namespace lumaro
