// The account's roads run again and again, each time with one more of their
// folder flushes made to fail, the rest passing: an answer of failure leaves
// the device as it was before the command (every file of the data folder,
// what the client says and keeps), and any other answer leaves what the same
// command leaves when every flush passes. A sign-in that failed also leaves
// nothing for the learner's next answers to act on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/model/notebook.hpp"
#include "app/pages/base64.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "tests/support/fake_accounts.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/used_device.hpp"

namespace lumaro::failed_flush_test {
namespace {

namespace fs = std::filesystem;
using account::Account;
using account::Config;
using lumaro::testing::FakeAccounts;
using lumaro::testing::read_text;
using lumaro::testing::write_text;

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// Every file and folder below the data folder ("/" ends a folder's name) with
// what it holds; the register's times of use read as 0, since two runs of a
// road may fall in different seconds.
using Files = std::map<std::string, std::string>;

Files files_of(const fs::path& data) {
  static const std::regex used(R"("used":[0-9]+)");
  Files files;
  if (!fs::exists(data)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
    const std::string name = fs::relative(entry.path(), data).string();
    if (entry.is_directory())
      files[name + "/"] = "";
    else
      files[name] = std::regex_replace(read_text(entry.path()), used, R"("used":0)");
  }
  return files;
}

struct State {
  Files files;
  json::Value status;
  account::Kept kept;
  std::optional<fs::path> folder;
  bool operator==(const State&) const = default;
};

State state_of(Account& account, const fs::path& data) {
  std::optional<fs::path> folder = account.folder();
  if (folder) folder = fs::relative(*folder, data);
  return {files_of(data), account.status(), account.kept(), folder};
}

std::string shown(const State& state) {
  std::string text = json::write(state.status) + "\n";
  for (const auto& [name, bytes] : state.files) text += "  " + name + " " + bytes.substr(0, 120) + "\n";
  return text;
}

void PrintTo(const State& state, std::ostream* out) { *out << shown(state); }

using lumaro::testing::used_device;

using Answer = app::Result<json::Value>;

Answer run(Account& account, std::string_view name, std::string_view args) {
  return account.command(name, parsed(args));
}

Answer sign_in(Account& account, const std::string& to = "ana@escola.pt") {
  const Answer sent = run(account, "account_send_code", R"({"to":")" + to + "\"}");
  if (!sent) return sent;
  return run(account, "account_sign_in", R"({"to":")" + to + R"(","code":"246810","deviceName":"Portátil"})");
}

struct Road {
  std::string name;
  std::function<void(const fs::path&)> device;  // the data folder before the client starts
  std::function<void(Account&, FakeAccounts&)> before;  // every flush passes
  std::function<Answer(Account&)> take;  // the road itself
  // Files whose write the command lets go by design: after an answer that is
  // no failure they are as before or as after.
  std::set<std::string> let_go = {};
  // A sign-in drops the session it finds before it asks the service: a
  // failure after that leaves the device signed out, not in the earlier
  // account.
  bool signs_out_first = false;
};

const std::vector<Road>& roads() {
  static const std::vector<Road> table = {
      {"sign-in, the device's store adopted", used_device, [](Account&, FakeAccounts&) {},
       [](Account& a) { return sign_in(a); }},
      {"sign-in on a new device", [](const fs::path&) {}, [](Account&, FakeAccounts&) {},
       [](Account& a) { return sign_in(a); }},
      {"sign-in again after signing out", used_device,
       [](Account& a, FakeAccounts&) {
         ASSERT_TRUE(sign_in(a));
         ASSERT_TRUE(run(a, "account_sign_out", "{}"));
       },
       [](Account& a) { return sign_in(a); }},
      {"sign-in to another account while signed in", used_device,
       [](Account& a, FakeAccounts&) { ASSERT_TRUE(sign_in(a)); },
       [](Account& a) { return sign_in(a, "bea@escola.pt"); }, {}, true},
      {"sign-out", used_device, [](Account& a, FakeAccounts&) { ASSERT_TRUE(sign_in(a)); },
       [](Account& a) { return run(a, "account_sign_out", "{}"); }},
      {"a session the service ended", used_device,
       [](Account& a, FakeAccounts& fake) {
         ASSERT_TRUE(sign_in(a));
         fake.end_sessions(401, "session");
       },
       [](Account& a) { return run(a, "account_view", "{}"); }},
      {"the account viewed, its language refreshed", used_device,
       [](Account& a, FakeAccounts&) {
         ASSERT_TRUE(sign_in(a));
         ASSERT_TRUE(run(a, "account_locale", R"({"locale":"en-GB"})"));
         // The service's language, then the device's older one.
         ASSERT_TRUE(a.keep([](account::Kept& kept) { kept.locale = "pt-PT"; }));
       },
       [](Account& a) { return run(a, "account_view", "{}"); }, {"accounts/acct-1/account.json"}},
      {"the language set", used_device, [](Account& a, FakeAccounts&) { ASSERT_TRUE(sign_in(a)); },
       [](Account& a) { return run(a, "account_locale", R"({"locale":"en-GB"})"); }},
      {"a new e-mail address confirmed", used_device,
       [](Account& a, FakeAccounts&) {
         ASSERT_TRUE(sign_in(a));
         ASSERT_TRUE(run(a, "account_email", R"({"to":"ana@liceu.pt"})"));
       },
       [](Account& a) { return run(a, "account_email_confirm", R"({"to":"ana@liceu.pt","code":"246810"})"); }},
      {"the account's preferences", used_device, [](Account& a, FakeAccounts&) { ASSERT_TRUE(sign_in(a)); },
       [](Account& a) {
         return run(a, "account_local_set", R"({"account":"acct-1","values":{"lumaro-theme":"dark"}})");
       }},
      {"readings linked to a notebook", used_device, [](Account& a, FakeAccounts&) { ASSERT_TRUE(sign_in(a)); },
       [](Account& a) { return run(a, "account_link_readings", R"({"requests":[7,8],"notebookId":"n1"})"); }},
  };
  return table;
}

// In place of a flush to fail: the road's command replaced by a sign-out.
constexpr std::size_t kSignedOut = static_cast<std::size_t>(-1);

// One run of the road on a device of its own, with the flush `failing`
// (counted from the road's first) made to fail: the states before and after
// it, its answer and how many flushes it made.
struct RoadRun {
  State before;
  State after;
  Answer answer;
  std::size_t flushes = 0;
};

RoadRun run_road(const Road& road, std::optional<std::size_t> failing) {
  lumaro::testing::TempDir dir;
  FakeAccounts fake;
  const fs::path data = dir / "data";
  road.device(data);
  const std::unique_ptr<Account> account = Account::with_config(data, Config{fake.base()});
  road.before(*account, fake);
  if (failing && *failing == kSignedOut) {
    RoadRun done{.answer = run(*account, "account_sign_out", "{}")};
    done.after = state_of(*account, data);
    return done;
  }
  RoadRun done{.before = state_of(*account, data), .answer = std::unexpected(model::AppError("none", "not run"))};
  {
    lumaro::testing::FolderFlushes flushes;
    if (failing) flushes.fail_nth(*failing);
    done.answer = road.take(*account);
    done.flushes = flushes.seen().size();
  }
  done.after = state_of(*account, data);
  // What the next start finds agrees with what the client held.
  const std::unique_ptr<Account> restarted = Account::with_config(data, Config{fake.base()});
  EXPECT_EQ(restarted->kept(), account->kept()) << road.name;
  EXPECT_EQ(restarted->folder(), account->folder()) << road.name;
  return done;
}

TEST(AccountFailedFlush, AFailureLeavesTheDeviceAsItWasAndAnAnswerIsOnTheDisk) {
  for (const Road& road : roads()) {
    SCOPED_TRACE(road.name);
    const RoadRun clean = run_road(road, std::nullopt);
    ASSERT_TRUE(clean.answer) << clean.answer.error().code << " " << clean.answer.error().message;
    ASSERT_GT(clean.flushes, 0U);
    std::optional<State> signed_out;
    if (road.signs_out_first) signed_out = run_road(road, kSignedOut).after;
    std::map<std::string, int> answered;  // what each failed flush was answered with
    for (std::size_t failing = 0; failing < clean.flushes; ++failing) {
      SCOPED_TRACE("flush " + std::to_string(failing) + " of " + std::to_string(clean.flushes) + " failing");
      const RoadRun failed = run_road(road, failing);
      answered[failed.answer ? json::write(*failed.answer).substr(0, 40) : failed.answer.error().code] += 1;
      ASSERT_EQ(failed.before, clean.before) << "the runs do not start alike:\n"
                                             << shown(failed.before) << "and\n"
                                             << shown(clean.before);
      if (!failed.answer) {
        EXPECT_EQ(failed.answer.error().code, "account_unavailable");
        if (signed_out && failed.after == *signed_out) continue;
        EXPECT_EQ(failed.after, failed.before) << "answered " << failed.answer.error().message << "; before:\n"
                                               << shown(failed.before) << "after:\n"
                                               << shown(failed.after);
        continue;
      }
      EXPECT_EQ(*failed.answer, *clean.answer);
      State expected = clean.after;
      for (const std::string& name : road.let_go) {
        const auto now = failed.after.files.find(name);
        const auto was = failed.before.files.find(name);
        if (now != failed.after.files.end() && was != failed.before.files.end() && now->second == was->second)
          expected.files[name] = was->second;
      }
      if (expected.files != clean.after.files) {
        // A write let go leaves the client keeping what its file holds.
        EXPECT_EQ(failed.after.files, expected.files) << shown(failed.after);
        continue;
      }
      EXPECT_EQ(failed.after, clean.after) << "after a failed flush:\n"
                                           << shown(failed.after) << "without:\n"
                                           << shown(clean.after);
    }
    std::cout << "[ flushes  ] " << road.name << ": " << clean.flushes << " flushes, each failing answered";
    for (const auto& [answer, times] : answered) std::cout << " " << answer << " x" << times;
    std::cout << "\n";
  }
}

// An address the service confirmed is answered as the device's only once the
// next start shows it: with the register's flush refused the answer is that
// failure and a restart finds the address the device had; asked again with
// every flush passing, a restart finds the new one.
TEST(AccountFailedFlush, AConfirmedAddressIsAnsweredOkOnlyWhenTheNextStartShowsIt) {
  lumaro::testing::TempDir dir;
  FakeAccounts fake;
  const fs::path data = dir / "data";
  used_device(data);
  const auto after_restart = [&] {
    const std::unique_ptr<Account> restarted = Account::with_config(data, Config{fake.base()});
    return std::pair{restarted->status()["shown"], restarted->kept().contact};
  };
  const std::unique_ptr<Account> account = Account::with_config(data, Config{fake.base()});
  ASSERT_TRUE(sign_in(*account));
  const auto before = after_restart();
  ASSERT_EQ(before.second, std::optional<std::string>("ana@escola.pt"));
  const std::string confirm = R"({"to":"ana@liceu.pt","code":"246810"})";
  ASSERT_TRUE(run(*account, "account_email", R"({"to":"ana@liceu.pt"})"));
  {
    lumaro::testing::FolderFlushes flushes;
    flushes.fail(data / "accounts");
    const Answer refused = run(*account, "account_email_confirm", confirm);
    ASSERT_FALSE(refused) << json::write(*refused);
    EXPECT_EQ(refused.error().code, "account_unavailable");
  }
  EXPECT_EQ(account->status()["shown"], before.first);
  EXPECT_EQ(account->kept().contact, before.second);
  EXPECT_EQ(after_restart(), before);

  ASSERT_TRUE(run(*account, "account_email", R"({"to":"ana@liceu.pt"})"));
  const Answer confirmed = run(*account, "account_email_confirm", confirm);
  ASSERT_TRUE(confirmed) << confirmed.error().message;
  EXPECT_EQ((*confirmed)["ok"], true);
  const auto after = after_restart();
  EXPECT_EQ(after.first, accounts::shown("ana@liceu.pt"));
  EXPECT_EQ(after.second, std::optional<std::string>("ana@liceu.pt"));
}

// The learner's view of a sign-in that failed, through the service: nobody is
// signed in, the answer to the carry question finds no account, nothing on
// the disk changed, and the device's notebooks are where they were, offline
// too.
TEST(AccountFailedFlush, ASignInThatFailedLeavesTheNotebooksInView) {
  struct Case {
    std::string name;
    std::string failing;  // below the data folder: the folder whose flushes fail
    bool signed_in_before;  // the account's folder holds a store of its own
  };
  const std::vector<Case> cases = {
      {"the account's file cannot be flushed", "accounts/acct-1", true},
      {"the marks of the store's move cannot be flushed", "accounts/acct-1", false},
      {"the store's move out of the data folder cannot be flushed", "", false},
  };
  const auto with_notebook = [](const fs::path& folder, const std::string& command) {
    app::Result<store::Store> store = store::Store::open_in(folder);
    ASSERT_TRUE(store);
    const auto made = store->apply_full("create_notebook", {{"commandId", command}, {"title", "Frações"}});
    ASSERT_TRUE(made) << made.error().code << " " << made.error().message;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccounts fake;
    lumaro::testing::ServiceFixture fixture({{"LUMARO_SERVICE_URL", fake.base()}});
    with_notebook(fixture.data(), "c1");
    if (c.signed_in_before) {
      with_notebook(fixture.data() / "accounts" / "acct-1", "c2");
      write_text(fixture.data() / "accounts" / "acct-1" / "account.json",
                 R"({"session":null,"contact":"ana@escola.pt","locale":null})");
    }
    write_text(fixture.data() / "accounts" / "known.json",
               c.signed_in_before ? R"({"current":null,"accounts":[{"id":"acct-1"}]})"
                                  : R"({"current":null,"accounts":[{"id":"acct-0"}]})");
    const Files before = files_of(fixture.data());
    ASSERT_TRUE(fixture.run("account_send_code", {{"to", "ana@escola.pt"}}));
    {
      lumaro::testing::FolderFlushes flushes;
      flushes.fail(fixture.data() / c.failing);
      const service::Answer signed_in =
          fixture.run("account_sign_in", {{"to", "ana@escola.pt"}, {"code", "246810"}});
      ASSERT_FALSE(signed_in);
      EXPECT_EQ(signed_in.error().code, "account_unavailable");
    }
    const service::Answer status = fixture.run("account_status", json::Value::object());
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["signedIn"], false);
    const service::Answer declined = fixture.run("account_carry_answer", {{"keep", false}});
    ASSERT_FALSE(declined);
    EXPECT_EQ(declined.error().code, "signed_out");
    EXPECT_EQ(files_of(fixture.data()), before);

    // Offline, the next start opens the device's store with its notebook.
    fixture.restart();
    lumaro::testing::ServiceFixture offline;
    fs::copy(fixture.data(), offline.data(), fs::copy_options::recursive);
    const service::Answer listed = offline.run("list_notebooks", json::Value::object());
    ASSERT_TRUE(listed) << listed.error().code;
    EXPECT_EQ(listed->size(), 1U) << json::write(*listed);
  }
}


// ---- the service's roads ------------------------------------------------------

// The same through the service, for the roads whose writes are the store's
// as well as the account's: the first write of a store whose log SQLite
// removed at its last close, a restore whose record of copies is written
// after its notebooks entered, and sign-ins whose account store is made as
// they settle. What the learner finds afterwards (what the running service
// says of the account, what the next start says, the notebooks that start
// opens) is as before the command after an answer of failure, and as the
// same command leaves it with every flush passing after any other answer.

using lumaro::testing::ServiceFixture;

json::Value value_of(const service::Answer& answer) {
  return answer ? *answer : json::Value{{"failed", answer.error().code}};
}

// What the learner finds: the account as the running service says it and as
// the next start says it, and the title and revision of every notebook of
// the store that start opens (the ids differ from run to run).
json::Value seen(ServiceFixture& fixture) {
  json::Value out = json::Value::object();
  out["status"] = value_of(fixture.run("account_status", json::Value::object()));
  fixture.restart();
  out["restarted"] = value_of(fixture.run("account_status", json::Value::object()));
  const std::optional<fs::path> folder = fixture.service().account().folder();
  fixture.restart();
  json::Value notebooks = json::Value::array();
  if (folder && fs::exists(*folder / "notebooks.sqlite3")) {
    app::Result<store::Store> store = store::Store::open_in(*folder);
    EXPECT_TRUE(store) << store.error().code;
    if (store) {
      const app::Result<std::vector<model::Notebook>> listed = store->list();
      EXPECT_TRUE(listed);
      if (listed)
        for (const model::Notebook& notebook : *listed)
          notebooks.push_back(json::Value{{"title", notebook.title}, {"revision", notebook.revision}});
    }
  }
  out["notebooks"] = notebooks;
  return out;
}

service::Answer sign_in(ServiceFixture& fixture, const std::string& to) {
  const service::Answer sent = fixture.run("account_send_code", {{"to", to}});
  if (!sent) return sent;
  return fixture.run("account_sign_in", {{"to", to}, {"code", "246810"}, {"deviceName", "Portátil"}});
}

// The copy the restore road restores: two notebooks of a device of their own.
fs::path made_copy(const fs::path& folder) {
  ServiceFixture source;
  source.folders(folder / "data", folder / "copies");
  for (const auto& [command, title] : {std::pair{"c1", "Frações"}, std::pair{"c2", "Equações"}})
    EXPECT_TRUE(source.run("create_notebook", {{"commandId", command}, {"title", title}}));
  const service::Answer made = source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "make-1"}});
  EXPECT_TRUE(made) << made.error().code;
  return made ? fs::path((*made)["path"].get<std::string>()) : fs::path();
}

// Received as the page sends it; the received copy's id.
std::string received(ServiceFixture& fixture, const fs::path& copy) {
  const std::string bytes = read_text(copy);
  const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
  const service::Answer answer = fixture.run("copy_receive", {{"offset", 0}, {"bytes", pages::base64_encode(raw)}});
  EXPECT_TRUE(answer) << answer.error().code;
  return answer ? (*answer)["id"].get<std::string>() : std::string();
}

struct ServiceRoad {
  std::string name;
  bool online;  // with the online service's accounts (its notebooks still on this device)
  std::function<void(ServiceFixture&)> before;  // every flush passes
  std::function<service::Answer(ServiceFixture&)> take;  // the road itself
  // A folder (below the data folder) that the road flushes while it holds
  // this name, before it answers.
  std::optional<std::pair<std::string, std::string>> flushes_with = std::nullopt;
  // As the account's sign-in road of the same name.
  bool signs_out_first = false;
};

std::vector<ServiceRoad> service_roads(const fs::path& copy) {
  return {
      {"the first write of a store whose log went at its last close", false,
       [](ServiceFixture& f) {
         ASSERT_TRUE(f.run("create_notebook", {{"commandId", "c1"}, {"title", "Frações"}}));
         f.restart();
         // As SQLite leaves a store it closed without keeping its log (an
         // earlier version of the program).
         for (const char* name : {"notebooks.sqlite3-wal", "notebooks.sqlite3-shm"}) fs::remove(f.data() / name);
       },
       [](ServiceFixture& f) -> service::Answer {
         app::Result<std::shared_ptr<service::AppService>> opened = f.open();
         if (!opened) return std::unexpected(opened.error());
         const service::Answer listed = (*opened)->run("list_notebooks", json::Value::object());
         if (!listed) return listed;
         const json::Value& notebook = (*listed)[0];
         return (*opened)->run("save_expression_draft",
                               {{"commandId", "d1"},
                                {"notebookId", notebook["id"]},
                                {"expectedRevision", notebook["revision"]},
                                {"payload", {{"expression", "2x + 4 = 10"}, {"baseDraftId", nullptr}}}});
       },
       std::pair<std::string, std::string>{"", "notebooks.sqlite3-wal"}},
      {"a restore into an empty store", false,
       [copy](ServiceFixture& f) {
         ASSERT_TRUE(f.run("list_notebooks", json::Value::object()));
         const std::string id = received(f, copy);
         // The id is the next command's: kept where the take finds it.
         write_text(f.dir() / "received", id);
       },
       [](ServiceFixture& f) { return f.run("copy_restore", {{"id", read_text(f.dir() / "received")}}); }},
      {"a sign-in on a new device, its store made", true,
       [](ServiceFixture& f) { ASSERT_TRUE(f.run("account_status", json::Value::object())); },
       [](ServiceFixture& f) { return sign_in(f, "ana@escola.pt"); }},
      {"a sign-in to another account, its store made", true,
       [](ServiceFixture& f) {
         ASSERT_TRUE(sign_in(f, "ana@escola.pt"));
         ASSERT_TRUE(f.run("account_send_code", {{"to", "bea@escola.pt"}}));
       },
       [](ServiceFixture& f) {
         return f.run("account_sign_in", {{"to", "bea@escola.pt"}, {"code", "246810"}, {"deviceName", "Portátil"}});
       },
       std::nullopt, true},
  };
}

struct ServiceRun {
  json::Value before;
  json::Value after;
  service::Answer answer = std::unexpected(model::AppError("none", "not run"));
  std::size_t flushes = 0;
  bool flushed_with = false;
};

// One run of the road on a device of its own, with the flush `failing`
// (counted from the road's first) made to fail, or with the command in place
// of the road's when one is given.
ServiceRun run_service_road(const ServiceRoad& road, std::optional<std::size_t> failing,
                            const std::function<service::Answer(ServiceFixture&)>& instead = {}) {
  FakeAccounts fake;
  std::map<std::string, std::string> environment;
  if (road.online) environment["LUMARO_SERVICE_URL"] = fake.base();
  ServiceFixture fixture(environment);
  road.before(fixture);
  ServiceRun done;
  {
    lumaro::testing::FolderFlushes flushes;
    if (failing) flushes.fail_nth(*failing);
    done.answer = instead ? instead(fixture) : road.take(fixture);
    done.flushes = flushes.seen().size();
    if (road.flushes_with)
      done.flushed_with = flushes.flushed_with(fixture.data() / road.flushes_with->first, road.flushes_with->second);
  }
  done.after = seen(fixture);
  return done;
}

// What the learner finds after the road's device is made, before the road.
json::Value seen_before(const ServiceRoad& road) {
  FakeAccounts fake;
  std::map<std::string, std::string> environment;
  if (road.online) environment["LUMARO_SERVICE_URL"] = fake.base();
  ServiceFixture fixture(environment);
  road.before(fixture);
  return seen(fixture);
}

TEST(ServiceFailedFlush, AFailureLeavesWhatTheLearnerFindsAsItWasAndAnAnswerIsOnTheDisk) {
  lumaro::testing::TempDir dir;
  const fs::path copy = made_copy(dir.path());
  ASSERT_FALSE(copy.empty());
  for (const ServiceRoad& road : service_roads(copy)) {
    SCOPED_TRACE(road.name);
    const ServiceRun clean = run_service_road(road, std::nullopt);
    ASSERT_TRUE(clean.answer) << clean.answer.error().code << " " << clean.answer.error().message;
    ASSERT_GT(clean.flushes, 0U);
    if (road.flushes_with) {
      EXPECT_TRUE(clean.flushed_with) << "no flush of the folder holding " << road.flushes_with->second;
    }
    const json::Value before = seen_before(road);
    ASSERT_NE(before, clean.after) << "the road changes nothing the learner finds";
    std::optional<json::Value> signed_out;
    if (road.signs_out_first)
      signed_out = run_service_road(road, std::nullopt, [](ServiceFixture& f) {
                     return f.run("account_sign_out", json::Value::object());
                   }).after;
    std::map<std::string, int> answered;
    for (std::size_t failing = 0; failing < clean.flushes; ++failing) {
      SCOPED_TRACE("flush " + std::to_string(failing) + " of " + std::to_string(clean.flushes) + " failing");
      const ServiceRun failed = run_service_road(road, failing);
      if (!failed.answer) {
        answered[failed.answer.error().code + " \"" + failed.answer.error().message + "\""] += 1;
        if (signed_out && failed.after == *signed_out) continue;
        EXPECT_EQ(failed.after, before) << "answered " << failed.answer.error().code << " "
                                        << failed.answer.error().message;
        continue;
      }
      const json::Value* durability = json::member(*failed.answer, "durability");
      answered[durability != nullptr && durability->is_string() ? "ok, " + durability->get<std::string>() : "ok"] += 1;
      EXPECT_EQ(failed.after, clean.after) << json::write(*failed.answer);
    }
    std::cout << "[ flushes  ] " << road.name << ": " << clean.flushes << " flushes, each failing answered";
    for (const auto& [answer, times] : answered) std::cout << " " << answer << " x" << times;
    std::cout << "\n";
  }
}

}  // namespace
}  // namespace lumaro::failed_flush_test
