// The command frame through Store: creating and renaming notebooks, replay and
// its refusals, the revision check, ink and its checks, drafts and questions,
// and that a failing command leaves nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "app/model/view.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/strokes.hpp"
#include "app/store/store.hpp"
#include "tests/app/store_commands_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::envelope;
using testing_support::expect_failure;
using testing_support::parse;
using testing_support::stroke;

class StoreCommands : public testing_support::StoreFixture {
 protected:
  // Counts over all notebooks and includes the creates, since create_notebook is recorded too:
  // after one create() alone it is 1.
  std::int64_t command_rows() { return integer("SELECT COUNT(*) FROM commands"); }

  // The active list is the whole page after the edit, not a difference. With "a" on the page,
  // {"a","b"} keeps it and adds "b", while {} erases everything. Without a new stroke the
  // addStroke member is left out, not sent as null.
  static json::Value ink(std::optional<json::Value> added, std::vector<std::string> active) {
    json::Value payload = json::Value::object();
    if (added) payload["addStroke"] = *added;
    payload["activeStrokeIds"] = active;
    return payload;
  }
};

// ---- create_notebook --------------------------------------------------------

TEST_F(StoreCommands, CreateAnswersTheViewOfTheNewNotebook) {
  json::Value args = parse(R"({"commandId":"create-1","title":"  Álgebra  ","notation":"en-GB"})");
  auto answer = store().apply_full("create_notebook", args);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  // The member count pins the shape of the full view: a member added or taken away fails here even
  // if no check below names it.
  EXPECT_EQ(answer->size(), 24U);
  const json::Value& notebook = (*answer)["notebook"];
  EXPECT_EQ(notebook["title"], "Álgebra");
  // A new notebook starts at revision 1, which is why the first hand-made envelope in the tests
  // below expects 1.
  EXPECT_EQ(notebook["revision"], 1);
  EXPECT_EQ(notebook["schemaVersion"], 16);
  EXPECT_EQ(notebook["notation"], "en-GB");
  EXPECT_TRUE(notebook["currentMathRevisionId"].is_null());
  EXPECT_EQ((*answer)["strokes"], json::Value::array());
  EXPECT_EQ((*answer)["messages"], json::Value::array());
  EXPECT_EQ((*answer)["history"], json::Value::array());
  EXPECT_EQ((*answer)["draft"]["text"], "");
  EXPECT_EQ((*answer)["draft"]["origin"]["kind"], "typed");
  // This is the extent of a page without ink; a stroke on a larger surface makes it grow.
  EXPECT_EQ((*answer)["paperExtent"]["width"], 300.0);
  EXPECT_EQ((*answer)["paperExtent"]["height"], 280.0);
  EXPECT_TRUE((*answer)["mathDocument"].is_null());
  EXPECT_TRUE((*answer)["guideView"].is_null());
  EXPECT_EQ((*answer)["pages"]["entries"], json::Value::array());
  EXPECT_TRUE((*answer)["editing"]["headActionId"].is_null());

  const std::string id = notebook["id"].get<std::string>();
  // The arguments carried no notebookId, so the command row must take the identifier that the
  // command itself made.
  EXPECT_EQ(text("SELECT notebook_id FROM commands WHERE id='create-1'"), id);
  // 24 characters is the length of a UTC time with milliseconds, such as 2026-01-01T00:00:00.000Z.
  EXPECT_EQ(text("SELECT updated_at FROM notebooks WHERE id=?1", id).size(), 24U);
}

TEST_F(StoreCommands, CreateReplaysTheIdenticalAnswerWithoutASecondNotebook) {
  const json::Value args = parse(R"({"commandId":"create-1","title":"First"})");
  auto first = store().apply_full("create_notebook", args);
  ASSERT_TRUE(first.has_value());
  reopen();  // the stored answer, not a cached one
  auto again = store().apply_full("create_notebook", args);
  ASSERT_TRUE(again.has_value());
  // Comparing the written text is stricter than comparing values: member order and the form of
  // numbers must survive storage too.
  EXPECT_EQ(json::write(*first), json::write(*again));
  // One notebook and one command row after two calls: the replay neither ran the command again nor
  // recorded itself.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebooks"), 1);
  EXPECT_EQ(command_rows(), 1);
}

TEST_F(StoreCommands, CreateTakesANotationOnlyWhenItNamesARow) {
  // The first of each pair is JSON text, quotes included, so 3 is a number and null a null. An
  // unknown, empty or non-text notation does not refuse the command; the notebook falls back to
  // "pt".
  const std::pair<const char*, const char*> cases[] = {
      {R"("en-GB")", "en-GB"}, {R"("EN")", "pt"}, {R"("de")", "pt"}, {R"("")", "pt"}, {"3", "pt"}, {"null", "pt"}};
  for (const auto& [given, stored] : cases) {
    json::Value args = parse(std::string(R"({"title":"N","notation":)") + given + "}");
    // Each case needs its own identifier: a reused one with other content would be refused as a
    // conflict before the notation mattered.
    args["commandId"] = fresh_id();
    auto answer = store().apply_full("create_notebook", args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)["notebook"]["notation"], stored) << given;
  }
}

// ---- titles -------------------------------------------------------------------

TEST_F(StoreCommands, TitleLimits) {
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "é";
  // An empty optional means the title is refused. Space is trimmed before the length is checked,
  // so "   " counts as empty, and the trimming covers U+3000 and U+00A0 as well as ASCII blanks.
  // The limit is on characters, so 201 accented letters fail just as 201 plain ones do.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"  Geometry \n", "Geometry"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {accented, accented},  // 200 characters, 400 bytes
      {std::string(201, 'a'), std::nullopt},
      {accented + "é", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"\u3000x\u00a0", "x"},
  };
  // One notebook is renamed by all cases in turn. send() reads its revision anew each time, so the
  // renames that succeed do not make the later ones stale.
  const std::string notebook = create();
  for (const auto& [given, kept] : cases) {
    json::Value args = json::Value::object();
    args["commandId"] = fresh_id();
    args["title"] = given;
    auto created = store().apply_full("create_notebook", args);
    // Both commands take the same title, so their limits are held to the same rule.
    auto renamed = send("rename_notebook", notebook, {{"title", given}});
    if (kept) {
      ASSERT_TRUE(created.has_value()) << given;
      EXPECT_EQ((*created)["notebook"]["title"], *kept);
      ASSERT_TRUE(renamed.has_value()) << given;
      EXPECT_EQ((*renamed)["notebook"]["title"], *kept);
    } else {
      expect_failure(created, "invalid_request", "Use a notebook name between 1 and 200 characters.");
      expect_failure(renamed, "invalid_request", "Use a notebook name between 1 and 200 characters.");
    }
  }
  // A title that is absent gets another message than one that is present but empty.
  auto untitled = store().apply_full("create_notebook", parse(R"({"commandId":"no-title"})"));
  expect_failure(untitled, "invalid_request", "Missing title.");
}

// ---- rename, replay and the frame's refusals -------------------------------

TEST_F(StoreCommands, RenameAdvancesTheRevisionOnce) {
  const std::string notebook = create("Old");
  // The arguments are kept to be sent again word for word. By then the notebook is at revision 2
  // while they still expect 1, so the replay must be found before the revision is checked, or it
  // would end in revision_conflict.
  const json::Value args = envelope("rename-1", notebook, 1, {{"title", "New"}});
  auto answer = store().apply_full("rename_notebook", args);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  EXPECT_EQ((*answer)["kind"], "notebookMutation");
  EXPECT_EQ((*answer)["version"], 1);
  EXPECT_EQ((*answer)["commandId"], "rename-1");
  EXPECT_EQ((*answer)["baseRevision"], 1);
  EXPECT_EQ((*answer)["notebook"]["revision"], 2);
  EXPECT_EQ((*answer)["notebook"]["title"], "New");
  // Changed, without an undoable action.
  EXPECT_EQ((*answer)["changes"].size(), 1U);
  EXPECT_TRUE((*answer)["changes"]["editing"]["headActionId"].is_null());
  // A rename moves the revision but writes no action, so the revision count and the action count
  // need not agree.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebook_actions"), 0);

  auto again = store().apply_full("rename_notebook", args);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::write(*answer), json::write(*again));
  EXPECT_EQ(revision(notebook), 2U);
}

TEST_F(StoreCommands, RenameToTheSameTitleIsANoOpThatIsStillRecorded) {
  const std::string notebook = create("Same");
  // Taken before the command, to show below that a no-op leaves the time of change alone as well.
  const std::string updated = text("SELECT updated_at FROM notebooks WHERE id=?1", notebook);
  // The blanks are trimmed first, so " Same " equals the stored title and nothing is left to
  // change.
  const json::Value args = envelope("same-1", notebook, 1, {{"title", " Same "}});
  auto answer = store().apply_full("rename_notebook", args);
  ASSERT_TRUE(answer.has_value());
  // An empty changes object is how an answer says that nothing changed; the revision stays at 1
  // with it.
  EXPECT_EQ((*answer)["changes"], json::Value::object());
  EXPECT_EQ((*answer)["notebook"]["revision"], 1);
  EXPECT_EQ(revision(notebook), 1U);
  EXPECT_EQ(text("SELECT updated_at FROM notebooks WHERE id=?1", notebook), updated);
  // The row is needed even for a no-op: without it a resend would be run as a new command, and by
  // then another edit might have moved the revision.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM commands WHERE id='same-1'"), 1);
  auto again = store().apply_full("rename_notebook", args);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::write(*answer), json::write(*again));
}

TEST_F(StoreCommands, ReplayRefusesTheSameIdentifierWithOtherContent) {
  const std::string notebook = create();
  const std::string other = create();
  ASSERT_TRUE(store().apply_full("rename_notebook", envelope("c-1", notebook, 1, {{"title", "A"}})).has_value());
  // Taken after the accepted rename, so it holds three rows: two creates and the rename. None of
  // the refusals below may add to it.
  const std::int64_t stored = command_rows();
  // Each case departs from the stored command in one thing: the title, the notebook, the expected
  // revision, the kind, or an extra payload member. The second shows that an identifier is unique
  // over the whole store, not per notebook. The third expects revision 2, which is current by
  // then, so only the used identifier stands in its way.
  const std::pair<const char*, json::Value> cases[] = {
      {"rename_notebook", envelope("c-1", notebook, 1, {{"title", "B"}})},
      {"rename_notebook", envelope("c-1", other, 1, {{"title", "A"}})},
      {"rename_notebook", envelope("c-1", notebook, 2, {{"title", "A"}})},
      {"save_question_draft", envelope("c-1", notebook, 1, {{"title", "A"}})},
      {"rename_notebook", parse(R"({"commandId":"c-1","expectedRevision":1,"notebookId":")" + notebook +
                                R"(","payload":{"title":"A","n":1.0}})")},
  };
  for (const auto& [kind, args] : cases) {
    expect_failure(store().apply_full(kind, args), "command_conflict",
                   "This command identity has already been used for different content.");
  }
  EXPECT_EQ(command_rows(), stored);
  EXPECT_EQ(revision(notebook), 2U);
  // Members in another order are the same content.
  auto reordered = store().apply_full(
      "rename_notebook",
      parse(R"({"payload":{"title":"A"},"notebookId":")" + notebook + R"(","expectedRevision":1,"commandId":"c-1"})"));
  EXPECT_TRUE(reordered.has_value());
}

TEST_F(StoreCommands, CommandIdentifierRule) {
  const std::string notebook = create();
  // Up to 128 characters; letters, digits, hyphen and underscore pass, while a dot, a blank and
  // the empty text do not.
  const std::pair<std::string, bool> cases[] = {
      {std::string(128, 'x'), true}, {"A-b_9", true},   {std::string(129, 'x'), false},
      {"", false},                   {"a.b", false},    {"a b", false},
  };
  for (const auto& [id, accepted] : cases) {
    // The title is the identifier plus one letter, at most 130 characters and never empty. It
    // stays within the title limit, so only the identifier can cause a refusal, and each accepted
    // case is a real change.
    auto answer = store().apply_full("rename_notebook", envelope(id, notebook, revision(notebook), {{"title", id + "t"}}));
    if (accepted) {
      EXPECT_TRUE(answer.has_value()) << id;
    } else {
      expect_failure(answer, "invalid_request", "The record identifier is invalid.");
    }
  }
  json::Value missing = envelope("x", notebook, revision(notebook), {{"title", "t"}});
  missing.erase("commandId");
  expect_failure(store().apply_full("rename_notebook", missing), "invalid_request", "Missing commandId.");
  // An identifier that is not text is treated as an absent one, hence the same message and not the
  // one about an invalid identifier.
  missing["commandId"] = 7;
  expect_failure(store().apply_full("rename_notebook", missing), "invalid_request", "Missing commandId.");
}

TEST_F(StoreCommands, StaleRevisionIsRefused) {
  const std::string notebook = create();
  // Moves the notebook to revision 2, so that the loop can try one behind it, one ahead of it and
  // zero.
  ok("rename_notebook", notebook, {{"title", "Two"}});
  // Revision 3 is refused like 1 and 0: the expected revision must equal the stored one, and being
  // newer does not help.
  for (std::uint64_t stale : {1U, 3U, 0U}) {
    expect_failure(send("rename_notebook", notebook, {{"title", "Three"}}, stale), "revision_conflict",
                   "The notebook changed. Reload its saved state before applying this edit.");
  }
  EXPECT_EQ(revision(notebook), 2U);
}

TEST_F(StoreCommands, RevisionLimit) {
  const std::string notebook = create();
  // The largest signed 64-bit integer, which is also the largest an SQLite integer column holds.
  // The command expects the same number, so it passes the revision check and is stopped only
  // because no next revision exists.
  run("UPDATE notebooks SET revision=9223372036854775807 WHERE id=?1", notebook);
  expect_failure(send("rename_notebook", notebook, {{"title", "x"}}, 9223372036854775807ULL), "invalid_request",
                 "Notebook revision limit reached.");
}

TEST_F(StoreCommands, EnvelopeAndNotebookAreChecked) {
  const std::string notebook = create();
  // Left without its closing brace, so that the first case can append one more member before
  // closing it.
  const std::string body = R"(,"notebookId":")" + notebook + R"(","expectedRevision":1,"payload":{"title":"x"})";
  // In turn: an extra member, a revision written as 1.0, a missing payload, a notebook identifier
  // with a blank, and a well-formed identifier that no notebook has. The first three are faults of
  // form and answer invalid_data; the last two get past the form and fail on the notebook.
  const std::pair<std::string, std::pair<const char*, const char*>> cases[] = {
      {R"({"commandId":"e1")" + body + R"(,"kind":"rename_notebook"})",
       {"invalid_data", "The notebook command or stored record is invalid."}},
      {R"({"commandId":"e2","notebookId":")" + notebook + R"(","expectedRevision":1.0,"payload":{}})",
       {"invalid_data", "The notebook command or stored record is invalid."}},
      {R"({"commandId":"e3","notebookId":")" + notebook + R"(","expectedRevision":1})",
       {"invalid_data", "The notebook command or stored record is invalid."}},
      {R"({"commandId":"e4","notebookId":"no such","expectedRevision":1,"payload":{}})",
       {"invalid_request", "The record identifier is invalid."}},
      {R"({"commandId":"e5","notebookId":"nobody","expectedRevision":1,"payload":{}})",
       {"not_found", "This notebook is unavailable."}},
  };
  for (const auto& [args, failure] : cases) {
    expect_failure(store().apply_full("rename_notebook", parse(args)), failure.first, failure.second);
  }
  // Only the create is recorded. A refused command stores no row, so its identifier remains
  // unused.
  EXPECT_EQ(command_rows(), 1);
  // The four members by position are the same envelope: the command applies,
  // and replays by its identifier in either form.
  json::Value positional = json::Value::array({"e6", notebook, 1, {{"title", "By position"}}});
  auto applied = store().apply_full("rename_notebook", positional);
  ASSERT_TRUE(applied.has_value()) << applied.error().code << " " << applied.error().message;
  EXPECT_EQ((*applied)["notebook"]["title"], "By position");
  EXPECT_EQ(revision(notebook), 2U);
  // Sent again with the expected revision 1 although the notebook is at 2 now, so the stored
  // answer has to be found first.
  auto again = store().apply_full("rename_notebook", positional);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(json::equal(*again, *applied));
  auto as_object = store().apply_full("rename_notebook", envelope("e6", notebook, 1, {{"title", "By position"}}));
  ASSERT_TRUE(as_object.has_value());
  EXPECT_TRUE(json::equal(*as_object, *applied));
  EXPECT_EQ(revision(notebook), 2U);
  // Any other length is no envelope.
  expect_failure(store().apply_full("rename_notebook", json::Value::array({"e7", notebook, 2})), "invalid_request",
                 "Missing commandId.");
  // The create and "e6" are the two rows; neither the replays nor the refused "e7" added one.
  EXPECT_EQ(command_rows(), 2);
}

TEST_F(StoreCommands, UnknownAndUnbuiltKindsAnswerUnknownCommand) {
  const std::string notebook = create();
  // A near miss, a bare prefix and the empty text: a kind must match in full, and the refusal is
  // an ordinary answer.
  for (const char* kind : {"rename_notebooc", "rename", ""}) {
    expect_failure(send(kind, notebook, json::Value::object()), "unknown_command",
                   "This notebook command is unavailable.");
  }
  // Trials are admitted now; a payload without its request is refused whole.
  expect_failure(send("start_probability_trials", notebook, json::Value::object()), "invalid_request",
                 "Missing requestId.");
  EXPECT_EQ(command_rows(), 1);
  EXPECT_EQ(revision(notebook), 1U);
}

TEST_F(StoreCommands, ANotebookWithADocumentTakesNoExpressionCommands) {
  const std::string notebook = create();
  // No command here makes a document, so the row is written directly. It has no items and no
  // parent, and becomes the notebook's current document only through the head row inserted next.
  run("INSERT INTO math_documents VALUES('doc-1',?1,json_object('id','doc-1','notebookId',?1,'parentId',NULL,"
      "'reviewBatchId',NULL,'items',json('[]'),'workingStepIds',json('[]')))",
      notebook);
  run("INSERT INTO math_document_heads VALUES(?1,'doc-1')", notebook);
  // The payload is empty for all five kinds and the answer is still about the document, so having
  // a document is enough to refuse them, whatever else the payload lacks.
  for (const char* kind : {"accept_expression", "restore_revision", "set_domain", "set_parameter", "set_evaluation_argument"}) {
    expect_failure(send(kind, notebook, json::Value::object()), "item_context_required",
                   "Use the selected mathematical item's review and context controls.");
  }
  // Other kinds go on as before; ink brings the document along, which with no
  // lines to follow stays the current one.
  EXPECT_TRUE(send("rename_notebook", notebook, {{"title", "With a document"}}).has_value());
  EXPECT_TRUE(send("apply_ink_edit", notebook, ink(stroke("s"), {"s"})).has_value());
  EXPECT_EQ(integer("SELECT COUNT(*) FROM strokes"), 1);
  // The head still names the same document: an ink edit does not write a new version of a document
  // that has no items.
  EXPECT_EQ(text("SELECT document_id FROM math_document_heads WHERE notebook_id=?1", notebook), "doc-1");
}

// ---- ink ----------------------------------------------------------------------

TEST_F(StoreCommands, AddingAStrokeRecordsAnActionAndAReceipt) {
  const std::string notebook = create();
  // The surface is larger than the 300 by 280 of a new page in both directions, so the extent in
  // the answer must grow to 1200 by 900.
  const json::Value args = envelope("ink-1", notebook, 1, ink(stroke("s-1", 5, 1200, 900), {"s-1"}));
  auto answer = store().apply_full("apply_ink_edit", args);
  ASSERT_TRUE(answer.has_value()) << answer.error().message;
  const json::Value& changes = (*answer)["changes"];
  EXPECT_EQ(changes["source"]["revision"]["activeStrokeIds"], json::Value::array({"s-1"}));
  ASSERT_EQ(changes["source"]["addedStrokes"].size(), 1U);
  EXPECT_EQ(changes["source"]["addedStrokes"][0]["id"], "s-1");
  EXPECT_TRUE(changes["source"]["candidate"].is_null());
  EXPECT_TRUE(changes["source"]["recognition"]["currentSourceAttempt"].is_null());
  EXPECT_EQ(changes["paperExtent"]["width"], 1200.0);
  EXPECT_EQ(changes["paperExtent"]["height"], 900.0);
  EXPECT_EQ(changes["editing"]["undo"]["kind"], "stroke");
  EXPECT_EQ((*answer)["notebook"]["revision"], 2);
  // An action carries the revision that its command produced as its ordinal. The notebook was
  // created at 1, so its first action has ordinal 2.
  EXPECT_EQ(integer("SELECT ordinal FROM notebook_actions"), 2);

  // The receipt keeps identifiers; the replay reads the records back.
  const json::Value receipt = parse(text("SELECT result FROM commands WHERE id='ink-1'"));
  EXPECT_EQ(receipt["_receiptVersion"], 2);
  EXPECT_FALSE(receipt["changes"]["source"].contains("addedStrokes"));
  EXPECT_EQ(receipt["changes"]["source"]["_strokeIds"], json::Value::array({"s-1"}));
  // Nothing kept in memory outlives this, so the replay has to rebuild the full answer from the
  // receipt and the stroke row.
  reopen();
  auto again = store().apply_full("apply_ink_edit", args);
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(json::write(*answer), json::write(*again));
}

TEST_F(StoreCommands, TwoActionsChainTheirParents) {
  const std::string notebook = create();
  ok("apply_ink_edit", notebook, ink(stroke("a"), {"a"}));
  ok("apply_ink_edit", notebook, ink(stroke("b"), {"a", "b"}));
  // The ordinals pick the actions apart: the first edit led to revision 2 and the second to
  // revision 3.
  const std::string first = text("SELECT id FROM notebook_actions WHERE ordinal=2");
  EXPECT_EQ(text("SELECT parent_id FROM notebook_actions WHERE ordinal=3"), first);
  // The editing head names the latest action, and from there the parent links lead back through
  // the earlier ones.
  EXPECT_EQ(text("SELECT head_id FROM editing_heads WHERE notebook_id=?1", notebook),
            text("SELECT id FROM notebook_actions WHERE ordinal=3"));
  const json::Value action = parse(text("SELECT data FROM notebook_actions WHERE ordinal=3"));
  // The parent is kept twice, in the column and inside the JSON, and both must name the same
  // action.
  EXPECT_EQ(action["parentActionId"], first);
  EXPECT_EQ(action["kind"], "stroke");
  // Adding ink leaves the draft alone; the wiping test further down shows an edit that sets this
  // to true.
  EXPECT_EQ(action["draftChanged"], false);
  EXPECT_NE(action["before"]["sourceRevisionId"], action["after"]["sourceRevisionId"]);
  EXPECT_EQ(action["createdAt"].get<std::string>().size(), 24U);
}

TEST_F(StoreCommands, TheSameStrokeSentTwiceIsStoredOnce) {
  const std::string notebook = create();
  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  // Takes the stroke off the page but not out of the table. Stroke rows outlast an erase, which is
  // why sending it again below finds it already stored.
  ok("apply_ink_edit", notebook, ink(std::nullopt, {}));
  auto answer = ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  EXPECT_EQ(integer("SELECT COUNT(*) FROM strokes"), 1);
  // Back on the page, though not newly written.
  EXPECT_EQ(answer["changes"]["source"]["addedStrokes"].size(), 1U);
  // The undo step is a "stroke" and not an "erase", although no row was written: what counts is
  // that a stroke came onto the page.
  EXPECT_EQ(answer["changes"]["editing"]["undo"]["kind"], "stroke");
}

TEST_F(StoreCommands, AChangedStrokeIsImmutable) {
  const std::string notebook = create();
  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  json::Value changed = stroke("s");
  // The pressure goes from 0.5 to 0.75, still a valid stroke, so the only thing wrong with it is
  // that it differs from the stored one.
  changed["samples"][1]["pressure"] = 0.75;
  expect_failure(send("apply_ink_edit", notebook, ink(changed, {"s"})), "immutable_stroke",
                 "Original ink samples cannot be overwritten.");
  // Same samples, but a surface width of 801 instead of 800: the surface belongs to what may not
  // change, too.
  json::Value resized = stroke("s", 3, 801);
  expect_failure(send("apply_ink_edit", notebook, ink(resized, {"s"})), "immutable_stroke",
                 "Original ink samples cannot be overwritten.");
  EXPECT_EQ(revision(notebook), 2U);
}

TEST_F(StoreCommands, AnUnchangedInkEditKeepsTheRevision) {
  const std::string notebook = create();
  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  // The page already shows exactly this list and no stroke is sent, so the edit is a no-op. The
  // one action counted below belongs to the edit before it.
  auto answer = ok("apply_ink_edit", notebook, ink(std::nullopt, {"s"}));
  EXPECT_EQ(answer["changes"], json::Value::object());
  EXPECT_EQ(revision(notebook), 2U);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebook_actions"), 1);
}

TEST_F(StoreCommands, ActiveStrokeChecks) {
  const std::string notebook = create();
  const std::string other = create();
  // Gives the other notebook a stroke of its own. An identifier that exists in the store but
  // belongs elsewhere is refused below with the same message as one that exists nowhere.
  ok("apply_ink_edit", other, ink(stroke("theirs"), {"theirs"}));
  ok("apply_ink_edit", notebook, ink(stroke("mine"), {"mine"}));
  // An absent list and a null one are both answered as missing, while text in place of the list is
  // a fault of form and answers invalid_data.
  json::Value no_list = json::Value::object();
  expect_failure(send("apply_ink_edit", notebook, no_list), "invalid_request", "An ink edit needs its active strokes.");
  expect_failure(send("apply_ink_edit", notebook, {{"activeStrokeIds", nullptr}}), "invalid_request",
                 "An ink edit needs its active strokes.");
  expect_failure(send("apply_ink_edit", notebook, {{"activeStrokeIds", "mine"}}), "invalid_data",
                 "The notebook command or stored record is invalid.");
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {"mine", "mine"})), "invalid_request",
                 "A stroke can only appear once.");
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {"theirs"})), "invalid_request",
                 "An active stroke does not belong to this notebook.");
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {"bad id"})), "invalid_request",
                 "The record identifier is invalid.");
  // The first fault in the order of the list is the one reported.
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {"mine", "mine", "bad id"})), "invalid_request",
                 "A stroke can only appear once.");
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {"bad id", "mine", "mine"})), "invalid_request",
                 "The record identifier is invalid.");
  // "ghost" is reported although the list also holds a repeat further on. Each entry is thus
  // judged in full before the next; separate passes over the list, one per rule, would have found
  // the repeat first.
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {"ghost", "mine", "mine"})), "invalid_request",
                 "An active stroke does not belong to this notebook.");
  // Still the revision that the stroke "mine" led to: none of the refusals moved it.
  EXPECT_EQ(revision(notebook), 2U);
  // A member the record does not know refuses the stroke; it is not dropped in silence.
  json::Value extra = stroke("x");
  extra["colour"] = "red";
  expect_failure(send("apply_ink_edit", notebook, ink(extra, {"x"})), "invalid_data",
                 "The notebook command or stored record is invalid.");
}

// The pen-stroke checks, in their order, through the command.
TEST_F(StoreCommands, StrokeChecks) {
  const std::string notebook = create();
  const std::string surface = "This pen stroke has invalid surface dimensions or samples.";
  const std::string samples = "The pen stroke contains invalid samples.";
  const std::string identifier = "The record identifier is invalid.";
  // One departure from a valid stroke. The change works on the JSON, so each case goes through
  // reading, checking and storing like a stroke sent by the page.
  struct Case {
    const char* name;
    std::function<void(json::Value&)> change;
    std::string message;  // empty: accepted
  };
  // Sets one member of one sample. The base stroke has samples 0 to 2 at 0, 8 and 16 ms, with
  // pressure 0.5, on an 800 by 600 surface.
  const auto sample = [](json::Value& s, int i, const char* key, json::Value v) { s["samples"][i][key] = std::move(v); };
  // Limits are inclusive: a side of 10000, a point at (800, 600), a pressure of 1 and a time of 24
  // * 60 * 60 * 1000 = 86400000 ms all pass. Times may repeat but not fall: sample 1 at 0 ms
  // equals sample 0 and passes, sample 2 at 1 ms lies before the 8 ms of sample 1 and fails. An
  // empty sample list gets the surface message. The last case breaks two rules and must report the
  // identifier, which is checked first.
  const std::vector<Case> cases = {
      {"valid", [](json::Value&) {}, ""},
      {"surface at the limit", [](json::Value& s) { s["surface"] = {{"width", 10000.0}, {"height", 10000.0}}; }, ""},
      {"wider than the limit", [](json::Value& s) { s["surface"]["width"] = 10000.5; }, surface},
      {"higher than the limit", [](json::Value& s) { s["surface"]["height"] = 10000.5; }, surface},
      {"zero width", [](json::Value& s) { s["surface"]["width"] = 0.0; }, surface},
      {"negative height", [](json::Value& s) { s["surface"]["height"] = -1.0; }, surface},
      {"Pen", [](json::Value& s) { s["pointerType"] = "Pen"; }, surface},
      {"stylus", [](json::Value& s) { s["pointerType"] = "stylus"; }, surface},
      {"mouse", [](json::Value& s) { s["pointerType"] = "mouse"; }, ""},
      {"touch", [](json::Value& s) { s["pointerType"] = "touch"; }, ""},
      {"no samples", [](json::Value& s) { s["samples"] = json::Value::array(); }, surface},
      {"on the right and bottom edges",
       [&](json::Value& s) { sample(s, 2, "x", 800.0), sample(s, 2, "y", 600.0); }, ""},
      {"negative zero", [&](json::Value& s) { sample(s, 0, "x", -0.0); }, ""},
      {"beyond the right edge", [&](json::Value& s) { sample(s, 1, "x", 800.5); }, samples},
      {"negative y", [&](json::Value& s) { sample(s, 1, "y", -0.5); }, samples},
      {"same time twice", [&](json::Value& s) { sample(s, 1, "elapsedMs", 0.0); }, ""},
      {"time going back", [&](json::Value& s) { sample(s, 2, "elapsedMs", 1.0); }, samples},
      {"negative first time", [&](json::Value& s) { sample(s, 0, "elapsedMs", -1.0); }, samples},
      {"one day", [&](json::Value& s) { sample(s, 2, "elapsedMs", 86400000.0); }, ""},
      {"more than a day", [&](json::Value& s) { sample(s, 2, "elapsedMs", 86400001.0); }, samples},
      {"pressure 0 and 1", [&](json::Value& s) { sample(s, 0, "pressure", 0.0), sample(s, 1, "pressure", 1.0); }, ""},
      {"pressure above 1", [&](json::Value& s) { sample(s, 1, "pressure", 1.0000001); }, samples},
      {"bad identifier and bad samples",
       [&](json::Value& s) { s["id"] = "a.b", sample(s, 1, "pressure", 2.0); }, identifier},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new identifier for each case; with a shared one, every case after the first accepted
    // stroke would fail as an attempt to overwrite it.
    json::Value s = stroke("s" + std::to_string(n++));
    c.change(s);
    // Read after the change, because the last case replaces the identifier and the active list has
    // to name the same one.
    const std::string id = s["id"].get<std::string>();
    auto answer = send("apply_ink_edit", notebook, ink(s, {id}));
    if (c.message.empty()) {
      EXPECT_TRUE(answer.has_value()) << c.name << ": " << (answer ? "" : answer.error().message);
    } else {
      expect_failure(answer, "invalid_request", c.message);
      // A refused stroke leaves no row, so its identifier stays free.
      EXPECT_EQ(integer("SELECT COUNT(*) FROM strokes WHERE id=?1", id), 0) << c.name;
    }
  }
}

TEST(StoreStrokes, SampleCountLimit) {
  model::Stroke stroke{"s", {800, 600}, "touch", {}};
  // All 100000 samples are equal. That is valid, since neither a repeated time nor a repeated
  // point is a fault, and it leaves the count as the only thing under test.
  stroke.samples.assign(100000, model::Sample{1, 1, 5, 0.5});
  EXPECT_TRUE(validate_stroke(stroke).has_value());
  // Sample 100001 crosses the limit. Too many samples and none at all, tried below, are both
  // refused by the rule that also covers the surface.
  stroke.samples.push_back(model::Sample{1, 1, 5, 0.5});
  auto refused = validate_stroke(stroke);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "invalid_request");
  EXPECT_EQ(refused.error().message, "This pen stroke has invalid surface dimensions or samples.");
  stroke.samples.clear();
  EXPECT_FALSE(validate_stroke(stroke).has_value());
}

// Numbers JSON cannot carry reach the checks only from within the program.
TEST(StoreStrokes, NonFiniteNumbersAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const model::Stroke valid{"s", {800, 600}, "pen", {model::Sample{1, 1, 5, 0.5}}};
  const std::string surface = "This pen stroke has invalid surface dimensions or samples.";
  const std::string samples = "The pen stroke contains invalid samples.";
  // Comparisons with NaN are false, so a test such as "below 0 or above the width" would let it
  // through; these cases hold the checks to refusing it outright. A bad surface and a bad sample
  // keep their separate messages, as they do for finite numbers.
  const std::pair<std::function<void(model::Stroke&)>, std::string> cases[] = {
      {[&](model::Stroke& s) { s.surface.width = inf; }, surface},
      {[&](model::Stroke& s) { s.surface.height = nan; }, surface},
      {[&](model::Stroke& s) { s.surface.width = -inf; }, surface},
      {[&](model::Stroke& s) { s.samples[0].x = nan; }, samples},
      {[&](model::Stroke& s) { s.samples[0].y = inf; }, samples},
      {[&](model::Stroke& s) { s.samples[0].elapsed_ms = nan; }, samples},
      {[&](model::Stroke& s) { s.samples[0].pressure = nan; }, samples},
  };
  for (const auto& [change, message] : cases) {
    // A fresh copy for each case, so that one change does not carry over into the next and blur
    // which of them was refused.
    model::Stroke stroke = valid;
    change(stroke);
    auto refused = validate_stroke(stroke);
    ASSERT_FALSE(refused.has_value()) << message;
    EXPECT_EQ(refused.error().message, message);
  }
  // The unchanged stroke passes, so each refusal above came from the one number that was changed.
  EXPECT_TRUE(validate_stroke(valid).has_value());
}

// A stroke sent with whole numbers as integers is kept and answered in the
// record's own form, with floating-point numbers.
TEST_F(StoreCommands, IntegerNumbersInAStrokeAreKeptAsTheRecordWritesThem) {
  const std::string notebook = create();
  // Whole and fractional numbers are mixed on purpose: width, x, elapsedMs and pressure come as
  // integers, while height and y are already floating-point.
  const json::Value sent = parse(R"({"id":"w","surface":{"width":800,"height":600.0},"pointerType":"pen",
                                    "samples":[{"x":1,"y":2.5,"elapsedMs":0,"pressure":1}]})");
  auto answer = ok("apply_ink_edit", notebook, ink(sent, {"w"}));
  const json::Value& added = answer["changes"]["source"]["addedStrokes"][0];
  EXPECT_TRUE(added["surface"]["width"].is_number_float());
  EXPECT_TRUE(added["samples"][0]["x"].is_number_float());
  // The answer must match the stored row in its text, not just in value, so that a first answer
  // and one read back from the row cannot differ.
  EXPECT_EQ(json::write(added), json::write(parse(text("SELECT data FROM strokes WHERE id='w'"))));
  // Pins the exact text of a stored stroke: the order of the members, and 800.0 where 800 was
  // sent. A change in how records are written shows up here first.
  EXPECT_EQ(text("SELECT data FROM strokes WHERE id='w'"),
            R"({"id":"w","surface":{"width":800.0,"height":600.0},"pointerType":"pen",)"
            R"("samples":[{"x":1.0,"y":2.5,"elapsedMs":0.0,"pressure":1.0}]})");
}

TEST_F(StoreCommands, ALongStrokeRoundTrips) {
  // The last sample lies at 8 * 9999 = 79992 ms, far below the limit of one day, and the positions
  // wrap around within the surface, so the length alone is what makes this stroke special.
  const json::Value args = envelope("long", create(), 1, ink(stroke("long", 10000), {"long"}));
  auto answer = store().apply_full("apply_ink_edit", args);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ((*answer)["changes"]["source"]["addedStrokes"][0]["samples"].size(), 10000U);
  auto again = store().apply_full("apply_ink_edit", args);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::write(*answer), json::write(*again));
}

// A failure after the arm has written rows leaves none of them.
TEST_F(StoreCommands, AFailingCommandLeavesNoRowBehind) {
  const std::string notebook = create();
  // Width and height are joined into one text, so a single comparison covers both.
  const std::string extent = text("SELECT width||'x'||height FROM paper_extents WHERE notebook_id=?1", notebook);
  const std::int64_t sources = integer("SELECT COUNT(*) FROM sources");
  // The stroke "new" is valid, and its 5000 by 5000 surface would enlarge the page. "ghost" then
  // fails the membership check, so the stroke row, the extent and the source must all be as they
  // were.
  const json::Value failing = envelope("fail-1", notebook, 1, ink(stroke("new", 3, 5000, 5000), {"new", "ghost"}));
  expect_failure(store().apply_full("apply_ink_edit", failing), "invalid_request",
                 "An active stroke does not belong to this notebook.");
  EXPECT_EQ(integer("SELECT COUNT(*) FROM strokes"), 0);
  EXPECT_EQ(text("SELECT width||'x'||height FROM paper_extents WHERE notebook_id=?1", notebook), extent);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM sources"), sources);
  // The failed command is not recorded either. Had it been, the corrected resend below would be
  // refused for using the identifier with other content.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM commands WHERE id='fail-1'"), 0);
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebook_actions"), 0);
  EXPECT_EQ(revision(notebook), 1U);

  // The same identifier may be sent again, with the mistake mended.
  auto mended = store().apply_full("apply_ink_edit", envelope("fail-1", notebook, 1, ink(stroke("new"), {"new"})));
  EXPECT_TRUE(mended.has_value());

  // A failure late in an arm, after it wrote a new source: a wipe that meets an
  // unreadable origin of the current mathematics.
  run("INSERT INTO mathematics VALUES('m-bad',?1,'{}',2)", notebook);
  run("INSERT INTO math_input_origins VALUES('m-bad',?1,'not json')", notebook);
  run("UPDATE notebooks SET current_math_id='m-bad' WHERE id=?1", notebook);
  // The source and the source count are taken after the set-up and right before the failing wipe,
  // so that any difference below could only come from the wipe.
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook);
  const std::int64_t all_sources = integer("SELECT COUNT(*) FROM sources");
  expect_failure(send("apply_ink_edit", notebook, ink(std::nullopt, {})), "invalid_data",
                 "The notebook command or stored record is invalid.");
  EXPECT_EQ(integer("SELECT COUNT(*) FROM sources"), all_sources);
  EXPECT_EQ(text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook), source);
  // The one action is that of the mended edit, and the two command rows below are the create and
  // "fail-1"; the failed wipe added neither.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebook_actions"), 1);
  EXPECT_EQ(command_rows(), 2);
  EXPECT_EQ(revision(notebook), 2U);
}

// The store keeps the current source of a notebook in memory between
// commands. A command that fails after its arm wrote a new source, or one that
// moves the source some other way, must leave the next ink edit building on
// the source that is stored.
TEST_F(StoreCommands, AnInkEditBuildsOnTheStoredSourceAfterAFailureOrAClear) {
  const std::string notebook = create();
  ok("apply_ink_edit", notebook, ink(stroke("a"), {"a"}));
  // Asks the database each time. An answer could repeat what is held in memory, which is the very
  // thing being tested.
  const auto current_source = [&] { return text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook); };
  const std::string stored = current_source();

  // An unreadable pending recognition fails the receipt, after the arm wrote.
  run("INSERT INTO requests VALUES('r-bad',?1,'recognition',?2,NULL,NULL,'pending','not json')", {notebook, stored});
  expect_failure(send("apply_ink_edit", notebook, ink(stroke("b"), {"a", "b"})), "invalid_data",
                 "The notebook command or stored record is invalid.");
  EXPECT_EQ(current_source(), stored);
  // The bad row has to go, or it could make the next ink edit fail as well.
  run("DELETE FROM requests WHERE id='r-bad'");

  // Compares four things: the parent the new source names, its active strokes, the notebook's
  // pointer to it, and the stored row against the answer. A source built on a stale copy would
  // give itself away by its parentId.
  const auto expect_built_on = [&](const json::Value& answer, const std::string& parent,
                                   const std::vector<std::string>& active) {
    const json::Value& revision = answer["changes"]["source"]["revision"];
    EXPECT_EQ(revision["parentId"], parent);
    EXPECT_EQ(revision["activeStrokeIds"], json::Value(active));
    EXPECT_EQ(revision["id"], current_source());
    EXPECT_EQ(parse(text("SELECT data FROM sources WHERE id=?1", revision["id"].get<std::string>())), revision);
  };
  // The parent must be the source from before the failed edit. That edit's own source was rolled
  // back, so a copy of it left in memory would make this one the child of a row that does not
  // exist.
  expect_built_on(ok("apply_ink_edit", notebook, ink(stroke("c"), {"a", "c"})), stored, {"a", "c"});

  ok("clear_thought", notebook, json::Value::object());
  // clear_thought writes an empty source of its own, and the next edit has to name that one as its
  // parent, not the source with "a" and "c".
  const std::string cleared = current_source();
  const json::Value after_clear = ok("apply_ink_edit", notebook, ink(std::nullopt, {"a"}));
  expect_built_on(after_clear, cleared, {"a"});
  // "a" was stored long before, yet it counts as added, because the page it returns to was empty.
  EXPECT_EQ(after_clear["changes"]["source"]["addedStrokes"].size(), 1U);
}

// Erasing every stroke of a page takes along what was read from its ink.
TEST_F(StoreCommands, WipingThePageClearsInkMathematicsAndDraft) {
  const std::string notebook = create();
  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook);
  // Recognition does not run here, so its result is written by hand: a valid candidate read from
  // the current source. Adopting it in the next step gives the draft an ink origin.
  run("INSERT INTO candidates VALUES('cand',?1,?2,?3,1)",
      {notebook, source, R"({"id":"cand","sourceRevisionId":")" + source + R"(","latex":"x+1","status":"valid","error":null})"});
  ok("save_expression_draft", notebook, {{"expression", "x+1"}, {"intent", "adopt-candidate"}, {"candidateId", "cand"}});
  // Accepted mathematics built from that candidate. Together with the ink origin and the
  // notebook's pointer set below, the page now has strokes, a reading, a draft and mathematics
  // that all go back to the same ink.
  run("INSERT INTO mathematics VALUES('m1',?1,?2,3)",
      {notebook, R"({"id":"m1","parentId":null,"candidateId":"cand","expression":"x+1","acceptedInput":null,"inputProfile":null,"evaluationArgument":null,"parameter":{"numerator":"1","denominator":"1"},"domain":"real","reason":"accept_expression"})"});
  run("INSERT INTO math_input_origins VALUES('m1',?1,?2)",
      {notebook, R"({"kind":"ink","sourceRevisionId":")" + source + R"(","candidateId":"cand","corrected":false})"});
  run("UPDATE notebooks SET current_math_id='m1' WHERE id=?1", notebook);

  // The payload speaks only of strokes. Draft and mathematics are cleared as a consequence, in the
  // same command and under one action.
  auto answer = ok("apply_ink_edit", notebook, ink(std::nullopt, {}));
  const json::Value& changes = answer["changes"];
  EXPECT_EQ(changes["editing"]["undo"]["kind"], "erase");
  EXPECT_TRUE(changes["mathematics"]["revision"].is_null());
  EXPECT_TRUE(changes["mathematics"]["origin"].is_null());
  EXPECT_EQ(changes["draft"]["text"], "");
  EXPECT_EQ(changes["draft"]["origin"]["kind"], "typed");
  EXPECT_EQ(changes["source"]["revision"]["activeStrokeIds"], json::Value::array());
  // COALESCE turns the null pointer into a word, because text() reads the column as a string.
  EXPECT_EQ(text("SELECT COALESCE(current_math_id,'none') FROM notebooks WHERE id=?1", notebook), "none");
  EXPECT_EQ(text("SELECT expression FROM drafts WHERE notebook_id=?1", notebook), "");
  // Picks the latest action, the wipe. It records the mathematics before and after, "m1" and null,
  // and says that the draft changed, so one record covers all that the wipe did.
  const json::Value action = parse(text("SELECT data FROM notebook_actions ORDER BY ordinal DESC LIMIT 1"));
  EXPECT_EQ(action["draftChanged"], true);
  EXPECT_EQ(action["before"]["mathRevisionId"], "m1");
  EXPECT_TRUE(action["after"]["mathRevisionId"].is_null());
}

TEST_F(StoreCommands, ClearThought) {
  const std::string notebook = create();
  // A null payload is accepted for this kind. On an empty notebook there is nothing to clear, so
  // the revision stays at 1.
  auto empty = ok("clear_thought", notebook, nullptr);
  EXPECT_EQ(empty["changes"], json::Value::object());
  EXPECT_EQ(revision(notebook), 1U);

  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  ok("save_expression_draft", notebook, {{"expression", "2x"}});
  auto cleared = ok("clear_thought", notebook, json::Value::object());
  EXPECT_EQ(cleared["changes"]["editing"]["undo"]["kind"], "clear");
  EXPECT_EQ(cleared["changes"]["source"]["revision"]["activeStrokeIds"], json::Value::array());
  EXPECT_EQ(cleared["changes"]["draft"]["text"], "");
  // There were no pages to clear, so the pages member is left out altogether, not reported as
  // empty.
  EXPECT_FALSE(cleared["changes"].contains("pages"));
  // The create gave 1, the ink 2, the draft 3 and the clear 4. The second clear finds nothing left
  // and stays at 4.
  EXPECT_EQ(revision(notebook), 4U);
  auto again = ok("clear_thought", notebook, json::Value::object());
  EXPECT_EQ(again["changes"], json::Value::object());
  EXPECT_EQ(revision(notebook), 4U);
}

TEST_F(StoreCommands, ClearThoughtEmptiesThePageState) {
  const std::string notebook = create();
  // The collection the notebook was created with; it becomes the parent of the one written by hand
  // below.
  const std::string collection = text("SELECT collection_id FROM page_collection_heads WHERE notebook_id=?1", notebook);
  // A page state as the page commands leave it: one page, selected.
  run("INSERT INTO image_assets VALUES('img',?1,'abc',?2,x'00010203')",
      {notebook, R"({"id":"img","sha256":"abc","mediaType":"image/jpeg","width":10,"height":10,"byteLength":4})"});
  run("INSERT INTO source_pages VALUES('page',?1,'2026-01-01T00:00:00.000Z')", notebook);
  run("INSERT INTO page_versions VALUES('pv',?1,'page',?2,1)",
      {notebook, R"({"id":"pv","pageId":"page","originalAssetId":"img","name":"Page 1","origin":"camera"})"});
  // The original, the preview and the thumbnail all name the same image. The view still counts 4
  // retained bytes, so an image is counted once however often it is used.
  run("INSERT INTO page_derivatives VALUES('pv',0,'preview','page-image-v1','img')");
  run("INSERT INTO page_derivatives VALUES('pv',0,'thumbnail','page-image-v1','img')");
  run("INSERT INTO page_collections VALUES('col2',?1,?2,1)",
      {notebook, R"({"id":"col2","notebookId":")" + notebook + R"(","parentId":")" + collection +
                     R"(","entries":[{"pageId":"page","pageVersionId":"pv","quarterTurns":0}]})"});
  // Moving the head makes the new collection current; the review state gets the same treatment
  // below. The notebook's own revision is untouched, so the clear can expect 1.
  run("UPDATE page_collection_heads SET collection_id='col2' WHERE notebook_id=?1", notebook);
  run("INSERT INTO page_review_state VALUES('rs2',?1,?2,1)",
      {notebook, R"({"id":"rs2","selectedPageId":"page","sourceMode":"pages","interpretationMode":"mathematics","passages":[]})"});
  run("UPDATE page_review_heads SET state_id='rs2' WHERE notebook_id=?1", notebook);

  // Reads the hand-written rows back through the store before the clear, so that a mistake in the
  // set-up fails here and is not taken for a cleared page.
  auto view = store().view(notebook, std::nullopt, std::nullopt);
  ASSERT_TRUE(view.has_value()) << view.error().message;
  ASSERT_EQ(view->pages["entries"].size(), 1U);
  EXPECT_EQ(view->pages["entries"][0]["requiresRequest"], true);
  EXPECT_EQ(view->pages["retainedBytes"], 4);

  const json::Value args = envelope("clear-pages", notebook, 1, json::Value::object());
  auto cleared = store().apply_full("clear_thought", args);
  ASSERT_TRUE(cleared.has_value()) << cleared.error().message;
  const json::Value& pages = (*cleared)["changes"]["pages"];
  EXPECT_EQ(pages["entries"], json::Value::array());
  EXPECT_TRUE(pages["review"]["selectedPageId"].is_null());
  // Clearing drops the selected page but leaves the source mode as it was.
  EXPECT_EQ(pages["review"]["sourceMode"], "pages");
  EXPECT_NE(pages["collectionId"], "col2");
  // The clear writes a new, empty collection whose parent is "col2"; it does not empty "col2"
  // itself.
  EXPECT_EQ(parse(text("SELECT data FROM page_collections WHERE id=?1", pages["collectionId"].get<std::string>()))["parentId"],
            "col2");
  const json::Value receipt = parse(text("SELECT result FROM commands WHERE id='clear-pages'"));
  // The receipt names the review state by its identifier, and the replay below must turn it back
  // into exactly the text of the first answer.
  EXPECT_TRUE(receipt["changes"]["pages"]["review"].contains("_reviewId"));
  auto again = store().apply_full("clear_thought", args);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(json::write(*cleared), json::write(*again));
}

// ---- drafts -----------------------------------------------------------------

class Drafts : public StoreCommands {
 protected:
  // GoogleTest calls only this override, so the base has to be called by hand, and first: create()
  // needs an open store.
  void SetUp() override {
    StoreCommands::SetUp();
    notebook = create();
  }
  // Goes through the current_drafts head to the version it names. The drafts table is another
  // place, holding only the current text, which the tests check separately.
  json::Value draft() { return parse(text("SELECT d.data FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=?1", notebook)); }
  std::string notebook;
};

TEST_F(Drafts, SaveWritesAVersionAndMirrorsItsText) {
  const std::string first = draft()["id"].get<std::string>();
  // The base names the draft that is current, so the save goes through and the new version takes
  // it as its parent.
  auto answer = ok("save_expression_draft", notebook, {{"expression", "x^2"}, {"baseDraftId", first}});
  EXPECT_EQ(answer["changes"]["draft"]["text"], "x^2");
  EXPECT_EQ(answer["changes"]["draft"]["parentId"], first);
  EXPECT_TRUE(answer["changes"].contains("editing"));
  EXPECT_EQ(answer["notebook"]["revision"], 2);
  EXPECT_EQ(text("SELECT expression FROM drafts WHERE notebook_id=?1", notebook), "x^2");
  // A draft version also carries the revision its command led to, here 2.
  EXPECT_EQ(integer("SELECT ordinal FROM draft_versions WHERE id=?1", answer["changes"]["draft"]["id"].get<std::string>()), 2);
  // Saving a draft moves the revision but writes no action.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM notebook_actions"), 0);

  // The same text and origin again: no version, same revision, the draft still reported.
  auto same = ok("save_expression_draft", notebook, {{"expression", "x^2"}});
  EXPECT_EQ(same["changes"].size(), 1U);
  EXPECT_EQ(same["changes"]["draft"]["id"], answer["changes"]["draft"]["id"]);
  EXPECT_EQ(revision(notebook), 2U);
  // The empty draft that came with the notebook and "x^2"; the repeated save added no third
  // version.
  EXPECT_EQ(integer("SELECT COUNT(*) FROM draft_versions"), 2);
}

TEST_F(Drafts, BaseDraftConflict) {
  const std::string first = draft()["id"].get<std::string>();
  // Sent without a base, so it is not checked against one. It replaces the draft of the create,
  // which makes the identifier kept above out of date.
  ok("save_expression_draft", notebook, {{"expression", "a"}});
  expect_failure(send("save_expression_draft", notebook, {{"expression", "b"}, {"baseDraftId", first}}), "draft_conflict",
                 "A newer draft is already saved. Keep the current text and refresh its saved version.");
  // A base that is not text is not checked.
  EXPECT_TRUE(send("save_expression_draft", notebook, {{"expression", "c"}, {"baseDraftId", 4}}).has_value());
  // The base is read at the moment of the call and names the draft "c" saved just before, so it is
  // current and the save passes.
  EXPECT_TRUE(send("save_expression_draft", notebook, {{"expression", "d"}, {"baseDraftId", draft()["id"]}}).has_value());
}

// Each letter takes two bytes in UTF-8, so 1024 of them make 2048 bytes and still pass; one more
// character of any size does not.
TEST_F(Drafts, LengthIsCountedInCharacters) {
  std::string longest;
  for (int i = 0; i < 1024; ++i) longest += "π";
  EXPECT_TRUE(send("save_expression_draft", notebook, {{"expression", longest}}).has_value());
  expect_failure(send("save_expression_draft", notebook, {{"expression", longest + "x"}}), "invalid_request",
                 "Keep this expression within 1024 characters.");
  expect_failure(send("save_expression_draft", notebook, json::Value::object()), "invalid_request", "Missing expression.");
}

TEST_F(Drafts, Intents) {
  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook);
  // The candidate is tied to the source that is current now, which is what allows adopting it
  // until the ink changes again.
  run("INSERT INTO candidates VALUES('cand',?1,?2,?3,1)",
      {notebook, source, R"({"id":"cand","sourceRevisionId":")" + source + R"(","latex":"x+1","status":"valid","error":null})"});

  // The text equals the candidate's latex, so the origin is not marked corrected. The next save
  // adopts the same candidate with "x+2" and is marked.
  auto adopted = ok("save_expression_draft", notebook, {{"expression", "x+1"}, {"intent", "adopt-candidate"}, {"candidateId", "cand"}});
  EXPECT_EQ(adopted["changes"]["draft"]["origin"],
            parse(R"({"kind":"ink","sourceRevisionId":")" + source + R"(","candidateId":"cand","corrected":false})"));
  auto corrected = ok("save_expression_draft", notebook, {{"expression", "x+2"}, {"intent", "adopt-candidate"}, {"candidateId", "cand"}});
  EXPECT_EQ(corrected["changes"]["draft"]["origin"]["corrected"], true);

  // A learner's edit keeps the ink origin and marks it corrected.
  auto edited = ok("save_expression_draft", notebook, {{"expression", "x+1"}});
  EXPECT_EQ(edited["changes"]["draft"]["origin"]["kind"], "ink");
  EXPECT_EQ(edited["changes"]["draft"]["origin"]["corrected"], true);
  // Detaching keeps the text but drops every trace of the ink from the origin, leaving only the
  // kind.
  auto detached = ok("save_expression_draft", notebook, {{"expression", "x+1"}, {"intent", "detach"}});
  EXPECT_EQ(detached["changes"]["draft"]["origin"], parse(R"({"kind":"typed"})"));

  expect_failure(send("save_expression_draft", notebook, {{"expression", "y"}, {"intent", "rewrite"}}), "invalid_request",
                 "Choose a supported draft edit intent.");
  expect_failure(send("save_expression_draft", notebook, {{"expression", "y"}, {"intent", "adopt-candidate"}, {"candidateId", "none"}}),
                 "not_found", "This record does not belong to the notebook.");
  // New ink makes the candidate belong to earlier writing.
  ok("apply_ink_edit", notebook, ink(stroke("t"), {"s", "t"}));
  expect_failure(send("save_expression_draft", notebook, {{"expression", "y"}, {"intent", "adopt-candidate"}, {"candidateId", "cand"}}),
                 "stale_candidate", "This interpretation belongs to earlier writing.");
}

TEST_F(Drafts, OriginFromAnEarlierVersionAndRecovery) {
  const std::string first = draft()["id"].get<std::string>();
  ok("save_expression_draft", notebook, {{"expression", "first"}});
  // The version with the text "first"; the variable first above is the empty draft that came with
  // the notebook.
  const std::string kept = draft()["id"].get<std::string>();
  ok("save_expression_draft", notebook, {{"expression", "second"}, {"intent", "detach"}});

  // Recovering goes forward, not back: the versions in between remain, and the old text becomes
  // the newest one.
  auto recovered = ok("recover_draft", notebook, {{"draftVersionId", kept}});
  EXPECT_EQ(recovered["changes"]["draft"]["text"], "first");
  EXPECT_NE(recovered["changes"]["draft"]["id"], kept);  // a new version with the old text
  EXPECT_EQ(text("SELECT expression FROM drafts WHERE notebook_id=?1", notebook), "first");
  // Text and origin are given apart: "third" comes from the payload, while the version named is
  // the empty, typed draft of the create.
  auto origin = ok("save_expression_draft", notebook, {{"expression", "third"}, {"originDraftVersionId", first}});
  EXPECT_EQ(origin["changes"]["draft"]["origin"]["kind"], "typed");
  expect_failure(send("recover_draft", notebook, {{"draftVersionId", "unknown"}}), "not_found",
                 "This record does not belong to the notebook.");
  expect_failure(send("recover_draft", notebook, json::Value::object()), "invalid_request", "Missing draftVersionId.");
}

TEST_F(Drafts, ALearnersEditDropsRedoFramesAndAdoptingKeepsThem) {
  ok("apply_ink_edit", notebook, ink(stroke("s"), {"s"}));
  // No condition is needed, as the one ink edit wrote the only action there is.
  const std::string action = text("SELECT id FROM notebook_actions");
  const std::string source = text("SELECT current_source_id FROM notebooks WHERE id=?1", notebook);
  run("INSERT INTO candidates VALUES('cand',?1,?2,?3,1)",
      {notebook, source, R"({"id":"cand","sourceRevisionId":")" + source + R"(","latex":"x","status":"valid","error":null})"});
  // A redo list as an undo would leave it, written by hand with one frame for the stroke action.
  const std::string frames = R"([{"actionId":")" + action + R"(","movedDraft":false,"resultingDraftId":"d"}])";
  run("UPDATE editing_heads SET redo=?1 WHERE notebook_id=?2", {frames, notebook});

  const json::Value adopt = {{"expression", "x"}, {"intent", "adopt-candidate"}, {"candidateId", "cand"}};
  // Adopting a reading changes the draft but leaves the list alone; the answer shows the frame by
  // the identifier of its action.
  auto adopted = ok("save_expression_draft", notebook, adopt);
  EXPECT_EQ(adopted["changes"]["editing"]["redo"]["id"], action);
  EXPECT_EQ(text("SELECT redo FROM editing_heads WHERE notebook_id=?1", notebook), frames);
  const std::uint64_t before = revision(notebook);
  // The same adoption again changes neither the draft nor the redo list, so the revision must not
  // move.
  ok("save_expression_draft", notebook, adopt);
  EXPECT_EQ(revision(notebook), before);

  // Also makes the draft a typed one, so that the plain save of "x" further down finds the same
  // text with the same origin.
  ok("save_expression_draft", notebook, {{"expression", "x"}, {"intent", "detach"}});
  EXPECT_EQ(text("SELECT redo FROM editing_heads WHERE notebook_id=?1", notebook), "[]");
  // The same text with the same origin writes no draft, yet dropping the redo
  // frames changes the notebook.
  run("UPDATE editing_heads SET redo=?1 WHERE notebook_id=?2", {frames, notebook});
  const std::string current = draft()["id"].get<std::string>();
  const std::uint64_t detached = revision(notebook);
  auto edited = ok("save_expression_draft", notebook, {{"expression", "x"}});
  EXPECT_EQ(edited["changes"]["draft"]["id"], current);
  EXPECT_TRUE(edited["changes"]["editing"]["redo"].is_null());
  // Exactly one step: it is the dropped frames that count as the change, since the draft
  // identifier above stayed the same.
  EXPECT_EQ(revision(notebook), detached + 1);
  EXPECT_EQ(text("SELECT redo FROM editing_heads WHERE notebook_id=?1", notebook), "[]");
}

TEST_F(Drafts, QuestionDrafts) {
  auto saved = ok("save_question_draft", notebook, {{"text", "Why?"}});
  EXPECT_EQ(saved["changes"]["questionDraft"]["text"], "Why?");
  EXPECT_EQ(revision(notebook), 2U);
  const std::string id = saved["changes"]["questionDraft"]["id"].get<std::string>();
  // No context was sent, and the stored row says "current": the default is written out, not left
  // empty.
  EXPECT_EQ(text("SELECT data FROM question_contexts WHERE draft_id=?1", id), R"({"kind":"current"})");

  // Naming the default context outright equals leaving it out, so this is no new version and the
  // revision stays at 2.
  auto same = ok("save_question_draft", notebook, {{"text", "Why?"}, {"context", {{"kind", "current"}}}});
  EXPECT_EQ(same["changes"]["questionDraft"]["id"], id);
  EXPECT_EQ(revision(notebook), 2U);

  // Questions have a limit of their own, 6000 characters against the 1024 of an expression, and
  // reach it inclusively.
  std::string longest(6000, 'q');
  EXPECT_TRUE(send("save_question_draft", notebook, {{"text", longest}}).has_value());
  expect_failure(send("save_question_draft", notebook, {{"text", longest + "?"}}), "invalid_request",
                 "Keep the question within 6000 characters.");
  // The long question saved above has replaced this version, so the base is out of date.
  expect_failure(send("save_question_draft", notebook, {{"text", "x"}, {"baseDraftId", id}}), "draft_conflict",
                 "A newer draft is already saved. Keep the current text and refresh its saved version.");
  // A kind of context nobody knows is a fault of form. The next two have a known kind but point at
  // a step and a reading that the notebook does not have, hence not_found.
  expect_failure(send("save_question_draft", notebook, {{"text", "x"}, {"context", {{"kind", "nonsense"}}}}),
                 "invalid_data", "The notebook command or stored record is invalid.");
  expect_failure(send("save_question_draft", notebook,
                      {{"text", "x"}, {"context", parse(R"({"kind":"workingStep","stepId":"s1"})")}}),
                 "not_found", "This record does not belong to the notebook.");
  // A question about passages is checked against the readings the notebook keeps.
  expect_failure(send("save_question_draft", notebook,
                      {{"text", "x"},
                       {"context", parse(R"({"kind":"sourceReading","passages":[{"pageVersionId":"p",)"
                                         R"("readingVersionId":"r","start":0,"end":1}]})")}}),
                 "not_found", "This record does not belong to the notebook.");
}

TEST_F(Drafts, SourcesAndQuestionsAsVersions) {
  ok("apply_ink_edit", notebook, ink(stroke("a"), {"a"}));
  ok("apply_ink_edit", notebook, ink(stroke("b"), {"a", "b"}));
  const std::int64_t sources = integer("SELECT COUNT(*) FROM sources");
  // The same strokes in another order are another source revision.
  auto reordered = ok("apply_ink_edit", notebook, ink(std::nullopt, {"b", "a"}));
  // An edit that brings no stroke onto the page is listed as "erase", even though both strokes are
  // still there and only their order changed.
  EXPECT_EQ(reordered["changes"]["editing"]["undo"]["kind"], "erase");
  EXPECT_EQ(reordered["changes"]["source"]["addedStrokes"], json::Value::array());
  EXPECT_EQ(integer("SELECT COUNT(*) FROM sources"), sources + 1);

  // A question version's own context counts only when its context row is kept.
  const std::string question = text("SELECT draft_id FROM current_questions WHERE notebook_id=?1", notebook);
  // Only the JSON of the version is rewritten to name a working step; its context row is not
  // touched, so the two now disagree.
  run("UPDATE question_draft_versions SET data=?1 WHERE id=?2",
      {R"({"context":{"kind":"workingStep","stepId":"x"},"id":")" + question + R"(","notebookId":")" + notebook +
           R"(","parentId":null,"text":""})",
       question});
  // Reads through the store's own function on the same connection, without a command, so the
  // rewritten row is met as it stands.
  auto current = v3::question(db(), notebook);
  ASSERT_TRUE(current.has_value());
  EXPECT_TRUE(std::holds_alternative<lumaro::guides::QuestionContext::Current>(current->context));
}

// ---- the draft history -------------------------------------------------------

TEST_F(Drafts, HistoryPagesWithoutGapsOrRepeats) {
  // Leaves "v0" to "v99" on top of the empty draft of the create, one more than fits on a page.
  for (int i = 0; i < 100; ++i) ok("save_expression_draft", notebook, {{"expression", "v" + std::to_string(i)}});
  // 101 versions, each of its own command (the first has ordinal 0).
  auto page = store().draft_versions(notebook, std::nullopt);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ((*page)["versions"].size(), 100U);
  EXPECT_EQ((*page)["hasMore"], true);
  // Newest first: "v99" is at index 0 and "v0" at index 99, so only the empty draft is left for
  // the second page.
  EXPECT_EQ((*page)["versions"][0]["text"], "v99");
  // The cursor is the last version already seen. It is not repeated: the second page begins with
  // the one after it.
  auto rest = store().draft_versions(notebook, (*page)["versions"][99]["id"].get<std::string>());
  ASSERT_TRUE(rest.has_value());
  ASSERT_EQ((*rest)["versions"].size(), 1U);
  EXPECT_EQ((*rest)["versions"][0]["text"], "");
  EXPECT_EQ((*rest)["hasMore"], false);
}

TEST_F(Drafts, HistoryReachesVersionsThatShareAnOrdinal) {
  // 250 versions written under one revision, as a command writing several would.
  for (int i = 0; i < 250; ++i) {
    const std::string id = "v" + std::to_string(i);
    // All of them get ordinal 7, above that of the notebook's own empty draft, which therefore
    // comes last. A cursor that compared ordinals alone would step over the 150 left after the
    // first page.
    run("INSERT INTO draft_versions VALUES(?1,?2,NULL,?3,7)",
        {id, notebook, R"({"id":")" + id + R"(","notebookId":")" + notebook + R"(","parentId":null,"text":"t","origin":{"kind":"typed"}})"});
  }
  std::vector<std::string> seen;
  std::optional<std::string> cursor;
  // Three pages are enough: 100, 100 and 51. The bound stops the test if the cursor fails to
  // advance and hasMore stays true.
  for (int pages = 0; pages < 10; ++pages) {
    auto page = store().draft_versions(notebook, cursor);
    ASSERT_TRUE(page.has_value()) << page.error().message;
    for (const json::Value& version : (*page)["versions"]) seen.push_back(version["id"].get<std::string>());
    if (!(*page)["hasMore"].get<bool>()) break;
    // Set only when another page follows; the break above leaves the loop after the last one.
    cursor = seen.back();
  }
  ASSERT_EQ(seen.size(), 251U);
  // Among equal ordinals the version written last comes first, so the 250 run from "v249" at index
  // 0 to "v0" at index 249, and index 250 is the empty draft.
  EXPECT_EQ(seen.front(), "v249");
  EXPECT_EQ(seen[249], "v0");
  // The size above would also fit a list with one version repeated and another skipped; a set of
  // the same size rules that out.
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 251U);
}

TEST_F(Drafts, HistoryOfUnknownNotebookOrCursorIsNotFound) {
  auto unknown = store().draft_versions("nobody", std::nullopt);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "not_found");
  EXPECT_EQ(unknown.error().message, "This notebook is unavailable.");
  const std::string other = create();
  const std::string theirs = text("SELECT draft_id FROM current_drafts WHERE notebook_id=?1", other);
  // A cursor that exists but belongs to another notebook is answered exactly like one that does
  // not exist.
  for (const std::string& cursor : {std::string("missing"), theirs}) {
    auto page = store().draft_versions(notebook, cursor);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().code, "not_found");
    EXPECT_EQ(page.error().message, "This record does not belong to the notebook.");
  }
  // The blank makes the identifier itself invalid, which is reported as such, while the
  // well-formed "nobody" above is looked up and not found.
  auto bad = store().draft_versions("a b", std::nullopt);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "The record identifier is invalid.");
}

}  // namespace
}  // namespace lumaro::store
