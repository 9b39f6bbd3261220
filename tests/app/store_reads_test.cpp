// The store's reads of whole notebooks: the notebook view with its pages, the
// notebook list, the summaries with their paging, and the export members of
// the version-3 tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/model/notebook.hpp"
#include "app/model/view.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/store.hpp"
#include "app/store/summaries.hpp"
#include "core/json/record.hpp"
#include "core/notation/notation.hpp"
#include "tests/app/store_commands_fixture.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::store {
namespace {

using testing_support::expect_failure;
using testing_support::parse;
using testing_support::stroke;

// Fills notebooks partly through commands and partly through raw SQL, then compares what the
// readers return, often as exact JSON text. The raw writes make states that a test needs to
// choose, such as tied times, foreign revisions and broken records. The fixture's reading helpers
// unwrap a result and record a failure when it is refused, so tests of refusals call the store
// directly. Rows that share a time are ordered by identifier, and many expectations rest on that
// tie. One test works through the service instead and seeds a store of its own.
constexpr const char* kTime = "2026-12-16T10:00:00.000Z";

// After a refused read the helpers hand back null or an empty array, and the test runs on. Size
// assertions placed before an index or a front() keep such a test from reading past the end.
class StoreReads : public testing_support::StoreFixture {
 protected:
  // `count` bare notebooks "nb-000", "nb-001", ... all updated at `time`.
  void add_notebooks(int count, const std::string& time, const std::string& prefix = "nb-") {
    // One transaction holds the whole batch, so hundreds of rows do not each need a commit of
    // their own.
    run("BEGIN");
    for (int i = 0; i < count; ++i) {
      char id[32];
      // Three padded digits make text order equal to number order, as in "nb-007" before "nb-010";
      // the paging tests depend on it up to 999. The buffer takes a prefix of at most 28
      // characters: 28 + 3 digits + the terminator = 32. A longer one would be cut and the
      // identifiers would collide.
      std::snprintf(id, sizeof id, "%s%03d", prefix.c_str(), i);
      // The identifier serves as title too, which later expectations use. Only the notebooks row
      // is written, without the drafts that a notebook made by a command has.
      run("INSERT INTO notebooks(id,title,revision,updated_at) VALUES(?1,?2,1,?3)", {id, id, time});
    }
    run("COMMIT");
  }

  // The ordinal is the message's place in the conversation. Every message written here carries the
  // request 'r', so a test that ties messages to guides writes its rows itself.
  void add_message(std::string_view notebook, const std::string& id, int ordinal, std::string_view role = "user",
                   std::string_view text = "q") {
    json::Value data = {{"id", id}, {"role", role}, {"text", text}, {"status", "complete"}};
    run("INSERT INTO messages VALUES(?1,?2,NULL,'r',?3,?4)", {id, notebook, json::write(data), ordinal});
  }

  // The text is stored unparsed, which lets a test save a record that does not read. The
  // identifier column and the "id" inside the text are given separately, and the caller keeps them
  // equal.
  void add_revision(std::string_view notebook, std::string_view id, std::string_view data, bool current) {
    run("INSERT INTO mathematics VALUES(?1,?2,?3,1)", {id, notebook, data});
    if (current) run("UPDATE notebooks SET current_math_id=?1 WHERE id=?2", {id, notebook});
  }

  // Both cursors are optional and independent: one pages the messages, the other the revisions.
  json::Value view(std::string_view notebook, std::optional<std::string> messages = std::nullopt,
                   std::optional<std::string> revisions = std::nullopt) {
    auto read = store().view(notebook, messages, revisions);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().code + " " + read.error().message);
    return read ? json::to_value(*read) : json::Value();
  }

  // The cursor has two parts, a time and an identifier within that time. The last row of one page
  // supplies both for the next.
  json::Value summaries(std::uint64_t limit, std::optional<std::string> before = std::nullopt,
                        std::optional<std::string> before_id = std::nullopt) {
    auto page = store().summaries(limit, before, before_id);
    EXPECT_TRUE(page.has_value()) << (page ? "" : page.error().code + " " + page.error().message);
    return page ? *page : json::Value::array();
  }

  // The default pointer fits summary rows, whose identifier lies inside "notebook"; strokes and
  // messages need "/id". A row without that path throws and is not skipped.
  static std::vector<std::string> ids(const json::Value& array, const char* path = "/notebook/id") {
    std::vector<std::string> out;
    for (const json::Value& row : array) out.push_back(row.at(json::Value::json_pointer(path)).get<std::string>());
    return out;
  }
};

// ---- the notebook view ------------------------------------------------------

TEST_F(StoreReads, AFreshNotebookViewHasEveryKeyWithNullsAndEmptyLists) {
  const std::string notebook = create("Álgebra");
  const json::Value v = view(notebook);
  // The exact count makes this test fail when a key is added to or removed from the view, even one
  // that no expectation below names.
  ASSERT_EQ(v.size(), 24U);
  for (const char* key : {"candidate", "mathRevision", "result", "evaluation", "mathOrigin", "computationDiagnostic",
                          "mathReviewBatchId", "guideView", "mathDocument"})
    EXPECT_TRUE(v.at(key).is_null()) << key;
  for (const char* key : {"strokes", "messages", "history", "guides"}) EXPECT_EQ(v.at(key), json::Value::array()) << key;
  EXPECT_EQ(v.at("messagesHasMore"), false);
  EXPECT_EQ(v.at("historyHasMore"), false);
  EXPECT_EQ(v.at("draftExpression"), "");
  EXPECT_EQ(v.at("notebook").at("title"), "Álgebra");
  EXPECT_EQ(v.at("notebook").at("schemaVersion"), 16);
  EXPECT_TRUE(v.at("notebook").at("currentMathRevisionId").is_null());
  EXPECT_EQ(v.at("sourceRevision").at("activeStrokeIds"), json::Value::array());
  // A new notebook already has a current draft, so the view must name that stored row and not
  // invent an identifier.
  EXPECT_EQ(v.at("draft").at("id"), text("SELECT draft_id FROM current_drafts WHERE notebook_id=?1", notebook));
  EXPECT_EQ(json::write(v.at("recognition")), R"({"activeAttempt":null,"currentSourceAttempt":null})");
  EXPECT_EQ(json::write(v.at("editing")), R"({"headActionId":null,"redo":null,"undo":null})");
  EXPECT_EQ(json::write(v.at("paperExtent")), R"({"height":280.0,"width":300.0})");
}

TEST_F(StoreReads, ARevisionThatIsNotTheNotebooksOwnShowsNoMathematics) {
  const std::string notebook = create();
  const std::string other = create();
  add_revision(other, "theirs",
               R"({"id":"theirs","expression":"x","parameter":{"numerator":"1","denominator":"1"},"domain":"real","reason":"accept_expression"})",
               false);
  // The pointer is set by hand to a revision stored under the other notebook.
  run("UPDATE notebooks SET current_math_id='theirs' WHERE id=?1", notebook);
  // Without its row in drafts the notebook must still be viewable, with an empty draft expression.
  run("DELETE FROM drafts WHERE notebook_id=?1", notebook);
  const json::Value v = view(notebook);
  for (const char* key : {"mathRevision", "result", "evaluation", "mathOrigin"})
    EXPECT_TRUE(v.at(key).is_null()) << key;
  // The header repeats the pointer as stored; only the mathematics derived from it is withheld.
  EXPECT_EQ(v.at("notebook").at("currentMathRevisionId"), "theirs");
  EXPECT_EQ(v.at("draftExpression"), "");
  // Its summary cannot show that revision: the row says so.
  const json::Value page = summaries(2);
  ASSERT_EQ(page.size(), 2U);
  // The two notebooks are made moments apart, so their order on the page is not relied on: the row
  // is found by identifier, and the other one must show no error.
  const json::Value& row = page[0]["notebook"]["id"] == notebook ? page[0] : page[1];
  EXPECT_FALSE((page[0]["notebook"]["id"] == notebook ? page[1] : page[0]).contains("error"));
  EXPECT_EQ(json::write(row.at("error")),
            R"({"code":"not_found","message":"This record does not belong to the notebook."})");
}

TEST_F(StoreReads, MessagePagesWalkBackWithoutGapsOrRepeats) {
  const std::string notebook = create();
  const std::string other = create();
  for (int i = 1; i <= 250; ++i) add_message(notebook, "m" + std::to_string(i), i);
  add_message(other, "theirs", 1);

  struct Expected {
    std::optional<std::string> cursor;
    int first, last;
    bool more;
  };
  // A page holds up to 100 messages and its cursor is exclusive. Of 250 messages the newest page
  // is 151 to 250; the cursor m151 then gives 51 to 150, and m51 leaves the last 50 with nothing
  // more to load.
  const Expected pages[] = {{std::nullopt, 151, 250, true}, {"m151", 51, 150, true}, {"m51", 1, 50, false}};
  std::vector<std::string> seen;
  for (const Expected& page : pages) {
    SCOPED_TRACE(page.cursor.value_or("no cursor"));
    const json::Value v = view(notebook, page.cursor);
    const std::vector<std::string> shown = ids(v.at("messages"), "/id");
    // This must stop the test on a wrong size, because front() and back() need a list that is not
    // empty.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(page.last - page.first + 1));
    EXPECT_EQ(shown.front(), "m" + std::to_string(page.first));
    EXPECT_EQ(shown.back(), "m" + std::to_string(page.last));
    EXPECT_EQ(v.at("messagesHasMore"), page.more);
    EXPECT_EQ(v.at("historyHasMore"), false);
    // Pages come newest first but each is oldest first inside, so every page goes in front of what
    // was gathered. The result should then run from m1 to m250 without a sort.
    seen.insert(seen.begin(), shown.begin(), shown.end());
  }
  ASSERT_EQ(seen.size(), 250U);
  for (int i = 1; i <= 250; ++i) EXPECT_EQ(seen[i - 1], "m" + std::to_string(i));

  // A cursor must name a message of this notebook in the paged list.
  for (auto [messages, revisions] : {std::pair<const char*, const char*>{"theirs", nullptr}, {"m999", nullptr},
                                     {nullptr, "m10"}}) {
    // "theirs" exists in the other notebook and m999 nowhere, while m10 is a message of this
    // notebook given as the cursor for revisions. The three get the same refusal.
    auto refused = store().view(notebook, messages ? std::optional<std::string>(messages) : std::nullopt,
                                revisions ? std::optional<std::string>(revisions) : std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, "The history page is unavailable.");
  }
}

TEST_F(StoreReads, ViewOfAnUnknownOrMalformedNotebook) {
  // A notebook exists, so the unknown identifier is refused for itself and not because the store
  // is empty.
  create();
  auto unknown = store().view("no-such-notebook", std::nullopt, std::nullopt);
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "not_found");
  EXPECT_EQ(unknown.error().message, "This notebook is unavailable.");
  // These are 129 characters, a dot, and nothing at all. They are refused as malformed with a code
  // of their own, where a well-formed unknown identifier gives not_found.
  for (const std::string& bad : {std::string(129, 'a'), std::string("a.b"), std::string()}) {
    auto refused = store().view(bad, std::nullopt, std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, "The record identifier is invalid.");
  }
}

TEST_F(StoreReads, StrokesFollowTheActiveListAndAMissingOneFailsTheView) {
  const std::string notebook = create();
  json::Value active = json::Value::array();
  for (const char* id : {"a", "b", "c"}) {
    // Each edit sends the complete active list and not just the addition: first a, then a and b,
    // then a, b and c.
    active.push_back(id);
    ok("apply_ink_edit", notebook, {{"addStroke", stroke(id)}, {"activeStrokeIds", active}});
  }
  // Nothing is added here; only the order changes. The view must follow this list, not the order
  // in which the strokes were stored.
  ok("apply_ink_edit", notebook, {{"activeStrokeIds", {"c", "a", "b"}}});
  EXPECT_EQ(ids(view(notebook).at("strokes"), "/id"), (std::vector<std::string>{"c", "a", "b"}));

  // Strokes of another notebook, or none at all, do not stand in.
  const std::string other = create();
  ok("apply_ink_edit", other, {{"addStroke", stroke("z")}, {"activeStrokeIds", json::Value::array({"z"})}});
  // The strokes b and a belong to this notebook and z to the other. One foreign identifier fails
  // the whole read, so a caller never gets a shortened list.
  auto listed = v3::objects<model::Stroke>(db(), Table::Strokes, notebook, {"b", "z", "a"});
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error().code, "not_found");
  EXPECT_EQ(listed.error().message, "This record does not belong to the notebook.");
  // An empty list of identifiers is a valid request with an empty answer, not a missing record.
  auto none = v3::objects<model::Stroke>(db(), Table::Strokes, notebook, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  // The first failing identifier in list order decides, as one read per
  // identifier would.
  run("UPDATE strokes SET data='{' WHERE notebook_id=?1 AND id='a'", notebook);
  // Stroke a is now damaged and z is still foreign. With a first the answer is invalid_data, with
  // z first it is not_found, so a read that fetches rows together must still report by list order.
  EXPECT_EQ(v3::objects<model::Stroke>(db(), Table::Strokes, notebook, {"a", "z"}).error().code, "invalid_data");
  EXPECT_EQ(v3::objects<model::Stroke>(db(), Table::Strokes, notebook, {"z", "a"}).error().code, "not_found");
  // One unreadable active stroke fails the entire view; it is not dropped from the drawing.
  auto damaged = store().view(notebook, std::nullopt, std::nullopt);
  ASSERT_FALSE(damaged.has_value());
  EXPECT_EQ(damaged.error().code, "invalid_data");
}

TEST_F(StoreReads, GuideSummariesFollowTheTutorMessagesOfThePage) {
  const std::string notebook = create();
  // Unlike the fixture's helper, this one takes the request, which is what links a tutor's message
  // to its guide.
  const auto message = [&](const char* id, const char* role, const char* request, int ordinal) {
    json::Value data = {{"id", id}, {"role", role}, {"text", "t"}, {"status", "complete"}};
    run("INSERT INTO messages VALUES(?1,?2,NULL,?3,?4,?5)", {id, notebook, request, json::write(data), ordinal});
  };
  // A guide consists of a request and an attempt under the same identifier. A null pointer becomes
  // an SQL NULL, so a guide can lack its metadata or its result.
  const auto guide = [&](const char* id, const char* status, const char* metadata, const char* result) {
    run("INSERT INTO requests VALUES(?1,?2,'tutor',NULL,NULL,NULL,?3,?4)",
        {id, notebook, status, metadata ? std::optional<std::string>(metadata) : std::nullopt});
    run("INSERT INTO guide_attempts(id,notebook_id,data,result) VALUES(?1,?2,?3,?4)",
        {id, notebook, R"({"anchor":{"mathRevisionId":"m-7"}})",
         result ? std::optional<std::string>(result) : std::nullopt});
  };
  // The later guide is stored first on purpose: the summaries must come in the order of the
  // messages, 2 before 4, and not in the order of insertion.
  guide("g-late", "failed", R"({"error":{"code":"x","message":"y"}})", nullptr);
  guide("g-early", "complete", nullptr, R"({"title":"Roots","status":"passed"})");
  message("asked", "user", "g-early", 1);  // a learner's message never stands for a guide
  message("first", "tutor", "g-early", 2);
  // Its request has no guide attempt, so this tutor message adds no entry.
  message("plain", "tutor", "no-guide", 3);
  message("second", "tutor", "g-late", 4);

  const json::Value v = view(notebook);
  // g-early takes its title and check status from its result. g-late has no result, so both are
  // null and its diagnostic comes from the error in the request's metadata. With "second" as
  // cursor that message falls off the page, and g-late with it.
  EXPECT_EQ(json::write(v.at("guides")),
            R"([{"checkStatus":"passed","diagnostic":null,"id":"g-early","mathRevisionId":"m-7","status":"complete","title":"Roots"},)"
            R"({"checkStatus":null,"diagnostic":{"code":"x","message":"y"},"id":"g-late","mathRevisionId":"m-7","status":"failed","title":null}])");
  // Only the messages on the page count.
  EXPECT_EQ(json::write(view(notebook, std::string("second")).at("guides")),
            R"([{"checkStatus":"passed","diagnostic":null,"id":"g-early","mathRevisionId":"m-7","status":"complete","title":"Roots"}])");
}

// ---- the notebook list ------------------------------------------------------

TEST_F(StoreReads, ListIsNewestFirstThenByIdentifierAndPassesOverAnUnreadableHeader) {
  // The groups are inserted out of time order, and three notebooks share one time, so both the
  // sorting by time and the tie by identifier are exercised.
  add_notebooks(3, kTime, "same-");
  add_notebooks(1, "2026-12-16T11:00:00.000Z", "newer-");
  add_notebooks(1, "2026-12-16T09:00:00.000Z", "older-");
  auto list = store().list();
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> order;
  for (const model::Notebook& notebook : *list) order.push_back(notebook.id);
  EXPECT_EQ(order, (std::vector<std::string>{"newer-000", "same-000", "same-001", "same-002", "older-000"}));

  // A negative revision makes the header unreadable. The list then leaves the notebook out and
  // still succeeds, while the summaries keep a row for such a notebook.
  run("UPDATE notebooks SET revision=-1 WHERE id='same-001'");
  list = store().list();
  ASSERT_TRUE(list.has_value());
  order.clear();
  for (const model::Notebook& notebook : *list) order.push_back(notebook.id);
  EXPECT_EQ(order, (std::vector<std::string>{"newer-000", "same-000", "same-002", "older-000"}));
}

TEST_F(StoreReads, NotationOfTheNotebookACommandNames) {
  json::Value args = {{"commandId", "c-en"}, {"title", "English"}, {"notation", "en-GB"}};
  const std::string english = (*store().apply_full("create_notebook", args))["notebook"]["id"].get<std::string>();
  const std::string other = create();
  run("UPDATE notebooks SET notation='xx' WHERE id=?1", other);
  // Members other than the notebook's identifier do not disturb the lookup. In the next line the
  // stored notation 'xx' is not known, and the answer falls back to "pt" without an error.
  EXPECT_EQ((*store().notation_of({{"notebookId", english}, {"payload", 1}}))->id, "en-GB");
  EXPECT_EQ((*store().notation_of({{"notebookId", other}}))->id, "pt");
  // A number, a missing member, null and an array all get the same refusal, since none of them
  // yields a notebook identifier as text.
  for (const char* payload : {R"({"notebookId":5})", R"({})", R"(null)", R"(["n"])"}) {
    auto refused = store().notation_of(parse(payload));
    ASSERT_FALSE(refused.has_value()) << payload;
    EXPECT_EQ(refused.error().code, "invalid_request");
    EXPECT_EQ(refused.error().message, "Name the notebook.");
  }
  auto unknown = store().notation_of({{"notebookId", "nobody"}});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "not_found");
  EXPECT_EQ(unknown.error().message, "This notebook is unavailable.");
}

// ---- the stamps of what is read -----------------------------------------------

// A notebook's stamp moves with every row written of it (a row moved away or
// in, a row a REPLACE removes, a write rolled back) and with every row of no
// notebook; another notebook's rows leave it as it was.
TEST_F(StoreReads, ANotebooksStampMovesWithItsOwnRowsAndRowsOfNoNotebookOnly) {
  add_notebooks(2, kTime);
  // This row starts in nb-000 so that the REPLACE further down has a row of that notebook to
  // remove.
  add_message("nb-000", "m-kept", 1);
  // The two flags tell whether the stamps of nb-000 and nb-001 must change.
  struct Case {
    const char* writes;
    bool first_moves;
    bool second_moves;
  };
  // The cases run in order on one database and build on each other, so they cannot be shuffled.
  // Message m-1 is written in nb-000 and then moved, which touches both, so deleting it touches
  // nb-001 alone. After the REPLACE m-kept belongs to nb-001 too, and emptying the table leaves
  // nb-000 unmoved. The undone update still counts as a write. A row without a notebook, and rows
  // in tables created later, move both stamps, even where such a row names nb-001.
  const Case cases[] = {
      {"UPDATE notebooks SET title=title WHERE id='nb-000'", true, false},
      {"UPDATE notebooks SET title=title WHERE id='nb-001'", false, true},
      {"INSERT INTO messages VALUES('m-1','nb-000',NULL,'r','{}',2)", true, false},
      {"UPDATE messages SET notebook_id='nb-001' WHERE id='m-1'", true, true},
      {"DELETE FROM messages WHERE id='m-1'", false, true},
      {"INSERT OR REPLACE INTO messages VALUES('m-kept','nb-001',NULL,'r','{}',1)", true, true},
      {"DELETE FROM messages", false, true},
      {"BEGIN; UPDATE notebooks SET title='gone' WHERE id='nb-000'; ROLLBACK", true, false},
      {"INSERT INTO commands VALUES('c-1',NULL,'h','{}')", true, true},
      {"CREATE TABLE later(notebook_id TEXT); INSERT INTO later VALUES('nb-001')", true, true},
      {"CREATE TEMP TABLE scratch(notebook_id TEXT); INSERT INTO scratch VALUES('nb-001')", true, true},
      {"SELECT count(*) FROM messages", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writes);
    // Both stamps are taken afresh before each write, so a difference afterwards comes from this
    // case and not from an earlier one.
    const Store::Stamp first = store().stamp_of("nb-000");
    const Store::Stamp second = store().stamp_of("nb-001");
    ASSERT_TRUE(db().execute_batch(c.writes)) << c.writes;
    EXPECT_EQ(!(store().stamp_of("nb-000") == first), c.first_moves);
    EXPECT_EQ(!(store().stamp_of("nb-001") == second), c.second_moves);
  }
}

// ---- summaries --------------------------------------------------------------

TEST_F(StoreReads, SummaryPageSizeIsKeptWithinOneAndTwoHundred) {
  // 205 notebooks exceed the upper bound of 200, so the larger limits are cut by the bound and not
  // by a shortage of rows. A limit of 0 is raised to 1.
  add_notebooks(205, kTime);
  for (auto [limit, size] : {std::pair<std::uint64_t, std::size_t>{0, 1}, {1, 1}, {100, 100}, {200, 200},
                             {201, 200}, {500, 200}, {UINT64_MAX, 200}})
    EXPECT_EQ(summaries(limit).size(), size) << limit;
}

// The service reads "limit" and the store keeps it within 1..200.
TEST(ServiceSummaries, LimitsAsTheCommandGivesThem) {
  testing::ServiceFixture fixture;
  {
    // The seeding store has a scope of its own and is closed before the service is asked for
    // anything.
    auto seeded = Store::open_in(fixture.data());
    ASSERT_TRUE(seeded.has_value()) << seeded.error().message;
    base::Connection& db = seeded->connection();
    ASSERT_TRUE(db.execute_batch("BEGIN").has_value());
    for (int i = 0; i < 205; ++i) {
      const std::string id = "nb-" + std::to_string(i);
      // The first parameter is used twice, as identifier and as title. The numbers need no padding
      // here because only page sizes are compared.
      ASSERT_TRUE(db.execute("INSERT INTO notebooks(id,title,revision,updated_at) VALUES(?1,?1,1,?2)", {id, kTime})
                      .has_value());
    }
    ASSERT_TRUE(db.execute_batch("COMMIT").has_value());
  }
  // 0 and 500 are whole numbers from zero up, so they reach the store and are bounded to 1 and
  // 200. A negative number, a fraction and a text do not count as a limit and give 100, the same
  // as leaving it out.
  const std::pair<const char*, std::size_t> cases[] = {
      {R"({"limit":0})", 1},    {R"({"limit":500})", 200}, {R"({"limit":-5})", 100}, {R"({"limit":2.5})", 100},
      {R"({"limit":"10"})", 100}, {R"({"limit":10})", 10},   {R"({})", 100},
  };
  for (const auto& [args, size] : cases) {
    auto page = fixture.run("list_notebook_summaries", parse(args));
    ASSERT_TRUE(page.has_value()) << args << ": " << page.error().message;
    EXPECT_EQ(page->size(), size) << args;
  }
}

TEST_F(StoreReads, NotebooksSharingOneMillisecondAreAllReachedByPaging) {
  // The 300 tied notebooks are more than the largest page can hold, so no limit avoids a page
  // break inside one millisecond.
  add_notebooks(300, kTime);
  add_notebooks(2, "2026-12-16T09:59:59.999Z", "earlier-");
  // With 7 rows a page, 43 pages bring 301 rows and the next brings the last one. With 200, the
  // first page stops at nb-199 and the second has 102 rows. Both walks end on a short page.
  for (const std::uint64_t limit : {7, 200}) {
    SCOPED_TRACE(limit);
    std::vector<std::string> reached;
    std::optional<std::string> before;
    std::optional<std::string> before_id;
    // The guard ends the test if the cursor does not advance; the size check below then fails
    // where the loop would have run forever.
    for (int guard = 0; guard < 400; ++guard) {
      const json::Value page = summaries(limit, before, before_id);
      for (const std::string& id : ids(page)) reached.push_back(id);
      if (page.size() < limit) break;
      // Time and identifier must come from the same last row. The time alone would skip the
      // remaining notebooks of that millisecond.
      before = page.back()["notebook"]["updatedAt"].get<std::string>();
      before_id = page.back()["notebook"]["id"].get<std::string>();
    }
    // The count shows that nothing is missing and the set that nothing is repeated. The 300 tied
    // rows fill places 0 to 299, and the two earlier notebooks follow.
    ASSERT_EQ(reached.size(), 302U);
    EXPECT_EQ(std::set<std::string>(reached.begin(), reached.end()).size(), 302U);
    EXPECT_EQ(reached.front(), "nb-000");
    EXPECT_EQ(reached[299], "nb-299");
    EXPECT_EQ(reached.back(), "earlier-001");
  }
  // A cursor without an identifier passes over the whole millisecond.
  EXPECT_EQ(ids(summaries(200, std::string(kTime))), (std::vector<std::string>{"earlier-000", "earlier-001"}));
}

TEST_F(StoreReads, SummaryShowsTheCurrentRevisionAndTheNewestQuestion) {
  const std::string with = create("With");
  const std::string without = create("Without");
  // This revision is stored but is not the current one, so its expression "x" must not appear in
  // the summary.
  add_revision(with, "old",
               R"({"id":"old","expression":"x","parameter":{"numerator":"1","denominator":"1"},"domain":"real","reason":"accept_expression"})",
               false);
  add_revision(with, "cur",
               R"({"id":"cur","expression":"x^2+c","parameter":{"numerator":"-3","denominator":"2"},)"
               R"("evaluationArgument":{"numerator":"2","denominator":"1"},"domain":"real","reason":"set_parameter"})",
               true);
  // The text has 181 characters in 182 bytes, as "é" takes two. The excerpt keeps 180 characters;
  // a cut at 180 bytes would fall in the middle of "é".
  const std::string long_question = std::string(179, 'a') + "éz";
  add_message(with, "q1", 1, "user", long_question);
  // A blank question and a tutor's answer are both newer than q1. Neither may supply the excerpt,
  // so it reaches back to q1.
  add_message(with, "q2", 2, "user", "   ");
  add_message(with, "t3", 3, "tutor", "an answer");

  const json::Value page = summaries(10);
  ASSERT_EQ(page.size(), 2U);
  const json::Value& first = page[0]["notebook"]["id"] == with ? page[0] : page[1];
  const json::Value& second = page[0]["notebook"]["id"] == with ? page[1] : page[0];
  EXPECT_EQ(first.size(), 5U);
  EXPECT_EQ(first["expression"], "x^2+c");
  EXPECT_EQ(json::write(first["parameter"]), R"({"denominator":"2","numerator":"-3"})");
  EXPECT_EQ(json::write(first["evaluationArgument"]), R"({"denominator":"1","numerator":"2"})");
  EXPECT_EQ(first["questionExcerpt"], std::string(179, 'a') + "é");  // characters, not bytes
  EXPECT_EQ(first["notebook"]["currentMathRevisionId"], "cur");
  // The row keeps its five members without any mathematics or question: the missing values are
  // null and the excerpt is empty.
  EXPECT_EQ(second.size(), 5U);
  for (const char* key : {"evaluationArgument", "expression", "parameter"}) EXPECT_TRUE(second[key].is_null()) << key;
  EXPECT_EQ(second["questionExcerpt"], "");
  EXPECT_EQ(second["notebook"]["title"], "Without");

  // One notebook at a time answers the same.
  auto alone = summary(db(), with);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(json::write(*alone), json::write(first));
  auto unknown = summary(db(), "nobody");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().code, "not_found");
  EXPECT_EQ(unknown.error().message, "This notebook is unavailable.");
}

// A notebook with a mathematical document is summarised by the line its
// document selects; the revision the document took over from lends nothing.
TEST_F(StoreReads, ADocumentsNotebookShowsItsSelectedLine) {
  // Each case makes a notebook with its own document. An expected expression of null stands for a
  // document that has no line to show.
  struct Case {
    const char* name;
    std::vector<const char*> lines;        // the document's lines, by authored text
    std::optional<std::string> selection;  // the view state's selectedItemId
    json::Value expression;
  };
  const Case cases[] = {
      {"the selected line", {"x + 1 = 2", "2x = 6", "y^2"}, "line-1", "2x = 6"},
      {"no selection: the first line", {"x + 1 = 2", "2x = 6"}, std::nullopt, "x + 1 = 2"},
      {"a line no longer in the document: the first", {"x + 1 = 2", "2x = 6"}, "gone", "x + 1 = 2"},
      {"a document without lines", {}, "line-0", nullptr},
  };
  // The counter goes up once per line, not per case, and the document's identifier takes its value
  // before the lines are made: doc-0, doc-3, doc-5, doc-7. A case without lines leaves it
  // unchanged, so a case placed after that one would get the same document identifier.
  int made = 0;
  for (const Case& c : cases) {
    const std::string notebook = create(c.name);
    // This revision is the current one and carries an expression, a parameter and an argument, so
    // if the summary took any of them from it the expectations below would fail.
    add_revision(notebook, notebook + "-rev",
                 R"({"id":")" + notebook + R"(-rev","expression":"x^2+c","parameter":{"numerator":"-3","denominator":"2"},)"
                 R"("evaluationArgument":{"numerator":"2","denominator":"1"},"domain":"real","reason":"set_parameter"})",
                 true);
    lumaro::foundation::Document document;
    document.id = "doc-" + std::to_string(made);
    document.notebook_id = notebook;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      lumaro::foundation::Item item;
      item.id = "version-" + std::to_string(made++);
      item.notebook_id = notebook;
      // The selection refers to this identifier, which names the line. The one above names a
      // version of the line, and the two must not be swapped.
      item.item_id = "line-" + std::to_string(i);
      item.authored_text = c.lines[i];
      item.scope_id = "scope-" + item.item_id;
      item.created_at = kTime;
      // The item is stored before the document, whose list holds just a reference to it.
      ASSERT_TRUE(foundation::insert(db(), notebook, item.id, item).has_value()) << c.name;
      document.items.push_back(item.reference());
    }
    ASSERT_TRUE(foundation::insert(db(), notebook, document.id, document).has_value()) << c.name;
    ASSERT_TRUE(foundation::select(db(), notebook, document.id).has_value()) << c.name;
    // Without a selection no view state is written at all, so the second case also covers a
    // notebook that has no such row.
    if (c.selection)
      run("INSERT INTO math_view_state VALUES(?1,?2)",
          {notebook, json::write(json::Value{{"selectedItemId", *c.selection}})});

    auto alone = summary(db(), notebook);
    ASSERT_TRUE(alone.has_value()) << c.name << ": " << alone.error().code << " " << alone.error().message;
    EXPECT_EQ(alone->at("expression"), c.expression) << c.name;
    EXPECT_TRUE(alone->at("parameter").is_null()) << c.name;
    EXPECT_TRUE(alone->at("evaluationArgument").is_null()) << c.name;
    EXPECT_FALSE(alone->contains("error")) << c.name;
  }
  // The page answers the same rows, none of them a failure.
  const json::Value page = summaries(10);
  ASSERT_EQ(page.size(), std::size(cases));
  for (const json::Value& row : page) {
    EXPECT_FALSE(row.contains("error")) << row;
    auto alone = summary(db(), row["notebook"]["id"].get<std::string>());
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(json::write(row), json::write(*alone));
  }
}

TEST_F(StoreReads, AnUnreadableNotebookKeepsItsRowWithItsFailure) {
  add_notebooks(5, kTime);
  // nb-001: its current revision does not read; nb-002: its header does not
  // read; nb-003: its current document does not read.
  add_revision("nb-001", "bad", R"({"id":"bad"})", true);
  // The three kinds of damage are placed in three notebooks, so each row's error can be traced to
  // one cause, with nb-004 left intact as a control.
  run("UPDATE notebooks SET revision=-4 WHERE id='nb-002'");
  run("INSERT INTO math_documents VALUES('doc','nb-003','{}')");
  run("INSERT INTO math_document_heads VALUES('nb-003','doc')");

  // The assertion on the order leaves only this lambda, not the test. The first row's error is not
  // checked here, because it differs between the two calls.
  const auto check = [&](const json::Value& page) {
    ASSERT_EQ(ids(page), (std::vector<std::string>{"nb-000", "nb-001", "nb-002", "nb-003", "nb-004"}));
    EXPECT_FALSE(page[4].contains("error")) << page[4];
    EXPECT_EQ(json::write(page[1]["error"]),
              R"({"code":"invalid_data","message":"The notebook command or stored record is invalid."})");
    // Only the mathematics failed, so the readable header is still shown in full with its title.
    EXPECT_EQ(page[1]["notebook"]["title"], "nb-001");
    EXPECT_TRUE(page[1]["expression"].is_null());
    EXPECT_EQ(page[1]["questionExcerpt"], "");
    EXPECT_EQ(page[2]["error"]["code"], "storage_error");
    // With an unreadable header just the identifier and the time are given. Those two are also
    // what a caller needs to continue paging from this row.
    EXPECT_EQ(json::write(page[2]["notebook"]), R"({"id":"nb-002","updatedAt":")" + std::string(kTime) + R"("})");
    EXPECT_EQ(page[3]["error"]["code"], "invalid_data");
  };
  check(summaries(10));
  EXPECT_FALSE(summaries(10)[0].contains("error"));
  // Reading notebook by notebook must answer exactly as the combined page does, because it takes
  // the page's place when that read fails.
  auto one_by_one = summaries_one_by_one(db(), 10, std::nullopt);
  ASSERT_TRUE(one_by_one.has_value());
  EXPECT_EQ(json::write(*one_by_one), json::write(summaries(10)));

  // A message that is not JSON makes the page's JSON functions fail; the page
  // is then read notebook by notebook and only that notebook shows a failure.
  add_message("nb-004", "fine", 1, "user", "still here");
  run("INSERT INTO messages VALUES('broken','nb-000',NULL,'r','{not json',2)");
  const json::Value page = summaries(10);
  // The earlier failures must look the same after the page is read the other way. The broken
  // message costs nb-000 its summary, and the question of nb-004 is still found.
  check(page);
  EXPECT_EQ(page[0]["error"]["code"], "storage_error") << page[0];
  EXPECT_EQ(page[4]["questionExcerpt"], "still here");
}

TEST_F(StoreReads, GlobalTutorActivityIsTheOldestPendingTutorRequest) {
  const std::string first = create("First");
  const std::string second = create("Second");
  EXPECT_TRUE(store().global_tutor_activity()->is_null());
  const auto request = [&](const char* id, const std::string& notebook, const char* kind, const char* status) {
    run("INSERT INTO requests VALUES(?1,?2,?3,NULL,NULL,NULL,?4,NULL)", {id, notebook, kind, status});
  };
  // Neither row counts as activity: one is a tutor request that is complete, the other is pending
  // but of another kind.
  request("done", first, "tutor", "complete");
  request("reading", first, "recognition", "pending");
  EXPECT_TRUE(store().global_tutor_activity()->is_null());
  // This request is written first and must win, although its name says "later" and it belongs to
  // the second notebook. The order of writing decides, across notebooks.
  request("asked-later", second, "tutor", "pending");
  request("asked-after", first, "tutor", "pending");
  auto activity = store().global_tutor_activity();
  ASSERT_TRUE(activity.has_value());
  EXPECT_EQ(json::write(*activity),
            R"({"notebookId":")" + second + R"(","requestId":"asked-later","status":"pending","title":"Second"})");
}

// ---- export of the version-3 tables -----------------------------------------

TEST_F(StoreReads, ExportOfAFreshNotebookHasEveryMember) {
  const std::string notebook = create();
  // The object is filled beforehand to show that the export overwrites a member of the same name
  // and leaves a foreign one alone.
  json::Value out = {{"draftVersions", "replaced"}, {"kept", 1}};
  ASSERT_TRUE(v3::extend_export(db(), notebook, out).has_value());
  EXPECT_EQ(out["kept"], 1);
  for (const char* key : {"mathInputOrigins", "mathResults", "requests", "tutorContexts", "messageMetadata",
                          "actions", "redoFrames"})
    EXPECT_EQ(out.at(key), json::Value::array()) << key;
  ASSERT_EQ(out["draftVersions"].size(), 1U);
  EXPECT_EQ(out["draftVersions"][0], out["currentDraft"]);
  ASSERT_EQ(out["questionDraftVersions"].size(), 1U);
  EXPECT_EQ(out["currentQuestionDraft"]["id"], out["questionDraftVersions"][0]["id"]);
  EXPECT_TRUE(out["actionHead"].is_null());
  EXPECT_EQ(json::write(out["editing"]), R"({"headActionId":null,"redo":null,"undo":null})");
  EXPECT_EQ(json::write(out["paperExtent"]), R"({"height":280.0,"width":300.0})");
  // The export adds 14 members and "kept" is the fifteenth. A new member changes this count.
  EXPECT_EQ(out.size(), 15U);
}

TEST_F(StoreReads, ExportCarriesRowsInInsertionOrderWithNullsForAbsentColumns) {
  const std::string notebook = create();
  // Two edits give two actions. The second one sends s1 alone as the active list, and s2 stays
  // stored without being active.
  for (const char* id : {"s2", "s1"})
    ok("apply_ink_edit", notebook, {{"addStroke", stroke(id)}, {"activeStrokeIds", json::Value::array({id})}});
  add_revision(notebook, "m1", R"({"id":"m1","expression":"x","parameter":{"numerator":"0","denominator":"1"},"domain":"real","reason":"accept_expression"})", false);
  run("INSERT INTO math_results VALUES('m1','{\"r\":1}',NULL)");
  run("INSERT INTO math_input_origins VALUES('m1',?1,'{\"kind\":\"typed\"}')", notebook);
  // r2 is written before r1, so an export sorted by identifier would show the wrong order.
  run("INSERT INTO requests VALUES('r2',?1,'tutor',NULL,NULL,NULL,'pending',NULL)", notebook);
  run("INSERT INTO requests VALUES('r1',?1,'recognition',NULL,'m1','h','complete','{\"a\":[1,2.5]}')", notebook);
  run("INSERT INTO tutor_contexts VALUES('r2','{\"kind\":\"current\"}')");
  add_message(notebook, "msg", 1);
  run("INSERT INTO message_metadata VALUES('msg','{\"tokens\":3}')");

  json::Value out = json::Value::object();
  ASSERT_TRUE(v3::extend_export(db(), notebook, out).has_value());
  ASSERT_EQ(out["actions"].size(), 2U);
  EXPECT_EQ(out["actions"][1]["id"], text("SELECT head_id FROM editing_heads WHERE notebook_id=?1", notebook));
  // The head is the newest action, and it is also the one that the editing state offers to undo.
  EXPECT_EQ(out["actionHead"], out["actions"][1]["id"]);
  EXPECT_EQ(out["editing"]["undo"]["id"], out["actionHead"]);
  EXPECT_EQ(json::write(out["mathResults"]), R"([{"evaluation":null,"mathRevisionId":"m1","result":{"r":1}}])");
  EXPECT_EQ(json::write(out["mathInputOrigins"]), R"([{"mathRevisionId":"m1","origin":{"kind":"typed"}}])");
  EXPECT_EQ(json::write(out["requests"]),
            R"([{"id":"r2","kind":"tutor","mathRevisionId":null,"metadata":null,"sourceRevisionId":null,"status":"pending"},)"
            R"({"id":"r1","kind":"recognition","mathRevisionId":"m1","metadata":{"a":[1,2.5]},"sourceRevisionId":null,"status":"complete"}])");
  EXPECT_EQ(json::write(out["tutorContexts"]), R"([{"context":{"kind":"current"},"requestId":"r2"}])");
  EXPECT_EQ(json::write(out["messageMetadata"]), R"([{"messageId":"msg","metadata":{"tokens":3}}])");

  // Metadata that is not JSON fails the database's own JSON function.
  run("UPDATE requests SET metadata='{oops' WHERE id='r1'");
  // The same object is used for both failing exports, and neither test looks at what it holds
  // afterwards.
  json::Value failed = json::Value::object();
  auto refused = v3::extend_export(db(), notebook, failed);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "storage_error");
  // A stored record text that is not JSON is invalid data.
  run("UPDATE requests SET metadata=NULL WHERE id='r1'");
  // The damaged metadata was cleared just before, so this unfinished draft text is the failure
  // that the second export meets.
  run("UPDATE draft_versions SET data='{' WHERE notebook_id=?1", notebook);
  EXPECT_EQ(v3::extend_export(db(), notebook, failed).error().code, "invalid_data");
}

TEST_F(StoreReads, ExportCarriesTheGuideTablesOfThisNotebookOnly) {
  const std::string notebook = create();
  const std::string other = create();
  // The other notebook is filled first with rows of the same shape. An export that forgot to
  // filter by notebook would show them, and before this notebook's own.
  for (const std::string& book : {other, notebook}) {
    const std::string tag = book == notebook ? "" : "other-";
    run("INSERT INTO requests VALUES(?1,?2,'tutor',NULL,NULL,NULL,'complete',NULL)", {tag + "g1", book});
    run("INSERT INTO guide_attempts VALUES(?1,?2,'{\"anchor\":{}}','raw text',NULL)", {tag + "g1", book});
    run("INSERT INTO guide_positions VALUES(?1,'{\"guideId\":\"g1\",\"open\":true,\"stepId\":\"s1\"}')", book);
    // The inner query takes the notebook's question draft by notebook alone, which works because a
    // new notebook has exactly one version of it.
    run("INSERT INTO question_contexts VALUES((SELECT id FROM question_draft_versions WHERE notebook_id=?1),?1,"
        "'{\"kind\":\"current\"}')",
        book);
    add_message(book, tag + "m1", 1, "tutor");
    run("INSERT INTO guide_message_contexts VALUES(?1,?2,'{\"kind\":\"guide\"}')", {tag + "m1", book});
  }
  run("INSERT INTO requests VALUES('g2',?1,'tutor',NULL,NULL,NULL,'complete',NULL)", notebook);
  // An empty raw response is stored as text and exported as "", whereas the first guide's absent
  // result becomes null. The two must not be merged.
  run("INSERT INTO guide_attempts VALUES('g2',?1,'{\"n\":2}','',?2)", {notebook, R"({"title":"Roots"})"});

  json::Value out = json::Value::object();
  ASSERT_TRUE(guides::extend_export(db(), notebook, out).has_value());
  EXPECT_EQ(out.size(), 4U);
  // Guides come in the order they were written. The stored attempt and result appear as JSON, but
  // the raw response remains a plain string.
  EXPECT_EQ(json::write(out["guides"]),
            R"([{"attempt":{"anchor":{}},"rawResponse":"raw text","result":null},)"
            R"({"attempt":{"n":2},"rawResponse":"","result":{"title":"Roots"}}])");
  EXPECT_EQ(json::write(out["guidePositions"]), R"([{"guideId":"g1","open":true,"stepId":"s1"}])");
  ASSERT_EQ(out["questionContexts"].size(), 1U);
  EXPECT_EQ(out["questionContexts"][0]["draftId"],
            text("SELECT id FROM question_draft_versions WHERE notebook_id=?1", notebook));
  EXPECT_EQ(json::write(out["questionContexts"][0]["context"]), R"({"kind":"current"})");
  EXPECT_EQ(json::write(out["guideMessageContexts"]), R"([{"context":{"kind":"guide"},"messageId":"m1"}])");

  // The whole export holds them, with every other store's members.
  auto exported = store().export_notebook(notebook);
  ASSERT_TRUE(exported.has_value());
  // The count covers the whole export and must be raised whenever any store adds a member. The
  // loop below then compares the four guide members with those read on their own.
  EXPECT_EQ(exported->size(), 75U);
  for (const char* key : {"guides", "guidePositions", "questionContexts", "guideMessageContexts"})
    EXPECT_TRUE(json::equal(exported->at(key), out.at(key))) << key;

  // An unfinished position record fails the guide export as invalid data; the position is not left
  // out.
  run("UPDATE guide_positions SET data='{' WHERE notebook_id=?1", notebook);
  json::Value failed = json::Value::object();
  EXPECT_EQ(guides::extend_export(db(), notebook, failed).error().code, "invalid_data");
}

}  // namespace
}  // namespace lumaro::store
