/*
 * Pins the JSON form of tutor messages and recognition state by comparing exact strings. Records
 * go out by two paths: json::to_text directly, or json::to_value followed by json::write, and the
 * two can order keys differently. Reading is checked through json::from_text for messages and
 * json::from_value for status names.
 */
#include "app/model/tutor.hpp"

#include <gtest/gtest.h>

#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

TEST(TutorRecords, LearnerMessageWritesNullRevisionAndNoOptionalKeys) {
  TutorMessage m{.id = "m-1", .role = "user", .text = "Porquê?", .status = "complete"};
  EXPECT_EQ(json::to_text(m), R"({"id":"m-1","mathRevisionId":null,"role":"user","text":"Porquê?","status":"complete"})");
  // Going through a json::Value yields sorted keys, so "status" precedes "text" here while the
  // direct text above has them the other way round.
  EXPECT_EQ(json::write(json::to_value(m)),
            R"({"id":"m-1","mathRevisionId":null,"role":"user","status":"complete","text":"Porquê?"})");
}

TEST(TutorRecords, FullMessageWritesElevenKeysInOrderAndReadsBack) {
  TutorMessage m{
      .id = "m-2",
      .math_revision_id = "r-1",
      .role = "tutor",
      .text = "Olha para o sinal.",
      .status = "failed",
      .request_id = "q-1",
      .terminal_reason = "network_error",
      .continuation_of = "m-0",
      .guide_id = "g-1",
      .question_context = guides::QuestionContext{},
      .transport = TransportDetails{TransportPhase::Read, TransportIoKind::UnexpectedEof, std::nullopt},
  };
  const std::string text = json::to_text(m);
  // The empty third member of transport leaves no key behind, unlike an empty mathRevisionId,
  // which is written as null.
  EXPECT_EQ(text,
            R"({"id":"m-2","mathRevisionId":"r-1","role":"tutor","text":"Olha para o sinal.","status":"failed","requestId":"q-1","terminalReason":"network_error","continuationOf":"m-0","guideId":"g-1","questionContext":{"kind":"current"},"transport":{"phase":"read","ioKind":"unexpected_eof"}})");
  // Counts top-level keys only: questionContext and transport add one each, whatever they hold.
  EXPECT_EQ(json::to_value(m).size(), 11U);
  auto back = json::from_text<TutorMessage>(text);
  // Must be fatal, because the next line dereferences the result.
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, m);
}

TEST(TutorRecords, MessageReaderRules) {
  // Unknown keys, null optionals and an absent mathRevisionId are accepted; a missing status, a
  // repeated key, an unknown question kind or trailing characters reject the whole message.
  const std::pair<const char*, bool> cases[] = {
      {R"({"id":"m","role":"user","text":"t","status":"pending"})", true},
      {R"({"id":"m","role":"user","text":"t","status":"pending","mathRevisionId":null,"requestId":null,"new":{}})", true},
      {R"({"id":"m","role":"user","text":"t"})", false},
      {R"({"id":"m","role":"user","text":"t","status":"pending","status":"complete"})", false},
      {R"({"id":"m","role":"user","text":"t","status":"pending","questionContext":{"kind":"nothing"}})", false},
      {R"({"id":"m","role":"user","text":"t","status":"pending"}  ,)", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(json::from_text<TutorMessage>(text).has_value(), ok) << text;
}

TEST(TutorRecords, RecognitionValues) {
  EXPECT_EQ(json::write(json::to_value(RecognitionState{})), R"({"activeAttempt":null,"currentSourceAttempt":null})");
  RecognitionAttempt ok{"q", "s", RecognitionStatus::Complete, std::nullopt};
  EXPECT_EQ(json::write(json::to_value(ok)), R"({"error":null,"requestId":"q","sourceRevisionId":"s","status":"complete"})");
  RecognitionAttempt failed{"q", "s", RecognitionStatus::Failed, AppError("recognition_failed", "It failed.")};
  // The first initializer fills currentSourceAttempt, although activeAttempt comes first in the
  // sorted output.
  EXPECT_EQ(json::write(json::to_value(RecognitionState{failed, std::nullopt})),
            R"({"activeAttempt":null,"currentSourceAttempt":{"error":{"code":"recognition_failed","message":"It failed."},"requestId":"q","sourceRevisionId":"s","status":"failed"}})");

  for (const char* name : {"pending", "complete", "failed", "canceled", "interrupted"})
    EXPECT_TRUE(json::from_value<RecognitionStatus>(json::Value(name)).has_value()) << name;
  // Matching is case-sensitive, so "Pending" fails where "pending" passes.
  for (const char* name : {"Pending", "running", ""})
    EXPECT_FALSE(json::from_value<RecognitionStatus>(json::Value(name)).has_value()) << name;
}

}  // namespace
}  // namespace lumaro::model
