// Signing in by an e-mailed code against the fake account service on
// 127.0.0.1: the device settles into the account's private folder (its store
// moved in, owner-only files, the register entry), the account commands, the
// sessions the service ends, every outcome answered as a refusal word, and the
// list and forgetting of the accounts known on this device (through the
// application service too: damaged carry marks and a damaged register).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/base/connection.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "tests/support/fake_accounts.hpp"
#include "tests/support/mounted_disk.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::account {
namespace {

using lumaro::testing::read_text;
using lumaro::testing::write_text;

namespace fs = std::filesystem;
using lumaro::testing::FakeAccounts;
using lumaro::testing::TempDir;

unsigned mode_of(const fs::path& path) {
  struct stat entry {};
  ::stat(path.c_str(), &entry);
  return entry.st_mode & 07777;
}

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class AccountSignIn : public ::testing::Test {
 protected:
  fs::path data() const { return dir_.path() / "data"; }
  fs::path folder(const std::string& id) const { return data() / "accounts" / id; }
  std::unique_ptr<Account> client() { return Account::with_config(data(), Config{fake_.base()}); }
  json::Value run(Account& account, std::string_view name, std::string_view args) {
    app::Result<json::Value> answer = account.command(name, parsed(args));
    if (!answer) {
      ADD_FAILURE() << name << " failed: " << answer.error().code << " " << answer.error().message;
      return nullptr;
    }
    return *answer;
  }
  // Sends a code to `to` and signs in with it.
  json::Value sign_in(Account& account, const std::string& to) {
    EXPECT_EQ(run(account, "account_send_code", R"({"to":")" + to + "\"}"), parsed(R"({"ok":true})"));
    return run(account, "account_sign_in", R"({"to":")" + to + R"(","code":"246810","deviceName":"Portátil"})");
  }
  json::Value known() { return parsed(read_text(data() / "accounts" / "known.json")); }

  TempDir dir_;
  FakeAccounts fake_;
};

TEST_F(AccountSignIn, SettlesIntoThePrivateFolderWithTheDeviceStore) {
  write_text(data() / "notebooks.sqlite3", "store");
  write_text(data() / "notebooks.sqlite3-wal", "wal");
  write_text(data() / "account.json", R"({"session":null,"contact":null,"locale":"pt-PT"})");
  const std::unique_ptr<Account> account = client();
  EXPECT_EQ(account->folder(), std::nullopt);
  EXPECT_EQ(account->status(),
            parsed(R"({"account":null,"locale":null,"service":true,"shown":null,"signedIn":false})"));

  EXPECT_EQ(run(*account, "account_send_code", R"({"to":"  ana@escola.pt ","locale":" pt-BR "})"),
            parsed(R"({"ok":true})"));
  const auto code = fake_.last("/v1/codes");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->body, R"({"locale":"pt-BR","to":"ana@escola.pt"})");
  EXPECT_EQ(code->header("Authorization"), "<none>");
  EXPECT_EQ(code->header("lumaro-version"), "0.1.7");

  const json::Value signed_in = run(*account, "account_sign_in",
                                    R"({"to":"ana@escola.pt","code":" 246810","deviceName":"Portátil",)"
                                    R"("letGo":5,"zone":"Europe/Lisbon","locale":"pt PT"})");
  // The code is sent as the page gave it: untrimmed, so the fake refuses it.
  EXPECT_EQ(signed_in, parsed(R"({"ok":false,"refused":"code"})"));
  const auto refused = fake_.last("/v1/sessions");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->body,
            R"({"code":" 246810","device_name":"Portátil","to":"ana@escola.pt","zone":"Europe/Lisbon"})");
  EXPECT_FALSE(fs::exists(data() / "accounts"));

  EXPECT_EQ(run(*account, "account_sign_in", R"({"to":"ana@escola.pt","code":"246810","letGo":"dev9"})"),
            parsed(R"({"ok":true,"account":{"id":"acct-1","email":"ana@escola.pt","locale":"pt-PT"}})"));
  EXPECT_EQ(fake_.last("/v1/sessions")->body, R"({"code":"246810","device_name":"","let_go":"dev9","to":"ana@escola.pt"})");

  const fs::path acct = folder("acct-1");
  EXPECT_EQ(account->folder(), acct);
  EXPECT_EQ(account->current(), "acct-1");
  EXPECT_EQ(mode_of(data() / "accounts"), 0700U);
  EXPECT_EQ(mode_of(acct), 0700U);
  EXPECT_EQ(mode_of(acct / "account.json"), 0600U);
  EXPECT_EQ(mode_of(data() / "accounts" / "known.json"), 0600U);
  EXPECT_EQ(read_text(acct / "account.json"), R"({"session":"session-1","contact":"ana@escola.pt","locale":"pt-PT"})");
  EXPECT_EQ(names_in(acct), (std::set<std::string>{"account.json", "carry-ask", "moved", "notebooks.sqlite3",
                                                   "notebooks.sqlite3-wal"}));
  EXPECT_EQ(read_text(acct / "notebooks.sqlite3"), "store");
  EXPECT_EQ(names_in(data()), (std::set<std::string>{"accounts"}));  // the data folder's account.json is gone
  const json::Value register_ = known();
  EXPECT_EQ(register_["current"], "acct-1");
  ASSERT_EQ(register_["accounts"].size(), 1U);
  const json::Value entry = register_["accounts"][0];
  EXPECT_EQ(entry["shown"], "ana\u2022\u2022\u2022@escola.pt");
  EXPECT_EQ(entry["digest"], accounts::contact_digest("ana@escola.pt"));
  EXPECT_TRUE(entry["pages"].is_null());
  EXPECT_GT(entry["used"].get<std::int64_t>(), 1'700'000'000);
  EXPECT_EQ(account->status(), parsed(R"({"account":"acct-1","locale":"pt-PT","service":true,)"
                                      R"("shown":"ana\u2022\u2022\u2022@escola.pt","signedIn":true})"));

  // The view and the language: the kept locale follows the service.
  EXPECT_EQ(run(*account, "account_locale", R"({"locale":"pt BR"})"), parsed(R"({"ok":false,"refused":"locale"})"));
  EXPECT_EQ(run(*account, "account_locale", "{\"locale\":\"" + std::string(65, 'a') + "\"}"),
            parsed(R"({"ok":false,"refused":"locale"})"));
  EXPECT_EQ(run(*account, "account_locale", R"({"locale":" en-GB "})"), parsed(R"({"ok":true})"));
  EXPECT_EQ(fake_.last("/v1/account/locale")->body, R"({"locale":"en-GB"})");
  EXPECT_EQ(fake_.last("/v1/account/locale")->header("Authorization"), "Bearer session-1");
  EXPECT_EQ(account->kept().locale, "en-GB");
  fake_.next("/v1/account/locale", {.status = 200, .body = "{}"});
  EXPECT_EQ(run(*account, "account_locale", R"({"locale":"fr"})"), parsed(R"({"ok":true})"));
  fake_.next("/v1/account/locale", {.status = 202});
  EXPECT_EQ(run(*account, "account_locale", R"({"locale":"de"})"), parsed(R"({"ok":false,"refused":"refused"})"));
  EXPECT_EQ(account->kept().locale, "fr");
  // The view brings the service's language back (the fake never took "fr").
  EXPECT_EQ(run(*account, "account_view", R"({"any":1})"),
            parsed(R"({"ok":true,"account":{"id":"acct-1","email":"ana@escola.pt","locale":"en-GB","devices":["dev1"]}})"));
  EXPECT_EQ(read_text(acct / "account.json"), R"({"session":"session-1","contact":"ana@escola.pt","locale":"en-GB"})");

  // A new e-mail address: asked, then confirmed; the register shows it.
  EXPECT_EQ(run(*account, "account_email", R"({"to":"a@b@c.pt"})"), parsed(R"({"ok":false,"refused":"contact"})"));
  EXPECT_EQ(run(*account, "account_email", R"({"to":" nova@escola.pt "})"), parsed(R"({"ok":true,"sent":true})"));
  EXPECT_EQ(run(*account, "account_email_confirm", R"({"to":"nova@escola.pt","code":"111"})"),
            parsed(R"({"ok":false,"refused":"code"})"));
  EXPECT_EQ(account->kept().contact, "ana@escola.pt");
  EXPECT_EQ(run(*account, "account_email_confirm", R"({"to":"nova@escola.pt","code":" 246810 "})"),
            parsed(R"({"ok":true,"email":"nova@escola.pt"})"));
  EXPECT_EQ(account->kept().contact, "nova@escola.pt");
  EXPECT_EQ(known()["accounts"][0]["shown"], "nov\u2022\u2022\u2022@escola.pt");
  EXPECT_EQ(known()["accounts"][0]["digest"], accounts::contact_digest("ana@escola.pt"));

  // Signing out forgets the session on this device, kept contact and all.
  EXPECT_EQ(run(*account, "account_sign_out", "{}"), parsed(R"({"ok":true})"));
  EXPECT_EQ(fake_.live_sessions(), 0U);
  EXPECT_EQ(account->folder(), std::nullopt);
  EXPECT_EQ(account->kept(), Kept{});
  EXPECT_TRUE(known()["current"].is_null());
  EXPECT_EQ(read_text(acct / "account.json"), R"({"session":null,"contact":"nova@escola.pt","locale":"en-GB"})");

  // Signing in again by the known account's kept address: the entry is
  // refreshed, its page count kept.
  json::Value counted = known();
  counted["accounts"][0]["pages"] = 4;
  write_text(data() / "accounts" / "known.json", json::write(counted));
  EXPECT_EQ(run(*account, "account_send_code", R"({"account":"acct-1"})"), parsed(R"({"ok":true})"));
  EXPECT_EQ(fake_.last("/v1/codes")->body, R"({"to":"nova@escola.pt"})");
  EXPECT_EQ(run(*account, "account_sign_in", R"({"account":"acct-1","code":"246810"})")["ok"], true);
  EXPECT_EQ(account->current(), "acct-1");
  EXPECT_EQ(known()["accounts"].size(), 1U);
  EXPECT_EQ(known()["accounts"][0]["pages"], 4);
  EXPECT_EQ(known()["accounts"][0]["digest"], accounts::contact_digest("nova@escola.pt"));

  // A client built afresh opens the current account again.
  const std::unique_ptr<Account> again = client();
  EXPECT_EQ(again->current(), "acct-1");
  EXPECT_EQ(again->kept().session, "session-2");
}

TEST_F(AccountSignIn, SessionsTheServiceEnds) {
  struct Case {
    int status;
    std::string error;
    bool ends;
  };
  const Case cases[] = {{401, "session", true}, {401, "device_let_go", true}, {403, "closed", true},
                        {401, "expired", false}, {403, "session", false}};
  const std::unique_ptr<Account> account = client();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.error);
    if (!account->kept().session) {
      ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
    }
    if (c.ends)
      fake_.end_sessions(c.status, c.error);
    else
      fake_.next("/v1/account", {.status = c.status, .body = json::write(json::Value{{"error", c.error}})});
    EXPECT_EQ(run(*account, "account_view", "{}"), (json::Value{{"ok", false}, {"refused", c.error}}));
    EXPECT_EQ(account->kept().session.has_value(), !c.ends);
    EXPECT_EQ(account->current().has_value(), !c.ends);
    EXPECT_EQ(known()["current"].is_null(), c.ends);
    if (c.ends) {
      EXPECT_EQ(parsed(read_text(folder("acct-1") / "account.json"))["session"], nullptr);
    }
  }

  // Letting this very device go: the service then ends its session.
  ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
  EXPECT_EQ(run(*account, "account_let_go", R"({"device":"a-b"})"), parsed(R"({"ok":false,"refused":"device"})"));
  EXPECT_EQ(run(*account, "account_let_go", R"({"device":7})"), parsed(R"({"ok":false,"refused":"device"})"));
  EXPECT_EQ(run(*account, "account_let_go", R"({"device":"devX"})"), parsed(R"({"ok":false,"refused":"device"})"));
  // (earlier sessions the fake never heard the end of are listed first)
  const std::string device = run(*account, "account_view", "{}")["account"]["devices"].back();
  EXPECT_EQ(run(*account, "account_let_go", R"({"device":")" + device + "\"}"), parsed(R"({"ok":true})"));
  EXPECT_EQ(fake_.last("/v1/devices/" + device)->method, "DELETE");
  EXPECT_EQ(run(*account, "account_email", R"({"to":"x@y.pt"})"), parsed(R"({"ok":false,"refused":"device_let_go"})"));
  EXPECT_FALSE(account->kept().session);

  // A sign-in while signed in drops the session first: a refused code leaves
  // the device signed out.
  ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
  EXPECT_EQ(run(*account, "account_sign_in", R"({"to":"ana@escola.pt","code":"000000"})"),
            parsed(R"({"ok":false,"refused":"code"})"));
  EXPECT_EQ(account->folder(), std::nullopt);
  EXPECT_TRUE(known()["current"].is_null());
}

TEST_F(AccountSignIn, EveryOutcomeIsAnAnswer) {
  const std::unique_ptr<Account> account = client();
  ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
  struct Case {
    std::string name;
    FakeAccounts::Reply reply;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"404 without a body", {.status = 404}, R"({"ok":false,"refused":"refused"})"},
      {"502 without a body", {.status = 502}, R"({"ok":false,"refused":"service"})"},
      {"an error word with more fields", {.status = 429, .body = R"({"error":"wait","until":5,"ok":"x"})"},
       R"({"ok":"x","refused":"wait","until":5})"},
      {"an empty error word", {.status = 500, .body = R"({"error":""})"}, R"({"ok":false,"refused":""})"},
      {"a body that is no JSON", {.status = 200, .body = "<html>", .type = "text/html"},
       R"({"ok":true,"account":null})"},
      {"a body that breaks off", {.status = 200, .body = R"({"id":"acct-1","email":"ana@escola.pt"})", .broken = true},
       R"({"ok":true,"account":null})"},
      {"a slow answer", {.status = 200, .body = R"({"id":"acct-1"})", .pause = std::chrono::milliseconds(300)},
       R"({"ok":true,"account":{"id":"acct-1"}})"},
  };
  for (const Case& c : cases) {
    fake_.next("/v1/account", c.reply);
    EXPECT_EQ(run(*account, "account_view", "{}"), parsed(c.answer)) << c.name;
  }
  EXPECT_EQ(account->kept().session, "session-1");
  // An answer slower than the request's time-out is no answer.
  fake_.next("/v1/account", {.status = 200, .body = "{}", .pause = std::chrono::milliseconds(2500)});
  EXPECT_EQ(Account::not_done(account->call_for(std::chrono::seconds(1), "GET", "/v1/account", std::nullopt, true)),
            parsed(R"({"ok":false,"refused":"offline"})"));

  // Asking: a 2xx answer's fields join {"ok": true}; an array adds nothing.
  fake_.next("/v1/account/email", {.status = 202, .body = R"([1,2])"});
  EXPECT_EQ(run(*account, "account_email", R"({"to":"x@y.pt"})"), parsed(R"({"ok":true})"));
  fake_.next("/v1/account/email", {.status = 204});
  EXPECT_EQ(run(*account, "account_email", R"({"to":"x@y.pt"})"), parsed(R"({"ok":true})"));
  // A code is sent only on 204; the service's word travels otherwise.
  fake_.next("/v1/codes", {.status = 200, .body = "{}"});
  EXPECT_EQ(run(*account, "account_send_code", R"({"to":"x@y.pt"})"), parsed(R"({"ok":false,"refused":"refused"})"));
  fake_.next("/v1/codes", {.status = 429, .body = R"({"error":"wait","seconds":30})"});
  EXPECT_EQ(run(*account, "account_send_code", R"({"to":"x@y.pt"})"),
            parsed(R"({"ok":false,"refused":"wait","seconds":30})"));
  EXPECT_EQ(run(*account, "account_send_code", "{}"), parsed(R"({"ok":false,"refused":"contact"})"));
  EXPECT_EQ(fake_.last("/v1/codes")->body, R"({"to":""})");

  // Sign-in answers that hold no session, or name no account this device can
  // keep a folder for, are the service's fault: nothing is kept.
  for (const std::string body : {R"({"account":{"id":"acct-9"}})", R"({"session":"s","account":{"id":"a.b"}})",
                                 R"({"session":"s","account":{"id":7}})", R"({"session":"s"})"}) {
    fake_.next("/v1/sessions", {.status = 200, .body = body});
    EXPECT_EQ(run(*account, "account_sign_in", R"({"to":"ana@escola.pt","code":"246810"})"),
              parsed(R"({"ok":false,"refused":"service"})"))
        << body;
    EXPECT_EQ(account->kept(), Kept{});
    EXPECT_EQ(account->folder(), std::nullopt);
  }
  EXPECT_EQ(names_in(data() / "accounts"), (std::set<std::string>{"acct-1", "known.json"}));
  EXPECT_EQ(parsed(read_text(folder("acct-1") / "account.json"))["session"], nullptr);

  // Deleting the account: only a 204 lets the session go.
  ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
  fake_.next("/v1/account", {.status = 200, .body = "{}"});
  EXPECT_EQ(run(*account, "account_delete", "{}"), parsed(R"({"ok":false,"refused":"refused"})"));
  EXPECT_TRUE(account->kept().session);
  EXPECT_EQ(run(*account, "account_delete", "{}"), parsed(R"({"ok":true})"));
  EXPECT_FALSE(account->kept().session);
  EXPECT_EQ(account->folder(), std::nullopt);

  // Unknown names fail; nothing else does.
  for (const std::string_view name : {"account_", "account_views", "account_forget", "account_carry_answer"}) {
    const app::Result<json::Value> unknown = account->command(name, json::Value::object());
    ASSERT_FALSE(unknown.has_value()) << name;
    EXPECT_EQ(unknown.error().code, "unknown_command");
    EXPECT_EQ(unknown.error().message, "This notebook command is unavailable.");
  }
}

TEST(AccountAway, WithoutServiceAndUnreachable) {
  TempDir dir;
  const std::unique_ptr<Account> local = Account::with_config(dir.path() / "local", std::nullopt);
  for (const std::string_view name : {"account_view", "account_send_code", "account_let_go", "account_locale"}) {
    const json::Value args = parsed(R"({"locale":"pt","device":"d1","to":"a@b.pt"})");
    EXPECT_EQ(local->command(name, args).value(), parsed(R"({"ok":false,"refused":"offline"})")) << name;
  }
  EXPECT_EQ(local->command("account_sign_out", json::Value::object()).value(), parsed(R"({"ok":true})"));
  EXPECT_EQ(local->status(), parsed(R"({"account":null,"locale":null,"service":false,"shown":null,"signedIn":false})"));
  EXPECT_EQ(local->forget_folder("acct-1", true).value(), parsed(R"({"ok":false,"refused":"open"})"));
  EXPECT_EQ(local->command("account_local", json::Value::object()).value(),
            parsed(R"({"fresh":false,"moved":false,"none":true,"values":{}})"));

  // A service that does not answer: the port of a fake that stopped.
  std::string gone;
  {
    FakeAccounts stopped;
    gone = stopped.base();
  }
  const std::unique_ptr<Account> away = Account::with_config(dir.path() / "away", Config{gone});
  EXPECT_EQ(away->command("account_sign_in", parsed(R"({"to":"a@b.pt","code":"1"})")).value(),
            parsed(R"({"ok":false,"refused":"offline"})"));
  EXPECT_EQ(away->command("account_sign_out", json::Value::object()).value(), parsed(R"({"ok":true})"));
}

TEST_F(AccountSignIn, TheFolderCommandsAnswerForTheOpenAccount) {
  const std::unique_ptr<Account> account = client();
  EXPECT_EQ(run(*account, "account_local_set", R"({"account":"acct-1","values":{}})"),
            parsed(R"({"ok":false,"refused":"signed_out"})"));
  write_text(data() / "notebooks.sqlite3", "store");
  ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
  EXPECT_EQ(run(*account, "account_local", "{}"),
            parsed(R"({"account":"acct-1","fresh":true,"moved":true,"values":{}})"));
  EXPECT_EQ(run(*account, "account_local_set", R"({"account":"acct-2","values":{"lumaro-a":"x"}})"),
            parsed(R"({"ok":false,"refused":"account"})"));
  EXPECT_EQ(run(*account, "account_local_set", R"({"account":7,"values":{"lumaro-a":"x"}})"),
            parsed(R"({"ok":false,"refused":"account"})"));
  EXPECT_FALSE(fs::exists(folder("acct-1") / "local.json"));
  EXPECT_EQ(run(*account, "account_local_set", R"({"account":"acct-1","values":[1],"movedSeen":"true"})"),
            parsed(R"({"ok":true})"));
  EXPECT_EQ(run(*account, "account_local", "{}"),
            parsed(R"({"account":"acct-1","fresh":false,"moved":true,"values":{}})"));
  EXPECT_EQ(run(*account, "account_local_set", R"({"account":"acct-1","values":{"lumaro-a":"x"},"movedSeen":true})"),
            parsed(R"({"ok":true})"));
  EXPECT_EQ(run(*account, "account_local", "{}"),
            parsed(R"({"account":"acct-1","fresh":false,"moved":false,"values":{"lumaro-a":"x"}})"));
  const app::Result<json::Value> bad = account->command("account_local_set", parsed(R"({"account":"acct-1","values":{"x":"y"}})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "invalid_local");

  EXPECT_EQ(run(*account, "account_link_readings", R"({"requests":[3,-2,"4",5.5,18446744073709551615],"notebookId":"n1"})"),
            parsed(R"({"ok":true})"));
  EXPECT_EQ(read_text(folder("acct-1") / "readings.json"), R"({"-2":"n1","3":"n1"})");
  EXPECT_EQ(run(*account, "account_link_readings", R"({"requests":[9]})"), parsed(R"({"ok":true})"));
  EXPECT_EQ(accounts::readings_read(folder("acct-1")).size(), 2U);
}

TEST_F(AccountSignIn, TheListAndForgettingAccounts) {
  const std::unique_ptr<Account> account = client();
  EXPECT_EQ(account->list(), parsed(R"({"accounts":[],"ok":true})"));
  ASSERT_EQ(sign_in(*account, "ana@escola.pt")["ok"], true);
  ASSERT_EQ(sign_in(*account, "+351 912 345 678@x.pt")["ok"], true);  // a second account
  ASSERT_EQ(account->current(), "acct-2");

  // The current account first, then by last use, ties in file order.
  json::Value register_ = known();
  register_["accounts"][0]["used"] = 9;
  register_["accounts"][1]["used"] = 5;
  register_["accounts"].push_back({{"id", "old-phone"}, {"shown", accounts::shown("+244923456789")}, {"used", 9}});
  register_["accounts"].push_back({{"id", "bad id"}, {"used", 1}});
  write_text(data() / "accounts" / "known.json", json::write(register_));
  // old-phone's pages were carried up: its mark, under the older name, names
  // the store it set aside. "bad id" names no account folder.
  write_text(folder("old-phone") / "levado.json",
             R"({"keptAs":"notebooks.carried-20260101.sqlite3","keptUntil":4102444800})");
  write_text(folder("old-phone") / "notebooks.carried-20260101.sqlite3", "x");
  const json::Value listed = account->list();
  ASSERT_EQ(listed["accounts"].size(), 3U);
  EXPECT_EQ(listed["accounts"][0]["id"], "acct-2");
  EXPECT_EQ(listed["accounts"][0]["current"], true);
  EXPECT_EQ(listed["accounts"][1]["id"], "acct-1");
  EXPECT_EQ(listed["accounts"][2]["id"], "old-phone");
  EXPECT_EQ(listed["accounts"][1], parsed(R"({"carried":false,"current":false,"id":"acct-1","initial":"A",)"
                                          R"("onDevice":0,"pages":null,"shown":"ana\u2022\u2022\u2022@escola.pt"})"));
  EXPECT_EQ(listed["accounts"][2]["carried"], true);
  EXPECT_EQ(listed["accounts"][2]["initial"], "");
  EXPECT_TRUE(fs::exists(folder("old-phone") / "carried.json"));

  EXPECT_EQ(account->forget_folder("acct-2", true).value(), parsed(R"({"ok":false,"refused":"open"})"));
  EXPECT_EQ(account->forget_folder("bad id", true).value(), parsed(R"({"ok":false,"refused":"account"})"));
  // acct-1's store was never carried up: it goes only when confirmed.
  write_text(folder("acct-1") / "notebooks.sqlite3", "pages");
  // The refusal counts what would go (a store that cannot be read, none
  // counted) and whether the question of carrying it up is open.
  EXPECT_EQ(account->forget_folder("acct-1", false).value(),
            parsed(R"({"asking":false,"ok":false,"pages":0,"refused":"unsaved"})"));
  EXPECT_TRUE(fs::exists(folder("acct-1") / "notebooks.sqlite3"));
  const json::Value after = account->forget_folder("acct-1", true).value();
  EXPECT_FALSE(fs::exists(folder("acct-1")));
  ASSERT_EQ(after["accounts"].size(), 2U);
  EXPECT_EQ(after["accounts"][1]["id"], "old-phone");
  // A carried store needs no confirmation; an entry without a folder just goes.
  EXPECT_EQ(account->forget_folder("old-phone", false).value()["accounts"].size(), 1U);
  EXPECT_FALSE(fs::exists(folder("old-phone")));
  json::Value twice = known();
  twice["accounts"].push_back({{"id", "ghost"}});
  twice["accounts"].push_back({{"id", "ghost"}});
  write_text(data() / "accounts" / "known.json", json::write(twice));
  EXPECT_EQ(account->forget_folder("ghost", false).value()["accounts"].size(), 1U);
  EXPECT_EQ(known()["accounts"].size(), 1U);
  EXPECT_EQ(mode_of(data() / "accounts" / "known.json"), 0600U);

  // A register that cannot be read is rebuilt from the folders left: the
  // open account's, current since its file holds the session.
  write_text(data() / "accounts" / "known.json", R"({"current":null,"accounts":[{"shown":"x"}]})");
  const json::Value rebuilt = account->list();
  ASSERT_EQ(rebuilt["accounts"].size(), 1U) << json::write(rebuilt);
  EXPECT_EQ(rebuilt["accounts"][0]["id"], "acct-2");
  EXPECT_EQ(rebuilt["accounts"][0]["current"], true);
}

// ---- through the application service ----

// The service signed in to the fake online service by code, one account after
// another (the fake names them acct-1, acct-2, ... in this order); the last
// stays open.
void sign_in_all(lumaro::testing::ServiceFixture& device, const std::vector<std::string>& contacts) {
  for (const std::string& to : contacts) {
    const service::Answer sent = device.run("account_send_code", {{"to", to}});
    ASSERT_TRUE(sent && (*sent)["ok"] == true) << to;
    const service::Answer entered = device.run(
        "account_sign_in", {{"to", to}, {"code", std::string(FakeAccounts::kCode)}, {"deviceName", "Portátil"}});
    ASSERT_TRUE(entered && (*entered)["ok"] == true)
        << to << " " << (entered ? json::write(*entered) : entered.error().code);
  }
}

json::Value answered(lumaro::testing::ServiceFixture& device, const std::string& name, json::Value args) {
  const service::Answer answer = device.run(name, std::move(args));
  EXPECT_TRUE(answer) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
  return answer ? *answer : json::Value(nullptr);
}

// The listed entries by id.
std::map<std::string, json::Value> listed(lumaro::testing::ServiceFixture& device) {
  std::map<std::string, json::Value> entries;
  const json::Value list = answered(device, "account_list", json::Value::object());
  for (const json::Value& entry : list["accounts"])
    entries[entry["id"].get<std::string>()] = entry;
  return entries;
}

// A store of one notebook, the pages of `title`, in place of what the account
// folder held.
void put_pages(const fs::path& folder, const std::string& title) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(folder / ("notebooks.sqlite3" + std::string(suffix)));
  auto store = store::Store::open_in(folder);
  ASSERT_TRUE(store) << store.error().message;
  ASSERT_TRUE(store->apply_full("create_notebook", {{"commandId", "pages"}, {"title", title}}));
}

// The titles of the notebooks a list_notebooks answer names.
std::set<std::string> titles(const json::Value& answer) {
  std::set<std::string> found;
  if (!answer.is_array()) return found;
  for (const json::Value& notebook : answer)
    if (const std::string* title = json::text_member(notebook, "title")) found.insert(*title);
  return found;
}

// Only a carry mark that reads whole as a mark and names the set-aside store
// that is there says the pages went up; every other state of the mark is no
// carry, on every road that asks. Each account holds a notebook never
// uploaded: the list says "carried" for a carry alone; forgetting without the
// learner's word removes no store but a carried one's; with it, the folder
// goes; and signing in again, the first list_notebooks names that notebook
// (it runs on the device's store while the carry is tried), unless the pages
// were carried, when it goes to the online notebooks (none here: the fake
// keeps accounts only, so its answer is the service's failure).
TEST(AccountsOnTheService, OnlyAMarkNamingItsSetAsideStoreSaysThePagesWereCarried) {
  constexpr const char* kAside = "notebooks.carried-19700101.sqlite3";
  const auto mark_text = [](const fs::path& mark, const std::string& text) { write_text(mark, text); };
  // A mark as a setting aside writes it, with its set-aside store; kept long.
  const auto whole_mark = [&](const fs::path& mark) {
    mark_text(mark, std::string(R"({"at":1,"keptAs":")") + kAside + R"(","keptUntil":4102444800,"notebooks":1})");
    write_text(mark.parent_path() / kAside, "the set-aside store");
  };
  struct Mark {
    std::string name;
    std::function<void(const fs::path&)> put;  // puts it at the mark's path
    std::function<bool(const fs::path&)> carried;  // asked once it is put
  };
  const auto yes = [](const fs::path&) { return true; };
  const auto no = [](const fs::path&) { return false; };
  const auto text = [&](std::string value) {
    return [&mark_text, value](const fs::path& mark) { mark_text(mark, value); };
  };
  const std::vector<Mark> marks = {
      {"absent", [](const fs::path&) {}, no},
      // The store set aside is the one that held the pages.
      {"a regular mark",
       [&](const fs::path& mark) {
         fs::rename(mark.parent_path() / "notebooks.sqlite3", mark.parent_path() / kAside);
         mark_text(mark, std::string(R"({"at":1,"keptAs":")") + kAside + R"(","keptUntil":4102444800,"notebooks":1})");
       },
       yes},
      {"an empty file", text(""), no},
      {"a folder", [](const fs::path& mark) { fs::create_directories(mark / "inside"); }, no},
      {"a link to a whole mark",
       [&](const fs::path& mark) {
         whole_mark(mark.parent_path() / "elsewhere.json");
         fs::create_symlink(mark.parent_path() / "elsewhere.json", mark);
       },
       no},
      {"a dangling link", [](const fs::path& mark) { fs::create_symlink(mark.parent_path() / "nowhere", mark); }, no},
      {"a pipe", [](const fs::path& mark) { ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0); }, no},
      {"a socket",
       [](const fs::path& mark) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(fd, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(mark.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, mark.c_str());
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       no},
      {"garbage", text(R"({"keptAs":"notebooks.car)"), no},
      {"null", text("null"), no},
      {"an array", text("[]"), no},
      {"a number", text("42"), no},
      {"a text", text(R"("x")"), no},
      {"an empty object", text("{}"), no},
      {"a mark naming no set-aside store",
       text(std::string(R"({"at":1,"keptAs":")") + kAside + R"(","keptUntil":4102444800,"notebooks":1})"), no},
      {"a mark naming a file elsewhere",
       [&](const fs::path& mark) {
         write_text(mark.parent_path().parent_path() / "notebooks.carried-x", "elsewhere");
         mark_text(mark, R"({"at":1,"keptAs":"notebooks.carried-x/../../notebooks.carried-x","keptUntil":4102444800})");
       },
       no},
      {"a mark without its keeping time",
       [&](const fs::path& mark) {
         write_text(mark.parent_path() / kAside, "the set-aside store");
         mark_text(mark, std::string(R"({"at":1,"keptAs":")") + kAside + R"("})");
       },
       no},
      // Unreadable to anyone but root, who reads it as the whole mark it
      // is; the store beside it still holds pages of its own either way.
      {"an unreadable file",
       [&](const fs::path& mark) {
         whole_mark(mark);
         fs::permissions(mark, fs::perms::none);
       },
       no},
  };
  FakeAccounts fake;
  lumaro::testing::ServiceFixture device({{"LUMARO_SERVICE_URL", fake.base()}});
  std::vector<std::string> contacts;
  for (std::size_t i = 0; i < marks.size(); ++i) contacts.push_back("learner" + std::to_string(i) + "@escola.pt");
  const std::string other = "open@escola.pt";
  contacts.push_back(other);
  ASSERT_NO_FATAL_FAILURE(sign_in_all(device, contacts));
  const auto id_of = [](std::size_t i) { return "acct-" + std::to_string(i + 1); };
  const auto folder_of = [&](std::size_t i) { return device.data() / "accounts" / id_of(i); };
  std::vector<bool> carried;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    ASSERT_NO_FATAL_FAILURE(put_pages(folder_of(i), "pages of " + marks[i].name)) << marks[i].name;
    ASSERT_NO_FATAL_FAILURE(marks[i].put(folder_of(i) / "carried.json")) << marks[i].name;
    carried.push_back(marks[i].carried(folder_of(i) / "carried.json"));
  }
  const std::map<std::string, json::Value> entries = listed(device);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(marks[i].name);
    ASSERT_TRUE(entries.contains(id_of(i)));
    EXPECT_EQ(entries.at(id_of(i))["carried"], carried[i]);

    ASSERT_NO_FATAL_FAILURE(sign_in_all(device, {contacts[i]}));
    ASSERT_EQ(answered(device, "account_status", json::Value::object())["account"], id_of(i));
    const service::Answer first = device.run("list_notebooks", json::Value::object());
    if (carried[i]) {
      EXPECT_FALSE(first) << "answered on the device: " << json::write(*first);
      if (!first) {
        EXPECT_EQ(first.error().code, "service");
      }
    } else if (!first) {
      ADD_FAILURE() << "the device's notebook is not listed: " << first.error().code << " " << first.error().message;
    } else {
      EXPECT_EQ(titles(*first), std::set<std::string>{"pages of " + marks[i].name}) << json::write(*first);
    }
    ASSERT_NO_FATAL_FAILURE(sign_in_all(device, {other}));

    const json::Value forgotten = answered(device, "account_forget", {{"id", id_of(i)}});
    if (carried[i]) {
      EXPECT_EQ(forgotten["ok"], true) << json::write(forgotten);
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder_of(i))));
      continue;
    }
    EXPECT_EQ(forgotten, parsed(R"({"asking":false,"ok":false,"pages":1,"refused":"unsaved"})"));
    {
      auto store = store::Store::open_in(folder_of(i));
      ASSERT_TRUE(store) << store.error().message;
      const auto kept = store->connection().query_row(
          "SELECT count(*) FROM notebooks", {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
      ASSERT_TRUE(kept);
      EXPECT_EQ(*kept, 1);
    }
    // The learner's word lets them go.
    EXPECT_EQ(answered(device, "account_forget", {{"id", id_of(i)}, {"confirm", true}})["ok"], true);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_of(i))));
  }
  EXPECT_EQ(listed(device).size(), 1U);
}

// The register's entries are checked as any account id is: an id that is not
// one ("../../x"), an id naming no folder and a second entry of one id are
// not listed, and forgetting one of them touches nothing outside the accounts.
TEST(AccountsOnTheService, TheRegisterListsEachAccountFolderOnce) {
  FakeAccounts fake;
  lumaro::testing::ServiceFixture device({{"LUMARO_SERVICE_URL", fake.base()}});
  ASSERT_NO_FATAL_FAILURE(sign_in_all(device, {"ana@escola.pt", "bruno@escola.pt"}));
  const fs::path file = device.data() / "accounts" / "known.json";
  json::Value register_ = parsed(read_text(file));
  ASSERT_EQ(register_["accounts"].size(), 2U);
  const json::Value first = register_["accounts"][0];
  write_text(device.data() / "x" / "notebooks.sqlite3", "outside the accounts");
  fs::create_directories(device.data() / "accounts" / "not-a-folder.d");
  for (const char* id : {"../../x", "../x", "ghost", "a/b", "not-a-folder.d"}) {
    json::Value entry = first;
    entry["id"] = id;
    register_["accounts"].push_back(entry);
  }
  register_["accounts"].push_back(first);  // a duplicate
  write_text(file, json::write(register_));

  const json::Value list = answered(device, "account_list", json::Value::object());
  std::vector<std::string> ids;
  for (const json::Value& entry : list["accounts"]) ids.push_back(entry["id"].get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"acct-2", "acct-1"})) << json::write(list);
  for (const char* id : {"../../x", "../x", "ghost"})
    EXPECT_EQ(answered(device, "account_forget", {{"id", id}, {"confirm", true}})["ok"], id == std::string("ghost"))
        << id;
  EXPECT_EQ(read_text(device.data() / "x" / "notebooks.sqlite3"), "outside the accounts");
  EXPECT_EQ(listed(device).size(), 2U);
}

// A register that does not read (garbage, a pipe, a link, a folder in its
// place) is set aside, not written over, and rebuilt from the account
// folders: the list keeps every account, the open one current, the service
// opens it again after a restart, and the next sign-in drops none.
TEST(AccountsOnTheService, ADamagedRegisterIsSetAsideAndRebuiltFromTheFolders) {
  struct Damage {
    std::string name;
    std::function<void(const fs::path&)> put;  // puts it at the register's path
  };
  const std::vector<Damage> damages = {
      {"garbage", [](const fs::path& file) { write_text(file, R"({"current":"acct-2","accounts":[{"id":)"); }},
      {"a pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"a link",
       [](const fs::path& file) {
         write_text(file.parent_path().parent_path() / "elsewhere.json", R"({"current":null,"accounts":[]})");
         fs::create_symlink(file.parent_path().parent_path() / "elsewhere.json", file);
       }},
      {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    FakeAccounts fake;
    lumaro::testing::ServiceFixture device({{"LUMARO_SERVICE_URL", fake.base()}});
    ASSERT_NO_FATAL_FAILURE(sign_in_all(device, {"ana@escola.pt", "bruno@escola.pt"}));
    const fs::path file = device.data() / "accounts" / "known.json";
    const auto aside = [&] {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with("known.json.damaged-")) found.push_back(entry.path());
      return found;
    };
    fs::remove(file);
    ASSERT_NO_FATAL_FAILURE(damage.put(file));

    const std::map<std::string, json::Value> entries = listed(device);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries.at("acct-1"), parsed(R"({"carried":false,"current":false,"id":"acct-1","initial":"A",)"
                                           R"("onDevice":0,"pages":null,"shown":"ana•••@escola.pt"})"));
    EXPECT_EQ(entries.at("acct-2")["current"], true);
    EXPECT_EQ(entries.at("acct-2")["shown"], accounts::shown("bruno@escola.pt"));
    // What was in the register's place is kept beside it as it was.
    const std::vector<fs::path> kept = aside();
    ASSERT_EQ(kept.size(), 1U);
    if (damage.name == "garbage") {
      EXPECT_EQ(read_text(kept[0]), R"({"current":"acct-2","accounts":[{"id":)");
    } else if (damage.name == "a pipe") {
      EXPECT_EQ(fs::symlink_status(kept[0]).type(), fs::file_type::fifo);
    } else if (damage.name == "a link") {
      EXPECT_EQ(fs::symlink_status(kept[0]).type(), fs::file_type::symlink);
    } else {
      EXPECT_TRUE(fs::exists(kept[0] / "inside"));
    }
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(mode_of(file), 0600U);

    // Damaged again, then a restart and a sign-in before anything lists.
    fs::rename(file, file.parent_path() / "whole.json");
    ASSERT_NO_FATAL_FAILURE(damage.put(file));
    device.restart();
    EXPECT_EQ(answered(device, "account_status", json::Value::object())["account"], "acct-2");
    ASSERT_NO_FATAL_FAILURE(sign_in_all(device, {"carla@escola.pt"}));
    const std::map<std::string, json::Value> after = listed(device);
    EXPECT_EQ(after.size(), 3U);
    EXPECT_TRUE(after.contains("acct-1") && after.contains("acct-2") && after.contains("acct-3"));
    EXPECT_EQ(after.at("acct-3")["current"], true);
    EXPECT_EQ(aside().size(), 2U);
  }
}


// The first sign-in on a full disk (a small file system of its own, filled):
// the learner is told there is no room, in words the page has for it, not in
// the system's; the device's pages stay where they were, whole.
constexpr const char* kFullDiskAt = "LUMARO_TEST_SIGN_IN_FULL_DISK_AT";

TEST(AccountSignInOnAFullDisk, OnAMountedDiskOfItsOwn) {
  const char* at = std::getenv(kFullDiskAt);
  if (at == nullptr) GTEST_SKIP() << "run by TheFirstSignInSaysThereIsNoRoomAndLosesNothing only";
  const fs::path disk = at;
  const fs::path data = disk / "data";
  fs::create_directories(data);
  write_text(data / "notebooks.sqlite3", "the device's pages");
  FakeAccounts fake;
  const std::unique_ptr<Account> account = Account::with_config(data, Config{fake.base()});
  ASSERT_TRUE(account->command("account_send_code", parsed(R"({"to":"ana@escola.pt"})")));
  {
    const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const std::string block(65536, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    while (fd >= 0 && ::write(fd, "x", 1) == 1) {
    }
    if (fd >= 0) ::close(fd);
  }
  const app::Result<json::Value> signed_in =
      account->command("account_sign_in", parsed(R"({"to":"ana@escola.pt","code":"246810","deviceName":"Portátil"})"));
  ASSERT_FALSE(signed_in) << json::write(*signed_in);
  EXPECT_EQ(signed_in.error().code, "storage_unwritable");
  EXPECT_EQ(signed_in.error().message, "There is no room left on the disk.");
  EXPECT_FALSE(account->signed_in());
  EXPECT_EQ(read_text(data / "notebooks.sqlite3"), "the device's pages");
  // With room, the same sign-in settles in with the pages.
  fs::remove(disk / "filler");
  EXPECT_EQ(account->command("account_send_code", parsed(R"({"to":"ana@escola.pt"})")).value(), parsed(R"({"ok":true})"));
  const app::Result<json::Value> again =
      account->command("account_sign_in", parsed(R"({"to":"ana@escola.pt","code":"246810","deviceName":"Portátil"})"));
  ASSERT_TRUE(again) << again.error().code << " " << again.error().message;
  EXPECT_EQ((*again)["ok"], true) << json::write(*again);
  EXPECT_EQ(read_text(data / "accounts" / "acct-1" / "notebooks.sqlite3"), "the device's pages");
  std::ofstream(disk.parent_path() / "round-run") << "1\n";
}

TEST(AccountSignInOnAFullDisk, TheFirstSignInSaysThereIsNoRoomAndLosesNothing) {
  TempDir dir;
  const fs::path mount_point = dir.path() / "disk";
  fs::create_directory(mount_point);
  const int status = testing::run_on_mounted_disk(mount_point, kFullDiskAt,
                                                  "AccountSignInOnAFullDisk.OnAMountedDiskOfItsOwn", "size=4m,mode=0700");
  ASSERT_NE(status, -1) << "the child ended by a signal";
  if (status == testing::kMayNotMount) GTEST_SKIP() << "no file system could be mounted here";
  EXPECT_EQ(status, 0) << "the round on the mounted disk failed (see above)";
  EXPECT_TRUE(fs::exists(dir.path() / "round-run")) << "the round on the mounted disk did not run";
}

}  // namespace
}  // namespace lumaro::account
