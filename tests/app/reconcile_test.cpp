// The mathematical document follows the notebook's ink and pages: lines whose
// sources are gone leave it, lines that lost part of them are marked for
// review and no longer calculate, given values read from vanished writing are
// dropped, algebra groups follow their lines, and all of it happens inside the
// ink or page command itself, which a failed reconciliation undoes whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/pages/base64.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/records/data/records.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/versions.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/projection_steps.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/interpret/interpret.hpp"
#include "core/json/members.hpp"
#include "tests/support/images.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace {

using testing::ServiceFixture;

// Makes one line of either outcome for failure messages: the answer as JSON, or the code and
// message of the error.
std::string text_of(const Answer& answer) {
  return answer ? json::write(*answer) : "error " + answer.error().code + ": " + answer.error().message;
}

// A pen stroke of two samples, 8 ms apart. Nothing but the id varies, so the tests tell strokes
// apart by id and not by shape.
json::Value stroke(const std::string& id) {
  return {{"id", id},
          {"surface", {{"width", 800}, {"height", 600}}},
          {"pointerType", "pen"},
          {"samples",
           {{{"x", 1.5}, {"y", 2.0}, {"elapsedMs", 0.0}, {"pressure", 0.5}},
            {{"x", 2.5}, {"y", 3.0}, {"elapsedMs", 8.0}, {"pressure", 0.5}}}}};
}

// Gives each test one fresh notebook and keeps its id and last known revision. Commands send that
// revision as expectedRevision, so change and document_with take the new one from each successful
// answer. Helpers that open the store hold its guard for their own duration only, so a test can
// mix them with commands. Tests that keep a guard themselves work on the connection directly from
// then on.
class Reconcile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test starts without a
    // notebook.
    Answer created = fixture.run("create_notebook", {{"commandId", "create"}, {"title", "Sources"}, {"notation", "en"}});
    ASSERT_TRUE(created) << text_of(created);
    notebook = (*created)["notebook"]["id"];
    revision = (*created)["notebook"]["revision"];
  }

  // A notebook command; its answer, or {"error": ...}.
  json::Value change(const std::string& command, json::Value payload) {
    // The counter is shared with document_with and solve, so ids stay distinct within a test
    // whatever order the helpers are called in.
    json::Value args = {{"commandId", "c" + std::to_string(++commands)},
                        {"notebookId", notebook},
                        {"expectedRevision", revision},
                        {"payload", std::move(payload)}};
    Answer answer = fixture.run(command, std::move(args));
    // `revision` stays as it was after a refused command. The next command then still names the
    // last saved revision, and a test can compare the stored one against it.
    if (!answer) return json::Value{{"error", json::to_value(answer.error())}};
    revision = (*answer)["notebook"]["revision"].get<std::int64_t>();
    return *answer;
  }

  // Adds `added` (when given) and shows exactly `active`.
  json::Value ink(std::optional<std::string> added, std::vector<std::string> active) {
    // The list replaces what is shown and is no difference to it: after s1 and s2, passing {"s2"}
    // without a new stroke erases s1, and an empty list erases everything.
    json::Value payload = {{"activeStrokeIds", active}};
    if (added) payload["addStroke"] = stroke(*added);
    return change("apply_ink_edit", std::move(payload));
  }

  // Runs a query whose ?1 is the notebook id and gives the first column of its row. A failed query
  // is recorded with its SQL and answers an empty text, which no real id equals.
  std::string sql_text(const std::string& sql) {
    auto guard = fixture.service().store();
    EXPECT_TRUE(guard);
    auto found = (*guard)->connection().query_row(sql, notebook, [](const base::Row& row) { return row.get<std::string>(0); });
    EXPECT_TRUE(found) << sql;
    return found ? *found : std::string();
  }
  // Answers -1 when the query fails, a number that no count can give, so a failed query does not
  // pass for an empty table.
  std::int64_t sql_count(const std::string& sql) {
    auto guard = fixture.service().store();
    EXPECT_TRUE(guard);
    auto found = (*guard)->connection().query_row(sql, notebook, [](const base::Row& row) { return row.get<std::int64_t>(0); });
    EXPECT_TRUE(found) << sql;
    return found ? *found : -1;
  }
  // Changes rows behind the service's back, without a command and without moving `revision`. A
  // failed ASSERT leaves this helper only, not the test that called it.
  void sql_run(const std::string& sql) {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    ASSERT_TRUE((*guard)->connection().execute(sql, notebook)) << sql;
  }

  std::string current_source() { return sql_text("SELECT current_source_id FROM notebooks WHERE id=?1"); }
  std::string current_draft() { return sql_text("SELECT draft_id FROM current_drafts WHERE notebook_id=?1"); }
  // Needs a notebook that already has a document, since without a head row there is no id to give.
  std::string head() { return sql_text("SELECT document_id FROM math_document_heads WHERE notebook_id=?1"); }
  // The notebook is a bound parameter, but a table name cannot be one in SQL and is therefore put
  // into the text.
  json::Value stored(const std::string& table, const std::string& id) {
    return json::Value::parse(sql_text("SELECT data FROM " + table + " WHERE notebook_id=?1 AND id='" + id + "'"));
  }

  // A reference names a whole source revision and not single strokes. As the tests below show, it
  // stands while at least one stroke of that revision is still shown.
  static json::Value ink_reference(const std::string& revision_id, const std::string& draft_id) {
    return {{"candidateId", nullptr}, {"draftVersionId", draft_id}, {"kind", "ink"}, {"sourceRevisionId", revision_id}};
  }

  // Makes the notebook's document hold one scalar line with these sources and
  // given values, committed like any edit; answers its reference.
  json::Value document_with(const std::string& line, std::vector<json::Value> sources,
                            std::vector<json::Value> given_values = {}) {
    // One guard covers both the snapshot and the edit built on it, so the document that serves as
    // the parent is read from the same store access that applies the change.
    auto guard = fixture.service().store();
    EXPECT_TRUE(guard);
    const app::Result<foundation::Snapshot> before = (*guard)->foundation_snapshot({{"notebookId", notebook}});
    EXPECT_TRUE(before);
    // The result is taken without a check, so `line` must be something the scalar interpreter can
    // read.
    const scalar::Interpretation read = *scalar::interpret(line, "s1");
    foundation::Context context;
    context.id = foundation::id();
    context.notebook_id = notebook;
    context.scope_id = "s1";
    context.symbols = read.symbols;
    // The unknown is fixed: lines passed in should ask for x. The "s1:" before the name is the
    // scope given above, and given values name their symbols in the same way, for example "s1:a".
    context.target_symbol_id = "s1:x";
    context.given_values = std::move(given_values);
    foundation::Item item;
    item.id = foundation::id();
    item.item_id = foundation::id();
    item.notebook_id = notebook;
    item.authored_text = line;
    item.sources = std::move(sources);
    item.scope_id = "s1";
    item.meaning = foundation::scalar_meaning(read);
    // The line finds its symbols and given values through this id, so the context has to have its
    // id before the item is filled in.
    item.context_version_id = context.id;
    foundation::Prepared prepared;
    foundation::Document document;
    document.id = foundation::id();
    document.notebook_id = notebook;
    // Without a current document the new one has neither parent nor base. Otherwise it starts as a
    // copy that keeps the earlier lines, so two calls in a row give a document of two lines.
    if (before->document) {
      document = *before->document;
      // The old id must move to parent_id before the next statement overwrites it; in the other
      // order the document would name itself as its parent.
      document.parent_id = document.id;
      document.id = foundation::id();
      prepared.base_document_id = before->document->id;
    }
    document.items.push_back(item.reference());
    prepared.document = document;
    // Just the new line and its context are handed over. The earlier lines are in the document as
    // references to records that are stored already.
    prepared.items = {item};
    prepared.contexts = {context};
    // The edit goes in under the name of a real command but with an empty list of ids. What gets
    // stored comes from `prepared`, as the growing documents in the tests below show.
    const json::Value payload = {{"draftVersionId", before->draft.id}, {"itemIds", json::Value::array()}};
    const app::Result<json::Value> applied = (*guard)->apply_foundation(
        "reorder_math_items",
        json::Value{{"commandId", "document-" + std::to_string(++commands)},
                    {"notebookId", notebook},
                    {"expectedRevision", revision},
                    {"payload", payload}},
        std::move(prepared));
    EXPECT_TRUE(applied) << text_of(applied);
    // The edit moves the notebook's revision just as a command does, so the next command has to
    // name the new one.
    if (applied) revision = (*applied)["notebook"]["revision"].get<std::int64_t>();
    return json::to_value(item.reference());
  }

  // Asks for the solutions of one line version. Two kinds of refusal come back differently: a
  // version that the current document no longer lists gives {"error": ...} with stale_item, while
  // a listed line that is marked for review gives a normal answer with a diagnostic in it.
  json::Value solve(const json::Value& item) {
    Answer answer = fixture.run("run_math_operation", {{"arguments", json::Value::object()},
                                                        {"item", item},
                                                        {"notebookId", notebook},
                                                        {"operation", {{"id", "solve"}, {"version", 1}}},
                                                        {"requestId", "r" + std::to_string(++commands)}});
    if (!answer) return json::Value{{"error", json::to_value(answer.error())}};
    return *answer;
  }

  ServiceFixture fixture;
  std::string notebook;
  // The revision the notebook had after the last successful change or document_with, and what the
  // next command sends as expectedRevision.
  std::int64_t revision = 0;
  int commands = 0;
};

// The store keeps what it read of the current document for the next command
// on it: every snapshot must still list exactly the records the stored
// document names, as a read straight from the rows gives them, when the
// document is read again unchanged, grows, and is undone to an earlier one.
TEST_F(Reconcile, SnapshotsListTheStoredRecordsOfTheCurrentDocumentAfterEveryChange) {
  const std::string draft = current_draft();
  // A typed source has no ink behind it, so nothing but the document itself changes in this test.
  const json::Value typed = {{"draftVersionId", draft}, {"kind", "typed"}};
  // The items, contexts and document of a snapshot, and the same read from
  // the rows of the notebook's current head.
  const auto listed = [&] {
    const app::Result<foundation::Snapshot> snapshot = [&]() -> app::Result<foundation::Snapshot> {
      auto guard = fixture.service().store();  // released before the rows are read below
      if (!guard) return std::unexpected(guard.error());
      return (*guard)->foundation_snapshot({{"notebookId", notebook}});
    }();
    EXPECT_TRUE(snapshot) << (snapshot ? "" : snapshot.error().code);
    json::Value seen = json::Value::object();
    // Both halves are then the same empty object and would compare as equal, so the size checks
    // after the comparisons are what notice a missing document.
    if (!snapshot || !snapshot->document) return std::pair{seen, seen};
    seen["document"] = json::to_value(*snapshot->document);
    seen["items"] = json::to_value(snapshot->items.list());
    seen["contexts"] = json::Value::array();
    for (const foundation::Context& context : snapshot->contexts) seen["contexts"].push_back(context.to_value());
    json::Value rows = json::Value::object();
    // The stored text is read into the record type and written out again. Both sides then have the
    // same form, and a difference in the spelling of the stored JSON does not count.
    rows["document"] = json::to_value(*json::from_value<foundation::Document>(stored("math_documents", head())));
    rows["items"] = json::Value::array();
    rows["contexts"] = json::Value::array();
    // Follows the order of the document's references and takes one context for each line, which
    // fits here because document_with makes a new context for each line it adds.
    for (const json::Value& ref : rows["document"]["items"]) {
      const json::Value item = json::to_value(*json::from_value<foundation::Item>(stored("math_items", ref["versionId"])));
      rows["items"].push_back(item);
      rows["contexts"].push_back(
          json::from_value<foundation::Context>(stored("math_contexts", item["contextVersionId"]))->to_value());
    }
    return std::pair{seen, rows};
  };

  document_with("x + 1 = 3", {typed});
  const auto [first, first_rows] = listed();
  EXPECT_EQ(first, first_rows);
  ASSERT_EQ(first["items"].size(), 1U);
  const auto [again, again_rows] = listed();  // the same document, read again
  EXPECT_EQ(again, first);
  EXPECT_EQ(again_rows, first_rows);
  // Kept to show later that undo returns to this very document and does not write a new one with
  // the same lines.
  const std::string one_line = head();

  const json::Value second_item = document_with("2x = 4", {typed});
  const auto [grown, grown_rows] = listed();
  EXPECT_EQ(grown, grown_rows);
  ASSERT_EQ(grown["items"].size(), 2U);
  // A new line goes to the end, so the second reference must be the one just returned.
  EXPECT_EQ(grown["items"][1]["id"], second_item["versionId"]);
  // A run on the new line must see the grown document. A read kept from the one-line version would
  // not list it.
  EXPECT_EQ(solve(second_item)["outcome"], "established");

  const json::Value undone = change("undo_edit", json::Value::object());
  ASSERT_FALSE(undone.contains("error")) << json::write(undone);
  EXPECT_EQ(head(), one_line);
  const auto [back, back_rows] = listed();
  EXPECT_EQ(back, back_rows);
  // Equal to the very first reading, ids included, so what was kept for the two-line document has
  // not leaked into the earlier one.
  EXPECT_EQ(back, first);
  // The reference was good a moment ago, but the document that undo brought back does not list it.
  const json::Value stale = solve(second_item);
  ASSERT_TRUE(stale.contains("error")) << json::write(stale);
  EXPECT_EQ(stale["error"]["code"], "stale_item");
}

// Every snapshot names the ink the notebook shows now, through strokes added,
// erased and undone, and a run's kept read follows it too.
TEST_F(Reconcile, SnapshotsNameTheCurrentInk) {
  // Reads the ink id in two ways, through the read meant for runs (of geometry or of the
  // foundation) and through the snapshot meant for edits, and expects them to agree. It answers an
  // empty text on failure, which matches no real id in the checks below.
  const auto named = [&](bool geometry) {
    auto guard = fixture.service().store();
    EXPECT_TRUE(guard);
    if (!guard) return std::string();
    const json::Value args = {{"notebookId", notebook}};
    const app::Result<foundation::Snapshot> read =
        geometry ? (*guard)->read_geometry_snapshot(args, nullptr) : (*guard)->read_foundation_snapshot(args, nullptr);
    const app::Result<foundation::Snapshot> edit = (*guard)->foundation_snapshot(args);
    EXPECT_TRUE(read && edit);
    if (!read || !edit) return std::string();
    EXPECT_EQ(read->source_revision_id, edit->source_revision_id);
    return edit->source_revision_id;
  };
  // Index 0 is the notebook before any stroke and the three edits add 1 to 3. Undoing the last
  // edit must therefore lead back to seen[2], the ink that shows s1 and s2.
  std::vector<std::string> seen = {current_source()};
  EXPECT_EQ(named(false), seen.back());
  // The steps are a first stroke, a second one beside it, and an edit that adds nothing and leaves
  // s1 out, which erases it.
  for (const auto& [added, active] : std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>>{
           {"s1", {"s1"}}, {"s2", {"s1", "s2"}}, {std::nullopt, {"s2"}}}) {
    ASSERT_FALSE(ink(added, active).contains("error"));
    seen.push_back(current_source());
    // Erasing gives a new source id just as adding does. If an edit kept the old id, a stale
    // snapshot could not be told from a current one.
    EXPECT_NE(seen.back(), seen[seen.size() - 2]);
    EXPECT_EQ(named(false), seen.back());
    EXPECT_EQ(named(true), seen.back());
  }
  ASSERT_FALSE(change("undo_edit", json::Value::object()).contains("error"));
  EXPECT_EQ(current_source(), seen[2]);
  EXPECT_EQ(named(false), seen[2]);
  EXPECT_EQ(named(true), seen[2]);
}

// A new document version takes the summaries of the lines it shares with the
// version listed before it from that listing: the view must still list what
// summarising the stored rows gives, as the document grows and is undone.
TEST_F(Reconcile, TheViewListsTheSummariesOfTheStoredLinesAfterEveryChange) {
  const json::Value typed = {{"draftVersionId", current_draft()}, {"kind", "typed"}};
  // Sets the lines that open_notebook lists against summaries made afresh from each stored line,
  // in the order of the document's references. A summary taken over from an earlier listing that
  // no longer fits its line would differ here.
  const auto compare = [&](std::size_t lines) {
    Answer opened = fixture.run("open_notebook", {{"notebookId", notebook}});
    ASSERT_TRUE(opened);
    const json::Value& listed = (*opened)["mathDocument"]["items"];
    json::Value rows = json::Value::array();
    const json::Value document = stored("math_documents", head());
    for (const json::Value& ref : document["items"])
      rows.push_back(store::foundation::item_summary(*json::from_value<foundation::Item>(stored("math_items", ref["versionId"]))));
    EXPECT_EQ(listed, rows);
    // Two empty lists would be equal as well, so the expected number of lines is checked
    // separately.
    EXPECT_EQ(listed.size(), lines);
  };
  document_with("x + 1 = 3", {typed});
  compare(1);
  document_with("2x = 4", {typed});
  compare(2);
  document_with("3x = 6", {typed});
  compare(3);
  const json::Value undone = change("undo_edit", json::Value::object());
  // The document goes back from three lines to two, so the listing kept for the longer version
  // must not be reused whole.
  ASSERT_FALSE(undone.contains("error")) << json::write(undone);
  compare(2);
}

// Follows one line from recognised ink through adoption, review and acceptance, then erases its
// strokes one at a time. The line's single source is the revision that shows both s1 and s2, so it
// survives the loss of one stroke and leaves with the second.
TEST_F(Reconcile, LinesReadFromInkLeaveWhenTheirStrokesAreErased) {
  ASSERT_FALSE(ink("s1", {"s1"}).contains("error"));
  ASSERT_FALSE(ink("s2", {"s1", "s2"}).contains("error"));
  const std::string written = current_source();
  // The candidate is written as a row by hand and tied to the revision that shows both strokes.
  // Adopting it by id is what gives the line a source of kind "ink", where a typed expression
  // would give "typed".
  sql_run("INSERT INTO candidates VALUES('cand',?1,'" + written + R"(','{"id":"cand","sourceRevisionId":")" + written +
          R"(","latex":"x + 1 = 3","status":"valid","error":null}',3))");
  const json::Value adopted =
      change("save_expression_draft", {{"expression", "x + 1 = 3"}, {"intent", "adopt-candidate"}, {"candidateId", "cand"}});
  ASSERT_FALSE(adopted.contains("error")) << json::write(adopted);
  // Preparing turns the adopted draft into a review batch. Its id comes back under "changes" and
  // is the only link to the acceptance that follows.
  const json::Value prepared = change("prepare_math_items", json::Value::object());
  ASSERT_FALSE(prepared.contains("error")) << json::write(prepared);
  // The list of choices has one entry for the one line that was read, and an empty object names no
  // mode of its own.
  const json::Value accepted = change("accept_math_items", {{"batchId", prepared["changes"]["mathReviewBatchId"]},
                                                            {"choices", {json::Value::object()}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  const json::Value item = accepted["changes"]["mathDocument"]["document"]["items"][0];
  const json::Value line = stored("math_items", item["versionId"]);
  ASSERT_EQ(line["sources"].size(), 1U);
  EXPECT_EQ(line["sources"][0]["kind"], "ink");
  EXPECT_EQ(line["sources"][0]["sourceRevisionId"], written);
  EXPECT_EQ(solve(item)["outcome"], "established");
  // Remembered because the checks below need it three times: unchanged after the first erasure, as
  // the parent after the second, and as the current document again after undo.
  const std::string document = head();

  // One of the two strokes is still shown: the line stands, nothing is written.
  const json::Value partly = ink(std::nullopt, {"s2"});
  ASSERT_FALSE(partly.contains("error")) << json::write(partly);
  // The receipt must not mention a document at all when none was written; an unchanged head alone
  // would not show that.
  EXPECT_FALSE(partly["changes"].contains("mathDocument"));
  EXPECT_EQ(head(), document);

  // The last one goes: so does the line, in the ink command's own receipt.
  const json::Value erased = ink(std::nullopt, {});
  ASSERT_FALSE(erased.contains("error")) << json::write(erased);
  const json::Value now = erased["changes"]["mathDocument"]["document"];
  EXPECT_EQ(now["items"], json::Value::array());
  // The line goes by way of a new, empty document whose parent is the old one. The old version is
  // left in place, and undo can make it current again.
  EXPECT_EQ(now["parentId"], document);
  EXPECT_EQ(now["id"], head());
  const json::Value refused = solve(item);
  ASSERT_TRUE(refused.contains("error")) << json::write(refused);
  EXPECT_EQ(refused["error"]["code"], "stale_item");

  // Undo brings the ink and the document back together.
  const json::Value undone = change("undo_edit", json::Value::object());
  ASSERT_FALSE(undone.contains("error")) << json::write(undone);
  EXPECT_EQ(head(), document);
  // The same reference that was stale a moment ago solves again, because undo returns to the
  // document that lists exactly this version.
  EXPECT_EQ(solve(item)["outcome"], "established");
}

TEST_F(Reconcile, ALineThatLostPartOfItsSourceIsMarkedAndNoLongerCalculates) {
  ASSERT_FALSE(ink("s1", {"s1"}).contains("error"));
  const std::string first = current_source();
  // Shows s2 alone, so the two revisions have no stroke in common: `first` stands for s1 and
  // `second` for s2. Showing s1 later revives the one and not the other.
  ASSERT_FALSE(ink("s2", {"s2"}).contains("error"));
  const std::string second = current_source();
  const std::string draft = current_draft();
  const json::Value from_first = ink_reference(first, draft);
  const json::Value from_second = ink_reference(second, draft);
  const json::Value typed = {{"draftVersionId", draft}, {"kind", "typed"}};
  // With a = 4 read from the second writing, the line is x^2 - 4 = 0 and can be solved. The value
  // of b does not occur in the line; it is there to see a typed value survive while a is dropped.
  const json::Value item = document_with(
      "x^2 - a = 0", {from_first, from_second},
      {json::Value{{"symbolId", "s1:a"}, {"value", {{"denominator", "1"}, {"numerator", "4"}}}, {"sources", {from_second}}},
       json::Value{{"symbolId", "s1:b"}, {"value", {{"denominator", "1"}, {"numerator", "1"}}}, {"sources", {typed}}}});
  const std::string document = head();
  const json::Value before = solve(item);
  EXPECT_EQ(before["outcome"], "established") << json::write(before);

  // Showing s1 alone again: the reference to the writing of s1 stands, the
  // one to the writing of s2 no longer does.
  const json::Value back = ink(std::nullopt, {"s1"});
  ASSERT_FALSE(back.contains("error")) << json::write(back);
  const json::Value marked = back["changes"]["mathDocument"]["document"];
  ASSERT_EQ(marked["items"].size(), 1U) << json::write(back);
  EXPECT_EQ(marked["parentId"], document);
  const json::Value now = marked["items"][0];
  // The line keeps its identity and gets a new version, so a reference held from before is out of
  // date although the line is still in the document.
  EXPECT_EQ(now["itemId"], item["itemId"]);
  EXPECT_NE(now["versionId"], item["versionId"]);
  const json::Value line = stored("math_items", now["versionId"]);
  EXPECT_EQ(line["interpretationDiagnostic"],
            (json::Value{{"code", "source_review_required"},
                         {"message", "Part of the source was removed. Review this item again before calculating."}}));
  // Marking leaves the sources alone. Both references stay, including the one whose writing is
  // gone.
  EXPECT_EQ(line["sources"], (json::Value{from_first, from_second}));
  EXPECT_EQ(line["parentVersionId"].is_string(), true);
  // The given value read from the vanished writing left the context; the
  // typed one stayed.
  const json::Value context = stored("math_contexts", line["contextVersionId"]);
  // The changed set of given values is a new context version that names the old one as its parent,
  // so the earlier line version still has the values it was read with.
  EXPECT_EQ(context["parentId"], stored("math_items", item["versionId"])["contextVersionId"]);
  ASSERT_EQ(context["givenValues"].size(), 1U);
  EXPECT_EQ(context["givenValues"][0]["symbolId"], "s1:b");

  const json::Value refused = solve(now);
  // No stale_item this time: the version is the current one. The refusal to calculate arrives as a
  // diagnostic within an ordinary answer.
  ASSERT_FALSE(refused.contains("error")) << json::write(refused);
  EXPECT_EQ(refused["diagnostic"]["code"], "source_review_required") << json::write(refused);

  // Reconciling again finds nothing more to do.
  const std::string marked_head = head();
  // The source from s2 is still missing in this pass. Were an already marked line marked again,
  // each later stroke would write another document version.
  const json::Value again = ink("s3", {"s1", "s3"});
  ASSERT_FALSE(again.contains("error")) << json::write(again);
  EXPECT_FALSE(again["changes"].contains("mathDocument"));
  EXPECT_EQ(head(), marked_head);
}

// Makes the reconciliation fail while the ink edit itself is in order, then compares each thing
// the command could have left behind: source, document, revision, strokes and document rows.
TEST_F(Reconcile, AFailedReconciliationUndoesTheInkCommandWhole) {
  ASSERT_FALSE(ink("s1", {"s1"}).contains("error"));
  const json::Value typed = {{"draftVersionId", current_draft()}, {"kind", "typed"}};
  const json::Value item = document_with("x + 1 = 2", {typed});
  const std::string context = stored("math_items", item["versionId"])["contextVersionId"];
  // Cuts the context's JSON off after the colon, so it can no longer be read. The ink tables are
  // untouched, which leaves the reading of this context as the point of failure.
  sql_run("UPDATE math_contexts SET data='{\"broken\":' WHERE notebook_id=?1 AND id='" + context + "'");
  const std::string source = current_source();
  const std::string document = head();
  // change does not alter `revision` on failure, so this value and the stored one can differ only
  // if the failed command moved the notebook.
  const std::int64_t before = revision;
  const std::int64_t strokes = sql_count("SELECT COUNT(*) FROM strokes WHERE notebook_id=?1");

  const json::Value failed = ink("s2", {"s1", "s2"});
  ASSERT_TRUE(failed.contains("error"));
  EXPECT_EQ(failed["error"]["code"], "invalid_data");
  EXPECT_EQ(current_source(), source);
  EXPECT_EQ(head(), document);
  EXPECT_EQ(sql_count("SELECT revision FROM notebooks WHERE id=?1"), before);
  // The new stroke comes first and the document after it. An unchanged count shows that the row of
  // s2 was rolled back too and not merely left unshown.
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM strokes WHERE notebook_id=?1"), strokes);
  // The one document is that of document_with; a half-finished reconciliation would have added a
  // second.
  EXPECT_EQ(sql_count("SELECT COUNT(*) FROM math_documents WHERE notebook_id=?1"), 1);
}

// Erasing the whole ink and clearing the thought both leave the page empty of strokes, but they
// treat typed lines differently: the first keeps the document as it is, the second empties it.
TEST_F(Reconcile, TypedLinesOutliveEveryInkChangeAndClearThoughtEmptiesTheDocument) {
  ASSERT_FALSE(change("save_expression_draft", {{"expression", "2x + 4 = 10"}, {"baseDraftId", nullptr}}).contains("error"));
  const json::Value prepared = change("prepare_math_items", json::Value::object());
  const json::Value accepted = change("accept_math_items", {{"batchId", prepared["changes"]["mathReviewBatchId"]},
                                                            {"choices", {json::Value::object()}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  const json::Value premise = accepted["changes"]["mathDocument"]["document"]["items"][0];
  // Taking 4 from both sides of 2x + 4 = 10 gives 2x = 6. The step hangs on the premise and gives
  // the document a step id that clearing must remove too.
  const json::Value step = change("append_working_step", {{"item", premise}, {"conclusion", "2x = 6"}});
  ASSERT_FALSE(step.contains("error")) << json::write(step);
  const std::string document = head();

  ASSERT_FALSE(ink("s1", {"s1"}).contains("error"));
  // The typed line does not read s1, so the receipt carries no document although the last stroke
  // is gone.
  const json::Value wiped = ink(std::nullopt, {});
  ASSERT_FALSE(wiped.contains("error")) << json::write(wiped);
  EXPECT_FALSE(wiped["changes"].contains("mathDocument"));
  EXPECT_EQ(head(), document);

  const json::Value cleared = change("clear_thought", json::Value::object());
  ASSERT_FALSE(cleared.contains("error")) << json::write(cleared);
  const json::Value now = cleared["changes"]["mathDocument"]["document"];
  EXPECT_EQ(now["items"], json::Value::array());
  EXPECT_EQ(now["workingStepIds"], json::Value::array());
  // Clearing is one more version with the old document as its parent, and not a removal of the
  // head.
  EXPECT_EQ(now["parentId"], document);
  EXPECT_EQ(solve(premise)["error"]["code"], "stale_item");
}

// A passage on one page version, with a reading id made up from the version's name. In the tests
// below such a reference stands as long as that page version is in the notebook's collection.
json::Value page_reference(const std::string& version) {
  return json::Value{{"end", 4}, {"kind", "page"}, {"pageVersionId", version}, {"readingVersionId", "r-" + version}, {"start", 0}};
}

// Lines read from pages are written straight to the store here: accepting
// them through an edit needs the saved page readings. Each line's id is its
// item id with "-v1".
foundation::Document page_document(base::Connection& db, const std::string& notebook) {
  // Stores one line with the given sources and answers its reference. Each line is its own scope,
  // so no two of them share symbols. EXPECT is used because the lambda returns a value, which
  // rules out ASSERT.
  const auto line = [&](const std::string& id, std::vector<json::Value> sources) {
    foundation::Item item;
    item.id = id + "-v1";
    item.item_id = id;
    item.notebook_id = notebook;
    item.authored_text = "x = 1";
    item.sources = std::move(sources);
    item.scope_id = id;
    item.created_at = "2026-01-01T00:00:00.000Z";
    EXPECT_TRUE(store::foundation::insert(db, notebook, item.id, item));
    return item.reference();
  };
  // The collection must hold both page versions before a test starts to remove them, or the
  // references would be gone from the outset.
  EXPECT_TRUE(store::pages::set_collection(db, notebook, {{"p1", "pv1", 0}, {"p2", "pv2", 0}}, 1));
  foundation::Document document;
  document.id = "doc-1";
  document.notebook_id = notebook;
  // The tests address these lines by position: 0 is read from page 1 alone, 1 from both pages, 2
  // has no sources, 3 is typed. New lines belong at the end.
  document.items = {line("only-p1", {page_reference("pv1")}),
                    line("both", {page_reference("pv1"), page_reference("pv2")}), line("none", {}),
                    line("typed", {json::Value{{"draftVersionId", "d"}, {"kind", "typed"}}})};
  // An id alone; no step record is written for it. It shows whether a new document version carries
  // the steps along.
  document.working_step_ids = {"step-1"};
  return document;
}

// Stores the document first and then makes it the one the notebook's head names. This goes
// straight to the store, without a command and without touching the fixture's `revision`.
void make_current(base::Connection& db, const std::string& notebook, const foundation::Document& document) {
  ASSERT_TRUE(store::foundation::insert(db, notebook, document.id, document));
  ASSERT_TRUE(store::foundation::select(db, notebook, document.id));
}

// A function reads its values from its algebra group: when a line of the group
// leaves with the page it was read from, the group gets a new version and the
// function follows it (a new item version on the new group and its context),
// and a second pass changes nothing.
TEST_F(Reconcile, AFunctionFollowsItsGroupWhenALineOfTheGroupLeaves) {
  // The command builds the function with its algebra group and their context in one go, so the
  // test starts from records that fit together and needs to add only the line read from a page.
  const json::Value accepted = change(
      "accept_function_specification",
      {{"baseDocumentId", nullptr},
       {"mappingConfirmed", true},
       {"specification",
        {{"name", "f"}, {"argument", "x"}, {"domain", "[-3, 3]"}, {"codomain", "R"}, {"expression", "0.5x + 2"}}}});
  ASSERT_FALSE(accepted.contains("error")) << json::write(accepted);
  // Taken after the last command and held to the end of the test; everything below talks to the
  // connection directly.
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  // head answers a result that holds an optional id. The first star opens the result and the
  // second the optional, so this needs a notebook that has a document.
  const auto current = [&] {
    return *store::v3::object<foundation::Document>(db, store::Table::MathDocuments, notebook,
                                                    **store::foundation::head(db, notebook));
  };
  // Looks for the function by its meaning and not by a version id, since that id is what changes
  // between the passes.
  const auto function_now = [&](const foundation::Document& document) {
    for (const foundation::ItemRef& ref : document.items) {
      const foundation::Item item = *store::v3::object<foundation::Item>(db, store::Table::MathItems, notebook, ref.version_id);
      if (foundation::geometry::is_function(item)) return item;
    }
    ADD_FAILURE() << "the function left the document";
    // The failure is recorded above; the empty item merely lets the remaining checks run.
    return foundation::Item{};
  };
  const foundation::Document first = current();
  ASSERT_EQ(first.algebra_scopes.size(), 1U);
  const foundation::ScopeRef group = first.algebra_scopes[0];

  // The group also holds a line read from page 1.
  ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p1", "pv1", 0}, {"p2", "pv2", 0}}, revision + 1));
  foundation::Item line;
  line.id = "line-v1";
  line.item_id = "line";
  line.notebook_id = notebook;
  line.authored_text = "x = 1";
  line.sources = {page_reference("pv1")};
  // Shares the group's scope, unlike the lines of page_document, because it is to be a member of
  // that group.
  line.scope_id = group.scope_id;
  line.created_at = "2026-01-01T00:00:00.000Z";
  ASSERT_TRUE(store::foundation::insert(db, notebook, line.id, line));
  // Starts from the stored group version and changes three things: its id, its parent and one more
  // member. Scope and context stay those of the original.
  json::Value widened = *store::v3::object<json::Value>(db, store::Table::AlgebraScopeVersions, notebook, group.version_id);
  widened["id"] = "group-v2";
  widened["parentId"] = group.version_id;
  widened["members"].push_back(json::to_value(line.reference()));
  ASSERT_TRUE(store::connected::insert(db, notebook, "group-v2", store::connected::Record::Scope, widened));
  // The new document lists group-v2, while the function inside it still names the version it was
  // accepted with. That mismatch is what the first reconciliation below has to settle.
  foundation::Document second = first;
  second.parent_id = first.id;
  second.id = "doc-2";
  second.items.push_back(line.reference());
  second.algebra_scopes[0].version_id = "group-v2";
  make_current(db, notebook, second);
  // The function settles on the group version the document lists.
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
  // Read after the first pass, so that the version compared further down is the settled one and
  // not the one the command made.
  const foundation::Item settled = function_now(current());
  EXPECT_EQ(*foundation::geometry::function_scope(settled), (foundation::ScopeRef{group.scope_id, "group-v2"}));

  // Page 1 goes, and with it the only source of the added line. The function has no page source of
  // its own and can change only because its group does.
  ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p2", "pv2", 0}}, revision + 2));
  const app::Status reconciled = store::foundation::reconcile(db, notebook, false);
  ASSERT_TRUE(reconciled) << reconciled.error().message;
  const foundation::Document now = current();
  ASSERT_EQ(now.algebra_scopes.size(), 1U);
  const json::Value narrowed =
      *store::v3::object<json::Value>(db, store::Table::AlgebraScopeVersions, notebook, now.algebra_scopes[0].version_id);
  // The group moves forward to a third version. It does not go back to the first one, although the
  // members are the same again.
  EXPECT_EQ(narrowed["parentId"], "group-v2");
  // The added line is gone and nothing else is, so the number of lines is what the command first
  // produced.
  EXPECT_EQ(now.items.size(), first.items.size());
  const foundation::Item followed = function_now(now);
  EXPECT_EQ(followed.item_id, settled.item_id);
  EXPECT_EQ(followed.parent_version_id, settled.id);
  EXPECT_EQ(*foundation::geometry::function_scope(followed), now.algebra_scopes[0]);
  // The function takes over the group's context, so both must name the same context version or the
  // function would read outdated values.
  EXPECT_EQ(followed.context_version_id, narrowed["contextVersionId"].get<std::string>());

  const std::string head_id = **store::foundation::head(db, notebook);
  // Everything is consistent now. If the function were re-versioned whenever it is looked at, the
  // head would move here.
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
  EXPECT_EQ(**store::foundation::head(db, notebook), head_id);
}

// Removing a page drops the lines whose passages all lay on it and marks a
// line with passages on a page that stays; lines with no sources or typed
// ones stay as they were. (remove_page runs this reconciliation after writing
// the new collection, as apply_ink_edit does after the new source revision;
// the fake pages here have no images for the command's page answer.)
TEST_F(Reconcile, RemovingAPageDropsOrMarksTheLinesReadFromIt) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  // Page 1 and page 2 are both still in the collection at this point, so each line has all of its
  // sources.
  const foundation::Document document = page_document(db, notebook);
  make_current(db, notebook, document);
  // Nothing removed yet: nothing written.
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
  EXPECT_EQ(*store::foundation::head(db, notebook), "doc-1");

  ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p2", "pv2", 0}}, 2));
  const app::Status reconciled = store::foundation::reconcile(db, notebook, false);
  ASSERT_TRUE(reconciled) << reconciled.error().message;
  const foundation::Document now = *store::v3::object<foundation::Document>(
      db, store::Table::MathDocuments, notebook, **store::foundation::head(db, notebook));
  EXPECT_EQ(now.parent_id, "doc-1");
  EXPECT_EQ(now.working_step_ids, std::vector<std::string>{"step-1"});
  // Four lines less the one read from page 1 alone. The other three keep their order, which the
  // positions below depend on.
  ASSERT_EQ(now.items.size(), 3U);
  EXPECT_EQ(now.items[0].item_id, "both");
  EXPECT_NE(now.items[0].version_id, "both-v1");
  // Compares whole references, version included: a line without sources has lost nothing and must
  // not be rewritten.
  EXPECT_EQ(now.items[1], document.items[2]);
  EXPECT_EQ(now.items[2], document.items[3]);
  const foundation::Item both =
      *store::v3::object<foundation::Item>(db, store::Table::MathItems, notebook, now.items[0].version_id);
  EXPECT_EQ(both.parent_version_id, "both-v1");
  ASSERT_TRUE(both.interpretation_diagnostic);
  EXPECT_EQ(both.interpretation_diagnostic->code, "source_review_required");
  // The reference to the removed page stays on the marked line.
  EXPECT_EQ(both.sources.size(), 2U);

  // The page replaced by another version: the marked line loses its last
  // source and leaves; the others stay.
  ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p2", "pv2-retaken", 0}}, 3));
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
  const foundation::Document after = *store::v3::object<foundation::Document>(
      db, store::Table::MathDocuments, notebook, **store::foundation::head(db, notebook));
  // References go by page version and not by page: p2 is still in the collection, but pv2 is not.
  // The marked line thus has no source left and is dropped, where the first pass had only marked
  // it.
  EXPECT_EQ(after.items, (std::vector<foundation::ItemRef>{document.items[2], document.items[3]}));
}

// A group follows its member lines (one left, one re-versioned), drops the
// given value read from the removed page, and its system follows the group;
// cleared, every line, step, group and system leaves.
TEST_F(Reconcile, AlgebraGroupsFollowTheirLines) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  foundation::Document document = page_document(db, notebook);
  foundation::Context group_context;
  group_context.id = "group-context-1";
  group_context.notebook_id = notebook;
  group_context.scope_id = "g";
  // One value read from the page that will go and one with an empty source list. The second has
  // nothing to lose and must stay, so an empty list may not be taken for "all sources gone".
  group_context.given_values = {
      json::Value{{"symbolId", "g:a"}, {"sources", {page_reference("pv1")}}, {"value", 1}},
      json::Value{{"symbolId", "g:b"}, {"sources", json::Value::array()}, {"value", 2}}};
  ASSERT_TRUE(store::foundation::insert(db, notebook, group_context.id, group_context));
  // The members are the first two lines: one will leave with page 1, the other will get a new
  // version. The group therefore has to drop one reference and replace the other.
  const json::Value group = {{"contextVersionId", "group-context-1"},
                             {"createdAt", "2026-01-01T00:00:00.000Z"},
                             {"id", "group-v1"},
                             {"members", {json::to_value(document.items[0]), json::to_value(document.items[1])}},
                             {"notebookId", notebook},
                             {"parentId", nullptr},
                             {"scopeId", "group"}};
  // Its single equation is the line that gets a new version, and it names the group's version as
  // well, so the system has two references to bring up to date.
  const json::Value system = {{"equations", {json::to_value(document.items[1])}},
                              {"id", "system-v1"},
                              {"parentId", nullptr},
                              {"scope", {{"scopeId", "group"}, {"versionId", "group-v1"}}},
                              {"systemId", "system"}};
  ASSERT_TRUE(store::connected::insert(db, notebook, "group-v1", store::connected::Record::Scope, group));
  ASSERT_TRUE(store::connected::insert(db, notebook, "system-v1", store::connected::Record::System, system));
  document.algebra_scopes = {{"group", "group-v1"}};
  document.algebra_systems = {{"system", "system-v1"}};
  // Comes after the group, the system and their context are stored, so that the document lists
  // nothing that cannot be found.
  make_current(db, notebook, document);

  ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p2", "pv2", 0}}, 2));
  const app::Status reconciled = store::foundation::reconcile(db, notebook, false);
  ASSERT_TRUE(reconciled) << reconciled.error().message;
  const std::string head_id = **store::foundation::head(db, notebook);
  const foundation::Document now = *store::v3::object<foundation::Document>(db, store::Table::MathDocuments, notebook, head_id);
  ASSERT_EQ(now.items.size(), 3U);
  ASSERT_EQ(now.algebra_scopes.size(), 1U);
  const json::Value next_group =
      *store::v3::object<json::Value>(db, store::Table::AlgebraScopeVersions, notebook, now.algebra_scopes[0].version_id);
  EXPECT_EQ(next_group["parentId"], "group-v1");
  EXPECT_EQ(next_group["scopeId"], "group");
  // One member is left, and it is the new version of that line as the document lists it, not
  // "both-v1".
  EXPECT_EQ(next_group["members"], (json::Value{json::to_value(now.items[0])}));
  // The context changes too, because a given value was dropped from it; the next checks show which
  // one.
  EXPECT_NE(next_group["contextVersionId"], "group-context-1");
  const foundation::Context next_context = *store::v3::object<foundation::Context>(
      db, store::Table::MathContexts, notebook, next_group["contextVersionId"].get<std::string>());
  EXPECT_EQ(next_context.parent_id, "group-context-1");
  ASSERT_EQ(next_context.given_values.size(), 1U);
  EXPECT_EQ(next_context.given_values[0]["symbolId"], "g:b");
  ASSERT_EQ(now.algebra_systems.size(), 1U);
  const json::Value next_system =
      *store::v3::object<json::Value>(db, store::Table::AlgebraSystemVersions, notebook, now.algebra_systems[0].version_id);
  EXPECT_EQ(next_system["parentId"], "system-v1");
  // The system must name the very group version that the same document lists. That version exists
  // only once the group has been renewed, and the equations likewise need the new line version.
  EXPECT_EQ(next_system["scope"], json::to_value(now.algebra_scopes[0]));
  EXPECT_EQ(next_system["equations"], (json::Value{json::to_value(now.items[0])}));

  // The last argument asks for everything to be cleared, whatever the sources say: the typed line
  // and the one without sources leave as well.
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, true));
  const foundation::Document empty = *store::v3::object<foundation::Document>(
      db, store::Table::MathDocuments, notebook, **store::foundation::head(db, notebook));
  // Clearing continues the chain of versions from the reconciled document.
  EXPECT_EQ(empty.parent_id, head_id);
  EXPECT_TRUE(empty.items.empty());
  EXPECT_TRUE(empty.working_step_ids.empty());
  EXPECT_TRUE(empty.algebra_scopes.empty());
  EXPECT_TRUE(empty.algebra_systems.empty());
}

TEST_F(Reconcile, ANotebookWithoutADocumentHasNothingToReconcile) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  // Both forms, the plain pass and the clearing one, must succeed without doing anything. The head
  // is still an empty optional afterwards, so no empty document was created either.
  ASSERT_TRUE(store::foundation::reconcile((*guard)->connection(), notebook, false));
  ASSERT_TRUE(store::foundation::reconcile((*guard)->connection(), notebook, true));
  EXPECT_FALSE(*store::foundation::head((*guard)->connection(), notebook));
}

// What differs between the two topics that `follows` is run for: the family id in an item's
// meaning, the key by which a binding names its input, and the table that holds the contexts.
struct TopicTable {
  const char* family;
  const char* input_key;
  store::Table table;
};

// The Numbers and counting items keep their inputs in their topics' own
// contexts: an input whose sources are all gone is asked for again (local,
// no value, no sources), one with a source still standing keeps everything;
// and a linked item follows its group to the version the reconciled document
// lists, or is marked when the group is gone.
class TopicReconcile : public Reconcile {
 protected:
  // Builds one document with three topic items, removes page 1 and reconciles twice. One item has
  // inputs with sources, one is linked to a group that has moved on, and one to a group that is
  // gone. The two tests below run it with different families, so a check added here applies to
  // both.
  void follows(const TopicTable& topic) {
    auto guard = fixture.service().store();
    ASSERT_TRUE(guard);
    base::Connection& db = (*guard)->connection();
    const std::string table(store::table_name(topic.table));
    const auto binding = [&](const char* id, json::Value bound, std::vector<json::Value> sources) {
      return json::Value{{topic.input_key, id}, {"binding", std::move(bound)}, {"sources", std::move(sources)}};
    };
    // The state of an input that has to be asked for again: local, with no value. It is used below
    // for the expected binding.
    const json::Value local_null = {{"kind", "local"}, {"value", nullptr}};
    const auto add = [&](const std::string& id, json::Value context) {
      // The context's JSON is placed between single quotes in the SQL text, so the contexts made
      // here must not contain a single quote.
      ASSERT_TRUE(db.execute("INSERT INTO " + table + " VALUES('" + id + "',?1,'" + json::write(context) + "')", notebook));
    };
    // A link to a group is the scalarScope member; without one the member is present and null.
    const auto context = [&](const std::string& id, std::optional<foundation::ScopeRef> linked, json::Value bindings) {
      return json::Value{{"bindings", std::move(bindings)}, {"id", id}, {"notebookId", notebook}, {"parentId", nullptr},
                         {"profile", json::Value::object()},
                         {"scalarScope", linked ? json::to_value(*linked) : json::Value(nullptr)}, {"scopeId", "t"}};
    };
    const auto item = [&](const std::string& id, const std::string& context_id) {
      foundation::Item made;
      made.id = id + "-v1";
      made.item_id = id;
      made.notebook_id = notebook;
      made.authored_text = "n";
      made.scope_id = "t";
      made.meaning = json::Value{{"family", {{"id", topic.family}, {"version", 1}}}, {"payload", nullptr}};
      // Names a row of the topic's own table and not of math_contexts, which is why context_of
      // below reads from topic.table.
      made.context_version_id = context_id;
      made.created_at = "2026-01-01T00:00:00.000Z";
      EXPECT_TRUE(store::foundation::insert(db, notebook, made.id, made));
      return made.reference();
    };
    foundation::Document document = page_document(db, notebook);
    // Inputs: one read from the first page only, one from both pages, one typed.
    add("values-1", context("values-1", std::nullopt,
                            {binding("gone", {{"kind", "local"}, {"value", "12"}}, {page_reference("pv1")}),
                             binding("kept", {{"kind", "local"}, {"value", "5"}},
                                     {page_reference("pv1"), page_reference("pv2")}),
                             binding("typed", {{"kind", "local"}, {"value", "7"}}, {})}));
    // Links: one to a group that moves on, one to a group that leaves.
    const json::Value scalar = {{"kind", "scalar"}, {"symbolId", "g:a"}};
    add("linked-1", context("linked-1", foundation::ScopeRef{"moving", "moving-v1"}, {binding("a", scalar, {})}));
    add("orphan-1", context("orphan-1", foundation::ScopeRef{"gone", "gone-v1"}, {binding("a", scalar, {})}));
    // Added after the four lines of page_document. The checks find these items by item id, as
    // positions shift once the line read from page 1 leaves.
    document.items.push_back(item("values", "values-1"));
    document.items.push_back(item("linked", "linked-1"));
    document.items.push_back(item("orphan", "orphan-1"));
    // The group the document lists now, which the linked item has not seen yet.
    foundation::Context group_context;
    group_context.id = "moving-context";
    group_context.notebook_id = notebook;
    group_context.scope_id = "moving";
    ASSERT_TRUE(store::foundation::insert(db, notebook, group_context.id, group_context));
    // The second version of the group is the only one that is written. There is no record of
    // moving-v1 or gone-v1, so following a link means looking at what the document lists.
    const json::Value group = {{"contextVersionId", "moving-context"}, {"createdAt", "2026-01-01T00:00:00.000Z"},
                               {"id", "moving-v2"}, {"members", json::Value::array()}, {"notebookId", notebook},
                               {"parentId", "moving-v1"}, {"scopeId", "moving"}};
    ASSERT_TRUE(store::connected::insert(db, notebook, "moving-v2", store::connected::Record::Scope, group));
    // Lists "moving" and nothing called "gone", which makes the third item an orphan.
    document.algebra_scopes = {{"moving", "moving-v2"}};
    make_current(db, notebook, document);
    const auto contexts = [&] {
      return *db.query_row("SELECT COUNT(*) FROM " + table + " WHERE notebook_id=?1", notebook,
                           [](const base::Row& row) { return row.get<std::int64_t>(0); });
    };
    // Counted before the pass, so that the difference afterwards shows how many contexts were
    // written.
    const std::int64_t contexts_before = contexts();

    ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p2", "pv2", 0}}, 2));
    const app::Status reconciled = store::foundation::reconcile(db, notebook, false);
    ASSERT_TRUE(reconciled) << reconciled.error().message;
    const foundation::Document now = *store::v3::object<foundation::Document>(
        db, store::Table::MathDocuments, notebook, **store::foundation::head(db, notebook));
    // Finds an item's present version by its lasting item id. A missing item is recorded by name,
    // and an empty one is answered so that the other checks still run.
    const auto version_of = [&](const std::string& item_id) {
      for (const foundation::ItemRef& ref : now.items)
        if (ref.item_id == item_id) return *store::v3::object<foundation::Item>(db, store::Table::MathItems, notebook, ref.version_id);
      ADD_FAILURE() << item_id << " left the document";
      return foundation::Item{};
    };
    const auto context_of = [&](const foundation::Item& held) {
      return *store::v3::object<json::Value>(db, topic.table, notebook, *held.context_version_id);
    };

    const foundation::Item values = version_of("values");
    EXPECT_EQ(values.parent_version_id, "values-v1");
    const json::Value cleared = context_of(values);
    EXPECT_EQ(cleared["parentId"], "values-1");
    // Each source of "gone" lay on page 1, so the value 12 goes, and the sources with it; the
    // whole binding is compared.
    EXPECT_EQ(cleared["bindings"][0], binding("gone", local_null, {}));
    EXPECT_EQ(cleared["bindings"][1]["binding"]["value"], "5");
    // One of two sources still stands. The input keeps its value 5 and even the reference to the
    // removed page, since nothing is trimmed source by source.
    EXPECT_EQ(cleared["bindings"][1]["sources"].size(), 2U);
    EXPECT_EQ(cleared["bindings"][2]["binding"]["value"], "7");

    const foundation::Item linked = version_of("linked");
    EXPECT_EQ(linked.parent_version_id, "linked-v1");
    // Moving to a newer version of the same group is no cause for review, so the item is not
    // marked.
    EXPECT_FALSE(linked.interpretation_diagnostic);
    EXPECT_EQ(context_of(linked)["scalarScope"], json::to_value(foundation::ScopeRef{"moving", "moving-v2"}));
    // The orphan is marked and also gets a new context, which the count of three below includes.
    const foundation::Item orphan = version_of("orphan");
    ASSERT_TRUE(orphan.interpretation_diagnostic);
    EXPECT_EQ(orphan.interpretation_diagnostic->code, "missing_dependency");
    // Exactly one new context for each changed item.
    EXPECT_EQ(contexts(), contexts_before + 3);

    // Nothing left to change: a second pass writes nothing.
    const std::string head_id = **store::foundation::head(db, notebook);
    // The orphan's group is still missing and the linked item's group is unchanged. Neither may be
    // handled a second time, or the head and the context count would move.
    ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
    EXPECT_EQ(**store::foundation::head(db, notebook), head_id);
    EXPECT_EQ(contexts(), contexts_before + 3);
  }
};

TEST_F(TopicReconcile, NumbersInputsAndLinksFollowTheDocument) {
  follows({"integer-investigation-v1", "inputId", store::Table::IntegerContexts});
}
TEST_F(TopicReconcile, CountingInputsAndLinksFollowTheDocument) {
  follows({"counting-investigation-v1", "parameterId", store::Table::CountingContexts});
}

// A sequence's parameters carry no sources; a linked sequence follows its
// group to the version the document lists, one whose group is gone is marked
// once, and a second pass changes nothing.
TEST_F(Reconcile, LinkedSequencesFollowTheDocument) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  // A linked parameter here has a binding but no list of sources, so removed pages cannot touch
  // it. The link in scalarScope is the one thing the pass can act on.
  const auto add = [&](const std::string& id, std::optional<foundation::ScopeRef> linked) {
    const json::Value context = {
        {"id", id}, {"notebookId", notebook}, {"parentId", nullptr},
        {"parameters", {{{"binding", {{"kind", "scalar"}, {"symbolId", "g:k"}}}, {"name", "k"}, {"symbolId", "k"}}}},
        {"profile", {{"id", "rational-sequences-v1"}, {"version", 1}}},
        {"scalarScope", linked ? json::to_value(*linked) : json::Value(nullptr)}, {"scopeId", "t"}};
    ASSERT_TRUE(db.execute("INSERT INTO sequence_contexts VALUES('" + id + "',?1,'" + json::write(context) + "')",
                           notebook));
  };
  const auto item = [&](const std::string& id, const std::string& context_id) {
    foundation::Item made;
    made.id = id + "-v1";
    made.item_id = id;
    made.notebook_id = notebook;
    made.authored_text = "a_n = k n";
    made.scope_id = "t";
    made.meaning = json::Value{{"family", {{"id", "sequence-v1"}, {"version", 1}}}, {"payload", nullptr}};
    made.context_version_id = context_id;
    made.created_at = "2026-01-01T00:00:00.000Z";
    EXPECT_TRUE(store::foundation::insert(db, notebook, made.id, made));
    return made.reference();
  };
  foundation::Document document = page_document(db, notebook);
  add("linked-1", foundation::ScopeRef{"moving", "moving-v1"});
  add("orphan-1", foundation::ScopeRef{"gone", "gone-v1"});
  // A sequence without a link is the control: it has the same parameters but gives the pass
  // nothing to follow.
  add("plain-1", std::nullopt);
  document.items.push_back(item("linked", "linked-1"));
  document.items.push_back(item("orphan", "orphan-1"));
  document.items.push_back(item("plain", "plain-1"));
  foundation::Context group_context;
  group_context.id = "moving-context";
  group_context.notebook_id = notebook;
  group_context.scope_id = "moving";
  ASSERT_TRUE(store::foundation::insert(db, notebook, group_context.id, group_context));
  const json::Value group = {{"contextVersionId", "moving-context"}, {"createdAt", "2026-01-01T00:00:00.000Z"},
                             {"id", "moving-v2"}, {"members", json::Value::array()}, {"notebookId", notebook},
                             {"parentId", "moving-v1"}, {"scopeId", "moving"}};
  // Only moving-v2 is stored and listed. "linked-1" names moving-v1, so it is one version behind,
  // and "gone" is listed nowhere.
  ASSERT_TRUE(store::connected::insert(db, notebook, "moving-v2", store::connected::Record::Scope, group));
  document.algebra_scopes = {{"moving", "moving-v2"}};
  make_current(db, notebook, document);

  // The page collection is as page_document left it, so whatever this pass changes comes from the
  // links.
  const app::Status reconciled = store::foundation::reconcile(db, notebook, false);
  ASSERT_TRUE(reconciled) << reconciled.error().message;
  const foundation::Document now = *store::v3::object<foundation::Document>(
      db, store::Table::MathDocuments, notebook, **store::foundation::head(db, notebook));
  const auto version_of = [&](const std::string& item_id) {
    for (const foundation::ItemRef& ref : now.items)
      if (ref.item_id == item_id) return *store::v3::object<foundation::Item>(db, store::Table::MathItems, notebook, ref.version_id);
    ADD_FAILURE() << item_id << " left the document";
    return foundation::Item{};
  };
  const foundation::Item linked = version_of("linked");
  EXPECT_EQ(linked.parent_version_id, "linked-v1");
  const json::Value followed =
      *store::v3::object<json::Value>(db, store::Table::SequenceContexts, notebook, *linked.context_version_id);
  EXPECT_EQ(followed["scalarScope"], json::to_value(foundation::ScopeRef{"moving", "moving-v2"}));
  // Following writes a new context that continues the old one instead of changing it in place.
  EXPECT_EQ(followed["parentId"], "linked-1");
  const foundation::Item orphan = version_of("orphan");
  ASSERT_TRUE(orphan.interpretation_diagnostic);
  EXPECT_EQ(orphan.interpretation_diagnostic->message, "The sequence's shared group was removed. Review its bindings.");
  // Still the first version, so the pass does not rewrite sequences that have nothing to follow.
  EXPECT_EQ(version_of("plain").id, "plain-v1");

  const std::string head_id = **store::foundation::head(db, notebook);
  // The orphan still has no group in this pass, but it carries its mark already and must not get
  // another version.
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
  EXPECT_EQ(**store::foundation::head(db, notebook), head_id);
}

TEST_F(Reconcile, ATopicItemWithoutItsContextFailsTheReconciliation) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  foundation::Document document = page_document(db, notebook);
  // Each family paired with the message its own pass gives. The error code is the same for the
  // three, so the message is what tells them apart.
  const std::pair<const char*, const char*> cases[] = {{"integer-investigation-v1", "Missing Numbers context."},
                                                       {"counting-investigation-v1", "Missing Counting context."},
                                                       {"sequence-v1", "The sequence context is absent."}};
  for (const auto& [family, message] : cases) {
    foundation::Item made;
    made.id = std::string(family) + "-v1";
    made.item_id = family;
    made.notebook_id = notebook;
    made.authored_text = "n";
    made.scope_id = "t";
    // The family alone sends the item to its topic's pass; context_version_id is left unset, which
    // is the fault under test.
    made.meaning = json::Value{{"family", {{"id", family}, {"version", 1}}}, {"payload", nullptr}};
    made.created_at = "2026-01-01T00:00:00.000Z";
    ASSERT_TRUE(store::foundation::insert(db, notebook, made.id, made));
    // Starts again from the plain document for each family. Had the items piled up, the first
    // faulty one would stop the later passes and its message would hide theirs.
    foundation::Document holding = document;
    holding.id = std::string("doc-") + family;
    holding.items.push_back(made.reference());
    make_current(db, notebook, holding);
    const app::Status failed = store::foundation::reconcile(db, notebook, false);
    ASSERT_FALSE(failed) << family;
    EXPECT_EQ(failed.error().code, "invalid_request");
    EXPECT_EQ(failed.error().message, message);
  }
}


// A data item whose table was read from two pages: once a page leaves, its
// source is withdrawn from the item's context (a new context and item version;
// the dataset version stays), so the cells that need it read as removed. A
// second pass finds nothing new, and a data item without a context is refused.
TEST_F(Reconcile, DataItemsWithdrawTheSourcesOfARemovedPage) {
  auto guard = fixture.service().store();
  ASSERT_TRUE(guard);
  base::Connection& db = (*guard)->connection();
  foundation::Document document = page_document(db, notebook);
  // The version of the table that the context refers to. It does not change in this test:
  // withdrawing a source is recorded in the context.
  foundation::data::DataVersion version;
  version.id = "dv-1";
  version.notebook_id = notebook;
  version.dataset_id = "ds";
  version.schema_hash = "h";
  ASSERT_TRUE(store::data::insert(db, store::data::Records::Versions, notebook, version.id, json::to_text(version)));
  const json::Value asset = {{"assetId", "a"}, {"kind", "asset"}};
  // Lists what the table was read from: both pages and an asset. The data item itself carries no
  // sources, so the pass can learn from here alone that the table depends on page 1.
  const json::Value dependencies = {{"id", "dv-1"}, {"notebookId", notebook},
                                    {"sources", {page_reference("pv1"), page_reference("pv2"), asset}}};
  ASSERT_TRUE(store::data::insert(db, store::data::Records::SourceDependencies, notebook, "dv-1", json::write(dependencies)));
  foundation::data::DataContext context;
  context.id = "dc-1";
  context.notebook_id = notebook;
  context.dataset_version_id = "dv-1";
  context.inactive_value_sources = {asset};  // already withdrawn: not listed twice
  context.profile = {{"id", "finite-data-v1"}, {"version", 1}};
  ASSERT_TRUE(store::data::insert(db, store::data::Records::Contexts, notebook, context.id, json::to_text(context)));
  // The context id is optional so that the same helper can also make the item without a context,
  // which the end of the test needs.
  const auto data_item = [&](const std::string& id, std::optional<std::string> context_id) {
    foundation::Item item;
    item.id = id + "-v1";
    item.item_id = id;
    item.notebook_id = notebook;
    item.authored_text = "Heights";
    item.scope_id = id;
    item.meaning = json::Value{{"family", {{"id", "data-investigation-v1"}, {"version", 1}}}, {"payload", nullptr}};
    item.context_version_id = std::move(context_id);
    item.created_at = "2026-01-01T00:00:00.000Z";
    EXPECT_TRUE(store::foundation::insert(db, notebook, item.id, item));
    return item.reference();
  };
  document.items.push_back(data_item("table", "dc-1"));
  make_current(db, notebook, document);

  ASSERT_TRUE(store::pages::set_collection(db, notebook, {{"p2", "pv2", 0}}, 2));
  const app::Status reconciled = store::foundation::reconcile(db, notebook, false);
  ASSERT_TRUE(reconciled) << reconciled.error().message;
  const foundation::Document now = *store::v3::object<foundation::Document>(
      db, store::Table::MathDocuments, notebook, **store::foundation::head(db, notebook));
  ASSERT_FALSE(now.items.empty());
  // The data item was added last and the lines before it keep their order, so it is still the last
  // one.
  const foundation::ItemRef& moved = now.items.back();
  EXPECT_EQ(moved.item_id, "table");
  const foundation::Item table = *store::v3::object<foundation::Item>(db, store::Table::MathItems, notebook, moved.version_id);
  EXPECT_EQ(table.parent_version_id, "table-v1");
  const json::Value withdrawn = *store::v3::object<json::Value>(db, store::Table::DataContexts, notebook, *table.context_version_id);
  EXPECT_EQ(withdrawn["parentId"], "dc-1");
  EXPECT_EQ(withdrawn["datasetVersionId"], "dv-1");
  // The asset stays first and appears once, and the reference to page 1 is added after it. Page 2
  // is still in the collection, so its reference is not listed.
  EXPECT_EQ(withdrawn["inactiveValueSources"], json::Value({asset, page_reference("pv1")}));

  const std::string head_id = **store::foundation::head(db, notebook);
  // Page 1 is still missing, but its reference is among the withdrawn ones already, so there is
  // nothing to add.
  ASSERT_TRUE(store::foundation::reconcile(db, notebook, false));
  EXPECT_EQ(**store::foundation::head(db, notebook), head_id);

  // Built on the reconciled document, in which the table is settled. The loose item is then the
  // only thing the next pass can object to.
  foundation::Document orphaned = now;
  orphaned.parent_id = orphaned.id;
  orphaned.id = "doc-2";
  orphaned.items.push_back(data_item("loose", std::nullopt));
  make_current(db, notebook, orphaned);
  const app::Status refused = store::foundation::reconcile(db, notebook, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Missing Data context.");
}


// ---------------------------------------------------------------------------
// Every source edit in a notebook holding each kind of line, through the
// commands the screens send: the edit saves, the lines that do not read the
// edited sources are kept as they are (the document does not move), clearing
// empties it, and afterwards the notebook opens, undo and redo walk back and
// forth over the edit, and a copy of the whole store restores.

json::Value parsed(std::string_view text) { return json::Value::parse(std::string(text)); }

// Keeps many notebooks side by side in one service, so each helper takes the Book it works on
// instead of using one notebook field. No command here is expected to fail, and a failure is
// reported where it happens with the topic's name.
class SourceEdits : public ::testing::Test {
 protected:
  // What the test remembers of a notebook between edits. The topic is its title and also the key
  // into kKinds; the revision goes with each command; `strokes` is the full list of strokes shown;
  // and the page ids are filled in by import_page for remove_page to use.
  struct Book {
    std::string topic;
    std::string id;
    std::int64_t revision = 0;
    std::vector<std::string> strokes;
    std::string page_id;
    std::string page_version_id;
  };

  // A command's answer; a failure is reported with `what` and answers null.
  json::Value ok(const std::string& what, Answer answer) {
    EXPECT_TRUE(answer) << what << ": " << text_of(answer);
    return answer ? *answer : json::Value(nullptr);
  }

  json::Value change(Book& book, const std::string& command, json::Value payload) {
    json::Value args = {{"commandId", "c" + std::to_string(++commands)},
                        {"notebookId", book.id},
                        {"expectedRevision", book.revision},
                        {"payload", std::move(payload)}};
    const json::Value answer = ok(book.topic + " " + command, fixture.run(command, std::move(args)));
    // After a failure the answer is null, so the revision stays as it was, and later commands do
    // not trip over a missing member.
    if (answer.is_object() && answer.contains("notebook")) book.revision = answer["notebook"]["revision"].get<std::int64_t>();
    return answer;
  }

  std::string sql_text(const std::string& sql, const std::string& notebook) {
    auto guard = fixture.service().store();
    EXPECT_TRUE(guard);
    if (!guard) return {};
    auto found =
        (*guard)->connection().query_row(sql, notebook, [](const base::Row& row) { return row.get<std::string>(0); });
    EXPECT_TRUE(found) << sql;
    return found ? *found : std::string();
  }

  // The current document's id, null without one.
  json::Value base(const Book& book) {
    // COALESCE turns a missing head into an empty text, so the query has a row in either case and
    // a notebook without a document is no failed query.
    const std::string id = sql_text(
        "SELECT COALESCE((SELECT document_id FROM math_document_heads WHERE notebook_id=?1),'')", book.id);
    return id.empty() ? json::Value(nullptr) : json::Value(id);
  }
  // The current document's lines, [] without one.
  json::Value lines(const Book& book) {
    const json::Value id = base(book);
    if (id.is_null()) return json::Value::array();
    // These are the document's references, versions included. Comparing two such lists therefore
    // also notices a line that was rewritten with the same content.
    return json::Value::parse(sql_text("SELECT data FROM math_documents WHERE notebook_id=?1 AND id='" +
                                           id.get<std::string>() + "'",
                                       book.id))["items"];
  }

  // Saves the text as a new draft and prepares it for review; the answer is the id of the batch
  // that an accepting command needs.
  json::Value prepared_batch(Book& book, const std::string& text) {
    // Read anew for each call: `everything` makes several drafts in one notebook, and each has to
    // build on the one before.
    const std::string draft = sql_text("SELECT draft_id FROM current_drafts WHERE notebook_id=?1", book.id);
    change(book, "save_expression_draft", {{"expression", text}, {"baseDraftId", draft}});
    const json::Value prepared = change(book, "prepare_math_items", json::Value::object());
    return prepared.is_object() ? prepared["changes"]["mathReviewBatchId"] : json::Value(nullptr);
  }

  // One way to make a line of each kind, as its screen makes it.
  void scalar_line(Book& book) {
    const json::Value batch = prepared_batch(book, "x + 1 = 2");
    // The base is null for the first line of a notebook and the current document when further
    // kinds are added. It is asked for at the time of accepting, so it fits the document as it is
    // then.
    change(book, "accept_math_items", {{"batchId", batch}, {"choices", {json::Value::object()}}, {"baseDocumentId", base(book)}});
  }
  void algebra_group(Book& book) {
    // Two lines of text, hence two choices in the payload below. They have the solution x = 2, y =
    // 1.
    const json::Value batch = prepared_batch(book, "x + y = 3\nx - y = 1");
    change(book, "accept_algebra_scope",
           {{"batchId", batch}, {"title", "Two lines"}, {"choices", {json::Value::object(), json::Value::object()}},
            {"mappingConfirmed", true}, {"baseDocumentId", base(book)}});
  }
  void function(Book& book) {
    change(book, "accept_function_specification",
           {{"baseDocumentId", base(book)},
            {"mappingConfirmed", true},
            {"specification",
             {{"name", "f"}, {"argument", "x"}, {"domain", "[-3, 3]"}, {"codomain", "R"}, {"expression", "0.5x + 2"}}}});
  }
  void construction(Book& book) {
    // The point's x is the given value a = 2 and its y is 0, so P lies at (2, 0).
    json::Value payload = parsed(R"({"title": "Point", "mappingConfirmed": true, "givenValues": [{"name": "a", "value": "2"}],
      "objects": [{"id": "P", "label": "P", "constructor": {"kind": "freePoint", "x": "a", "y": "0"}}]})");
    payload["baseDocumentId"] = base(book);
    change(book, "accept_geometry_construction", std::move(payload));
  }
  void integer_pair(Book& book) {
    change(book, "accept_integer",
           {{"baseDocumentId", base(book)}, {"text", "a = 84, b = 36"}, {"name", "Pair"}, {"mappingConfirmed", true}});
  }
  void sequence(Book& book) {
    // From b_0 = 1 with q = 2 the terms run 1, 2, 4, 8; a null "last" gives no end to the index.
    json::Value payload = parsed(R"({"first": 0, "last": null, "name": "b", "index": "n", "mode": "recurrence",
      "text": "b_0 = 1; b_{n+1} = q b_n", "parameters": [{"name": "q", "value": "2"}], "mappingConfirmed": true})");
    payload["baseDocumentId"] = base(book);
    change(book, "accept_sequence", std::move(payload));
  }
  void counting(Book& book) {
    // Draws k = 2 of three letters, in order and without repeating one, which makes 3 * 2 = 6
    // codes.
    json::Value payload = parsed(R"({"specification": {"kind": "countingInvestigation", "name": "Codes",
      "parameters": [{"id": "k", "name": "k"}],
      "pools": [{"kind": "named", "id": "p", "name": "Letters", "members": [{"id": "a", "label": "A"}, {"id": "b", "label": "B"}, {"id": "c", "label": "C"}]}],
      "root": {"kind": "draw", "id": "w", "poolId": "p", "length": {"kind": "parameter", "parameterId": "k"}, "order": "ordered", "repetition": "forbidden"}},
      "bindings": [{"parameterId": "k", "binding": {"kind": "local", "value": "2"}, "sources": []}],
      "text": "Two-letter codes", "mappingConfirmed": true})");
    payload["baseDocumentId"] = base(book);
    change(book, "accept_counting", std::move(payload));
  }
  void probability(Book& book) {
    // The weights are relative, so p = 1 and q = 3 give heads a probability of 1 / (1 + 3) = 1/4.
    json::Value payload = parsed(R"({"specification": {"kind": "probabilityInvestigation", "name": "Coin", "experiment": "One toss",
      "parameters": [{"id": "p", "name": "p"}],
      "space": {"kind": "atoms", "outcomes": [{"id": "h", "label": "Heads"}, {"id": "t", "label": "Tails"}]},
      "law": {"kind": "relativeWeights", "entries": [{"outcome": {"id": "h", "kind": "atom"}, "inputId": "p"}, {"outcome": {"id": "t", "kind": "atom"}, "inputId": "q"}]},
      "events": [{"id": "H", "name": "Heads", "expression": {"kind": "outcomes", "keys": [{"id": "h", "kind": "atom"}]}}], "variables": []},
      "bindings": [{"inputId": "p", "binding": {"kind": "local", "value": "1"}, "sources": []}, {"inputId": "q", "binding": {"kind": "local", "value": "3"}, "sources": []}],
      "text": "A coin", "mappingConfirmed": true})");
    payload["baseDocumentId"] = base(book);
    change(book, "accept_probability", std::move(payload));
  }
  void data_table(Book& book) {
    // The heading of the table names the columns by their ids, and the cells of the second column
    // are ids of its category levels: "r" is shown as Red. A changed id has to change in both
    // places.
    json::Value payload = parsed(R"({"mappingConfirmed": true, "text": "score,colour\n1,r\n1,b\n2,r\n",
      "specification": {"kind": "dataInvestigation", "name": "Dice", "question": "Is the die fair?", "observationUnit": "one throw",
        "collectionDescription": "Thrown in class", "originKind": "observed", "columns": [
        {"id": "score", "name": "Score", "kind": "numeric", "unitLabel": "", "categoryLevels": [], "interpretation": {"trimWhitespace": false,
         "decimalMark": ".", "missingTokens": [], "categoryTokenMap": {}, "booleanTokenMap": {"false": false, "true": true}}},
        {"id": "colour", "name": "Colour", "kind": "categorical", "unitLabel": "", "categoryLevels": [{"id": "r", "label": "Red"}, {"id": "b", "label": "Blue"}],
         "interpretation": {"trimWhitespace": false, "decimalMark": ".", "missingTokens": [], "categoryTokenMap": {}, "booleanTokenMap": {"false": false, "true": true}}}]}})");
    payload["baseDocumentId"] = base(book);
    change(book, "accept_data", std::move(payload));
  }
  // Modus ponens, its first line ("P -> Q") taken in `first_mode`: a premise,
  // or kept as text, when it has no meaning but its context is the
  // argument's logic context.
  void logic_lines(Book& book, const char* first_mode) {
    // Three lines and three choices in the same order. The first choice comes with an empty mode
    // that is filled in below, so the two variants differ in nothing else.
    const json::Value batch = prepared_batch(book, "P -> Q\nP\nQ");
    json::Value payload = parsed(R"({"family": "logic-v1", "title": "Modus ponens",
      "signature": [{"id": "p", "name": "P", "role": "predicate", "arity": 0}, {"id": "q", "name": "Q", "role": "predicate", "arity": 0}],
      "choices": [{"mode": null}, {"mode": "premise"}, {"mode": "goal"}]})");
    payload["choices"][0]["mode"] = first_mode;
    payload["batchId"] = batch;
    payload["baseDocumentId"] = base(book);
    change(book, "accept_math_items", std::move(payload));
  }
  void logic_argument(Book& book) { logic_lines(book, "premise"); }
  void logic_kept_as_text(Book& book) { logic_lines(book, "keepText"); }
  // A line kept as text without any context.
  void scalar_kept_as_text(Book& book) {
    // The choices are a list holding one object with the mode, for the one line that was read.
    const json::Value batch = prepared_batch(book, "x + 1 = 2");
    change(book, "accept_math_items",
           {{"batchId", batch}, {"choices", {{{"mode", "keepText"}}}}, {"baseDocumentId", base(book)}});
  }
  // A line, and another one read but not yet reviewed.
  void review_pending(Book& book) {
    // Accepting one line first gives the notebook a document; the batch prepared after it stays
    // open, so the edits meet both at once.
    scalar_line(book);
    EXPECT_FALSE(prepared_batch(book, "y = 2").is_null()) << "no review was prepared";
  }
  void everything(Book& book) {
    // Walks the table in which it is itself the last entry, and skips itself, or it would call
    // itself without end. Each maker adds to the document the one before left. The pending review
    // comes last, so no later draft follows its batch.
    for (const auto& [topic, make] : kKinds)
      if (make != &SourceEdits::everything) (this->*make)(book);
  }

  using Make = void (SourceEdits::*)(Book&);
  // The makers by topic. An entry added here gets a notebook of its own and is also part of the
  // notebook that holds every kind. Its name must be unique, since the test finds a maker by
  // comparing names.
  static constexpr std::pair<const char*, Make> kKinds[] = {
      {"scalar line", &SourceEdits::scalar_line},       {"algebra group", &SourceEdits::algebra_group},
      {"function", &SourceEdits::function},             {"construction", &SourceEdits::construction},
      {"Numbers pair", &SourceEdits::integer_pair},     {"sequence", &SourceEdits::sequence},
      {"counting", &SourceEdits::counting},             {"probability", &SourceEdits::probability},
      {"data table", &SourceEdits::data_table},         {"logic argument", &SourceEdits::logic_argument},
      {"logic line kept as text", &SourceEdits::logic_kept_as_text},
      {"line kept as text", &SourceEdits::scalar_kept_as_text},
      {"a review pending", &SourceEdits::review_pending},
      {"every kind at once", &SourceEdits::everything}};

  // The four source edits.
  void import_page(Book& book) {
    // The counter goes into the picture as well as into the import id, so neither is reused for
    // another notebook.
    const std::vector<std::uint8_t> bytes =
        lumaro::testing::jpeg_file(lumaro::testing::picture(48, 32, true, static_cast<std::uint32_t>(++commands)), 48, 32, 90);
    // A view of the same bytes for hashing and not a copy, so `bytes` has to stay alive and
    // unchanged while it is in use.
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string import_id = "scan-" + std::to_string(commands);
    // Length and hash of the whole file are announced up front. The answer carries the token that
    // finish_page_import has to present.
    const json::Value begun = ok(book.topic + " begin_page_import",
                                 fixture.run("begin_page_import", {{"notebookId", book.id},
                                                                   {"importId", import_id},
                                                                   {"byteLength", bytes.size()},
                                                                   {"name", "Scan"},
                                                                   {"mime", "image/jpeg"},
                                                                   {"origin", "camera"},
                                                                   {"sha256", digest::sha256_hex(raw)}}));
    // The file is small enough for one piece at offset 0, so the hash of the piece is that of the
    // whole file.
    ok(book.topic + " write_page_import_chunk",
       fixture.run("write_page_import_chunk", {{"notebookId", book.id},
                                               {"importId", import_id},
                                               {"offset", 0},
                                               {"bytes", pages::base64_encode(bytes)},
                                               {"sha256", digest::sha256_hex(raw)}}));
    if (!begun.is_object()) return;
    // This is the step that goes through change and brings a new revision. Beginning and writing
    // an import send no expected revision.
    const json::Value finished =
        change(book, "finish_page_import", {{"importId", import_id}, {"publicationToken", begun["publicationToken"]}});
    if (!finished.is_object()) return;
    // The new page is the last entry. Its two ids are kept because remove_page must name both the
    // page and the version it saw.
    const json::Value& entry = finished["changes"]["pages"]["entries"].back();
    book.page_id = entry["pageId"].get<std::string>();
    book.page_version_id = entry["pageVersionId"].get<std::string>();
  }
  void write_ink(Book& book) {
    // The list grows by one and is sent whole. Sending the new id alone would erase the strokes
    // written before.
    book.strokes.push_back("stroke-" + std::to_string(++commands));
    change(book, "apply_ink_edit", {{"activeStrokeIds", book.strokes}, {"addStroke", stroke(book.strokes.back())}});
  }
  void remove_page(Book& book) {
    change(book, "remove_page", {{"pageId", book.page_id}, {"basePageVersionId", book.page_version_id}});
  }
  void clear_thought(Book& book) { change(book, "clear_thought", json::Value::object()); }

  using Edit = void (SourceEdits::*)(Book&);
  // The order counts: a page has to be imported before it can be removed, and clearing comes at
  // the end because it takes the lines away. The test also picks out the ink edit and the clearing
  // by position, as entries 1 and 3, so inserting an entry means changing those places as well.
  static constexpr std::pair<const char*, Edit> kEdits[] = {{"a page imported", &SourceEdits::import_page},
                                                            {"ink written", &SourceEdits::write_ink},
                                                            {"a page removed", &SourceEdits::remove_page},
                                                            {"the thought cleared", &SourceEdits::clear_thought}};

  void opens(const Book& book, const std::string& when) {
    ok(book.topic + " opened " + when, fixture.run("open_notebook", {{"notebookId", book.id}}));
  }

  // Makes a copy of the whole store and restores it in a new data folder,
  // where every notebook opens.
  void copy_restores(const std::vector<Book>& books, const std::string& after) {
    SCOPED_TRACE("a copy made after " + after);
    const json::Value made =
        ok("copy_make", fixture.run("copy_make", {{"day", "2026-12-31"}, {"id", "make-" + std::to_string(++commands)}}));
    if (!made.is_object()) return;
    const std::string bytes = lumaro::testing::read_text(made["path"].get<std::string>());
    const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    // A second service with its own data folder, so the notebooks that open below can come only
    // from the copy.
    ServiceFixture target;
    // An empty id starts a new receipt, and the answer names the id that the later commands use.
    // The copy is sent in one piece from offset 0.
    const json::Value received = ok("copy_receive", target.run("copy_receive", {{"id", ""}, {"offset", 0}, {"bytes", pages::base64_encode(raw)}}));
    if (!received.is_object()) return;
    const json::Value id = received["id"];
    const json::Value read = ok("copy_read", target.run("copy_read", {{"id", id}}));
    // The command can succeed and still report in "ok" that the copy is no good, so both are
    // checked before restoring.
    EXPECT_EQ(read["ok"], true) << json::write(read);
    if (read["ok"] != true) return;
    const json::Value restored = ok("copy_restore", target.run("copy_restore", {{"id", id}}));
    if (!restored.is_object()) return;
    // The number of notebooks that came in must equal the number made, the empty one included.
    EXPECT_EQ(restored["entered"], static_cast<std::int64_t>(books.size())) << json::write(restored);
    for (const Book& book : books)
      ok(book.topic + " opened from the copy", target.run("open_notebook", {{"notebookId", book.id}}));
  }

  ServiceFixture fixture;
  int commands = 0;
};

TEST_F(SourceEdits, EverySourceEditKeepsANotebookOfEachKindWhole) {
  std::vector<Book> books;
  // A notebook without any document takes part too: the edits must also work when there is nothing
  // to reconcile. Its topic matches no entry of kKinds, so the loop below adds nothing to it.
  books.push_back(Book{"empty notebook"});
  for (const auto& [topic, make] : kKinds) books.push_back(Book{topic});
  for (Book& book : books) {
    const json::Value created = ok("create_notebook", fixture.run("create_notebook", {{"commandId", "create-" + std::to_string(++commands)},
                                                                                    {"title", book.topic},
                                                                                    {"notation", "en"}}));
    ASSERT_TRUE(created.is_object());
    book.id = created["notebook"]["id"].get<std::string>();
    book.revision = created["notebook"]["revision"].get<std::int64_t>();
    for (const auto& [topic, make] : kKinds)
      if (book.topic == topic) (this->*make)(book);
    if (book.topic != "empty notebook") {
      EXPECT_FALSE(lines(book).empty()) << book.topic << " holds no line";
    }
  }
  // The helpers report with EXPECT and carry on, so the test stops here if anything went wrong.
  // Otherwise the loops below would repeat the same failure for each edit.
  ASSERT_FALSE(HasFailure()) << "a notebook could not be made";
  // The notebook of every kind holds a line of each family of topic lines
  // the passes over the document know, and a line kept as text that names a
  // topic's context: a family they are told of that no line here holds would
  // go untried.
  for (const Book& book : books) {
    if (book.topic != "every kind at once") continue;
    std::set<std::string> held;
    bool kept_beside_a_topic = false;
    for (const json::Value& ref : lines(book)) {
      const json::Value item = parsed(sql_text(
          "SELECT data FROM math_items WHERE notebook_id=?1 AND id='" + ref["versionId"].get<std::string>() + "'", book.id));
      // A line kept as text has no meaning, so the family is looked up only where the meaning is
      // an object.
      const json::Value* family = item["meaning"].is_object() ? json::member(item["meaning"], "family") : nullptr;
      if (const std::string* id = family != nullptr ? json::text_member(*family, "id") : nullptr) {
        held.insert(*id);
      } else if (const std::string* context = json::text_member(item, "contextVersionId")) {
        const json::Value stored =
            parsed(sql_text("SELECT data FROM math_contexts WHERE notebook_id=?1 AND id='" + *context + "'", book.id));
        // Judges the stored context itself, because a line kept as text has no family that could
        // tell which topic it belongs to.
        if (foundation::topic::topic_context(stored)) kept_beside_a_topic = true;
      }
    }
    // The list comes from the program and not from this test, so a family added there without a
    // maker in kKinds fails here.
    for (const foundation::topic::Family& family : foundation::topic::families())
      EXPECT_TRUE(held.contains(std::string(family.id))) << "no line of the family " << family.id;
    EXPECT_TRUE(kept_beside_a_topic) << "no line kept as text names a topic's context";
  }

  // The edits run one after another on the same notebooks and add up: ink is written while the
  // imported page is there, and the page is removed while the ink is.
  for (const auto& [edit, apply] : kEdits) {
    const bool clears = apply == kEdits[3].second;
    for (Book& book : books) {
      SCOPED_TRACE(book.topic + ", " + edit);
      const json::Value before = base(book);
      const json::Value kept = lines(book);
      const std::int64_t revision = book.revision;
      (this->*apply)(book);
      // An edit that leaves the document alone must still move the notebook's revision, so an
      // unmoved document below cannot come from an edit that did nothing.
      ASSERT_GT(book.revision, revision) << "the edit was not saved";
      // No line here reads ink or pages: they stay as they were, and only
      // clearing moves the document.
      if (clears) {
        EXPECT_EQ(lines(book), json::Value::array());
      } else {
        EXPECT_EQ(base(book), before);
        EXPECT_EQ(lines(book), kept);
      }
      // Read before undo, so that redo can be held to the same document id and not merely to equal
      // lines.
      const json::Value after = base(book);
      opens(book, "after the edit");
      change(book, "undo_edit", json::Value::object());
      EXPECT_EQ(base(book), before) << "undone";
      EXPECT_EQ(lines(book), kept) << "undone";
      opens(book, "after undo");
      // Leaves the edit in force, which the next ones need: removing a page works only if its
      // import has been redone.
      change(book, "redo_edit", json::Value::object());
      EXPECT_EQ(base(book), after) << "redone";
      opens(book, "after redo");
    }
    // Made once for each edit, after each notebook has been through undo and redo, so the copy
    // also has to hold the history those leave.
    copy_restores(books, edit);
    if (apply != kEdits[1].second) continue;
    // The ink is saved: a restart finds every notebook's stroke.
    fixture.restart();
    for (const Book& book : books) {
      // Joins the notebook to the source it names as current, so a stroke that was saved but is
      // not part of the current source would not do.
      const json::Value source = json::Value::parse(sql_text(
          "SELECT s.data FROM sources s JOIN notebooks n ON n.current_source_id=s.id WHERE n.id=?1", book.id));
      // The stroke was undone and redone before the restart, and it must be in the stored list
      // just as it was sent.
      EXPECT_EQ(source["activeStrokeIds"], json::Value(book.strokes)) << book.topic;
      opens(book, "after a restart");
    }
  }
}

}  // namespace
}  // namespace lumaro::service
