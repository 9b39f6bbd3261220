// Tutor and recognition requests in the store: admission by their commands,
// streamed answers, endings (first writer wins) and recognition candidates.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/model/tutor.hpp"
#include "app/store/document/question_context.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/requests/requests.hpp"
#include "core/support/utf8.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::expect_failure;
using testing_support::parse;
using testing_support::stroke;

// Every test drives the store through its commands and then reads the result back through the
// requests functions or plain SQL. Only one request can be pending at a time, so a test that asks
// twice must end the first request before it asks again.
class StoreRequests : public testing_support::StoreFixture {
 protected:
  // ask_tutor with a question; answers the new request's id.
  std::string ask(std::string_view notebook, std::string_view question = "Why is x = 2?") {
    json::Value payload = json::Value::object();
    payload["question"] = question;
    const json::Value receipt = ok("ask_tutor", notebook, payload);
    // A receipt without a requestId gives an empty string here, so the trouble shows in a later
    // lookup rather than in this helper.
    return receipt.value("requestId", std::string());
  }
  // The result is dereferenced unchecked, so this is meant for a request the test has already had
  // admitted.
  std::string request_status(std::string_view request) { return *requests::status(db(), request); }
  // The role picks the answer's side of the exchange. The row is read anew on each call, so a
  // message kept from an earlier call does not follow later appends or endings.
  model::TutorMessage tutor_message(std::string_view request) {
    return *json::from_text<model::TutorMessage>(
        text("SELECT data FROM messages WHERE request_id=?1 AND json_extract(data,'$.role')='tutor'", request));
  }
  // Each stroke is an edit of its own, and the list of active ids grows with it: two strokes send
  // ["s0"] and then ["s0","s1"]. A second call starts from an empty list, so calling with another
  // prefix leaves the earlier strokes out of the active ones.
  void ink(std::string_view notebook, int strokes, std::string_view prefix = "s") {
    json::Value ids = json::Value::array();
    for (int i = 0; i < strokes; ++i) {
      const std::string id = std::string(prefix) + std::to_string(i);
      ids.push_back(id);
      json::Value payload = json::Value::object();
      payload["addStroke"] = stroke(id);
      payload["activeStrokeIds"] = ids;
      ok("apply_ink_edit", notebook, payload);
    }
  }
};

TEST_F(StoreRequests, AskingAdmitsOnePendingTutorRequestInTheWholeStore) {
  const std::string a = create("A");
  const std::string b = create("B");
  // Taken before asking, to show that one admission moves the revision by one although it adds two
  // messages.
  const std::uint64_t before = revision(a);
  json::Value payload = json::Value::object();
  payload["question"] = "What now?";
  const json::Value receipt = ok("ask_tutor", a, payload);
  const std::string request = receipt["requestId"].get<std::string>();
  EXPECT_EQ(revision(a), before + 1);
  const json::Value& messages = receipt["admission"]["changes"]["messages"];
  ASSERT_EQ(messages.size(), 2U);
  EXPECT_EQ(messages[0]["role"], "user");
  EXPECT_EQ(messages[0]["text"], "What now?");
  EXPECT_EQ(messages[1]["status"], "pending");
  EXPECT_EQ(request_status(request), "pending");
  EXPECT_EQ(*requests::question(db(), request), "What now?");
  // No request context was passed with the command, so the stored one is an empty object rather
  // than null.
  EXPECT_EQ(*requests::context(db(), request), json::Value::object());

  payload["question"] = "Another?";
  const std::string busy = "A response is already in progress. Wait or stop it before requesting another.";
  // The pending request belongs to notebook A, yet a question in notebook B is refused: the limit
  // holds across notebooks.
  expect_failure(send("ask_tutor", b, payload), "request_pending", busy);
  // Three spaces have a length within 1 to 6000 and are still refused, so blanks alone do not
  // count as a question.
  payload["question"] = "   ";
  // The first request has to end here, or the refusals below could be request_pending instead of
  // the ones about length.
  ASSERT_TRUE(*requests::finish(store(), request, "complete", json::Value::object()));
  expect_failure(send("ask_tutor", b, payload), "invalid_request", "Ask a question between 1 and 6000 characters.");
  payload["question"] = std::string(6001, 'q');
  expect_failure(send("ask_tutor", b, payload), "invalid_request", "Ask a question between 1 and 6000 characters.");
  // The longest question admitted comes last because it leaves a pending request behind, which
  // would block any further question.
  payload["question"] = std::string(6000, 'q');
  EXPECT_TRUE(send("ask_tutor", b, payload).has_value());
}

// A question's messages are numbered two to a revision: past half the last
// revision a question is refused as the revision limit, with nothing kept,
// where below it the messages keep their order.
TEST_F(StoreRequests, AQuestionPastHalfTheLastRevisionIsRefusedAsTheLimit) {
  // If the last revision were 101, half would be 50. A notebook at 49 moves to 50 and is admitted,
  // one at 50 would move to 51 and is refused, and one at 100 is refused too, although revision
  // 101 itself would still be within the limit.
  const std::int64_t half = (kLastRevision - 1) / 2;
  for (const std::int64_t at : {half - 1, half, kLastRevision - 1}) {
    SCOPED_TRACE(at);
    const std::string notebook = create("Near the end");
    // The revision is written straight into the table, since it can't be reached by sending
    // commands one by one. The same number is then sent with the command, so that the command
    // matches the notebook it is meant for.
    run("UPDATE notebooks SET revision=?1 WHERE id=?2", {at, notebook});
    const std::int64_t messages = integer("SELECT count(*) FROM messages WHERE notebook_id=?1", notebook);
    json::Value payload = json::Value::object();
    payload["question"] = "Why?";
    const auto asked = send("ask_tutor", notebook, payload, static_cast<std::uint64_t>(at));
    // The value compared is the revision the question would create, not the one the notebook has
    // now.
    if (at + 1 <= half) {
      ASSERT_TRUE(asked.has_value()) << asked.error().message;
      // Ending the request keeps the next turn of the loop from meeting request_pending. The
      // ending passes the halfway revision without being refused, as it adds no messages.
      ASSERT_TRUE(*requests::finish(store(), (*asked)["requestId"].get<std::string>(), "complete", json::Value::object()));
      // The inner query sorts by ordinal before the roles are joined, so the text shows both the
      // order and that there are exactly two messages.
      EXPECT_EQ(text("SELECT group_concat(json_extract(data,'$.role')) FROM (SELECT data FROM messages WHERE "
                     "notebook_id=?1 ORDER BY ordinal)",
                     notebook),
                "user,tutor");
      continue;
    }
    expect_failure(asked, "invalid_request", "Notebook revision limit reached.");
    // The refused question must leave both the revision and the number of messages as they were.
    EXPECT_EQ(revision(notebook), static_cast<std::uint64_t>(at));
    EXPECT_EQ(integer("SELECT count(*) FROM messages WHERE notebook_id=?1", notebook), messages);
  }
}

TEST_F(StoreRequests, StreamedTextIsBoundedAndEndsWithTheRequest) {
  const std::string notebook = create();
  const std::string request = ask(notebook);
  // Read after asking, so that the differences below count only what streaming and ending do.
  const std::uint64_t before = revision(notebook);
  // This leaves room for exactly one more byte, since the limit is 131,072.
  EXPECT_TRUE(*requests::append_tutor(db(), request, std::string(131071, 'a')));
  EXPECT_EQ(tutor_message(request).status, "streaming");
  EXPECT_EQ(revision(notebook), before);  // streaming leaves the revision alone
  // Two more bytes would make 131,073. The piece is refused whole and not cut to fit: had its
  // first byte been kept, the single byte on the next line would no longer fit.
  EXPECT_EQ(requests::append_tutor(db(), request, "bc").error().code, "response_limit");
  EXPECT_TRUE(*requests::append_tutor(db(), request, "b"));  // exactly 131,072 bytes

  // A failure with text kept ends as incomplete, and a timeout reason is not one of ours.
  json::Value metadata = parse(R"({"terminalReason":"timeout","error":{"code":"x","message":"y",
      "transport":{"phase":"read","ioKind":"unexpected_eof"}}})");
  // The caller says failed, but the stored status depends on whether any answer text was kept.
  // With an empty answer the same call stays failed, as the test of default reasons shows.
  EXPECT_TRUE(*requests::finish(store(), request, "failed", metadata));
  EXPECT_EQ(request_status(request), "incomplete");
  const model::TutorMessage message = tutor_message(request);
  EXPECT_EQ(message.status, "incomplete");
  EXPECT_EQ(message.terminal_reason, "protocol_incomplete");
  // The transport details move out of the error object to the top level, while the error's code
  // and message are not stored. The comparison is on the exact text, so key order and spacing
  // matter as well.
  EXPECT_EQ(text("SELECT data FROM message_metadata WHERE message_id=?1", message.id),
            R"({"terminalReason":"protocol_incomplete","transport":{"phase":"read","ioKind":"unexpected_eof"}})");
  // The ending takes one revision, however much text was streamed before it.
  EXPECT_EQ(revision(notebook), before + 1);

  // Later endings and text change nothing.
  EXPECT_FALSE(*requests::finish(store(), request, "canceled", json::Value::object()));
  EXPECT_FALSE(*requests::append_tutor(db(), request, "more"));
  EXPECT_EQ(revision(notebook), before + 1);
  // A status that is not an ending is an error even for a request that has already ended, whereas
  // a proper ending that comes too late is an ordinary false.
  EXPECT_EQ(requests::finish(store(), request, "pending", json::Value::object()).error().message,
            "Choose a terminal request status.");
}

TEST_F(StoreRequests, EndingsGiveTheirDefaultReasons) {
  const std::string notebook = create();
  // The metadata is empty and no text is streamed, so each reason follows from the status alone
  // and failed is not turned into incomplete.
  const std::pair<const char*, const char*> cases[] = {
      {"canceled", "user_canceled"}, {"interrupted", "app_stopped"}, {"complete", "stop"}, {"failed", "network_error"}};
  for (const auto& [status, reason] : cases) {
    const std::string request = ask(notebook);
    // Each request must end before the next turn, or the next question would be refused as
    // pending.
    ASSERT_TRUE(*requests::finish(store(), request, status, json::Value::object()));
    EXPECT_EQ(request_status(request), status);
    EXPECT_EQ(tutor_message(request).terminal_reason, reason);
  }
}

TEST_F(StoreRequests, ContinuingNeedsAnIncompleteAnswer) {
  const std::string notebook = create();
  const std::string first = ask(notebook, "Explain.");
  // Only the id is used from this copy, so it does not matter that the text and status change
  // after it is read.
  const model::TutorMessage complete = tutor_message(first);
  ASSERT_TRUE(*requests::append_tutor(db(), first, "Partial"));
  ASSERT_TRUE(*requests::finish(store(), first, "complete", json::Value::object()));
  json::Value payload = json::Value::object();
  payload["messageId"] = complete.id;
  // It is the status that decides here: the answer's text is "Partial", but its request ended as
  // complete.
  expect_failure(send("continue_tutor", notebook, payload), "invalid_request", "Only an incomplete answer can be continued.");

  const std::string second = ask(notebook, "And then?");
  // Longer than the 24,000 characters a continuation carries, so that the shortening can be seen
  // below.
  ASSERT_TRUE(*requests::append_tutor(db(), second, std::string(30000, 'z')));
  ASSERT_TRUE(*requests::finish(store(), second, "incomplete", parse(R"({"terminalReason":"length"})")));
  payload["messageId"] = tutor_message(second).id;
  const json::Value receipt = ok("continue_tutor", notebook, payload);
  const std::string continued = receipt["requestId"].get<std::string>();
  // The command named only a message. The question is taken over from the request that the message
  // answered.
  EXPECT_EQ(*requests::question(db(), continued), "And then?");
  const json::Value context = *requests::context(db(), continued);
  EXPECT_EQ(context["continuationOf"], tutor_message(second).id);
  // Of the 30,000 characters kept in the answer, 24,000 go into the new request's context.
  EXPECT_EQ(context["partialText"].get<std::string>().size(), 24000U);
  // The link to the earlier answer is kept twice: in the request's context and on the new tutor
  // message.
  EXPECT_EQ(tutor_message(continued).continuation_of, tutor_message(second).id);
}

TEST_F(StoreRequests, RecognitionKeepsCandidatesAndReusesEarlierResults) {
  const std::string notebook = create();
  json::Value none = json::Value::object();
  // With no ink in the notebook there is nothing to interpret, so no request is admitted and the
  // next command is not blocked.
  expect_failure(send("recognize_source", notebook, none), "invalid_request", "Write an expression before interpreting it.");
  ink(notebook, 2);
  const std::string first = ok("recognize_source", notebook, none)["requestId"].get<std::string>();
  expect_failure(send("recognize_source", notebook, none), "request_pending",
                 "A response is already in progress. Wait or stop it before requesting another.");
  // No result exists yet for this ink. That is a successful answer holding nothing, not an error.
  EXPECT_EQ(*requests::cached_latex(db(), first), std::nullopt);
  // No diagnostic is given and the review counts as run, so the candidate is valid. Storing it
  // also ends the request as complete, with no separate call to finish.
  const model::Candidate candidate =
      *requests::candidate_prepared(store(), first, "x+1", parse(R"({"durationMs":5})"), std::nullopt);
  EXPECT_EQ(candidate.status, "valid");
  EXPECT_EQ(request_status(first), "complete");
  // A second candidate for an ended request is an error, unlike a late call to finish, which
  // answers false.
  EXPECT_EQ(requests::candidate_prepared(store(), first, "x", json::Value::object(), std::nullopt).error().message,
            "The recognition request is no longer active.");

  // The same ink again: the earlier LaTeX is found.
  const std::string again = ok("recognize_source", notebook, none)["requestId"].get<std::string>();
  // The earlier LaTeX is only looked up here. The request stays active until a candidate is stored
  // for it, which the next call does.
  EXPECT_EQ(*requests::cached_latex(db(), again), "x+1");
  // A review that could not run keeps the candidate to be reviewed, not refused.
  EXPECT_EQ(requests::candidate_prepared(store(), again, "x+1", json::Value::object(), std::nullopt, false)->status,
            "unreviewed");

  // Ink changed while the request ran: stale.
  const std::string third = ok("recognize_source", notebook, none)["requestId"].get<std::string>();
  // The new strokes become the only active ones, so the ink no longer matches what the third
  // request was admitted for.
  ink(notebook, 3, "t");
  // Stale goes before invalid: the same LaTeX and diagnostic give invalid for the fourth request,
  // whose ink has not changed.
  EXPECT_EQ(requests::candidate_prepared(store(), third, "y", json::Value::object(), std::string("bad"))->status,
            "stale");
  // Asked after the ink changed, so this request belongs to the present strokes.
  const std::string fourth = ok("recognize_source", notebook, none)["requestId"].get<std::string>();
  EXPECT_EQ(requests::candidate_prepared(store(), fourth, "y", json::Value::object(), std::string("bad"))->status,
            "invalid");
}

TEST_F(StoreRequests, PendingRequestsAreInterruptedAtTheNextOpening) {
  const std::string notebook = create();
  const std::string request = ask(notebook);
  ASSERT_TRUE(*requests::append_tutor(db(), request, "So far"));
  // The request is left streaming on purpose, so that opening the store again is what ends it. The
  // text received so far is kept, and the status is interrupted rather than incomplete.
  reopen();
  EXPECT_EQ(request_status(request), "interrupted");
  const model::TutorMessage message = tutor_message(request);
  EXPECT_EQ(message.status, "interrupted");
  EXPECT_EQ(message.terminal_reason, "app_stopped");
  EXPECT_EQ(message.text, "So far");
}

}  // namespace
}  // namespace lumaro::store

namespace lumaro::store {
namespace {

// A scalar working step with one premise, written straight into the document tables.
class QuestionFacts : public testing_support::StoreFixture {
 protected:
  // The rows refer to each other by fixed ids: step w1 has the premise v1 of item i and the
  // context c1, while v1 itself records no context. The extra text goes in right after the opening
  // brace, so it must be empty or end with a comma.
  void write_step(const std::string& notebook, const std::string& extra = "") {
    run("INSERT INTO math_contexts VALUES('c1',?1,?2)",
        {notebook, R"({"id":"c1","notebookId":")" + notebook +
                        R"(","parentId":null,"scopeId":"s","domain":"real","symbols":[],"givenValues":[],)"
                        R"("evaluationArgument":null,"assumptions":[],"targetSymbolId":null})"});
    run("INSERT INTO math_items VALUES('v1',?1,?2)",
        {notebook, R"({"id":"v1","notebookId":")" + notebook +
                        R"(","itemId":"i","parentVersionId":null,"authoredText":"x+1","sources":[],"scopeId":"s",)"
                        R"("meaning":null,"interpretationDiagnostic":null,"contextVersionId":null,"createdAt":""})"});
    run("INSERT INTO math_steps VALUES('w1',?1,?2)",
        {notebook, R"({)" + extra + R"("id":"w1","notebookId":")" + notebook +
                        R"(","premises":[{"itemId":"i","versionId":"v1"}],"conclusion":null,"contextVersionId":"c1",)"
                        R"("relation":"equivalent","rule":null,"explanation":null,"evidenceIds":[]})"});
  }
};

TEST_F(QuestionFacts, AWorkingStepCarriesItsContextAndPremisesAsStored) {
  const std::string notebook = create();
  write_step(notebook);
  lumaro::guides::QuestionContext asked = lumaro::guides::QuestionContext::WorkingStep{"w1"};
  // The star opens the result, and what remains is an optional: a question can have no facts
  // without being an error.
  const std::optional<json::Value> facts = *foundation::question_context(db(), notebook, asked);
  ASSERT_TRUE(facts.has_value());
  EXPECT_TRUE((*facts)["mathematicalRevisionId"].is_null());
  EXPECT_EQ((*facts)["questionContext"], parse(R"({"kind":"workingStep","stepId":"w1"})"));
  EXPECT_EQ((*facts)["sourceMaterialPolicy"].get<std::string>().size(), 103U);
  EXPECT_EQ((*facts)["fact"]["premises"][0]["authoredText"], "x+1");
  EXPECT_EQ((*facts)["fact"]["context"]["id"], "c1");
  EXPECT_EQ((*facts)["fact"]["step"]["id"], "w1");
  // A default context names nothing, so the answer is an empty optional, while a step that can't
  // be found is an error.
  EXPECT_FALSE(*foundation::question_context(db(), notebook, lumaro::guides::QuestionContext{}));
  asked = lumaro::guides::QuestionContext::WorkingStep{"missing"};
  EXPECT_EQ(foundation::question_context(db(), notebook, asked).error().code, "not_found");

  // A saved question about the step is asked with that context, about no revision.
  json::Value draft = json::Value::object();
  draft["text"] = "Is this step right?";
  draft["context"] = parse(R"({"kind":"workingStep","stepId":"w1"})");
  ok("save_question_draft", notebook, draft);
  // The command takes the id of a saved draft version, which is looked up through the notebook's
  // current question.
  const std::string version = text("SELECT draft_id FROM current_questions WHERE notebook_id=?1", notebook);
  json::Value payload = json::Value::object();
  payload["questionDraftVersionId"] = version;
  payload["mathRevisionId"] = nullptr;
  // The facts gathered above are handed in beside the command as its request context. Their
  // question context is set to the very value saved with the draft, so the two agree.
  json::Value context = *facts;
  context["questionContext"] = draft["context"];
  auto admitted = store().apply_full("ask_tutor", testing_support::envelope(fresh_id(), notebook, revision(notebook), payload),
                                     ApplyInputs{.request_context = context});
  ASSERT_TRUE(admitted.has_value()) << admitted.error().message;
  const std::string request = (*admitted)["requestId"].get<std::string>();
  EXPECT_EQ(*requests::question(db(), request), "Is this step right?");
  // Once asked, the text is gone from the notebook's current draft, though the request still
  // answers with it.
  EXPECT_EQ(text("SELECT data FROM current_questions q JOIN question_draft_versions v ON v.id=q.draft_id "
                 "WHERE q.notebook_id=?1", notebook).find("Is this step right?"), std::string::npos);
}

TEST_F(QuestionFacts, AnItemMustMatchItsRecordedContext) {
  const std::string notebook = create();
  write_step(notebook);
  using Item = lumaro::guides::QuestionContext::Item;
  // The item is named by its own id and its version's id. Leaving out the context matches v1,
  // which was stored with a null context.
  const std::optional<json::Value> facts = *foundation::question_context(
      db(), notebook, lumaro::guides::QuestionContext{Item{{"i", "v1"}, std::nullopt}});
  ASSERT_TRUE(facts.has_value());
  EXPECT_TRUE((*facts)["fact"]["context"].is_null());
  EXPECT_EQ((*facts)["fact"]["item"]["authoredText"], "x+1");
  const std::string mismatch = "This question does not match the item's recorded context.";
  // Context c1 exists in this notebook, but v1 does not record it, so naming it is a mismatch
  // rather than not_found.
  EXPECT_EQ(foundation::question_context(db(), notebook, Item{{"i", "v1"}, std::string("c1")}).error().message,
            mismatch);
  // Version v1 exists but belongs to item i, and a wrong pairing gets the same message as a wrong
  // context.
  EXPECT_EQ(foundation::question_context(db(), notebook, Item{{"other", "v1"}, std::nullopt}).error().message,
            mismatch);
}

TEST_F(QuestionFacts, ATopicItemWithoutItsContextIsRefusedByItsTopic) {
  const std::string notebook = create();
  const std::pair<std::string, std::string> cases[] = {
      {"data-investigation-v1", "Choose the Data context."},
      {"probability-investigation-v1", "Choose the Probability context."},
      {"counting-investigation-v1", "Choose the Counting context."},
      {"integer-investigation-v1", "Choose the Numbers context."},
      {"sequence-v1", "Choose the recorded sequence context."},
  };
  using Item = lumaro::guides::QuestionContext::Item;
  for (const auto& [family, message] : cases) {
    SCOPED_TRACE(family);
    const std::string version = "v-" + family;
    // Item and version ids are built from the family, so the five rows do not clash in one
    // notebook. Neither the row nor the question names a context, which is accepted for a plain
    // item. Here the family in the meaning is what brings the refusal.
    run("INSERT INTO math_items VALUES(?1,?2,?3)",
        {version, notebook,
         R"({"id":")" + version + R"(","notebookId":")" + notebook + R"(","itemId":"i-)" + family +
             R"(","parentVersionId":null,"authoredText":"n","sources":[],"scopeId":"s","meaning":{"family":{"id":")" +
             family + R"(","version":1},"payload":{}},"interpretationDiagnostic":null,"contextVersionId":null,)"
                      R"("createdAt":""})"});
    const app::Result<std::optional<json::Value>> asked =
        foundation::question_context(db(), notebook, Item{{"i-" + family, version}, std::nullopt});
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error().code, "invalid_request");
    EXPECT_EQ(asked.error().message, message);
  }
}

TEST_F(QuestionFacts, AStoredLogicModelThatIsNotAnObjectIsInvalid) {
  const std::string notebook = create();
  run("INSERT INTO logic_models VALUES('m1',?1,?2)", {notebook, R"({"id":"m1","interpretation":{"P":true}})"});
  json::Value asked{{"notebookId", notebook}};
  const app::Result<json::Value> page = store().logic_read("list_logic_models", asked);
  ASSERT_TRUE(page) << page.error().message;
  // The list leaves out the stored interpretation and gives only the model's id.
  EXPECT_EQ((*page)["items"], parse(R"([{"id":"m1"}])"));
  // This is valid JSON but an array. One such row fails the whole listing, although m1 can still
  // be read.
  run("INSERT INTO logic_models VALUES('m2',?1,?2)", {notebook, "[1]"});
  EXPECT_EQ(store().logic_read("list_logic_models", asked).error().code, "invalid_data");
}

TEST_F(QuestionFacts, ATopicStepCarriesTheResultItSaved) {
  const std::string notebook = create();
  // The step holds both a probability and a data result. The data one is carried: the inputs are
  // [1] and not {"n":3}.
  write_step(notebook, R"("probability":{"inputs":{"n":3}},"data":{"inputs":[1]},)");
  const std::optional<json::Value> facts =
      *foundation::question_context(db(), notebook, lumaro::guides::QuestionContext::WorkingStep{"w1"});
  EXPECT_EQ((*facts)["fact"]["interpretationState"], "saved-data-result");
  EXPECT_EQ((*facts)["fact"]["inputs"], parse("[1]"));
}


// Questions about passages of page readings: a photographed page with a
// reading the learner saved.
class SourceReadingFacts : public testing_support::StoreFixture {
 protected:
  void SetUp() override {
    // The base must set up first, because create sends its command to the store.
    StoreFixture::SetUp();
    notebook_ = create("Pages");
  }
  // A new page with this reading; answers {page version, reading version}.
  std::pair<std::string, std::string> page_reading(std::uint32_t seed, const std::string& reading) {
    const std::string page = testing_support::add_page(store(), notebook_, seed);
    json::Value payload = json::Value::object();
    payload["pageVersionId"] = page;
    // A new page has no earlier reading to build on, so the base is null.
    payload["baseReadingId"] = nullptr;
    payload["text"] = reading;
    ok("save_page_reading", notebook_, payload);
    return {page, text("SELECT reading_id FROM page_reading_heads WHERE page_version_id=?1", page)};
  }
  // A passage runs from start up to but not including end, counted in scalars: 0 to 6 covers all
  // of "x² = 4".
  static json::Value passage(const std::pair<std::string, std::string>& at, std::uint64_t start, std::uint64_t end) {
    return json::Value{{"pageVersionId", at.first}, {"readingVersionId", at.second}, {"start", start}, {"end", end}};
  }
  static lumaro::guides::QuestionContext asking(const json::Value& passages) {
    json::Value context = json::Value::object();
    context["kind"] = "sourceReading";
    context["passages"] = passages;
    // Built from JSON, as a saved question's context is. The wrong passages in the tests below
    // still have the right shape, so they pass this step and are refused only when the facts are
    // gathered.
    return *json::from_value<lumaro::guides::QuestionContext>(context);
  }
  app::Result<std::optional<json::Value>> facts(const json::Value& passages) {
    return foundation::question_context(db(), notebook_, asking(passages));
  }

  std::string notebook_;
};

TEST_F(SourceReadingFacts, AQuestionAboutPassagesCarriesTheirTextsAsSaved) {
  // Scalars, not bytes, place a passage: "²" is two bytes.
  const auto page = page_reading(1, "x² = 4\n  $x = 2$  \nchecked");
  // Scalar 6 is the line feed, so the second passage starts at 7 and takes the eleven scalars "
  // $x = 2$  " up to the next line feed at 18.
  const json::Value passages = json::Value::array({passage(page, 0, 6), passage(page, 7, 18)});

  // The question is saved with its context and asked as the tutor asks it.
  json::Value draft = json::Value::object();
  draft["text"] = "Why two answers?";
  draft["context"] = {{"kind", "sourceReading"}, {"passages", passages}};
  ok("save_question_draft", notebook_, draft);
  const std::string version = text("SELECT draft_id FROM current_questions WHERE notebook_id=?1", notebook_);
  const auto asked = guides::question_context(db(), notebook_, version);
  ASSERT_TRUE(asked.has_value()) << asked.error().message;
  // The saved draft gives the question with its context, and this step turns that context into the
  // facts that go with the request.
  auto stepped = guides::step_context(db(), notebook_, *asked);
  ASSERT_TRUE(stepped.has_value()) << stepped.error().code << " " << stepped.error().message;
  ASSERT_TRUE(stepped->has_value());
  const json::Value& context = **stepped;
  // The reading drops the outer blanks and the dollar signs of the second passage and joins the
  // two with an empty line. The passages themselves keep the places they were saved with.
  const json::Value expected_fact = {
      {"interpretationState", "source-reading"}, {"passages", passages}, {"reading", "x² = 4\n\nx = 2"}};
  EXPECT_EQ(context["fact"], expected_fact);
  EXPECT_TRUE(json::equal(context["questionContext"], draft["context"]));
  EXPECT_TRUE(context["mathematicalRevisionId"].is_null());
  EXPECT_EQ(context["sourceMaterialPolicy"], std::string(foundation::kSourceMaterialPolicy));

  json::Value payload = json::Value::object();
  payload["questionDraftVersionId"] = version;
  payload["mathRevisionId"] = nullptr;
  auto admitted = store().apply_full(
      "ask_tutor", testing_support::envelope(fresh_id(), notebook_, revision(notebook_), payload),
      ApplyInputs{.request_context = context});
  ASSERT_TRUE(admitted.has_value()) << admitted.error().message;
  EXPECT_TRUE(json::equal(*requests::context(db(), (*admitted)["requestId"].get<std::string>()), context));

  // A page taken out of the collection can still be asked about.
  json::Value removal = json::Value::object();
  // Removal names the page as well as its version, and the fixture returned only the version's id.
  removal["pageId"] = text("SELECT page_id FROM page_versions WHERE id=?1", page.first);
  removal["basePageVersionId"] = page.first;
  ok("remove_page", notebook_, removal);
  // The same passages give the same fact after the removal, so the text comes from the saved
  // reading and does not depend on the page still being listed.
  auto later = facts(passages);
  ASSERT_TRUE(later.has_value()) << later.error().code;
  EXPECT_EQ((**later)["fact"], expected_fact);
}

TEST_F(SourceReadingFacts, PassagesUnlikeTheirReadingAreRefused) {
  const auto page = page_reading(1, "x² = 4");
  const auto other = page_reading(2, "y = 1");
  const std::string mismatch = "The passage does not match its saved reading.";
  // The reading has six scalars but seven bytes, so an end of 7 would fit only if bytes were
  // counted. The others are an empty passage, one that runs backwards, and a reading paired with a
  // different page.
  for (const json::Value& wrong : {passage(page, 0, 7), passage(page, 3, 3), passage(page, 4, 2),
                                   passage({other.first, page.second}, 0, 1)}) {
    SCOPED_TRACE(json::write(wrong));
    // The first passage is good, so this also shows that one wrong passage refuses the whole
    // question.
    auto refused = facts(json::Value::array({passage(page, 0, 1), wrong}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, mismatch);
  }
  // The page exists but the reading does not, which is told apart from a passage that fails to
  // match.
  auto unknown = facts(json::Value::array({passage({page.first, "nowhere"}, 0, 1)}));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "not_found");
}

TEST_F(SourceReadingFacts, TheReadingMayHoldThirtyTwoThousandCharacters) {
  std::string long_text;
  // Each letter is two bytes, so the text has 32,001 scalars in 64,002 bytes and a limit counted
  // in bytes would refuse the first case.
  for (int i = 0; i < 32001; ++i) long_text += "é";
  const auto page = page_reading(1, long_text);
  struct Case {
    json::Value passages;
    bool fits;
  };
  // Two line feeds join two passages and count with them.
  const Case cases[] = {
      {json::Value::array({passage(page, 0, 32000)}), true},
      {json::Value::array({passage(page, 0, 32001)}), false},
      {json::Value::array({passage(page, 0, 15999), passage(page, 1, 16000)}), true},
      {json::Value::array({passage(page, 0, 16000), passage(page, 1, 16000)}), false},
  };
  // The third case makes 15,999 + 2 + 15,999 = 32,000 and fits; the fourth makes 16,000 + 2 +
  // 15,999 = 32,001 and does not. The passages overlap, which is allowed, and the shared text
  // counts twice.
  for (const Case& c : cases) {
    SCOPED_TRACE(json::write(c.passages));
    auto answer = facts(c.passages);
    if (c.fits) {
      ASSERT_TRUE(answer.has_value()) << answer.error().code;
      // Both cases that fit land exactly on the limit, so one length serves for each.
      EXPECT_EQ(core::utf8_scalar_count((**answer)["fact"]["reading"].get<std::string>()), 32000U);
    } else {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error().code, "context_limit");
      EXPECT_EQ(answer.error().message, "Select a shorter passage for this question.");
    }
  }
}

}  // namespace
}  // namespace lumaro::store
