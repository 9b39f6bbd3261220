// A tutor question about a Numbers or counting item, through the service,
// against a fake chat service on 127.0.0.1: the selected value of an operation
// result is computed again and travels to the tutor with the item's inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/service/service.hpp"
#include "tests/app/provided_service_fixture.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::service {
namespace {

using lumaro::testing::delta;
using lumaro::testing::FakeService;
using lumaro::testing::sse;
using store::testing_support::envelope;
using namespace std::chrono_literals;

// The fake's handler never compares this key, so no answer depends on its value; it is there
// because the providers are given a chat key.
constexpr std::string_view kChatKey = "sk-integer-question-1";

// Runs the service with its chat endpoint pointed at fake_, and lets a test look at what the tutor
// request carried. The path is ask(): it saves a draft, reads back its id, asks the tutor and
// polls the fake for the request. service_, open() and next_ are inherited.
class TopicQuestions : public testing_support::ProvidedServiceTest {
 protected:
  // The route is registered before the fake starts and the service is opened last, so the first
  // tutor request already finds its answer waiting.
  void SetUp() override {
    fake_.server().Post("/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      // The provider runs after the handler has returned, so it captures nothing and builds its
      // events itself.
      response.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
        // The reply comes as two pieces of text, the second with "stop", and then the closing
        // marker. Returning false on a failed write ends the stream early.
        for (const std::string& event : {delta("Twelve ", ""), delta("divides both.", "stop"), sse("[DONE]")})
          if (!sink.write(event.data(), event.size())) return false;
        sink.done();
        return true;
      });
    });
    fake_.start();
    providers::Providers made;
    made.client = providers::HttpClient::make();
    made.chat_endpoint = fake_.url("/chat/completions");
    made.deepseek_api_key = std::string(kChatKey);
    open(std::move(made));
  }

  // A failed command is recorded with its code and message but does not stop the test: the caller
  // gets a null value and goes on. Steps that cannot continue need their own ASSERT.
  json::Value ok(const std::string& name, json::Value args) {
    Answer answer = service_->run(name, std::move(args));
    EXPECT_TRUE(answer.has_value()) << name << ": " << (answer ? "" : answer.error().code + " " + answer.error().message);
    return answer ? *answer : json::Value();
  }
  json::Value opened(const std::string& notebook) {
    json::Value args = json::Value::object();
    args["notebookId"] = notebook;
    return ok("open_notebook", args);
  }
  // Reopens the notebook for each envelope, since the revision must be the one current at sending;
  // a background tutor answer may have moved it. next_ gives each envelope its own command id.
  json::Value change(const std::string& notebook, json::Value payload) {
    return envelope("c-" + std::to_string(next_++), notebook, opened(notebook)["notebook"]["revision"].get<std::uint64_t>(),
                    std::move(payload));
  }

  // Saves a question about `context`, asks the tutor and answers the system
  // message the fake chat service received; empty when none came.
  std::string ask(const std::string& notebook, const std::string& text, const json::Value& context) {
    // The draft comes first because ask_tutor takes the id of a saved version, not the text. Each
    // change() rereads the revision, so the second command carries the one left by the first.
    ok("save_question_draft", change(notebook, json::Value{{"text", text}, {"context", context}}));
    const std::string draft = opened(notebook)["questionDraft"]["id"].get<std::string>();
    const json::Value asked = ok("ask_tutor", change(notebook, json::Value{{"questionDraftVersionId", draft},
                                                                          {"mathRevisionId", nullptr}}));
    if (!asked.contains("requestId")) return {};
    std::vector<FakeService::Received> received;
    // The command may answer before its request reaches the fake, so this looks up to 500 times,
    // 10 ms apart, about five seconds in all.
    for (int i = 0; i < 500 && received.empty(); ++i) {
      received = fake_.received();
      std::this_thread::sleep_for(10ms);
    }
    // The fake keeps its requests for the whole test, so this helper serves one question per test:
    // a second call would see the first request still there.
    if (received.size() != 1U) return {};
    return json::Value::parse(received[0].body)["messages"][0]["content"].get<std::string>();
  }

  FakeService fake_;
};

TEST_F(TopicQuestions, TheSelectedNumbersResultTravelsToTheTutor) {
  json::Value create = json::Value::object();
  create["commandId"] = "create-1";
  create["title"] = "Numbers";
  const std::string notebook = ok("create_notebook", create)["notebook"]["id"].get<std::string>();

  // The text is the sole source of the numbers. The gcd is 12, since 84 = 2·36 + 12 and 36 = 3·12.
  const json::Value accepted = ok("accept_integer", change(notebook, json::Value{{"baseDocumentId", nullptr},
                                                                                 {"mappingConfirmed", true},
                                                                                 {"text", "a = 84, b = 36"}}));
  // A reference into accepted, which therefore has to outlive the uses of item below.
  const json::Value& item = accepted["changes"]["mathDocument"]["items"][0];
  json::Value reading = json::Value::object();
  reading["notebookId"] = notebook;
  reading["versionId"] = item["versionId"];
  const json::Value model = ok("read_math_item", reading);
  // The operation names its inputs by id rather than by letter or value, so the ids are read from
  // the accepted item first.
  const std::string a = model["specification"]["inputs"][0]["id"].get<std::string>();
  const std::string b = model["specification"]["inputs"][1]["id"].get<std::string>();
  json::Value context = json::Value::object();
  context["kind"] = "integerSelection";
  context["itemRef"] = json::Value{{"itemId", item["itemId"]}, {"versionId", item["versionId"]}};
  context["contextId"] = item["contextVersionId"];
  // The selection says which operation and which field of its result, but not the value. A "12" in
  // the tutor's message must therefore have been computed by the service.
  context["selection"] = json::Value{{"kind", "operation"},
                                     {"arguments", json::Value{{"operation", "integer_euclid"}, {"a", a}, {"b", b}}},
                                     {"resultPath", "/gcd"}};
  const std::string system = ask(notebook, "Why is the gcd 12?", context);
  ASSERT_FALSE(system.empty());
  EXPECT_NE(system.find(R"("interpretationState":"accepted-integers")"), std::string::npos) << system;
  EXPECT_NE(system.find(R"("selectedResult":"12")"), std::string::npos) << system;
  // The message holds JSON text, where the one backslash of \quad is written as two; the raw
  // string matches both literally.
  EXPECT_NE(system.find(R"("notation":"a=84,\\quad b=36")"), std::string::npos) << system;

  // A selection that names its own target is refused before anything is saved.
  // (The tutor's answer may still be landing in the notebook: a save that
  // meets its newer revision is sent again at the revision it left.)
  context["selection"]["arguments"]["contextId"] = item["contextVersionId"];
  Answer refused = service_->run("save_question_draft", change(notebook, json::Value{{"text", "And now?"}, {"context", context}}));
  // Repeats for a revision conflict alone; another refusal, or a save that succeeds, ends the loop
  // and is judged below. The limit is 100 rounds of 20 ms, about two seconds.
  for (int i = 0; i < 100 && !refused && refused.error().message.starts_with("The notebook changed."); ++i) {
    std::this_thread::sleep_for(20ms);
    refused = service_->run("save_question_draft", change(notebook, json::Value{{"text", "And now?"}, {"context", context}}));
  }
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "A selection cannot replace its captured target.");
}

TEST_F(TopicQuestions, TheSelectedCountTravelsToTheTutor) {
  json::Value create = json::Value::object();
  create["commandId"] = "create-1";
  create["title"] = "Counting";
  const std::string notebook = ok("create_notebook", create)["notebook"]["id"].get<std::string>();
  // Draws k different letters out of four, in order. The length is a parameter, so the count is
  // not fixed until k is bound.
  const json::Value specification = json::Value::parse(R"({"kind":"countingInvestigation","name":"Codes",
      "parameters":[{"id":"k","name":"k"}],
      "pools":[{"kind":"named","id":"p","name":"Letters","members":[{"id":"a","label":"A"},{"id":"b","label":"B"},
               {"id":"c","label":"C"},{"id":"d","label":"D"}]}],
      "root":{"kind":"draw","id":"w","poolId":"p","length":{"kind":"parameter","parameterId":"k"},
              "order":"ordered","repetition":"forbidden"}})");
  // With k bound to 2 there are 4·3 = 12 codes. Ignoring order would give 6 and allowing
  // repetition 16, so 12 shows that both settings were kept.
  const json::Value accepted = ok(
      "accept_counting",
      change(notebook, json::Value{{"baseDocumentId", nullptr},
                                   {"mappingConfirmed", true},
                                   {"specification", specification},
                                   {"bindings", json::Value::parse(R"([{"parameterId":"k","binding":{"kind":"local","value":"2"},"sources":[]}])")},
                                   {"text", "Two-letter codes"}}));
  const json::Value& item = accepted["changes"]["mathDocument"]["items"][0];
  json::Value context = json::Value::object();
  context["kind"] = "countingSelection";
  context["itemRef"] = json::Value{{"itemId", item["itemId"]}, {"versionId", item["versionId"]}};
  context["contextId"] = item["contextVersionId"];
  // The operation needs no further arguments; the item it counts comes from itemRef.
  context["selection"] = json::Value{{"kind", "operation"},
                                     {"arguments", json::Value{{"operation", "counting_count"}}},
                                     {"resultPath", "/value"}};
  const std::string system = ask(notebook, "Why twelve codes?", context);
  ASSERT_FALSE(system.empty());
  EXPECT_NE(system.find(R"("interpretationState":"accepted-counting")"), std::string::npos) << system;
  EXPECT_NE(system.find(R"("selectedResult":"12")"), std::string::npos) << system;

  // A question captured against another context version is refused before it is saved.
  context["contextId"] = "elsewhere";
  Answer refused = service_->run("save_question_draft", change(notebook, json::Value{{"text", "And now?"}, {"context", context}}));
  EXPECT_FALSE(refused.has_value());
}

}  // namespace
}  // namespace lumaro::service
