// Guides through the service against a fake tutor on 127.0.0.1 and a scripted
// profile standing in for the polynomial one: a plan streamed, resolved and
// saved; answers that are not plans, broken or canceled streams; an outcome
// the store refused, held and saved again; the refusals that leave the
// notebook as it was; the guide position; and the activity across notebooks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/runtime/permits.hpp"
#include "app/service/service.hpp"
#include "app/store/document/question_context.hpp"
#include "tests/app/guides/scripted_profile.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::service {
namespace service_guides_test {
namespace {

using lumaro::testing::delta;
using lumaro::testing::FakeService;
using lumaro::testing::sse;
using store::testing_support::envelope;
using namespace std::chrono_literals;

// Given to the service unless a test asks for providers without a key.
constexpr std::string_view kChatKey = "sk-guide-secret-1234";

// What the fake sends for one chat: the events in order, then one of three endings. With both
// flags false the stream is closed properly.
struct Script {
  std::vector<std::string> events;
  bool forever = false;  // after the events, keep the stream open
  // After the events, break the connection off instead of finishing the stream. It has no effect
  // together with forever, whose loop is left by a failed write.
  bool drop = false;
};

// The fake tutor: answers each chat with the script of the moment.
class Tutor {
 public:
  // The handler is registered before the server starts. It runs on the server's threads, while the
  // test changes the script from its own.
  Tutor() {
    fake_.server().Post("/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      Script script;
      {
        // The script is copied under the lock and streamed without it. A stream kept open would
        // otherwise block script() in the test, and a script set later does not alter an answer
        // already running.
        std::lock_guard lock(mutex_);
        script = script_;
      }
      // Captured by value, because the provider is called after the handler has returned and its
      // local script is gone.
      response.set_chunked_content_provider("text/event-stream", [script](std::size_t, httplib::DataSink& sink) {
        for (const std::string& event : script.events) {
          if (!sink.write(event.data(), event.size())) return false;
          std::this_thread::sleep_for(1ms);
        }
        while (script.forever) {
          // A line starting with a colon is a comment in an event stream, so the client gets no
          // data from it. Writing it again and again is how this loop notices that the client has
          // gone: the write fails and the provider ends.
          if (!sink.write(": wait\n", 7)) return false;
          std::this_thread::sleep_for(20ms);
        }
        // Returning false without done() cuts the response short, so the client sees a broken
        // stream and not an end.
        if (script.drop) return false;
        sink.done();
        return true;
      });
    });
    fake_.start();
  }
  // Without a key the endpoint stays the same and the key field is left unset, so a test can show
  // that no request goes out.
  providers::Providers providers(bool key = true) {
    providers::Providers made;
    made.client = providers::HttpClient::make();
    made.chat_endpoint = fake_.url("/chat/completions");
    if (key) made.deepseek_api_key = std::string(kChatKey);
    return made;
  }
  // Counts for chats that arrive after it, so it has to be called before the guide is started.
  void script(Script next) {
    std::lock_guard lock(mutex_);
    script_ = std::move(next);
  }
  FakeService& fake() { return fake_; }

 private:
  std::mutex mutex_;
  Script script_;
  // Declared last and so destroyed first: the mutex and the script that its handler uses are still
  // there while it goes.
  FakeService fake_;
};

// A plan of the scripted profile under the polynomial profile's reference.
std::string plan(const std::string& title = "Roots") {
  // The title is put into the JSON as it is, so it must hold no quotes or backslashes. The step
  // names two cases, "current" and "wide", though the plan proposes just "wide".
  return R"({"version":1,"profile":{"id":"polynomial-guide-v1","version":1},"title":")" + title +
         R"(","cases":[{"id":"wide","values":{"c":"5"}}],"steps":[{"id":"s1","title":"Look","explanation":"",)"
         R"("operation":{"ruleId":"look","ruleVersion":1,"caseIds":["current","wide"],"arguments":{}}}]})";
}

// The answer text cut into `pieces` chat events, then the end of the stream.
std::vector<std::string> streamed(const std::string& text, std::size_t pieces) {
  std::vector<std::string> events;
  // Rounds the piece size up: 21 characters in 2 pieces give a size of 11 and pieces of 11 and 10.
  // A short text can come out in fewer pieces than asked, as 5 characters in 4 pieces give three.
  // `pieces` must not be zero, and since the cut is by bytes the text should be plain ASCII.
  const std::size_t size = (text.size() + pieces - 1) / pieces;
  for (std::size_t at = 0; at < text.size(); at += size) {
    // The finish reason "stop" goes with the last piece; the earlier ones carry an empty one.
    const bool last = at + size >= text.size();
    events.push_back(delta(text.substr(at, size), last ? "stop" : ""));
  }
  events.push_back(sse("[DONE]"));
  return events;
}

// The scripted profile whose saved cases apply: a case turns the current
// revision's domain to the complex numbers.
class ApplyingProfile final : public guides::MathematicalProfile {
 public:
  // Everything up to apply is passed on to the scripted profile unchanged, so plans are checked
  // and resolved by its rules.
  guides::ProfileId identity() const override { return inner_.identity(); }
  json::Value definitions() const override { return inner_.definitions(); }
  app::Status validate(const guides::GuidePlan& plan) const override { return inner_.validate(plan); }
  app::Result<guides::GuideCase> case_(const guides::GuideAnchor& anchor, const guides::CaseProposal& proposal,
                                       guides::WorkBudget& budget) const override {
    return inner_.case_(anchor, proposal, budget);
  }
  guides::GuideStep step(const guides::StepProposal& proposal, std::span<const guides::GuideCase> cases,
                         guides::WorkBudget& budget, const guides::CancelProbe& canceled) const override {
    return inner_.step(proposal, cases, budget, canceled);
  }
  // Works on its own copy of the revision and changes nothing but the domain. The case's values
  // are ignored, which is why the test can expect the expression to stay the same after "wide" is
  // applied.
  app::Result<model::MathRevision> apply(const guides::GuideCase&, model::MathRevision current) const override {
    current.domain = Domain::Complex;
    return current;
  }

 private:
  // Must carry the id under which the table lists the profile and which plan() writes into its
  // answers.
  guides::testing::ScriptedProfile inner_{"polynomial-guide-v1"};
};

// A test sets the tutor's script, starts a guide through a command and then follows it on two
// paths: the events the service sends, collected by the base fixture, and the saved guide read
// back with open_guide. The usual order is wait_for the final event, wait_idle for the task behind
// it, then read. service_, events_, mutex_, changed_ and next_ belong to the base fixture.
class ServiceGuides : public testing_support::ProvidedServiceTest {
 protected:
  // Opens the service with the table of this fixture, so guides over polynomials go to
  // ApplyingProfile.
  void SetUp() override { open(tutor_.providers(), nullptr, system_clock(), &table_); }

  Answer run(const std::string& name, json::Value args) { return service_->run(name, std::move(args)); }
  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = run(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }
  // Joins code and message so that a refusal can be compared in one line. A command that succeeds
  // gives "answered", which one test uses to show that a question is admitted.
  std::string refused(const std::string& name, json::Value args) {
    Answer answer = run(name, std::move(args));
    return answer ? "answered" : answer.error().code + ": " + answer.error().message;
  }

  std::string create() {
    json::Value args = json::Value::object();
    // Shares its counter with command(), so ids differ within a test even when it creates several
    // notebooks.
    args["commandId"] = "create-" + std::to_string(next_++);
    args["title"] = "Guided";
    return ok("create_notebook", args)["notebook"]["id"].get<std::string>();
  }
  json::Value view(const std::string& notebook) {
    json::Value args = json::Value::object();
    args["notebookId"] = notebook;
    return ok("open_notebook", args);
  }
  std::int64_t revision(const std::string& notebook) { return view(notebook)["notebook"]["revision"].get<std::int64_t>(); }
  // The envelope carries the revision at the moment of building. To send a payload again as a new
  // command, build it again; to repeat the same command, keep the envelope and send it twice.
  json::Value command(const std::string& notebook, json::Value payload) {
    return envelope("c-" + std::to_string(next_++), notebook, revision(notebook), std::move(payload));
  }
  void accept(const std::string& notebook, const std::string& expression = "x^2 - 3x + c\nc = 2") {
    json::Value payload = json::Value::object();
    payload["expression"] = expression;
    ok("accept_expression", command(notebook, payload));
  }
  // Saves a question and answers the start_guide payload that asks it.
  json::Value question(const std::string& notebook, const std::string& text = "Where are the roots?") {
    // Saving comes first and the view is read afterwards, so the draft id and the math revision in
    // the payload belong to the same state. If mathematics is accepted later, the payload is
    // stale.
    json::Value draft = json::Value::object();
    draft["text"] = text;
    ok("save_question_draft", command(notebook, draft));
    const json::Value shown = view(notebook);
    json::Value payload = json::Value::object();
    payload["questionDraftVersionId"] = shown["questionDraft"]["id"];
    payload["mathRevisionId"] = shown["notebook"]["currentMathRevisionId"];
    return payload;
  }
  // A notebook with accepted mathematics and a guide started over it.
  std::pair<std::string, std::string> started(Script script) {
    // Set before the guide starts, since the chat may reach the fake as soon as start_guide is
    // running.
    tutor_.script(std::move(script));
    const std::string notebook = create();
    accept(notebook);
    // question() is an argument, so it has saved the draft before command() reads the revision.
    // The envelope therefore already counts the revision that saving made.
    const json::Value answer = ok("start_guide", command(notebook, question(notebook)));
    // The request and the guide share one id, which is why the tests use `guide` for events,
    // cancels and reads alike.
    EXPECT_EQ(answer["requestId"], answer["guideId"]);
    return {notebook, answer.value("requestId", std::string())};
  }
  json::Value open_guide(const std::string& notebook, const std::string& guide) {
    json::Value args = json::Value::object();
    args["notebookId"] = notebook;
    args["guideId"] = guide;
    return ok("open_guide", args);
  }

  json::Value wait_for(std::string_view kind, const std::string& request) {
    std::unique_lock lock(mutex_);
    json::Value found;
    // The predicate goes through all events collected so far, so one that came before this call is
    // found as well. After ten seconds without a match the test records a failure and gets a null
    // value.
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
  std::vector<json::Value> events_of(const std::string& request) {
    // Copies under the lock, because events may still be arriving while the test looks at them.
    // The order of arrival is kept.
    std::lock_guard lock(mutex_);
    std::vector<json::Value> out;
    for (const json::Value& event : events_)
      if (event.value("requestId", std::string()) == request) out.push_back(event);
    return out;
  }
  // The final event can come before the task has left the active set, so the tests wait for both
  // before they go on. Gives up after about five seconds.
  void wait_idle(const std::string& request) {
    for (int i = 0; i < 500; ++i) {
      {
        // The inner block lets go of what active() returned before sleeping, so waiting does not
        // hold up the task it waits for.
        auto active = service_->active();
        if (active && !(*active)->contains(request)) return;
      }
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the task of " << request << " did not end";
  }

  ApplyingProfile polynomial_;
  // Holds the address of polynomial_, and table_ is built from this array, so the three members
  // must stay in this order. With this one entry, guides about proofs need the shipped table that
  // ShippedGuides opens.
  const guides::ProfileEntry entries_[1] = {{"polynomial-guide-v1", &polynomial_}};
  const guides::ProfileTable table_{entries_};
  Tutor tutor_;
};

TEST_F(ServiceGuides, AStreamedPlanIsResolvedSavedAndReadBack) {
  const std::string text = plan();
  // Three pieces lead to five events: one start, three of progress and the end, numbered 0 to 4.
  const auto [notebook, guide] = started({streamed(text, 3)});
  const json::Value done = wait_for("guideComplete", guide);
  EXPECT_EQ(done["status"], "complete");
  EXPECT_TRUE(done["error"].is_null()) << json::write(done["error"]);
  wait_idle(guide);

  // Events: started at 0, one progress per piece, the end one higher.
  const std::vector<json::Value> events = events_of(guide);
  ASSERT_EQ(events.size(), 5U);
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i]["sequence"], i);
    EXPECT_EQ(events[i]["guideId"], guide);
  }
  EXPECT_EQ(events[0]["kind"], "guideStarted");
  EXPECT_EQ(events[1]["kind"], "guideProgress");

  const json::Value saved = open_guide(notebook, guide);
  EXPECT_EQ(saved["status"], "complete");
  // The raw answer is the pieces joined again, equal to the plan text character for character.
  EXPECT_EQ(saved["rawResponse"], text);
  EXPECT_EQ(saved["result"]["title"], "Roots");
  // One case comes from the plan. The other is "current", which its step refers to without the
  // plan proposing it.
  EXPECT_EQ(saved["result"]["cases"].size(), 2U);
  EXPECT_EQ(saved["anchor"]["profile"]["id"], "polynomial-guide-v1");
  EXPECT_EQ(saved["anchor"]["mathRevisionId"], view(notebook)["notebook"]["currentMathRevisionId"]);
  // The anchor keeps a snapshot of the mathematics the guide was asked about, so the guide can be
  // read without looking up the current state.
  EXPECT_EQ(saved["anchor"]["snapshot"]["revision"]["expression"], view(notebook)["mathRevision"]["expression"]);
  EXPECT_EQ(saved["terminalReason"], "stop");
  EXPECT_TRUE(saved["retryOf"].is_null());

  // The tutor was asked in guide mode: the profile's instruction follows the
  // tutor's own, and the guide's anchor is the context.
  const auto received = tutor_.fake().received();
  ASSERT_EQ(received.size(), 1U);
  const json::Value body = json::Value::parse(received[0].body);
  EXPECT_EQ(body["max_tokens"], 4096);
  EXPECT_NE(body["messages"][1]["content"].get<std::string>().find("polynomial-guide-v1"), std::string::npos);

  // The tutor message shows the guide's title; the view lists the guide.
  const json::Value shown = view(notebook);
  ASSERT_EQ(shown["guides"].size(), 1U);
  EXPECT_EQ(shown["guides"][0]["title"], "Roots");
  EXPECT_EQ(shown["guides"][0]["checkStatus"], "ready");

  // Asked again from the saved guide: a new request that names its origin.
  tutor_.script({streamed(plan("Roots again"), 2)});
  json::Value payload = json::Value::object();
  payload["guideId"] = guide;
  // The payload names the old guide and nothing else; the question is taken over from it, as the
  // checks below show.
  const json::Value retried = ok("retry_guide", command(notebook, payload));
  const std::string second = retried["requestId"].get<std::string>();
  EXPECT_NE(second, guide);
  EXPECT_EQ(wait_for("guideComplete", second)["status"], "complete");
  wait_idle(second);
  const json::Value again = open_guide(notebook, second);
  EXPECT_EQ(again["retryOf"], guide);
  EXPECT_EQ(again["question"], "Where are the roots?");
  EXPECT_EQ(again["result"]["title"], "Roots again");
}

TEST_F(ServiceGuides, TheSameCommandAgainAnswersTheFirstResultAndStartsNothing) {
  tutor_.script({streamed(plan(), 1)});
  const std::string notebook = create();
  accept(notebook);
  // Built once and sent twice, so both sendings have the same command id and the same revision.
  const json::Value args = command(notebook, question(notebook));
  const json::Value first = ok("start_guide", args);
  const std::string guide = first["requestId"].get<std::string>();
  wait_for("guideComplete", guide);
  wait_idle(guide);
  // The revision in this envelope may be out of date by now. The command id is recognised first,
  // so the stored answer comes back instead of a refusal about a changed notebook.
  const json::Value second = ok("start_guide", args);
  EXPECT_EQ(json::write(second), json::write(first));
  std::size_t starts = 0;
  for (const json::Value& event : events_of(guide)) starts += event["kind"] == "guideStarted" ? 1 : 0;
  EXPECT_EQ(starts, 1U);
  // Together with the single guideStarted event this shows that the repeated command made no
  // second chat.
  EXPECT_EQ(tutor_.fake().received().size(), 1U);
}

// Answers that end without a resolved guide, each saved with its status.
TEST_F(ServiceGuides, AnswersThatAreNotGuidesAreSavedWithTheirFailure) {
  // A null reason means that the terminal reason is not checked for that case.
  struct Case {
    const char* name;
    Script script;
    const char* status;
    const char* reason;
    const char* text;  // the tutor message afterwards
  };
  // The status tells how the stream ended, not whether a guide came of it. Prose that ends with
  // "stop" is complete yet has no result; a stream cut before any text is failed; one cut after
  // the first piece is incomplete.
  const std::vector<Case> cases = {
      {"not a plan", {streamed("Here is a plan: none.", 2)}, "complete", "stop", "The guide could not be prepared."},
      {"broken before text", {{}, false, true}, "failed", nullptr, "Guide request ended."},
      {"broken after text", {{delta("{\"version\":")}, false, true}, "incomplete", nullptr, "Guide request ended."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own notebook, so the last message read below belongs to this guide and
    // not to an earlier case.
    const auto [notebook, guide] = started(c.script);
    const json::Value done = wait_for("guideComplete", guide);
    EXPECT_EQ(done["status"], c.status);
    // The event carries an error even for the stream that ended properly, since its text could not
    // be read as a plan.
    EXPECT_TRUE(done["error"].is_object());
    wait_idle(guide);
    const json::Value saved = open_guide(notebook, guide);
    EXPECT_EQ(saved["status"], c.status);
    EXPECT_TRUE(saved["result"].is_null());
    EXPECT_TRUE(saved["diagnostic"].is_object());
    if (c.reason != nullptr) {
      EXPECT_EQ(saved["terminalReason"], c.reason);
    }
    const json::Value shown = view(notebook);
    EXPECT_EQ(shown["messages"].back()["text"], c.text);
  }
}

TEST_F(ServiceGuides, WithoutATutorKeyTheGuideFailsAsNotConfigured) {
  // Closes the service that SetUp opened, so that it can be opened again with providers that have
  // no key. The test framework calls TearDown once more at the end.
  TearDown();
  open(tutor_.providers(false), nullptr, system_clock(), &table_);
  const std::string notebook = create();
  accept(notebook);
  // Starting still succeeds without a key. The missing configuration shows up as the outcome of
  // the guide, which is saved like any other failure.
  const std::string guide = ok("start_guide", command(notebook, question(notebook)))["requestId"].get<std::string>();
  EXPECT_EQ(wait_for("guideComplete", guide)["status"], "failed");
  wait_idle(guide);
  const json::Value saved = open_guide(notebook, guide);
  EXPECT_EQ(saved["terminalReason"], "not_configured");
  EXPECT_EQ(saved["diagnostic"]["code"], "tutor_unavailable");
  EXPECT_TRUE(tutor_.fake().received().empty());
}

TEST_F(ServiceGuides, ACancelEndsAStreamingGuideAsCanceled) {
  // The stream sends one piece and is then kept open, so the guide cannot finish before the cancel
  // arrives.
  const auto [notebook, guide] = started({{delta("{\"version\":1")}, true});
  // Waiting for progress makes sure the first piece has been taken in. A cancel sent earlier could
  // leave the raw response empty, and the last check here expects the text.
  wait_for("guideProgress", guide);
  json::Value args = json::Value::object();
  // A cancel is a plain request without an envelope: it names no revision and has no command id.
  args["notebookId"] = notebook;
  args["requestId"] = guide;
  ok("cancel_request", args);
  EXPECT_EQ(wait_for("guideComplete", guide)["status"], "canceled");
  wait_idle(guide);
  const json::Value saved = open_guide(notebook, guide);
  EXPECT_EQ(saved["status"], "canceled");
  EXPECT_EQ(saved["terminalReason"], "user_canceled");
  EXPECT_EQ(saved["rawResponse"], "{\"version\":1");
}

// A piece the store refuses stops the chat; the outcome is held, shown as
// waiting to save, and saved on retry once the store takes it again.
TEST_F(ServiceGuides, AnOutcomeTheStoreRefusedIsHeldAndSavedOnRetry) {
  // Takes the store for the length of one batch and gives it back on return, so that the service
  // can use it again. A failed ASSERT leaves this lambda and not the test.
  const auto sql = [this](std::string_view batch) {
    auto guard = service_->store();
    ASSERT_TRUE(guard.has_value());
    ASSERT_TRUE((*guard)->connection().execute_batch(batch).has_value());
  };
  // The stream is held open after two pieces, so the guide can end here only because the service
  // stops the chat itself.
  tutor_.script({{delta("{\"version\":"), delta("1")}, true});
  const std::string notebook = create();
  accept(notebook);
  const json::Value payload = question(notebook);
  // The trigger fires just for updates that set raw_response and makes them fail. Starting the
  // guide still works, and the first refused write is the one that stores the tutor's text. The
  // question is saved beforehand, outside its reach.
  sql("CREATE TRIGGER refuse_guide_text BEFORE UPDATE OF raw_response ON guide_attempts "
      "BEGIN SELECT RAISE(ABORT,'refused'); END;");
  const std::string guide = ok("start_guide", command(notebook, payload))["requestId"].get<std::string>();
  const json::Value waiting = wait_for("guideWaitingToSave", guide);
  EXPECT_TRUE(waiting["error"].is_object());
  // Sequences start at 0 without gaps, so the newest of n events has the number n - 1.
  EXPECT_EQ(waiting["sequence"], events_of(guide).size() - 1);
  wait_idle(guide);
  EXPECT_TRUE(service_->has_unsaved_provider_results());
  // The store still has the guide as it was started. What the tutor sent is held by the service
  // until a save succeeds.
  EXPECT_EQ(open_guide(notebook, guide)["status"], "pending");

  const json::Value activity = ok("global_tutor_activity", json::Value::object());
  EXPECT_EQ(activity["requestId"], guide);
  EXPECT_EQ(activity["guideId"], guide);
  EXPECT_EQ(activity["status"], "waiting_to_save");

  // While the store still refuses, the retry fails and the outcome stays held.
  json::Value retry = json::Value::object();
  retry["requestId"] = guide;
  retry["guideId"] = guide;
  retry["notebookId"] = notebook;
  // A failed retry must not lose the held outcome, so the next line checks that it is still there.
  EXPECT_FALSE(run("retry_guide_result_save", retry).has_value());
  EXPECT_TRUE(service_->has_unsaved_provider_results());
  sql("DROP TRIGGER refuse_guide_text;");

  // The store takes writes again from here, so the next two refusals come from the wrong ids
  // alone. The first names a different notebook, the second a different guide.
  json::Value args = json::Value::object();
  args["requestId"] = guide;
  args["guideId"] = guide;
  args["notebookId"] = create();
  EXPECT_EQ(refused("retry_guide_result_save", args), "not_found: This guide does not belong to the notebook.");
  args["notebookId"] = notebook;
  args["guideId"] = "other";
  EXPECT_EQ(refused("retry_guide_result_save", args), "not_found: The request does not belong to this guide.");
  args["guideId"] = guide;
  // That this save succeeds also shows that the two refused attempts did not drop the held
  // outcome.
  const json::Value saved = ok("retry_guide_result_save", args);
  // Status and reason are separate: the canceled guide in the test above has the same reason but
  // the status "canceled".
  EXPECT_EQ(saved["status"], "incomplete");
  EXPECT_EQ(saved["terminalReason"], "user_canceled");
  // A search and not an exact comparison, because the chat may be stopped after the first piece or
  // after the second.
  EXPECT_NE(saved["rawResponse"].get<std::string>().find("{\"version\":"), std::string::npos);
  wait_for("guideSaved", guide);
  EXPECT_FALSE(service_->has_unsaved_provider_results());
  // A null answer means that no notebook has a guide running or waiting to be saved.
  EXPECT_TRUE(ok("global_tutor_activity", json::Value::object()).is_null());
  // Nothing held any more: a second retry only reads the guide again.
  EXPECT_EQ(ok("retry_guide_result_save", args)["status"], "incomplete");
}

TEST_F(ServiceGuides, RefusalsLeaveTheNotebookAsItWas) {
  const std::string notebook = create();
  const std::int64_t before = revision(notebook);
  // Asked before any mathematics is accepted, and kept: the same payload serves below as the one
  // whose context has changed.
  json::Value payload = question(notebook);
  const std::int64_t with_question = revision(notebook);
  EXPECT_EQ(refused("start_guide", command(notebook, payload)),
            "mathematics_required: Accept mathematics before requesting a guide.");
  accept(notebook);
  // The reference for the end of the test: the refused commands that follow must leave the
  // revision at this number.
  const std::int64_t accepted = revision(notebook);
  EXPECT_EQ(refused("start_guide", command(notebook, json::Value::object())),
            "invalid_request: Save the question before requesting a guide.");
  EXPECT_EQ(refused("start_guide", command(notebook, payload)),
            "stale_math_revision: The mathematical context changed. Send the question with its current context.");
  // Saves the same text once more, now over the accepted mathematics. The final check still
  // expects the revision in `accepted`, so this saving must not raise it.
  json::Value selected = question(notebook);
  selected["item"] = json::Value::parse(R"({"itemId":"i","versionId":"v"})");
  EXPECT_EQ(refused("start_guide", command(notebook, selected)),
            "stale_item: This item version is absent from the selected document.");
  // A reference without its version is refused for its form, before anyone looks for the item. A
  // complete one to an unknown item, as above, is called stale.
  selected["item"] = json::Value::parse(R"({"itemId":"i"})");
  EXPECT_EQ(refused("start_guide", command(notebook, selected)), "invalid_request: Missing versionId.");
  json::Value retry = json::Value::object();
  EXPECT_EQ(refused("retry_guide", command(notebook, retry)), "invalid_request: Missing guideId.");
  retry["guideId"] = "nowhere";
  EXPECT_EQ(refused("retry_guide", command(notebook, retry)),
            "not_found: This guide does not belong to the notebook.");
  EXPECT_GT(with_question, before);
  EXPECT_EQ(revision(notebook), accepted);
  EXPECT_TRUE(tutor_.fake().received().empty());
  // Refused commands leave no request row behind, so there is nothing to resume or to show as
  // activity.
  EXPECT_EQ(stored("SELECT count(*) FROM requests WHERE notebook_id=?1", notebook), "0");

  // The application's own table holds the polynomial profile: the same
  // question is admitted there.
  TearDown();
  // Opened without a table, so the service falls back on its own. The notebook is still there
  // after the reopening, and the payload is built anew from it.
  open(tutor_.providers(), nullptr, system_clock());
  EXPECT_EQ(refused("start_guide", command(notebook, question(notebook))), "answered");
}

TEST_F(ServiceGuides, TheGuidePositionNamesAStepOfAResolvedGuide) {
  const auto [notebook, guide] = started({streamed(plan(), 2)});
  wait_for("guideComplete", guide);
  wait_idle(guide);
  json::Value payload = json::Value::object();
  payload["guideId"] = guide;
  // The plan has the single step s1, so s9 is well formed but unknown.
  payload["stepId"] = "s9";
  payload["open"] = true;
  EXPECT_EQ(refused("set_guide_view", command(notebook, payload)),
            "not_found: This step does not belong to the guide.");
  payload["stepId"] = "s1";
  // With the step valid again, the text "yes" is the one thing wrong here. It is refused and not
  // read as true.
  payload["open"] = "yes";
  EXPECT_EQ(refused("set_guide_view", command(notebook, payload)),
            "invalid_request: Choose whether the guide is open.");
  payload["open"] = true;
  const json::Value moved = ok("set_guide_view", command(notebook, payload));
  // Compared as written text, so this also pins the fields: these three and no others, in
  // alphabetical order.
  EXPECT_EQ(json::write(moved["changes"]["guideView"]), R"({"guideId":")" + guide + R"(","open":true,"stepId":"s1"})");
  EXPECT_EQ(view(notebook)["guideView"]["stepId"], "s1");
}

TEST_F(ServiceGuides, ACheckedCaseIsAppliedAsANewRevisionAndUndone) {
  const auto [notebook, guide] = started({streamed(plan(), 2)});
  wait_for("guideComplete", guide);
  wait_idle(guide);
  const json::Value before = view(notebook);
  // The revision the guide was made for. A case can be applied while this is the notebook's
  // current one.
  const json::Value anchored = before["notebook"]["currentMathRevisionId"];
  json::Value payload = json::Value::object();
  payload["guideId"] = guide;
  // One wrong value at a time: first an unknown case with the right revision, then a known case
  // with the wrong revision, so each refusal has a single cause.
  payload["caseId"] = "nowhere";
  payload["expectedMathRevisionId"] = anchored;
  EXPECT_EQ(refused("apply_guided_case", command(notebook, payload)), "invalid_request: Choose a case from this guide.");
  payload["caseId"] = "wide";
  payload["expectedMathRevisionId"] = "other";
  EXPECT_EQ(refused("apply_guided_case", command(notebook, payload)),
            "stale_guide: This guide belongs to earlier mathematics. Return to the notebook to request a guide for "
            "the current state.");
  EXPECT_EQ(revision(notebook), before["notebook"]["revision"].get<std::int64_t>());

  payload["expectedMathRevisionId"] = anchored;
  // Kept so that the very same command can be sent twice. Treated as new, the second would be
  // stale, because the first has already replaced the anchored revision; the replay returns the
  // first answer instead.
  const json::Value args = command(notebook, payload);
  const json::Value applied = ok("apply_guided_case", args);
  EXPECT_EQ(json::write(ok("apply_guided_case", args)), json::write(applied));  // replayed
  const json::Value after = view(notebook);
  EXPECT_NE(after["notebook"]["currentMathRevisionId"], anchored);
  EXPECT_EQ(after["mathRevision"]["parentId"], anchored);
  EXPECT_EQ(after["mathRevision"]["reason"], "guided_case");
  // The mark left by ApplyingProfile::apply, which shows that the profile's result is what was
  // saved.
  EXPECT_EQ(after["mathRevision"]["domain"], "complex");
  EXPECT_EQ(after["mathRevision"]["expression"], before["mathRevision"]["expression"]);

  // The case is now stale, and undoing it brings the anchored revision back.
  EXPECT_EQ(refused("apply_guided_case", command(notebook, payload)).substr(0, 12), "stale_guide:");
  // Undo returns to the anchored revision under its old id instead of making a copy, and for that
  // reason the guide's case can be applied again below.
  ok("undo_edit", command(notebook, json::Value::object()));
  EXPECT_EQ(view(notebook)["notebook"]["currentMathRevisionId"], anchored);
  EXPECT_EQ(ok("apply_guided_case", command(notebook, payload))["notebook"]["currentMathRevisionId"].is_string(), true);
}

// The service with the guide profiles it ships with.
class ShippedGuides : public ServiceGuides {
 protected:
  // A null table leaves the service with its shipped profiles. The table of the base class is
  // still built but not used in these tests.
  void SetUp() override { open(tutor_.providers(), nullptr, system_clock(), nullptr); }
};

// A proof's case is prepared as a proof edit under a computation permit: with
// both permits taken it is refused as busy and the notebook stays as it was;
// with one free it applies.
TEST_F(ShippedGuides, AProofCaseFindsNoPermitFreeAndChangesNothing) {
  // The case "weaker" keeps P as its one premise and so drops P -> Q from the proof accepted
  // below.
  tutor_.script({streamed(
      R"({"version":1,"profile":{"id":"logic-classical-v1","version":1},"title":"Modus ponens",)"
      R"("cases":[{"id":"weaker","values":{"premises":["P"]}}],"steps":[{"id":"s1","title":"Describe",)"
      R"("explanation":"","operation":{"ruleId":"describe","ruleVersion":1,"caseIds":["current","weaker"],"arguments":{}}}]})",
      3)});
  const std::string notebook = create();
  ok("save_expression_draft", command(notebook, json::Value{{"expression", "P -> Q\nP\nQ"}, {"baseDraftId", nullptr}}));
  // Preparing answers a review batch. Accepting must name that batch, so its id is carried over.
  const json::Value batch =
      ok("prepare_math_items", command(notebook, json::Value::object()))["changes"]["mathReviewBatchId"];
  // The choices match the draft line by line: P -> Q and P are premises and Q is the goal. P and Q
  // are declared as predicates of arity 0, that is, plain propositions.
  const json::Value accepted = ok(
      "accept_math_items",
      command(notebook,
              json::Value{{"family", "logic-v1"},
                          {"batchId", batch},
                          {"signature", json::Value::parse(R"([{"id":"p","name":"P","role":"predicate","arity":0},
                                                                 {"id":"q","name":"Q","role":"predicate","arity":0}])")},
                          {"baseDocumentId", nullptr},
                          {"title", "Modus ponens"},
                          {"choices", json::Value::parse(R"([{"mode":"premise"},{"mode":"premise"},{"mode":"goal"}])")}}));
  const json::Value proof = accepted["changes"]["mathDocument"]["logic"]["proofs"][0];
  json::Value asked = question(notebook, "Does the goal follow?");
  // Naming the proof is what turns the guide to logic: its anchor below has the logic profile,
  // where a question without such a reference gets the polynomial one.
  asked["proofRef"] = json::Value{{"proofId", proof["proofId"]}, {"versionId", proof["versionId"]}};
  const std::string guide = ok("start_guide", command(notebook, asked)).value("guideId", std::string());
  EXPECT_EQ(wait_for("guideComplete", guide)["status"], "complete");
  wait_idle(guide);
  EXPECT_EQ(open_guide(notebook, guide)["anchor"]["profile"]["id"], "logic-classical-v1");

  const json::Value payload{{"guideId", guide}, {"caseId", "weaker"}};
  const json::Value before = view(notebook);
  {
    // The vector keeps the permits alive, and leaving the block gives them back. The command after
    // it depends on that.
    std::vector<Permit> held;
    while (auto permit = service_->permits().try_computation()) held.push_back(std::move(*permit));
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(refused("apply_guided_case", command(notebook, payload)),
              "computation_busy: Mathematical review is busy. Your input remains available.");
  }
  // Compares the whole view as text, so any change that the refused command had made to it would
  // show, not just a new revision.
  EXPECT_EQ(json::write(view(notebook)), json::write(before));
  const json::Value applied = ok("apply_guided_case", command(notebook, payload));
  EXPECT_EQ(applied["notebook"]["revision"], before["notebook"]["revision"].get<std::int64_t>() + 1);
  // Applying edits the proof in place: it keeps its identity and gets a new version, in one step
  // of the notebook's revision.
  EXPECT_EQ(applied["changes"]["mathDocument"]["logic"]["proofs"][0]["proofId"], proof["proofId"]);
  EXPECT_NE(applied["changes"]["mathDocument"]["logic"]["proofs"][0]["versionId"], proof["versionId"]);
}

// A question about a line of an algebra group carries the group, its context
// and the lines the asked line needs through the group's definitions, with
// the given values they use; the question draft keeps that context.
TEST_F(ShippedGuides, AQuestionAboutAGroupLineCarriesTheLinesItNeeds) {
  const std::string notebook = create();
  ok("save_expression_draft", command(notebook, json::Value{{"expression", "a = 2\nb = a + 1\na*x + b = 0\ny = 1"}, {"baseDraftId", nullptr}}));
  const json::Value batch =
      ok("prepare_math_items", command(notebook, json::Value::object()))["changes"]["mathReviewBatchId"];
  // One choice for each line of the draft: a = 2 is given, b = a + 1 is a definition, and the two
  // empty choices leave the other lines as ordinary ones.
  const json::Value accepted =
      ok("accept_algebra_scope",
         command(notebook, json::Value{{"batchId", batch},
                                       {"title", "Two lines"},
                                       {"choices", json::Value::parse(R"([{"mode":"given"},{"mode":"definition"},{},{}])")},
                                       {"mappingConfirmed", true},
                                       {"baseDocumentId", nullptr}}));
  const json::Value group = accepted["changes"]["mathDocument"]["connected"]["groups"][0];
  // Four lines but three members, because the given a = 2 is not counted among them. Member 0 is
  // therefore b = a + 1.
  ASSERT_EQ(group["members"].size(), 3u);
  const json::Value line = group["members"][1];  // a*x + b = 0

  using Asked = lumaro::guides::QuestionContext;
  // Calls the store's function directly, to see the facts without a chat. The guard is held for
  // the length of the call, and each call asks about the same group.
  const auto facts = [&](const json::Value& item) {
    auto guard = service_->store();
    const Asked asked = *json::from_value<Asked>(json::Value{{"kind", "algebraItem"}, {"itemRef", item}, {"scopeRef", group["ref"]}});
    return store::foundation::question_context((*guard)->connection(), notebook, asked);
  };
  const auto answer = facts(line);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  const json::Value& fact = (**answer)["fact"];
  std::vector<std::string> closure;
  for (const json::Value& item : fact["closure"]) closure.push_back(item["authoredText"].get<std::string>());
  // How it is reached: a*x + b = 0 uses b, so the definition b = a + 1 comes along. That one uses
  // a, a given value, which is listed under usedGivens instead. y = 1 is not needed and stays out.
  // The asked line comes first.
  EXPECT_EQ(closure, (std::vector<std::string>{"a*x + b = 0", "b = a + 1"}));
  EXPECT_EQ(fact["inputs"]["closure"], (json::Value{line, group["members"][0]}));
  EXPECT_EQ(fact["inputs"]["scope"], group["ref"]);
  ASSERT_EQ(fact["inputs"]["usedGivens"].size(), 1u);
  // Given values are exact fractions with their parts as strings, so a = 2 has the numerator "2".
  EXPECT_EQ(fact["inputs"]["usedGivens"][0]["value"]["numerator"], "2");
  EXPECT_EQ(fact["requested"]["item"], line);
  EXPECT_EQ(fact["scope"]["title"], "Two lines");
  EXPECT_EQ(fact["context"]["id"], group["contextVersionId"]);
  EXPECT_EQ((**answer)["questionContext"]["kind"], "algebraItem");

  // A line of another version is not one of the group's.
  json::Value other = line;
  // The item id is still right and just the version differs, so membership in the group is decided
  // by both.
  other["versionId"] = "elsewhere";
  EXPECT_EQ(facts(other).error().message, "Choose an item from this exact group.");

  json::Value draft{{"text", "Where does it cross?"},
                    {"context", json::Value{{"kind", "algebraItem"}, {"itemRef", line}, {"scopeRef", group["ref"]}}}};
  // The same context is now sent as a command, to show that the saved draft keeps the kind of
  // question.
  ok("save_question_draft", command(notebook, draft));
  EXPECT_EQ(view(notebook)["questionDraft"]["context"]["kind"], "algebraItem");
}

// A question about a function carries its captured context, read by the
// geometry store; one about an object of a construction the notebook does not
// hold is refused as such, not as an unavailable command.
TEST_F(ShippedGuides, AQuestionAboutAFunctionCarriesItsCapturedContext) {
  const std::string notebook = create();
  const json::Value accepted = ok(
      "accept_function_specification",
      command(notebook, json::Value{{"baseDocumentId", nullptr},
                                    {"mappingConfirmed", true},
                                    {"specification", json::Value::parse(R"({"name":"f","argument":"x","domain":"[-3, 3]",
                                                                             "codomain":"R","expression":"x^2 - 4"})")}}));
  const json::Value& item = accepted["changes"]["mathDocument"]["items"][0];
  // Takes just the two ids out of the item, since a reference is compared as a whole with the
  // saved draft at the end.
  const json::Value ref{{"itemId", item["itemId"]}, {"versionId", item["versionId"]}};
  using Asked = lumaro::guides::QuestionContext;
  const auto facts = [&](const json::Value& context) {
    auto guard = service_->store();
    return store::foundation::question_context((*guard)->connection(), notebook, *json::from_value<Asked>(context));
  };
  // Names the context version recorded when the function was accepted, not whatever is current at
  // the time of asking.
  const json::Value asked{{"kind", "item"}, {"itemRef", ref}, {"contextVersionId", item["contextVersionId"]}};
  const auto answer = facts(asked);
  ASSERT_TRUE(answer.has_value()) << answer.error().code << " " << answer.error().message;
  const json::Value& fact = (**answer)["fact"];
  ASSERT_TRUE(fact.is_object());
  // Looks for the version id anywhere in the fact, so the test does not depend on how the geometry
  // store arranges its fields.
  EXPECT_NE(json::write(fact).find(item["versionId"].get<std::string>()), std::string::npos);

  // The function's reference is real, but this notebook holds no construction "c", so the refusal
  // must come from the construction.
  const auto object = facts(json::Value{{"kind", "geometryObject"},
                                        {"constructionRef", json::Value{{"constructionId", "c"}, {"versionId", "cv"}}},
                                        {"itemRef", ref}});
  ASSERT_FALSE(object.has_value());
  // Fixes just what the code must not be, and leaves the store free in how it words the refusal.
  EXPECT_NE(object.error().code, "unknown_command");

  ok("save_question_draft", command(notebook, json::Value{{"text", "Where is it negative?"}, {"context", asked}}));
  EXPECT_EQ(view(notebook)["questionDraft"]["context"]["itemRef"], ref);
}

}  // namespace
}  // namespace service_guides_test
}  // namespace lumaro::service
