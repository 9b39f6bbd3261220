// The application service with its notebooks online, against the fake online
// notebook on 127.0.0.1: the first command that is not local carries the
// device's store up (asking first when it holds notebooks), commands are then
// forwarded, the notebook event stream reaches the page (only the service's
// own kinds) and is opened again after it drops, and signing out forgets the
// answer cache.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/account/accounts.hpp"
#include "app/service/arms.hpp"
#include "app/store/store.hpp"
#include "tests/support/fake_accounts.hpp"
#include "tests/support/fake_notebook.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

namespace fs = std::filesystem;
using lumaro::testing::FakeAccounts;
using lumaro::testing::FakeNotebook;
using lumaro::testing::ServiceFixture;

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

class OnlineService : public ::testing::Test {
 protected:
  fs::path folder() const { return fixture_->data() / "accounts" / "acct-1"; }

  void SetUp() override {
    fixture_ = std::make_unique<ServiceFixture>(std::map<std::string, std::string>{{"LUMARO_SERVICE_URL", fake_.base()}});
  }
  // Signs the service's account in to acct-1, whose folder holds a store of
  // `notebooks` notebooks, and opens that store.
  void signed_in_with(int notebooks, bool asking) {
    fs::create_directories(folder());
    {
      auto store = store::Store::open_in(folder());
      ASSERT_TRUE(store);
      for (int i = 0; i < notebooks; ++i)
        ASSERT_TRUE(store->apply_full("create_notebook", {{"commandId", "c" + std::to_string(i)}, {"title", "N"}}));
    }
    if (asking) std::ofstream(folder() / "carry-ask") << "";
    AppService& service = fixture_->service();
    service.account().set_kept(account::Kept{.session = "s1", .contact = std::nullopt, .locale = std::nullopt});
    service.account().set_folder(folder());
    ASSERT_TRUE(service.follow_account());
    fake_.set_notebooks(notebooks);
  }
  bool has_event(const json::Value& wanted) {
    for (const json::Value& event : fixture_->events())
      if (event == wanted) return true;
    return false;
  }
  int count_events(const json::Value& wanted) {
    int n = 0;
    for (const json::Value& event : fixture_->events()) n += event == wanted ? 1 : 0;
    return n;
  }
  // Waits, generously, until the page has been sent `wanted` `times` times.
  bool wait_for_events(const json::Value& wanted, int times = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (count_events(wanted) < times) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  FakeNotebook fake_;  // outlives the service
  std::unique_ptr<ServiceFixture> fixture_;
};

TEST_F(OnlineService, ACommandCarriesTheStoreUpAndIsThenForwarded) {
  signed_in_with(3, false);
  // A reading command runs on the local store while the carry starts.
  const Answer read = fixture_->run("list_notebooks", json::Value::object());
  ASSERT_TRUE(read) << read.error().code;
  // A command that may change data waits for the carry and is forwarded.
  const Answer renamed = fixture_->run("rename_notebook", {{"notebookId", "n"}, {"title", "T"}});
  ASSERT_TRUE(renamed) << renamed.error().code << " " << renamed.error().message;
  EXPECT_EQ((*renamed)["name"], "rename_notebook");
  EXPECT_TRUE(has_event(parsed(R"({"kind":"carry","stage":"sending"})")));
  // The forwarded command may answer before the carry's last event is sent.
  EXPECT_TRUE(wait_for_events(parsed(R"({"kind":"carried","notebooks":3})")));
  EXPECT_TRUE(fs::exists(folder() / "carried.json"));
  EXPECT_FALSE(fs::exists(folder() / "notebooks.sqlite3"));
  EXPECT_TRUE(fixture_->service().account().remote());

  // The local commands still run here.
  const Answer status = fixture_->run("account_status", json::Value::object());
  ASSERT_TRUE(status);
  EXPECT_TRUE(fake_.sent_to("/v1/notebook/account_status").empty());

  // Offline: the cached answer of a reading command, one network event.
  ASSERT_TRUE(fixture_->run("list_notebooks", {{"commandId", "a"}}));
  fake_.set_offline(true);
  const Answer cached = fixture_->run("list_notebooks", {{"commandId", "b"}});
  ASSERT_TRUE(cached);
  EXPECT_EQ((*cached)["name"], "list_notebooks");
  EXPECT_EQ(fixture_->run("rename_notebook", json::Value::object()).error().code, "offline");
  EXPECT_EQ(count_events(parsed(R"({"kind":"network","online":false})")), 1);
  fake_.set_offline(false);
  ASSERT_TRUE(fixture_->run("rename_notebook", json::Value::object()));
  EXPECT_EQ(count_events(parsed(R"({"kind":"network","online":true})")), 1);

  // Signing out forgets the answer cache.
  EXPECT_TRUE(fs::exists(folder() / "window.sqlite3"));
  (void)fixture_->run("account_sign_out", json::Value::object());
  EXPECT_FALSE(fs::exists(folder() / "window.sqlite3"));
}

TEST_F(OnlineService, TheEventStreamReachesThePageAndIsOpenedAgainAfterADrop) {
  fake_.set_events({"data: {\"kind\":\"notebookChanged\",", "\"id\":\"n\xC3", "\xA7\"}\r\n\r\n",
                    "data: {\"kind\":\"network\",\"online\":true}\n\n", "data: [1]\n\n"});
  signed_in_with(0, false);
  ASSERT_TRUE(fixture_->run("rename_notebook", json::Value::object()));  // carried (empty), then forwarded
  const json::Value changed = parsed("{\"kind\":\"notebookChanged\",\"id\":\"n\xC3\xA7\"}");
  EXPECT_TRUE(wait_for_events(changed));
  EXPECT_EQ(count_events(changed), 1);
  // Imitations of this device's own events and values that are no event stay out.
  EXPECT_EQ(count_events(parsed(R"({"kind":"network","online":true})")), 0);
  EXPECT_FALSE(has_event(parsed("[1]")));
  // The stream ended: it is opened again 5 seconds later.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (fake_.event_connections() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(fake_.event_connections(), 2);
  EXPECT_TRUE(wait_for_events(changed, 2));
  EXPECT_EQ(count_events(changed), 2);
}

TEST_F(OnlineService, AStoreWithNotebooksIsCarriedOnlyOnceTheLearnerAgrees) {
  signed_in_with(2, true);
  const Answer waiting = fixture_->run("rename_notebook", json::Value::object());
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error().code, "carry_ask");
  EXPECT_TRUE(has_event(parsed(R"({"kind":"carry","stage":"ask","notebooks":2})")));
  EXPECT_TRUE(fs::exists(folder() / "notebooks.sqlite3"));
  EXPECT_TRUE(fake_.sent_to("/v1/notebook/upload/").empty());
  ASSERT_TRUE(fixture_->run("account_carry_answer", {{"keep", true}}));
  // The carry ends with its event, which follows the switch to the online
  // notebooks (the readings are linked in between): the event is what to wait for.
  EXPECT_TRUE(wait_for_events(parsed(R"({"kind":"carried","notebooks":2})")));
  EXPECT_TRUE(fixture_->service().account().remote());
  EXPECT_FALSE(fs::exists(folder() / "carry-ask"));
}

TEST_F(OnlineService, DecliningSetsTheStoreAsideWithoutCarryingIt) {
  signed_in_with(2, true);
  ASSERT_TRUE(fixture_->run("account_carry_answer", {{"keep", false}}));
  const json::Value mark = parsed(std::string(std::istreambuf_iterator<char>(std::ifstream(folder() / "carried.json").rdbuf()), {}));
  EXPECT_EQ(mark["declined"], true);
  EXPECT_EQ(mark["notebooks"], 0);
  EXPECT_TRUE(fs::exists(folder() / mark["keptAs"].get<std::string>()));
  EXPECT_TRUE(has_event(parsed(R"({"kind":"carried","notebooks":0})")));
  EXPECT_TRUE(fake_.sent_to("/v1/notebook/upload/").empty());
}

// A decline whose mark cannot reach the disk is answered as a failure: the
// question stays open and the store stays open where it was, nothing set aside.
TEST_F(OnlineService, ADeclineThatCannotBeKeptLeavesTheQuestionAndTheStore) {
  signed_in_with(2, true);
  {
    lumaro::testing::FolderFlushes flushes;
    flushes.fail(folder());
    const Answer declined = fixture_->run("account_carry_answer", {{"keep", false}});
    ASSERT_FALSE(declined);
    EXPECT_EQ(declined.error().code, "carry_error");
  }
  EXPECT_TRUE(fs::exists(folder() / "carry-ask"));
  EXPECT_FALSE(fs::exists(folder() / "carried.json"));
  for (const auto& entry : fs::directory_iterator(folder()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("notebooks.carried-")) << entry.path();
  EXPECT_FALSE(has_event(parsed(R"({"kind":"carried","notebooks":0})")));
  const Answer listed = fixture_->run("list_notebooks", json::Value::object());
  ASSERT_TRUE(listed) << listed.error().code;
  EXPECT_EQ(listed->size(), 2U);
  // Asked again, with the folder flushed, the decline is kept.
  ASSERT_TRUE(fixture_->run("account_carry_answer", {{"keep", false}}));
  EXPECT_TRUE(fs::exists(folder() / "carried.json"));
  EXPECT_FALSE(fs::exists(folder() / "carry-ask"));
}

TEST_F(OnlineService, AnUnreadableStoreIsNeitherCarriedNorSetAside) {
  signed_in_with(0, true);
  // The store's file is no database any more.
  {
    auto opened = fixture_->service().store();
  }
  fixture_->service().account().set_folder(std::nullopt);
  ASSERT_TRUE(fixture_->service().follow_account());
  std::ofstream(folder() / "notebooks.sqlite3", std::ios::trunc) << "not a database at all, not even close......";
  fixture_->service().account().set_folder(folder());
  // The failed carry is not waited for: the command answers without spending
  // the 15 s a command may wait for a running carry, and so does the next
  // one while the next carry is held back for a minute.
  for (int command = 0; command < 2; ++command) {
    const auto started = std::chrono::steady_clock::now();
    const Answer waiting = fixture_->run("rename_notebook", json::Value::object());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "command " << command;
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error().code, "carry_ask");
  }
  EXPECT_EQ(count_events(parsed(R"({"kind":"carry","stage":"failed","code":"carry_error"})")), 1);
  EXPECT_TRUE(fs::exists(folder() / "carry-ask"));
  EXPECT_TRUE(fs::exists(folder() / "notebooks.sqlite3"));
  EXPECT_FALSE(fs::exists(folder() / "carried.json"));
}

// list_notebooks as the service runs it, but only once the carry it started
// has ended, as a busy machine may run them: the carry has then closed the
// store the command was to read.
Task<Answer> after_the_carry(AppService& service, std::string name, json::Value args) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (service.carrying() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  co_return arms::list_notebooks(service, name, args);
}

// After a first sign-in the next start carries the account's store up with
// its first command: a reading command that the carry overtakes is answered
// by the online notebook, never as if nobody were signed in.
TEST_F(OnlineService, TheFirstReadingOfAStartThatTheCarryOvertakesIsAnsweredOnline) {
  const fs::path data = fixture_->data();
  fs::create_directories(folder());
  std::ofstream(folder() / "account.json") << R"({"session":"s1","contact":"ana@escola.pt","locale":null})";
  accounts::Known known;
  known.current = "acct-1";
  known.accounts.push_back(accounts::KnownAccount{.id = "acct-1", .shown = "a***@escola.pt", .digest = "", .pages = {}, .used = 1});
  ASSERT_TRUE(accounts::write_known(data, known));
  fixture_->stand_in("list_notebooks", after_the_carry);
  const Answer listed = fixture_->run("list_notebooks", json::Value::object());
  ASSERT_TRUE(listed) << listed.error().code << " " << listed.error().message;
  EXPECT_EQ((*listed)["name"], "list_notebooks") << json::write(*listed);
  EXPECT_TRUE(fixture_->service().account().remote());
}


// The account service and the online notebook behind one address, as the
// real online service has them: the account's requests go to the fake
// account service, the notebook's to the fake online notebook, which lets in
// the session the account service gave under its own name for it.
class OneAddress {
 public:
  OneAddress(const std::string& accounts, const std::string& notebook) {
    const int accounts_port = port_of(accounts);
    const int notebook_port = port_of(notebook);
    const auto pass = [accounts_port, notebook_port](const httplib::Request& q, httplib::Response& r) {
      const bool to_notebook = q.path.starts_with("/v1/notebook");
      httplib::Client client("127.0.0.1", to_notebook ? notebook_port : accounts_port);
      client.set_read_timeout(std::chrono::seconds(120));
      httplib::Request sent;
      sent.method = q.method;
      sent.path = q.target;
      sent.body = q.body;
      for (const char* name : {"lumaro-version", "Content-Type"})
        if (q.has_header(name)) sent.set_header(name, q.get_header_value(name));
      if (q.has_header("Authorization")) {
        const std::string session = q.get_header_value("Authorization");
        sent.set_header("Authorization", to_notebook && session.starts_with("Bearer session-") ? "Bearer s1" : session);
      }
      httplib::Result got = client.send(sent);
      if (!got) {
        r.status = 502;
        return;
      }
      r.status = got->status;
      r.set_content(got->body, got->get_header_value("Content-Type"));
    };
    auto& server = fake_.server();
    server.Get("/.*", pass);
    server.Post("/.*", pass);
    server.Put("/.*", pass);
    server.Delete("/.*", pass);
    fake_.start();
  }
  std::string base() const { return fake_.url(""); }

 private:
  static int port_of(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }
  lumaro::testing::FakeService fake_;
};

// The start after a first sign-in on this device, through the real sign-in:
// the learner signs in by code, and the page (in the same service, or in a
// new one as the command runner starts it) reads its desk at once.
class FirstSignIn : public ::testing::Test {
 protected:
  static constexpr char kAccountsNotebooks[] = R"([{"id":"online-1","title":"Da conta"}])";
  static constexpr char kAccountsPages[] = R"([{"notebookId":"online-1","title":"Da conta"}])";

  void SetUp() override {
    notebook_.answer("list_notebooks", 200, std::string(R"({"ok":true,"value":)") + kAccountsNotebooks + "}");
    notebook_.answer("list_page_markings", 200, std::string(R"({"ok":true,"value":)") + kAccountsPages + "}");
  }
  // A device whose data folder holds a store of `notebooks` notebooks (none
  // at all when negative), signed in to the account by code.
  std::unique_ptr<ServiceFixture> signed_in_device(int notebooks) {
    auto fixture = std::make_unique<ServiceFixture>(std::map<std::string, std::string>{{"LUMARO_SERVICE_URL", address_.base()}});
    if (notebooks >= 0) {
      auto store = store::Store::open_in(fixture->data());
      EXPECT_TRUE(store);
      for (int i = 0; store && i < notebooks; ++i)
        EXPECT_TRUE(store->apply_full("create_notebook", {{"commandId", "c" + std::to_string(i)}, {"title", "Aqui"}}));
    }
    const Answer sent = fixture->run("account_send_code", {{"to", "ana@escola.pt"}});
    EXPECT_TRUE(sent && (*sent)["ok"] == true) << (sent ? json::write(*sent) : sent.error().code);
    const Answer entered = fixture->run(
        "account_sign_in", {{"to", "ana@escola.pt"}, {"code", std::string(FakeAccounts::kCode)}, {"deviceName", "Portátil"}});
    EXPECT_TRUE(entered && (*entered)["ok"] == true) << (entered ? json::write(*entered) : entered.error().code);
    return fixture;
  }
  static bool waited_for(ServiceFixture& fixture, const json::Value& wanted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      for (const json::Value& event : fixture.events())
        if (event == wanted) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  FakeAccounts accounts_;
  FakeNotebook notebook_;
  OneAddress address_{accounts_.base(), notebook_.base()};
};

// With nothing on the device to carry up, the very first reading answers the
// account's notebooks, never the device's empty store. The carry and the
// reading race each other, so every start is tried several times.
TEST_F(FirstSignIn, WithNothingToCarryTheFirstReadingAnswersTheAccountsNotebooks) {
  struct Case {
    int device_notebooks;  // negative: no store on the device
    bool new_service;
    const char* first;
    const char* wanted;
  };
  const Case cases[] = {
      {-1, false, "list_notebooks", kAccountsNotebooks},    {-1, true, "list_notebooks", kAccountsNotebooks},
      {0, false, "list_notebooks", kAccountsNotebooks},     {0, true, "list_notebooks", kAccountsNotebooks},
      {-1, false, "list_page_markings", kAccountsPages},    {0, true, "list_page_markings", kAccountsPages},
  };
  for (const Case& c : cases) {
    for (int start = 0; start < 4; ++start) {
      SCOPED_TRACE(std::string(c.first) + " device notebooks " + std::to_string(c.device_notebooks) +
                   (c.new_service ? ", new service" : ", same service") + ", start " + std::to_string(start));
      std::unique_ptr<ServiceFixture> fixture = signed_in_device(c.device_notebooks);
      if (c.new_service) fixture->restart();
      const Answer first = fixture->run(c.first, json::Value::object());
      ASSERT_TRUE(first) << first.error().code << " " << first.error().message;
      EXPECT_EQ(*first, parsed(c.wanted)) << json::write(*first);
      EXPECT_TRUE(fixture->service().account().remote());
      EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carried","notebooks":0})")));
    }
  }
}

// With pages on the device, the first reading shows them while the learner
// is asked whether to keep them in the account; once they are carried up the
// account's notebooks answer.
TEST_F(FirstSignIn, WithPagesToCarryTheFirstReadingShowsThemUntilTheyAreCarried) {
  for (const bool new_service : {false, true}) {
    SCOPED_TRACE(new_service ? "new service" : "same service");
    std::unique_ptr<ServiceFixture> fixture = signed_in_device(2);
    if (new_service) fixture->restart();
    const Answer first = fixture->run("list_notebooks", json::Value::object());
    ASSERT_TRUE(first) << first.error().code << " " << first.error().message;
    ASSERT_TRUE(first->is_array()) << json::write(*first);
    EXPECT_EQ(first->size(), 2U) << json::write(*first);
    EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carry","stage":"ask","notebooks":2})")));
    notebook_.set_notebooks(2);
    ASSERT_TRUE(fixture->run("account_carry_answer", {{"keep", true}}));
    EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carried","notebooks":2})")));
    const Answer after = fixture->run("list_notebooks", json::Value::object());
    ASSERT_TRUE(after) << after.error().code;
    EXPECT_EQ(*after, parsed(kAccountsNotebooks));
  }
}

// Pages made on this device before a first sign-in, whatever the learner
// answers to carrying them up: none of those that exist only here leaves the
// device without a confirmation that counts them, the list says so, the
// tidying after their keeping time leaves them, and pages declined can be
// carried up later. Through the real sign-in, the fake accounts and the fake
// online notebook.
class LeftOnDevice : public FirstSignIn {
 protected:
  enum class Answered { Yes, No, Never };
  static fs::path folder_of(ServiceFixture& fixture, std::string_view id) { return fixture.data() / "accounts" / std::string(id); }
  static json::Value entry_of(ServiceFixture& fixture, std::string_view id) {
    const Answer listed = fixture.run("account_list", json::Value::object());
    EXPECT_TRUE(listed);
    if (listed)
      for (const json::Value& entry : (*listed)["accounts"])
        if (entry["id"] == id) return entry;
    return nullptr;
  }
  static Answer sign_in(ServiceFixture& fixture, std::string_view to) {
    (void)fixture.run("account_send_code", {{"to", std::string(to)}});
    return fixture.run("account_sign_in",
                       {{"to", std::string(to)}, {"code", std::string(FakeAccounts::kCode)}, {"deviceName", "Portátil"}});
  }
  // The device signed in to acct-1 with three pages of its own, asked about
  // them, and answered.
  std::unique_ptr<ServiceFixture> answered(Answered answer) {
    std::unique_ptr<ServiceFixture> fixture = signed_in_device(3);
    (void)fixture->run("list_notebooks", json::Value::object());
    EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carry","stage":"ask","notebooks":3})")));
    if (answer == Answered::Yes) {
      notebook_.set_notebooks(3);
      EXPECT_TRUE(fixture->run("account_carry_answer", {{"keep", true}}));
      EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carried","notebooks":3})")));
    } else if (answer == Answered::No) {
      EXPECT_TRUE(fixture->run("account_carry_answer", {{"keep", false}}));
      EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carried","notebooks":0})")));
    }
    return fixture;
  }
  static int uploads(FakeNotebook& notebook) {
    int ends = 0;
    for (const auto& request : notebook.sent_to("/v1/notebook/upload/")) ends += request.path.ends_with("/end") ? 1 : 0;
    return ends;
  }
};

TEST_F(LeftOnDevice, OnlyAConfirmationThatCountsThemTakesPagesThatExistOnlyHere) {
  struct Case {
    const char* name;
    Answered answer;
    bool only_here;  // the three pages exist only on this device
    // The decline's mark with its answer damaged to this JSON value.
    const char* damaged = nullptr;
  };
  for (const Case& c : {Case{"yes", Answered::Yes, false}, Case{"no", Answered::No, true}, Case{"never", Answered::Never, true},
                        Case{"no, the answer damaged to a word", Answered::No, true, R"("yes")"},
                        Case{"no, the answer damaged to a number", Answered::No, true, "1"},
                        Case{"no, the answer damaged to null", Answered::No, true, "null"}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ServiceFixture> fixture = answered(c.answer);
    const fs::path folder = folder_of(*fixture, "acct-1");
    if (c.damaged != nullptr) {
      json::Value mark = parsed(std::string(std::istreambuf_iterator<char>(std::ifstream(folder / "carried.json").rdbuf()), {}));
      mark["declined"] = parsed(c.damaged);
      std::ofstream(folder / "carried.json", std::ios::trunc) << json::write(mark);
    }
    json::Value listed = entry_of(*fixture, "acct-1");
    EXPECT_EQ(listed["carried"], !c.only_here) << json::write(listed);
    EXPECT_EQ(listed["onDevice"], c.only_here ? 3 : 0) << json::write(listed);

    // Past the keeping time, the next start's tidying keeps pages that exist only here.
    if (c.answer != Answered::Never) {
      json::Value mark = parsed(std::string(std::istreambuf_iterator<char>(std::ifstream(folder / "carried.json").rdbuf()), {}));
      mark["keptUntil"] = 1;
      std::ofstream(folder / "carried.json", std::ios::trunc) << json::write(mark);
      fixture->restart();
      (void)fixture->run("list_notebooks", json::Value::object());
      EXPECT_EQ(fs::exists(folder / mark["keptAs"].get<std::string>()), c.only_here);
      EXPECT_EQ(entry_of(*fixture, "acct-1")["onDevice"], c.only_here ? 3 : 0);
    }

    // Another account signs in on the device and takes acct-1 off it.
    const Answer other = sign_in(*fixture, "rui@escola.pt");
    ASSERT_TRUE(other && (*other)["ok"] == true) << (other ? json::write(*other) : other.error().code);
    Answer asked = fixture->run("account_forget", {{"id", "acct-1"}});
    ASSERT_TRUE(asked) << asked.error().code;
    if (c.only_here) {
      EXPECT_EQ((*asked)["refused"], "unsaved") << json::write(*asked);
      EXPECT_EQ((*asked)["pages"], 3);
      EXPECT_EQ((*asked)["asking"], c.answer == Answered::Never);
      EXPECT_TRUE(fs::exists(folder));
      const Answer confirmed = fixture->run("account_forget", {{"id", "acct-1"}, {"confirm", true}});
      ASSERT_TRUE(confirmed && (*confirmed)["ok"] == true) << (confirmed ? json::write(*confirmed) : confirmed.error().code);
    } else {
      EXPECT_EQ((*asked)["ok"], true) << json::write(*asked);
    }
    EXPECT_FALSE(fs::exists(folder));
  }
}

// Declined pages, signed out and in again: still only here, listed as such,
// and carried up when the learner asks for it after all.
TEST_F(LeftOnDevice, DeclinedPagesAreCarriedUpWhenTheLearnerAsksLater) {
  std::unique_ptr<ServiceFixture> fixture = answered(Answered::No);
  EXPECT_EQ(uploads(notebook_), 0);
  ASSERT_TRUE(fixture->run("account_sign_out", json::Value::object()));
  const Answer again = sign_in(*fixture, "ana@escola.pt");
  ASSERT_TRUE(again && (*again)["ok"] == true) << (again ? json::write(*again) : again.error().code);
  EXPECT_EQ(entry_of(*fixture, "acct-1")["onDevice"], 3);
  notebook_.set_notebooks(3);
  ASSERT_TRUE(fixture->run("account_carry_answer", {{"keep", true}}));
  (void)fixture->run("list_notebooks", json::Value::object());
  EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carried","notebooks":3})")));
  EXPECT_EQ(uploads(notebook_), 1);
  json::Value listed = entry_of(*fixture, "acct-1");
  EXPECT_EQ(listed["carried"], true) << json::write(listed);
  EXPECT_EQ(listed["onDevice"], 0);
}

// Pages written in the data folder's own store after a carry, then a sign-in
// to that account again: they are asked about, shown meanwhile, and counted
// as only here, beside the store set aside earlier.
TEST_F(LeftOnDevice, PagesAdoptedBesideACarriedStoreAreAskedAboutAndKept) {
  std::unique_ptr<ServiceFixture> fixture = answered(Answered::Yes);
  ASSERT_TRUE(fixture->run("account_sign_out", json::Value::object()));
  fixture->restart();
  {
    auto store = store::Store::open_in(fixture->data());
    ASSERT_TRUE(store);
    for (int i = 0; i < 2; ++i)
      ASSERT_TRUE(store->apply_full("create_notebook", {{"commandId", "later" + std::to_string(i)}, {"title", "Depois"}}));
  }
  const Answer again = sign_in(*fixture, "ana@escola.pt");
  ASSERT_TRUE(again && (*again)["ok"] == true) << (again ? json::write(*again) : again.error().code);
  const Answer shown = fixture->run("list_notebooks", json::Value::object());
  ASSERT_TRUE(shown) << shown.error().code;
  EXPECT_EQ(shown->size(), 2U) << json::write(*shown);
  EXPECT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carry","stage":"ask","notebooks":2})")));
  EXPECT_EQ(entry_of(*fixture, "acct-1")["onDevice"], 2);
  const Answer other = sign_in(*fixture, "rui@escola.pt");
  ASSERT_TRUE(other && (*other)["ok"] == true);
  Answer asked = fixture->run("account_forget", {{"id", "acct-1"}});
  ASSERT_TRUE(asked);
  EXPECT_EQ((*asked)["refused"], "unsaved") << json::write(*asked);
  EXPECT_EQ((*asked)["pages"], 2);
  EXPECT_TRUE(fs::exists(folder_of(*fixture, "acct-1") / "notebooks.sqlite3"));
}

// A carry the service verified whose mark cannot be written (a folder in
// its place): the commands say so in the failure's own words, and the pages
// are sent once, also when the mark can be written again.
TEST_F(LeftOnDevice, AVerifiedCarryWhoseMarkIsRefusedIsNotSentAgain) {
  std::unique_ptr<ServiceFixture> fixture = signed_in_device(3);
  const fs::path folder = folder_of(*fixture, "acct-1");
  fs::create_directories(folder / "carried.json" / "in the way");
  notebook_.set_notebooks(3);
  (void)fixture->run("list_notebooks", json::Value::object());
  ASSERT_TRUE(waited_for(*fixture, parsed(R"({"kind":"carry","stage":"ask","notebooks":3})")));
  ASSERT_TRUE(fixture->run("account_carry_answer", {{"keep", true}}));
  // The failure's event says the service had verified the pages.
  const auto failed = [&]() -> json::Value {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      for (json::Value event : fixture->events())
        if (event["kind"] == "carry" && event["stage"] == "failed") return event;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
  }();
  ASSERT_TRUE(failed.is_object());
  EXPECT_EQ(failed, parsed(R"({"kind":"carry","stage":"failed","code":"carry_error","verified":true})"));
  for (const char* name : {"list_notebooks", "rename_notebook", "list_page_markings", "create_notebook"}) {
    const Answer refused = fixture->run(name, json::Value::object());
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().code, "carry_error") << name;
    EXPECT_EQ(refused.error().message, "The mark of the store carried up could not be written.") << name;
  }
  EXPECT_EQ(uploads(notebook_), 1);
  fs::remove_all(folder / "carried.json");
  const Answer listed = fixture->run("list_notebooks", json::Value::object());
  ASSERT_TRUE(listed) << listed.error().code << " " << listed.error().message;
  EXPECT_TRUE(fixture->service().account().remote());
  EXPECT_EQ(uploads(notebook_), 1);
}

}  // namespace
}  // namespace lumaro::service
