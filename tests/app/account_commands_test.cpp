// The account commands on scenes, help, lesson questions and dictation
// against a fake online service on 127.0.0.1: the exact requests and bodies,
// every refusal, an ended session, the reading link of a lesson answer, and
// the same commands through the application service, whose store follows the
// account when the service ends the session.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "tests/app/online_readings_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::account {
namespace account_commands_test {
namespace {

using lumaro::testing::read_text;
using lumaro::testing::TempDir;

// One request as it arrived, copied out of the server's own objects so that a test can read it
// after the exchange is over.
struct Sent {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;

  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string("<none>") : found->second;
  }
};

// The defaults form a complete successful answer, so Next{} stands for "the service agrees". A
// shorter list such as {204, ""} replaces the status and body and keeps the JSON media type.
struct Next {
  int status = 200;
  std::string body = R"({"resposta":"Porque 2x = 4.","request":41})";
  std::string type = "application/json";
};

// Answers every request under "/v1/" with the reply set last, and keeps what
// it was sent.
class FakeOnline {
 public:
  // One handler serves all four methods, and the recorded method is what tells them apart later.
  // The routes are in place before start(), so no request can arrive ahead of its handler.
  FakeOnline() {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      Next next;
      {
        // The handler runs on the server's thread while the test thread sets replies and reads
        // requests, so both fields are touched only under the mutex. The reply is copied out, and
        // the lock is released before the response is written.
        std::lock_guard lock(mutex_);
        sent_.push_back({request.method, request.path, request.headers, request.body});
        next = next_;
      }
      response.status = next.status;
      // With an empty body no content is set, so the reply carries no media type either. The 204
      // cases and the failures without a body depend on this.
      if (!next.body.empty()) response.set_content(next.body, next.type);
    };
    fake_.server().Post(R"(/v1/.*)", handler);
    fake_.server().Put(R"(/v1/.*)", handler);
    fake_.server().Delete(R"(/v1/.*)", handler);
    fake_.server().Get(R"(/v1/.*)", handler);
    fake_.start();
  }
  // The reply stays in force until the next call; it is not a queue. Set it before running the
  // command, since the handler copies it when the request arrives.
  void reply(Next next) {
    std::lock_guard lock(mutex_);
    next_ = std::move(next);
  }
  // Returns a copy taken under the lock, so a test can index it while the server goes on. The list
  // is never cleared: it grows over the whole test, which is why the loops compare sizes before
  // and after.
  std::vector<Sent> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  std::string base() const { return fake_.url(""); }

 private:
  std::mutex mutex_;
  Next next_;
  std::vector<Sent> sent_;
  lumaro::testing::FakeService fake_;  // last: stopped before what its handler reads
};

// The result is unwrapped without a check, so pass only text known to be valid JSON.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// A loopback port that was free a moment ago and that nobody listens on.
int closed_port() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the address leaves the port at 0, which asks bind for any free port; getsockname then
  // reads back the one that was chosen.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname takes the size by pointer: it reads the room available and writes back the length
  // used.
  socklen_t size = sizeof(address);
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(socket);
  // The port is held in network byte order and must be turned round before it is put into a URL.
  return ntohs(address.sin_port);
}

// Each test gets its own folder, service and signed-in account. Members are destroyed in reverse
// order, so the account goes first, then the service it talks to, then the folder that holds its
// files.
class AccountCommands : public ::testing::Test {
 protected:
  // The account needs the address of a running service. online_ has already started by now,
  // because its constructor starts it.
  void SetUp() override { account_ = lumaro::testing::signed_in_account(data(), online_.base()); }
  std::filesystem::path data() const { return dir_.path() / "data"; }
  // Calls the account directly, without the application service in between. A refusal comes back
  // as a value with "ok" false, so has_value() alone does not mean the service agreed.
  app::Result<json::Value> run(std::string_view name, std::string_view args) {
    return account_->command(name, parsed(args));
  }

  TempDir dir_;
  FakeOnline online_;
  std::unique_ptr<Account> account_;
};

// The default reply serves every case, so each answer is that body with "ok" added. Request bodies
// are compared as exact text, so key order counts: language, now, again in the arguments must go
// out as again, language, now. The scene goes into the path and not the body, a missing "contexto"
// is sent as null, and wrongly typed help fields become empty text.
TEST_F(AccountCommands, AskingCommandsSendTheirBodiesWithTheSession) {
  struct Case {
    std::string_view name;
    std::string_view args;
    std::string_view path;
    std::string_view body;
  };
  const Case cases[] = {
      {"account_lesson_ask", R"({"contexto":{"pergunta":"Porquê?","sobre":{"tipo":"pagina"}},"lugar":7})",
       "/v1/answers", R"({"pergunta":"Porquê?","sobre":{"tipo":"pagina"}})"},
      {"account_lesson_ask", R"({})", "/v1/answers", "null"},
      {"account_scene_ask", R"({"scene":"balanca-de-pratos","language":"pt","now":"3","again":"yes"})",
       "/v1/scenes/balanca-de-pratos/ask", R"({"again":"yes","language":"pt","now":"3"})"},
      // "again" only as text; "now" empty when missing.
      {"account_scene_ask", R"({"scene":"a","language":"eng","again":2})", "/v1/scenes/a/ask",
       R"({"language":"eng","now":""})"},
      {"account_scene_say", R"({})", "/v1/scenes/say", R"({"lines":null,"token":"","voice":""})"},
      {"account_scene_say", R"({"lines":{"a":[1]},"token":"t","voice":"eve"})", "/v1/scenes/say",
       R"({"lines":{"a":[1]},"token":"t","voice":"eve"})"},
      {"account_help_message", R"({"device":"d1","from":"ana@escola.pt","text":"Olá","extra":1})", "/v1/help",
       R"({"device":"d1","from":"ana@escola.pt","text":"Olá"})"},
      {"account_help_message", R"({"device":5})", "/v1/help", R"({"device":"","from":"","text":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::string(c.args));
    const std::size_t before = online_.sent().size();
    const app::Result<json::Value> answer = run(c.name, c.args);
    ASSERT_TRUE(answer.has_value()) << answer.error().code;
    EXPECT_EQ(*answer, parsed(R"({"ok":true,"resposta":"Porque 2x = 4.","request":41})"));
    const std::vector<Sent> sent = online_.sent();
    // Exactly one new request per command. The assertion also stops the test before back() could
    // be called on an empty list.
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().method, "POST");
    EXPECT_EQ(sent.back().path, c.path);
    EXPECT_EQ(sent.back().body, c.body);
    EXPECT_EQ(sent.back().header("content-type"), "application/json");
    EXPECT_EQ(sent.back().header("lumaro-version"), "0.1.7");
    EXPECT_EQ(sent.back().header("authorization"), "Bearer " + std::string(lumaro::testing::kSessionToken));
  }
}

TEST_F(AccountCommands, RefusalsAnswerAndBadScenesSendNothing) {
  struct Case {
    std::string_view name;
    std::string_view args;
    Next reply;
    std::string_view answer;
  };
  // These are refused before anything is sent, so their replies stay unused. A digit, a capital,
  // an underscore, an overlong name and an empty one all fail as "scene"; "PT", "port" and a
  // missing language fail as "language", while "pt" and "eng" pass in the test above.
  const Case cases[] = {
      {"account_scene_ask", R"({"scene":"cena2","language":"pt"})", {}, R"({"ok":false,"refused":"scene"})"},
      {"account_scene_ask", R"({"scene":"Cena","language":"pt"})", {}, R"({"ok":false,"refused":"scene"})"},
      {"account_scene_ask", R"({"scene":"a_b","language":"pt"})", {}, R"({"ok":false,"refused":"scene"})"},
      {"account_scene_ask", R"({"scene":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","language":"pt"})", {},
       R"({"ok":false,"refused":"scene"})"},
      // The name is judged before the language.
      {"account_scene_ask", R"({"scene":"","language":"PT"})", {}, R"({"ok":false,"refused":"scene"})"},
      {"account_scene_ask", R"({"scene":"cena","language":"PT"})", {}, R"({"ok":false,"refused":"language"})"},
      {"account_scene_ask", R"({"scene":"cena","language":"port"})", {}, R"({"ok":false,"refused":"language"})"},
      {"account_scene_ask", R"({"scene":"cena"})", {}, R"({"ok":false,"refused":"language"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args));
    const app::Result<json::Value> answer = run(c.name, c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, parsed(c.answer));
  }
  // Must stay ahead of the second table, whose cases do reach the service.
  EXPECT_TRUE(online_.sent().empty());

  // Here the service refuses. Its "error" word becomes "refused", even when empty, and its other
  // fields are kept: {"error":"size","n":600} gives {"ok":false,"refused":"size","n":600}. Without
  // a readable word the status decides: 404 gives "refused", while 502 and 503 give "service". A
  // success whose body is empty or not an object gives a bare {"ok":true}.
  const Case refused[] = {
      {"account_lesson_ask", R"({"contexto":{}})", {429, R"({"error":"limit","until":1700000000})"},
       R"({"ok":false,"refused":"limit","until":1700000000})"},
      {"account_lesson_ask", R"({"contexto":{}})", {400, R"({"error":"size","n":600})"},
       R"({"ok":false,"refused":"size","n":600})"},
      {"account_lesson_ask", R"({"contexto":{}})", {422, R"({"error":""})"}, R"({"ok":false,"refused":""})"},
      {"account_lesson_ask", R"({"contexto":{}})", {404, ""}, R"({"ok":false,"refused":"refused"})"},
      {"account_lesson_ask", R"({"contexto":{}})", {502, ""}, R"({"ok":false,"refused":"service"})"},
      {"account_lesson_ask", R"({"contexto":{}})", {503, "<html>", "text/html"}, R"({"ok":false,"refused":"service"})"},
      // A 401 with another word leaves the session kept.
      {"account_help_message", R"({})", {401, R"({"error":"closed"})"}, R"({"ok":false,"refused":"closed"})"},
      // A body whose "ok" is false decides "ok" of a success too.
      {"account_scene_say", R"({})", {200, R"({"ok":false,"why":"x"})"}, R"({"ok":false,"why":"x"})"},
      {"account_scene_say", R"({})", {204, ""}, R"({"ok":true})"},
      {"account_scene_say", R"({})", {200, "[1,2]"}, R"({"ok":true})"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.reply.status));
    online_.reply(c.reply);
    const app::Result<json::Value> answer = run(c.name, c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, parsed(c.answer));
  }
  // Checked once after the loop, so none of the replies above may have ended the session, the 401
  // included.
  EXPECT_TRUE(account_->session_held());
}

// A 401 with the word "session" ends the session, yet the caller still receives an ordinary
// refusal instead of an error.
TEST_F(AccountCommands, AnEndedSessionIsDroppedBeforeTheRefusal) {
  online_.reply({401, R"({"error":"session"})"});
  const app::Result<json::Value> answer = run("account_lesson_ask", R"({"contexto":{},"lugar":"pagina:n1"})");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, parsed(R"({"ok":false,"refused":"session"})"));
  EXPECT_FALSE(account_->session_held());
  EXPECT_FALSE(account_->folder().has_value());
  // The file is searched as well, because a token dropped only from memory would still be lying on
  // disk.
  const std::string kept = read_text(lumaro::testing::account_folder(data()) / "account.json");
  EXPECT_EQ(kept.find(std::string(lumaro::testing::kSessionToken)), std::string::npos);
  // Signed out, asking still goes, now without a session.
  online_.reply({});
  ASSERT_TRUE(run("account_lesson_ask", R"({})").has_value());
  EXPECT_EQ(online_.sent().back().header("authorization"), "<none>");
}

// A link is kept only when "request" is a whole number and "lugar" is text. So 41 with "pagina:n1"
// is linked, while 42.5, "43", a missing place and the place 12 are not. The answer itself is the
// same either way.
TEST_F(AccountCommands, ALessonAnswerWithARequestIsLinkedToThePlace) {
  const auto folder = lumaro::testing::account_folder(data());
  struct Case {
    std::string body;
    std::string_view args;
    bool linked;
  };
  const Case cases[] = {
      {R"({"resposta":"r","request":41})", R"({"contexto":{},"lugar":"pagina:n1"})", true},
      {R"({"resposta":"r","request":42.5})", R"({"contexto":{},"lugar":"pagina:n1"})", false},
      {R"({"resposta":"r","request":"43"})", R"({"contexto":{},"lugar":"pagina:n1"})", false},
      {R"({"resposta":"r","request":44})", R"({"contexto":{}})", false},
      {R"({"resposta":"r","request":45})", R"({"contexto":{},"lugar":12})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    online_.reply({200, c.body});
    const app::Result<json::Value> answer = run("account_lesson_ask", c.args);
    ASSERT_TRUE(answer.has_value());
    // The expected answer is the service's body plus "ok", so the linking must leave no trace in
    // what the learner receives.
    json::Value expected = parsed(c.body);
    expected["ok"] = true;
    EXPECT_EQ(*answer, expected);
  }
  // The whole map is compared after all the cases, which shows both that 41 was linked and that
  // the other four left no entry.
  const std::map<std::int64_t, std::string> links = accounts::readings_read(folder);
  EXPECT_EQ(links, (std::map<std::int64_t, std::string>{{41, "pagina:n1"}}));

  // A link that cannot be written is let go: the learner still gets the answer.
  std::filesystem::remove(folder / "readings.json");
  // A directory under the file's name makes the write fail.
  std::filesystem::create_directory(folder / "readings.json");
  online_.reply({200, R"({"resposta":"r","request":46})"});
  const app::Result<json::Value> answer = run("account_lesson_ask", R"({"contexto":{},"lugar":"pagina:n1"})");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["resposta"], "r");
}

// The count goes out without the session although the account is signed in. The caller's "kind" is
// replaced by "help", and the number 7 in "words" becomes empty text.
TEST_F(AccountCommands, HelpVisitsAreCountedWithoutTheSession) {
  online_.reply({204, ""});
  const app::Result<json::Value> counted =
      run("account_help_count", R"({"article":"a1","door":"menu","event":"open","words":7,"kind":"other"})");
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(*counted, parsed(R"({"ok":true})"));
  // sent() returns a temporary, so the last request is copied out of it and not held by reference.
  const Sent sent = online_.sent().back();
  EXPECT_EQ(sent.path, "/v1/visit");
  EXPECT_EQ(sent.body, R"({"article":"a1","door":"menu","event":"open","kind":"help","words":""})");
  EXPECT_EQ(sent.header("authorization"), "<none>");
  EXPECT_EQ(sent.header("lumaro-version"), "0.1.7");
  online_.reply({500, R"({"error":"busy"})"});
  // Unlike the asking commands, a failed count gives only "ok" false; the service's word "busy" is
  // not passed on.
  EXPECT_EQ(run("account_help_count", "{}").value(), parsed(R"({"ok":false})"));
}

TEST_F(AccountCommands, DictationSendsTheRecordingAsItIs) {
  // "aGVsbG8AAQ==" is "hello" with the bytes 0 and 1.
  online_.reply({200, R"({"said":"dois x","ok":false})"});
  const app::Result<json::Value> heard = run("account_heard", R"({"audio":"aGVsbG8AAQ==","kind":"audio/ogg"})");
  ASSERT_TRUE(heard.has_value());
  // The service's own "ok" false is overridden here, whereas for account_scene_say it wins over a
  // 200.
  EXPECT_EQ(*heard, parsed(R"({"ok":true,"said":"dois x"})"));
  Sent sent = online_.sent().back();
  EXPECT_EQ(sent.path, "/v1/heard");
  // The length is given because a string built from the literal alone would stop at the zero byte:
  // five letters and two bytes make 7.
  EXPECT_EQ(sent.body, std::string("hello\0\1", 7));
  EXPECT_EQ(sent.header("content-type"), "audio/ogg");
  EXPECT_EQ(sent.header("authorization"), "Bearer " + std::string(lumaro::testing::kSessionToken));
  EXPECT_EQ(sent.header("lumaro-version"), "0.1.7");

  struct Case {
    std::string_view args;
    Next reply;
    std::string_view answer;
    std::string_view type;  // the media type sent, or empty when nothing is sent
  };
  // Text that is not base64, or lacks its padding as "aGVsbG8" does, is refused before sending. A
  // "kind" that is missing, not text or holds a line break falls back to audio/webm, so it cannot
  // add a header line of its own. A success with an unreadable body still counts as heard.
  const Case cases[] = {
      {R"({"audio":"!!"})", {}, R"({"ok":false,"refused":"recording"})", ""},
      {R"({"audio":"aGVsbG8"})", {}, R"({"ok":false,"refused":"recording"})", ""},
      {R"({"audio":"aGVsbG8=","kind":3})", {200, "not json", "text/plain"}, R"({"ok":true})", "audio/webm"},
      {R"({"audio":"aGVsbG8="})", {200, "null"}, R"({"ok":true})", "audio/webm"},
      {R"({"audio":"aGVsbG8=","kind":"audio/webm\r\nx-evil: 1"})", {200, "{}"}, R"({"ok":true})", "audio/webm"},
      {R"({"audio":"aGVsbG8="})", {400, R"({"error":"unheard"})"}, R"({"ok":false,"refused":"unheard"})", "audio/webm"},
      {R"({"audio":"aGVsbG8="})", {500, ""}, R"({"ok":false,"refused":"service"})", "audio/webm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args));
    const std::size_t before = online_.sent().size();
    online_.reply(c.reply);
    const app::Result<json::Value> answer = run("account_heard", c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, parsed(c.answer));
    const std::vector<Sent> now = online_.sent();
    if (c.type.empty()) {
      EXPECT_EQ(now.size(), before);
    } else {
      ASSERT_EQ(now.size(), before + 1);
      EXPECT_EQ(now.back().header("content-type"), c.type);
      EXPECT_EQ(now.back().header("x-evil"), "<none>");
    }
  }
}

// The last argument of call() decides whether the session goes along: the PUT carries it, the
// DELETE does not. Without a body the request is empty, and an empty reply comes back as a null
// body.
TEST_F(AccountCommands, ServiceCallsUseTheirMethod) {
  const Outcome got = account_->call("GET", "/v1/account", std::nullopt, true);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body["request"], 41);
  const Outcome put = account_->call("PUT", "/v1/account/locale", parsed(R"({"locale":"pt-BR"})"), true);
  ASSERT_TRUE(put.has_value());
  online_.reply({204, ""});
  const Outcome gone = account_->call("DELETE", "/v1/devices/abc", std::nullopt, false);
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->status, 204);
  EXPECT_TRUE(gone->body.is_null());
  const std::vector<Sent> sent = online_.sent();
  ASSERT_EQ(sent.size(), 3U);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].body, "");
  EXPECT_EQ(sent[1].method, "PUT");
  EXPECT_EQ(sent[1].body, R"({"locale":"pt-BR"})");
  EXPECT_EQ(sent[1].header("authorization"), "Bearer " + std::string(lumaro::testing::kSessionToken));
  EXPECT_EQ(sent[2].method, "DELETE");
  EXPECT_EQ(sent[2].path, "/v1/devices/abc");
  EXPECT_EQ(sent[2].header("authorization"), "<none>");
}

// Builds its own accounts instead of using the fixture, since each part needs a different state:
// no settings, a service out of reach, and settings without a session.
TEST(AccountCommandsAway, SignedOutUnconfiguredAndUnreachable) {
  TempDir dir;
  // Without settings nothing is sent: asking is offline, dictation signed out.
  const std::unique_ptr<Account> local = Account::with_config(dir.path() / "local", std::nullopt);
  EXPECT_EQ(local->command("account_lesson_ask", parsed(R"({"contexto":{}})")).value(),
            parsed(R"({"ok":false,"refused":"offline"})"));
  // "!!" would be refused as "recording" if the audio were looked at first, so this answer shows
  // that the session is checked before it.
  EXPECT_EQ(local->command("account_heard", parsed(R"({"audio":"!!"})")).value(),
            parsed(R"({"ok":false,"refused":"signed_out"})"));
  EXPECT_EQ(local->command("account_help_count", parsed("{}")).value(), parsed(R"({"ok":false})"));

  // A service that does not answer: a port nobody listens on.
  const std::string closed = "http://127.0.0.1:" + std::to_string(closed_port());
  const std::unique_ptr<Account> away = lumaro::testing::signed_in_account(dir.path() / "away", closed);
  EXPECT_EQ(away->command("account_lesson_ask", parsed(R"({"contexto":{},"lugar":"pagina:n"})")).value(),
            parsed(R"({"ok":false,"refused":"offline"})"));
  // The audio has to be valid here, or the command would stop at "recording" and never try the
  // connection.
  EXPECT_EQ(away->command("account_heard", parsed(R"({"audio":"aGVsbG8="})")).value(),
            parsed(R"({"ok":false,"refused":"offline"})"));
  EXPECT_EQ(away->command("account_help_count", parsed("{}")).value(), parsed(R"({"ok":false})"));
  // A service out of reach says nothing about the session, so the account stays signed in.
  EXPECT_TRUE(away->session_held());

  // Signed out of a configured service, dictation refuses before the audio.
  const std::unique_ptr<Account> out = Account::with_config(dir.path() / "out", Config{closed});
  EXPECT_EQ(out->command("account_heard", parsed(R"({"audio":"!!"})")).value(),
            parsed(R"({"ok":false,"refused":"signed_out"})"));

  // Names outside the table, the bare prefix too, are unknown.
  for (const std::string_view name : {"account_", "account_lesson", "account_lesson_ask ", "Account_heard", "voice_clip"}) {
    // The name must match exactly, trailing space and capitals included. Unlike a refusal, an
    // unknown name is an error result with no value.
    const app::Result<json::Value> unknown = local->command(name, parsed("{}"));
    ASSERT_FALSE(unknown.has_value()) << name;
    EXPECT_EQ(unknown.error().code, "unknown_command");
    EXPECT_EQ(unknown.error().message, "This notebook command is unavailable.");
  }
  // said() trims the ends, then gives nothing for text with a space inside, for blank text and for
  // values that are not text. The last two lines fix the limit: 64 characters pass, 65 do not.
  EXPECT_EQ(said(parsed(R"({"w":"  pt-BR "})"), "w"), "pt-BR");
  EXPECT_EQ(said(parsed(R"({"w":"a b"})"), "w"), std::nullopt);
  EXPECT_EQ(said(parsed(R"({"w":"   "})"), "w"), std::nullopt);
  EXPECT_EQ(said(parsed(R"({"w":5})"), "w"), std::nullopt);
  EXPECT_EQ(said(parsed(R"({"w":")" + std::string(65, 'a') + "\"}"), "w"), std::nullopt);
  EXPECT_EQ(said(parsed(R"({"w":")" + std::string(64, 'a') + "\"}"), "w"), std::string(64, 'a'));
}

// Through the application service: the generic account arm answers off the
// command threads, and the store follows the account out when the service
// ends the session.
TEST(AccountCommandsService, TheStoreFollowsTheAccount) {
  TempDir dir;
  FakeOnline online;
  const std::filesystem::path data = dir.path() / "data";
  // Declared before the service that receives its address, so that it is destroyed after it.
  service::Runtime runtime;
  // Finds no variable whatever the name, so the settings of the machine running the test cannot
  // change the outcome.
  const providers::Environment none = [](std::string_view) { return std::optional<std::string>(); };
  auto opened = service::AppService::open_with_account(
      providers::Providers::from_configuration(std::nullopt, std::nullopt, none), nullptr,
      lumaro::testing::signed_in_account(data, online.base()), service::AppService::Base{.runtime = &runtime});
  ASSERT_TRUE(opened.has_value()) << opened.error().code;
  service::AppService& service = **opened;
  // The store opens while signed in. Without this baseline, the failure at the end could have
  // another cause than the ended session.
  ASSERT_TRUE(service.run("list_notebooks", json::Value::object()).has_value());

  const service::Answer answer =
      service.run("account_lesson_ask", parsed(R"({"contexto":{"pergunta":"E?"},"lugar":"pagina:n1"})"));
  ASSERT_TRUE(answer.has_value()) << answer.error().code;
  EXPECT_EQ((*answer)["resposta"], "Porque 2x = 4.");
  // Read from the account's folder, which shows that the link is written on this path too; at()
  // throws if the entry for request 41 is absent.
  EXPECT_EQ(accounts::readings_read(lumaro::testing::account_folder(data)).at(41), "pagina:n1");
  const service::Answer unknown = service.run("account_nothing", json::Value::object());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "unknown_command");
  // Neither an answered question nor an unknown command may close the store.
  ASSERT_TRUE(service.run("list_notebooks", json::Value::object()).has_value());

  // Status and word count together: a 403 with "closed" ends the session, while the 401 with the
  // same word in the refusal table leaves it held.
  online.reply({403, R"({"error":"closed"})"});
  const service::Answer ended = service.run("account_help_message", parsed(R"({"text":"Olá"})"));
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, parsed(R"({"ok":false,"refused":"closed"})"));
  // The command that met the ended session still answered with a value; the next one that needs
  // the store fails with an error.
  const service::Answer after = service.run("list_notebooks", json::Value::object());
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error().code, "signed_out");
}

}  // namespace
}  // namespace account_commands_test
}  // namespace lumaro::account
