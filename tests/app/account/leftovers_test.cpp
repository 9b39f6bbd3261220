// What a killed process leaves half written in the folder of the store it had
// open (the temporary files of the account files, the session among them, and
// the copy a carry was sending with its journal) goes when the next process
// opens that store; everything else in the folder stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/account/voice_clips.hpp"
#include "tests/support/held_child.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/spawn_self.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::leftovers_test {
namespace {

namespace fs = std::filesystem;
using lumaro::testing::write_text;

const std::vector<std::string> kLeftovers = {
    "account.json.Ab3dE9", "local.json.zz0099", "readings.json.QwErTy", "copies.json.a1b2c3", "carried.json.XyZ123",
    "carry-ask.000000",    "carry.sqlite3",     "carry.sqlite3-journal", "carry.sqlite3-wal"};
// Near misses of those names, and the folder's own files.
const std::vector<std::string> kKept = {"account.json.Ab3dE", "account.json.Ab3dE9x", "notes.json.Ab3dE9", "local.json",
                                        "account.json.Ab-dE9", "carry.sqlite3.keep"};

TEST(Leftovers, GoWhenTheStoreOfTheirFolderOpens) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> environment;
    std::string folder;  // below the data folder
  };
  const std::vector<Case> cases = {
      {"an account of the online service", {{"LUMARO_SERVICE_URL", "http://127.0.0.1:9"}}, "accounts/acct-1"},
      {"this device alone", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::testing::ServiceFixture fixture(c.environment);
    const fs::path folder = fixture.data() / c.folder;
    if (!c.folder.empty())
      write_text(fixture.data() / "accounts" / "known.json", R"({"current":"acct-1","accounts":[{"id":"acct-1"}]})");
    // Without a session: the commands run on this device's store.
    write_text(folder / "account.json", R"({"session":null,"contact":null,"locale":null})");
    for (const std::string& name : kLeftovers) write_text(folder / name, R"({"session":"session-7"})");
    for (const std::string& name : kKept) write_text(folder / name, "{}");
    ASSERT_TRUE(fixture.run("list_notebooks", json::Value::object()).has_value());
    for (const std::string& name : kLeftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const std::string& name : kKept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(folder / "account.json"));
  }
}

// With the online service the data folder holds no open store, yet account
// files were written there (a device used before without the service, whose
// account.json a sign-in then removes): what killed writes left there goes at
// the next start, signed in or not.
TEST(Leftovers, InTheDataFolderGoAtTheNextStartWithTheService) {
  for (const bool signed_in : {true, false}) {
    SCOPED_TRACE(signed_in ? "signed in" : "signed out");
    lumaro::testing::TempDir dir;
    const fs::path data = dir / "data";
    if (signed_in) {
      write_text(data / "accounts" / "known.json", R"({"current":"acct-1","accounts":[{"id":"acct-1"}]})");
      write_text(data / "accounts" / "acct-1" / "account.json", R"({"session":"session-7","contact":null,"locale":null})");
    }
    for (const std::string& name : kLeftovers) write_text(data / name, R"({"session":"session-7"})");
    for (const std::string& name : kKept) write_text(data / name, "{}");
    const std::unique_ptr<account::Account> account =
        account::Account::with_config(data, account::Config{"http://127.0.0.1:9"});
    EXPECT_EQ(account->current().has_value(), signed_in);
    for (const std::string& name : kLeftovers) {
      if (name.find(".json.") != std::string::npos || name.starts_with("carry-ask.")) {
        EXPECT_FALSE(fs::exists(data / name)) << name;
      }
    }
    for (const std::string& name : kKept) EXPECT_TRUE(fs::exists(data / name)) << name;
  }
}

// A write of the register or of an account file in a child, stopped once its
// temporary file is made and held; skipped unless a test below started it.
TEST(Leftovers, Child) {
  const char* mode = std::getenv("LUMARO_LEFT_MODE");
  const char* data = std::getenv("LUMARO_LEFT_DATA");
  const char* mark = std::getenv("LUMARO_LEFT_MARK");
  if (mode == nullptr || data == nullptr || mark == nullptr) GTEST_SKIP() << "run by the kill test only";
  lumaro::testing::stop_at_first_held(mark);
  if (std::string(mode) == "known") {
    accounts::Known known;
    known.current = "acct-1";
    ASSERT_TRUE(accounts::write_known(data, known));
  } else if (std::string(mode) == "voice") {
    voice_clips::keep(fs::path(data) / "voice" / "eve" / "lessons" / "intro.mp3", "ID3 the clip", "intro");
  } else {
    // The store's move into an account folder begins with its marker.
    ASSERT_TRUE(accounts::adopt_store(data, fs::path(data) / "accounts" / "acct-2"));
  }
}

// What killed writes left in the register's folder and in an account folder
// (not the folder of the store being opened) goes at the next start or the
// next write into that folder; what a running writer holds stays.
TEST(Leftovers, OfKilledWritesOfTheAccountsGoAtTheNextStartOrWrite) {
  lumaro::testing::TempDir dir;
  const fs::path data = dir / "data";
  write_text(data / "notebooks.sqlite3", "the device's store");
  const auto stopped = [&](const std::string& mode, const std::string& name) {
    return std::make_unique<lumaro::testing::HeldChild>(lumaro::testing::spawn_self(
        "Leftovers.Child", {"LUMARO_LEFT_MODE=" + mode, "LUMARO_LEFT_DATA=" + data.string(),
                            "LUMARO_LEFT_MARK=" + (dir / (name + ".mark")).string()}));
  };
  auto running = stopped("known", "running");
  const std::optional<fs::path> writing = running->held(dir / "running.mark");
  ASSERT_TRUE(writing);
  std::vector<fs::path> left;
  for (const auto& [mode, name] : std::vector<std::pair<std::string, std::string>>{{"known", "known"}, {"moved", "moved"}}) {
    auto killed = stopped(mode, name);
    const std::optional<fs::path> held = killed->held(dir / (name + ".mark"));
    ASSERT_TRUE(held) << name;
    killed->kill();
    left.push_back(*held);
  }
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].parent_path(), data / "accounts");
  EXPECT_TRUE(left[0].filename().string().starts_with("known.json.")) << left[0];
  EXPECT_EQ(left[1].parent_path(), data / "accounts" / "acct-2");
  EXPECT_TRUE(left[1].filename().string().starts_with("moved.")) << left[1];
  for (const fs::path& path : left) ASSERT_TRUE(fs::exists(path)) << path;
  ASSERT_TRUE(fs::exists(*writing));

  // The next start.
  (void)account::Account::with_config(data, account::Config{"http://127.0.0.1:9"});
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(*writing));
  // The next write into the register's folder, once its writer is gone.
  running->kill();
  ASSERT_TRUE(accounts::write_known(data, {}));
  EXPECT_FALSE(fs::exists(*writing));
  EXPECT_TRUE(fs::exists(data / "notebooks.sqlite3"));
}

// What a write of a voice clip killed midway left beside the clip goes with
// the next clip kept in that folder, and at the next start wherever it is
// under "voice"; files of other names there stay.
TEST(Leftovers, OfKilledWritesOfVoiceClipsGoWithTheNextClipOrStart) {
  lumaro::testing::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path lessons = data / "voice" / "eve" / "lessons";
  const std::vector<std::string> near = {"intro.mp3.abc12", "notes.txt.abc123", ".intro.mp3.abc123", "intro.mp3"};
  for (const std::string& name : near) write_text(lessons / name, "the learner's");
  const auto killed_writing = [&](const std::string& name) {
    lumaro::testing::HeldChild child(lumaro::testing::spawn_self(
        "Leftovers.Child", {"LUMARO_LEFT_MODE=voice", "LUMARO_LEFT_DATA=" + data.string(),
                            "LUMARO_LEFT_MARK=" + (dir / (name + ".mark")).string()}));
    const std::optional<fs::path> held = child.held(dir / (name + ".mark"));
    child.kill();
    return held;
  };
  const std::optional<fs::path> left = killed_writing("first");
  ASSERT_TRUE(left);
  EXPECT_EQ(left->parent_path(), lessons);
  EXPECT_TRUE(left->filename().string().starts_with("intro.mp3.")) << *left;
  ASSERT_TRUE(fs::exists(*left));

  // The next clip kept in the folder.
  voice_clips::keep(lessons / "outro.mp3", "ID3 another clip", "outro");
  EXPECT_FALSE(fs::exists(*left));
  EXPECT_TRUE(fs::exists(lessons / "outro.mp3"));
  for (const std::string& name : near) EXPECT_TRUE(fs::exists(lessons / name)) << name;

  // The next start.
  const std::optional<fs::path> again = killed_writing("second");
  ASSERT_TRUE(again);
  ASSERT_TRUE(fs::exists(*again));
  (void)account::Account::with_config(data, std::nullopt);
  EXPECT_FALSE(fs::exists(*again));
  for (const std::string& name : near) EXPECT_TRUE(fs::exists(lessons / name)) << name;
}

// While an account's store is open, the data folder's own store is not, yet
// the copies a killed carry was sending from it and their journals go at
// every start.
TEST(Leftovers, OfCarriesInTheDataFolderGoAtTheNextStartWhileSignedIn) {
  lumaro::testing::ServiceFixture fixture(std::map<std::string, std::string>{{"LUMARO_SERVICE_URL", "http://127.0.0.1:9"}});
  const fs::path data = fixture.data();
  write_text(data / "accounts" / "known.json", R"({"current":"acct-1","accounts":[{"id":"acct-1"}]})");
  write_text(data / "accounts" / "acct-1" / "account.json", R"({"session":"session-7","contact":null,"locale":null})");
  const std::vector<std::string> left = {"carry.sqlite3", "carry.sqlite3-journal", "carry.sqlite3-wal",
                                         "levar.sqlite3", "levar.sqlite3-wal"};
  for (const std::string& name : left) write_text(data / name, "a copy cut short");
  write_text(data / "carry.sqlite3.keep", "{}");
  const service::Answer status = fixture.run("account_status", json::Value::object());
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["signedIn"], true);
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(data / name)) << name;
  EXPECT_TRUE(fs::exists(data / "carry.sqlite3.keep"));
  EXPECT_TRUE(fs::exists(data / "accounts" / "acct-1" / "notebooks.sqlite3"));
}

}  // namespace
}  // namespace lumaro::leftovers_test
