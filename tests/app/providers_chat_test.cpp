// The tutor's chat completions: the request body, the event-stream decoder,
// the kept token usage, and streamed answers from a fake chat service.
#include <gtest/gtest.h>

#include "app/providers/providers.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::providers {
namespace {

using lumaro::testing::delta;
using lumaro::testing::FakeService;
using lumaro::testing::sse;
using namespace std::chrono_literals;

// Shared by the client and the fake service, which answers 401 when the header does not carry it.
const char kKey[] = "sk-test-key-0123";

json::Value empty_context() { return json::Value::object(); }

TEST(ChatBody, ChecksTheQuestionAndTheContext) {
  // 8,192 characters is the longest question accepted; 8,193 is refused below.
  EXPECT_TRUE(chat_body("m", empty_context(), {}, std::string(8192, 'q')).has_value());
  // 8,192 two-byte characters are 8,192 characters.
  std::string accented;
  // One é in UTF-8, two bytes. The question ends up 16,384 bytes long and passes only because
  // characters are counted, not bytes.
  for (int i = 0; i < 8192; ++i) accented += "\xC3\xA9";
  EXPECT_TRUE(chat_body("m", empty_context(), {}, accented).has_value());
  EXPECT_EQ(chat_body("m", empty_context(), {}, std::string(8193, 'q')).error().code, "invalid_question");
  // Spaces, tabs and line ends alone do not make a question, however short it is.
  EXPECT_EQ(chat_body("m", empty_context(), {}, " \n\t ").error().code, "invalid_question");

  json::Value context = json::Value::object();
  context["a"] = std::string(64000 - 8, 'x');  // {"a":"…"} is 8 characters more
  // The written context is exactly 64,000 characters here, the last accepted size; one more x
  // below makes it 64,001.
  EXPECT_TRUE(chat_body("m", context, {}, "q").has_value());
  context["a"] = std::string(64000 - 7, 'x');
  EXPECT_EQ(chat_body("m", context, {}, "q").error().code, "context_limit");
}

TEST(ChatBody, WritesTheRequestWithTheNewestTurnsWithinBudget) {
  std::vector<ChatTurn> turns;
  // Turns t0 to t14, with the user at the even numbers, so both the first and the last turn are
  // the user's.
  for (int i = 0; i < 15; ++i) turns.push_back({i % 2 == 0 ? "user" : "assistant", "t" + std::to_string(i), {}, {}});
  json::Value context = json::Value::object();
  context["k"] = 1;
  const json::Value body = *chat_body("deepseek-flash", context, turns, "Why?");
  // Compares the start of the written text, which fixes the order of the keys and the absence of
  // spaces as well as the values.
  EXPECT_EQ(json::write(body).substr(0, 32), R"({"max_tokens":1500,"messages":[{)");
  const json::Value& messages = body["messages"];
  ASSERT_EQ(messages.size(), 14U);  // system, 12 turns, question
  EXPECT_EQ(messages[0]["role"], "system");
  EXPECT_TRUE(messages[0]["content"].get<std::string>().ends_with("Current notebook context:\n{\"k\":1}"));
  // Of 15 turns the newest 12 are kept, so t0, t1 and t2 are dropped, and the rest stay oldest
  // first.
  EXPECT_EQ(messages[1]["content"], "t3");
  EXPECT_EQ(messages[12]["content"], "t14");
  EXPECT_EQ(messages[13], (json::Value{{"content", "Why?"}, {"role", "user"}}));
  EXPECT_EQ(body["model"], "deepseek-flash");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["stream_options"], (json::Value{{"include_usage", true}}));
  EXPECT_EQ(body["thinking"], (json::Value{{"type", "disabled"}}));

  // A turn too long for what is left stops the selection, though older ones would fit.
  std::vector<ChatTurn> long_turns = {{"user", "old", {}, {}},
                                      {"assistant", std::string(23990, 'a'), {}, {}},
                                      {"user", std::string(20, 'b'), {}, std::string("complete")}};
  // Turns are chosen from the newest backwards. The 20 b's fit, the 23,990 a's no longer do, and
  // the selection ends there: "old" is left out although it is only three characters long, so the
  // kept turns have no gap.
  const json::Value cut = *chat_body("m", empty_context(), long_turns, "q");
  ASSERT_EQ(cut["messages"].size(), 3U);
  // A turn with a saved status is sent with a line stating its revision and status; this one has
  // no revision, which is written as "none".
  EXPECT_EQ(cut["messages"][1]["content"],
            "[Saved mathematical revision: none; response status: complete]\n" + std::string(20, 'b'));

  // A system turn among the examined ones refuses; beyond the twelfth it is never examined.
  std::vector<ChatTurn> with_system = {{"system", "x", {}, {}}};
  EXPECT_EQ(chat_body("m", empty_context(), with_system, "q").error().message,
            "The conversation contains an unsupported message role.");
  // Twelve newer turns push the system turn to the thirteenth place from the end, outside the part
  // that is examined.
  for (int i = 0; i < 12; ++i) with_system.push_back({"user", "u", {}, {}});
  EXPECT_TRUE(chat_body("m", empty_context(), with_system, "q").has_value());
  // "done" is not a status the body accepts, unlike "complete" above, and the whole request is
  // refused rather than the turn skipped.
  std::vector<ChatTurn> bad_status = {{"user", "u", std::string("r1"), std::string("done")}};
  EXPECT_EQ(chat_body("m", empty_context(), bad_status, "q").error().message, "The saved conversation context is invalid.");
}

TEST(SseDecoder, CutsEventsAcrossChunks) {
  // One decoder takes all the chunks in turn, because unfinished lines and events are carried from
  // one feed to the next.
  SseDecoder decoder;
  EXPECT_TRUE(decoder.feed("data: {\"a\":").empty());
  // The chunk ends between the \r and \n of one line end; the event must not come out yet, nor may
  // the pair count as two line ends.
  EXPECT_TRUE(decoder.feed("1}\r").empty());
  // The first \n completes that line end and the following \r\n is the empty line that closes the
  // event.
  const auto one = decoder.feed("\n\r\n");
  ASSERT_EQ(one.size(), 1U);
  EXPECT_EQ(std::get<std::string>(one[0]), "{\"a\":1}");

  // The comment and the event name yield nothing, the two data lines join with a line feed, and
  // the space after the colon is optional. The decoder passes [DONE] on like other data; giving it
  // a meaning is left to the chat.
  const auto joined = decoder.feed(": comment\nevent: x\ndata: a\ndata:b\n\ndata: [DONE]\n\n");
  ASSERT_EQ(joined.size(), 2U);
  EXPECT_EQ(std::get<std::string>(joined[0]), "a\nb");
  EXPECT_EQ(std::get<std::string>(joined[1]), "[DONE]");

  SseDecoder long_line;
  // One byte more than 128 KiB without any line end: the decoder refuses at once instead of
  // collecting while it waits for the line to finish.
  const auto refused = long_line.feed(std::string(131073, 'x'));
  ASSERT_EQ(refused.size(), 1U);
  EXPECT_EQ(std::get<ProviderError>(refused[0]).code, "invalid_provider_response");
  SseDecoder not_utf8;
  // The byte FF never occurs in valid UTF-8.
  const auto bad = not_utf8.feed("data: \xFF\n\n");
  EXPECT_EQ(std::get<ProviderError>(bad.back()).code, "invalid_provider_response");
}

TEST(SanitizedUsage, KeepsOnlyPlainNonNegativeCounters) {
  // Each dropped entry breaks one rule: -1 is negative, 2.0 and 1e2 are not written as plain
  // integers, "other" and "x" are unknown names. The completion details lose their only counter,
  // and the empty object is then dropped too.
  const json::Value usage = json::Value::parse(
      R"({"prompt_tokens":3,"completion_tokens":-1,"total_tokens":2.0,"other":5,
          "prompt_tokens_details":{"cached_tokens":1,"x":2},"completion_tokens_details":{"reasoning_tokens":1e2}})");
  EXPECT_EQ(sanitized_usage(usage), json::Value::parse(R"({"prompt_tokens":3,"prompt_tokens_details":{"cached_tokens":1}})"));
  // When no counter survives, the result is no usage at all, not an empty object.
  EXPECT_EQ(sanitized_usage(json::Value::parse(R"({"total_tokens":-4})")), std::nullopt);
}

// A fake chat service that answers each request with the events its test sets.
class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler reads the fixture's members at request time, so a test can change events_,
    // content_type_ and drop_ between two questions without a new server.
    fake_.server().Post("/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      // Kept before the key is checked, so a request that is refused would be recorded as well.
      fake_.keep(request);
      if (request.get_header_value("Authorization") != std::string("Bearer ") + kKey) {
        response.status = 401;
        return;
      }
      // A second source for the request id; the streaming test expects the id inside the stream to
      // win over this one.
      response.set_header("x-request-id", "head-id");
      // Copied because the content provider runs after this handler has returned, and the copies
      // belong to this one answer.
      const auto events = events_;
      const bool drop = drop_;
      response.set_chunked_content_provider(content_type_, [events, drop](std::size_t, httplib::DataSink& sink) {
        for (const std::string& event : events) {
          // Each event is written in two pieces to cut it across chunks.
          const std::size_t half = event.size() / 2;
          // A 7-byte event goes out as 3 and 4 bytes. A failed write means that the client has
          // gone, for example after refusing the stream, and ends the answer.
          if (!sink.write(event.data(), half) || !sink.write(event.data() + half, event.size() - half)) return false;
          // The pause makes it likelier that the client receives the events in separate reads.
          std::this_thread::sleep_for(2ms);
        }
        if (drop) return false;  // the connection is dropped mid-stream
        // Ends the chunked body properly. Without it, as in the dropped case above, the client
        // sees a broken transfer instead of a finished one.
        sink.done();
        return true;
      });
    });
    // Never calls done, so the provider is called again and again and sends a comment line about
    // every 20 ms: the connection stays busy but no event ever arrives.
    fake_.server().Post("/hang", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(20ms);
        return sink.write(": keep-alive\n", 13);
      });
    });
    fake_.start();
    providers_.client = HttpClient::make();
    providers_.chat_endpoint = fake_.url("/chat/completions");
    providers_.deepseek_api_key = kKey;
  }

  // Asks one fixed question with an empty context and collects the streamed pieces. Clearing them
  // first lets one test ask several times.
  ChatOutcome ask(service::WatchReceiver cancel = {}) {
    pieces_.clear();
    return providers_.chat(empty_context(), {}, "What is x?", cancel,
                           [this](std::string_view piece) { pieces_.emplace_back(piece); });
  }

  Providers providers_;
  std::vector<std::string> events_;
  std::string content_type_ = "text/event-stream; charset=utf-8";
  bool drop_ = false;
  std::vector<std::string> pieces_;
  FakeService fake_;  // last: stopped before what its handlers read
};

TEST_F(ChatTest, StreamsPiecesInOrderAndFinishesAtDone) {
  // The usage arrives after the finish reason in an event without choices and must still be taken
  // in, while the delta after [DONE] must not reach the text.
  events_ = {delta("The "), delta("answer"), delta(" is 2.", "stop"),
             sse(R"({"id":"chat-2","choices":[],"usage":{"total_tokens":7}})"), sse("[DONE]"), delta("ignored")};
  const ChatOutcome outcome = ask();
  ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
  EXPECT_EQ(pieces_, (std::vector<std::string>{"The ", "answer", " is 2."}));
  EXPECT_EQ(outcome->text, "The answer is 2.");
  EXPECT_EQ(outcome->status, TutorStatus::Complete);
  EXPECT_EQ(outcome->terminal_reason, TutorTerminalReason::Stop);
  // From the event in the stream, not the "head-id" of the response header.
  EXPECT_EQ(outcome->provider_request_id, "chat-2");
  EXPECT_EQ(outcome->usage, json::Value::parse(R"({"total_tokens":7})"));
  const auto received = fake_.received();
  // A single question makes a single request.
  ASSERT_EQ(received.size(), 1U);
  const json::Value sent = json::Value::parse(received[0].body);
  EXPECT_EQ(sent["messages"].back()["content"], "What is x?");
  EXPECT_EQ(received[0].headers.find("Accept")->second, "text/event-stream");
}

TEST_F(ChatTest, EndingsWithoutStopAndBrokenStreams) {
  // A set status means the chat returns an outcome, even if an incomplete or failed one; an empty
  // status means it returns an error with the given code.
  struct Case {
    std::vector<std::string> events;
    std::string content_type;
    bool drop;
    std::optional<TutorStatus> status;  // or the failure's code
    std::string code;
  };
  // Blank text fails even with a stop, and text after the stop is refused. The media type must
  // match in lower case. 64,001 characters pass the answer limit, in one piece or as 60,000 +
  // 4,001, whereas 140,000 in one event already break the decoder's line limit, hence the
  // different code.
  const std::vector<Case> cases = {
      {{delta("text"), sse("[DONE]")}, "text/event-stream", false, TutorStatus::Incomplete, ""},
      {{delta("  ", "stop"), sse("[DONE]")}, "text/event-stream", false, TutorStatus::Failed, ""},
      {{delta("a", "length"), sse("[DONE]")}, "text/event-stream", false, TutorStatus::Incomplete, ""},
      {{delta("a"), delta("b")}, "text/event-stream", false, std::nullopt, "incomplete_response"},
      {{delta("a"), delta("b")}, "text/event-stream", true, std::nullopt, "network_error"},
      {{delta("a"), sse("{not json")}, "text/event-stream", false, std::nullopt, "invalid_provider_response"},
      {{delta("a", "stop"), delta("late")}, "text/event-stream", false, std::nullopt, "invalid_provider_response"},
      {{sse(R"({"error":{"message":"x"}})")}, "text/event-stream", false, std::nullopt, "provider_error"},
      {{delta("a"), sse("[DONE]")}, "application/json", false, std::nullopt, "invalid_provider_response"},
      {{delta("a"), sse("[DONE]")}, "Text/Event-Stream", false, std::nullopt, "invalid_provider_response"},
      {{delta(std::string(64001, 'x'))}, "text/event-stream", false, std::nullopt, "response_limit"},
      {{delta(std::string(140000, 'x'))}, "text/event-stream", false, std::nullopt, "invalid_provider_response"},
      {{delta(std::string(60000, 'x')), delta(std::string(4001, 'y'))}, "text/event-stream", false, std::nullopt,
       "response_limit"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Names the failing row, counted from 0, since the cases have no names.
    SCOPED_TRACE(index++);
    events_ = c.events;
    content_type_ = c.content_type;
    drop_ = c.drop;
    const ChatOutcome outcome = ask();
    if (c.status) {
      ASSERT_TRUE(outcome.has_value()) << outcome.error().code;
      EXPECT_EQ(outcome->status, *c.status);
    } else {
      ASSERT_FALSE(outcome.has_value());
      EXPECT_EQ(outcome.error().code, c.code);
    }
  }
}

TEST_F(ChatTest, NoKeyAndCancelAndLimit) {
  events_ = {delta("a"), sse("[DONE]")};
  // A copy, so that removing the key leaves the fixture's own providers usable for the next part.
  Providers without = providers_;
  without.deepseek_api_key.reset();
  const ChatOutcome none = without.chat(empty_context(), {}, "q", {}, nullptr);
  EXPECT_EQ(none.error().code, "tutor_unavailable");
  // Without a key the question is refused before anything is sent.
  EXPECT_TRUE(fake_.received().empty());

  // Cancelled from inside the sink: the answer stops after that piece.
  events_ = {delta("one"), delta("two"), delta("three"), sse("[DONE]")};
  auto [sender, receiver] = service::watch();
  // The sink runs while the answer is streaming, so sending true here cancels between the first
  // piece and the second; "two" and "three" must not come through although the service would send
  // them.
  const ChatOutcome canceled = providers_.chat(empty_context(), {}, "q", receiver, [&](std::string_view piece) {
    pieces_.emplace_back(piece);
    sender.send(true);
  });
  EXPECT_EQ(canceled.error().code, "canceled");
  EXPECT_EQ(pieces_, std::vector<std::string>{"one"});

  Providers hanging = providers_;
  hanging.chat_endpoint = fake_.url("/hang");
  // Data keeps arriving every 20 ms, so a limit on silence alone would never strike; the 200 ms
  // must bound the answer as a whole.
  hanging.tutor_timeout = 200ms;
  EXPECT_EQ(hanging.chat(empty_context(), {}, "q", {}, nullptr).error().code, "timeout");
}

}  // namespace
}  // namespace lumaro::providers
