// Schema steps 4 and 6 to 15 and the trial-run recovery, run on a database file
// that holds the version-2 schema: the tables and indexes each step makes, the
// version it records, that a reached version keeps a step from running, that a
// second pass changes nothing, the page state step 4 gives notebooks and the
// unfinished work it and the recovery close.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <unistd.h>

#include "app/base/connection.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/pages/marking.hpp"
#include "app/store/pages/pages.hpp"
#include "app/store/schema.hpp"

namespace lumaro::store {
namespace {

using Texts = std::vector<std::string>;

// What one step must leave in sqlite_master: each object with the CREATE text
// SQLite keeps for it (without any IF NOT EXISTS).
struct Object {
  std::string name;
  // Compared character by character with what SQLite stored, so spacing and column order in a
  // step's CREATE statement are part of the expectation.
  std::string sql;
};

// The shape shared by the record tables. There is no space before the bracket or after the commas;
// a step that spelled its statement differently would fail the comparison although the table
// worked the same.
Object records(std::string_view table) {
  return {std::string(table), "CREATE TABLE " + std::string(table) +
                                  "(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
                                  "data TEXT NOT NULL)"};
}
// notebook_id is itself the primary key here, so a notebook has at most one row per view table,
// while a record table can hold many.
Object view_state(std::string_view table) {
  return {std::string(table), "CREATE TABLE " + std::string(table) +
                                  "(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL)"};
}
// Makes plain indexes; the one UNIQUE index, probability_run_request, is written out in the list.
Object index(std::string_view name, std::string_view on) {
  return {std::string(name), "CREATE INDEX " + std::string(name) + " ON " + std::string(on)};
}
Object table(std::string_view name, std::string_view columns) {
  return {std::string(name), "CREATE TABLE " + std::string(name) + "(" + std::string(columns) + ")"};
}

struct Step {
  std::string_view name;
  app::Status (*migrate)(base::Connection&);
  // The version the step records when it runs. A guarded step does nothing once the stored version
  // has reached this number.
  std::uint32_t version;
  std::vector<Object> objects;
};

// The entries must stay in rising version order. migrate_through stops at the first larger
// version, and a guarded step goes by the stored number: running connected before logic would
// record 8 and keep the logic step, at 7, from running.
const std::vector<Step>& steps() {
  static const std::vector<Step> all = {
      {"pages",
       pages::migrate,
       4,
       {
           table("image_assets",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),sha256 TEXT NOT NULL,"
                 "data TEXT NOT NULL,bytes BLOB NOT NULL,UNIQUE(notebook_id,sha256)"),
           table("source_pages",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),created_at TEXT NOT NULL"),
           table("page_versions",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),page_id TEXT NOT NULL "
                 "REFERENCES source_pages(id),data TEXT NOT NULL,ordinal INTEGER NOT NULL"),
           table("page_derivatives",
                 "page_version_id TEXT NOT NULL REFERENCES page_versions(id),quarter_turns INTEGER NOT NULL,"
                 "purpose TEXT NOT NULL,profile TEXT NOT NULL,asset_id TEXT NOT NULL REFERENCES image_assets(id),"
                 "PRIMARY KEY(page_version_id,quarter_turns,purpose,profile)"),
           table("page_collections",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL,"
                 "ordinal INTEGER NOT NULL"),
           table("page_collection_heads",
                 "notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),collection_id TEXT NOT NULL REFERENCES "
                 "page_collections(id)"),
           table("page_reading_versions",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),page_version_id TEXT NOT "
                 "NULL REFERENCES page_versions(id),data TEXT NOT NULL,ordinal INTEGER NOT NULL"),
           table("page_reading_heads",
                 "page_version_id TEXT PRIMARY KEY REFERENCES page_versions(id),reading_id TEXT NOT NULL "
                 "REFERENCES page_reading_versions(id)"),
           table("page_review_state",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL,"
                 "ordinal INTEGER NOT NULL"),
           table("page_review_heads",
                 "notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),state_id TEXT NOT NULL REFERENCES "
                 "page_review_state(id)"),
           table("page_imports",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL,"
                 "publication_token TEXT,status TEXT NOT NULL,asset_id TEXT REFERENCES image_assets(id)"),
           table("page_import_chunks",
                 "import_id TEXT NOT NULL REFERENCES page_imports(id),offset INTEGER NOT NULL,sha256 TEXT NOT "
                 "NULL,bytes BLOB NOT NULL,PRIMARY KEY(import_id,offset)"),
           table("page_extraction_jobs",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),status TEXT NOT NULL,"
                 "data TEXT NOT NULL,ordinal INTEGER NOT NULL"),
           table("page_extraction_attempts",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),job_id TEXT NOT NULL "
                 "REFERENCES page_extraction_jobs(id),page_version_id TEXT NOT NULL REFERENCES page_versions(id),"
                 "status TEXT NOT NULL,data TEXT NOT NULL,ordinal INTEGER NOT NULL"),
           index("page_versions_book", "page_versions(notebook_id,ordinal)"),
           index("page_readings_book", "page_reading_versions(notebook_id,ordinal)"),
           index("page_jobs_status", "page_extraction_jobs(status)"),
           index("page_attempts_version", "page_extraction_attempts(page_version_id,ordinal)"),
       }},
      {"foundation",
       foundation::migrate,
       6,
       {
           records("math_documents"),
           table("math_document_heads", "notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),document_id TEXT"),
           records("math_items"),
           records("math_contexts"),
           records("math_steps"),
           records("math_evidence"),
           records("math_review_batches"),
           view_state("math_view_state"),
           index("math_items_book", "math_items(notebook_id)"),
           index("math_steps_book", "math_steps(notebook_id)"),
       }},
      {"logic",
       logic::migrate,
       7,
       {
           records("logic_proof_versions"),
           records("logic_checks"),
           records("logic_models"),
           view_state("logic_view_state"),
           index("logic_proofs_book", "logic_proof_versions(notebook_id)"),
           index("logic_checks_proof", "logic_checks(notebook_id,json_extract(data,'$.proof.versionId'))"),
           index("logic_models_book", "logic_models(notebook_id)"),
       }},
      {"connected",
       connected::migrate,
       8,
       {
           records("algebra_scope_versions"),
           records("algebra_system_versions"),
           view_state("algebra_view_state"),
           index("algebra_scopes_book", "algebra_scope_versions(notebook_id)"),
           index("algebra_systems_book", "algebra_system_versions(notebook_id)"),
       }},
      {"geometry",
       geometry::migrate,
       9,
       {
           records("geometry_constructions"),
           index("geometry_constructions_book", "geometry_constructions(notebook_id)"),
           view_state("geometry_view_state"),
       }},
      {"sequences",
       sequences::migrate,
       10,
       {
           records("sequence_contexts"),
           index("sequence_contexts_book", "sequence_contexts(notebook_id)"),
           view_state("sequence_view_state"),
       }},
      {"integers",
       integers::migrate,
       11,
       {
           records("integer_contexts"),
           index("integer_contexts_book", "integer_contexts(notebook_id)"),
           view_state("integer_view_state"),
       }},
      {"counting",
       counting::migrate,
       12,
       {
           records("counting_contexts"),
           index("counting_contexts_book", "counting_contexts(notebook_id)"),
           view_state("counting_view_state"),
       }},
      {"probability",
       probability::migrate,
       13,
       {
           records("probability_contexts"),
           index("probability_contexts_book", "probability_contexts(notebook_id)"),
           view_state("probability_view_state"),
           table("probability_runs",
                 "id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),request_id TEXT NOT "
                 "NULL,data TEXT NOT NULL"),
           {"probability_run_request",
            "CREATE UNIQUE INDEX probability_run_request ON probability_runs(notebook_id,request_id)"},
       }},
      {"data",
       data::migrate,
       14,
       {
           records("data_assets"),
           records("data_asset_chunks"),
           records("data_imports"),
           records("data_versions"),
           records("data_chunks"),
           records("data_contexts"),
           records("data_source_dependencies"),
           view_state("data_view_state"),
           index("data_assets_book", "data_assets(notebook_id)"),
           index("data_asset_chunks_book", "data_asset_chunks(notebook_id)"),
           index("data_imports_book", "data_imports(notebook_id)"),
           index("data_versions_book", "data_versions(notebook_id)"),
           index("data_chunks_book", "data_chunks(notebook_id)"),
           index("data_contexts_book", "data_contexts(notebook_id)"),
           index("data_sources_book", "data_source_dependencies(notebook_id)"),
       }},
      {"marking",
       marking::migrate,
       15,
       {
           records("page_markings"),
           table("page_marking_heads",
                 "notebook_id TEXT NOT NULL REFERENCES notebooks(id),page_key TEXT NOT NULL,marking_id TEXT NOT "
                 "NULL REFERENCES page_markings(id),PRIMARY KEY(notebook_id,page_key)"),
       }},
  };
  return all;
}

// Each test gets a database of its own at the version-2 schema and moves it forward by calling the
// steps. It has to be a file, because an in-memory SQLite database cannot use WAL.
class TopicSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and counter together keep the paths apart, both between test processes running at
    // the same time and between tests within one process.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("lumaro-topic-schema-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".sqlite3");
    // An earlier process with the same id may have left files behind; opening those would start
    // from a schema that is already migrated.
    remove_files();
    auto opened = base::Connection::open(path_);
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests may use
    // db() without checking that it is there.
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    db_.emplace(std::move(*opened));
    // These settings come before any transaction, since SQLite ignores a foreign_keys change
    // inside one and cannot switch to WAL there. With foreign keys on, the rows that tests insert
    // must name parents that exist.
    run("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    run(kVersion2Schema);
  }
  void TearDown() override {
    // The connection is closed before the files go; otherwise it would still be working on files
    // that are being deleted.
    db_.reset();
    remove_files();
  }

  base::Connection& db() { return *db_; }

  // Takes several statements in one string but no parameters. The assertion returns from this
  // helper alone, so the calling test goes on after a failure.
  void run(std::string_view sql) {
    const auto done = db().execute_batch(sql);
    ASSERT_TRUE(done.has_value()) << done.error().display() << "\n" << sql;
  }
  void insert(std::string_view sql, std::initializer_list<base::ToSql> params) {
    const auto done = db().execute(sql, params);
    ASSERT_TRUE(done.has_value()) << done.error().display() << "\n" << sql;
  }
  // Page state is not made here; whether the notebook has it depends on step 4 running after this
  // call.
  void add_notebook(std::string_view id) {
    insert("INSERT INTO notebooks VALUES(?1,'Notebook',1,NULL,NULL,'2026-01-01T00:00:00.000Z')", {id});
  }

  std::uint32_t version() {
    const auto read =
        db().query_row("PRAGMA user_version", {}, [](const base::Row& r) { return r.get<std::uint32_t>(0); });
    EXPECT_TRUE(read.has_value());
    return read.value_or(0);
  }
  // Takes an int so that a test can store -1, for which the unsigned version() has no value.
  void set_version(int v) { ASSERT_TRUE(db().pragma_update(std::nullopt, "user_version", v).has_value()); }
  // SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, so 0 means
  // that a transaction is still open.
  bool in_transaction() { return sqlite3_get_autocommit(db().handle()) == 0; }

  // Runs the steps in opening order up to and including `last`.
  void migrate_through(std::uint32_t last) {
    for (const Step& step : steps()) {
      if (step.version > last) break;
      const auto done = step.migrate(db());
      ASSERT_TRUE(done.has_value()) << step.name << ": " << done.error().code;
    }
  }

  // The CREATE text SQLite keeps for a table or index; none when it is absent.
  std::optional<std::string> ddl(std::string_view name) {
    auto found = db().query_row("SELECT sql FROM sqlite_master WHERE name=?1", base::Params(name),
                                [](const base::Row& r) { return r.get<std::string>(0); });
    if (!found) return std::nullopt;
    return *found;
  }

  // Each row of a query, its cells joined by "|".
  Texts rows(std::string_view sql, base::Params params = {}) {
    auto found = db().found(sql, std::move(params).values());
    EXPECT_TRUE(found.has_value()) << sql;
    Texts all;
    if (!found) return all;
    for (const auto& row : found->rows) {
      std::string line;
      for (const base::Value& cell : row) {
        // The bar goes in ahead of a later cell even when that cell is empty: status canceled with
        // empty data gives "canceled|".
        if (!line.empty()) line += '|';
        // Text cells appear as they are, other kinds in their debug form: an integer 0 reads
        // Integer(0) and cannot be taken for the text "0".
        if (const auto* text = std::get_if<base::Value::Text>(&cell.kind)) line += text->value;
        else line += cell.debug();
      }
      all.push_back(std::move(line));
    }
    return all;
  }

  // The whole schema and every row of the page-state tables, for before/after comparisons.
  Texts everything() {
    Texts all = rows("SELECT type,name,sql FROM sqlite_master ORDER BY name");
    for (std::string_view t : {"page_collections", "page_collection_heads", "page_review_state", "page_review_heads"})
      for (std::string& row : rows("SELECT * FROM " + std::string(t) + " ORDER BY rowid"))
        all.push_back(std::move(row));
    all.push_back(std::to_string(version()));
    return all;
  }

 private:
  void remove_files() {
    std::error_code ignored;
    // SQLite keeps the write-ahead log, its shared index and the rollback journal next to the
    // database under these endings, so they have to go with it.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(path_.string() + suffix, ignored);
  }

  std::filesystem::path path_;
  std::optional<base::Connection> db_;
};

// ---- schema, versions, guards ---------------------------------------------

TEST_F(TopicSchema, EachStepCreatesItsTablesAndIndexesAndRecordsItsVersion) {
  // The steps run one after another on the same database, so each starts at the version its
  // predecessor recorded. The foundation step starts at 4, as no step in the list records 5.
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    // Checked before the step, so an object made by an earlier step or by the version-2 schema
    // cannot pass as this step's work.
    for (const Object& object : step.objects) EXPECT_EQ(ddl(object.name), std::nullopt) << object.name;
    const auto done = step.migrate(db());
    ASSERT_TRUE(done.has_value()) << done.error().code;
    for (const Object& object : step.objects) EXPECT_EQ(ddl(object.name), object.sql) << object.name;
    EXPECT_EQ(version(), step.version);
    // With a transaction still open, the tables and the version would be visible on this
    // connection but could yet be lost.
    EXPECT_FALSE(in_transaction());
  }
  // foreign_key_check answers one row per broken reference, so an empty result is the wanted one.
  EXPECT_EQ(rows("PRAGMA foreign_key_check"), Texts{});
}

TEST_F(TopicSchema, AReachedVersionKeepsAGuardedStepFromRunning) {
  for (const Step& step : steps()) {
    // Step 4 runs at every opening; step 15 makes its tables whenever they
    // are missing, whatever the version.
    if (step.version == 4 || step.version == 15) continue;
    for (const std::uint32_t reached : {step.version, 16U}) {
      SCOPED_TRACE(std::string(step.name) + " at " + std::to_string(reached));
      // The version is set by hand without making the tables, so the step has to go by the number:
      // missing tables must not make a guarded step run.
      set_version(static_cast<int>(reached));
      const auto done = step.migrate(db());
      ASSERT_TRUE(done.has_value()) << done.error().code;
      for (const Object& object : step.objects) EXPECT_EQ(ddl(object.name), std::nullopt) << object.name;
      EXPECT_EQ(version(), reached);
    }
  }
}

TEST_F(TopicSchema, PagesRunsAtEveryVersionAndOnlyRaisesItToFour) {
  // The result is the larger of the stored version and 4: 3 becomes 4, while 9 stays 9. Lowering 9
  // to 4 would let later guarded steps run again on tables that are already there.
  const std::pair<int, std::uint32_t> cases[] = {{2, 4}, {3, 4}, {4, 4}, {9, 9}, {16, 16}};
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    // IF EXISTS is for the first round, when step 4 has not run yet. In later rounds the table and
    // index coming back show that the script ran, which the version alone cannot show from 4
    // upwards.
    run("DROP TABLE IF EXISTS page_extraction_attempts; DROP INDEX IF EXISTS page_jobs_status;");
    set_version(stored);
    const auto done = pages::migrate(db());
    ASSERT_TRUE(done.has_value()) << done.error().code;
    EXPECT_EQ(version(), expected);
    EXPECT_NE(ddl("page_extraction_attempts"), std::nullopt);
    EXPECT_NE(ddl("page_jobs_status"), std::nullopt);
    EXPECT_FALSE(in_transaction());
  }
}

TEST_F(TopicSchema, RunningEveryStepAgainChangesNothing) {
  // The notebook is added before the steps, so the first pass gives it page state. If the second
  // pass did so again, everything() would hold extra rows.
  add_notebook("n1");
  migrate_through(15);
  const Texts before = everything();
  migrate_through(15);
  EXPECT_EQ(everything(), before);
}

TEST_F(TopicSchema, MarkingStepMakesMissingTablesWhateverTheVersion) {
  // A store at 15 or above that lost its marking tables gets them back; the
  // version is not lowered, and a store that has them is left untouched.
  migrate_through(15);
  set_version(16);
  // Just the heads table is dropped; page_markings stays, so the step has to cope with one of its
  // two tables being there.
  run("DROP TABLE page_marking_heads");
  ASSERT_TRUE(marking::migrate(db()).has_value());
  EXPECT_EQ(version(), 16U);
  EXPECT_NE(ddl("page_marking_heads"), std::nullopt);
  EXPECT_FALSE(in_transaction());
  const Texts before = everything();
  ASSERT_TRUE(marking::migrate(db()).has_value());
  EXPECT_EQ(everything(), before);
}

TEST_F(TopicSchema, DocumentStepsCompleteAPartialSchema) {
  migrate_through(4);
  set_version(5);
  // math_items is there already. The foundation step completes the schema around it, unlike the
  // steps in the next test, which fail on a table they find.
  run("CREATE TABLE math_items(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
      "data TEXT NOT NULL)");
  ASSERT_TRUE(foundation::migrate(db()).has_value());
  EXPECT_EQ(version(), 6U);
  EXPECT_NE(ddl("math_view_state"), std::nullopt);
}

TEST_F(TopicSchema, AStepWhoseTableAlreadyExistsFailsAndKeepsNothing) {
  // Steps made of plain CREATE statements refuse a table that is already there;
  // the opening then discards the open transaction with the connection.
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {10, "sequence_view_state"}, {11, "integer_view_state"}, {12, "counting_view_state"},
      {13, "probability_runs"},    {14, "data_view_state"},
  };
  for (const auto& [number, existing] : cases) {
    SCOPED_TRACE(existing);
    const Step& step =
        *std::find_if(steps().begin(), steps().end(), [&](const Step& s) { return s.version == number; });
    // One below the step's own version, so the guard lets it run and the clash with the existing
    // table is what stops it.
    set_version(static_cast<int>(number - 1));
    run("CREATE TABLE " + std::string(existing) + "(x)");
    const auto done = step.migrate(db());
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, "storage_error");
    // The failed step leaves its transaction open, and this stands in for discarding the
    // connection. SQLite refuses ROLLBACK when no transaction is open, so run() also checks that
    // there was one.
    run("ROLLBACK");
    EXPECT_EQ(version(), number - 1);
    for (const Object& object : step.objects) {
      // The clashing table was made before the step began its transaction, so it is still there
      // after the rollback.
      if (object.name == existing) continue;
      EXPECT_EQ(ddl(object.name), std::nullopt) << object.name;
    }
    run("DROP TABLE " + std::string(existing));
  }
}

TEST_F(TopicSchema, ANegativeStoredVersionFailsEveryStep) {
  // The version is read as an unsigned number, which -1 does not fit, so each step fails with
  // storage_error instead of taking the file for a very old store.
  set_version(-1);
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    const auto done = step.migrate(db());
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, "storage_error");
    // No step leaves a transaction open here, so the loop needs no ROLLBACK between rounds, unlike
    // after a clash of tables.
    EXPECT_FALSE(in_transaction());
  }
  EXPECT_EQ(ddl("math_items"), std::nullopt);
  EXPECT_EQ(ddl("page_collections"), std::nullopt);  // step 4's script was rolled back
}

// ---- step 4: page state and extraction recovery ----------------------------

TEST_F(TopicSchema, EveryNotebookGainsItsFirstPageStateOnce) {
  add_notebook("n1");
  add_notebook("n2");
  ASSERT_TRUE(pages::migrate(db()).has_value());
  add_notebook("n3");  // written after the page tables existed, without page state
  ASSERT_TRUE(pages::migrate(db()).has_value());

  // UNION drops duplicates, so 6 means three collection ids and three state ids with none shared.
  // A second state for n1 would make it more, a reused id fewer.
  const Texts ids = rows("SELECT id FROM page_collections UNION SELECT id FROM page_review_state");
  ASSERT_EQ(ids.size(), 6U);  // six distinct new identities
  for (const std::string& id : ids) EXPECT_EQ(id.size(), 36U) << id;
  for (std::string_view notebook : {"n1", "n2", "n3"}) {
    SCOPED_TRACE(notebook);
    const std::string n(notebook);
    // The join gives a row just for a notebook that has both heads, so one row proves that both
    // were written.
    const Texts heads = rows(
        "SELECT c.collection_id,s.state_id FROM page_collection_heads c JOIN page_review_heads s USING(notebook_id) "
        "WHERE notebook_id=?1",
        base::Params(n));
    ASSERT_EQ(heads.size(), 1U);
    const std::string collection = heads[0].substr(0, heads[0].find('|'));
    const std::string state = heads[0].substr(heads[0].find('|') + 1);
    // The JSON is compared as text, so the order of its keys counts. The last cell is the ordinal,
    // which is 0 for this first state.
    EXPECT_EQ(rows("SELECT notebook_id,data,ordinal FROM page_collections WHERE id=?1", base::Params(collection)),
              Texts{n + R"(|{"id":")" + collection + R"(","notebookId":")" + n +
                    R"(","parentId":null,"entries":[]}|Integer(0))"});
    EXPECT_EQ(rows("SELECT notebook_id,data,ordinal FROM page_review_state WHERE id=?1", base::Params(state)),
              Texts{n + R"(|{"id":")" + state +
                    R"(","selectedPageId":null,"sourceMode":"writing","interpretationMode":"mathematics",)"
                    R"("passages":[]}|Integer(0))"});
  }
}

TEST_F(TopicSchema, ANotebookWithACollectionHeadIsLeftAlone) {
  add_notebook("n1");
  ASSERT_TRUE(pages::migrate(db()).has_value());
  // With the review head gone the notebook is half complete. That neither call below repairs it
  // shows that the collection head alone decides whether a notebook is given page state.
  run("DELETE FROM page_review_heads");
  ASSERT_TRUE(pages::initialize(db(), "n1").has_value());
  ASSERT_TRUE(pages::migrate(db()).has_value());
  EXPECT_EQ(rows("SELECT count(*) FROM page_collections"), Texts{"Integer(1)"});
  EXPECT_EQ(rows("SELECT count(*) FROM page_review_heads"), Texts{"Integer(0)"});
}

TEST_F(TopicSchema, UnfinishedExtractionWorkIsClosed) {
  add_notebook("n1");
  ASSERT_TRUE(pages::migrate(db()).has_value());
  insert("INSERT INTO source_pages VALUES('p1','n1','2026-01-01T00:00:00.000Z')", {});
  insert("INSERT INTO page_versions VALUES('v1','n1','p1','{}',1)", {});
  // Jobs go from pending or save-failed to interrupted; attempts go from pending to interrupted
  // but from queued to canceled. Finished states such as complete and empty stay. In a readable
  // record the status inside the JSON follows the column, and is added when it was not there, as
  // for a5; the other keys keep their order.
  struct Case {
    std::string_view table, id, status, data, status_after, data_after;
  };
  // An unreadable record is closed in its status column alone instead of
  // failing the step (and so every later opening).
  const Case cases[] = {
      {"page_extraction_jobs", "j1", "pending", R"({"id":"j1","status":"pending","n":1})", "interrupted",
       R"({"id":"j1","status":"interrupted","n":1})"},
      {"page_extraction_jobs", "j2", "save-failed", R"({"status":"save-failed"})", "interrupted",
       R"({"status":"interrupted"})"},
      {"page_extraction_jobs", "j3", "complete", R"({"status":"complete"})", "complete", R"({"status":"complete"})"},
      {"page_extraction_jobs", "j4", "pending", "{not json", "interrupted", "{not json"},
      {"page_extraction_jobs", "j5", "complete", "{not json", "complete", "{not json"},
      {"page_extraction_attempts", "a1", "pending", R"({"id":"a1","status":"pending","text":null})", "interrupted",
       R"({"id":"a1","status":"interrupted","text":null})"},
      {"page_extraction_attempts", "a2", "queued", R"({"status":"queued","z":[1]})", "canceled",
       R"({"status":"canceled","z":[1]})"},
      {"page_extraction_attempts", "a3", "empty", R"({"status":"empty"})", "empty", R"({"status":"empty"})"},
      {"page_extraction_attempts", "a4", "queued", "", "canceled", ""},
      {"page_extraction_attempts", "a5", "pending", R"({"kind":"x"})", "interrupted",
       R"({"kind":"x","status":"interrupted"})"},
  };
  // The jobs are listed ahead of the attempts because each attempt refers to job j3, which must be
  // stored first.
  for (const Case& c : cases) {
    if (c.table == "page_extraction_jobs")
      insert("INSERT INTO page_extraction_jobs VALUES(?1,'n1',?2,?3,1)", {c.id, c.status, c.data});
    else
      insert("INSERT INTO page_extraction_attempts VALUES(?1,'n1','j3','v1',?2,?3,1)", {c.id, c.status, c.data});
  }
  // 16 is above step 4's own version, and the work must be closed all the same, since a store that
  // is fully migrated can also be left with unfinished work.
  set_version(16);
  ASSERT_TRUE(pages::migrate(db()).has_value());
  EXPECT_EQ(version(), 16U);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(rows("SELECT status,data FROM " + std::string(c.table) + " WHERE id=?1", base::Params(c.id)),
              Texts{std::string(c.status_after) + "|" + std::string(c.data_after)});
  }
}

TEST_F(TopicSchema, AFailedPageStepKeepsNothing) {
  ASSERT_TRUE(pages::migrate(db()).has_value());
  // Set below 4, so that a version raised in spite of the failure would show.
  set_version(3);
  add_notebook("n1");
  add_notebook("n2");
  insert("INSERT INTO page_extraction_jobs VALUES('j1','n1','pending','{\"status\":\"pending\"}',1)", {});
  // Lets n1 through and refuses n2, so the step can fail after part of its work is done. ABORT
  // undoes just the failing statement; taking back the rest is up to the step's own rollback.
  run("CREATE TRIGGER refuse BEFORE INSERT ON page_review_state WHEN NEW.notebook_id='n2' "
      "BEGIN SELECT RAISE(ABORT,'refused'); END");
  const auto done = pages::migrate(db());
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, "storage_error");
  EXPECT_FALSE(in_transaction());
  // The 0 covers n1 as well, whose state may have been written before n2 was refused.
  EXPECT_EQ(rows("SELECT count(*) FROM page_collection_heads"), Texts{"Integer(0)"});
  EXPECT_EQ(rows("SELECT status FROM page_extraction_jobs"), Texts{"pending"});
  EXPECT_EQ(version(), 3U);
}

// ---- trial-run recovery ------------------------------------------------------

class TrialRecovery : public TopicSchema {
 protected:
  void SetUp() override {
    TopicSchema::SetUp();
    migrate_through(15);
    add_notebook("n1");
    add_notebook("n2");
  }
  void add_run(std::string_view id, std::string_view notebook, std::string_view data, std::string_view status) {
    // `status` fills the request's column, while the run's own status sits inside `data`, so a
    // test passes both and keeps them in step.
    insert("INSERT INTO requests(id,notebook_id,kind,status,metadata) VALUES(?1,?2,'probability',?3,NULL)",
           {id, notebook, status});
    insert("INSERT INTO probability_runs VALUES(?1,?2,?1,?3)", {id, notebook, data});
  }
  Texts runs() {
    // One line shows both halves, the run's JSON and its request's status, since the recovery has
    // to change them together.
    return rows("SELECT r.id,r.data,q.status FROM probability_runs r JOIN requests q ON q.id=r.id ORDER BY r.id");
  }
};

TEST_F(TrialRecovery, PendingRunsAndTheirRequestsBecomeInterrupted) {
  // 200 arrays inside each other: the text is well-formed JSON, and its depth alone makes it
  // unreadable.
  std::string deep = R"({"status":"pending","x":)" + std::string(200, '[') + std::string(200, ']') + "}";
  add_run("r1", "n1", R"({"version":1,"status":"pending","id":"r1","recipe":{"seed":"ab"}})", "pending");
  add_run("r2", "n2", R"({"status":"pending","terminalReason":"old"})", "pending");
  add_run("r3", "n1", R"({"status":"complete","result":{"endIndex":5}})", "complete");
  add_run("r4", "n1", "{unreadable", "pending");  // left alone: the opening's request sweep closes its request
  add_run("r5", "n1", deep, "pending");            // nested deeper than the reader accepts: left alone too
  ASSERT_TRUE(probability::recover(db()).has_value());
  EXPECT_FALSE(in_transaction());
  // r1 is written anew with its keys sorted, so version moves from first to last, and r2's old
  // reason is replaced. r3, r4 and r5 keep their text byte for byte. Step 4, by contrast, keeps
  // the key order of the records it closes.
  EXPECT_EQ(runs(), (Texts{
                        R"(r1|{"id":"r1","recipe":{"seed":"ab"},"status":"interrupted","terminalReason":"appStopped",)"
                        R"("version":1}|interrupted)",
                        R"(r2|{"status":"interrupted","terminalReason":"appStopped"}|interrupted)",
                        R"(r3|{"status":"complete","result":{"endIndex":5}}|complete)",
                        "r4|{unreadable|pending",
                        "r5|" + deep + "|pending",
                    }));
  // r4 and r5 are still pending, so the second pass meets them again and must leave them as they
  // are.
  const Texts after = runs();
  ASSERT_TRUE(probability::recover(db()).has_value());
  EXPECT_EQ(runs(), after);
}

TEST_F(TrialRecovery, AFailedRecoveryKeepsNoRewrittenRun) {
  add_run("r1", "n1", R"({"status":"pending"})", "pending");
  add_run("r2", "n1", R"({"status":"pending"})", "pending");
  // The refusal is tied to r2's request, so r1 may already have been rewritten when the failure
  // comes.
  run("CREATE TRIGGER refuse BEFORE UPDATE ON requests WHEN OLD.id='r2' BEGIN SELECT RAISE(ABORT,'refused'); END");
  const auto done = probability::recover(db());
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, "storage_error");
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(runs(), (Texts{R"(r1|{"status":"pending"}|pending)", R"(r2|{"status":"pending"}|pending)"}));
}

}  // namespace
}  // namespace lumaro::store
