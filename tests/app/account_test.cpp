#include "app/account/account.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/account/accounts.hpp"
#include "app/copy/places.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::account {
namespace {

using lumaro::testing::read_text;
using lumaro::testing::write_text;

using testing::TempDir;
namespace fs = std::filesystem;

providers::Environment environment_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    const auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

std::optional<std::string> base_from(std::optional<std::string> value) {
  std::map<std::string, std::string> env;
  if (value) env["LUMARO_SERVICE_URL"] = *value;
  const auto config = Config::from_environment(environment_of(env));
  if (!config) return std::nullopt;
  return config->base;
}

unsigned mode_of(const fs::path& path) {
  struct stat entry {};
  ::stat(path.c_str(), &entry);
  return entry.st_mode & 07777;
}

TEST(AccountConfig, ReadsTheServiceAddressFromTheEnvironment) {
  EXPECT_EQ(base_from("  https://lumaro.example/api///  "), "https://lumaro.example/api");
  EXPECT_EQ(base_from(""), std::nullopt);
  EXPECT_EQ(base_from("   "), std::nullopt);
  EXPECT_EQ(base_from("///"), std::nullopt);
  // Unset: the build's default address, which is empty in this build.
  EXPECT_EQ(default_service_address(), "");
  EXPECT_EQ(base_from(std::nullopt), std::nullopt);
}

TEST(AccountConfig, RefusesAnAddressThatWouldCarryTheSessionInTheClear) {
  EXPECT_EQ(base_from("http://lumaro.example"), std::nullopt);
  EXPECT_EQ(base_from("ftp://lumaro.example"), std::nullopt);
  EXPECT_EQ(base_from("lumaro.example"), std::nullopt);
  EXPECT_EQ(base_from("http://127.0.0.1:8080/"), "http://127.0.0.1:8080");
  EXPECT_EQ(base_from("http://localhost:9"), "http://localhost:9");
  EXPECT_EQ(base_from("http://[::1]:9"), "http://[::1]:9");
  EXPECT_EQ(base_from("http://127.0.0.1.evil.example"), std::nullopt);
  EXPECT_EQ(base_from("http://localhost.evil.example"), std::nullopt);
}

// An address set but refused was silently replaced by the local store; the
// refusal is now said, in words the learner understands and without repeating
// the address (it may carry a password).
TEST(AccountConfig, SaysWhenTheServiceAddressIsRefused) {
  const struct {
    std::optional<std::string> value;
    bool refused;
  } cases[] = {
      {std::nullopt, false},
      {"", false},
      {"   ", false},
      {"https://lumaro.example", false},
      {"http://127.0.0.1:8080/", false},
      {"http://[::1]:9", false},
      {"http://lumaro.example", true},
      {"http://me:secret@lumaro.example/api", true},
      {"ftp://lumaro.example", true},
      {"http://localhost.evil.example", true},
      // The host is what follows a user part, wherever a ":" stands before it.
      {"http://localhost:1@lumaro.example/", true},
      {"http://127.0.0.1:x@lumaro.example", true},
      {"http://[::1]:x@lumaro.example", true},
      {"http://localhost@lumaro.example", true},
      {"http://localhost:8080/a@b", false},
      {"http://localhost?@lumaro.example", false},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> env;
    if (c.value) env["LUMARO_SERVICE_URL"] = *c.value;
    const auto said = refused_service_address(environment_of(env));
    EXPECT_EQ(said.has_value(), c.refused) << c.value.value_or("(unset)");
    if (said) {
      EXPECT_NE(said->find("not secure"), std::string::npos);
      EXPECT_NE(said->find("https://"), std::string::npos);
      EXPECT_EQ(said->find("secret"), std::string::npos);
      EXPECT_EQ(said->find("lumaro.example"), std::string::npos);
    }
  }
}

// The team's address and contact page go with the service address: each is
// kept only when it is one, and the account's status tells the contact screen.
TEST(AccountConfig, ReadsTheSupportAddressAndContactPageWithTheService) {
  const auto config = Config::from_environment(environment_of({{"LUMARO_SERVICE_URL", "https://lumaro.example"},
                                                               {"LUMARO_SUPPORT_ADDRESS", "  ajuda@lumaro.example "},
                                                               {"LUMARO_CONTACT_PAGE", "https://lumaro.example/contactos"}}));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->support, "ajuda@lumaro.example");
  EXPECT_EQ(config->contact_page, "https://lumaro.example/contactos");
  // Unset: the build's defaults, empty in this build.
  const auto bare = Config::from_environment(environment_of({{"LUMARO_SERVICE_URL", "https://lumaro.example"}}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->support, std::nullopt);
  EXPECT_EQ(bare->contact_page, std::nullopt);
  // Without a service there is nobody to write to.
  EXPECT_FALSE(Config::from_environment(environment_of({{"LUMARO_SUPPORT_ADDRESS", "ajuda@lumaro.example"}})));

  const struct {
    std::string text;
    bool address;
  } addresses[] = {{"a@b.pt", true},        {"a.b+c_d-e@escola.pt", true}, {"", false},           {"ajuda", false},
                   {"@lumaro.example", false}, {"ajuda@", false},           {"a@b@c", false},      {"a b@c.pt", false},
                   {"a@c.pt?subject=x", false}, {"a\n@c.pt", false}};
  for (const auto& c : addresses) EXPECT_EQ(support_address(c.text).has_value(), c.address) << c.text;
  const struct {
    std::string text;
    bool page;
  } pages[] = {{"https://lumaro.example/contactos", true}, {"http://127.0.0.1:9/c", true}, {"ftp://lumaro.example", false},
               {"javascript:alert(1)", false},              {"https://", false},            {"https://me@evil.example", false},
               {"https://lumaro.example/a b", false},       {"lumaro.example", false}};
  for (const auto& c : pages) EXPECT_EQ(contact_page_address(c.text).has_value(), c.page) << c.text;
}

TEST(AccountClient, TheStatusSaysWhereToWriteToTheTeam) {
  TempDir dir;
  const auto account = Account::with_config(
      dir.path(), Config{.base = "https://lumaro.example", .support = "ajuda@lumaro.example", .contact_page = "https://lumaro.example/c"});
  const json::Value status = account->status();
  EXPECT_EQ(status["support"], "ajuda@lumaro.example");
  EXPECT_EQ(status["contactPage"], "https://lumaro.example/c");
  EXPECT_EQ(status["service"], true);
  // Not set, or no service: the status names neither.
  for (const json::Value& none : {Account::with_config(dir.path() / "bare", Config{"https://lumaro.example"})->status(),
                                  Account::with_config(dir.path() / "none", std::nullopt)->status()}) {
    EXPECT_FALSE(none.contains("support"));
    EXPECT_FALSE(none.contains("contactPage"));
  }
}

TEST(AccountClient, WithoutSettingsTheDataFolderIsTheOpenFolder) {
  TempDir dir;
  write_text(dir / "account.json", R"({"session":"s","contact":null,"locale":"en"})");
  const auto account = Account::with_config(dir.path(), std::nullopt);
  EXPECT_EQ(account->folder(), dir.path());
  EXPECT_EQ(account->kept(), Kept{});  // account.json is not read without settings
  EXPECT_EQ(account->current(), std::nullopt);
  EXPECT_FALSE(account->remote());
  EXPECT_FALSE(account->signed_in());
}

TEST(AccountClient, WithSettingsAndNoCurrentAccountItIsSignedOut) {
  TempDir dir;
  write_text(dir / "notebooks.sqlite3", "store");
  const auto account = Account::with_config(dir.path(), Config{"https://lumaro.example"});
  EXPECT_EQ(account->folder(), std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "notebooks.sqlite3"));
}

TEST(AccountClient, ARegisterWhoseCurrentFolderIsMissingLeavesItSignedOut) {
  TempDir dir;
  write_text(dir / "accounts" / "known.json", R"({"current":"acc-1","accounts":[{"id":"acc-1"}]})");
  write_text(dir / "notebooks.sqlite3", "store");
  const auto account = Account::with_config(dir.path(), Config{"https://lumaro.example"});
  EXPECT_EQ(account->folder(), std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "notebooks.sqlite3"));
}

TEST(AccountClient, TheCurrentAccountAdoptsTheDeviceStore) {
  TempDir dir;
  write_text(dir / "accounts" / "known.json", R"({"current":"acc-1","accounts":[{"id":"acc-1","used":5}]})");
  fs::create_directories(dir / "accounts" / "acc-1");
  write_text(dir / "accounts" / "acc-1" / "account.json", R"({"session":"tok","contact":"a@b.c","locale":"pt-BR","x":1} )");
  write_text(dir / "notebooks.sqlite3", "store");
  write_text(dir / "notebooks.sqlite3-wal", "wal");
  const auto account = Account::with_config(dir.path(), Config{"https://lumaro.example"});
  const fs::path folder = dir / "accounts" / "acc-1";
  EXPECT_EQ(account->folder(), folder);
  EXPECT_EQ(account->current(), "acc-1");
  EXPECT_EQ(read_text(folder / "notebooks.sqlite3"), "store");
  EXPECT_EQ(read_text(folder / "notebooks.sqlite3-wal"), "wal");
  EXPECT_FALSE(fs::exists(dir / "notebooks.sqlite3"));
  EXPECT_TRUE(fs::exists(folder / "moved"));
  EXPECT_TRUE(fs::exists(folder / "carry-ask"));
  EXPECT_EQ(account->kept(), (Kept{"tok", "a@b.c", "pt-BR"}));
  EXPECT_TRUE(account->signed_in());
  // The switch is off until the service's construction turns it on.
  EXPECT_FALSE(account->remote());
  EXPECT_FALSE(account->carrying_due());
  account->set_notebooks_online(true);
  EXPECT_TRUE(account->carrying_due());
  // A whole mark, under the older name of carried.json, and its set-aside store.
  write_text(folder / "levado.json", R"({"keptAs":"notebooks.carried-20260101.sqlite3","keptUntil":4102444800})");
  write_text(folder / "notebooks.carried-20260101.sqlite3", "store");
  EXPECT_TRUE(account->remote());
  EXPECT_TRUE(fs::exists(folder / "carried.json"));
}

TEST(AccountKept, ReadsOnlyTheExactShape) {
  TempDir dir;
  const auto kept_of = [&](const std::string& text) {
    write_text(dir / "account.json", text);
    return read_kept(dir / "account.json");
  };
  EXPECT_EQ(kept_of(R"({"session":"s"})"), (Kept{"s", std::nullopt, std::nullopt}));
  EXPECT_EQ(kept_of(R"({"session":null,"contact":"c","locale":"en"}   )"), (Kept{std::nullopt, "c", "en"}));
  EXPECT_EQ(kept_of(R"({"session":5})"), std::nullopt);
  EXPECT_EQ(kept_of(R"({"session":"a","session":"b"})"), std::nullopt);
  EXPECT_EQ(kept_of(R"({"session":"a"} x)"), std::nullopt);
  EXPECT_EQ(kept_of(R"(["a",null,null])"), std::nullopt);
  EXPECT_EQ(read_kept(dir / "absent.json"), std::nullopt);
}

TEST(AccountKept, KeepWritesAccountJsonOwnerOnly) {
  TempDir dir;
  write_text(dir / "accounts" / "known.json", R"({"current":"acc-1","accounts":[{"id":"acc-1"}]})");
  fs::create_directories(dir / "accounts" / "acc-1");
  write_text(dir / "accounts" / "acc-1" / "account.json", R"({"session":"tok","extra":true})");
  const auto account = Account::with_config(dir.path(), Config{"https://lumaro.example"});
  ASSERT_TRUE(account->keep([](Kept& kept) { kept.locale = "en"; }).has_value());
  const fs::path file = dir / "accounts" / "acc-1" / "account.json";
  EXPECT_EQ(read_text(file), R"({"session":"tok","contact":null,"locale":"en"})");
  EXPECT_EQ(mode_of(file), 0600U);
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("account.json."), std::string::npos) << entry.path();

  account->keep_locale(json::Value::parse(R"({"locale":"pt-BR"})"));
  EXPECT_EQ(account->kept().locale, "pt-BR");
  account->keep_locale(json::Value::parse(R"({"locale":5})"));
  EXPECT_EQ(account->kept().locale, "pt-BR");
}

TEST(AccountKept, KeepWithoutAnOpenFolderStaysInMemory) {
  TempDir dir;
  const auto account = Account::with_config(dir.path(), Config{"https://lumaro.example"});
  ASSERT_TRUE(account->keep([](Kept& kept) { kept.contact = "x@y.z"; }).has_value());
  EXPECT_EQ(account->kept().contact, "x@y.z");
  EXPECT_FALSE(fs::exists(dir / "account.json"));
}

TEST(AccountHelpers, EmailAndTime) {
  EXPECT_EQ(email_of(json::Value::parse(R"({"to":"  a@b.c "})")), "a@b.c");
  for (const char* bad : {R"({"to":"@b.c"})", R"({"to":"a@"})", R"({"to":"a@b@c"})", R"({"to":"abc"})",
                          R"({"to":5})", R"({})"})
    EXPECT_EQ(email_of(json::Value::parse(bad)), std::nullopt) << bad;
  EXPECT_EQ(now(std::chrono::system_clock::time_point(std::chrono::seconds(42))), 42);
  EXPECT_EQ(now(std::chrono::system_clock::time_point(std::chrono::seconds(-1))), std::nullopt);
}

}  // namespace
}  // namespace lumaro::account

namespace lumaro::accounts {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(AccountFolders, FolderOfChecksTheId) {
  const fs::path data = "/data";
  EXPECT_EQ(folder_of(data, std::string(64, 'a')), data / "accounts" / std::string(64, 'a'));
  EXPECT_EQ(folder_of(data, "A-z_9"), data / "accounts" / "A-z_9");
  for (const std::string& bad : {std::string(), std::string(65, 'a'), std::string("a.b"), std::string("a/b"),
                                std::string(".."), std::string("ação")})
    EXPECT_EQ(folder_of(data, bad), std::nullopt) << bad;
}

TEST(AccountFolders, WritePrivateMakesThePrivateFolder) {
  TempDir dir;
  const fs::path file = dir / "accounts" / "acc" / "account.json";
  ASSERT_TRUE(write_private(file, "{}").has_value());
  struct stat entry {};
  ::stat(file.parent_path().c_str(), &entry);
  EXPECT_EQ(entry.st_mode & 07777, 0700U);
  ::stat(file.c_str(), &entry);
  EXPECT_EQ(entry.st_mode & 07777, 0600U);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(AccountFolders, ReadKnownIsAllOrNothing) {
  TempDir dir;
  const auto known_of = [&](const std::string& text) {
    fs::create_directories(dir / "accounts");
    std::ofstream(dir / "accounts" / "known.json") << text;
    return read_known(dir.path());
  };
  // The entries name account folders that are there.
  for (const char* id : {"a", "b"}) fs::create_directories(dir / "accounts" / id);
  const Known read = known_of(R"({"current":"a","accounts":[{"id":"a","pages":3,"more":1},{"id":"b","used":-2}],"x":0})");
  for (const char* id : {"a", "b"}) fs::remove_all(dir / "accounts" / id);
  EXPECT_EQ(read.current, "a");
  ASSERT_EQ(read.accounts.size(), 2U);
  EXPECT_EQ(read.accounts[0].pages, 3U);
  EXPECT_EQ(read.accounts[0].shown, "");
  EXPECT_EQ(read.accounts[1].used, -2);
  EXPECT_EQ(known_of(R"({"current":"a","accounts":[{"shown":"x"}]})"), Known{});
  EXPECT_EQ(known_of(R"({"current":"a","current":"b"})"), Known{});
  EXPECT_EQ(known_of(R"({"accounts":[{"id":"a","pages":-1}]})"), Known{});
  EXPECT_EQ(known_of("not json"), Known{});
}

TEST(AccountFolders, AdoptionFinishesAMoveCutShort) {
  TempDir dir;
  std::ofstream(dir / "notebooks.sqlite3") << "main";
  fs::create_directories(dir / "accounts" / "earlier");
  std::ofstream(dir / "accounts" / "earlier" / "moved");
  std::ofstream(dir / "accounts" / "earlier" / "notebooks.sqlite3-wal") << "wal";
  const auto adopted = adopt_store(dir.path(), dir / "accounts" / "later");
  ASSERT_TRUE(adopted.has_value());
  EXPECT_FALSE(*adopted);
  EXPECT_TRUE(fs::exists(dir / "accounts" / "earlier" / "notebooks.sqlite3"));
  EXPECT_FALSE(fs::exists(dir / "accounts" / "later"));
}

TEST(AccountFolders, AdoptionLeavesAStoreAlreadyInTheFolder) {
  TempDir dir;
  std::ofstream(dir / "notebooks.sqlite3") << "device";
  fs::create_directories(dir / "accounts" / "acc");
  std::ofstream(dir / "accounts" / "acc" / "notebooks.sqlite3") << "own";
  EXPECT_EQ(adopt_store(dir.path(), dir / "accounts" / "acc"), false);
  EXPECT_TRUE(fs::exists(dir / "notebooks.sqlite3"));
  EXPECT_FALSE(fs::exists(dir / "accounts" / "acc" / "moved"));
  EXPECT_EQ(adopt_store(dir / "nothing-here", dir / "accounts" / "acc"), false);
}

// A folder that cannot be flushed after the rename may bring the earlier
// bytes back at a power cut, or not: the write fails and puts them back.
TEST(AccountFolders, AWriteWhoseFolderCannotBeFlushedFails) {
  TempDir dir;
  const fs::path file = dir / "accounts" / "acc" / "copies.json";
  ASSERT_TRUE(write_private(file, "{}"));
  testing::FolderFlushes flushes;
  flushes.fail(file.parent_path());
  const app::Status written = write_private(file, R"({"last_made":1})");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "account_unavailable");
  EXPECT_EQ(written.error().message, "Permission denied (os error 13)");
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(testing::read_text(file), "{}");
  // A file that was not there is not there after it.
  EXPECT_FALSE(write_private(file.parent_path() / "moved", ""));
  EXPECT_FALSE(fs::exists(file.parent_path() / "moved"));
}

TEST(AccountFolders, FileFailuresCarryTheSystemText) {
  const auto failure = file_failure(13);
  EXPECT_EQ(failure.code, "account_unavailable");
  EXPECT_EQ(failure.message, "Permission denied (os error 13)");
}

}  // namespace
}  // namespace lumaro::accounts

namespace lumaro::account {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Under the common mask 022 every road that makes the data folder (and the
// missing folders above and below it) makes it owner-only.
TEST(AccountFolders, EveryRoadMakesTheDataFolderOwnerOnly) {
  struct Mask {
    mode_t before = ::umask(022);
    ~Mask() { ::umask(before); }
  } mask;
  TempDir dir;
  const fs::path home = dir / "home";
  const fs::path media = dir / "media";
  lumaro::testing::write_text(media / "eve" / "entries" / "one.mp3", "ID3");
  ::setenv("LUMARO_MEDIA_DIR", media.c_str(), 1);
  struct Unset {
    ~Unset() { ::unsetenv("LUMARO_MEDIA_DIR"); }
  } unset;

  struct Road {
    std::string name;
    std::function<void(const fs::path&)> take;
    std::vector<std::string> made;  // below the data folder
  };
  const std::vector<Road> roads = {
      {"sign-in with an online service",
       [](const fs::path& data) {
         const std::unique_ptr<Account> account = Account::with_config(data, Config{"http://127.0.0.1:9"});
         ASSERT_TRUE(account->complete_sign_in("ana@escola.pt", "session-7", std::nullopt, "acct-1"));
       },
       {"accounts", "accounts/acct-1"}},
      {"a voice clip signed out",
       [](const fs::path& data) {
         const std::unique_ptr<Account> account = Account::with_config(data, std::nullopt);
         ASSERT_TRUE(account->voice_clip("eve/entries/one.mp3", std::nullopt));
       },
       {"voice", "voice/eve", "voice/eve/entries"}},
      {"the register written", [](const fs::path& data) { ASSERT_TRUE(accounts::write_known(data, {})); },
       {"accounts"}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    fs::remove_all(home);
    const fs::path data = home / "share" / "lumaro";
    road.take(data);
    EXPECT_EQ(mode_of(home), 0700U);
    EXPECT_EQ(mode_of(home / "share"), 0700U);
    EXPECT_EQ(mode_of(data), 0700U);
    for (const std::string& below : road.made) EXPECT_EQ(mode_of(data / below), 0700U) << below;
  }
  // A folder that was there keeps its mode; the data folder itself is made owner-only.
  fs::create_directories(home / "share" / "lumaro");
  fs::permissions(home, fs::perms(0755));
  fs::permissions(home / "share" / "lumaro", fs::perms(0755));
  ASSERT_TRUE(accounts::private_folder(home / "share" / "lumaro"));
  EXPECT_EQ(mode_of(home), 0755U);
  EXPECT_EQ(mode_of(home / "share" / "lumaro"), 0700U);
}

// Every folder made on the way to a learner's file is flushed into its parent
// once made, and a store moved out of the data folder is flushed into both
// folders, so that what a power cut keeps holds each file under its folders.
TEST(AccountFolders, EveryFolderMadeAndEveryStoreMovedIsFlushed) {
  TempDir dir;
  struct Flush {
    std::string folder;  // below the test's folder
    std::string name;
    bool held = true;  // whether the folder held the name when it was flushed
  };
  struct Road {
    std::string name;
    std::function<void(const fs::path&)> take;
    std::vector<Flush> flushed;
  };
  const std::vector<Road> roads = {
      {"sign-in with an online service",
       [](const fs::path& data) {
         const std::unique_ptr<Account> account = Account::with_config(data, Config{"http://127.0.0.1:9"});
         ASSERT_TRUE(account->complete_sign_in("ana@escola.pt", "session-7", std::nullopt, "acct-1"));
       },
       {{"", "data"}, {"data", "accounts"}, {"data/accounts", "acct-1"}, {"data/accounts", "known.json"},
        {"data/accounts/acct-1", "account.json"}}},
      {"the register written", [](const fs::path& data) { ASSERT_TRUE(accounts::write_known(data, {})); },
       {{"", "data"}, {"data", "accounts"}, {"data/accounts", "known.json"}}},
      {"the device's store adopted",
       [](const fs::path& data) {
         write_text(data / "notebooks.sqlite3", "store");
         write_text(data / "notebooks.sqlite3-wal", "log");
         ASSERT_TRUE(accounts::adopt_store(data, data / "accounts" / "acct-1"));
       },
       {{"data", "accounts"},
        {"data/accounts", "acct-1"},
        {"data/accounts/acct-1", "notebooks.sqlite3"},
        {"data/accounts/acct-1", "notebooks.sqlite3-wal"},
        {"data", "notebooks.sqlite3", false},
        {"data", "notebooks.sqlite3-wal", false}}},
      {"a copy's folder made",
       [](const fs::path& data) {
         const app::Result<copy::MadeFolder> made = copy::made_folder_in(data / "copies");
         ASSERT_TRUE(made);
         write_text(data / "made", made->path().filename().string());
       },
       {{"data", "copies"}, {"data/copies", "lumaro-copias"}}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    fs::remove_all(dir / "data");
    testing::FolderFlushes flushes;
    road.take(dir / "data");
    std::vector<Flush> expected = road.flushed;
    if (fs::exists(dir / "data" / "made")) expected.push_back({"data/copies/lumaro-copias", read_text(dir / "data" / "made")});
    for (const Flush& flush : expected)
      EXPECT_TRUE(flushes.flushed_with(dir / flush.folder, flush.name, flush.held))
          << flush.folder << " " << (flush.held ? "with " : "without ") << flush.name;
  }
}

}  // namespace
}  // namespace lumaro::account

namespace lumaro::accounts {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The files beside `file` that keep a damaged one, with what each holds.
std::vector<std::string> kept_aside(const fs::path& file) {
  std::vector<std::string> held;
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-"))
      held.push_back(lumaro::testing::read_text(entry.path()));
  std::sort(held.begin(), held.end());
  return held;
}

// The move of a damaged file to its aside name reaches the disk: its folder
// is flushed once it holds the new name and no longer the old one.
TEST(AccountFolders, AFileSetAsideIsFlushedUnderItsNewName) {
  TempDir dir;
  const fs::path folder = dir / "accounts" / "acct-1";
  const fs::path copies = folder / "copies.json";
  lumaro::testing::write_text(copies, R"({"last_made":)");
  lumaro::testing::FolderFlushes flushes;
  ASSERT_TRUE(set_damaged_aside(copies));
  const std::vector<std::string> aside = kept_aside(copies);
  ASSERT_EQ(aside, (std::vector<std::string>{R"({"last_made":)"}));
  const auto moved = [&](const lumaro::testing::FolderFlushes::Seen& one) {
    return one.folder == fs::weakly_canonical(folder) && !one.names.contains("copies.json") &&
           std::ranges::any_of(one.names, [](const std::string& name) { return name.starts_with("copies.json.damaged-"); });
  };
  EXPECT_TRUE(std::ranges::any_of(flushes.seen(), moved));
  // A folder that cannot be flushed leaves the file aside all the same.
  lumaro::testing::write_text(copies, "[");
  flushes.fail(folder);
  EXPECT_TRUE(set_damaged_aside(copies));
  EXPECT_FALSE(fs::exists(copies));
  EXPECT_EQ(kept_aside(copies).size(), 2U);
}

// A window file found under its older name is answered under the current one
// only once the move is on the disk: its folder is flushed holding the new
// name and no longer the old one. A folder that cannot be flushed leaves the
// move made (the file means the same under either name).
TEST(AccountFolders, AWindowFileMovedFromItsOlderNameIsFlushedBeforeItIsAnswered) {
  const std::pair<std::string, std::string> files[] = {
      {"carry-ask", "levar-perguntar"}, {"carried.json", "levado.json"}, {"window.sqlite3", "janela.sqlite3"}};
  for (const bool failing : {false, true}) {
    for (const auto& [current, older] : files) {
      TempDir dir;
      const fs::path folder = dir / "accounts" / "acct-1";
      lumaro::testing::write_text(folder / older, "kept");
      lumaro::testing::FolderFlushes flushes;
      if (failing) flushes.fail(folder, EIO);
      EXPECT_EQ(window::named(folder, current), folder / current) << current;
      EXPECT_EQ(lumaro::testing::read_text(folder / current), "kept") << current;
      EXPECT_FALSE(fs::exists(folder / older)) << current;
      const auto moved = [&](const lumaro::testing::FolderFlushes::Seen& one) {
        return one.folder == fs::weakly_canonical(folder) && one.names.contains(current) && !one.names.contains(older);
      };
      EXPECT_TRUE(std::ranges::any_of(flushes.seen(), moved)) << current << (failing ? ", failing" : "");
    }
  }
  // Nothing moved, nothing flushed.
  TempDir dir;
  lumaro::testing::FolderFlushes flushes;
  EXPECT_EQ(window::named(dir.path(), "carried.json"), dir / "carried.json");
  EXPECT_TRUE(flushes.seen().empty());
}

TEST(AccountFolders, AKeptFileThatNoLongerReadsIsKeptAsideNotWrittenOver) {
  TempDir dir;
  const fs::path folder = dir / "accounts" / "acct-1";
  const fs::path readings = folder / "readings.json";
  // Damaged twice: each stays, and the links written after them are whole.
  for (const std::string& damaged : {std::string(R"({"7":"A","8")"), std::string(R"({"x":"A"})")}) {
    lumaro::testing::write_text(readings, damaged);
    ASSERT_TRUE(readings_link(folder, {9}, "B"));
    EXPECT_EQ(readings_read(folder), (std::map<std::int64_t, std::string>{{9, "B"}}));
  }
  EXPECT_EQ(kept_aside(readings), (std::vector<std::string>{R"({"7":"A","8")", R"({"x":"A"})"}));
  // A file that reads, even empty, is extended in place.
  lumaro::testing::write_text(readings, "{}");
  ASSERT_TRUE(readings_link(folder, {10}, "C"));
  EXPECT_EQ(kept_aside(readings).size(), 2U);

  // An emptied account file signs out and stays aside.
  lumaro::testing::write_text(dir / "accounts" / "known.json", R"({"current":"acct-1","accounts":[{"id":"acct-1"}]})");
  lumaro::testing::write_text(folder / "account.json", "");
  const auto account = account::Account::with_config(dir.path(), account::Config{"http://127.0.0.1:9"});
  EXPECT_EQ(account->kept(), account::Kept{});
  EXPECT_EQ(kept_aside(folder / "account.json"), (std::vector<std::string>{""}));
  EXPECT_FALSE(fs::exists(folder / "account.json"));
}

}  // namespace
}  // namespace lumaro::accounts

namespace lumaro::account {
namespace {

using lumaro::testing::write_text;
using testing::TempDir;
namespace fs = std::filesystem;

// The folder of voice clips is taken only when its name is well-formed UTF-8:
// the same reading every other text of the program gets, so a name with an
// overlong form, a surrogate or a byte past U+10FFFF is never read as a
// folder, while a well-formed name outside ASCII is.
TEST(AccountVoiceClips, TheMediaFolderIsReadOnlyWhenItsNameIsWellFormed) {
  struct Unset {
    ~Unset() { ::unsetenv("LUMARO_MEDIA_DIR"); }
  } unset;
  const std::vector<std::pair<std::string, bool>> names = {
      {"media-\xC3\xA1udio", true},    // "áudio"
      {"media-\xC0\xAF", false},        // an overlong "/"
      {"media-\xE0\x80\x80", false},    // an overlong NUL in three bytes
      {"media-\xED\xA0\x80", false},    // a surrogate
      {"media-\xF5\x80\x80\x80", false},  // past U+10FFFF
  };
  for (const auto& [name, served] : names) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path media = dir / name;
    write_text(media / "eve" / "entries" / "one.mp3", "ID3");
    ::setenv("LUMARO_MEDIA_DIR", media.c_str(), 1);
    const std::unique_ptr<Account> account = Account::with_config(dir / "data", std::nullopt);
    EXPECT_EQ(account->voice_clip("eve/entries/one.mp3", std::nullopt).has_value(), served);
  }
}

}  // namespace
}  // namespace lumaro::account
