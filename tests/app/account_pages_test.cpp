// The open account's count of marked pages in the device's register of
// accounts: when it is written, which entry takes it, and the service keeping
// it after each listing of page markings. No outside service is reached: the
// address is set only so that account folders are used.
#include <gtest/gtest.h>

#include <fstream>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/support/guarded.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::account::pages_test {
namespace {

using lumaro::testing::read_text;
using lumaro::testing::write_text;

namespace fs = std::filesystem;

constexpr std::string_view kAddress = "https://service.invalid";

// A device where acc-1 signed in: its folder exists and the register names it current.
void signed_in_device(const fs::path& data, const std::string& register_text) {
  fs::create_directories(data / "accounts" / "acc-1");
  write_text(data / "accounts" / "known.json", register_text);
}

// The register lists each account folder once: of two entries of the open
// account the first takes the count, and the second is not kept.
TEST(AccountPages, TheOpenAccountsFirstEntryTakesTheCount) {
  lumaro::testing::TempDir dir;
  signed_in_device(dir.path(), R"({"current":"acc-1","accounts":[{"id":"acc-2","pages":4},)"
                               R"({"id":"acc-1","used":9},{"id":"acc-1","pages":1}]})");
  fs::create_directories(dir / "accounts" / "acc-2");
  const auto account = Account::with_config(dir.path(), Config{std::string(kAddress)});
  ASSERT_EQ(account->current(), "acc-1");
  account->note_pages(7);
  const accounts::Known known = accounts::read_known(dir.path());
  ASSERT_EQ(known.accounts.size(), 2U);
  EXPECT_EQ(known.accounts[0].id, "acc-2");
  EXPECT_EQ(known.accounts[0].pages, 4U);
  EXPECT_EQ(known.accounts[1].id, "acc-1");
  EXPECT_EQ(known.accounts[1].pages, 7U);
  EXPECT_EQ(known.accounts[1].used, 9);
  EXPECT_EQ(known.current, "acc-1");
  account->note_pages(0);
  EXPECT_EQ(accounts::read_known(dir.path()).accounts[1].pages, 0U);
}

TEST(AccountPages, NothingIsWrittenWithoutAnOpenAccountOrItsEntry) {
  // Spacing and a member the register does not know: any write would change them.
  const std::string untouched = R"({"current":"acc-1", "accounts":[{"id":"acc-2","pages":4}], "x":1})";
  struct Case {
    std::string name;
    std::optional<Config> config;
    bool folder;
  };
  for (const Case& c : {Case{"no service address", std::nullopt, true},
                        Case{"the current account's folder is missing", Config{std::string(kAddress)}, false},
                        Case{"the open account has no entry", Config{std::string(kAddress)}, true}}) {
    SCOPED_TRACE(c.name);
    lumaro::testing::TempDir dir;
    write_text(dir / "accounts" / "known.json", untouched);
    if (c.folder) fs::create_directories(dir / "accounts" / "acc-1");
    const auto account = Account::with_config(dir.path(), c.config);
    account->note_pages(3);
    EXPECT_EQ(read_text(dir / "accounts" / "known.json"), untouched);
  }
}

// ---- through the service ----

std::string create(lumaro::testing::ServiceFixture& fixture, const std::string& command) {
  json::Value args = json::Value::object();
  args["commandId"] = command;
  args["title"] = "Pages";
  auto created = fixture.run("create_notebook", args);
  EXPECT_TRUE(created.has_value()) << (created ? "" : created.error().code);
  return created ? (*created)["notebook"]["id"].get<std::string>() : std::string();
}

TEST(AccountPages, ListingPageMarkingsKeepsTheCountWithTheAccount) {
  lumaro::testing::ServiceFixture fixture({{"LUMARO_SERVICE_URL", std::string(kAddress)}});
  signed_in_device(fixture.data(), R"({"current":"acc-1","accounts":[{"id":"acc-1","pages":9}]})");
  const auto pages = [&] { return accounts::read_known(fixture.data()).accounts.at(0).pages; };

  // An empty store lists no page: the count is 0, not left as it was.
  auto listed = fixture.run("list_page_markings", json::Value::object());
  ASSERT_TRUE(listed.has_value()) << listed.error().code << " " << listed.error().message;
  EXPECT_EQ(*listed, json::Value::array());
  EXPECT_EQ(pages(), 0U);

  const std::string first = create(fixture, "create-1");
  const std::string second = create(fixture, "create-2");
  create(fixture, "create-3");  // no page: not listed
  {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard.has_value());
    store::testing_support::add_page(**guard, first, 1);
    store::testing_support::add_page(**guard, first, 2);
    store::testing_support::add_page(**guard, second, 3);
  }
  listed = fixture.run("list_page_markings", json::Value::object());
  ASSERT_TRUE(listed.has_value());
  ASSERT_TRUE(listed->is_array());
  EXPECT_EQ(listed->size(), 2U);
  EXPECT_EQ(pages(), 2U);
  // The store lives in the account's folder.
  EXPECT_TRUE(fs::exists(fixture.data() / "accounts" / "acc-1" / "notebooks.sqlite3"));

  // A listing that fails keeps the count it had.
  lumaro::testing::fail_holding([&] { return fixture.service().store(); });
  listed = fixture.run("list_page_markings", json::Value::object());
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error().code, "storage_unavailable");
  EXPECT_EQ(pages(), 2U);
}

}  // namespace
}  // namespace lumaro::account::pages_test
