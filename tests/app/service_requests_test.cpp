// Tutor and recognition requests through the service, against fake services
// on 127.0.0.1: streamed answers, continuations, cancellation, broken streams,
// recognition with its signature, a process killed mid-stream, and keys that
// never show up anywhere but in the requests themselves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <sstream>

#include "app/base/log_writes.hpp"
#include "app/runtime/clock.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/requests/requests.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/guarded.hpp"
#include "tests/support/reference_hmac.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace service_requests_test {
namespace {

using lumaro::testing::delta;
using lumaro::testing::FakeService;
using lumaro::testing::reference_hmac;
using lumaro::testing::sse;
using store::testing_support::envelope;
using store::testing_support::stroke;
using namespace std::chrono_literals;

// The fake checks requests against these three keys, and KeysAppearNowhereButInTheRequests
// searches for them byte by byte, so each must be a string that cannot turn up in ordinary output.
constexpr std::string_view kChatKey = "sk-chat-secret-4711";
constexpr std::string_view kAppKey = "ink-app-secret-0815";
constexpr std::string_view kHmacKey = "ink-hmac-secret-2342";

// What the fake chat service answers next: its events, how fast, and whether
// it drops the connection at the end.
struct Script {
  std::vector<std::string> events;
  // Slept after each event, so it also delays the end of the stream after the last one.
  std::chrono::milliseconds pause{1};
  // Has no effect together with forever, whose loop is left only by a failed write.
  bool drop = false;
  bool forever = false;  // after the events, keep the stream open with comments
};

// Holds the fake server and the script its chat handler plays. The handlers run on the server's
// threads while the test thread calls script(), so script_ is touched only under mutex_.
class Services {
 public:
  Services() {
    fake_.server().Post("/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      // Kept before the key check, so a request refused with 401 is counted in received() too.
      fake_.keep(request);
      if (request.get_header_value("Authorization") != "Bearer " + std::string(kChatKey)) {
        response.status = 401;
        return;
      }
      Script script;
      {
        // The script is copied under the lock and the lock is released before streaming. An answer
        // in progress plays its own copy, and a later script() call affects only requests that
        // come after it.
        std::lock_guard lock(mutex_);
        script = script_;
      }
      // The provider runs after this handler has returned, so it captures the script by value; a
      // reference to the local would dangle. One call plays the whole script, whatever offset it
      // is given.
      response.set_chunked_content_provider("text/event-stream", [script](std::size_t, httplib::DataSink& sink) {
        for (const std::string& event : script.events) {
          // A failed write means the client has gone, for example after a cancel; returning false
          // ends the stream.
          if (!sink.write(event.data(), event.size())) return false;
          std::this_thread::sleep_for(script.pause);
        }
        while (script.forever) {
          // A line starting with a colon is a comment in an event stream: it keeps the connection
          // busy without delivering an event. The length 7 counts the newline.
          if (!sink.write(": wait\n", 7)) return false;
          std::this_thread::sleep_for(20ms);
        }
        // Returning false without sink.done() closes the connection without the final chunk, so
        // the client sees a broken transfer and not a finished one.
        if (script.drop) return false;
        sink.done();
        return true;
      });
    });
    fake_.server().Post("/api/v4.0/iink/batch", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      // The signing key is the application key directly followed by the HMAC key, and the signed
      // text is the body exactly as received. A wrong key or a body changed after signing gives
      // 401.
      if (request.get_header_value("hmac") != reference_hmac(std::string(kAppKey) + std::string(kHmacKey), request.body)) {
        response.status = 401;
        return;
      }
      // The answer is the same whatever strokes were sent, so tests can expect the LaTeX x+1.
      response.set_content("x+1", "application/x-latex");
    });
    // Started only after both routes are registered; from here on requests may arrive on other
    // threads.
    fake_.start();
  }

  // With keys set to false the endpoints still point at the fake, so a request sent without a key
  // would show up in received().
  providers::Providers providers(bool keys = true) {
    providers::Providers made;
    made.client = providers::HttpClient::make();
    made.chat_endpoint = fake_.url("/chat/completions");
    made.ink_endpoint = fake_.url("/api/v4.0/iink/batch");
    if (keys) {
      made.deepseek_api_key = std::string(kChatKey);
      made.myscript_api_key = std::string(kAppKey);
      made.myscript_hmac_key = std::string(kHmacKey);
    }
    return made;
  }

  // Replaces the script for all following chat requests, not just one; call it before the question
  // it is meant for.
  void script(Script next) {
    std::lock_guard lock(mutex_);
    script_ = std::move(next);
  }
  FakeService& fake() { return fake_; }

 private:
  std::mutex mutex_;
  Script script_;
  FakeService fake_;  // last: stopped before what its handlers read
};

// Runs commands against a real service wired to the fake. A command returns once its request is
// admitted; the outcome arrives later as events, so tests wait with wait_for, then wait_idle, and
// only then read the stored rows.
class ServiceRequests : public testing_support::ProvidedServiceTest {
 protected:
  // Each test starts with a service that has all keys. Tests that need other keys or another clock
  // end this one and open it again.
  void SetUp() override { open(services_.providers()); }

  // Runs a command that must succeed. A failure is recorded without stopping the test, and a
  // default value is returned. Every successful answer is also appended to outputs_, so commands
  // run through here are covered by the key search.
  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = service_->run(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    outputs_ += answer ? json::write(*answer) : std::string();
    return answer ? *answer : json::Value();
  }

  std::string create() {
    json::Value args = json::Value::object();
    // The running number gives every call its own commandId, so two notebooks in one test are two
    // separate commands.
    args["commandId"] = "create-" + std::to_string(next_++);
    args["title"] = "Questions";
    return ok("create_notebook", args)["notebook"]["id"].get<std::string>();
  }
  std::uint64_t revision(const std::string& notebook) {
    json::Value args = json::Value::object();
    args["notebookId"] = notebook;
    return ok("open_notebook", args)["notebook"]["revision"].get<std::uint64_t>();
  }
  // Reads the notebook's current revision just before building the envelope, so a test can issue
  // edits and questions in a row without tracking revisions itself.
  json::Value command(const std::string&, const std::string& notebook, json::Value payload) {
    return envelope("c-" + std::to_string(next_++), notebook, revision(notebook), std::move(payload));
  }
  std::string ask(const std::string& notebook, const std::string& question = "What is x?") {
    json::Value payload = json::Value::object();
    payload["question"] = question;
    return ok("ask_tutor", command("ask_tutor", notebook, payload)).value("requestId", std::string());
  }
  // Returns the raw answer where ask() would fail the test, for cases in which the refusal itself
  // is checked.
  Answer try_ask(const std::string& notebook) {
    json::Value payload = json::Value::object();
    payload["question"] = "Again?";
    return service_->run("ask_tutor", command("ask_tutor", notebook, payload));
  }

  // The service again, on a clock that moves only when told, answering a
  // question in two pieces: "First" is written, " second" has arrived and
  // waits for the gathering interval.
  struct Waiting {
    std::string notebook;
    std::string request;
  };
  Waiting second_piece_waiting(const std::shared_ptr<ManualClock>& clock) {
    // Called by hand to end the service that SetUp or an earlier round opened, before a new one
    // takes its place.
    TearDown();
    open(services_.providers(), nullptr, clock);
    // The last flag keeps the stream open after both pieces. If the answer ended here, the rest
    // would be written at its end and nothing would be left waiting.
    services_.script({{delta("First"), delta(" second")}, 1ms, false, true});
    Waiting waiting{create(), {}};
    waiting.request = ask(waiting.notebook);
    EXPECT_EQ(wait_for("tutorDelta", waiting.request)["delta"], "First");
    // Real time for the second piece to travel from the fake to the service. The manual clock does
    // not move meanwhile, so however long this takes the gathering interval cannot pass.
    std::this_thread::sleep_for(200ms);
    return waiting;
  }

  // Waits for the first event of this kind and request; fails the test after 10 s.
  json::Value wait_for(std::string_view kind, const std::string& request) {
    std::unique_lock lock(mutex_);
    json::Value found;
    // The condition is checked before the first wait, so an event that came before this call is
    // found as well. Events are not consumed: asking again for the same kind and request gives the
    // same first event.
    const bool seen = changed_.wait_for(lock, 10s, [&] {
      for (const json::Value& event : events_)
        if (event["kind"] == kind && event.value("requestId", std::string()) == request) {
          found = event;
          return true;
        }
      return false;
    });
    EXPECT_TRUE(seen) << "no " << kind << " for " << request;
    return found;
  }
  // Waits until the request's task has ended (its entry is gone).
  void wait_idle(const std::string& request) {
    // 500 rounds of 10 ms, so about 5 s before the test is failed.
    for (int i = 0; i < 500; ++i) {
      {
        // The inner block releases what active() returned before the sleep; held across it, it
        // could keep the task from removing its own entry. If active() yields nothing, the round
        // counts as not yet idle.
        auto active = service_->active();
        if (active && !(*active)->contains(request)) return;
      }
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the task of " << request << " did not end";
  }
  // Returns copies taken under the lock, in order of arrival, so the caller can count or index
  // them while new events still come in.
  std::vector<json::Value> events_of(std::string_view kind, const std::string& request) {
    std::lock_guard lock(mutex_);
    std::vector<json::Value> out;
    for (const json::Value& event : events_)
      if (event["kind"] == kind && event.value("requestId", std::string()) == request) out.push_back(event);
    return out;
  }
  std::string request_status(const std::string& request) {
    return stored("SELECT status FROM requests WHERE id=?1", request);
  }
  json::Value request_metadata(const std::string& request) {
    return json::Value::parse(stored("SELECT metadata FROM requests WHERE id=?1", request));
  }
  json::Value tutor_message(const std::string& request) {
    // The role filter picks the answer among the messages stored under the request's id.
    return json::Value::parse(
        stored("SELECT data FROM messages WHERE request_id=?1 AND json_extract(data,'$.role')='tutor'", request));
  }

  Services services_;
  // JSON of every answer that ok() received, in order; one of the three places searched for keys.
  std::string outputs_;
};

TEST_F(ServiceRequests, AStreamedAnswerArrivesInOrderAndIsSavedWhole) {
  services_.script({{delta("Two "), delta("plus "), delta("two", "stop"), sse("[DONE]")}});
  const std::string notebook = create();
  const std::string request = ask(notebook);
  const json::Value complete = wait_for("tutorComplete", request);
  EXPECT_EQ(complete["status"], "complete");
  EXPECT_EQ(complete["terminalReason"], "stop");
  EXPECT_TRUE(complete["sourceRevisionId"].is_string());
  std::string streamed;
  // The pieces are joined and not counted, because how many deltas three quick pieces become
  // depends on timing. Only their order and the whole text are fixed.
  for (const json::Value& event : events_of("tutorDelta", request)) streamed += event["delta"].get<std::string>();
  EXPECT_EQ(streamed, "Two plus two");
  EXPECT_EQ(events_of("tutorStarted", request).size(), 1U);
  // The completion event alone does not prove that the task has ended; the stored rows are read
  // after it has.
  wait_idle(request);
  EXPECT_EQ(request_status(request), "complete");
  EXPECT_EQ(tutor_message(request)["text"], "Two plus two");
  EXPECT_EQ(request_metadata(request)["terminalReason"], "stop");

  // The context sent: a revision context about no revision, with its transition.
  const auto received = services_.fake().received();
  ASSERT_EQ(received.size(), 1U);
  const json::Value body = json::Value::parse(received[0].body);
  // The context is embedded as JSON text in the system message, so the checks look for compact
  // fragments, without spaces after the colons.
  const std::string system = body["messages"][0]["content"].get<std::string>();
  EXPECT_NE(system.find(R"("contextState":"absent")"), std::string::npos) << system;
  EXPECT_NE(system.find(R"("changedFields":[])"), std::string::npos) << system;
}

// A service that sends one character at a time: the pieces are gathered, so
// the answer costs a few synced commits, not one per character, and arrives
// whole. The clock stands still here, so only the first piece and the rest at
// the end are written.
TEST_F(ServiceRequests, AnAnswerInOneCharacterPiecesCostsAFewSyncs) {
  auto clock = std::make_shared<ManualClock>();
  TearDown();  // the service again, on a clock that moves only when told
  open(services_.providers(), nullptr, clock);
  std::string text;
  std::vector<std::string> events;
  for (int i = 0; i < 400; ++i) {
    // Letters cycle through the alphabet, a to z and then a again at i = 26, so a lost or swapped
    // piece changes the text.
    const std::string piece(1, static_cast<char>('a' + i % 26));
    text += piece;
    events.push_back(delta(piece));
  }
  // 400 letters and this full stop make 401 characters of text, sent as 402 events counting the
  // closing [DONE].
  events.push_back(delta(".", "stop"));
  text += ".";
  events.push_back(sse("[DONE]"));
  services_.script({events, 0ms});
  const std::string notebook = create();
  // Read after create(), so the commits of the new notebook are not counted.
  const std::uint64_t before = base::log_syncs();
  const std::string request = ask(notebook);
  EXPECT_EQ(wait_for("tutorComplete", request)["status"], "complete");
  // The count is taken only after the task has ended, so that the commit closing the request is
  // included.
  wait_idle(request);
  const std::uint64_t syncs = base::log_syncs() - before;
  // The question's admission, the first piece, the rest, and the request's end.
  EXPECT_LE(syncs, 4U) << "syncs for an answer of " << events.size() << " pieces";
  EXPECT_EQ(tutor_message(request)["text"], text);
  std::string streamed;
  for (const json::Value& event : events_of("tutorDelta", request)) streamed += event["delta"].get<std::string>();
  EXPECT_EQ(streamed, text);
  // The first delta carries the first character and the second the other 400, since no interval
  // can pass on a clock that stands still.
  EXPECT_EQ(events_of("tutorDelta", request).size(), 2U);
}

// Gathered text is written once the interval has passed even while the
// service sends nothing more, and not before.
TEST_F(ServiceRequests, GatheredTextIsWrittenWhenTheIntervalPassesWithoutNewPieces) {
  auto clock = std::make_shared<ManualClock>();
  const auto [notebook, request] = second_piece_waiting(clock);
  EXPECT_EQ(tutor_message(request)["text"], "First");
  // The second piece has arrived but must not be visible yet; without this check, a service that
  // writes every piece at once would pass as well.
  EXPECT_EQ(events_of("tutorDelta", request).size(), 1U);
  // Must be at least as long as the gathering interval, otherwise the second piece stays waiting
  // and the loop below runs out.
  clock->advance(250ms);
  // The write happens on another thread after the clock has moved, so the test polls for up to
  // about 5 s.
  for (int i = 0; i < 500 && events_of("tutorDelta", request).size() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(events_of("tutorDelta", request).size(), 2U);
  EXPECT_EQ(events_of("tutorDelta", request)[1]["delta"], " second");
  EXPECT_EQ(tutor_message(request)["text"], "First second");
  // The fake still holds the stream open, so writing gathered text must not mark the message as
  // finished.
  EXPECT_EQ(tutor_message(request)["status"], "streaming");
  json::Value args = json::Value::object();
  args["requestId"] = request;
  args["notebookId"] = notebook;
  // The scripted stream never ends by itself, so the test has to end it. Cancelling must neither
  // drop nor repeat text that is already written.
  ok("cancel_request", args);
  wait_idle(request);
  EXPECT_EQ(tutor_message(request)["text"], "First second");
}

// A cancel or the shutdown ends the answer at once: the text received and
// still waiting for the interval is written first, and kept.
TEST_F(ServiceRequests, ACanceledOrInterruptedAnswerKeepsEveryPieceReceived) {
  // Each round opens the service anew with its own clock, because the second way of ending leaves
  // it shut down.
  for (const bool canceled : {true, false}) {
    SCOPED_TRACE(canceled ? "canceled" : "interrupted");
    auto clock = std::make_shared<ManualClock>();
    const auto [notebook, request] = second_piece_waiting(clock);
    // Shows that the second piece is still unwritten at this point; otherwise the check after the
    // ending would prove nothing.
    ASSERT_EQ(tutor_message(request)["text"], "First");
    if (canceled) {
      json::Value args = json::Value::object();
      args["requestId"] = request;
      args["notebookId"] = notebook;
      ok("cancel_request", args);
      wait_idle(request);
    } else {
      // There is no wait_idle after this: the checks below rely on shutdown() returning only once
      // the text and the status are stored.
      service_->shutdown();
    }
    EXPECT_EQ(tutor_message(request)["text"], "First second");
    EXPECT_EQ(request_status(request), canceled ? "canceled" : "interrupted");
  }
}

TEST_F(ServiceRequests, AContinuationCarriesTheHistory) {
  // The finish reason "length" means the answer was cut off, which leaves the message incomplete.
  services_.script({{delta("First half", "length"), sse("[DONE]")}});
  const std::string notebook = create();
  const std::string first = ask(notebook, "Explain the square.");
  EXPECT_EQ(wait_for("tutorComplete", first)["status"], "incomplete");
  wait_idle(first);
  services_.script({{delta(" and the rest.", "stop"), sse("[DONE]")}});
  json::Value payload = json::Value::object();
  // A continuation names the tutor's message by its own id, not the request that produced it.
  payload["messageId"] = tutor_message(first)["id"];
  const std::string second =
      ok("continue_tutor", command("continue_tutor", notebook, payload)).value("requestId", std::string());
  EXPECT_EQ(wait_for("tutorComplete", second)["status"], "complete");
  const auto received = services_.fake().received();
  ASSERT_EQ(received.size(), 2U);
  const json::Value messages = json::Value::parse(received[1].body)["messages"];
  // The system message, the earlier question, the partial answer, and the question once more as
  // the current turn. Asserted because the lines below index into it.
  ASSERT_EQ(messages.size(), 4U);
  // Messages from the history get a first line with their revision and status; the current
  // question at index 3 is sent bare.
  EXPECT_EQ(messages[1]["content"], "[Saved mathematical revision: none; response status: complete]\nExplain the square.");
  EXPECT_EQ(messages[2]["role"], "assistant");
  EXPECT_EQ(messages[2]["content"], "[Saved mathematical revision: none; response status: incomplete]\nFirst half");
  EXPECT_EQ(messages[3]["content"], "Explain the square.");
  // The partial text is sent twice: as the assistant's message in the history and in the context
  // of the system message.
  EXPECT_NE(messages[0]["content"].get<std::string>().find(R"("partialText":"First half")"), std::string::npos);
}

TEST_F(ServiceRequests, CancelMidStreamEndsTheRequestOnce) {
  // One piece and then an open stream, so the answer cannot complete before the cancel reaches it.
  services_.script({{delta("Thinking")}, 1ms, false, true});
  const std::string notebook = create();
  const std::string request = ask(notebook);
  // Without this wait the cancel could come before any text, and it would not be a cancel in
  // mid-stream.
  wait_for("tutorDelta", request);
  json::Value args = json::Value::object();
  args["requestId"] = request;
  args["notebookId"] = notebook;
  const json::Value view = ok("cancel_request", args);
  EXPECT_EQ(view["notebook"]["id"], notebook);
  wait_idle(request);
  EXPECT_EQ(events_of("requestCanceled", request).size(), 1U);
  // A cancel breaks off the connection to the fake, and that must not be reported as a network
  // failure on top.
  EXPECT_TRUE(events_of("requestFailed", request).empty());
  EXPECT_EQ(request_status(request), "canceled");
  EXPECT_EQ(request_metadata(request)["terminalReason"], "user_canceled");
  EXPECT_TRUE(request_metadata(request)["durationMs"].is_number_integer());
  EXPECT_EQ(tutor_message(request)["text"], "Thinking");
  // Cancelling again changes nothing; another notebook's id is refused.
  ok("cancel_request", args);
  EXPECT_EQ(events_of("requestCanceled", request).size(), 1U);
  // The request is real but belongs to the first notebook, so the refusal comes from the mismatch
  // and not from an unknown request.
  args["notebookId"] = create();
  const Answer other = service_->run("cancel_request", args);
  EXPECT_EQ(other.error().code, "not_found");
}

TEST_F(ServiceRequests, BrokenStreamsEndWithTheirReasonAndTheNextRequestIsAdmitted) {
  std::string euro_piece;
  for (int i = 0; i < 1000; ++i) euro_piece += "\xE2\x82\xAC";  // 3,000 bytes, 1,000 characters
  std::vector<std::string> oversized;
  // 50 pieces of 3,000 bytes give 150,000 bytes or 50,000 characters, which must exceed the
  // response limit. The stream is otherwise well formed, so only its size can end it.
  for (int i = 0; i < 50; ++i) oversized.push_back(delta(euro_piece));
  oversized.push_back(delta("", "stop"));
  oversized.push_back(sse("[DONE]"));
  // The code is what the failure event tells the client, the reason goes into the request's
  // metadata, and the status is the one in the request's row.
  struct Case {
    std::string name;
    Script script;
    std::string code;
    std::string reason;
    std::string status;
  };
  // Code and reason are separate values: the malformed stream reports invalid_provider_response
  // but stores protocol_incomplete. The two cases that delivered text end as incomplete; the one
  // without any text ends as failed.
  const std::vector<Case> cases = {
      {"dropped", {{delta("Half an")}, 1ms, true}, "network_error", "network_error", "incomplete"},
      {"malformed", {{sse("{nope")}}, "invalid_provider_response", "protocol_incomplete", "failed"},
      {"oversized", {oversized}, "response_limit", "response_limit", "incomplete"},
  };
  // All cases share one notebook, so each new question also shows that the failed request before
  // it no longer blocks the notebook.
  const std::string notebook = create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_.script(c.script);
    const std::string request = ask(notebook);
    const json::Value failed = wait_for("requestFailed", request);
    EXPECT_EQ(failed["error"]["code"], c.code);
    wait_idle(request);
    EXPECT_EQ(events_of("requestFailed", request).size(), 1U);
    EXPECT_TRUE(events_of("requestCanceled", request).empty());
    EXPECT_EQ(request_status(request), c.status);
    EXPECT_EQ(request_metadata(request)["terminalReason"], c.reason);
  }
  services_.script({{delta("Fine.", "stop"), sse("[DONE]")}});
  const std::string next = ask(notebook);
  EXPECT_EQ(wait_for("tutorComplete", next)["status"], "complete");
}

TEST_F(ServiceRequests, AFailureAfterAdmissionDoesNotLeaveTheRequestPending) {
  const std::string notebook = create();
  // Makes the table of active requests fail for the question that follows. The notebook is created
  // before this, while the service still works normally.
  lumaro::testing::fail_holding([&] { return service_->active(); });
  const Answer first = try_ask(notebook);
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().code, "request_unavailable");
  auto guard = service_->store();
  const auto pending = (*guard)->connection().query_row(
      "SELECT COUNT(*) FROM requests WHERE status='pending'", {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
  EXPECT_EQ(*pending, 0);
  const auto failed = (*guard)->connection().query_row(
      "SELECT COUNT(*) FROM requests WHERE status='failed'", {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
  // The caller got an error, yet the request had already been stored. Its row must remain as
  // failed, because no task exists that could end a pending one later.
  EXPECT_EQ(*failed, 1);
}

TEST_F(ServiceRequests, RecognitionKeepsACandidateAndReusesIt) {
  const std::string notebook = create();
  json::Value payload = json::Value::object();
  payload["addStroke"] = stroke("s1", 5);
  payload["activeStrokeIds"] = json::Value::array({"s1"});
  ok("apply_ink_edit", command("apply_ink_edit", notebook, payload));
  const std::string first = ok("recognize_source", command("recognize_source", notebook, json::Value::object()))
                                .value("requestId", std::string());
  wait_for("recognitionComplete", first);
  wait_idle(first);
  EXPECT_EQ(request_status(first), "complete");
  const std::string candidate = stored("SELECT data FROM candidates WHERE notebook_id=?1", notebook);
  EXPECT_EQ(json::Value::parse(candidate)["latex"], "x+1");
  // A computation permit was free here, so the review has already run; the last part of this test
  // shows the opposite case.
  EXPECT_NE(json::Value::parse(candidate)["status"], "unreviewed");

  // No edit lies between the two recognitions, so the second asks about the same ink and can take
  // the stored result.
  const std::string again = ok("recognize_source", command("recognize_source", notebook, json::Value::object()))
                                .value("requestId", std::string());
  wait_for("recognitionComplete", again);
  EXPECT_EQ(services_.fake().received().size(), 1U);  // the earlier result was reused
  // A reused result has a duration of 0 and no provider request id, as nothing was sent for it.
  EXPECT_EQ(request_metadata(again)["durationMs"], 0);
  EXPECT_TRUE(request_metadata(again)["providerRequestId"].is_null());

  // Both computation permits busy: the candidate waits for its review.
  std::vector<Permit> held;
  while (auto permit = service_->permits().try_computation()) held.push_back(std::move(*permit));
  // The loop above has taken every free permit and keeps it in held, so this recognition finds
  // none for the review.
  const std::string busy = ok("recognize_source", command("recognize_source", notebook, json::Value::object()))
                               .value("requestId", std::string());
  wait_for("recognitionComplete", busy);
  // Released only after recognitionComplete; given back earlier, a permit could let the review run
  // and change the status expected below.
  held.clear();
  auto guard = service_->store();
  // The notebook may hold more than one candidate by now, so the highest ordinal picks the one
  // from the last recognition.
  const auto newest = (*guard)->connection().query_row(
      "SELECT data FROM candidates WHERE notebook_id=?1 ORDER BY ordinal DESC LIMIT 1", notebook,
      [](const base::Row& row) { return row.get<std::string>(0); });
  EXPECT_EQ(json::Value::parse(*newest)["status"], "unreviewed");
}

TEST_F(ServiceRequests, WithoutKeysBothSayTheyAreNotConfigured) {
  service_->shutdown();
  // The service is destroyed before the runtime it runs on.
  service_.reset();
  runtime_.reset();
  open(services_.providers(false));
  const std::string notebook = create();
  // A missing key does not refuse the command: the question is admitted, and the request then
  // fails through its event.
  const std::string request = ask(notebook);
  EXPECT_EQ(wait_for("requestFailed", request)["error"]["code"], "tutor_unavailable");
  wait_idle(request);
  json::Value payload = json::Value::object();
  payload["addStroke"] = stroke("s1", 5);
  payload["activeStrokeIds"] = json::Value::array({"s1"});
  ok("apply_ink_edit", command("apply_ink_edit", notebook, payload));
  const std::string recognition = ok("recognize_source", command("recognize_source", notebook, json::Value::object()))
                                      .value("requestId", std::string());
  EXPECT_EQ(wait_for("requestFailed", recognition)["error"]["code"], "recognition_unavailable");
  // Neither request reached the network, although both endpoints were reachable.
  EXPECT_TRUE(services_.fake().received().empty());
}

TEST_F(ServiceRequests, KeysAppearNowhereButInTheRequests) {
  services_.script({{delta("ok", "stop"), sse("[DONE]")}});
  const std::string notebook = create();
  wait_for("tutorComplete", ask(notebook));
  json::Value payload = json::Value::object();
  payload["addStroke"] = stroke("s1", 5);
  payload["activeStrokeIds"] = json::Value::array({"s1"});
  ok("apply_ink_edit", command("apply_ink_edit", notebook, payload));
  const std::string recognition = ok("recognize_source", command("recognize_source", notebook, json::Value::object()))
                                      .value("requestId", std::string());
  wait_for("recognitionComplete", recognition);
  wait_idle(recognition);
  json::Value args = json::Value::object();
  args["notebookId"] = notebook;
  ok("open_notebook", args);
  // Everything is closed before the search, so the files have their final contents and no task
  // adds to events_ while it is read below without the lock.
  service_->shutdown();
  service_.reset();
  runtime_.reset();

  std::string everything = outputs_;
  for (const json::Value& event : events_) everything += json::write(event);
  // Covers every regular file under the data directory, whatever its name, so files added later
  // are searched without changing this test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    everything += bytes.str();
  }
  for (const std::string_view key : {kChatKey, kAppKey, kHmacKey})
    EXPECT_EQ(everything.find(key), std::string::npos) << key;
}

TEST_F(ServiceRequests, RecognitionFailuresEndTheRequestWithTheirError) {
  service_->shutdown();
  service_.reset();
  runtime_.reset();
  providers::Providers wrong = services_.providers();
  // Only the HMAC key is wrong. The fake computes a different signature and answers 401, which the
  // service must report as an authentication error.
  wrong.myscript_hmac_key = "not-the-key";
  open(std::move(wrong));
  const std::string notebook = create();
  json::Value payload = json::Value::object();
  payload["addStroke"] = stroke("s1", 5);
  payload["activeStrokeIds"] = json::Value::array({"s1"});
  ok("apply_ink_edit", command("apply_ink_edit", notebook, payload));
  const std::string request = ok("recognize_source", command("recognize_source", notebook, json::Value::object()))
                                  .value("requestId", std::string());
  EXPECT_EQ(wait_for("requestFailed", request)["error"]["code"], "provider_authentication");
  wait_idle(request);
  EXPECT_EQ(request_status(request), "failed");
  EXPECT_EQ(request_metadata(request)["terminalReason"], "protocol_incomplete");
  // Cast to text because stored() returns a string.
  EXPECT_EQ(stored("SELECT CAST(COUNT(*) AS TEXT) FROM candidates WHERE notebook_id=?1", notebook), "0");
}

TEST_F(ServiceRequests, CancellingAPendingRequestWithoutATaskEndsIt) {
  const std::string notebook = create();
  json::Value payload = json::Value::object();
  payload["question"] = "Left behind?";
  std::string request;
  {
    auto guard = service_->store();
    // Admitted directly in the store, past the service, so the row is pending but no task was ever
    // started for it. The guard's block ends before the cancel, which needs the store itself.
    auto admitted = (*guard)->apply_full("ask_tutor", envelope("ask-x", notebook, 1, payload));
    ASSERT_TRUE(admitted.has_value());
    request = (*admitted)["requestId"].get<std::string>();
  }
  json::Value args = json::Value::object();
  args["requestId"] = request;
  args["notebookId"] = notebook;
  ok("cancel_request", args);
  // Checked without waiting: with no task to end the request, the command itself must have sent
  // the event before returning.
  EXPECT_EQ(events_of("requestCanceled", request).size(), 1U);
  EXPECT_EQ(request_status(request), "canceled");
  // No task ran, so there is no duration to record; null is expected and not 0.
  EXPECT_TRUE(request_metadata(request)["durationMs"].is_null());
}

// The process is killed while an answer streams; the next opening ends the
// request as interrupted and leaves everything else of the notebook as it was.
TEST(ServiceRequestsCrash, AKilledProcessLeavesAnInterruptedRequest) {
  // Owned by the parent. The child leaves only through _exit or SIGKILL, so its copy of this
  // object never runs its destructor and the directory stays for the checks.
  lumaro::testing::TempDir dir;
  // Carries one line from the child, the notebook id and the request id, once the answer is known
  // to be streaming.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The fake is bound before the fork and served by the parent only.
  auto fake = std::make_unique<FakeService>();
  fake->server().Post("/chat/completions", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/event-stream", [](std::size_t offset, httplib::DataSink& sink) {
      // The provider is called again and again; only the first call, at offset 0, sends text. Each
      // later one sends a comment, so the stream stays open until the child is dead.
      if (offset == 0) {
        const std::string first = delta("Partial answer");
        return sink.write(first.data(), first.size());
      }
      std::this_thread::sleep_for(20ms);
      return sink.write(": wait\n", 7);
    });
  });
  const std::string url = fake->url("/chat/completions");
  // Only the calling thread survives in a forked child. The runtime and the service are therefore
  // built in the child, and the fake's serving starts in the parent after this point.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    Runtime runtime;
    providers::Providers made;
    made.client = providers::HttpClient::make();
    made.chat_endpoint = url;
    made.deepseek_api_key = std::string(kChatKey);
    std::mutex mutex;
    std::condition_variable streaming;
    bool seen = false;
    auto opened = AppService::open_with_account(
        std::move(made),
        [&](const json::Value& event) {
          if (event["kind"] != "tutorDelta") return;
          // The flag is set under the mutex, so the waiting thread cannot miss the wakeup between
          // testing it and going to sleep.
          std::lock_guard lock(mutex);
          seen = true;
          streaming.notify_all();
        },
        account::Account::with_config(dir.path() / "data", std::nullopt), AppService::Base{.runtime = &runtime});
    // _exit skips destructors and the test framework's own exit work, which belong to the parent.
    if (!opened) _exit(2);
    AppService& service = **opened;
    json::Value create = json::Value::object();
    create["commandId"] = "create-1";
    create["title"] = "Kept";
    const Answer created = service.run("create_notebook", create);
    if (!created) _exit(3);
    const std::string notebook = (*created)["notebook"]["id"].get<std::string>();
    json::Value payload = json::Value::object();
    payload["question"] = "Still there?";
    const Answer asked = service.run("ask_tutor", envelope("ask-1", notebook, 1, payload));
    if (!asked) _exit(4);
    std::unique_lock lock(mutex);
    // The predicate also covers a delta that arrived before this wait began.
    streaming.wait(lock, [&] { return seen; });
    const std::string line = notebook + " " + (*asked)["requestId"].get<std::string>() + "\n";
    if (::write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
    // Stays alive with the stream open until it is killed. Leaving this block would destroy the
    // service and end the request in an orderly way, which is not the case under test.
    for (;;) ::pause();
  }
  ::close(report[1]);
  fake->start();
  // If the child exits early, the read loop meets the end of the pipe and the line stays empty.
  // This works because the parent has closed its own write end; otherwise the read would block
  // forever.
  std::string line;
  char c = 0;
  while (::read(report[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  ::kill(child, SIGKILL);
  // The child is reaped before the store is opened, so two processes never use the data directory
  // at once.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(report[0]);
  fake.reset();
  const auto space = line.find(' ');
  ASSERT_NE(space, std::string::npos) << "the child reported nothing";
  const std::string notebook = line.substr(0, space);
  const std::string request = line.substr(space + 1);

  // This opening does the recovery; everything below reads what it left behind.
  auto opened = store::Store::open_in(dir.path() / "data");
  ASSERT_TRUE(opened.has_value()) << opened.error().code;
  base::Connection& db = opened->connection();
  EXPECT_EQ(*store::requests::status(db, request), "interrupted");
  const auto text = [&](std::string_view sql, const std::string& id) {
    return *db.query_row(sql, id, [](const base::Row& row) { return row.get<std::string>(0); });
  };
  const json::Value message =
      json::Value::parse(text("SELECT data FROM messages WHERE request_id=?1 AND json_extract(data,'$.role')='tutor'", request));
  EXPECT_EQ(message["status"], "interrupted");
  EXPECT_EQ(message["terminalReason"], "app_stopped");
  // The child reported only after the tutorDelta event, so text that was announced must survive
  // the kill.
  EXPECT_EQ(message["text"], "Partial answer");
  // The notebook itself is as the admission left it: its title and revision.
  EXPECT_EQ(text("SELECT title FROM notebooks WHERE id=?1", notebook), "Kept");
  // The new notebook has revision 1 and admitting the question makes it 2; the recovery must not
  // raise it further.
  EXPECT_EQ(text("SELECT CAST(revision AS TEXT) FROM notebooks WHERE id=?1", notebook), "2");
}

}  // namespace
}  // namespace service_requests_test
}  // namespace lumaro::service
