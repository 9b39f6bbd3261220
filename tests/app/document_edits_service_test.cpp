// Document edits through the service and the store: working steps keep the
// check's evidence whatever it found, the drafts of one edit get distinct
// ordinals, and an edit prepared against a moved document writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/store.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using testing::ServiceFixture;

// The tests share one running pair, the notebook's id and its latest revision. SetUp creates the
// notebook, change sends commands through the service and moves the revision on, and texts reads
// table rows straight from the store. Some tests instead take the store guard and call the store's
// functions directly.
class DocumentEdits : public ::testing::Test {
 protected:
  // Sends the revision last seen as expectedRevision and, on success, keeps the one the answer
  // reports, so calls can follow one another without the test tracking it. A refused command comes
  // back as an object with an "error" key and leaves the revision as it was; callers therefore
  // check contains("error") before they read "changes".
  json::Value change(const std::string& command, const std::string& id, json::Value payload) {
    json::Value args = {{"commandId", id}, {"notebookId", notebook}, {"expectedRevision", revision}, {"payload", std::move(payload)}};
    Answer answer = fixture.run(command, std::move(args));
    if (!answer) return json::Value{{"error", json::to_value(answer.error())}};
    revision = (*answer)["notebook"]["revision"].get<std::int64_t>();
    return *answer;
  }

  // A failed ASSERT here stops the test before its body runs, so the tests can rely on a real
  // notebook id and revision.
  void SetUp() override {
    Answer created = fixture.run("create_notebook", {{"commandId", "create"}, {"title", "Steps"}, {"notation", "en"}});
    ASSERT_TRUE(created);
    notebook = (*created)["notebook"]["id"];
    revision = (*created)["notebook"]["revision"];
  }

  // The texts of one column of a table, for this notebook, in row order.
  std::vector<std::string> texts(const std::string& sql) {
    // The guard lives until the function returns. Tests that take a guard of their own let it go,
    // by closing a block, before they call this or change.
    auto guard = fixture.service().store();
    EXPECT_TRUE(guard);
    base::Statement statement = *(*guard)->connection().prepare(sql);
    // The notebook's id is the only bound value, so every statement passed in must use ?1 for it
    // and put the wanted text in its first column. Row order is whatever the statement asks for;
    // tests that index the result order by rowid.
    auto rows = statement.query_map(notebook, [](const base::Row& row) { return row.get<std::string>(0); });
    return *base::collect(std::move(*rows));
  }

  ServiceFixture fixture;
  std::string notebook;
  // Holds a real value only after SetUp. A command run through the fixture directly does not
  // update it, so a test that creates another notebook that way must set it by hand.
  std::int64_t revision = 0;
};

// Takes one line from draft to accepted item, then draws two conclusions from it, one that follows
// and one that does not, and compares what each left in the evidence and step tables.
TEST_F(DocumentEdits, WorkingStepsKeepTheirEvidenceRightOrWrong) {
  ASSERT_FALSE(change("save_expression_draft", "draft", {{"expression", "2x + 4 = 10"}, {"baseDraftId", nullptr}}).contains("error"));
  const json::Value prepared = change("prepare_math_items", "prepare", json::Value::object());
  const std::string batch = prepared["changes"]["mathReviewBatchId"];
  // The draft has a single line, so the batch gets a single choice; the empty object picks nothing
  // in particular.
  const json::Value accepted = change("accept_math_items", "accept", {{"batchId", batch}, {"choices", {json::Value::object()}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  const json::Value premise = accepted["changes"]["mathDocument"]["document"]["items"][0];

  // Taking 4 from both sides of 2x + 4 = 10 gives 2x = 6, so this conclusion holds. The next one,
  // 2x = 8, would make x 4 where the premise makes it 3. Neither request names a rule or a
  // relation.
  const json::Value right =
      change("append_working_step", "right", {{"item", premise}, {"conclusion", "2x = 6"}});
  ASSERT_FALSE(right.contains("error")) << json::write(right);
  // A false conclusion is still a successful command: the refutation is recorded as evidence and
  // not returned as an error.
  const json::Value wrong = change("append_working_step", "wrong", {{"item", premise}, {"conclusion", "2x = 8"}});
  ASSERT_FALSE(wrong.contains("error")) << json::write(wrong);
  const json::Value document = wrong["changes"]["mathDocument"]["document"];
  EXPECT_EQ(document["workingStepIds"].size(), 2U);
  EXPECT_EQ(document["items"].size(), 3U);  // each typed conclusion is a new line

  // Rowid order follows the order of the two commands here, so index 0 belongs to the right step
  // and index 1 to the wrong one. The same holds for the steps read below.
  const std::vector<std::string> evidence = texts("SELECT data FROM math_evidence WHERE notebook_id=?1 ORDER BY rowid");
  ASSERT_EQ(evidence.size(), 2U);
  const json::Value established = json::Value::parse(evidence[0]);
  const json::Value refuted = json::Value::parse(evidence[1]);
  EXPECT_EQ(established["outcome"], "established") << evidence[0];
  EXPECT_EQ(refuted["outcome"], "refuted") << evidence[1];
  EXPECT_EQ(established["notebookId"], notebook);
  EXPECT_TRUE(established["createdAt"].is_string());
  const std::vector<std::string> steps = texts("SELECT data FROM math_steps WHERE notebook_id=?1 ORDER BY rowid");
  ASSERT_EQ(steps.size(), 2U);
  // This is the wrong step. It keeps the claimed relation "equivalent" although its own evidence
  // refutes it, and its rule is null because the request gave none.
  const json::Value step = json::Value::parse(steps[1]);
  EXPECT_EQ(step["evidenceIds"][0], refuted["id"]);
  EXPECT_EQ(step["relation"], "equivalent");
  EXPECT_TRUE(step["rule"].is_null());
  EXPECT_EQ(step["conclusion"]["kind"], "item");

  // Removing the wrong step takes its line out of the document too.
  const json::Value removed = change("remove_working_step", "remove", {{"stepId", document["workingStepIds"][1]}});
  ASSERT_FALSE(removed.contains("error")) << json::write(removed);
  // The counts go from three items to two and from two steps to one: the premise and the right
  // conclusion remain.
  EXPECT_EQ(removed["changes"]["mathDocument"]["document"]["items"].size(), 2U);
  EXPECT_EQ(removed["changes"]["mathDocument"]["document"]["workingStepIds"].size(), 1U);
}

// The notebook library lists a notebook worked through the edits by the line
// its document selects, never as a failure.
TEST_F(DocumentEdits, TheLibrarySummarisesADocumentByItsSelectedLine) {
  // Expects exactly one summary, that of the notebook from SetUp, and returns it. On a failed or
  // empty page it returns a null value, so that indexing the page cannot go out of bounds.
  const auto listed = [&]() {
    Answer page = fixture.run("list_notebook_summaries", json::Value::object());
    EXPECT_TRUE(page);
    EXPECT_EQ(page ? page->size() : 0U, 1U);
    return page && !page->empty() ? (*page)[0] : json::Value();
  };
  ASSERT_FALSE(change("save_expression_draft", "draft", {{"expression", "2x + 4 = 10"}, {"baseDraftId", nullptr}}).contains("error"));
  const json::Value prepared = change("prepare_math_items", "prepare", json::Value::object());
  const std::string batch = prepared["changes"]["mathReviewBatchId"];
  const json::Value accepted = change("accept_math_items", "accept", {{"batchId", batch}, {"choices", {json::Value::object()}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  json::Value row = listed();
  EXPECT_FALSE(row.contains("error")) << json::write(row);
  EXPECT_EQ(row["expression"], "2x + 4 = 10");

  const json::Value premise = accepted["changes"]["mathDocument"]["document"]["items"][0];
  const json::Value step = change("append_working_step", "step", {{"item", premise}, {"conclusion", "2x = 6"}});
  ASSERT_FALSE(step.contains("error")) << json::write(step);
  const json::Value& projection = step["changes"]["mathDocument"];
  // The test does not fix which line is selected after a step. It reads the selection from the
  // answer and then expects the library to show that same line, the premise or the new conclusion.
  const bool first = projection["selectedItemId"] == premise["itemId"];
  row = listed();
  EXPECT_FALSE(row.contains("error")) << json::write(row);
  EXPECT_EQ(row["expression"], first ? "2x + 4 = 10" : "2x = 6");
  EXPECT_TRUE(row["parameter"].is_null());
}

// Hands the store a Prepared built by hand, so that one edit carries several drafts. The payload
// can stay empty because the drafts come from the edit and not from the arguments.
TEST_F(DocumentEdits, TheDraftsOfOneEditGetDistinctIncreasingOrdinals) {
  // No base document is set, which matches a notebook that has not accepted any item yet.
  lumaro::foundation::Prepared edit;
  for (const char* id : {"draft-a", "draft-b", "draft-c"})
    edit.drafts.push_back(model::DraftVersion{.id = id, .notebook_id = notebook, .parent_id = {}, .text = id, .origin = {}});
  {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    json::Value args = {{"commandId", "two-drafts"}, {"notebookId", notebook}, {"expectedRevision", revision}, {"payload", json::Value::object()}};
    app::Result<json::Value> applied = (*guard)->apply_foundation("remove_math_item", std::move(args), std::move(edit));
    ASSERT_TRUE(applied) << applied.error().message;
  }
  // Joining id and ordinal checks both in one comparison. The numbers start at 2 because the new
  // notebook already has a draft of its own, and each draft of the edit takes the next one: 2, 3,
  // 4.
  const std::vector<std::string> ordinals = texts(
      "SELECT id||':'||ordinal FROM draft_versions WHERE notebook_id=?1 AND id LIKE 'draft-%' ORDER BY rowid");
  EXPECT_EQ(ordinals, (std::vector<std::string>{"draft-a:2", "draft-b:3", "draft-c:4"}));
}

TEST_F(DocumentEdits, AnEditPreparedAgainstAMovedDocumentWritesNothing) {
  // The notebook has no document at this point, so the base named here cannot match the current
  // one and the edit must be refused as a whole, its draft included.
  lumaro::foundation::Prepared stale;
  stale.base_document_id = "an-earlier-document";
  stale.drafts.push_back(model::DraftVersion{.id = "never", .notebook_id = notebook, .parent_id = {}, .text = "x", .origin = {}});
  {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  json::Value args = {{"commandId", "stale"}, {"notebookId", notebook}, {"expectedRevision", revision}, {"payload", json::Value::object()}};
  // The arguments are passed by copy because the same command is sent again below without a
  // prepared edit.
  app::Result<json::Value> applied = (*guard)->apply_foundation("reorder_math_items", args, std::move(stale));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().code, "stale_document");
  EXPECT_EQ(applied.error().message, "The document changed during preparation.");
  // Same command id, but through the path that takes no prepared edit. The different message shows
  // that the first refusal is not replayed as this command's answer.
  app::Result<json::Value> unprepared = (*guard)->apply_full("reorder_math_items", args);
  ASSERT_FALSE(unprepared);
  EXPECT_EQ(unprepared.error().message, "Prepare the mathematical change first.");
  }
  EXPECT_TRUE(texts("SELECT id FROM draft_versions WHERE notebook_id=?1 AND id='never'").empty());
}

}  // namespace
}  // namespace lumaro::service

namespace lumaro::service {
namespace {

// Relies on a new notebook having one current draft and one current source before anything is
// typed or drawn; their ids make the valid references.
TEST_F(DocumentEdits, SourceReferencesNameRecordsOfTheNotebook) {
  const std::vector<std::string> drafts = texts(
      "SELECT d.id FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=?1");
  ASSERT_EQ(drafts.size(), 1U);
  const std::vector<std::string> sources = texts(
      "SELECT s.id FROM sources s JOIN notebooks n ON n.current_source_id=s.id WHERE n.id=?1");
  ASSERT_EQ(sources.size(), 1U);
  const json::Value typed = {{"draftVersionId", drafts[0]}, {"kind", "typed"}};
  const json::Value ink = {{"draftVersionId", drafts[0]}, {"kind", "ink"}, {"sourceRevisionId", sources[0]}};
  const json::Value old_ink = {{"draftVersionId", drafts[0]}, {"kind", "ink"}, {"sourceRevisionId", "elsewhere"}};

  // The flag current is passed on as the last argument of checked_sources. The failure text is
  // "ok" for success or else the error's code and message joined by a colon.
  struct Case {
    const char* name;
    std::vector<json::Value> references;
    bool current;
    std::string failure;
  };
  // Twenty references pass even when they repeat the same one. The list of twenty-one is made of
  // an unknown kind on purpose: the expected error is about the number, so the count has to be
  // tested before any single reference.
  const std::vector<Case> cases = {
      {"twenty", std::vector<json::Value>(20, typed), true, "ok"},
      {"twenty-one", std::vector<json::Value>(21, json::Value{{"kind", "photo"}}), true,
       "invalid_request: Use at most twenty source references."},
      {"unknown kind", {json::Value{{"kind", "photo"}}}, false, "invalid_request: Unknown source reference."},
      {"no kind", {json::Value::object()}, false, "invalid_request: Unknown source reference."},
      {"typed without draft", {json::Value{{"kind", "typed"}}}, false, "invalid_request: Missing draftVersionId."},
      {"draft of no notebook", {json::Value{{"draftVersionId", "nowhere"}, {"kind", "typed"}}}, false,
       "not_found: This record does not belong to the notebook."},
      {"current ink", {ink}, true, "ok"},
      {"ink of another revision", {old_ink}, false, "not_found: This record does not belong to the notebook."},
      {"malformed passage", {json::Value{{"kind", "page"}, {"start", "one"}}}, false,
       "invalid_data: The notebook command or stored record is invalid."},
      {"passage of no saved reading",
       {json::Value{{"end", 2}, {"kind", "page"}, {"pageVersionId", "p"}, {"readingVersionId", "nowhere"}, {"start", 0}}},
       false, "not_found: This record does not belong to the notebook."},
  };
  {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    for (const Case& c : cases) {
      const app::Status checked =
          store::foundation::checked_sources((*guard)->connection(), notebook, c.references, c.current);
      EXPECT_EQ(checked ? std::string("ok") : checked.error().code + ": " + checked.error().message, c.failure)
          << c.name;
    }
  }

  // Once the ink moves on, a reference to the earlier ink stays good for a
  // stored item but no longer for a review line.
  json::Value stroke = {{"id", "s1"}, {"surface", {{"width", 800}, {"height", 600}}}, {"pointerType", "pen"},
                        {"samples", {{{"x", 1.5}, {"y", 2.0}, {"elapsedMs", 0.0}, {"pressure", 0.5}},
                                     {{"x", 2.5}, {"y", 3.0}, {"elapsedMs", 8.0}, {"pressure", 0.5}}}}};
  // The new stroke gives the notebook a newer source, so the reference in ink, built from the id
  // read at the start, now names an earlier one.
  const json::Value inked = change("apply_ink_edit", "ink", {{"addStroke", stroke}, {"activeStrokeIds", {"s1"}}});
  ASSERT_FALSE(inked.contains("error")) << json::write(inked);
  auto again = fixture.service().store();
  ASSERT_TRUE(again);
  // The two calls differ only in the last argument: false accepts any ink revision of the
  // notebook, true insists on the current one.
  const app::Status earlier = store::foundation::checked_sources((*again)->connection(), notebook, {ink}, false);
  EXPECT_TRUE(earlier);
  const app::Status stale = store::foundation::checked_sources((*again)->connection(), notebook, {ink}, true);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code, "stale_source");
  EXPECT_EQ(stale.error().message, "Review the current ink before accepting.");
}


TEST_F(DocumentEdits, TheMathViewChecksWhatALineShows) {
  ASSERT_FALSE(change("save_expression_draft", "draft", {{"expression", "x + 1 = 2"}, {"baseDraftId", nullptr}}).contains("error"));
  const json::Value prepared = change("prepare_math_items", "prepare", json::Value::object());
  {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    // The lines are prepared but not accepted, so there is no document yet and even a selection
    // must be refused.
    const auto early =
        store::foundation::set_view((*guard)->connection(), notebook, {{"selectedItemId", "nothing-yet"}});
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().message, "Open a mathematical document first.");
  }
  const json::Value accepted = change("accept_math_items", "accept",
                                      {{"batchId", prepared["changes"]["mathReviewBatchId"]}, {"choices", {json::Value::object()}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  const std::string item = accepted["changes"]["mathDocument"]["document"]["items"][0]["itemId"];

  struct Case {
    json::Value patch;
    std::string failure;
  };
  const std::string long_text(1025, 'x');
  // The patches run in order against one stored view, so later successes overwrite earlier ones
  // and refusals must change nothing. The text limit is tested on both sides, 1024 characters
  // accepted and 1025 refused.
  const std::vector<Case> cases = {
      {{{"lens", "forms"}}, "ok"},
      {{{"lens", "Forms"}}, "invalid_request: Choose an item view."},
      {{{"scrollTop", 10000000}}, "ok"},
      {{{"scrollTop", 2.5}}, "ok"},
      {{{"scrollTop", -1}}, "invalid_request: Invalid scroll position."},
      {{{"scrollTop", "0"}}, "invalid_request: Invalid scroll position."},
      {{{"workingDraft", std::string(1024, 'x')}}, "ok"},
      {{{"workingDraft", long_text}}, "invalid_request: A working draft holds at most 1024 characters."},
      {{{"workingTerm", long_text}}, "invalid_request: A rule argument holds at most 1024 characters."},
      {{{"workingRelation", nullptr}}, "invalid_request: Choose a working relationship."},
      {{{"workingRule", ""}}, "ok"},
      {{{"workingRule", "divide_both_sides"}}, "invalid_request: Choose a working rule."},
      {{{"selectedItemId", "not-in-the-document"}}, "invalid_request: Select an active mathematical item."},
      {{{"workingPremise", {{"itemId", "other"}, {"versionId", accepted["changes"]["mathDocument"]["document"]["items"][0]["versionId"]}}}},
       "invalid_request: This premise belongs to another item."},
  };
  {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    for (const Case& c : cases) {
      const auto set = store::foundation::set_view((*guard)->connection(), notebook, c.patch);
      EXPECT_EQ(set ? std::string("ok") : set.error().code + ": " + set.error().message, c.failure)
          << json::write(c.patch);
    }
  }
  const std::vector<std::string> stored = texts("SELECT data FROM math_view_state WHERE notebook_id=?1");
  ASSERT_EQ(stored.size(), 1U);
  const json::Value state = json::Value::parse(stored[0]);
  // No accepted patch named an item, so the settings went to the document's only line. Its lens is
  // still "forms" after the refused "Forms", its scroll is the last accepted 2.5 and not 10000000,
  // and the empty rule is stored as an empty string.
  EXPECT_EQ(state["selectedItemId"], item);
  EXPECT_EQ(state["items"][item]["lens"], "forms");
  EXPECT_EQ(state["items"][item]["scrollTop"], 2.5);
  EXPECT_EQ(state["items"][item]["workingRule"], "");
}

// The review of typed lines reads the keyboard's "!=" and "+-" as ≠ and ±
// where they are clear (after a space or an operator), as the corrector and
// the statement reader do, and where they can also be the two signs they are
// made of ("4!=24") reads them as written and shows that reading; the signs
// themselves are the control. The item accepted from a line means what its
// review showed.
TEST_F(DocumentEdits, TheReviewReadsTheKeyboardsSignsWhereTheyAreClear) {
  struct Line {
    std::string typed;
    // What the review shows it read; empty where it reads no item.
    std::string read;
  };
  // Items are compared with these by position, so each entry must stay a single line of the draft.
  // Lines that read as no item still take a place in the review.
  const std::vector<Line> lines = {
      {"x != 2", "x \\ne 2"},
      {"x ≠ 2", "x \\ne 2"},
      {"2 != x", "2 \\ne x"},
      // ± is two values: the line is kept as text, as the sign itself is.
      {"x = 2 +- 1", ""},
      {"x = 2 ± 1", ""},
      {"y = +-x", ""},
      // In doubt: a factorial and an equals sign, a plus and a negative number.
      {"4!=24", "4! = 24"},
      {"n!=120", "n! = 120"},
      {"4! = 24", "4! = 24"},
      {"x = -3+-2", "x = -3 - 2"},
      {"x = -3 + -2", "x = -3 - 2"},
  };
  // The first pass uses the notebook from SetUp; the second creates its own and points notebook
  // and revision at it. The single-line check after the loop therefore runs in the "pt" notebook.
  for (const std::string notation : {"en", "pt"}) {
    SCOPED_TRACE(notation);
    if (notation != "en") {
      Answer created =
          fixture.run("create_notebook", {{"commandId", "create-" + notation}, {"title", "Signs"}, {"notation", notation}});
      ASSERT_TRUE(created);
      notebook = (*created)["notebook"]["id"];
      revision = (*created)["notebook"]["revision"];
    }
    std::string draft;
    for (const Line& line : lines) draft += (draft.empty() ? "" : "\n") + line.typed;
    ASSERT_FALSE(change("save_expression_draft", "draft-" + notation, {{"expression", draft}, {"baseDraftId", nullptr}})
                     .contains("error"));
    const json::Value prepared = change("prepare_math_items", "prepare-" + notation, json::Value::object());
    ASSERT_TRUE(prepared.contains("changes")) << json::write(prepared);
    // Goes through the fixture and not through change, because its answer is read for the review's
    // items and not for a new revision.
    Answer reviewed = fixture.run("review_math_items",
                                  {{"notebookId", notebook}, {"batchId", prepared["changes"]["mathReviewBatchId"]}});
    ASSERT_TRUE(reviewed) << reviewed.error().message;
    const json::Value& items = (*reviewed)["items"];
    ASSERT_EQ(items.size(), lines.size()) << json::write(*reviewed);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A missing notation counts as the empty string, which is how the lines kept as text are
      // expected. The typed text must come back unchanged in every case.
      EXPECT_EQ(items[i].value("notation", std::string()), lines[i].read) << lines[i].typed;
      EXPECT_EQ(items[i]["text"], lines[i].typed);
    }
  }

  ASSERT_FALSE(change("save_expression_draft", "draft-one", {{"expression", "x != 2"}, {"baseDraftId", nullptr}})
                   .contains("error"));
  const json::Value prepared = change("prepare_math_items", "prepare-one", json::Value::object());
  const json::Value accepted = change("accept_math_items", "accept-one",
                                      {{"batchId", prepared["changes"]["mathReviewBatchId"]}, {"choices", {json::Value::object()}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  Answer read = fixture.run("read_math_item", {{"notebookId", notebook},
                                               {"versionId", accepted["changes"]["mathDocument"]["items"][0]["versionId"]}});
  ASSERT_TRUE(read) << read.error().message;
  // The item keeps the keyboard's "!=" as its authored text, while its meaning carries the
  // operator "ne", the same reading the review showed as \ne.
  EXPECT_EQ((*read)["item"]["authoredText"], "x != 2");
  EXPECT_EQ((*read)["item"]["meaning"]["payload"]["operator"], "ne") << json::write((*read)["item"]);
}

}  // namespace
}  // namespace lumaro::service
