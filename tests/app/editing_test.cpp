/*
 * Pins the JSON form of the editing records: drafts, question drafts, notebook actions with their
 * selections, the editing state and the redo stack. Writing is checked in two forms, to_text with
 * its own member order and to_value with sorted keys. Reading goes through reread(), which parses
 * a text and writes the record back, so that one string shows both what was accepted and how it
 * was normalised. The last tests look at the records themselves: the default context of a
 * question, and what makes two selections equal.
 */
#include "app/model/editing.hpp"

#include <gtest/gtest.h>

#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

// Parses and writes back in one step. Every failure becomes "refused" and its reason is dropped;
// the word cannot be mistaken for a written record, since those begin with a brace or a bracket.
template <class T>
std::string reread(std::string_view text) {
  auto record = json::from_text<T>(text);
  return record ? json::to_text(*record) : "refused";
}

// Only the two ids that a stored selection must have. Everything else stays absent, so a test can
// add one member and know that it alone makes the difference.
Selection minimal_selection() {
  Selection s;
  s.source_revision_id = "src";
  s.draft_version_id = "d";
  return s;
}

NotebookAction sample_action() {
  // Filled by position: id, notebook, parent, kind, before, after, draftChanged, createdAt.
  // Several neighbours have the same type, so swapping two of them in the struct would compile and
  // show up only in the written texts.
  return NotebookAction{"a", "n", std::nullopt, "accept", minimal_selection(), minimal_selection(), false, std::nullopt};
}

TEST(EditingRecords, CompactTextsAreByteExact) {
  Selection full = minimal_selection();
  // The keys are given out of order on purpose. The record's own members keep their fixed order in
  // the text, but this nested value comes out sorted, as {"a":[1.5],"b":1}.
  full.geometry_selection = json::parse(R"({"b":1,"a":[1.5]})").value();
  // Present but null, which is written as "algebraSelection":null. An absent selection leaves the
  // key out, as the `before` half of the same action shows.
  full.algebra_selection = json::Value(nullptr);
  full.document_revision_id = "doc";
  full.math_revision_id = "m";
  full.page_collection_revision_id = "pc";
  full.page_review_state_id = "pr";
  NotebookAction timed = sample_action();
  timed.parent_action_id = "p";
  timed.after = full;
  timed.draft_changed = true;
  timed.created_at = "2026-03-01T08:15:02.250Z";

  // Absent members follow two rules. parentId, parentActionId and mathRevisionId are written as
  // null, while createdAt, resultingPageReviewId and the optional selection members are left out.
  // A question's context is left out when it is the default one and otherwise comes first.
  const std::pair<std::string, const char*> cases[] = {
      {json::to_text(DraftVersion{"d1", "n", std::nullopt, "x^2", InputOrigin::Typed{}}),
       R"({"id":"d1","notebookId":"n","parentId":null,"text":"x^2","origin":{"kind":"typed"}})"},
      {json::to_text(QuestionDraftVersion{{}, "q", "n", "q0", "why?"}), R"({"id":"q","notebookId":"n","parentId":"q0","text":"why?"})"},
      {json::to_text(QuestionDraftVersion{guides::QuestionContext::WorkingStep{"s"}, "q", "n", std::nullopt, ""}),
       R"({"context":{"kind":"workingStep","stepId":"s"},"id":"q","notebookId":"n","parentId":null,"text":""})"},
      {json::to_text(sample_action()),
       R"({"id":"a","notebookId":"n","parentActionId":null,"kind":"accept","before":{"sourceRevisionId":"src","mathRevisionId":null,"draftVersionId":"d"},"after":{"sourceRevisionId":"src","mathRevisionId":null,"draftVersionId":"d"},"draftChanged":false})"},
      {json::to_text(timed),
       R"({"id":"a","notebookId":"n","parentActionId":"p","kind":"accept","before":{"sourceRevisionId":"src","mathRevisionId":null,"draftVersionId":"d"},"after":{"geometrySelection":{"a":[1.5],"b":1},"algebraSelection":null,"documentRevisionId":"doc","sourceRevisionId":"src","mathRevisionId":"m","draftVersionId":"d","pageCollectionRevisionId":"pc","pageReviewStateId":"pr"},"draftChanged":true,"createdAt":"2026-03-01T08:15:02.250Z"})"},
      {json::to_text(RedoFrames{}), "[]"},
      {json::to_text(RedoFrames{{"a1", true, "d1", false, std::nullopt}, {"a2", false, "d2", true, "r"}}),
       R"([{"actionId":"a1","movedDraft":true,"resultingDraftId":"d1","movedPageReview":false},{"actionId":"a2","movedDraft":false,"resultingDraftId":"d2","movedPageReview":true,"resultingPageReviewId":"r"}])"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

// Sorting moves keys compared with the text form: a draft's "origin" goes before "parentId", and a
// redo frame's "movedPageReview" before "resultingDraftId".
TEST(EditingRecords, ValueFormsSortKeysAndKeepNulls) {
  EXPECT_EQ(json::write(json::to_value(DraftVersion{"d1", "n", std::nullopt, "x", InputOrigin::Typed{}})),
            R"({"id":"d1","notebookId":"n","origin":{"kind":"typed"},"parentId":null,"text":"x"})");
  EXPECT_EQ(json::write(json::to_value(QuestionDraftVersion{{}, "q", "n", std::nullopt, "t"})),
            R"({"id":"q","notebookId":"n","parentId":null,"text":"t"})");
  // An empty state still writes all three keys as null, unlike the optional members that other
  // records leave out.
  EXPECT_EQ(json::write(json::to_value(EditingState{})), R"({"headActionId":null,"redo":null,"undo":null})");
  // The second value is the undo action and the third the redo action, though "redo" is written
  // first: a2 ends up under "undo" and a3 under "redo".
  EXPECT_EQ(json::write(json::to_value(EditingState{"a2", ActionDescriptor{"a2", "accept"}, ActionDescriptor{"a3", "clear"}})),
            R"({"headActionId":"a2","redo":{"id":"a3","kind":"clear"},"undo":{"id":"a2","kind":"accept"}})");
  EXPECT_EQ(json::write(json::to_value(RedoFrames{{"a", false, "d", false, std::nullopt}})),
            R"([{"actionId":"a","movedDraft":false,"movedPageReview":false,"resultingDraftId":"d"}])");
}

// Each reader with the stored texts it accepts (and what it writes back) or refuses.
struct ReadCase {
  // A plain function pointer, so that one table can hold cases for different record types.
  std::string (*reread)(std::string_view);
  const char* input;
  const char* written;  // "refused" when the reader must fail
};

TEST(EditingRecords, ReadersFollowTheStoredRules) {
  // These three texts are already in written form, so they serve as the expected result for inputs
  // that differ in key order, spacing, unknown keys or omitted defaults.
  const char* draft = R"({"id":"d","notebookId":"n","parentId":null,"text":"t","origin":{"kind":"typed"}})";
  const char* question = R"({"id":"q","notebookId":"n","parentId":null,"text":"t"})";
  const char* action =
      R"({"id":"a","notebookId":"n","parentActionId":null,"kind":"k","before":{"sourceRevisionId":"s","mathRevisionId":null,"draftVersionId":"d"},"after":{"sourceRevisionId":"s","mathRevisionId":null,"draftVersionId":"d"},"draftChanged":false})";
  // Named strings, because the table keeps only their c_str() pointers, which must stay valid
  // until the loop at the end has run.
  const std::string draft_spaced = std::string(draft) + " \n";
  const std::string action_trailed = std::string(action) + "x";
  // Rules shared by the records: key order is free, unknown keys are skipped, a repeated key is
  // refused even with the same value, and an array in place of an object is refused. Space after
  // the record is accepted, other text is not. Null and absent are not always the same:
  // movedPageReview may be missing and becomes false, but null is refused, whereas a null
  // resultingPageReviewId reads as absent. Flags must be real booleans, so a draftChanged of 0 is
  // refused.
  const ReadCase cases[] = {
      // DraftVersion
      {reread<DraftVersion>, R"({"origin":{"kind":"typed"},"text":"t","id":"d","notebookId":"n","extra":[{}]})", draft},
      {reread<DraftVersion>, R"({"id":"d","notebookId":"n","text":"t"})", "refused"},
      {reread<DraftVersion>, R"({"id":"d","notebookId":"n","text":"t","origin":null})", "refused"},
      {reread<DraftVersion>, R"({"id":"d","notebookId":"n","text":"t","origin":{"kind":"ink","sourceRevisionId":"s"}})", "refused"},
      {reread<DraftVersion>, R"({"id":"d","id":"d","notebookId":"n","text":"t","origin":{"kind":"typed"}})", "refused"},
      {reread<DraftVersion>, R"({"id":"d","notebookId":"n","text":5,"origin":{"kind":"typed"}})", "refused"},
      {reread<DraftVersion>, R"(["d","n",null,"t",{"kind":"typed"}])", "refused"},
      {reread<DraftVersion>, draft_spaced.c_str(), draft},
      // QuestionDraftVersion: "context" defaults to current, and null there is refused.
      {reread<QuestionDraftVersion>, R"({"context":{"kind":"current"},"id":"q","notebookId":"n","text":"t"})", question},
      {reread<QuestionDraftVersion>, R"({"id":"q","notebookId":"n","text":"t","context":null})", "refused"},
      {reread<QuestionDraftVersion>, R"({"id":"q","notebookId":"n","text":"t","context":{"kind":"item"}})", "refused"},
      {reread<QuestionDraftVersion>, R"({"id":"q","notebookId":"n","parentId":"p"})", "refused"},
      {reread<QuestionDraftVersion>, R"({"id":"q","notebookId":"n","text":"t","context":{"kind":"workingStep","stepId":"s"}})",
       R"({"context":{"kind":"workingStep","stepId":"s"},"id":"q","notebookId":"n","parentId":null,"text":"t"})"},
      // NotebookAction and its selections
      {reread<NotebookAction>,
       R"({"id":"a","notebookId":"n","kind":"k","draftChanged":false,"x":1,"before":{"draftVersionId":"d","sourceRevisionId":"s","y":{}},"after":{"mathRevisionId":null,"sourceRevisionId":"s","draftVersionId":"d","geometrySelection":null}})",
       action},
      {reread<NotebookAction>, R"({"id":"a","notebookId":"n","kind":"k","before":{"sourceRevisionId":"s","draftVersionId":"d"},"after":{"sourceRevisionId":"s","draftVersionId":"d"}})",
       "refused"},
      {reread<NotebookAction>, R"({"id":"a","notebookId":"n","kind":"k","before":{"sourceRevisionId":"s"},"after":{"sourceRevisionId":"s","draftVersionId":"d"},"draftChanged":true})",
       "refused"},
      {reread<NotebookAction>, R"({"id":"a","notebookId":"n","kind":"k","before":["s","d"],"after":{"sourceRevisionId":"s","draftVersionId":"d"},"draftChanged":true})",
       "refused"},
      {reread<NotebookAction>, R"({"id":"a","notebookId":"n","kind":"k","before":{"sourceRevisionId":"s","draftVersionId":"d"},"after":{"sourceRevisionId":"s","draftVersionId":"d"},"draftChanged":0})",
       "refused"},
      {reread<NotebookAction>, action_trailed.c_str(), "refused"},
      // The redo stack
      {reread<RedoFrames>, " [ ] ", "[]"},
      {reread<RedoFrames>, R"([{"actionId":"a","movedDraft":true,"resultingDraftId":"d","resultingPageReviewId":null}])",
       R"([{"actionId":"a","movedDraft":true,"resultingDraftId":"d","movedPageReview":false}])"},
      {reread<RedoFrames>, R"([{"actionId":"a","movedDraft":true,"resultingDraftId":"d","movedPageReview":null}])", "refused"},
      {reread<RedoFrames>, R"([{"actionId":"a","resultingDraftId":"d"}])", "refused"},
      {reread<RedoFrames>, R"({"actionId":"a","movedDraft":true,"resultingDraftId":"d"})", "refused"},
      {reread<RedoFrames>, R"([["a",true,"d",false,null]])", "refused"},
  };
  // The input is printed on failure, as the line number would be the same for every case.
  for (const ReadCase& c : cases) EXPECT_EQ(c.reread(c.input), c.written) << c.input;
}

TEST(EditingRecords, QuestionWithoutContextIsAboutTheCurrentNotebook) {
  auto q = json::from_text<QuestionDraftVersion>(R"({"id":"q","notebookId":"n","text":"t"})");
  ASSERT_TRUE(q.has_value());
  // The writer leaves this default out and the reader puts it back, so a question about the
  // current notebook survives a round trip.
  EXPECT_EQ(q->context, guides::QuestionContext{});
}

TEST(EditingRecords, SelectionEqualityTellsNullFromAbsentAndIntegersFromFloats) {
  auto with_geometry = [](const char* value) {
    Selection s = minimal_selection();
    s.geometry_selection = json::parse(value).value();
    return s;
  };
  EXPECT_EQ(minimal_selection(), minimal_selection());
  // Key order does not count, because the selection holds a parsed value and not its text.
  EXPECT_EQ(with_geometry(R"({"a":1,"b":2})"), with_geometry(R"({"b":2,"a":1})"));
  // 1 and 1.0 differ although they are numerically equal, so a writer that turned one into the
  // other would make an unchanged selection look changed.
  EXPECT_NE(with_geometry(R"({"a":1})"), with_geometry(R"({"a":1.0})"));
  EXPECT_NE(with_geometry("null"), minimal_selection());

  // Null is written, yet reads back as absent: the round trip does not preserve equality.
  NotebookAction action = sample_action();
  // The action is written with "geometrySelection":null, and the reader takes null for absent.
  // Code that compares a stored action with one in memory has to expect this difference.
  action.before = with_geometry("null");
  auto back = json::from_text<NotebookAction>(json::to_text(action));
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->before.geometry_selection.has_value());
  EXPECT_NE(back->before, action.before);

  // Each remaining member on its own makes selections differ.
  const auto changes = {
      +[](Selection& s) { s.algebra_selection = json::Value(0); },
      +[](Selection& s) { s.document_revision_id = ""; },
      +[](Selection& s) { s.source_revision_id = "other"; },
      +[](Selection& s) { s.math_revision_id = "m"; },
      +[](Selection& s) { s.draft_version_id = "other"; },
      +[](Selection& s) { s.page_collection_revision_id = "pc"; },
      +[](Selection& s) { s.page_review_state_id = "pr"; },
  };
  // The plus signs above turn the lambdas into function pointers of one type, without which the
  // braced list could not be deduced. A new Selection member needs its own entry there to be
  // covered.
  for (auto change : changes) {
    // Starts afresh each time, so that a member ignored by the comparison is not hidden by an
    // earlier change.
    Selection s = minimal_selection();
    change(s);
    EXPECT_NE(s, minimal_selection());
  }
}

}  // namespace
}  // namespace lumaro::model
