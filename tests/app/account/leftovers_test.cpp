// What a killed process leaves half written in the folder of the store it had
// open (the temporary files of the account files, the session among them, and
// the copy a carry was sending with its journal) goes when the next process
// opens that store; everything else in the folder stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/service_fixture.hpp"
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

}  // namespace
}  // namespace lumaro::leftovers_test
