// Schema steps 3, 5 and 16 run on a database holding the version-2 schema, as
// the store's opening leaves it before the later steps: the tables and indexes
// each step makes, the version it records, that a second run changes nothing,
// the rows step 3 gives existing notebooks and what a failed step leaves.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/editing.hpp"
#include "app/model/origin.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/requests/guides.hpp"
#include "app/store/schema.hpp"
#include "core/json/record.hpp"

namespace lumaro::store {
namespace {

using Texts = std::vector<std::string>;

// A revision as stored, naming a candidate or not.
std::string revision(std::string_view id, std::optional<std::string_view> candidate) {
  // The id and candidate go in unescaped, so callers must pass plain names without quotes or
  // backslashes. For id "ink" and candidate "ca" the text starts
  // {"id":"ink","parentId":null,"candidateId":"ca".
  std::string text = R"({"id":")" + std::string(id) + R"(","parentId":null,"candidateId":)";
  // A present candidate is written as a quoted string and an absent one as the JSON literal null,
  // so "names no candidate" differs from naming one that does not exist.
  text += candidate ? "\"" + std::string(*candidate) + "\"" : std::string("null");
  text += R"(,"expression":"x^2+c","parameter":{"numerator":"1","denominator":"1"},"domain":"real",)"
          R"("reason":"accept_expression"})";
  return text;
}

// std::to_string writes six decimals, so 1200 becomes 1200.000000, still a valid JSON number. The
// samples are empty, which leaves the surface size as the one thing in the stroke that can affect
// a paper extent.
std::string stroke(double width, double height) {
  return R"({"id":"s","surface":{"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
         R"(},"pointerType":"pen","samples":[]})";
}

// Fixture with a private in-memory database per test. Table-driven tests call SetUp again inside
// their loops to get a fresh database for each case, so state that must not leak between cases
// belongs in the connection.
class SchemaSteps : public ::testing::Test {
 protected:
  // Can be called repeatedly: emplace destroys the previous connection, and with it the whole
  // in-memory database, before the new one takes its place.
  void SetUp() override {
    auto opened = base::Connection::open(":memory:");
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    db_.emplace(std::move(*opened));
    // SQLite keeps this setting per connection, so it has to be repeated for each new one. With it
    // on, rows inserted by a test need their parent rows first, such as a notebook before its
    // sources.
    run("PRAGMA foreign_keys=ON;");
    // The script must also leave user_version at 2: the failure test for step 3 expects to read 2
    // back without having set it.
    run(kVersion2Schema);
  }

  // Valid once SetUp has filled the optional; dereferencing it earlier would be undefined.
  base::Connection& db() { return *db_; }

  // Runs a script that may hold several statements and takes no parameters. The SQL is printed on
  // failure because many tests share this helper. A failed ASSERT returns from the helper, not
  // from the test that called it.
  void run(std::string_view sql) {
    const auto done = db().execute_batch(sql);
    ASSERT_TRUE(done.has_value()) << done.error().display() << "\n" << sql;
  }
  // The parameters refer to the caller's values, alive until its statement ends.
  void insert(std::string_view sql, std::initializer_list<base::ToSql> params) {
    const auto done = db().execute(sql, params);
    ASSERT_TRUE(done.has_value()) << done.error().display() << "\n" << sql;
  }

  std::uint32_t version() {
    return *db().query_row("PRAGMA user_version", {}, [](const base::Row& r) { return r.get<std::uint32_t>(0); });
  }
  // Changes the recorded number and nothing else. A test that sets 15 still has the version-2
  // tables, so it exercises a step's version check and not a real version-15 database.
  void set_version(int v) { ASSERT_TRUE(db().pragma_update(std::nullopt, "user_version", v).has_value()); }

  // The CREATE text SQLite keeps for a table or index, none when it is absent.
  std::optional<std::string> ddl(std::string_view name) {
    // Tables and indexes share one namespace in sqlite_master, so the name alone finds either.
    // SQLite keeps the definition after the name as it was written, so comparing it also pins
    // column order, defaults and spacing.
    auto found = db().query_row("SELECT sql FROM sqlite_master WHERE name=?1", base::Params(name),
                                [](const base::Row& r) { return r.get<std::string>(0); });
    // A name without a row comes back as an error from query_row, and this turns it into an empty
    // optional that tests can check with EXPECT_FALSE.
    if (!found) return std::nullopt;
    return *found;
  }

  // Reads the first column as text, so queries needing several columns join them with ||. A failed
  // prepare is recorded as a test failure and gives an empty list.
  Texts texts(std::string_view sql, std::initializer_list<base::ToSql> params = {}) {
    auto statement = db().prepare(sql);
    EXPECT_TRUE(statement.has_value());
    if (!statement) return {};
    auto rows = statement->query_map(params, [](const base::Row& r) { return r.get<std::string>(0); });
    EXPECT_TRUE(rows.has_value());
    auto all = base::collect(std::move(*rows));
    EXPECT_TRUE(all.has_value());
    return all ? *all : Texts{};
  }

  // Every row of the named tables, each as one text, for before/after comparisons.
  Texts contents(const std::vector<std::string_view>& tables) {
    // The rowid order makes two snapshots comparable, and the table name in front keeps
    // equal-looking rows of different tables apart. Rows are grouped by table in the order given,
    // so a new row can land in the middle of the list.
    Texts all;
    for (std::string_view table : tables) {
      auto found = db().found("SELECT * FROM " + std::string(table) + " ORDER BY rowid", {});
      EXPECT_TRUE(found.has_value()) << table;
      if (!found) continue;
      for (const auto& row : found->rows) {
        std::string line(table);
        for (const base::Value& cell : row) line += " " + cell.debug();
        all.push_back(std::move(line));
      }
    }
    return all;
  }

  // SQLite turns autocommit off between BEGIN and COMMIT or ROLLBACK, so zero means a transaction
  // is open. Tests use it to see that a step closed its own.
  bool in_transaction() { return sqlite3_get_autocommit(db().handle()) == 0; }

  // Lists values by position for the six columns of the version-2 table, so it must run before the
  // notation column is added. Afterwards an insert has to name its columns.
  void add_notebook(std::string_view id) {
    insert("INSERT INTO notebooks VALUES(?1,'Notebook',1,NULL,NULL,'2026-01-01T00:00:00.000Z')", {id});
  }

 private:
  // Optional because opening can fail and therefore happens in SetUp, not in the constructor.
  std::optional<base::Connection> db_;
};

// ---- schema step 3 -----------------------------------------------------------

const std::pair<std::string_view, std::string_view> kV3Schema[] = {
    {"draft_versions",
     "CREATE TABLE draft_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
     "parent_id TEXT,data TEXT NOT NULL,ordinal INTEGER NOT NULL)"},
    {"current_drafts",
     "CREATE TABLE current_drafts(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
     "draft_id TEXT NOT NULL REFERENCES draft_versions(id))"},
    {"question_draft_versions",
     "CREATE TABLE question_draft_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
     "parent_id TEXT,data TEXT NOT NULL,ordinal INTEGER NOT NULL)"},
    {"current_questions",
     "CREATE TABLE current_questions(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
     "draft_id TEXT NOT NULL REFERENCES question_draft_versions(id))"},
    {"math_input_origins",
     "CREATE TABLE math_input_origins(math_id TEXT PRIMARY KEY REFERENCES mathematics(id),"
     "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL)"},
    {"notebook_actions",
     "CREATE TABLE notebook_actions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
     "parent_id TEXT,data TEXT NOT NULL,ordinal INTEGER NOT NULL)"},
    {"editing_heads",
     "CREATE TABLE editing_heads(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),head_id TEXT,"
     "redo TEXT NOT NULL DEFAULT '[]')"},
    {"math_results",
     "CREATE TABLE math_results(math_id TEXT PRIMARY KEY REFERENCES mathematics(id),result_json TEXT NOT NULL,"
     "evaluation_json TEXT)"},
    {"paper_extents",
     "CREATE TABLE paper_extents(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),width REAL NOT NULL,"
     "height REAL NOT NULL)"},
    {"tutor_contexts",
     "CREATE TABLE tutor_contexts(request_id TEXT PRIMARY KEY REFERENCES requests(id),data TEXT NOT NULL)"},
    {"message_metadata",
     "CREATE TABLE message_metadata(message_id TEXT PRIMARY KEY REFERENCES messages(id),data TEXT NOT NULL)"},
    {"draft_versions_book", "CREATE INDEX draft_versions_book ON draft_versions(notebook_id,ordinal)"},
    {"question_versions_book", "CREATE INDEX question_versions_book ON question_draft_versions(notebook_id,ordinal)"},
    {"actions_book", "CREATE INDEX actions_book ON notebook_actions(notebook_id,ordinal)"},
};

// The tables of kV3Schema without its three indexes, which have no rows to select. A table that
// step 3 gains must be added here too, or the before/after comparisons will not notice changes to
// it.
const std::vector<std::string_view> kV3Tables = {
    "draft_versions", "current_drafts", "question_draft_versions", "current_questions", "math_input_origins",
    "notebook_actions", "editing_heads", "math_results", "paper_extents", "tutor_contexts", "message_metadata"};

// There are no notebooks here, so this covers the definitions alone. ddl returns an optional, so a
// missing table shows up as a failed comparison under its name.
TEST_F(SchemaSteps, Version3CreatesItsTablesAndRecordsTheVersion) {
  ASSERT_TRUE(v3::migrate(db()).has_value());
  for (const auto& [name, sql] : kV3Schema) EXPECT_EQ(ddl(name), sql) << name;
  EXPECT_EQ(version(), 3U);
  EXPECT_FALSE(in_transaction());
}

// Step 3 still fills in missing rows when its version is already recorded, as the run-twice test
// shows, so it can run on a newer database. Writing 3 unconditionally would turn 7 back into 3 and
// make later steps run again.
TEST_F(SchemaSteps, Version3NeverLowersALaterVersion) {
  set_version(7);
  ASSERT_TRUE(v3::migrate(db()).has_value());
  EXPECT_EQ(version(), 7U);
}

// Notebook a has an old draft and two strokes; b has no draft and one stroke. Between them they
// cover carrying old data over and falling back to defaults.
TEST_F(SchemaSteps, Version3InitialisesEveryNotebook) {
  add_notebook("a");
  add_notebook("b");
  insert("INSERT INTO drafts VALUES('a','x^2')", {});
  insert("INSERT INTO strokes VALUES('a','s1',?1)", {stroke(1200, 150)});
  insert("INSERT INTO strokes VALUES('a','s2',?1)", {stroke(40, 90)});
  insert("INSERT INTO strokes VALUES('b','s1',?1)", {stroke(300, 280)});
  ASSERT_TRUE(v3::migrate(db()).has_value());

  // b has no row in drafts, so its first version gets empty text and is not left out.
  const std::pair<std::string_view, std::string_view> drafts[] = {{"a", "x^2"}, {"b", ""}};
  for (const auto& [notebook, text] : drafts) {
    SCOPED_TRACE(notebook);
    // Joining through current_drafts checks two things at once: the first version exists as a root
    // with ordinal 0, and the notebook's current pointer names it.
    const Texts data = texts(
        "SELECT d.data FROM draft_versions d JOIN current_drafts c ON c.draft_id=d.id "
        "WHERE d.notebook_id=?1 AND d.parent_id IS NULL AND d.ordinal=0",
        {notebook});
    ASSERT_EQ(data.size(), 1U);
    const auto draft = json::from_text<model::DraftVersion>(data[0]);
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->notebook_id, notebook);
    EXPECT_EQ(draft->text, text);
    EXPECT_FALSE(draft->parent_id);
    // How old text was entered is not recorded, so migrated drafts get the legacy origin, even b's
    // empty one. A notebook initialised as new gets Typed instead.
    EXPECT_EQ(draft->origin, model::InputOrigin(model::InputOrigin::LegacyUnattributed{}));
    // Writing the parsed draft again must give the same bytes, so the step stores exactly what the
    // current serializer produces.
    EXPECT_EQ(data[0], json::to_text(*draft));

    const Texts question = texts(
        "SELECT q.data FROM question_draft_versions q JOIN current_questions c ON c.draft_id=q.id "
        "WHERE q.notebook_id=?1 AND q.parent_id IS NULL AND q.ordinal=0",
        {notebook});
    ASSERT_EQ(question.size(), 1U);
    const auto read = json::from_text<model::QuestionDraftVersion>(question[0]);
    ASSERT_TRUE(read.has_value());
    // The id is not known beforehand, so it is taken from the parsed value; the remaining text,
    // including field order, is fixed.
    EXPECT_EQ(question[0], R"({"id":")" + read->id + R"(","notebookId":")" + std::string(notebook) +
                               R"(","parentId":null,"text":""})");

    // A new head is NULL, and joining NULL with || gives NULL, so coalesce is needed to get a
    // readable text.
    EXPECT_EQ(texts("SELECT coalesce(head_id,'none')||' '||redo FROM editing_heads WHERE notebook_id=?1",
                    {notebook}),
              Texts{"none []"});
  }
  // Width and height are separate maxima over the strokes, with 300 by 280 as the floor. For a,
  // the width is max(300, 1200, 40) = 1200 and the height max(280, 150, 90) = 280; b's stroke
  // equals the floor. The columns are REAL, hence the ".0".
  EXPECT_EQ(texts("SELECT notebook_id||' '||width||' '||height FROM paper_extents ORDER BY notebook_id"),
            (Texts{"a 1200.0 280.0", "b 300.0 280.0"}));
}

// A revision gets an ink origin when its candidate exists, belongs to the same notebook and has a
// source of that notebook too. Otherwise it still gets a row, marked legacy-unattributed.
TEST_F(SchemaSteps, Version3BackFillsTheOriginsOfAcceptedMathematics) {
  add_notebook("a");
  add_notebook("b");
  insert("INSERT INTO sources VALUES('sa','a','{}',1)", {});
  insert("INSERT INTO sources VALUES('sb','b','{}',1)", {});
  insert("INSERT INTO candidates VALUES('ca','a','sa','{}',1)", {});
  insert("INSERT INTO candidates VALUES('cb','b','sb','{}',1)", {});
  insert("INSERT INTO candidates VALUES('cx','a','sb','{}',2)", {});  // its source is another notebook's
  // The revisions all belong to notebook a. "ca" passes, "cb" is a candidate of b, "cx" is a's
  // candidate with b's source, "nothing" has no row, and the last names no candidate.
  const std::pair<std::string_view, std::optional<std::string_view>> revisions[] = {
      {"ink", "ca"}, {"foreign-candidate", "cb"}, {"foreign-source", "cx"}, {"missing", "nothing"}, {"typed", {}}};
  int ordinal = 0;
  for (const auto& [id, candidate] : revisions)
    insert("INSERT INTO mathematics VALUES(?1,'a',?2,?3)", {id, revision(id, candidate), ++ordinal});
  ASSERT_TRUE(v3::migrate(db()).has_value());

  // Ordering by rowid shows the order in which the step wrote the origins, which here follows the
  // revisions' ordinals 1 to 5.
  EXPECT_EQ(texts("SELECT math_id||' '||notebook_id||' '||data FROM math_input_origins ORDER BY rowid"),
            (Texts{R"(ink a {"kind":"ink","sourceRevisionId":"sa","candidateId":"ca","corrected":true})",
                   R"(foreign-candidate a {"kind":"legacy-unattributed"})",
                   R"(foreign-source a {"kind":"legacy-unattributed"})", R"(missing a {"kind":"legacy-unattributed"})",
                   R"(typed a {"kind":"legacy-unattributed"})"}));
}

// Rows from before version 3 that this build cannot read must not stop the
// step, or every later opening would stop at them too.
TEST_F(SchemaSteps, Version3GetsPastUnreadableOldRecords) {
  add_notebook("a");
  // A blob with bytes that are not valid UTF-8, where the step expects text. The draft falls back
  // to empty text.
  insert("INSERT INTO drafts VALUES('a',?1)", {std::vector<std::uint8_t>{0xff, 0xfe}});
  insert("INSERT INTO strokes VALUES('a','s1','not json')", {});
  // A readable stroke after the broken one: its 500 by 400 must still count, so the step has to
  // skip a bad stroke and carry on, not give up on the notebook's extent.
  insert("INSERT INTO strokes VALUES('a','s2',?1)", {stroke(500, 400)});
  // Valid JSON followed by extra text must count as unreadable as a whole, and the blob below
  // fails before parsing. Both revisions still get a legacy origin.
  insert("INSERT INTO mathematics VALUES('m','a','{\"id\":\"m\"} trailing',1)", {});
  insert("INSERT INTO mathematics VALUES('blob','a',?1,2)", {std::vector<std::uint8_t>{0xff}});
  ASSERT_TRUE(v3::migrate(db()).has_value());

  EXPECT_EQ(version(), 3U);
  EXPECT_EQ(texts("SELECT json_extract(data,'$.text') FROM draft_versions"), Texts{""});
  EXPECT_EQ(texts("SELECT width||' '||height FROM paper_extents"), Texts{"500.0 400.0"});
  EXPECT_EQ(texts("SELECT math_id||' '||data FROM math_input_origins ORDER BY rowid"),
            (Texts{R"(m {"kind":"legacy-unattributed"})", R"(blob {"kind":"legacy-unattributed"})"}));
}

// Step 3 does its filling on each run, so it must recognise existing rows. A second run that made
// new draft versions would change ids and current pointers, which the snapshots would show.
TEST_F(SchemaSteps, Version3RunTwiceChangesNothingAndFillsOnlyWhatIsMissing) {
  add_notebook("a");
  insert("INSERT INTO drafts VALUES('a','x+1')", {});
  insert("INSERT INTO mathematics VALUES('m1','a',?1,1)", {revision("m1", {})});
  ASSERT_TRUE(v3::migrate(db()).has_value());
  const Texts first = contents(kV3Tables);
  ASSERT_TRUE(v3::migrate(db()).has_value());
  EXPECT_EQ(contents(kV3Tables), first);

  // A notebook and a revision that arrived without their rows get them; the
  // rows already there stay as they were.
  add_notebook("b");
  insert("INSERT INTO mathematics VALUES('m2','a',?1,2)", {revision("m2", {})});
  ASSERT_TRUE(v3::migrate(db()).has_value());
  const Texts second = contents(kV3Tables);
  // Old rows are looked up one by one because contents groups by table, so b's rows fall between
  // a's and the old list is not a prefix of the new one.
  for (const std::string& row : first) EXPECT_NE(std::find(second.begin(), second.end(), row), second.end()) << row;
  EXPECT_EQ(second.size(), first.size() + 7);  // b: draft, current, question, current, head, extent; m2: origin
}

// Covers creating a notebook after the migration, where initialize works inside a transaction the
// caller opened.
TEST_F(SchemaSteps, InitialisingANewNotebook) {
  ASSERT_TRUE(v3::migrate(db()).has_value());
  run("BEGIN;");
  add_notebook("n");
  // SQLite does not nest BEGIN, so initialize may neither begin nor commit. That lets the notebook
  // and its starting rows be committed together. Passing false gives the draft the Typed origin
  // checked below.
  ASSERT_TRUE(v3::initialize(db(), "n", false).has_value());
  EXPECT_TRUE(in_transaction());  // the caller's transaction, still open
  run("COMMIT;");

  const Texts data = texts("SELECT data FROM draft_versions WHERE notebook_id='n'");
  ASSERT_EQ(data.size(), 1U);
  const auto draft = json::from_text<model::DraftVersion>(data[0]);
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(draft->origin, model::InputOrigin(model::InputOrigin::Typed{}));
  EXPECT_EQ(draft->text, "");
  EXPECT_EQ(texts("SELECT width||' '||height FROM paper_extents WHERE notebook_id='n'"), Texts{"300.0 280.0"});
  EXPECT_EQ(texts("SELECT redo FROM editing_heads WHERE notebook_id='n'"), Texts{"[]"});

  const Texts before = contents(kV3Tables);
  // Repeating the call with the other flag changes nothing: existing rows win, so a Typed draft is
  // not relabelled.
  ASSERT_TRUE(v3::initialize(db(), "n", true).has_value());
  EXPECT_EQ(contents(kV3Tables), before);
}

// A failure after the table script began takes everything back: the tables,
// the rows of notebooks done before it and the version.
TEST_F(SchemaSteps, Version3FailureLeavesNothing) {
  struct Case {
    std::string_view name;
    std::string_view setup;
  };
  // The first case takes an index's name for a table, so CREATE INDEX fails even with IF NOT
  // EXISTS. The second leaves a current_questions without draft_id: the script accepts the
  // existing table, and the failure comes later, when the notebook's rows are written.
  const Case cases[] = {
      {"in the table script", "CREATE TABLE actions_book(x);"},
      {"while initialising", "CREATE TABLE current_questions(notebook_id TEXT);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    add_notebook("a");
    run(c.setup);
    const auto failed = v3::migrate(db());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, "storage_error");
    EXPECT_FALSE(in_transaction());
    EXPECT_EQ(version(), 2U);
    // These two tables are not made by the setups, so finding either would mean that the table
    // script was committed apart from the rest.
    EXPECT_FALSE(ddl("draft_versions"));
    EXPECT_FALSE(ddl("paper_extents"));
  }
}

// two_texts reads cells 0 and 1 by position and gives numbers as text, so the integer 7 becomes
// "7".
TEST(SchemaStepRowReaders, TwoTextsByPosition) {
  const auto columns = std::make_shared<const std::vector<std::string>>(Texts{"a", "b"});
  const base::Row two{{base::Value::Text{"x"}, base::Value::Integer{7}}, columns};
  EXPECT_EQ(v3::two_texts(two), (std::pair<std::string, std::string>{"x", "7"}));

  // One cell under two column names: the limit is the number of cells, not of names. Positions
  // count from 0, so the missing second cell is reported as column 1.
  const base::Row one{{base::Value::Text{"x"}}, columns};
  const auto short_row = v3::two_texts(one);
  ASSERT_FALSE(short_row.has_value());
  ASSERT_TRUE(std::holds_alternative<base::Error::Read>(short_row.error().kind));
  EXPECT_EQ(short_row.error().display(), "no column 1");

  // A NULL is an error and not an empty string, and it becomes a storage_error once converted to
  // the application's error type.
  const base::Row with_null{{base::Value::Text{"x"}, base::Value::Null{}}, columns};
  const auto null_cell = v3::two_texts(with_null);
  ASSERT_FALSE(null_cell.has_value());
  EXPECT_EQ(model::AppError(null_cell.error()).code, "storage_error");
}

// ---- schema step 5 -----------------------------------------------------------

const std::pair<std::string_view, std::string_view> kGuideSchema[] = {
    {"guide_attempts",
     "CREATE TABLE guide_attempts(id TEXT PRIMARY KEY REFERENCES requests(id),notebook_id TEXT NOT NULL "
     "REFERENCES notebooks(id),data TEXT NOT NULL,raw_response TEXT NOT NULL DEFAULT '',result TEXT)"},
    {"guide_attempts_book", "CREATE INDEX guide_attempts_book ON guide_attempts(notebook_id)"},
    {"guide_positions",
     "CREATE TABLE guide_positions(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL)"},
    {"question_contexts",
     "CREATE TABLE question_contexts(draft_id TEXT PRIMARY KEY REFERENCES question_draft_versions(id),"
     "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL)"},
    {"guide_message_contexts",
     "CREATE TABLE guide_message_contexts(message_id TEXT PRIMARY KEY REFERENCES messages(id),"
     "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL)"},
};

// Unlike step 3, this step does nothing when the version is already 5 or more. Starting from 2
// works although question_draft_versions does not exist yet, because SQLite does not look for a
// referenced table when it creates the referring one.
TEST_F(SchemaSteps, GuideTablesByStartingVersion) {
  struct Case {
    int from;
    bool runs;
  };
  for (const Case c : {Case{2, true}, Case{4, true}, Case{5, false}, Case{9, false}}) {
    SCOPED_TRACE(c.from);
    SetUp();
    set_version(c.from);
    ASSERT_TRUE(guides::migrate(db()).has_value());
    // A run records 5 whatever the start, so 2 and 4 both become 5, while 5 and 9 stay as they
    // are.
    EXPECT_EQ(version(), c.runs ? 5U : static_cast<std::uint32_t>(c.from));
    for (const auto& [name, sql] : kGuideSchema) {
      if (c.runs)
        EXPECT_EQ(ddl(name), sql) << name;
      else
        EXPECT_FALSE(ddl(name)) << name;
    }
    EXPECT_FALSE(in_transaction());
    // The indexes SQLite makes itself for text primary keys have NULL in sql, which cannot be read
    // as text, so they are filtered out.
    const Texts schema = texts("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name");
    ASSERT_TRUE(guides::migrate(db()).has_value());
    EXPECT_EQ(texts("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"), schema);
  }
}

// The existing table lacks the foreign key that the step would give it. Its definition must stay
// as found, and the remaining tables are still made.
TEST_F(SchemaSteps, GuideTablesAcceptATableMadeBefore) {
  set_version(4);
  run("CREATE TABLE guide_positions(notebook_id TEXT PRIMARY KEY,data TEXT NOT NULL);");
  ASSERT_TRUE(guides::migrate(db()).has_value());
  EXPECT_EQ(version(), 5U);
  EXPECT_EQ(ddl("guide_positions"), "CREATE TABLE guide_positions(notebook_id TEXT PRIMARY KEY,data TEXT NOT NULL)");
  EXPECT_TRUE(ddl("guide_message_contexts"));
}

TEST_F(SchemaSteps, GuideTablesFailureRollsBack) {
  set_version(4);
  // Takes the name of the step's index. An index needs its table first, so guide_attempts already
  // exists when the step fails, and its absence below shows the rollback.
  run("CREATE TABLE guide_attempts_book(x);");
  const auto failed = guides::migrate(db());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "storage_error");
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(version(), 4U);
  EXPECT_FALSE(ddl("guide_attempts"));
}

// ---- schema step 16 ----------------------------------------------------------

TEST_F(SchemaSteps, NotationColumnByStartingState) {
  struct Case {
    std::string_view name;
    int from;
    bool column_before;
    bool column_after;
    std::uint32_t version_after;
  };
  const Case cases[] = {
      {"version 15 without the column", 15, false, true, 16},
      {"version 15 with the column", 15, true, true, 16},
      {"version 2", 2, false, true, 16},
      {"version 16 runs nothing", 16, false, false, 16},
      {"version 17 runs nothing", 17, false, false, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    add_notebook("old");
    // Same definition as the step's own, so the final checks hold for this case too. SQLite has no
    // IF NOT EXISTS for ADD COLUMN, so the step must look for the column first or fail on a
    // duplicate name.
    if (c.column_before) run("ALTER TABLE notebooks ADD COLUMN notation TEXT NOT NULL DEFAULT 'pt';");
    set_version(c.from);
    ASSERT_TRUE(notation::migrate(db()).has_value());
    EXPECT_EQ(version(), c.version_after);
    EXPECT_FALSE(in_transaction());
    const Texts has = texts("SELECT name FROM pragma_table_info('notebooks') WHERE name='notation'");
    EXPECT_EQ(has.size(), c.column_after ? 1U : 0U);
    // From version 16 on the step leaves the table alone, so here the column does not exist and
    // the queries below have nothing to read.
    if (!c.column_after) continue;
    // The notebook was inserted before the column existed, so its value comes from the column
    // default.
    EXPECT_EQ(notation::of(db(), "old"), "pt");
    // notnull is an SQLite keyword and must be quoted to be read as a column name. dflt_value
    // holds the default as SQL source, so its quotes appear in the expected text.
    const Texts columns = texts("SELECT type||' '||\"notnull\"||' '||dflt_value FROM pragma_table_info('notebooks') "
                                "WHERE name='notation'");
    EXPECT_EQ(columns, Texts{"TEXT 1 'pt'"});
    const Texts schema = texts("SELECT sql FROM sqlite_master WHERE name='notebooks'");
    ASSERT_TRUE(notation::migrate(db()).has_value());
    EXPECT_EQ(texts("SELECT sql FROM sqlite_master WHERE name='notebooks'"), schema);
  }
}

TEST_F(SchemaSteps, NotationOfAStoredNotebook) {
  ASSERT_TRUE(notation::migrate(db()).has_value());
  // Names its columns because the table now has a seventh, which add_notebook's positional list
  // would not fill.
  insert("INSERT INTO notebooks(id,title,revision,updated_at,notation) "
         "VALUES(?1,?2,1,strftime('%Y-%m-%dT%H:%M:%fZ','now'),?3)",
         {"n", "T", "en-GB"});
  EXPECT_EQ(notation::of(db(), "n"), "en-GB");
  // An unknown notebook is reported as not_found with a readable message, neither as a storage
  // error nor as the default notation.
  const auto missing = notation::of(db(), "nothing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "not_found");
  EXPECT_EQ(missing.error().message, "This notebook is unavailable.");
}

// Matching is exact: "EN" and "en-US" are refused although "en" is known. An unknown code, a
// non-string, a missing key or a payload that is not an object gives "pt", the same value as the
// column default.
TEST(NotationAsked, TakesOnlyACodeOfTheTable) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"notation":"en-GB"})", "en-GB"}, {R"({"notation":"en","title":"x"})", "en"},
      {R"({"notation":"fr"})", "fr"},       {R"({"notation":"EN"})", "pt"},
      {R"({"notation":"de"})", "pt"},       {R"({"notation":"en-US"})", "pt"},
      {R"({"notation":""})", "pt"},         {R"({"notation":5})", "pt"},
      {R"({"notation":null})", "pt"},       {R"({"title":"x"})", "pt"},
      {R"(["en"])", "pt"},                  {R"("en")", "pt"},
  };
  // The parse result is dereferenced directly, so each payload in the table must be valid JSON;
  // malformed text is not a case for this function.
  for (const auto& [payload, code] : cases) EXPECT_EQ(notation::asked(*json::parse(payload)), code) << payload;
}

}  // namespace
}  // namespace lumaro::store
