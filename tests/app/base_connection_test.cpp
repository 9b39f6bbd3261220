// The connection of the database layer against real SQLite files in a fresh
// temporary folder: results, the statement cache, writes, scripts,
// transactions and a busy database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <limits>

#include "app/base/connection.hpp"
#include "app/base/wide_cache.hpp"
#include "core/support/result.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::base {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using TempFolder = testing::TempDir;

// The result is empty both when the error is of another kind and when it is an SQLite error
// without a code. Tests that expect an empty code therefore pair this with is_sqlite where the
// kind matters.
std::optional<int> code_of(const Error& e) {
  const auto* s = std::get_if<Error::Sqlite>(&e.kind);
  return s != nullptr ? s->extended_code : std::nullopt;
}
bool is_sqlite(const Error& e) { return std::holds_alternative<Error::Sqlite>(e.kind); }

// Records the text of every statement SQLite starts on a connection.
struct Trace {
  std::vector<std::string> statements;

  // SQLite keeps the raw pointer to this object, so it must stay at its address for as long as
  // statements run on the connection.
  explicit Trace(sqlite3* db) { sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Trace::record, this); }
  static int record(unsigned, void* self, void* statement, void*) {
    // Reading the text from the statement gives it as it was prepared, with ?1 still in place of
    // the bound value, so tests can compare it with fixed strings.
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    static_cast<Trace*>(self)->statements.emplace_back(sql != nullptr ? sql : "");
    return 0;
  }
};

// Counts compilations: SQLite asks the authoriser while it compiles, never while it runs.
struct CompileCounter {
  int selects = 0;

  // A statement that SQLite compiles again after a schema change asks the authoriser again, so a
  // stretch of code whose count is checked must not change the schema.
  explicit CompileCounter(sqlite3* db) { sqlite3_set_authorizer(db, &CompileCounter::authorise, this); }
  static int authorise(void* self, int action, const char*, const char*, const char*, const char*) {
    // SQLite reports this action once per SELECT in a text, subqueries included. The counted texts
    // hold a single SELECT, which makes one count equal one compilation. Returning SQLITE_OK lets
    // the compilation go on.
    if (action == SQLITE_SELECT) ++static_cast<CompileCounter*>(self)->selects;
    return SQLITE_OK;
  }
};

Result<std::string> text_at_0(const Row& row) { return row.get<std::string>(0); }
Result<std::int64_t> integer_at_0(const Row& row) { return row.get<std::int64_t>(0); }

class BaseConnection : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may use db() without
  // checking the pointer.
  void SetUp() override {
    auto opened = Connection::open(database());
    ASSERT_TRUE(opened) << opened.error().display();
    // Held through a pointer so that a test can close the connection early by resetting it, as
    // ResultsOutliveTheirConnection does.
    connection_ = std::make_unique<Connection>(std::move(*opened));
    // No fsync per write: these tests are about behaviour, not durability.
    ASSERT_TRUE(db().execute_batch(
        "PRAGMA synchronous=OFF; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB);"));
  }

  fs::path database() const { return folder_.path() / "test.sqlite3"; }
  Connection& db() { return *connection_; }
  // This goes through query_row, so it takes an entry in the cache of reads, and an installed
  // Trace or CompileCounter sees it. The counts and positions those tests check include it.
  std::int64_t count() { return *db().query_row("SELECT count(*) FROM t", {}, integer_at_0); }

  // Members are destroyed in reverse order, so the connection closes its file before the folder
  // object goes. Keep this one declared first.
  TempFolder folder_;
  std::unique_ptr<Connection> connection_;
};

TEST_F(BaseConnection, FoundReadsEveryStorageClassAndTheColumnNames) {
  auto found = db().found(
      "SELECT NULL AS n, 42 AS i, 2.5 AS r, 'h\xC3\xA9' AS t, x'00ff' AS b, x'' AS e, CAST(x'61ff62' AS TEXT) AS bad",
      {});
  ASSERT_TRUE(found) << found.error().display();
  EXPECT_EQ(*found->columns, (std::vector<std::string>{"n", "i", "r", "t", "b", "e", "bad"}));
  ASSERT_EQ(found->rows.size(), 1U);
  // The empty blob must come back as a blob, although SQLite hands out a null pointer for one. In
  // the last value the byte ff cannot occur in UTF-8, so it is read as the replacement character
  // between a and b. That literal is split because the b would otherwise be taken as part of the
  // hex escape.
  const std::vector<Value> expected = {Value{},
                                       Value::Integer{42},
                                       Value::Real{2.5},
                                       Value::Text{"h\xC3\xA9"},
                                       Value::Blob{{0, 255}},
                                       Value::Blob{{}},
                                       Value::Text{"a\xEF\xBF\xBD"
                                                   "b"}};
  EXPECT_EQ(found->rows[0], expected);
}

TEST_F(BaseConnection, ValuesBindAsTheirOwnStorageClass) {
  // The pairs sit at the edges where a class could slip: the smallest 64-bit integer, text that
  // looks like a number, an empty text and an empty blob that must not turn into NULL, and a blob
  // with a zero byte in the middle. A bare parameter has no column affinity, so typeof reports the
  // class that was bound.
  const std::pair<Value, const char*> cases[] = {
      {Value{}, "null"},
      {Value::Integer{std::numeric_limits<std::int64_t>::min()}, "integer"},
      {Value::Real{-0.5}, "real"},
      {Value::Text{""}, "text"},
      {Value::Text{"'; DROP TABLE t; --"}, "text"},
      {Value::Text{"123"}, "text"},
      {Value::Blob{{}}, "blob"},
      {Value::Blob{{1, 0, 2}}, "blob"},
  };
  for (const auto& [value, type] : cases) {
    auto found = db().found("SELECT ?1, typeof(?1)", {value});
    ASSERT_TRUE(found) << found.error().display();
    EXPECT_EQ(found->rows.at(0).at(0), value) << value.debug();
    EXPECT_EQ(found->rows.at(0).at(1), Value(Value::Text{type})) << value.debug();
  }
  EXPECT_EQ(count(), 0);  // the table survived the quoted text

  // Borrowed parameters bind as the values they become, empty ones included.
  const Bytes no_bytes;
  // A default string_view has a null data pointer, and sqlite3_bind_text binds NULL when given
  // one. The answer "text" therefore needs the empty case handled before the bind. An empty vector
  // may have a null data pointer too.
  EXPECT_EQ(*db().query_row("SELECT typeof(?1)", {std::string_view{}}, text_at_0), "text");
  EXPECT_EQ(*db().query_row("SELECT typeof(?1)", {no_bytes}, text_at_0), "blob");
  EXPECT_EQ(*db().query_row("SELECT typeof(?1)", {std::nullopt}, text_at_0), "null");
  EXPECT_EQ(*db().query_row("SELECT typeof(?1)", {std::uint8_t{200}}, text_at_0), "integer");
  // 200 does not fit a signed byte, so a sign mix-up on the way would show as -56.
  EXPECT_EQ(*db().query_row("SELECT ?1", {std::uint8_t{200}}, integer_at_0), 200);
}

TEST_F(BaseConnection, StatementFailures) {
  struct Case {
    const char* sql;
    std::vector<Value> values;
    std::optional<int> code;  // absent: detected by the layer, not SQLite
  };
  // The first two cases give too few and too many values. A blank or comment-only text compiles
  // without error to no statement, so there is no SQLite code to carry. "SELECT 1; garbage" is
  // refused for having a second part, not as a syntax error, which is why its code is absent as
  // well. In the last case the first row goes in before the second collides, and SQLite undoes
  // both, so the count at the end is 0.
  const Case cases[] = {
      {"SELECT ?1, ?2", {Value::Integer{1}}, std::nullopt},
      {"SELECT 1", {Value::Integer{1}}, std::nullopt},
      {"SELECT 1; SELECT 2", {}, std::nullopt},
      {"SELECT 1; garbage", {}, std::nullopt},
      {"  ", {}, std::nullopt},
      {"-- nothing", {}, std::nullopt},
      {"SELEC 1", {}, SQLITE_ERROR},
      {"SELECT * FROM missing", {}, SQLITE_ERROR},
      {"INSERT INTO t(id) VALUES (1), (1)", {}, SQLITE_CONSTRAINT_PRIMARYKEY},
  };
  for (const Case& c : cases) {
    auto found = db().found(c.sql, c.values);
    ASSERT_FALSE(found) << c.sql;
    EXPECT_TRUE(is_sqlite(found.error())) << c.sql;
    EXPECT_EQ(code_of(found.error()), c.code) << c.sql << ": " << found.error().display();
    EXPECT_FALSE(found.error().display().empty());
  }
  // SQLite's own message names what went wrong.
  EXPECT_EQ(db().found("SELECT * FROM missing", {}).error().display(), "no such table: missing");
  // A failed step discards the rows and leaves nothing half-written.
  EXPECT_EQ(count(), 0);
}

TEST_F(BaseConnection, TrailingCommentsAndSemicolonsAreOneStatement) {
  // What follows the first semicolon holds white space, comments and bare semicolons, nothing that
  // compiles to a statement. That is the difference from "SELECT 1; SELECT 2", which is refused.
  auto found = db().found("SELECT 7; -- the answer\n ;; /* done */", {});
  ASSERT_TRUE(found) << found.error().display();
  EXPECT_EQ(found->rows.at(0).at(0), Value(Value::Integer{7}));
}

TEST_F(BaseConnection, QueryRowTakesTheFirstRowOnly) {
  ASSERT_TRUE(db().execute_batch("INSERT INTO t(id, name) VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
  EXPECT_EQ(*db().query_row("SELECT name FROM t ORDER BY id", {}, text_at_0), "a");
  EXPECT_EQ(*db().query_row("SELECT name FROM t WHERE id = ?1", {std::int64_t{2}}, text_at_0), "b");

  // An empty result has its own error kind, so a caller can tell it from a failure of SQLite
  // without looking at codes or messages.
  auto none = db().query_row("SELECT name FROM t WHERE id = ?1", {std::int64_t{9}}, text_at_0);
  ASSERT_FALSE(none);
  EXPECT_TRUE(std::holds_alternative<Error::NoRows>(none.error().kind));
  EXPECT_EQ(none.error().display(), "Query returned no rows");

  // A reader stops at its first failing cell.
  auto tuple =
      db().query_row("SELECT id, name, NULL FROM t ORDER BY id", {}, [](const Row& row) -> Result<std::string> {
        const std::int64_t id = LUMARO_TRY(row.get<std::int64_t>(0));
        const std::string name = LUMARO_TRY(row.get<std::string>(1));
        const std::string missing = LUMARO_TRY(row.get<std::string>(2));
        return std::to_string(id) + name + missing;
      });
  // The reader's error comes out of query_row unchanged. The id and the name were read by then,
  // but the joined text is never built.
  ASSERT_FALSE(tuple);
  EXPECT_EQ(tuple.error().display(), "a column holds Null, read as text");

  // The single-text parameter shape.
  EXPECT_EQ(*db().query_row("SELECT ?1 || '!'", "hi", text_at_0), "hi!");
}

TEST_F(BaseConnection, QueryMapKeepsEveryOutcome) {
  // Prepared while the table is empty and run twice: the second run starts afresh and sees the
  // rows inserted in between.
  auto statement = db().prepare("SELECT name FROM t ORDER BY id");
  ASSERT_TRUE(statement);
  auto empty = statement->query_map({}, text_at_0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  ASSERT_TRUE(db().execute_batch("INSERT INTO t(id, name) VALUES (1, 'a'), (2, NULL), (3, 'c');"));
  // There are two layers of results here. The outer one is about running the statement, the inner
  // ones hold what the reader made of each row, so the NULL in row 2 does not hide rows 1 and 3.
  auto outcomes = statement->query_map({}, text_at_0);
  ASSERT_TRUE(outcomes);
  ASSERT_EQ(outcomes->size(), 3U);
  EXPECT_EQ((*outcomes)[0].value(), "a");
  EXPECT_EQ((*outcomes)[1].error().display(), "a column holds Null, read as text");
  EXPECT_EQ((*outcomes)[2].value(), "c");

  // collect turns the list of outcomes into one outcome for the list. The failure in the middle
  // makes the whole fail, and the values "a" and "c" are not handed out.
  auto collected = collect(std::move(*outcomes));
  ASSERT_FALSE(collected);
  EXPECT_EQ(collected.error().display(), "a column holds Null, read as text");

  auto ids = db().prepare("SELECT id FROM t WHERE id >= ?1 ORDER BY id");
  ASSERT_TRUE(ids);
  auto all = collect(*ids->query_map({std::int64_t{2}}, integer_at_0));
  EXPECT_EQ(*all, (std::vector<std::int64_t>{2, 3}));
}

TEST_F(BaseConnection, RowsHandsOutRowsInOrder) {
  ASSERT_TRUE(db().execute_batch("INSERT INTO t(id, name) VALUES (1, 'a'), (2, 'b');"));
  auto statement = db().prepare("SELECT id, name FROM t ORDER BY id");
  ASSERT_TRUE(statement);
  auto rows = statement->query();
  ASSERT_TRUE(rows);
  // The first row is examined before next is called again, so the test does not depend on the
  // pointer staying valid after that call.
  const Row* first = rows->next();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first->get<std::string>(1), "a");
  EXPECT_EQ(*first->columns, (std::vector<std::string>{"id", "name"}));
  const Row* second = rows->next();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second->get<std::int64_t>(0), 2);
  // Asked twice on purpose: stepping an SQLite statement again after its end starts it over, so
  // without a remembered end the second call could hand out row 1 again.
  EXPECT_EQ(rows->next(), nullptr);
  EXPECT_EQ(rows->next(), nullptr);
}

TEST_F(BaseConnection, ResultsOutliveTheirConnection) {
  auto found = db().found("SELECT 'kept', x'01'", {});
  ASSERT_TRUE(found);
  // Closing the connection finalizes its statements, and the memory SQLite lent for texts and
  // blobs goes with them. The reads below work only if the result holds its own copies.
  connection_.reset();
  std::vector<Row> rows = std::move(*found).into_rows();
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(*rows[0].get<std::string>(0), "kept");
  // The braces make a list of one byte with the value 1, not a vector of a given size.
  EXPECT_EQ(*rows[0].get<Bytes>(1), Bytes{1});
}

TEST_F(BaseConnection, ExecuteCountsTheRowsOfItsOwnStatement) {
  struct Case {
    const char* sql;
    std::vector<ToSql> params;
    std::optional<std::size_t> changed;  // absent: fails
  };
  // The cases hold parameters made from these two until the loop runs them, so both are declared
  // first and outlive the table.
  const std::string name = "x";
  const std::optional<std::string> no_name;
  // The cases run in order on one table and build on each other. Two inserts leave rows 1 and 2,
  // so the unfiltered update changes 2. sqlite3_changes would still say 2 after the empty SELECT
  // and the CREATE TABLE, yet 0 is expected for both. The four failing cases change nothing: rows
  // returned, two statements, a missing parameter, and id 1 taken already. The last case deletes
  // row 1, which leaves row 2 named "y".
  const Case cases[] = {
      {"INSERT INTO t(id, name) VALUES (?1, ?2)", {1, name}, 1},
      {"INSERT INTO t(id, name) VALUES (?1, ?2)", {2, no_name}, 1},
      {"UPDATE t SET name = 'y' WHERE id = 99", {}, 0},
      {"UPDATE t SET name = 'y'", {}, 2},
      {"SELECT id FROM t WHERE id = 99", {}, 0},  // yields nothing: no stale count
      {"CREATE TABLE u(a)", {}, 0},
      {"SELECT id FROM t", {}, std::nullopt},
      {"UPDATE t SET name = 'z'; DELETE FROM t", {}, std::nullopt},
      {"INSERT INTO t(id) VALUES (?1)", {}, std::nullopt},
      {"INSERT INTO t(id) VALUES (?1)", {1}, std::nullopt},
      {"DELETE FROM t WHERE id = ?1", {std::int64_t{1}}, 1},
  };
  for (const Case& c : cases) {
    auto changed = db().execute(c.sql, c.params);
    if (c.changed) {
      ASSERT_TRUE(changed) << c.sql << ": " << changed.error().display();
      EXPECT_EQ(*changed, *c.changed) << c.sql;
    } else {
      ASSERT_FALSE(changed) << c.sql;
      EXPECT_TRUE(is_sqlite(changed.error())) << c.sql;
    }
  }
  // The two-statement text ran neither statement.
  EXPECT_EQ(*db().query_row("SELECT name FROM t WHERE id = 2", {}, text_at_0), "y");
  EXPECT_EQ(count(), 1);
  // Rows where none were expected, and a wrong parameter count, are the layer's own findings.
  EXPECT_EQ(code_of(db().execute("SELECT 1").error()), std::nullopt);
  EXPECT_EQ(code_of(db().execute("SELECT ?1").error()), std::nullopt);
}

TEST_F(BaseConnection, ExecuteKeptAnswersLikeExecuteAndCompilesOnce) {
  CompileCounter compiles(db().handle());
  const std::string insert = "INSERT INTO t(id, name) VALUES (?1, ?2)";
  for (std::int64_t id = 1; id <= 3; ++id) {
    // The same text comes back with new values each round, so values bound in one round must not
    // leak into the next.
    auto changed = db().execute_kept(insert, {id, std::string("x")});
    ASSERT_TRUE(changed) << changed.error().display();
    EXPECT_EQ(*changed, 1U);
  }
  EXPECT_EQ(*db().execute_kept("UPDATE t SET name = 'y'"), 3U);
  EXPECT_EQ(*db().execute_kept("UPDATE t SET name = 'y' WHERE id = 99"), 0U);

  // A refusal leaves the kept statement reset and usable: no lock or row stays.
  auto rows = db().execute_kept("SELECT id FROM t");
  ASSERT_FALSE(rows);
  EXPECT_TRUE(is_sqlite(rows.error()));
  // Id 1 exists since the first loop, so this fails while running, after a successful bind. The
  // next refusal comes from the parameter count instead, and both go through the same kept insert.
  auto duplicate = db().execute_kept(insert, {std::int64_t{1}, std::string("x")});
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(code_of(duplicate.error()), SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_FALSE(db().execute_kept(insert, {std::int64_t{4}}));  // wrong parameter count
  EXPECT_FALSE(db().execute_kept("UPDATE t SET name = 'z'; DELETE FROM t"));
  // The same insert works after both kinds of refusal. The table holds rows 1 to 3 up to here
  // because the two-statement text ran neither its update nor its delete, so this makes 4.
  EXPECT_EQ(*db().execute_kept(insert, {std::int64_t{4}, std::string("w")}), 1U);
  EXPECT_EQ(count(), 4);
  // Kept statements take part in a transaction that is open on their connection: the delete inside
  // it holds once committed, which takes the count from 4 to 3.
  auto transaction = db().transaction();
  ASSERT_TRUE(transaction);
  EXPECT_EQ(*db().execute_kept("DELETE FROM t WHERE id = ?1", {std::int64_t{4}}), 1U);
  ASSERT_TRUE(transaction->commit());
  EXPECT_EQ(count(), 3);

  // Compiled once per text (with its white space trimmed), and kept apart
  // from the cache of reads.
  ASSERT_TRUE(db().execute_kept("SELECT 1 WHERE 0"));
  ASSERT_TRUE(db().execute_kept("  SELECT 1 WHERE 0\n"));
  EXPECT_TRUE(db().kept("SELECT 1 WHERE 0"));
  EXPECT_FALSE(db().cached("SELECT 1 WHERE 0"));
  // Earlier statements, count() among them, have already added to the counter, so the check is on
  // the difference: one more run of a kept text must add nothing.
  const int selects = compiles.selects;
  ASSERT_TRUE(db().execute_kept("SELECT 1 WHERE 0"));
  EXPECT_EQ(compiles.selects, selects);

  // Thirty-two texts are kept; a thirty-third drops the least recently used,
  // and none of them pushes a read out of the cache.
  ASSERT_TRUE(db().found("SELECT count(*) FROM t", {}));
  // The condition WHERE 0 yields no rows, which execute_kept requires, and the number makes the
  // texts differ.
  const auto text = [](int i) { return "SELECT 'k" + std::to_string(i) + "' WHERE 0"; };
  // These 32 texts, k0 to k31, fill the list, so everything kept before them, the insert included,
  // is pushed out.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(db().execute_kept(text(i)));
  EXPECT_FALSE(db().kept("SELECT 1 WHERE 0"));
  EXPECT_TRUE(db().kept(text(0)));
  EXPECT_TRUE(db().kept(text(31)));
  ASSERT_TRUE(db().execute_kept(text(32)));
  // Asking kept about text 0 a moment ago did not count as a use; it is still the oldest and makes
  // room for text 32.
  EXPECT_FALSE(db().kept(text(0)));
  EXPECT_TRUE(db().cached("SELECT count(*) FROM t"));
}

TEST_F(BaseConnection, KeptReadsSurviveAViewOfMoreReadsThanTheCacheHolds) {
  ASSERT_TRUE(db().execute("INSERT INTO t(id, name) VALUES (1, 'a'), (2, 'b')"));
  CompileCounter compiles(db().handle());
  // Twenty distinct reads in a cycle thrash a cache of sixteen: kept, each is
  // compiled once however often the cycle runs, and none enters the cache.
  const auto text = [](int i) { return "SELECT name, " + std::to_string(i) + " FROM t WHERE id = ?1"; };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) {
      // Even numbers read row 1 and odd ones row 2, so a value left over from another run would
      // show as the wrong name.
      auto name = db().query_row_kept(text(i), {std::int64_t{1 + (i % 2)}}, text_at_0);
      ASSERT_TRUE(name) << name.error().display();
      EXPECT_EQ(*name, i % 2 == 0 ? "a" : "b");
    }
  }
  // Three rounds make 60 runs. A cache of sixteen that drops the least recently used would miss on
  // each of them, since a text returns only after 19 others.
  EXPECT_EQ(compiles.selects, 20);
  // Three separate stores are asked in turn: the kept reads, the cache of reads, and the
  // statements kept by execute_kept. The text may be in the first one only.
  EXPECT_TRUE(db().kept_read(text(0)));
  EXPECT_FALSE(db().cached(text(0)));
  EXPECT_FALSE(db().kept(text(0)));

  // A handle from prepare_kept runs from the same list, with all its rows.
  auto all = db().prepare_kept("  SELECT id FROM t ORDER BY id\n");
  ASSERT_TRUE(all);
  auto ids = all->query_map({}, [](const Row& row) { return row.get<std::int64_t>(0); });
  ASSERT_TRUE(ids);
  ASSERT_EQ(ids->size(), 2U);
  // Both rows come out of the handle, whereas query_row_kept stops at the first.
  EXPECT_EQ(*(*ids)[1], 2);
  EXPECT_TRUE(db().kept_read("SELECT id FROM t ORDER BY id"));
  EXPECT_EQ(compiles.selects, 21);

  // No row is NoRows, a failure leaves the statement reset and usable, and
  // forty-eight reads are kept: a forty-ninth drops the least recently used.
  auto none = db().query_row_kept(text(0), {std::int64_t{9}}, text_at_0);
  ASSERT_FALSE(none);
  EXPECT_TRUE(std::holds_alternative<Error::NoRows>(none.error().kind));
  EXPECT_FALSE(db().query_row_kept(text(0), {}, text_at_0));
  EXPECT_EQ(*db().query_row_kept(text(0), {std::int64_t{2}}, text_at_0), "b");
  // The 48 new texts fill the list exactly, so the 21 reads kept before them go, and text 147 is
  // the newest entry.
  for (int i = 100; i < 148; ++i) ASSERT_TRUE(db().query_row_kept(text(i), {std::int64_t{1}}, text_at_0));
  EXPECT_FALSE(db().kept_read(text(1)));
  EXPECT_TRUE(db().kept_read(text(147)));
  EXPECT_TRUE(db().execute("INSERT INTO t(id, name) VALUES (3, 'c')"));  // no lock was left behind
}

TEST_F(BaseConnection, ExecuteBatchStopsAtTheFirstFailure) {
  // Nothing wraps the batch in a transaction, so the rows inserted before the failure stay. The
  // third insert repeats id 1, the fourth does not run, and the count is 2.
  auto failed = db().execute_batch(
      "INSERT INTO t(id) VALUES (1);\n"
      "INSERT INTO t(id) VALUES (2);\n"
      "INSERT INTO t(id) VALUES (1);\n"
      "INSERT INTO t(id) VALUES (3);");
  ASSERT_FALSE(failed);
  EXPECT_EQ(code_of(failed.error()), SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(count(), 2);

  // A text without any statement succeeds here, although found refuses one.
  EXPECT_TRUE(db().execute_batch(""));
  EXPECT_TRUE(db().execute_batch("  -- only a comment\n/* and another */ ;"));
  EXPECT_TRUE(db().execute_batch("PRAGMA user_version; PRAGMA journal_mode=WAL;"));
  EXPECT_EQ(*db().query_row("PRAGMA journal_mode", {}, text_at_0), "wal");
  // The parts are compiled one after another, so the faulty second part brings SQLite's own code.
  // In found, a second part is refused without one.
  EXPECT_EQ(code_of(db().execute_batch("SELECT 1; SELEC 2").error()), SQLITE_ERROR);
}

TEST_F(BaseConnection, PragmaUpdateRunsTheSettingText) {
  Trace trace(db().handle());
  // The first argument names the database to address. Without it the text has no prefix and SQLite
  // applies the setting to main.
  ASSERT_TRUE(db().pragma_update(std::nullopt, "user_version", 4));
  ASSERT_TRUE(db().pragma_update("main", "user_version", 3));
  EXPECT_EQ(trace.statements, (std::vector<std::string>{"PRAGMA user_version=4", "PRAGMA main.user_version=3"}));
  auto version = db().query_row("PRAGMA user_version", {}, [](const Row& row) { return row.get<std::uint32_t>(0); });
  EXPECT_EQ(*version, 3U);
}

TEST_F(BaseConnection, TheCacheKeepsSixteenStatementsByTrimmedText) {
  CompileCounter compiles(db().handle());
  const auto text = [](int i) { return "SELECT " + std::to_string(i); };
  const auto run = [&](const std::string& sql) { return *db().query_row(sql, {}, integer_at_0); };

  for (int i = 1; i <= 16; ++i) EXPECT_EQ(run(text(i)), i);
  EXPECT_EQ(compiles.selects, 16);
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(db().cached(text(i)));

  // Leading and trailing white space, Unicode white space included, find the same entry.
  EXPECT_EQ(run("  \n" + text(1) + " \t"), 1);
  // SQLite's tokenizer skips ASCII white space only, so these texts have to be trimmed before they
  // are looked up or compiled.
  EXPECT_EQ(run("\xE3\x80\x80" + text(1) + "\xC2\xA0"), 1);
  EXPECT_EQ(compiles.selects, 16);

  // Text 1 was just used, so the seventeenth text evicts text 2, the least recently used.
  EXPECT_EQ(run(text(17)), 17);
  EXPECT_TRUE(db().cached(text(1)));
  EXPECT_FALSE(db().cached(text(2)));
  EXPECT_EQ(compiles.selects, 17);
  // Putting text 2 back evicts the next oldest, text 3. That accounts for compilation 18 and for
  // the missing entry checked below.
  EXPECT_EQ(run(text(2)), 2);  // compiled again, same result
  EXPECT_EQ(compiles.selects, 18);
  EXPECT_FALSE(db().cached(text(3)));

  // execute compiles outside the cache every time.
  ASSERT_TRUE(db().execute("SELECT 1 WHERE 0"));
  ASSERT_TRUE(db().execute("SELECT 1 WHERE 0"));
  // Two runs of the same text add two to the 18 counted before.
  EXPECT_EQ(compiles.selects, 20);
  EXPECT_FALSE(db().cached("SELECT 1 WHERE 0"));
}

// A wider cache, while held, keeps every statement a long run of reads goes
// through, so that running them again compiles none; let go, the cache comes
// back to sixteen as statements are put back. It widens only its own
// connection.
TEST_F(BaseConnection, AWideCacheKeepsEveryStatementOfARunWhileHeld) {
  CompileCounter compiles(db().handle());
  const auto text = [](int i) { return "SELECT " + std::to_string(i); };
  const auto run = [&](int i) { return *db().query_row(text(i), {}, integer_at_0); };
  auto other = Connection::open(folder_.path() / "other.sqlite3");
  ASSERT_TRUE(other);
  {
    // Another connection's wider cache leaves this one's at sixteen.
    const WideCache elsewhere(*other, 100);
    // Twenty texts in a cycle miss a cache of sixteen each time, so two rounds compile 2 x 20 =
    // 40.
    for (int round = 0; round < 2; ++round)
      for (int i = 1; i <= 20; ++i) EXPECT_EQ(run(i), i);
    EXPECT_EQ(compiles.selects, 40);
  }
  {
    const WideCache wide(db(), 100);
    // Sixty new texts fit within 100, so the first round compiles them and the other two compile
    // nothing: 40 + 60 = 100.
    for (int round = 0; round < 3; ++round)
      for (int i = 101; i <= 160; ++i) EXPECT_EQ(run(i), i);
    EXPECT_EQ(compiles.selects, 100);
    for (int i = 101; i <= 160; ++i) EXPECT_TRUE(db().cached(text(i)));
  }
  // This is the first read after the wide cache was let go. Putting its statement back brings the
  // cache down to the sixteen used last, 146 to 161, so the 45 texts from 101 to 145 are gone.
  EXPECT_EQ(run(161), 161);
  EXPECT_EQ(compiles.selects, 101);
  for (int i = 101; i <= 145; ++i) EXPECT_FALSE(db().cached(text(i)));
  for (int i = 146; i <= 161; ++i) EXPECT_TRUE(db().cached(text(i)));
}

TEST_F(BaseConnection, PrepareCompilesAtOnceAndSurvivesEviction) {
  // The syntax error shows up at prepare, before anything is run.
  auto bad = db().prepare("SELEC name FROM t");
  ASSERT_FALSE(bad);
  EXPECT_EQ(code_of(bad.error()), SQLITE_ERROR);

  CompileCounter compiles(db().handle());
  auto statement = db().prepare("  SELECT count(*) FROM t ");
  ASSERT_TRUE(statement);
  EXPECT_EQ(compiles.selects, 1);
  EXPECT_TRUE(db().cached("SELECT count(*) FROM t"));
  // The handle reports the text as it was given, spaces included, while the cache finds it by the
  // trimmed text.
  EXPECT_EQ(statement->sql(), "  SELECT count(*) FROM t ");
  ASSERT_TRUE(statement->query());
  EXPECT_EQ(compiles.selects, 1);

  // Sixteen other reads fill the cache and push this statement out. The handle must still run
  // afterwards; the one row it gives holds 0, as the table is empty.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(db().found("SELECT " + std::to_string(i), {}));
  EXPECT_FALSE(db().cached("SELECT count(*) FROM t"));
  auto again = collect(*statement->query_map({}, integer_at_0));
  EXPECT_EQ(*again, std::vector<std::int64_t>{0});
}

TEST_F(BaseConnection, ColumnNamesFollowASchemaChange) {
  auto before = db().found("SELECT * FROM t", {});
  ASSERT_TRUE(before);
  EXPECT_EQ(before->columns->size(), 4U);
  ASSERT_TRUE(db().execute_batch("ALTER TABLE t ADD COLUMN extra TEXT; INSERT INTO t(id, extra) VALUES (1, 'e');"));
  // The same text finds the statement compiled for four columns. SQLite compiles it again when it
  // first steps after the schema change, so names and column count taken before that step would be
  // out of date.
  auto after = db().found("SELECT * FROM t", {});
  ASSERT_TRUE(after);
  EXPECT_EQ(*after->columns, (std::vector<std::string>{"id", "name", "score", "data", "extra"}));
  ASSERT_EQ(after->rows.size(), 1U);
  EXPECT_EQ(after->rows[0].size(), 5U);
}

TEST_F(BaseConnection, CachedStatementsGoBackResetAndUnbound) {
  ASSERT_TRUE(db().execute_batch("INSERT INTO t(id, name) VALUES (1, 'a'), (2, 'b');"));
  // A failing bind leaves no stale values behind for the next run.
  EXPECT_FALSE(db().found("SELECT name FROM t WHERE id = ?1", {Value::Integer{1}, Value::Integer{2}}));
  EXPECT_EQ(*db().query_row("SELECT name FROM t WHERE id = ?1", {std::int64_t{2}}, text_at_0), "b");
  // A half-read statement would keep its read lock; the cache resets it, so the
  // connection is back in autocommit with no statement running.
  EXPECT_EQ(*db().query_row("SELECT name FROM t ORDER BY id", {}, text_at_0), "a");
  EXPECT_EQ(sqlite3_get_autocommit(db().handle()), 1);
  // At least one statement must exist, otherwise the loop below would pass without checking
  // anything.
  EXPECT_EQ(sqlite3_next_stmt(db().handle(), nullptr) != nullptr, true);
  // This walks the prepared statements of the connection, cached ones included. A busy one has
  // been stepped and neither finished nor reset.
  for (sqlite3_stmt* s = sqlite3_next_stmt(db().handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db().handle(), s)) {
    EXPECT_FALSE(sqlite3_stmt_busy(s)) << sqlite3_sql(s);
  }
}

// The third insert leaves the function before commit is reached, so the transaction ends in its
// destructor. The caller must get the error of that insert, not something from the rollback.
Result<void> write_two_then_fail(Connection& db) {
  Transaction transaction = LUMARO_TRY(db.transaction());
  LUMARO_TRY(db.execute("INSERT INTO t(id) VALUES (?1)", {1}));
  LUMARO_TRY(db.execute("INSERT INTO t(id) VALUES (?1)", {2}));
  LUMARO_TRY(db.execute("INSERT INTO t(id) VALUES (?1)", {1}));  // fails: the early return rolls back
  return transaction.commit();
}

TEST_F(BaseConnection, TransactionsCommitOrRollBack) {
  Trace trace(db().handle());
  {
    auto dropped = db().transaction();
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(db().execute("INSERT INTO t(id) VALUES (1)"));
    // The connection sees its own uncommitted row; after the block the count is back to 0.
    EXPECT_EQ(count(), 1);
  }
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(trace.statements.front(), "BEGIN DEFERRED");
  // The recorded order is the begin, the insert, the count and then the rollback, which puts the
  // rollback at index 3. Another statement inside the block would shift it.
  EXPECT_EQ(trace.statements.at(3), "ROLLBACK");

  auto failed = write_two_then_fail(db());
  ASSERT_FALSE(failed);
  EXPECT_EQ(code_of(failed.error()), SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(sqlite3_get_autocommit(db().handle()), 1);

  {
    auto committed = db().transaction();
    ASSERT_TRUE(committed);
    ASSERT_TRUE(db().execute("INSERT INTO t(id) VALUES (5)"));
    ASSERT_TRUE(committed->commit());
    // Once committed it runs nothing more: a transaction begun by hand survives its end.
    ASSERT_TRUE(db().execute_batch("BEGIN"));
    // Cleared after the manual BEGIN, so that what is recorded from here comes from the second
    // commit or from the destructor. The check stands after the closing brace to cover both.
    trace.statements.clear();
    EXPECT_FALSE(committed->commit());
  }
  EXPECT_TRUE(trace.statements.empty());
  // Zero means a transaction is open: the manual BEGIN is still in force after the object is gone.
  EXPECT_EQ(sqlite3_get_autocommit(db().handle()), 0);
  ASSERT_TRUE(db().execute_batch("COMMIT"));
  EXPECT_EQ(count(), 1);
}

// Every command opens and ends transactions: their four statements are
// compiled once each and then run again, with the same outcomes as before.
TEST_F(BaseConnection, TransactionStatementsCompileOnce) {
  struct Counter {
    int compiled = 0;
    static int authorise(void* self, int action, const char*, const char*, const char*, const char*) {
      // SQLite asks about this action when it compiles a BEGIN, COMMIT or ROLLBACK, so the counter
      // sees transaction statements and nothing of the inserts.
      if (action == SQLITE_TRANSACTION) ++static_cast<Counter*>(self)->compiled;
      return SQLITE_OK;
    }
  } counter;
  sqlite3_set_authorizer(db().handle(), &Counter::authorise, &counter);
  for (std::int64_t id = 1; id <= 3; ++id) {
    {
      auto dropped = db().transaction();
      ASSERT_TRUE(dropped);
      ASSERT_TRUE(db().execute("INSERT INTO t(id) VALUES (?1)", {id}));
    }
    auto kept = db().transaction(Connection::Begin::Immediate);
    ASSERT_TRUE(kept);
    // The same id goes in again, which would break the primary key if the rollback just before had
    // left its row.
    ASSERT_TRUE(db().execute("INSERT INTO t(id) VALUES (?1)", {id}));
    ASSERT_TRUE(kept->commit());
    EXPECT_EQ(sqlite3_get_autocommit(db().handle()), 1);
  }
  EXPECT_EQ(count(), 3);
  // Three rounds run twelve transaction statements of four texts: the deferred begin, the
  // rollback, the immediate begin and the commit.
  EXPECT_EQ(counter.compiled, 4);
  // The counter is a local of this test, while the connection lives on until the fixture is
  // destroyed, so the hook is taken off first.
  sqlite3_set_authorizer(db().handle(), nullptr, nullptr);
}

TEST_F(BaseConnection, TransactionsDoNotNest) {
  auto outer = db().transaction();
  ASSERT_TRUE(outer);
  auto inner = db().transaction();
  ASSERT_FALSE(inner);
  EXPECT_EQ(code_of(inner.error()), SQLITE_ERROR);
  EXPECT_EQ(inner.error().display(), "cannot start a transaction within a transaction");
  // The refused inner begin must leave the outer transaction open and able to commit.
  EXPECT_TRUE(outer->commit());
}

TEST_F(BaseConnection, ABusyCommitRollsBackAndReportsBusy) {
  // With a rollback journal a commit needs the file to itself, so a reader can hold it up. In WAL
  // mode the reader would not block the writer and nothing would be busy.
  ASSERT_TRUE(db().execute_batch("PRAGMA journal_mode=DELETE;"));
  auto reader = Connection::open(database(), Connection::Access::ReadOnly);
  ASSERT_TRUE(reader);
  // The reader holds a shared lock for as long as its transaction reads.
  ASSERT_TRUE(reader->execute_batch("BEGIN; SELECT count(*) FROM t;"));

  ASSERT_TRUE(db().busy_timeout(std::chrono::milliseconds(100)));
  auto writer = db().transaction();
  ASSERT_TRUE(writer);
  // The insert succeeds despite the reader, because changing pages in memory needs just a reserved
  // lock, which goes together with shared ones. The conflict comes at the commit.
  ASSERT_TRUE(db().execute("INSERT INTO t(id) VALUES (1)"));
  const auto started = std::chrono::steady_clock::now();
  // SQLite itself leaves the transaction open when a COMMIT is busy, so the autocommit state
  // checked below shows that commit rolled it back.
  auto committed = writer->commit();
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(committed);
  // The low byte of an extended code is the primary code. A missing code becomes 0, which is
  // SQLITE_OK and fails the comparison.
  EXPECT_EQ(code_of(committed.error()).value_or(0) & 0xFF, SQLITE_BUSY);
  // The bound lies below the 100 ms timeout to leave room for timing; it still shows that the
  // commit waited and did not give up at once.
  EXPECT_GE(waited, std::chrono::milliseconds(80));
  // The failed commit ended the transaction with a rollback.
  EXPECT_EQ(sqlite3_get_autocommit(db().handle()), 1);
  ASSERT_TRUE(reader->execute_batch("COMMIT"));
  EXPECT_EQ(count(), 0);

  // Writing through a read-only connection is refused by SQLite.
  auto refused = reader->execute("INSERT INTO t(id) VALUES (2)");
  ASSERT_FALSE(refused);
  EXPECT_EQ(code_of(refused.error()).value_or(0) & 0xFF, SQLITE_READONLY);
}

TEST(BaseOpen, FailuresCarrySqliteCodes) {
  TempFolder folder;
  // SQLite creates a missing database file when opened for writing, but not the folder it should
  // lie in.
  auto missing_folder = Connection::open(folder.path() / "absent" / "x.sqlite3");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(code_of(missing_folder.error()).value_or(0) & 0xFF, SQLITE_CANTOPEN);

  // Opened read-only, a missing file is not created, so the same code appears although the folder
  // exists.
  auto missing_file = Connection::open(folder.path() / "x.sqlite3", Connection::Access::ReadOnly);
  ASSERT_FALSE(missing_file);
  EXPECT_EQ(code_of(missing_file.error()).value_or(0) & 0xFF, SQLITE_CANTOPEN);

  {
    std::FILE* f = std::fopen((folder.path() / "junk.sqlite3").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a database, only some text that is long enough to have a header of sorts", f);
    std::fclose(f);
  }
  auto junk = Connection::open(folder.path() / "junk.sqlite3");
  ASSERT_TRUE(junk);  // SQLite reads the header lazily
  // Reading user_version needs the file header, so this is where the wrong content is noticed.
  auto version = junk->query_row("PRAGMA user_version", {}, [](const Row& row) { return row.get<std::uint32_t>(0); });
  ASSERT_FALSE(version);
  EXPECT_EQ(code_of(version.error()), SQLITE_NOTADB);
  EXPECT_EQ(version.error().display(), "file is not a database");
}

TEST(BaseOpen, AConnectionMovesWithItsCache) {
  TempFolder folder;
  auto opened = Connection::open(folder.path() / "m.sqlite3");
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->found("SELECT 1", {}));
  Connection moved = std::move(*opened);
  EXPECT_TRUE(moved.cached("SELECT 1"));
  // This connection is already open on another file, so the next line tests assignment over a live
  // connection and not just construction by a move.
  Connection other = *Connection::open(folder.path() / "n.sqlite3");
  other = std::move(moved);
  EXPECT_TRUE(other.cached("SELECT 1"));
  // The statement was compiled before two moves and still runs, so it must have travelled together
  // with the database handle it belongs to.
  EXPECT_EQ(*other.query_row("SELECT 1", {}, integer_at_0), 1);
}

}  // namespace
}  // namespace lumaro::base
