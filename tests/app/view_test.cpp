/*
 * Checks how a notebook view becomes JSON. A builder makes the view of a new notebook with its
 * optional parts unset; one test converts it as it is, the other fills some members first. Most
 * values are compared as written text, because key order and the form of numbers show only there.
 */
#include "app/model/view.hpp"

#include <gtest/gtest.h>

#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

NotebookView new_notebook_view() {
  NotebookView v;
  v.notebook = Notebook{"n-1", "Caderno", 16, 1, std::nullopt, "2026-12-16T10:00:00.000Z", "pt"};
  v.source_revision = SourceRevision{"s-1", std::nullopt, {}};
  v.draft = DraftVersion{"d-1", "n-1", std::nullopt, "", InputOrigin{}};
  v.question_draft = QuestionDraftVersion{guides::QuestionContext{}, "q-1", "n-1", std::nullopt, ""};
  v.paper_extent = Surface{1000, 1400};
  v.pages = json::Value::object();
  v.guides = json::Value::array();
  v.guide_view = nullptr;
  v.math_document = json::Value::object();
  return v;
}

TEST(NotebookViewJson, NewNotebookWritesEveryKeyWithNulls) {
  const json::Value v = json::to_value(new_notebook_view());
  // The count fails if an unset member is dropped instead of being written as null.
  ASSERT_EQ(v.size(), 24U);
  for (const char* key : {"candidate", "mathRevision", "result", "evaluation", "mathOrigin", "computationDiagnostic",
                          "mathReviewBatchId"})
    EXPECT_TRUE(v.at(key).is_null()) << key;
  EXPECT_EQ(v.begin().key(), "candidate");
  EXPECT_EQ((--v.end()).key(), "strokes");

  const std::string text = json::write(v);
  // Keys are ordered by byte, so capitals come before small letters: after "guide", the V of
  // guideView precedes the s of guides.
  EXPECT_LT(text.find("\"guideView\""), text.find("\"guides\""));
  EXPECT_LT(text.find("\"mathReviewBatchId\""), text.find("\"mathRevision\""));
  EXPECT_NE(text.find(R"("editing":{"headActionId":null,"redo":null,"undo":null})"), std::string::npos);
  EXPECT_NE(text.find(R"("recognition":{"activeAttempt":null,"currentSourceAttempt":null})"), std::string::npos);
  // The whole numbers 1000 and 1400 are written with a decimal point, as the extent holds real
  // numbers.
  EXPECT_NE(text.find(R"("paperExtent":{"height":1400.0,"width":1000.0})"), std::string::npos);
  EXPECT_NE(text.find(R"("sourceRevision":{"activeStrokeIds":[],"id":"s-1","parentId":null})"), std::string::npos);
}

TEST(NotebookViewJson, CarriesMembersInTheirOwnForms) {
  NotebookView view = new_notebook_view();
  view.computation_diagnostic = AppError("computation_busy", "Mathematical review is busy. Your input remains available.");
  view.messages_has_more = true;
  // The keys are given out of order and come back sorted, while 1 stays an integer and 1.0 keeps
  // its decimal.
  view.pages = *json::parse(R"({"z":1,"a":[1.0]})");
  view.math_review_batch_id = "b-1";
  const json::Value v = json::to_value(view);
  EXPECT_EQ(json::write(v.at("computationDiagnostic")),
            R"({"code":"computation_busy","message":"Mathematical review is busy. Your input remains available."})");
  EXPECT_EQ(json::write(v.at("pages")), R"({"a":[1.0],"z":1})");
  EXPECT_EQ(v.at("messagesHasMore"), true);
  EXPECT_EQ(v.at("mathReviewBatchId"), "b-1");
  EXPECT_EQ(json::write(v.at("draft")),
            R"({"id":"d-1","notebookId":"n-1","origin":{"kind":"typed"},"parentId":null,"text":""})");
  // The empty question context adds no keys of its own.
  EXPECT_EQ(json::write(v.at("questionDraft")), R"({"id":"q-1","notebookId":"n-1","parentId":null,"text":""})");
}

}  // namespace
}  // namespace lumaro::model
