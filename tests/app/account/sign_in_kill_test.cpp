// A process completing a sign-in is killed at random moments. Reopened, the
// client is either signed in to the account, with its register entry and its
// session, or signed out with the register as it was; never in between. A
// store whose move was cut short is completed into the same folder by the
// next sign-in, with none of its files lost.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/used_device.hpp"

namespace lumaro::account {
namespace {

using lumaro::testing::read_text;
using lumaro::testing::write_text;

namespace fs = std::filesystem;
using lumaro::testing::TempDir;

constexpr int kRounds = 24;
// Never contacted: completing a sign-in talks to no service.
const Config kService{"http://127.0.0.1:9"};

using lumaro::testing::used_device;

app::Status complete(Account& account) {
  return account.complete_sign_in("ana@escola.pt", "session-7", "pt-BR", "acct-1");
}

[[noreturn]] void complete_until_killed(const fs::path& data, int report) {
  const std::unique_ptr<Account> account = Account::with_config(data, kService);
  if (::write(report, "r", 1) != 1) _exit(4);
  const app::Status done = complete(*account);
  _exit(done ? 0 : 3);
}

// Signed in wholly, or signed out with the register as it was.
void expect_whole(const fs::path& data, bool& signed_in) {
  const std::unique_ptr<Account> account = Account::with_config(data, kService);
  const accounts::Known known = accounts::read_known(data);
  ASSERT_FALSE(known.accounts.empty()) << "the register was lost";
  EXPECT_EQ(known.accounts[0].id, "acct-0");
  EXPECT_EQ(known.accounts[0].pages, 3U);
  signed_in = account->current().has_value();
  if (signed_in) {
    EXPECT_EQ(account->current(), "acct-1");
    EXPECT_EQ(account->kept(), (Kept{"session-7", "ana@escola.pt", "pt-BR"}));
    EXPECT_EQ(known.current, "acct-1");
    ASSERT_EQ(known.accounts.size(), 2U);
    EXPECT_EQ(known.accounts[1].id, "acct-1");
    EXPECT_EQ(read_text(data / "accounts" / "acct-1" / "notebooks.sqlite3"), "main");
    EXPECT_FALSE(fs::exists(data / "notebooks.sqlite3"));
  } else {
    EXPECT_EQ(account->folder(), std::nullopt);
    EXPECT_EQ(account->kept(), Kept{});
    EXPECT_EQ(known.current, std::nullopt);
    EXPECT_EQ(known.accounts.size(), 1U);
    // Signing in now finishes the work, the store whole in the folder.
    ASSERT_TRUE(complete(*account));
    const fs::path folder = data / "accounts" / "acct-1";
    EXPECT_EQ(read_text(folder / "notebooks.sqlite3"), "main");
    EXPECT_EQ(read_text(folder / "notebooks.sqlite3-wal"), "wal");
    EXPECT_EQ(read_text(folder / "notebooks.sqlite3-shm"), "shm");
    EXPECT_FALSE(fs::exists(data / "notebooks.sqlite3"));
    EXPECT_EQ(accounts::read_known(data).current, "acct-1");
  }
}

TEST(AccountSignInKilled, IsSignedInWhollyOrSignedOut) {
  // How long one completion takes here, to spread the kills over it.
  std::chrono::microseconds took{0};
  for (int i = 0; i < 3; ++i) {
    TempDir scratch;
    used_device(scratch.path());
    const std::unique_ptr<Account> account = Account::with_config(scratch.path(), kService);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(complete(*account));
    took = std::max(took, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
  }
  std::mt19937 random(20261227);
  std::uniform_int_distribution<long> spread(0, 2 * took.count());
  int in = 0;
  int out = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    used_device(dir.path());
    // The first round is killed at once, the last long after the end.
    const std::chrono::microseconds delay{round == 0 ? 0 : round == kRounds - 1 ? 20 * took.count() : spread(random)};
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      complete_until_killed(dir.path(), report[1]);
    }
    ::close(report[1]);
    char ready = 0;
    pollfd wait{report[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10'000), 1);
    ASSERT_EQ(::read(report[0], &ready, 1), 1);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    bool signed_in = false;
    expect_whole(dir.path(), signed_in);
    (signed_in ? in : out) += 1;
  }
  std::cout << "[ killed   ] " << in << " rounds signed in, " << out << " signed out (a completion takes about "
            << took.count() << " us)\n";
  EXPECT_GT(in, 0);
  EXPECT_GT(out, 0);
}

}  // namespace
}  // namespace lumaro::account
