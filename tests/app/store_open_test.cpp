#include "app/store/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "app/base/connection.hpp"
#include "app/base/folders.hpp"
#include "app/marker/scratch.hpp"
#include "app/model/tutor.hpp"
#include "app/model/view.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/pages/marking.hpp"
#include "app/store/pages/pages.hpp"
#include "app/store/requests/guides.hpp"
#include "app/store/schema.hpp"
#include "core/json/record.hpp"
#include "tests/support/disk_faults.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store {
namespace {

using testing::TempDir;

// Every table a store at the current version holds, by the step that makes it.
const std::set<std::string> kAllTables = {
    // version 2
    "notebooks", "strokes", "sources", "candidates", "mathematics", "messages", "commands", "drafts", "requests",
    // version 3
    "draft_versions", "current_drafts", "question_draft_versions", "current_questions", "math_input_origins",
    "notebook_actions", "editing_heads", "math_results", "paper_extents", "tutor_contexts", "message_metadata",
    // version 4
    "image_assets", "source_pages", "page_versions", "page_derivatives", "page_collections", "page_collection_heads",
    "page_reading_versions", "page_reading_heads", "page_review_state", "page_review_heads", "page_imports",
    "page_import_chunks", "page_extraction_jobs", "page_extraction_attempts",
    // version 5
    "guide_attempts", "guide_positions", "question_contexts", "guide_message_contexts",
    // version 6
    "math_documents", "math_document_heads", "math_items", "math_contexts", "math_steps", "math_evidence",
    "math_review_batches", "math_view_state",
    // version 7
    "logic_proof_versions", "logic_checks", "logic_models", "logic_view_state",
    // version 8
    "algebra_scope_versions", "algebra_system_versions", "algebra_view_state",
    // versions 9 to 13
    "geometry_constructions", "geometry_view_state", "sequence_contexts", "sequence_view_state", "integer_contexts",
    "integer_view_state", "counting_contexts", "counting_view_state", "probability_contexts",
    "probability_view_state", "probability_runs",
    // version 14
    "data_assets", "data_asset_chunks", "data_imports", "data_versions", "data_chunks", "data_contexts",
    "data_source_dependencies", "data_view_state",
    // version 15
    "page_markings", "page_marking_heads",
    // made whenever it is missing
    "data_usage",
};

const std::set<std::string> kIndexesAtLeast = {
    "sources_book", "math_book", "messages_book", "candidates_source", "requests_source", "requests_status",
    "draft_versions_book", "question_versions_book", "actions_book", "page_versions_book", "page_readings_book",
    "page_jobs_status", "page_attempts_version",
};

base::Connection raw(const std::filesystem::path& file) { return *base::Connection::open(file); }

std::set<std::string> names_of(base::Connection& db, const char* type) {
  auto statement = db.prepare("SELECT name FROM sqlite_master WHERE type=?1 AND name NOT LIKE 'sqlite_%'");
  auto names = statement->query_map({type}, [](const base::Row& row) { return row.get<std::string>(0); });
  std::set<std::string> out;
  for (auto& n : *names) out.insert(*n);
  return out;
}

std::int64_t scalar(base::Connection& db, const char* sql) {
  return *db.query_row(sql, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
}
std::string text(base::Connection& db, const char* sql) {
  return *db.query_row(sql, {}, [](const base::Row& row) { return row.get<std::string>(0); });
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(StoreOpen, NewFolderGetsTheWholeSchemaOwnerOnly) {
  TempDir dir;
  const auto folder = dir / "account/data";
  auto store = Store::open_in(folder);
  ASSERT_TRUE(store.has_value()) << store.error().code << ": " << store.error().message;
  base::Connection& db = store->connection();
  EXPECT_EQ(scalar(db, "PRAGMA user_version"), 16);
  EXPECT_EQ(text(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(scalar(db, "PRAGMA synchronous"), 2);
  EXPECT_EQ(names_of(db, "table"), kAllTables);
  const auto indexes = names_of(db, "index");
  for (const auto& index : kIndexesAtLeast) EXPECT_TRUE(indexes.contains(index)) << index;
  EXPECT_EQ(text(db, "SELECT dflt_value FROM pragma_table_info('notebooks') WHERE name='notation'"), "'pt'");
  EXPECT_EQ(scalar(db, "SELECT count(*) FROM notebooks"), 0);

  EXPECT_EQ(mode_of(folder), 0700U);
  EXPECT_EQ(mode_of(dir / "account"), 0700U);
  EXPECT_EQ(mode_of(folder / "notebook.lock"), 0600U);
  EXPECT_EQ(mode_of(folder / "notebooks.sqlite3"), 0600U);
  EXPECT_EQ(mode_of(folder / "notebooks.sqlite3-wal"), 0600U);
}

// A new store is answered only once its folder holds its name on the disk: a
// store whose name a power cut could take back is not opened, and leaves no
// file behind for the next opening to find.
TEST(StoreOpen, ANewStoreWhoseFolderCannotBeFlushedIsNotOpened) {
  TempDir dir;
  const auto folder = dir / "data";
  ASSERT_FALSE(base::private_folder(folder));
  {
    lumaro::testing::FolderFlushes flushes;
    flushes.fail(folder, EIO);
    auto store = Store::open_in(folder);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().code, "storage_unwritable");
    EXPECT_EQ(store.error().message, "The notebook store cannot currently be written.");
    EXPECT_FALSE(std::filesystem::exists(folder / "notebooks.sqlite3"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".notebooks.sqlite3.new"));
    EXPECT_TRUE(flushes.flushed_with(folder, "notebooks.sqlite3"));
    // A throw-away store outlives no run and is never flushed.
    flushes.fail(dir / "scratch", EIO);
    auto scratch = Store::open_in(dir / "scratch", Durability::ThrowAway);
    EXPECT_TRUE(scratch.has_value()) << scratch.error().code;
  }
  auto store = Store::open_in(folder);
  ASSERT_TRUE(store.has_value()) << store.error().code << ": " << store.error().message;
  EXPECT_EQ(scalar(store->connection(), "PRAGMA user_version"), 16);
}

// The write-ahead log stays beside the store once it is closed, so that the
// next opening makes no file whose name SQLite alone would flush (and not
// look whether it could); an opening flushes the folder once the log is
// there, and a folder that cannot be flushed keeps the store from opening.
TEST(StoreOpen, TheLogOutlivesTheStoreAndItsNameIsFlushedBeforeAnyWrite) {
  TempDir dir;
  const auto folder = dir / "data";
  {
    auto store = Store::open_in(folder);
    ASSERT_TRUE(store.has_value()) << store.error().code;
    ASSERT_TRUE(store->apply_full("create_notebook", {{"commandId", "c1"}, {"title", "Frações"}}));
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "notebooks.sqlite3-wal"));
  // As an earlier version of the program left it.
  std::filesystem::remove(folder / "notebooks.sqlite3-wal");
  std::filesystem::remove(folder / "notebooks.sqlite3-shm");
  {
    lumaro::testing::FolderFlushes flushes;
    flushes.fail(folder, EIO);
    auto store = Store::open_in(folder);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().code, "storage_unwritable");
    EXPECT_EQ(store.error().message, "The notebook store cannot currently be written.");
    EXPECT_TRUE(flushes.flushed_with(folder, "notebooks.sqlite3-wal"));
  }
  lumaro::testing::FolderFlushes flushes;
  auto store = Store::open_in(folder);
  ASSERT_TRUE(store.has_value()) << store.error().code;
  EXPECT_TRUE(flushes.flushed_with(folder, "notebooks.sqlite3-wal"));
  const auto listed = store->list();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 1U);
}

// The schema and every row of a database, as text: two databases with the
// same dump hold the same records.
std::string dump(base::Connection& db) {
  std::string out;
  std::vector<std::string> tables;
  {
    auto statement = db.prepare("SELECT type,name,tbl_name,coalesce(sql,'') FROM sqlite_master ORDER BY type,name");
    auto rows = statement->query_map({}, [](const base::Row& row) -> base::Result<std::string> {
      return *row.get<std::string>(0) + "|" + *row.get<std::string>(1) + "|" + *row.get<std::string>(2) + "|" +
             *row.get<std::string>(3);
    });
    for (auto& row : *rows) out += *row + "\n";
  }
  for (const std::string& name : names_of(db, "table")) tables.push_back(name);
  for (const std::string& table : tables) {
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      out += table + ": unreadable\n";
      continue;
    }
    out += table + ":\n";
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const unsigned char* value = sqlite3_column_text(statement, c);
        out += value != nullptr ? reinterpret_cast<const char*>(value) : "NULL";
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(statement);
  }
  for (const char* pragma : {"PRAGMA user_version", "PRAGMA application_id", "PRAGMA page_size", "PRAGMA auto_vacuum"})
    out += std::string(pragma) + "=" + std::to_string(scalar(db, pragma)) + "\n";
  return out;
}

// Throw-away stores after the first start as a copy of what it was brought
// to; each must hold exactly what running every schema step makes, and be a
// database of its own that takes writes, through a journal in memory under a
// lock its connection keeps.
TEST(StoreOpen, ThrowAwayStoresStartAsTheSchemaMakesThem) {
  TempDir dir;
  std::string made;
  {
    auto kept = Store::open_in(dir / "kept");
    ASSERT_TRUE(kept.has_value()) << kept.error().code;
    made = dump(kept->connection());
  }
  ASSERT_NE(made.find("page_markings"), std::string::npos);
  for (const char* name : {"first", "second", "third"}) {
    auto store = Store::open_in(dir / name, Durability::ThrowAway);
    ASSERT_TRUE(store.has_value()) << name << ": " << store.error().code;
    base::Connection& db = store->connection();
    EXPECT_EQ(dump(db), made) << name;
    EXPECT_EQ(text(db, "PRAGMA journal_mode"), "memory") << name;
    EXPECT_EQ(text(db, "PRAGMA locking_mode"), "exclusive") << name;
    EXPECT_EQ(text(db, "PRAGMA integrity_check"), "ok") << name;
    EXPECT_EQ(scalar(db, "PRAGMA foreign_keys"), 1) << name;
    EXPECT_EQ(scalar(db, "PRAGMA synchronous"), 0) << name;
    EXPECT_EQ(mode_of(dir / name / "notebooks.sqlite3"), 0600U) << name;
    ASSERT_TRUE(db.execute_batch("CREATE TABLE own(x); INSERT INTO own VALUES(1);").has_value()) << name;
  }
  // What one store wrote is its own: the next fresh one starts clean, and a
  // store reopened keeps what it wrote.
  {
    auto fourth = Store::open_in(dir / "fourth", Durability::ThrowAway);
    ASSERT_TRUE(fourth.has_value());
    EXPECT_EQ(dump(fourth->connection()), made);
  }
  auto again = Store::open_in(dir / "second", Durability::ThrowAway);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(scalar(again->connection(), "SELECT x FROM own"), 1);
}

// The image this build made for scratch stores to start from is a sound
// database holding exactly what the schema steps make of an empty folder.
TEST(StoreOpen, TheBuiltScratchImageIsWhatTheSchemaMakes) {
  TempDir dir;
  std::string made;
  {
    auto kept = Store::open_in(dir / "kept");
    ASSERT_TRUE(kept.has_value()) << kept.error().code;
    made = dump(kept->connection());
  }
  const std::string_view image = service::marker::fresh_scratch_image();
  const std::filesystem::path file = dir / "image.sqlite3";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(out.good());
  }
  auto opened = base::Connection::open(file);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(text(*opened, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(dump(*opened), made);
}

TEST(StoreOpen, OneStorePerFolderUntilClosed) {
  TempDir dir;
  std::optional<Store> first;
  first.emplace(*Store::open_in(dir.path()));
  auto second = Store::open_in(dir.path());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().code, "already_running");
  EXPECT_EQ(second.error().message, "Lumaro is already using this notebook store.");
  EXPECT_EQ(scalar(first->connection(), "PRAGMA user_version"), 16);
  first.reset();
  EXPECT_TRUE(Store::open_in(dir.path()).has_value());
}

// Builds a store as an older version of the program left it: the version-2
// schema, then each later step up to `version`.
void build_version(const std::filesystem::path& file, std::uint32_t version) {
  base::Connection db = raw(file);
  ASSERT_TRUE(db.execute_batch("PRAGMA foreign_keys=ON;").has_value());
  if (version == 1) {
    std::string core(kVersion2Schema);
    core = core.substr(0, core.find("CREATE INDEX"));  // the tables without the version-2 indexes
    ASSERT_TRUE(db.execute_batch(core + "PRAGMA user_version=1; COMMIT;").has_value());
    return;
  }
  ASSERT_TRUE(db.execute_batch(kVersion2Schema).has_value());
  ASSERT_TRUE(db.execute_batch(kRequestIndexes).has_value());
  ASSERT_TRUE(db.execute("INSERT INTO notebooks(id,title,revision,updated_at) VALUES('n1','Old',1,'2020-01-01T00:00:00.000Z')").has_value());
  if (version >= 3) {
    ASSERT_TRUE(v3::migrate(db).has_value());
  }
  using Step = app::Status (*)(base::Connection&);
  const std::pair<std::uint32_t, Step> steps[] = {
      {4, pages::migrate},         {5, guides::migrate},    {6, foundation::migrate}, {7, logic::migrate},
      {8, connected::migrate},     {9, geometry::migrate},  {10, sequences::migrate}, {11, integers::migrate},
      {12, counting::migrate},     {13, probability::migrate}, {14, data::migrate},  {15, marking::migrate},
  };
  for (const auto& [v, step] : steps) {
    if (v > version) break;
    auto done = step(db);
    ASSERT_TRUE(done.has_value()) << v << ": " << done.error().message;
  }
  EXPECT_EQ(scalar(db, "PRAGMA user_version"), version);
}

TEST(StoreOpen, EveryEarlierVersionIsBroughtToTheCurrentOne) {
  for (std::uint32_t version = 1; version <= 15; ++version) {
    TempDir dir;
    build_version(dir / "notebooks.sqlite3", version);
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value()) << "version " << version << ": " << store.error().message;
    EXPECT_EQ(scalar(store->connection(), "PRAGMA user_version"), 16) << version;
    EXPECT_EQ(names_of(store->connection(), "table"), kAllTables) << version;
    if (version >= 2) {
      EXPECT_EQ(text(store->connection(), "SELECT notation FROM notebooks WHERE id='n1'"), "pt") << version;
    } else {
      EXPECT_FALSE(names_of(store->connection(), "index").contains("sources_book"));
    }
  }
}

// A store the previous version left is brought up to date by the writes of
// its opening: on a full disk it says that room is needed for that (neither
// the generic failure nor the words of a store that cannot be written), and
// once there is room it opens up to date with its notebook.
TEST(StoreOpen, AnOlderStoreOnAFullDiskSaysRoomIsNeededToBringItUpToDate) {
  TempDir dir;
  build_version(dir / "notebooks.sqlite3", kSchemaVersion - 1);
  {
    const testing::DiskFaults full(dir.path(), SQLITE_FULL);
    auto store = Store::open_in(dir.path());
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().code, "storage_needs_room");
    EXPECT_EQ(store.error().message,
              "There is no room on the disk to bring your notebooks up to date. Free some space on the disk, then try "
              "again.");
  }
  auto store = Store::open_in(dir.path());
  ASSERT_TRUE(store.has_value()) << store.error().message;
  EXPECT_FALSE(store->wants_room());
  EXPECT_EQ(scalar(store->connection(), "PRAGMA user_version"), static_cast<std::int64_t>(kSchemaVersion));
  EXPECT_EQ(text(store->connection(), "SELECT title FROM notebooks WHERE id='n1'"), "Old");
}

TEST(StoreOpen, RefusesStoresItCannotUse) {
  struct Case {
    const char* name;
    void (*prepare)(const std::filesystem::path& file);
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"newer", [](const auto& f) { ASSERT_TRUE(raw(f).execute_batch("PRAGMA user_version=17;").has_value()); },
       "newer_schema", "This notebook store requires a newer Lumaro version."},
      {"not a database",
       [](const auto& f) {
         std::FILE* out = std::fopen(f.c_str(), "wb");
         std::fputs("this is not a database, only some text that is long enough to be a header.....", out);
         std::fclose(out);
       },
       "storage_corrupt", nullptr},
      {"missing drafts",
       [](const auto& f) {
         base::Connection db = raw(f);
         ASSERT_TRUE(db.execute_batch(kVersion2Schema).has_value());
         ASSERT_TRUE(db.execute_batch("DROP TABLE drafts; PRAGMA user_version=5;").has_value());
       },
       "storage_corrupt", "The notebook database is missing required records."},
      {"negative version", [](const auto& f) { ASSERT_TRUE(raw(f).execute_batch("PRAGMA user_version=-3;").has_value()); },
       "storage_error", "The notebook storage operation could not be completed."},
      {"version 0 with a core table already there",
       [](const auto& f) { ASSERT_TRUE(raw(f).execute_batch("CREATE TABLE notebooks(x);").has_value()); },
       "storage_error", nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.prepare(dir / "notebooks.sqlite3");
    auto store = Store::open_in(dir.path());
    ASSERT_FALSE(store.has_value()) << c.name;
    EXPECT_EQ(store.error().code, c.code) << c.name;
    if (c.message != nullptr) {
      EXPECT_EQ(store.error().message, c.message) << c.name;
    }
    // Nothing stays open: the folder can be opened again at once (and fails the same way).
    auto again = Store::open_in(dir.path());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().code, c.code) << c.name;
  }
}

TEST(StoreOpen, UnfinishedWorkComesBackInterrupted) {
  TempDir dir;
  {
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    base::Connection& db = store->connection();
    ASSERT_TRUE(db.execute("INSERT INTO notebooks(id,title,revision,updated_at) VALUES('n','N',1,'t')").has_value());
    const auto message = [](const char* id, const char* status) {
      return json::to_text(model::TutorMessage{.id = id, .role = "tutor", .text = "…", .status = status});
    };
    const std::tuple<const char*, std::string> rows[] = {
        {"m1", message("m1", "streaming")},
        {"m2", message("m2", "pending")},
        {"m3", message("m3", "complete")},
        {"m4", R"({"id":"m4","status":"pending","role":"user","text":"why?","guideId":7})"},  // JSON, not a message
        {"m5", "not json at all"},                                                  // its request is not pending
        {"m6", "not json either"},                                                  // its request is pending
    };
    int ordinal = 0;
    for (const auto& [id, data] : rows)
      ASSERT_TRUE(db.execute("INSERT INTO messages(id,notebook_id,request_id,data,ordinal) VALUES(?1,'n',?2,?3,?4)",
                             {id, std::string(id) == "m6" ? "r1" : "r", data, ++ordinal})
                      .has_value());
    ASSERT_TRUE(db.execute("INSERT INTO requests(id,notebook_id,kind,status) VALUES('r1','n','tutor','pending'),"
                           "('r2','n','recognition','complete')")
                    .has_value());
  }
  auto store = Store::open_in(dir.path());
  ASSERT_TRUE(store.has_value()) << store.error().message;
  base::Connection& db = store->connection();
  const auto data = [&](const char* id) {
    return *db.query_row("SELECT data FROM messages WHERE id=?1", {id}, [](const base::Row& r) { return r.get<std::string>(0); });
  };
  for (const char* id : {"m1", "m2"}) {
    auto m = json::from_text<model::TutorMessage>(data(id));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->status, "interrupted");
    EXPECT_EQ(m->terminal_reason, "app_stopped");
  }
  EXPECT_EQ(json::from_text<model::TutorMessage>(data("m3"))->status, "complete");
  // Unreadable pending messages end like the others, rebuilt from their rows
  // with what of their role and text still reads.
  const model::TutorMessage m4{.id = "m4", .role = "user", .text = "why?", .status = "interrupted",
                               .request_id = "r", .terminal_reason = "app_stopped"};
  EXPECT_EQ(json::from_text<model::TutorMessage>(data("m4")), m4) << data("m4");
  const model::TutorMessage m6{.id = "m6", .role = "tutor", .text = "", .status = "interrupted",
                               .request_id = "r1", .terminal_reason = "app_stopped"};
  EXPECT_EQ(json::from_text<model::TutorMessage>(data("m6")), m6) << data("m6");
  EXPECT_EQ(data("m5"), "not json at all");
  EXPECT_EQ(text(db, "SELECT status FROM requests WHERE id='r1'"), "interrupted");
  EXPECT_EQ(text(db, "SELECT status FROM requests WHERE id='r2'"), "complete");
}

// A pending tutor message whose stored text no longer reads kept its notebook
// from opening ("invalid_data" for good); the opening now ends it.
TEST(StoreOpen, UnreadablePendingMessageNoLongerKeepsItsNotebookClosed) {
  TempDir dir;
  std::string notebook;
  {
    auto store = Store::open_in(dir.path());
    ASSERT_TRUE(store.has_value());
    json::Value args = json::Value::object();
    args["commandId"] = "c1";
    args["title"] = "Limits";
    auto created = store->apply_full("create_notebook", args);
    ASSERT_TRUE(created.has_value()) << created.error().message;
    notebook = (*created)["notebook"]["id"].get<std::string>();
    base::Connection& db = store->connection();
    ASSERT_TRUE(db.execute("INSERT INTO requests(id,notebook_id,kind,status) VALUES('r1',?1,'tutor','pending')",
                           {notebook})
                    .has_value());
    ASSERT_TRUE(db.execute("INSERT INTO messages(id,notebook_id,request_id,data,ordinal) "
                           "VALUES('m1',?1,'r1','{\"id\":\"m1\",\"status\":\"streaming\",\"text\":7}',1)",
                           {notebook})
                    .has_value());
  }
  auto store = Store::open_in(dir.path());
  ASSERT_TRUE(store.has_value()) << store.error().message;
  auto view = store->view(notebook, std::nullopt, std::nullopt);
  ASSERT_TRUE(view.has_value()) << view.error().code << ": " << view.error().message;
  ASSERT_EQ(view->messages.size(), 1u);
  EXPECT_EQ(view->messages[0].status, "interrupted");
  EXPECT_EQ(view->messages[0].terminal_reason, "app_stopped");
}

}  // namespace
}  // namespace lumaro::store
