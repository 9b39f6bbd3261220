// The online notebook window against the fakes on 127.0.0.1: forwarding with
// its answer cache and network events, the event stream's framing, carrying
// the local store up (pieces, retries, the verdict, setting aside), voice
// clips, the live tutoring commands and the live session listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/account/account.hpp"
#include "app/account/voice_clips.hpp"
#include "app/pages/base64.hpp"
#include "app/store/store.hpp"
#include "app/window/window.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"
#include "tests/support/fake_live.hpp"
#include "tests/support/fake_notebook.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/app/account/store_notebooks.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::window {
namespace {

using lumaro::testing::notebooks_in;

using lumaro::testing::read_text;
using lumaro::testing::write_text;

namespace fs = std::filesystem;
using account::Account;
using account::Config;
using lumaro::testing::FakeLive;
using lumaro::testing::FakeNotebook;
using lumaro::testing::TempDir;

// Takes only text known to be JSON, since the parse result is unwrapped without a check.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// Gives an account with session "s1", which is where the "Bearer s1" expected further down comes
// from. The folder is made on the disk before the account is pointed at it.
std::unique_ptr<Account> signed_in(const fs::path& data, const std::string& base, const fs::path& folder) {
  std::unique_ptr<Account> account = Account::with_config(data, Config{base});
  account->set_kept(account::Kept{.session = "s1", .contact = std::nullopt, .locale = std::nullopt});
  fs::create_directories(folder);
  account->set_folder(folder);
  return account;
}

// A local store of `count` notebooks, with `weight` MiB of photographs.
void make_store(const fs::path& folder, int count, int weight) {
  // The store is opened and filled through its own commands, so its tables are the real ones. Each
  // notebook gets its own command identifier: "c0", "c1" and so on.
  auto store = store::Store::open_in(folder);
  ASSERT_TRUE(store);
  std::string first;
  for (int i = 0; i < count; ++i) {
    auto made = store->apply_full("create_notebook", {{"commandId", "c" + std::to_string(i)}, {"title", "N"}});
    ASSERT_TRUE(made);
    // Only the first notebook's identifier is kept, because every photograph below is hung on it.
    // A `weight` above zero therefore needs a `count` of at least one.
    if (i == 0) first = (*made)["notebook"]["id"].get<std::string>();
  }
  // Each photograph is one row with exactly 1 MiB of data, so `weight` sets a floor for the size
  // of the database file: 9 gives a file of more than 9 MiB. The sha256 column gets the row's
  // identifier, not a hash of the bytes.
  const std::vector<std::uint8_t> bytes(1u << 20, 'x');
  for (int i = 0; i < weight; ++i) {
    const std::string id = "photo-" + std::to_string(i);
    ASSERT_TRUE(store->connection().execute(
        "INSERT INTO image_assets(id,notebook_id,sha256,data,bytes) VALUES(?1,?2,?3,?4,?5)", {id, first, id, "{}", bytes}));
  }
}

// Holds what outlives a single call to forward: the account, the events told so far and the
// offline flag. `account_` is declared after `fake_`, so it is destroyed first, while the service
// it talks to is still there.
class OnlineWindow : public ::testing::Test {
 protected:
  fs::path data() const { return dir_.path() / "data"; }
  fs::path folder() const { return data() / "accounts" / "acct-1"; }
  void SetUp() override { account_ = signed_in(data(), fake_.base(), folder()); }
  // Every call passes the same `offline_`. That is how forward can tell a change of state from a
  // repeated failure, and so how the tests can count one event per change. Events are gathered in
  // order in `events_`.
  app::Result<json::Value> forward_(std::string_view name, std::string_view args) {
    return forward(*account_, name, parsed(args), [this](const json::Value& e) { events_.push_back(e); }, offline_);
  }

  TempDir dir_;
  FakeNotebook fake_;
  std::unique_ptr<Account> account_;
  std::vector<json::Value> events_;
  std::atomic<bool> offline_{false};
};

// A local name is matched whole unless it begins with "account_": "voice_clips" and "book" are not
// local although "voice_clip" and "book_work" are. For readable names a prefix alone does not
// decide either, since "read_math_item" is readable and "read_hand" is not, nor are the bare words
// "read" and "list".
TEST(WindowNames, LocalAndReadable) {
  for (const char* name : {"account_", "account_sign_out", "copy_opened", "voice_clip", "book_work"})
    EXPECT_TRUE(local(name)) << name;
  for (const char* name : {"copy_read", "book", "voice_clips"}) EXPECT_FALSE(local(name)) << name;
  for (const char* name : {"list_notebooks", "read_math_item", "open_notebook", "provider_status", "inspect_x"})
    EXPECT_TRUE(readable(name)) << name;
  for (const char* name : {"read_hand", "read", "list", "save_page_reading"}) EXPECT_FALSE(readable(name)) << name;
}

// Two calls that ask the same thing must share one key. The commandId is left out because it
// differs from call to call, and the order of members does not count at any depth: b, a with d, c
// inside gives the same key as a, b with c, d inside. Values still count, nested ones too, and
// arguments that are no object are written as they stand.
TEST(WindowNames, CacheKeys) {
  EXPECT_EQ(cache_key("open_notebook", parsed(R"({"notebookId":"n","commandId":"c1"})")),
            R"(open_notebook {"notebookId":"n"})");
  EXPECT_EQ(cache_key("x", parsed(R"({"b":{"d":1,"c":2},"a":1,"commandId":"c2"})")),
            cache_key("x", parsed(R"({"a":1,"b":{"c":2,"d":1}})")));
  EXPECT_NE(cache_key("x", parsed(R"({"a":{"b":1}})")), cache_key("x", parsed(R"({"a":{"b":2}})")));
  EXPECT_EQ(cache_key("x", parsed("[1]")), "x [1]");
}

// The commandId is left out of the cache key only; the service still receives it. The fake gives
// back the name and arguments it was sent, so the answer itself shows what travelled. No event is
// told, because the window starts out online and stays so.
TEST_F(OnlineWindow, ForwardsTheCommandAsThePageGaveIt) {
  const auto answer = forward_("list_notebooks", R"({"commandId":"c1","z":1})");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["name"], "list_notebooks");
  EXPECT_EQ((*answer)["args"], parsed(R"({"commandId":"c1","z":1})"));
  const auto sent = fake_.sent_to("/v1/notebook/list_notebooks");
  ASSERT_EQ(sent.size(), 1u);
  // The version is spelled out here, so this line has to follow when the version the account sends
  // changes.
  EXPECT_EQ(sent[0].header("lumaro-version"), "0.1.7");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer s1");
  EXPECT_TRUE(events_.empty());
}

TEST_F(OnlineWindow, ANameThatIsNoPlainCommandNameIsNeverSent) {
  // The name becomes part of the request's path, so a slash, a dot or a question mark in it would
  // reach another address. Capitals and the empty name are refused as well, all before a request
  // is made.
  for (const char* name : {"../account", "list?x=1", "List_notebooks", ""}) {
    const auto answer = forward_(name, "{}");
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error().code, "unknown_command");
  }
  EXPECT_TRUE(fake_.sent().empty());
}

// Follows one offline flag through three failures, two successes and a last failure. Only a
// readable command that was answered before can be answered offline; a readable one never asked
// and a change both end in "offline".
TEST_F(OnlineWindow, OfflineReadsAreAnsweredFromTheCacheWithOneEventPerChange) {
  const auto first = forward_("list_notebooks", R"({"commandId":"a"})");
  ASSERT_TRUE(first);
  fake_.set_offline(true);
  const auto cached = forward_("list_notebooks", R"({"commandId":"b"})");
  ASSERT_TRUE(cached);
  // The fake puts the arguments in its answer, so a fresh answer would hold commandId "b".
  // Equality with the first, which holds "a", shows that this one came from the cache, found under
  // the key without the commandId.
  EXPECT_EQ(*cached, *first);
  const auto never = forward_("open_notebook", R"({"notebookId":"n"})");
  ASSERT_FALSE(never);
  EXPECT_EQ(never.error().code, "offline");
  const auto change = forward_("rename_notebook", R"({"notebookId":"n"})");
  ASSERT_FALSE(change);
  EXPECT_EQ(change.error().code, "offline");
  // Three commands met the offline service by now, the cached one among them, yet one event was
  // told.
  EXPECT_EQ(events_, std::vector<json::Value>{parsed(R"({"kind":"network","online":false})")});
  fake_.set_offline(false);
  // The first success turns the state back to online and tells it; the second finds it online
  // already and adds nothing.
  ASSERT_TRUE(forward_("rename_notebook", "{}"));
  ASSERT_TRUE(forward_("rename_notebook", "{}"));
  EXPECT_EQ(events_, (std::vector<json::Value>{parsed(R"({"kind":"network","online":false})"),
                                               parsed(R"({"kind":"network","online":true})")}));
  // Unreachable for real: the service is gone.
  fake_.stop();
  // Empty arguments give the same key as {"commandId":"a"} did at the start, so the first answer
  // is found again.
  const auto gone = forward_("list_notebooks", "{}");
  ASSERT_TRUE(gone);
  EXPECT_EQ(*gone, *first);
  EXPECT_EQ(events_.back(), parsed(R"({"kind":"network","online":false})"));
  // With the cache's file gone there is nothing left to answer from, so the same read that
  // succeeded a moment ago now fails.
  forget_cache(folder());
  EXPECT_FALSE(fs::exists(folder() / "window.sqlite3"));
  EXPECT_FALSE(forward_("list_notebooks", "{}"));
}

// Shows which part of an answer decides the error. With status 200 the code in the body is passed
// on; a body that is no JSON, or status 500 whatever its body says, becomes "service". `until` is
// taken only when it is a whole number: 12 is kept, 1.5 is dropped while the rest of the error
// stands.
TEST_F(OnlineWindow, TheServicesRefusals) {
  struct Case {
    int status;
    std::string body;
    std::string code;
    std::optional<std::int64_t> until;
  };
  const std::vector<Case> cases = {
      {200, R"({"ok":false,"error":{"code":"revision_conflict","message":"Changed.","until":12}})",
       "revision_conflict", 12},
      {200, R"({"ok":false,"error":{"code":"revision_conflict","message":"Changed.","until":1.5}})",
       "revision_conflict", std::nullopt},
      {200, "not json", "service", std::nullopt},
      {500, R"({"error":{"code":"x","message":"y"}})", "service", std::nullopt},
  };
  for (const Case& c : cases) {
    fake_.answer("save_x", c.status, c.body);
    const auto answer = forward_("save_x", "{}");
    ASSERT_FALSE(answer) << c.body;
    EXPECT_EQ(answer.error().code, c.code) << c.body;
    EXPECT_EQ(answer.error().until, c.until) << c.body;
  }
  // A 401 is more than a refused command: it ends the session on this device, so the kept session
  // is cleared and later commands answer "signed_out" too.
  fake_.answer("save_x", 401, R"({"error":"session"})");
  const auto ended = forward_("save_x", "{}");
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().code, "signed_out");
  EXPECT_FALSE(account_->kept().session);
  EXPECT_EQ(forward_("save_x", "{}").error().code, "signed_out");
}

// An event ends at a blank line, and what follows the last one stays in the buffer for the next
// piece. Several data lines of one event are joined before they are parsed, so "[1," and "2]" give
// [1,2]. An event with empty data, with text that is no JSON, or with a space before the field's
// name is taken out without giving a value.
TEST(WindowEvents, EventsComeOutOfTheBufferWhole) {
  struct Case {
    std::string buffer;
    std::vector<std::string> values;
    std::string left;
  };
  const std::vector<Case> cases = {
      {"data: {\"a\":1}\n\n", {R"({"a":1})"}, ""},
      {"data: 1\n\ndata: 2\n\ndata: [3", {"1", "2"}, "data: [3"},
      {"event: x\nid: 4\n: note\ndata:{\"b\":2}\n\n", {R"({"b":2})"}, ""},
      {"data: [1,\ndata: 2]\n\n", {"[1,2]"}, ""},
      {"data:\n\ndata: 5\n\n", {"5"}, ""},
      {" data: 6\n\ndata: nope\n\ndata: 7\n\n", {"7"}, ""},
      {"data: 8\n", {}, "data: 8\n"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.buffer;
    std::vector<json::Value> expected;
    for (const std::string& v : c.values) expected.push_back(parsed(v));
    EXPECT_EQ(events_in(buffer), expected) << c.buffer;
    EXPECT_EQ(buffer, c.left) << c.buffer;
  }
}

TEST(WindowEvents, CharactersSplitAcrossPiecesAndCrLfFraming) {
  // Keeps what a piece left unfinished, so one EventText has to serve the whole stream; the buffer
  // receives only finished text.
  EventText text;
  std::string buffer;
  const std::string stream = "data: {\"t\":\"ação €\"}\r\n\r\ndata: 2\r";
  // Every split point, one byte at a time: the character arrives whole.
  for (char c : stream) text.feed(std::string_view(&c, 1), buffer);
  // The stream stopped after a CR, and this piece starts with its LF. The two are one line end, so
  // "data: 2\r" and "\n\r\n" make "data: 2", a line end and the blank line that closes the event.
  // Counted as two, they would leave a stray line feed in the buffer.
  text.feed("\n\r\n", buffer);
  EXPECT_EQ(events_in(buffer), (std::vector<json::Value>{parsed(R"({"t":"ação €"})"), parsed("2")}));
  EXPECT_EQ(buffer, "");
  EventText bad;
  // Here 0xFF can begin no character and 0xC3 is cut off by the quotation mark. Each becomes one
  // U+FFFD and the quotation mark survives, so the event is still JSON.
  bad.feed("data: \"a\xff\xc3\"\n\n", buffer);
  EXPECT_EQ(events_in(buffer), std::vector<json::Value>{json::Value("a\xEF\xBF\xBD\xEF\xBF\xBD")});
}

// However the stream is cut into pieces, the text is the whole stream read as
// core reads a whole text (each maximal subpart of a broken sequence one
// U+FFFD), with CR LF and lone CR made line feeds.
TEST(WindowEvents, AnyCutOfTheStreamReadsAsTheWholeText) {
  const char bytes[] = {'a', '\r', '\n', '\x80', '\x8F', '\x90', '\x9F', '\xA0', '\xBD', '\xBF', '\xC0', '\xC2',
                        '\xDF', '\xE0', '\xE2', '\xED', '\xEF', '\xF0', '\xF4', '\xF5', '\xFF'};
  // The seeds are fixed, so the seed and round printed on a failure are enough to meet the same
  // stream and the same cuts again. One more or one less draw from `random` changes every round
  // after it.
  for (const unsigned seed : {1U, 2U, 3U}) {
    std::mt19937 random(seed);
    for (int round = 0; round < 20'000; ++round) {
      std::string stream;
      for (std::size_t n = random() % 24; n > 0; --n) stream.push_back(bytes[random() % std::size(bytes)]);
      stream.push_back('a');  // so that nothing is left waiting for a next piece
      std::string expected = core::utf8_lossy(stream);
      // The pairs go first. Were lone CRs replaced before them, each CR LF would turn into two
      // line feeds.
      core::replace_all<char>(expected, "\r\n", "\n");
      core::replace_all<char>(expected, "\r", "\n");
      EventText text;
      std::string buffer;
      for (std::size_t at = 0; at < stream.size();) {
        // Pieces are 1 to 6 bytes long, short enough to cut through characters and CR LF pairs
        // alike. The last may ask for more than is left: substr stops at the end, and `at` then
        // passes the size and ends the loop.
        const std::size_t length = 1 + random() % 6;
        text.feed(std::string_view(stream).substr(at, length), buffer);
        at += length;
      }
      ASSERT_EQ(buffer, expected) << "seed " << seed << ", round " << round;
    }
  }
}

// "network" is an event the window tells by itself, from its own calls, so one arriving in the
// service's stream must not pass for it; "carried" is held back likewise. A value that is no
// object, or has no kind, does not pass either.
TEST(WindowEvents, OnlyTheServicesOwnKindsPass) {
  EXPECT_TRUE(passes(parsed(R"({"kind":"notebookChanged","id":"n"})")));
  EXPECT_FALSE(passes(parsed(R"({"kind":"network","online":true})")));
  EXPECT_FALSE(passes(parsed(R"({"kind":"carried","notebooks":0})")));
  EXPECT_FALSE(passes(parsed(R"([1])")));
  EXPECT_FALSE(passes(parsed(R"({"id":1})")));
}

// Without a session there is no request at all, rather than one without authorization.
TEST_F(OnlineWindow, EventsRequestNeedsASession) {
  auto request = account_->events_request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->request.url, fake_.base() + "/v1/notebook/events");
  EXPECT_EQ(request->request.method, "GET");
  account_->set_kept({});
  EXPECT_FALSE(account_->events_request());
}

// ---- carrying up ----

class Carrying : public OnlineWindow {
 protected:
  // The carry is given a function to wait with. This one writes down the seconds and returns at
  // once, so the tests check the pauses between tries without sitting through them.
  app::Result<json::Value> carry_() {
    return carry(folder() / "notebooks.sqlite3", folder(), *account_, [this](std::chrono::seconds s) {
      waits_.push_back(static_cast<int>(s.count()));
    });
  }
  std::vector<int> waits_;
};

// Nine photographs of 1 MiB make a file longer than two pieces of 4,194,304 bytes, so a third
// piece starts at 8,388,608. Two refusals are spent on tries that are each followed by a longer
// pause, 2 and then 4 seconds, and the next try goes through.
TEST_F(Carrying, TwentyNotebooksInPiecesWithOnePieceFailingTwice) {
  make_store(folder(), 20, 9);
  fake_.set_notebooks(20);
  fake_.refuse_pieces(2, "space");
  const auto mark = carry_();
  ASSERT_TRUE(mark) << mark.error().code << " " << mark.error().message;
  EXPECT_EQ((*mark)["notebooks"], 20);
  // Nine photographs were put in the store, so this 3 is not a count of its rows.
  EXPECT_EQ((*mark)["photographs"], 3);
  EXPECT_EQ((*mark)["entered"], "e");
  EXPECT_EQ(waits_, (std::vector<int>{2, 4}));
  const auto pieces = fake_.sent_to("/v1/notebook/upload/");
  // A set, because a refused piece is sent again under the same offset and would otherwise be
  // counted more than once.
  std::set<std::string> offsets;
  for (const auto& sent : pieces) {
    // The request that closes the upload shares the path's beginning but carries no offset.
    if (sent.path.ends_with("/end")) continue;
    EXPECT_LE(sent.body.size(), kPiece);
    EXPECT_EQ(sent.header("Content-Type"), "<none>");
    offsets.insert(sent.path.substr(sent.path.find("offset=") + 7));
  }
  EXPECT_EQ(offsets, (std::set<std::string>{"0", "4194304", "8388608"}));
  EXPECT_FALSE(fs::exists(folder() / "carry.sqlite3"));
  EXPECT_TRUE(fs::exists(folder() / "notebooks.sqlite3"));  // untouched until set aside

  // Carrying does not touch the original; setting it aside is a step of its own, taken with the
  // mark the carry returned. It writes carried.json and moves the database to the name given there
  // as keptAs, where all twenty notebooks can still be read.
  ASSERT_TRUE(set_aside(folder(), *mark));
  const json::Value written = parsed(read_text(folder() / "carried.json"));
  const std::string kept_as = written["keptAs"];
  EXPECT_TRUE(kept_as.starts_with("notebooks.carried-"));
  EXPECT_EQ(written["keptUntil"].get<std::int64_t>() - written["at"].get<std::int64_t>() >= 5'184'000, true);
  EXPECT_FALSE(fs::exists(folder() / "notebooks.sqlite3"));
  EXPECT_EQ(notebooks_in(folder() / kept_as), 20);
  EXPECT_TRUE(account_->remote() || !account_->notebooks_online());
}

// Goes through the ways a carry can fail. After each the original store is left in place and
// carry.sqlite3 is gone, so a later carry can start afresh.
TEST_F(Carrying, RefusalsAndVerdicts) {
  make_store(folder(), 2, 0);
  fake_.set_notebooks(2);
  // The service's word is turned into the code the window uses: two words are translated, an empty
  // one becomes "carry_error" and one not known is passed on as it is.
  const std::vector<std::pair<std::string, std::string>> words = {
      {"espaco", "space"}, {"levar_inteiro", "carry_whole"}, {"", "carry_error"}, {"other", "other"}};
  for (const auto& [word, code] : words) {
    // Four refusals are exactly one carry's worth of tries: three pauses, of 2, 4 and 6 seconds,
    // and none after the last try. None is left over to disturb the next word.
    fake_.refuse_pieces(4, word);
    waits_.clear();
    const auto failed = carry_();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, code);
    EXPECT_EQ(failed.error().message, "A piece of the store was not taken.");
    EXPECT_EQ(waits_, (std::vector<int>{2, 4, 6}));
    EXPECT_FALSE(fs::exists(folder() / "carry.sqlite3"));
  }
  fake_.refuse_pieces(0, "");
  // Every piece is taken now, but the service counts three notebooks where the store has two. A
  // carry whose counts differ is not a success, even though all the bytes arrived.
  fake_.set_notebooks(3);
  EXPECT_EQ(carry_().error().code, "carry_check");
  // The count is put right again, so that only the refusal at the end can be the cause of the next
  // failure.
  fake_.set_notebooks(2);
  fake_.refuse_end("levar");
  const auto refused = carry_();
  EXPECT_EQ(refused.error().code, "carry");
  EXPECT_EQ(refused.error().message, "The service did not take the store.");
  EXPECT_FALSE(fs::exists(folder() / "carry.sqlite3"));
  EXPECT_TRUE(fs::exists(folder() / "notebooks.sqlite3"));
}

// An empty store is answered with a mark of zeros and no request. A store that cannot be counted
// must fail instead: taken for empty, it would be reported as carried with its content never sent.
TEST_F(Carrying, AnEmptyStoreSendsNothingAndAnUnreadableOneIsNotEmpty) {
  make_store(folder(), 0, 0);
  const auto mark = carry_();
  ASSERT_TRUE(mark);
  EXPECT_EQ((*mark)["notebooks"], 0);
  EXPECT_EQ((*mark)["photographs"], 0);
  EXPECT_TRUE(fake_.sent().empty());
  // A database without the notebooks table is not counted as empty.
  fs::remove(folder() / "notebooks.sqlite3");
  {
    // The inner block closes this connection before the carry opens the same file.
    auto db = base::Connection::open(folder() / "notebooks.sqlite3");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("CREATE TABLE other(x)"));
  }
  const auto failed = carry_();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, "carry_error");
  EXPECT_EQ(failed.error().message, "The store cannot be read.");
}

TEST_F(Carrying, SetAsideAndTidy) {
  // Plain text is enough here: setting aside and tidying go by the files' names and do not open
  // the database.
  write_text(folder() / "notebooks.sqlite3", "main");
  // A null mark is accepted as well; keptAs and keptUntil are still written. There was no -wal
  // file, so none appears beside the kept one.
  ASSERT_TRUE(set_aside(folder(), nullptr));
  json::Value mark = parsed(read_text(folder() / "carried.json"));
  const std::string kept_as = mark["keptAs"];
  EXPECT_EQ(read_text(folder() / kept_as), "main");
  EXPECT_FALSE(fs::exists(folder() / (kept_as + "-wal")));
  // keptUntil still lies ahead, so this tidy must leave the kept store alone. Below, with
  // keptUntil at 0, the store goes but carried.json stays, as the record that the notebooks were
  // carried.
  tidy(folder());
  EXPECT_TRUE(fs::exists(folder() / kept_as));
  // Its time has come.
  mark["keptUntil"] = 0;
  write_text(folder() / "carried.json", json::write(mark));
  tidy(folder());
  EXPECT_FALSE(fs::exists(folder() / kept_as));
  EXPECT_TRUE(fs::exists(folder() / "carried.json"));
  // A fraction keeps it for ever; a name reaching outside deletes nothing.
  write_text(folder() / kept_as, "main");
  write_text(folder() / "carried.json", R"({"keptAs":")" + kept_as + R"(","keptUntil":1.5})");
  tidy(folder());
  EXPECT_TRUE(fs::exists(folder() / kept_as));
  write_text(dir_.path() / "outside", "x");
  // From data/accounts/acct-1 three steps up lead to the test's own folder, where "outside" was
  // just written. keptUntil is 0, so time would allow the removal and only the check of the name
  // prevents it.
  write_text(folder() / "carried.json", R"({"keptAs":"../../../outside","keptUntil":0})");
  tidy(folder());
  EXPECT_TRUE(fs::exists(dir_.path() / "outside"));
}

TEST_F(Carrying, ASetAsideCutShortAfterItsMarkIsFinishedByTidy) {
  write_text(folder() / "notebooks.sqlite3", "main");
  write_text(folder() / "notebooks.sqlite3-wal", "wal");
  ASSERT_TRUE(set_aside(folder(), parsed(R"({"notebooks":1})")));
  const std::string kept_as = parsed(read_text(folder() / "carried.json"))["keptAs"];
  // As a crash between the mark and the removal of the original names leaves it.
  fs::create_hard_link(folder() / kept_as, folder() / "notebooks.sqlite3");
  // The link made the old and the kept name two names of one file. Removing the old one must leave
  // the bytes under the other, and the -wal file set aside with it must stay too.
  tidy(folder());
  EXPECT_FALSE(fs::exists(folder() / "notebooks.sqlite3"));
  EXPECT_EQ(read_text(folder() / kept_as), "main");
  EXPECT_EQ(read_text(folder() / (kept_as + "-wal")), "wal");
}

// ---- voice clips ----

class VoiceClips : public OnlineWindow {};

TEST_F(VoiceClips, NamesVersionsKeepingAndPruning) {
  // A clip's name becomes a path on the disk and at the service, so it is checked before either is
  // touched. The list has a missing folder, a capital, a hidden folder, a step upwards, an empty
  // part, a missing file name, another file type and an unknown first part.
  for (const char* bad : {"eve/intro.mp3", "eve/Lessons/intro.mp3", "eve/.x/intro.mp3", "eve/../a.mp3",
                          "eve//intro.mp3", "eve/lessons/", "eve/lessons/intro.wav", "bob/lessons/intro.mp3"}) {
    const auto refused = account_->voice_clip(bad, std::nullopt);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().message, "The clip's name is not one.") << bad;
  }
  fake_.add_clip("eve/lessons/intro.mp3", "abc");
  const fs::path lessons = data() / "voice" / "eve" / "lessons";
  write_text(lessons / "intro.mp3", "");
  fs::remove(lessons / "intro.mp3");
  // Only this file has the form of another version of the clip, with eight hexadecimal digits
  // before the extension. Of the next three, one has a word there, one has seven digits and one is
  // another clip, so pruning must pass them by.
  write_text(lessons / "intro.89abcdef.mp3", "old");
  write_text(lessons / "intro.notes.mp3", "n");
  write_text(lessons / "intro.0123abc.mp3", "7");
  write_text(lessons / "outro.mp3", "o");
  // The version goes into both names: "?v=0123abcd" in the request, and "intro.0123abcd.mp3" on
  // the disk. "YWJj" is "abc" in base64.
  const auto got = account_->voice_clip("eve/lessons/intro.mp3", "0123abcd");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, parsed(R"({"base64":"YWJj","type":"audio/mpeg"})"));
  EXPECT_EQ(fake_.sent().back().path, "/media/voice/eve/lessons/intro.mp3?v=0123abcd");
  EXPECT_EQ(read_text(lessons / "intro.0123abcd.mp3"), "abc");
  EXPECT_FALSE(fs::exists(lessons / "intro.89abcdef.mp3"));
  for (const char* stays : {"intro.notes.mp3", "intro.0123abc.mp3", "outro.mp3"}) EXPECT_TRUE(fs::exists(lessons / stays));
  // Kept: no request the second time.
  const std::size_t asked = fake_.sent().size();
  EXPECT_TRUE(account_->voice_clip("eve/lessons/intro.mp3", "0123abcd"));
  EXPECT_EQ(fake_.sent().size(), asked);
  // An upper-case hash is no version.
  EXPECT_TRUE(account_->voice_clip("eve/lessons/intro.mp3", "0123ABCD"));
  // The upper-case version is dropped, not refused: the request goes without "v" and the clip is
  // kept under its plain name. Keeping that one prunes the versioned file in turn, so one copy of
  // the clip remains.
  EXPECT_EQ(fake_.sent().back().path, "/media/voice/eve/lessons/intro.mp3");
  EXPECT_TRUE(fs::exists(lessons / "intro.mp3"));
  EXPECT_FALSE(fs::exists(lessons / "intro.0123abcd.mp3"));
  // Not at the service: nothing written.
  const auto missing = account_->voice_clip("rex/lessons/none.mp3", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "The clip is not on this device, and could not be fetched.");
  EXPECT_FALSE(fs::exists(data() / "voice" / "rex" / "lessons" / "none.mp3"));
}

// A clip can be had without the service in two ways: from a folder still under its older name,
// which is moved to the current one, and from the folder LUMARO_MEDIA_DIR names, from which the
// clip is copied into the kept ones. "b2xk" and "bWVk" are "old" and "med" in base64.
TEST_F(VoiceClips, OlderFolderNamesAndTheMediaFolder) {
  write_text(data() / "voz" / "eve" / "verbetes" / "a" / "b.mp3", "old");
  const auto old = account_->voice_clip("eve/entries/a/b.mp3", std::nullopt);
  ASSERT_TRUE(old);
  EXPECT_EQ((*old)["base64"], "b2xk");
  EXPECT_TRUE(fs::exists(data() / "voice" / "eve" / "entries" / "a" / "b.mp3"));
  write_text(dir_.path() / "media" / "eve" / "lessons" / "m.mp3", "med");
  ::setenv("LUMARO_MEDIA_DIR", (dir_.path() / "media").c_str(), 1);
  // The answer is checked only after the variable is unset. An ASSERT that failed before that
  // would leave the test at once, with the variable still set for the tests that follow.
  const auto media = account_->voice_clip("eve/lessons/m.mp3", std::nullopt);
  ::unsetenv("LUMARO_MEDIA_DIR");
  ASSERT_TRUE(media);
  EXPECT_EQ((*media)["base64"], "bWVk");
  EXPECT_EQ(read_text(data() / "voice" / "eve" / "lessons" / "m.mp3"), "med");
  EXPECT_TRUE(fake_.sent().empty());
}

// Clips kept under the folders' older names are served from the current ones
// only once each move is on the disk.
TEST_F(VoiceClips, FoldersMovedFromTheirOlderNamesAreFlushedFirst) {
  write_text(data() / "voz" / "eve" / "verbetes" / "a" / "b.mp3", "old");
  lumaro::testing::FolderFlushes flushes;
  ASSERT_TRUE(account_->voice_clip("eve/entries/a/b.mp3", std::nullopt));
  // Looks for a flush of `folder` that found the current name already there and the older one
  // gone, which proves that the rename came before it. A flush made too early would still list the
  // older name. The path is made canonical because a temporary folder may be reached through a
  // symbolic link.
  const auto moved = [&](const fs::path& folder, const std::string& current, const std::string& older) {
    return std::ranges::any_of(flushes.seen(), [&](const lumaro::testing::FolderFlushes::Seen& one) {
      return one.folder == fs::weakly_canonical(folder) && one.names.contains(current) && !one.names.contains(older);
    });
  };
  // Two renames change two different parent folders, data for "voz" and voice/eve for "verbetes",
  // and each parent needs its own flush.
  EXPECT_TRUE(moved(data(), "voice", "voz"));
  EXPECT_TRUE(moved(data() / "voice" / "eve", "entries", "verbetes"));
  // A folder that cannot be flushed leaves the move made and the clip served.
  write_text(data() / "voice" / "rex" / "autores" / "c.mp3", "older");
  flushes.fail(data() / "voice" / "rex", EIO);
  const auto served = account_->voice_clip("rex/authors/c.mp3", std::nullopt);
  ASSERT_TRUE(served);
  EXPECT_EQ((*served)["base64"], "b2xkZXI=");
  // The failed flush is seen as well, and it was tried after the rename.
  EXPECT_TRUE(moved(data() / "voice" / "rex", "authors", "autores"));
}

// ---- live tutoring ----

class LiveTutoring : public OnlineWindow {
 protected:
  // A refusal is an ordinary value with "ok" false, so an error here means that the command itself
  // failed. ASSERT can return only from a void function, hence the recorded failure and a null in
  // place of the answer.
  json::Value run(std::string_view name, std::string_view args) {
    auto answer = account_->command(name, parsed(args));
    if (!answer) {
      ADD_FAILURE() << name << ": " << answer.error().code;
      return nullptr;
    }
    return *answer;
  }
  // A session's identifier is 32 hexadecimal digits, in either case.
  static constexpr std::string_view kId = "0123456789abcdef0123456789ABCDEF";
};

// The fake answers with the method and body it received, so each row checks the whole request.
// "before" is sent only when it is a whole number that fits a signed 64-bit integer: 42 and -7 go
// into the query, while 1.5 and 18446744073709551615 are left out and the list is asked for
// without them.
TEST_F(LiveTutoring, SessionAndDeskCommands) {
  const std::string id(kId);
  struct Case {
    std::string name;
    std::string args;
    std::string method;
    std::string path;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"account_live_begin", R"({"session":"x"})", "POST", "/v1/live/sessions", ""},
      {"account_live_list", R"({"before":42})", "GET", "/v1/live/sessions?before=42", ""},
      {"account_live_list", R"({"before":-7})", "GET", "/v1/live/sessions?before=-7", ""},
      {"account_live_list", R"({"before":1.5})", "GET", "/v1/live/sessions", ""},
      {"account_live_list", R"({"before":18446744073709551615})", "GET", "/v1/live/sessions", ""},
      {"account_live_desk", "{}", "GET", "/v1/live/desk", ""},
      {"account_live_desk_keep", "{}", "PUT", "/v1/live/desk", "null"},
      {"account_live_read", R"({"session":")" + id + "\"}", "GET", "/v1/live/sessions/" + id, ""},
      {"account_live_turn", R"({"session":")" + id + R"(","turn":{"a":1}})", "POST",
       "/v1/live/sessions/" + id + "/turns", R"({"a":1})"},
      {"account_live_end", R"({"session":")" + id + "\"}", "POST", "/v1/live/sessions/" + id + "/end", ""},
      {"account_live_forget", R"({"session":")" + id + "\"}", "DELETE", "/v1/live/sessions/" + id, ""},
  };
  for (const Case& c : cases) {
    const json::Value answer = run(c.name, c.args);
    EXPECT_EQ(answer["ok"], true) << c.name;
    EXPECT_EQ(answer["method"], c.method) << c.name;
    EXPECT_EQ(fake_.sent().back().path, c.path) << c.name << c.args;
    EXPECT_EQ(answer["body"], c.body) << c.name;
  }
  // Identifiers of 31 digits, of 33, and of 32 characters with a "g" in front are refused without
  // a request, since the identifier would become part of the path.
  const std::size_t asked = fake_.sent().size();
  for (const std::string& bad : {id.substr(1), id + "0", "g" + id.substr(1)})
    EXPECT_EQ(run("account_live_read", R"({"session":")" + bad + "\"}"), parsed(R"({"ok":false,"refused":"live_session"})"));
  EXPECT_EQ(fake_.sent().size(), asked);
}

// Sound crosses as base64 on the page's side and as plain bytes on the service's. What is heard is
// decoded before it is sent, "YWJj" becoming "abc", and the voice that comes back is encoded again
// together with its media type.
TEST_F(LiveTutoring, SoundBothWays) {
  const std::string id(kId);
  EXPECT_EQ(run("account_live_heard", R"({"session":")" + id + R"(","audio":"@@"})"),
            parsed(R"({"ok":false,"refused":"recording"})"));
  json::Value heard = run("account_live_heard", R"({"session":")" + id + R"(","audio":"YWJj"})");
  EXPECT_EQ(heard["ok"], true);
  EXPECT_EQ(heard["method"], "POST");
  EXPECT_EQ(fake_.sent().back().body, "abc");
  EXPECT_EQ(fake_.sent().back().header("Content-Type"), "audio/webm");
  // A media type with a line end in it never becomes a header of its own.
  run("account_live_heard", R"({"session":")" + id + R"(","audio":"YWJj","kind":"audio/ogg\r\nx-evil: 1"})");
  // A kind that will not do is replaced whole by the default; the part before the line end is not
  // used either.
  EXPECT_EQ(fake_.sent().back().header("Content-Type"), "audio/webm");
  EXPECT_EQ(fake_.sent().back().header("x-evil"), "<none>");
  run("account_live_heard", R"({"session":")" + id + R"(","audio":"YWJj","kind":"audio/ogg"})");
  EXPECT_EQ(fake_.sent().back().header("Content-Type"), "audio/ogg");

  fake_.set_voice(std::pair<std::string, std::string>("abc", "audio/x-test"));
  EXPECT_EQ(run("account_live_voice", R"({"session":")" + id + R"(","part":1,"turn":2,"voice":"eve"})"),
            parsed(R"({"ok":true,"audio":"YWJj","kind":"audio/x-test"})"));
  // The session is already in the path, so the body holds only the other three arguments.
  EXPECT_EQ(parsed(fake_.sent().back().body), parsed(R"({"part":1,"turn":2,"voice":"eve"})"));
  account_->set_kept({});
  EXPECT_EQ(run("account_live_voice", R"({"session":")" + id + "\"}"), parsed(R"({"ok":false,"refused":"signed_out"})"));
}

// Runs the listener against a fake peer with room for two streams at a time. `account_` is
// declared after `live_` and so is destroyed first, while the peer is still up.
class Listening : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = signed_in(dir_.path() / "data", live_.base(), dir_.path() / "data" / "accounts" / "a");
    // A peer slow on a busy machine is not one that stopped answering: the
    // test of a silent peer shortens this itself.
    account_->set_listen_limits({.peer = std::chrono::seconds(30), .page = std::chrono::minutes(5), .streams = 2});
  }
  json::Value run(std::string_view name, const json::Value& args) {
    auto answer = account_->command(name, args);
    if (!answer) {
      ADD_FAILURE() << name << ": " << answer.error().code;
      return nullptr;
    }
    return *answer;
  }
  // Polls until the heard values (gathered over the polls) hold `count`, for
  // a minute at most.
  json::Value gather(const std::string& stream, std::size_t count) {
    // Each poll brings only what was heard since the last one, so the answers are added up. One
    // poll can bring several values, and the result may then hold more than `count`; when the
    // minute runs out it holds fewer, and the caller's comparison fails instead of the test
    // hanging.
    json::Value all = json::Value::array();
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (all.size() < count && std::chrono::steady_clock::now() < until) {
      const json::Value answer = run("account_live_listen_send", {{"stream", stream}, {"take", true}});
      for (const auto& v : answer["heard"]) all.push_back(v);
      if (all.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return all;
  }

  TempDir dir_;
  FakeLive live_;
  std::unique_ptr<Account> account_;
  static constexpr std::string_view kId = "0123456789abcdef0123456789ABCDEF";
};

TEST_F(Listening, OpenSendHearAndClose) {
  EXPECT_EQ(run("account_live_listen_open", {{"session", "g123"}}), parsed(R"({"ok":false,"refused":"live_session"})"));
  const json::Value opened = run("account_live_listen_open", {{"session", std::string(kId)}});
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  const std::string stream = opened["stream"];
  EXPECT_EQ(stream.size(), 32u);
  // Opening takes two requests, and the second carries a ticket. The ticket is escaped for the
  // query: a space becomes %20 and a slash %2F.
  ASSERT_EQ(live_.targets().size(), 2u);
  EXPECT_EQ(live_.targets()[1], "/v1/live/sessions/" + std::string(kId) + "/listen?ticket=t%201%2Fx");

  // 65,536 bytes is the most one send may carry; one byte more is refused below, as are empty
  // audio, text that is not base64 and base64 without its padding.
  const std::string most(65'536, 'a');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(most.data());
  const std::string encoded = pages::base64_encode(std::span<const std::uint8_t>(bytes, most.size()));
  EXPECT_EQ(run("account_live_listen_send", {{"stream", stream}, {"audio", encoded}})["ok"], true);
  const std::string over = pages::base64_encode(std::span<const std::uint8_t>(bytes, 3)) ;
  for (const std::string& bad : {std::string(""), std::string("@@"), std::string("YWJ"),
                                pages::base64_encode(std::vector<std::uint8_t>(65'537, 1))})
    EXPECT_EQ(run("account_live_listen_send", {{"stream", stream}, {"audio", bad}}),
              parsed(R"({"ok":false,"refused":"recording"})"));
  // The three arguments have an order: "take" comes before "done", and "done" before "audio". This
  // call only collects, and the next sends the end marker without its three bytes, as the list of
  // received messages confirms.
  EXPECT_EQ(run("account_live_listen_send", {{"stream", stream}, {"take", true}, {"done", true}})["ok"], true);
  EXPECT_EQ(run("account_live_listen_send", {{"stream", stream}, {"done", true}, {"audio", over}})["ok"], true);
  // "take" sent nothing, "done" with audio only the done marker; the text
  // that is no JSON and the binary message are not heard.
  const json::Value heard = gather(stream, 3);
  EXPECT_EQ(heard, parsed(R"([{"bytes":65536},"said",{"final":true}])")) << heard.dump();
  EXPECT_EQ(live_.received(), (std::vector<std::string>{"b:65536", R"(t:{"type":"done"})"}));
  EXPECT_EQ(run("account_live_listen_send", {{"stream", "nope"}}), parsed(R"({"ok":false,"refused":"stream"})"));
  EXPECT_EQ(run("account_live_listen_close", {{"stream", stream}})["ok"], true);
  // Closing a stream that is already closed succeeds with nothing heard, whereas sending to it, or
  // to a name never given out, is refused.
  EXPECT_EQ(run("account_live_listen_close", {{"stream", stream}}), parsed(R"({"heard":[],"ok":true})"));
  EXPECT_EQ(run("account_live_listen_send", {{"stream", stream}, {"take", true}}), parsed(R"({"ok":false,"refused":"stream"})"));
}

TEST_F(Listening, APeerThatStopsAnsweringIsGivenUp) {
  // Only the peer's limit is shortened, so that it is the silence that ends the stream and not the
  // page's five minutes.
  account_->set_listen_limits({.peer = std::chrono::milliseconds(800), .page = std::chrono::minutes(5), .streams = 2});
  live_.set_silent(true);
  const json::Value opened = run("account_live_listen_open", {{"session", std::string(kId)}});
  ASSERT_EQ(opened["ok"], true);
  // The loss of the peer reaches the page as a heard value, told once. The stream itself stays
  // known, which is why a later send is answered and not refused.
  const json::Value heard = gather(opened["stream"], 1);
  EXPECT_EQ(heard, parsed(R"([{"closed":true}])"));
  // Later sends still answer, with nothing more heard.
  EXPECT_EQ(run("account_live_listen_send", {{"stream", opened["stream"]}, {"take", true}}), parsed(R"({"heard":[],"ok":true})"));
}

// With room for two, the third opening does not fail: the oldest stream is given up to make place
// for it. Its identifier is then refused like an unknown one, while the newest goes on.
TEST_F(Listening, AtMostTheLimitOfStreamsStaysOpen) {
  std::vector<std::string> streams;
  for (int i = 0; i < 3; ++i) {
    const json::Value opened = run("account_live_listen_open", {{"session", std::string(kId)}});
    ASSERT_EQ(opened["ok"], true);
    streams.push_back(opened["stream"]);
    // The short pause sets the openings apart in time, so that there is no doubt which stream is
    // the oldest.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(run("account_live_listen_send", {{"stream", streams[0]}, {"take", true}}), parsed(R"({"ok":false,"refused":"stream"})"));
  EXPECT_EQ(run("account_live_listen_send", {{"stream", streams[2]}, {"take", true}})["ok"], true);
}

}  // namespace
}  // namespace lumaro::window
