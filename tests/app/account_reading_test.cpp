// Readings by the online service against a fake on 127.0.0.1: the exact
// request, every refusal, an ended session, a device not signed in, a service
// out of reach and a cancel; and the reading links of "readings.json".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "tests/app/online_readings_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::account {
namespace {

using namespace std::chrono_literals;
using lumaro::testing::FakeReadings;
using lumaro::testing::read_text;
using lumaro::testing::ServiceReply;
using lumaro::testing::TempDir;
using lumaro::testing::write_text;

std::string sent_header(const lumaro::testing::FakeService::Received& received, const std::string& name) {
  const auto found = received.headers.find(name);
  return found == received.headers.end() ? std::string("<none>") : found->second;
}

// Each test gets its own data folder, its own fake and an account already signed in against that
// fake. Members are destroyed in reverse order of declaration, so the account goes before the
// service it talks to, and the folder goes last.
class ServiceReading : public ::testing::Test {
 protected:
  // The account can only be made here, once the fake is running, because it needs the fake's
  // address.
  void SetUp() override { account_ = lumaro::testing::signed_in_account(data(), service_.base()); }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  app::Result<json::Value> read(std::string jpeg = "jpeg") { return account_->read_page(std::move(jpeg), {}); }

  TempDir dir_;
  FakeReadings service_;
  std::unique_ptr<Account> account_;
};

TEST_F(ServiceReading, SendsThePhotographAsItIsWithTheSession) {
  ASSERT_TRUE(account_->session_held());
  // The explicit length is needed because the third byte is zero: without it the string would stop
  // after two bytes. The 14 are four leading bytes, six for " page ", two for the line ending and
  // two closing bytes. The zero byte and the line ending would show a body treated as text on its
  // way.
  const std::string jpeg("\xff\xd8\x00\x01 page \r\n\xff\xd9", 14);
  const app::Result<json::Value> answer = read(jpeg);
  ASSERT_TRUE(answer.has_value()) << answer.error().code;
  EXPECT_EQ((*answer)["request"], 12);
  EXPECT_EQ((*answer)["text"], "y = 3");
  const auto received = service_.fake().received();
  // The fake's list grows over the whole test, so the row sent further down is looked for at index
  // 1, after this page.
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].body, jpeg);
  EXPECT_EQ(sent_header(received[0], "lumaro-version"), "0.1.7");
  EXPECT_EQ(sent_header(received[0], "authorization"), "Bearer " + std::string(lumaro::testing::kSessionToken));
  EXPECT_EQ(sent_header(received[0], "content-type"), "image/jpeg");

  // A row goes to its own path as JSON.
  const app::Result<json::Value> row = account_->read_row(json::parse(R"({"strokes":[]})").value(), {});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ((*row)["latex"], "x^{2}");
  const auto both = service_.fake().received();
  ASSERT_EQ(both.size(), 2U);
  EXPECT_EQ(both[1].body, R"({"strokes":[]})");
  EXPECT_EQ(sent_header(both[1], "content-type"), "application/json");
  EXPECT_EQ(sent_header(both[1], "authorization"), "Bearer " + std::string(lumaro::testing::kSessionToken));

  // A 200 that is no JSON is handed over as null; the caller judges it.
  service_.reply({200, "<html>"});
  const app::Result<json::Value> unreadable = read();
  ASSERT_TRUE(unreadable.has_value());
  EXPECT_TRUE(unreadable->is_null());
}

TEST_F(ServiceReading, RefusalsBecomeTheLearnersErrors) {
  constexpr std::string_view kSignIn = "Sign in to Lumaro's account again.";
  constexpr std::string_view kReader = "The reader could not read this, or did not answer.";
  constexpr std::string_view kToday = "Reading has stopped until tomorrow.";
  constexpr std::string_view kCouldNot = "Lumaro's service could not read this.";
  // An empty "until" means that the error must carry no time at all, which differs from carrying
  // zero. "message" views string literals, which outlive the table.
  struct Case {
    int status;
    std::string body;
    std::string code;
    std::string_view message;
    std::optional<std::int64_t> until;
  };
  // The time comes from "resets" when that is a whole number that fits 64 signed bits, otherwise
  // from "until". With resets 9 and until 100 the error carries 9. With resets
  // 9223372036854775808, one above the largest value, it falls back to until -2. A fraction or a
  // string such as "8" counts as no time, negative numbers pass unchanged, and the 422 row drops
  // its until of 5.
  const std::vector<Case> cases = {
      {401, R"({"error":"nope","until":100})", "reading_signed_out", kSignIn, 100},
      {403, R"({"error":"session","resets":7,"until":100})", "reading_signed_out", kSignIn, 7},
      {426, R"({"until":-5})", "reading_outdated", "This version no longer reads through the service.", -5},
      {422, R"({"reader":"page_blurred","until":5})", "page_blurred", kReader, std::nullopt},
      {502, "not json", "provider_error", kReader, std::nullopt},
      {502, R"({"reader":7})", "provider_error", kReader, std::nullopt},
      {503, R"({"why":"address","resets":9,"until":100})", "reading_paused_today", kToday, 9},
      {503, R"({"why":"ceiling"})", "reading_paused_today", kToday, std::nullopt},
      {503, R"({"why":"other","until":3})", "reading_paused", "Reading has stopped for now.", 3},
      {429, R"({"why":"ceiling","until":4})", "reading_paused_today", kToday, 4},
      {429, R"({"why":"busy","until":4})", "provider_error", kCouldNot, 4},
      {404, "", "provider_error", kCouldNot, std::nullopt},
      {500, R"({"resets":1.5,"until":"8"})", "provider_error", kCouldNot, std::nullopt},
      {400, R"({"resets":9223372036854775808,"until":-2})", "provider_error", kCouldNot, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    // The answer is replaced before each reading, so a row never sees the body of the one before
    // it.
    service_.reply({c.status, c.body});
    const app::Result<json::Value> answer = read();
    ASSERT_FALSE(answer.has_value());
    // The 422 row takes its code from the body's "reader" string. The 502 rows have no JSON or a
    // number there, and fall back to provider_error. For 429 the body's "why" decides: "ceiling"
    // reads like the 503 pause for today, while "busy" is an ordinary failure.
    EXPECT_EQ(answer.error().code, c.code);
    EXPECT_EQ(answer.error().message, c.message);
    EXPECT_EQ(answer.error().until, c.until);
    // None of these ends the session.
    EXPECT_TRUE(account_->session_held());
  }
  // One request for each row shows that no refusal is retried. It also shows that the session
  // stayed in use, since an account without one sends nothing.
  EXPECT_EQ(service_.fake().received().size(), cases.size());
}

TEST_F(ServiceReading, AnEndedSessionIsForgotten) {
  // The same status with another word, such as "nope", leaves the session held; here the word
  // "session" is what ends it.
  service_.reply({401, R"({"error":"session"})"});
  const app::Result<json::Value> answer = read();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().code, "reading_signed_out");
  EXPECT_EQ(answer.error().message, "Sign in to Lumaro's account again.");
  EXPECT_FALSE(account_->session_held());
  // With the service configured, forgetting the session also closes the account folder, so nothing
  // kept in memory remains.
  EXPECT_EQ(account_->folder(), std::nullopt);
  EXPECT_EQ(account_->kept(), Kept{});
  // The folder keeps who signed in, without the session; the register names no one.
  EXPECT_EQ(read_text(lumaro::testing::account_folder(data()) / "account.json"),
            R"({"session":null,"contact":"ana@escola.pt","locale":"pt-BR"})");
  const accounts::Known known = accounts::read_known(data());
  EXPECT_EQ(known.current, std::nullopt);
  // The entry stays in the register although it is no longer current: forgetting a session does
  // not remove the account from the device.
  ASSERT_EQ(known.accounts.size(), 1U);
  EXPECT_EQ(known.accounts[0].id, "learner-1");

  // The next reading sends nothing.
  const app::Result<json::Value> after = read();
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error().code, "reading_signed_out");
  // This message differs from the first one because the account answers by itself, before any
  // request. The count of one below confirms it.
  EXPECT_EQ(after.error().message, "This device is not signed in to Lumaro's service.");
  EXPECT_EQ(service_.fake().received().size(), 1U);
}

TEST(AccountSession, EndedOnlyBySessionWords) {
  // For "session" this builds {"error":"session"}. The word is put in without escaping, so it must
  // hold no quote or backslash.
  const auto body = [](std::string_view error) { return json::parse(R"({"error":")" + std::string(error) + "\"}").value(); };
  EXPECT_TRUE(Account::ended(401, body("session")));
  EXPECT_TRUE(Account::ended(401, body("device_let_go")));
  EXPECT_TRUE(Account::ended(403, body("closed")));
  // Status and word must match as a pair: "session" counts with 401 but not with 403, and "closed"
  // the other way round.
  EXPECT_FALSE(Account::ended(403, body("session")));
  EXPECT_FALSE(Account::ended(401, body("closed")));
  EXPECT_FALSE(Account::ended(500, body("session")));
  // A body that was not JSON is handed over as null, so an unreadable 401 must not sign the
  // learner out.
  EXPECT_FALSE(Account::ended(401, json::Value(nullptr)));
}

TEST(AccountSession, WithoutTheServiceForgettingKeepsTheDataFolder) {
  TempDir dir;
  auto account = Account::with_config(dir.path(), std::nullopt);
  ASSERT_TRUE(account->keep([](Kept& kept) {
    kept.session = "local-session";
    kept.contact = "ana@escola.pt";
  }));
  ASSERT_TRUE(account->forget_session());
  EXPECT_EQ(read_text(dir.path() / "account.json"), R"({"session":null,"contact":"ana@escola.pt","locale":null})");
  // Without a service the data folder itself is the account's folder, and it stays open after
  // forgetting. A signed-in account loses its folder at this point.
  EXPECT_EQ(account->folder(), dir.path());
  EXPECT_EQ(account->kept().contact, "ana@escola.pt");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "accounts" / "known.json"));
}

TEST(AccountReadingOffline, NotSignedInOrUnreachable) {
  TempDir dir;
  FakeReadings service;
  // Settings but nobody signed in; no settings at all.
  std::unique_ptr<Account> accounts[] = {Account::with_config(dir.path() / "a", Config{service.base()}),
                                         Account::with_config(dir.path() / "b", std::nullopt)};
  for (const auto& account : accounts) {
    EXPECT_FALSE(account->session_held());
    // Both accounts must give the same answer, so a caller need not tell a missing configuration
    // from a missing sign-in.
    const app::Result<json::Value> answer = account->read_page("jpeg", {});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(),
              model::AppError("reading_signed_out", "This device is not signed in to Lumaro's service."));
  }
  EXPECT_TRUE(service.fake().received().empty());

  // A service that is gone: a port nothing listens on refuses the connection.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  // The zeroed structure leaves the port at 0, which asks the system to pick a free one.
  // getsockname then reads the chosen port back into the same structure. The socket never listens
  // and is closed before the reading, so the connection is refused.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  // The port is held in network byte order and must be converted before it is printed into the
  // address.
  const std::string gone = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  auto account = lumaro::testing::signed_in_account(dir.path() / "c", gone);
  const app::Result<json::Value> answer = account->read_page("jpeg", {});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), model::AppError("network_error",
                                            "Lumaro's service could not be reached. Check the connection and try again."));
  // Failing to reach the service says nothing about the session, so the learner stays signed in.
  EXPECT_TRUE(account->session_held());
}

TEST_F(ServiceReading, ACancelEndsTheReadingAtOnce) {
  // Cancelled before: nothing is sent.
  {
    auto [sender, receiver] = service::watch();
    // The signal is already set when the reading starts, so it must be checked before the request
    // goes out and not only while waiting.
    sender.send(true);
    const app::Result<json::Value> answer = account_->read_page("jpeg", receiver);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), model::AppError("canceled", "The request was interrupted."));
    EXPECT_TRUE(service_.fake().received().empty());
  }
  // Cancelled while the service is still answering.
  service_.reply({.pause = 10s});
  auto [sender, receiver] = service::watch();
  std::optional<app::Result<json::Value>> answer;
  const auto start = std::chrono::steady_clock::now();
  // The thread holds its own copy of the receiver but writes the answer through a reference. The
  // answer may therefore be read only after the join.
  std::thread reading([&, receiver = receiver] { answer = account_->read_page("jpeg", receiver); });
  // Waiting for the request makes sure that the cancel arrives during the exchange. One is the
  // right count because the reading cancelled beforehand sent nothing.
  service_.wait_received(1);
  sender.send(true);
  reading.join();
  // The fake would pause for ten seconds, so finishing in under five shows that the cancel cut the
  // wait short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error().code, "canceled");
  EXPECT_TRUE(account_->session_held());
}

// ---- reading links ----------------------------------------------------------

unsigned file_mode(const std::filesystem::path& path) {
  // Zeroed first, so that if stat fails the mode reads as 0 and cannot pass for 0600.
  struct stat entry {};
  ::stat(path.c_str(), &entry);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  return entry.st_mode & 07777;
}

TEST(ReadingLinks, LaterLinksWinAndTheFileIsInNumericOrder) {
  TempDir dir;
  ASSERT_TRUE(accounts::readings_link(dir.path(), {5, 7}, "nb-a"));
  ASSERT_TRUE(accounts::readings_link(dir.path(), {7}, "nb-b"));
  ASSERT_TRUE(accounts::readings_link_many(dir.path(), {{-3, "nb-a"}, {10, "nb-\"c\""}}));
  // Request 7 was linked twice and holds the later notebook. Ordered as text, "10" would come
  // before "5"; here the keys follow their numeric value, with -3 first.
  EXPECT_EQ(read_text(dir.path() / "readings.json"), R"({"-3":"nb-a","5":"nb-a","7":"nb-b","10":"nb-\"c\""})");
  // Only the owner may read or write the file.
  EXPECT_EQ(file_mode(dir.path() / "readings.json"), 0600U);
  const std::map<std::int64_t, std::string> links = accounts::readings_read(dir.path());
  EXPECT_EQ(links, (std::map<std::int64_t, std::string>{{-3, "nb-a"}, {5, "nb-a"}, {7, "nb-b"}, {10, "nb-\"c\""}}));

  // Anything else reads as no links at all.
  for (const std::string_view text : {R"([1])", R"({"5":3})", R"({"x":"nb"})", R"({"99999999999999999999":"nb"})",
                                      R"({"5":"nb"} trailing)"}) {
    // In turn: an array, a value that is not a string, a key that is not a number, a key too large
    // for 64 bits, and text after the object. In the last one even the well-formed link for 5 is
    // not used.
    write_text(dir.path() / "readings.json", text);
    EXPECT_TRUE(accounts::readings_read(dir.path()).empty()) << text;
  }
}

TEST(ReadingLinks, KeepsTheLargestThirtyThousand) {
  TempDir dir;
  std::string text = "{";
  // The comma goes before every entry but the first, giving {"1":"nb","2":"nb" and so on. The file
  // is written directly, which avoids 30,000 separate link calls.
  for (int id = 1; id <= 30'000; ++id) text += (id > 1 ? "," : "") + ("\"" + std::to_string(id) + "\":\"nb\"");
  write_text(dir.path() / "readings.json", text + "}");
  ASSERT_TRUE(accounts::readings_link(dir.path(), {30'001}, "nb"));
  auto links = accounts::readings_read(dir.path());
  EXPECT_EQ(links.size(), 30'000U);
  // Adding 30,001 makes one link too many, and the smallest, 1, is dropped.
  EXPECT_EQ(links.begin()->first, 2);
  ASSERT_TRUE(accounts::readings_link(dir.path(), {0}, "nb"));
  links = accounts::readings_read(dir.path());
  EXPECT_EQ(links.size(), 30'000U);
  // Request 0 is the newest link but the smallest number, so it is itself the one dropped, and the
  // call still succeeds. The number decides what stays, not when it was linked.
  EXPECT_EQ(links.begin()->first, 2);
  EXPECT_EQ(links.rbegin()->first, 30'001);
}

TEST(ReadingLinks, TheAccountLinksOnlyWithAFolderRequestsAndANotebook) {
  TempDir dir;
  FakeReadings service;
  auto account = lumaro::testing::signed_in_account(dir.path(), service.base());
  const std::filesystem::path file = lumaro::testing::account_folder(dir.path()) / "readings.json";
  // Having nothing to link counts as success, and no empty file is created for it.
  ASSERT_TRUE(account->link_readings({}, "nb"));
  ASSERT_TRUE(account->link_readings({4}, ""));
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(account->link_readings({4}, "nb"));
  EXPECT_EQ(read_text(file), R"({"4":"nb"})");

  // Without the service, or signed out: nothing is written.
  TempDir local;
  auto without = Account::with_config(local.path(), std::nullopt);
  // This account does have a folder, the data folder itself, yet links are kept only when the
  // service is configured.
  ASSERT_TRUE(without->link_readings({4}, "nb"));
  EXPECT_FALSE(std::filesystem::exists(local.path() / "readings.json"));
  // Closing the folder stands for signing out. The file stays on disk, so an unchanged text shows
  // that the link for 5 was not added to it.
  account->set_folder(std::nullopt);
  ASSERT_TRUE(account->link_readings({5}, "nb"));
  EXPECT_EQ(read_text(file), R"({"4":"nb"})");
}

}  // namespace
}  // namespace lumaro::account
