// A process that applies notebook commands is killed at random moments; the
// store it leaves behind must hold every command it saw committed, nothing of
// a command it did not finish, a revision that counts exactly the changing
// commands, and the same answers on replay.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/kill_child.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace store_crash_test {
namespace {

using testing_support::envelope;
using testing_support::stroke;

constexpr int kRounds = 8;
constexpr int kMaxCommandsPerRound = 100000;

// Command n of the sequence: a rename to a new title, a rename to the title it
// already has (changes nothing), or a new stroke on the page.
bool changes(int n) { return n % 3 != 1; }

std::string kind_of(int n) { return n % 3 == 2 ? "apply_ink_edit" : "rename_notebook"; }

json::Value payload_of(int n) {
  if (n % 3 == 0) return {{"title", "T" + std::to_string(n)}};
  if (n % 3 == 1) return {{"title", "T" + std::to_string(n - 1)}};
  const std::string id = "s" + std::to_string(n);
  return {{"addStroke", stroke(id, 20)}, {"activeStrokeIds", {id}}};
}

// The revision command n is sent against: 1 plus the changing commands before it.
std::uint64_t revision_before(int n) {
  std::uint64_t revision = 1;
  for (int i = 0; i < n; ++i) revision += changes(i) ? 1 : 0;
  return revision;
}

json::Value arguments_of(const std::string& notebook, int n) {
  return envelope("c" + std::to_string(n), notebook, revision_before(n), payload_of(n));
}

std::string fingerprint(const json::Value& answer) { return digest::sha256_hex(json::write(answer)); }

// The child: applies commands from `first` on and reports each committed one
// as "n fingerprint\n". It never returns.
[[noreturn]] void apply_until_killed(const std::filesystem::path& folder, const std::string& notebook, int first,
                                     int report) {
  auto store = Store::open_in(folder);
  if (!store) _exit(2);
  if (::write(report, "ready\n", 6) != 6) _exit(4);
  for (int n = first; n < first + kMaxCommandsPerRound; ++n) {
    auto answer = store->apply_full(kind_of(n), arguments_of(notebook, n));
    if (!answer) _exit(3);
    const std::string line = std::to_string(n) + " " + fingerprint(*answer) + "\n";
    if (::write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  }
  _exit(0);
}

// Reads the child's reports until `deadline` (counted from the child's
// "ready" when `after_ready`), then kills it and reads the rest.
TEST(StoreCrash, CommittedCommandsSurviveAKill) {
  testing::TempDir dir;
  std::string notebook;
  {
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    auto created = store->apply_full("create_notebook", testing_support::parse(R"({"commandId":"create","title":"T"})"));
    ASSERT_TRUE(created.has_value());
    notebook = (*created)["notebook"]["id"].get<std::string>();
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(0, 250);
  int next = 0;
  int acknowledged_total = 0;
  for (int round = 0; round < kRounds; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      apply_until_killed(dir.path(), notebook, next, report[1]);
    }
    ::close(report[1]);
    // Mostly while commands run; now and then while the store is still opening.
    const bool after_ready = random() % 4 != 0;
    const std::string received =
        testing::run_child_until(child, report[0], std::chrono::milliseconds(delay_ms(random)), after_ready);
    ::close(report[0]);

    std::map<int, std::string> acknowledged;
    std::istringstream lines(received);
    int n = 0;
    std::string print;
    std::string word;
    while (lines >> word) {
      if (word == "ready") continue;
      n = std::stoi(word);
      lines >> print;
      acknowledged[n] = print;
    }
    acknowledged_total += static_cast<int>(acknowledged.size());

    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value()) << store.error().message;
    base::Connection& db = store->connection();
    const auto count = [&](std::string_view sql) {
      return *db.query_row(sql, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
    };
    // Commands are applied one after the other, so the stored ones are exactly
    // c0 .. c(last) with no gap.
    const int stored = static_cast<int>(count("SELECT COUNT(*) FROM commands WHERE id<>'create'"));
    const int last = stored - 1;
    ASSERT_GE(last, next - 1) << "round " << round;
    for (int i = 0; i <= last; ++i) {
      auto replayed = store->replay(kind_of(i), arguments_of(notebook, i));
      ASSERT_TRUE(replayed.has_value() && replayed->has_value()) << "command " << i << " is missing";
      if (const auto ack = acknowledged.find(i); ack != acknowledged.end()) {
        EXPECT_EQ(fingerprint(**replayed), ack->second) << "command " << i;
      }
    }
    if (!acknowledged.empty()) {
      EXPECT_LE(acknowledged.rbegin()->first, last) << "round " << round;
    }

    const std::int64_t revision =
        *db.query_row("SELECT revision FROM notebooks WHERE id=?1", notebook,
                      [](const base::Row& row) { return row.get<std::int64_t>(0); });
    EXPECT_EQ(static_cast<std::uint64_t>(revision), revision_before(last + 1)) << "round " << round;
    // Every changing command left its trace, and only those.
    int strokes = 0;
    for (int i = 0; i <= last; ++i) strokes += i % 3 == 2 ? 1 : 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM strokes"), strokes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM notebook_actions"), strokes);
    next = last + 1;
  }
  std::cout << "[ crash    ] " << next << " commands applied, " << acknowledged_total << " acknowledged, in " << kRounds
            << " kills\n";
}

}  // namespace
}  // namespace store_crash_test
}  // namespace lumaro::store
