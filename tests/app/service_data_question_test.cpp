// A tutor question about a selected result of a data item, through the
// service, against a fake chat service on 127.0.0.1: the selection and the
// part of the result it picks travel to the tutor with a bounded row excerpt,
// never the whole table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// Handed to the service as its chat key in SetUp. No test here compares it with what the fake
// receives.
constexpr std::string_view kDataChatKey = "sk-data-question-1";

// The columns stand in the order of the header that kept_table writes, name then height.
// Selections name a column by its id, "height", and not by its shown name, "Height". Height is
// numeric, so a median can be taken of it.
constexpr std::string_view kSurvey = R"({"kind": "dataInvestigation", "name": "Survey", "question": "How tall?",
  "observationUnit": "one pupil", "collectionDescription": "Measured in class", "originKind": "observed",
  "columns": [
    {"id": "name", "name": "Name", "kind": "text", "unitLabel": "", "categoryLevels": [],
     "interpretation": {"trimWhitespace": false, "decimalMark": ".", "missingTokens": [], "categoryTokenMap": {},
                        "booleanTokenMap": {"false": false, "true": true}}},
    {"id": "height", "name": "Height", "kind": "numeric", "unitLabel": "cm", "categoryLevels": [],
     "interpretation": {"trimWhitespace": false, "decimalMark": ".", "missingTokens": [], "categoryTokenMap": {},
                        "booleanTokenMap": {"false": false, "true": true}}}]})";

// SetUp starts the fake chat and opens the service against it. kept_table then builds a notebook
// with one accepted table, and ask saves a question, sends it and hands back the system message
// the fake received. The tests read the tutor's view of the data out of that message, so the
// streamed reply itself goes unchecked. service_, next_ and open come from the base fixture.
class DataQuestions : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override {
    fake_.server().Post("/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
      // Kept before the reply is streamed, so ask can find the request while the answer is still
      // on its way.
      fake_.keep(request);
      response.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
        for (const std::string& event : {delta("The middle ", ""), delta("pupil.", "stop"), sse("[DONE]")})
          if (!sink.write(event.data(), event.size())) return false;
        // Ends the chunked stream. Without it the server would call this provider again and send
        // the same events once more.
        sink.done();
        return true;
      });
    });
    fake_.start();
    providers::Providers made;
    made.client = providers::HttpClient::make();
    made.chat_endpoint = fake_.url("/chat/completions");
    made.deepseek_api_key = std::string(kDataChatKey);
    open(std::move(made));
  }

  // A failure is recorded but does not end the test: the caller gets a null value back and goes
  // on.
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
  // The current revision is read while the envelope is built, so the envelope has to be run before
  // anything else changes the notebook. Each call takes a fresh command id.
  json::Value change(const std::string& notebook, json::Value payload) {
    return envelope("c-" + std::to_string(next_++), notebook, opened(notebook)["notebook"]["revision"].get<std::uint64_t>(),
                    std::move(payload));
  }

  // Saves a question about `context`, asks the tutor and answers the system
  // message the fake chat service received; empty when none came.
  std::string ask(const std::string& notebook, const std::string& text, const json::Value& context) {
    // The order is fixed: the draft must be saved first, because ask_tutor names it by the id that
    // the notebook shows afterwards.
    ok("save_question_draft", change(notebook, json::Value{{"text", text}, {"context", context}}));
    const std::string draft = opened(notebook)["questionDraft"]["id"].get<std::string>();
    // The math revision is null because these notebooks are given a table and no expression.
    const json::Value asked = ok("ask_tutor", change(notebook, json::Value{{"questionDraftVersionId", draft},
                                                                          {"mathRevisionId", nullptr}}));
    if (!asked.contains("requestId")) return {};
    std::vector<FakeService::Received> received;
    // The request reaches the fake on another thread, after ask_tutor has answered. Polling gives
    // it about five seconds, 500 turns of 10 ms, and stops at the first request seen.
    for (int i = 0; i < 500 && received.empty(); ++i) {
      received = fake_.received();
      std::this_thread::sleep_for(10ms);
    }
    // Two requests count as a failure just as none does: both give an empty string, which the
    // tests refuse with ASSERT_FALSE.
    if (received.size() != 1U) return {};
    return json::Value::parse(received[0].body)["messages"][0]["content"].get<std::string>();
  }

  // A notebook holding an accepted table of `count` pupils; answers the
  // notebook, the item's reference and its recorded context.
  struct Kept {
    std::string notebook;
    json::Value reference;
    // Kept as JSON so that a missing id can be caught by a type check in the test instead of a
    // throwing conversion here.
    json::Value context_id;
  };
  Kept kept_table(int count) {
    json::Value create = json::Value::object();
    // The fixed id suits one table per test; a second call in the same test would send the same
    // command again.
    create["commandId"] = "create-1";
    create["title"] = "Survey";
    Kept out;
    out.notebook = ok("create_notebook", create)["notebook"]["id"].get<std::string>();
    // Each row with a long name: far more than the tutor may see.
    std::string text = "name,height\n";
    // Heights run from 140 to 180 and start over every 41 rows. With 300 rows the text is about
    // 64,000 characters, while its first 32 rows take less than 7,000.
    for (int i = 0; i < count; ++i)
      text += "pupil-" + std::to_string(i) + "-" + std::string(200, 'p') + "," + std::to_string(140 + i % 41) + "\n";
    const json::Value accepted =
        ok("accept_data", change(out.notebook, json::Value{{"baseDocumentId", nullptr},
                                                          {"mappingConfirmed", true},
                                                          {"text", text},
                                                          {"specification", json::Value::parse(kSurvey)}}));
    // The document is new and holds just this table, so its first item is the one accepted.
    out.reference = accepted["changes"]["mathDocument"]["document"]["items"][0];
    json::Value reading = json::Value::object();
    reading["notebookId"] = out.notebook;
    reading["versionId"] = out.reference["versionId"];
    out.context_id = ok("read_math_item", reading)["context"]["id"];
    return out;
  }

  FakeService fake_;
};

TEST_F(DataQuestions, TheSelectedMedianTravelsWithABoundedExcerpt) {
  const Kept kept = kept_table(300);
  const std::string& notebook = kept.notebook;
  const json::Value& reference = kept.reference;
  const json::Value& context_id = kept.context_id;
  ASSERT_TRUE(context_id.is_string());

  json::Value context = json::Value::object();
  context["kind"] = "dataSelection";
  context["itemRef"] = json::Value{{"itemId", reference["itemId"]}, {"versionId", reference["versionId"]}};
  context["contextId"] = context_id;
  // The arguments say which analysis to run and resultPath, written as a JSON pointer, says which
  // part of its result is meant.
  context["selection"] = json::Value{{"arguments", json::Value{{"operation", "data_summary"}, {"columnId", "height"}}},
                                     {"resultPath", "/median"}};
  // Why 159: 300 rows are seven full rounds of 41 and 13 more, so 140 to 152 occur eight times
  // each and the others seven. That makes 104 rows up to 152 and 146 up to 158; rows 147 to 153 in
  // order are 159, and the median lies between the 150th and 151st.
  const std::string system = ask(notebook, "Why is the median 159?", context);
  ASSERT_FALSE(system.empty());
  EXPECT_NE(system.find(R"("interpretationState":"accepted-data")"), std::string::npos) << system.substr(0, 600);
  // The median travels as an exact fraction in strings, 159 over 1. The search relies on compact
  // JSON with its keys in alphabetical order.
  EXPECT_NE(system.find(R"("selectedResult":{"denominator":"1","numerator":"159"})"), std::string::npos);
  EXPECT_NE(system.find(R"("resultPath":"/median")"), std::string::npos);
  EXPECT_NE(system.find(R"("excerptLimit":32)"), std::string::npos);
  const std::size_t at = system.find(R"({"fact":)");
  ASSERT_NE(at, std::string::npos);
  // Parses from the fact to the end of the message, so the JSON must be the last thing in it. The
  // false makes bad input a discarded value instead of an exception.
  const json::Value sent = json::Value::parse(system.substr(at), nullptr, false);
  ASSERT_FALSE(sent.is_discarded()) << system.substr(at, 200);
  const json::Value& fact = sent["fact"];
  // The excerpt shows at most 32 of the rows behind the selection, and the
  // whole context keeps its bound.
  ASSERT_TRUE(fact["rowExcerpt"].is_array());
  EXPECT_GE(fact["rowExcerpt"].size(), 1U);
  EXPECT_LE(fact["rowExcerpt"].size(), 32U);
  // The full row count is still told, so the tutor can know that the excerpt is a part.
  EXPECT_EQ(fact["inputs"]["dataset"]["rowCount"], 300);
  EXPECT_LE(fact.dump().size(), 65'536U + 20U);

  // A question captured against another context version is refused before it is saved.
  context["contextId"] = "elsewhere";
  Answer refused = service_->run("save_question_draft", change(notebook, json::Value{{"text", "And now?"}, {"context", context}}));
  // ask returns once the request has arrived, so saving the tutor's answer may still move the
  // revision between reading it and running the command. That refusal is not the one under test:
  // it is tried again for about two seconds, each time with a newly built envelope.
  for (int i = 0; i < 100 && !refused && refused.error().message.starts_with("The notebook changed."); ++i) {
    std::this_thread::sleep_for(20ms);
    refused = service_->run("save_question_draft", change(notebook, json::Value{{"text", "And now?"}, {"context", context}}));
  }
  ASSERT_FALSE(refused.has_value());
  // The exact text tells the context refusal apart from the one about a changed notebook.
  EXPECT_EQ(refused.error().message, "This question does not match the data's recorded context.");
}

TEST_F(DataQuestions, AQuestionAboutTheWholeItemTellsItsQualityReport) {
  const Kept kept = kept_table(300);
  json::Value context = json::Value::object();
  context["kind"] = "item";
  context["itemRef"] = json::Value{{"itemId", kept.reference["itemId"]}, {"versionId", kept.reference["versionId"]}};
  // An item question names its context as contextVersionId, where a data selection uses contextId.
  context["contextVersionId"] = kept.context_id;
  const std::string system = ask(kept.notebook, "Is this table complete?", context);
  ASSERT_FALSE(system.empty());
  const std::size_t at = system.find(R"({"fact":)");
  ASSERT_NE(at, std::string::npos);
  const json::Value fact = json::Value::parse(system.substr(at), nullptr, false)["fact"];
  EXPECT_EQ(fact["interpretationState"], "accepted-data");
  EXPECT_EQ(fact["analysis"]["operation"], "data_quality");
  // With nothing selected the service falls back on the data_quality analysis, and the selection
  // is an explicit null.
  EXPECT_TRUE(fact["selection"].is_null());
  // The first 32 rows only, never the whole table.
  EXPECT_EQ(fact["rowExcerpt"].size(), 32U);
  // Pupils count from 0, so pupil-31 is the 32nd row and the last one allowed. The searches cover
  // the whole system message, which shows that later rows do not slip in outside the excerpt
  // either.
  EXPECT_NE(system.find("pupil-31-"), std::string::npos);
  EXPECT_EQ(system.find("pupil-32-"), std::string::npos);
  EXPECT_EQ(system.find("pupil-299-"), std::string::npos);
  EXPECT_LE(fact.dump().size(), 65'536U + 20U);
}

}  // namespace
}  // namespace lumaro::service
