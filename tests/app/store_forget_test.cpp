// Forgetting a notebook: the tables that belong to a notebook found from the
// schema (on a small schema of foreign-key chains, and on the store's own),
// the order they are emptied in, the refusals, and what forgetting leaves
// behind: other notebooks' rows, rows no notebook owns, SQLite's secure
// deletion as it was, an empty write-ahead log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/base/connection.hpp"
#include "app/model/view.hpp"
#include "app/store/forget.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::store::forget_test {
namespace {

using forget::Belonging;
using testing_support::add_page;

json::Value named(std::string_view id) {
  json::Value args = json::Value::object();
  args["notebookId"] = id;
  return args;
}

std::int64_t count(base::Connection& db, std::string_view sql, base::Params params = {}) {
  auto found = db.query_row(sql, params.list(), [](const base::Row& row) { return row.get<std::int64_t>(0); });
  EXPECT_TRUE(found.has_value()) << sql;
  return found ? *found : -1;
}

// A schema of chains: `owned` has the notebook column; `child` and
// `grandchild` hang one and two keys below it; `direct` points at notebooks
// itself; `several` has three keys of which only the last leads somewhere in
// the first pass (its second leads to `child`, found in that same pass);
// `untargeted`'s first key names no parent column; `loose` leads nowhere; and
// one table and column carry double quotes in their names.
constexpr std::string_view kChains =
    "PRAGMA foreign_keys=ON;"
    "CREATE TABLE notebooks(id TEXT PRIMARY KEY);"
    "CREATE TABLE owned(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id));"
    "CREATE TABLE child(id TEXT PRIMARY KEY,owned_id TEXT NOT NULL REFERENCES owned(id));"
    "CREATE TABLE grandchild(id TEXT PRIMARY KEY,child_id TEXT NOT NULL REFERENCES child(id));"
    "CREATE TABLE direct(book TEXT NOT NULL REFERENCES notebooks(id));"
    "CREATE TABLE loose(id TEXT PRIMARY KEY,up TEXT REFERENCES loose(id));"
    "CREATE TABLE several(a TEXT REFERENCES loose(id),b TEXT REFERENCES child(id),c TEXT REFERENCES owned(id));"
    "CREATE TABLE untargeted(p TEXT REFERENCES owned,q TEXT REFERENCES notebooks(id));"
    "CREATE TABLE \"odd \"\"name\"\"\"(\"the \"\"col\"\"\" TEXT REFERENCES owned(id));"
    "INSERT INTO notebooks VALUES('n1'),('n2');"
    "INSERT INTO owned VALUES('o1','n1'),('o2','n2');"
    "INSERT INTO child VALUES('c1','o1'),('c2','o2');"
    "INSERT INTO grandchild VALUES('g1','c1'),('g2','c2');"
    "INSERT INTO direct VALUES('n1'),('n2');"
    "INSERT INTO loose VALUES('l1',NULL),('l2','l1');"
    // n1's row of `several` points at n2's child through its second key: it
    // is n1's all the same, since its condition comes from the third.
    "INSERT INTO several VALUES('l1','c2','o1'),(NULL,'c2','o2');"
    "INSERT INTO untargeted VALUES('o1','n1'),('o2','n2');"
    "INSERT INTO \"odd \"\"name\"\"\" VALUES('o1'),('o2');";

constexpr std::string_view kOwned = "notebook_id=?1";
constexpr std::string_view kChild = "\"owned_id\" IN (SELECT \"id\" FROM \"owned\" WHERE notebook_id=?1)";

const std::vector<Belonging>& chain_belongings() {
  static const std::vector<Belonging> expected = {
      {"grandchild", "\"child_id\" IN (SELECT \"id\" FROM \"child\" WHERE " + std::string(kChild) + ")"},
      {"untargeted", "\"q\"=?1"},
      {"several", "\"c\" IN (SELECT \"id\" FROM \"owned\" WHERE notebook_id=?1)"},
      {"odd \"name\"", "\"the \"\"col\"\"\" IN (SELECT \"id\" FROM \"owned\" WHERE notebook_id=?1)"},
      {"direct", "\"book\"=?1"},
      {"child", std::string(kChild)},
      {"owned", std::string(kOwned)},
  };
  return expected;
}

class ForgetChains : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = base::Connection::open(dir_.path() / "chains.sqlite3");
    ASSERT_TRUE(opened.has_value());
    db_.emplace(std::move(*opened));
    ASSERT_TRUE(db_->execute_batch(kChains).has_value());
  }

  // Every table's rows, in a form a test compares whole.
  std::map<std::string, std::int64_t> rows() {
    std::map<std::string, std::int64_t> out;
    for (const char* table : {"notebooks", "owned", "child", "grandchild", "direct", "loose", "several",
                              "untargeted", "odd \"name\""})
      out[table] = count(*db_, "SELECT count(*) FROM " + forget::quoted_name(table));
    return out;
  }

  lumaro::testing::TempDir dir_;
  std::optional<base::Connection> db_;
};

TEST_F(ForgetChains, NamesAreQuotedWithTheirQuotesDoubled) {
  EXPECT_EQ(forget::quoted_name("plain"), "\"plain\"");
  EXPECT_EQ(forget::quoted_name("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(forget::quoted_name("\"; DROP TABLE notebooks; --"), "\"\"\"; DROP TABLE notebooks; --\"");
  EXPECT_EQ(forget::quoted_name(""), "\"\"");
}

TEST_F(ForgetChains, BelongingsFollowTheKeysBreadthFirstAndListTheFarthestFirst) {
  auto found = forget::belongings(*db_);
  ASSERT_TRUE(found.has_value()) << found.error().message;
  EXPECT_EQ(*found, chain_belongings());
}

TEST_F(ForgetChains, EmptyingTakesOneNotebookAndLeavesTheOtherAndTheUnownedRows) {
  auto found = forget::belongings(*db_);
  ASSERT_TRUE(found.has_value());
  const app::Status emptied = forget::empty(*db_, *found, "n1");
  ASSERT_TRUE(emptied.has_value()) << emptied.error().code << " " << emptied.error().message;

  const std::map<std::string, std::int64_t> expected = {
      {"notebooks", 1}, {"owned", 1},   {"child", 1},      {"grandchild", 1},  {"direct", 1},
      {"loose", 2},     {"several", 1}, {"untargeted", 1}, {"odd \"name\"", 1},
  };
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM grandchild WHERE id='g2'"), 1);
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM several WHERE c='o2'"), 1);
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM \"odd \"\"name\"\"\" WHERE \"the \"\"col\"\"\"='o2'"), 1);
  EXPECT_EQ(count(*db_, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
}

TEST_F(ForgetChains, AFailingDeleteLeavesEveryRow) {
  ASSERT_TRUE(
      db_->execute_batch("CREATE TRIGGER keep BEFORE DELETE ON child BEGIN SELECT RAISE(ABORT,'kept'); END;")
          .has_value());
  const auto before = rows();
  auto found = forget::belongings(*db_);
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(forget::empty(*db_, *found, "n1").has_value());
  EXPECT_EQ(rows(), before);
  // The transaction is over: the connection takes the next one.
  EXPECT_TRUE(db_->transaction().has_value());
}

// ---- on the store ----

class Forget : public testing_support::StoreFixture {
 protected:
  app::Result<json::Value> forget(std::string_view id) { return store().forget_notebook(named(id)); }

  // The notebook's rows of every table that belongs to notebooks, by table.
  std::map<std::string, std::int64_t> owned_rows(std::string_view id) {
    std::map<std::string, std::int64_t> out;
    auto found = forget::belongings(db());
    EXPECT_TRUE(found.has_value());
    if (!found) return out;
    for (const Belonging& b : *found)
      out[b.table] = count(db(), "SELECT count(*) FROM " + forget::quoted_name(b.table) + " WHERE " + b.condition, id);
    out["notebooks"] = count(db(), "SELECT count(*) FROM notebooks WHERE id=?1", id);
    return out;
  }
  std::map<std::string, std::int64_t> all_rows() {
    std::map<std::string, std::int64_t> out;
    auto found = forget::belongings(db());
    EXPECT_TRUE(found.has_value());
    if (!found) return out;
    for (const Belonging& b : *found) out[b.table] = count(db(), "SELECT count(*) FROM " + forget::quoted_name(b.table));
    out["notebooks"] = count(db(), "SELECT count(*) FROM notebooks");
    return out;
  }
  void job(std::string_view notebook, std::string_view id, std::string_view status) {
    run("INSERT INTO page_extraction_jobs(id,notebook_id,status,data,ordinal) VALUES(?1,?2,?3,'{}',1)",
        {id, notebook, status});
  }
  std::filesystem::path log_file() { return store().path().string() + "-wal"; }
};

TEST_F(Forget, TheStoreSchemaHasSixTablesReachedThroughKeysEmptiedFirst) {
  auto found = forget::belongings(db());
  ASSERT_TRUE(found.has_value()) << found.error().message;
  const std::vector<std::string> first = {"tutor_contexts",      "page_reading_heads", "page_import_chunks",
                                          "page_derivatives",    "message_metadata",   "math_results"};
  ASSERT_GT(found->size(), first.size());
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < found->size(); ++i) {
    const Belonging& b = (*found)[i];
    if (i < first.size()) {
      EXPECT_EQ(b.table, first[i]);
      EXPECT_NE(b.condition.find(" IN (SELECT "), std::string::npos) << b.table;
      EXPECT_NE(b.condition.find("WHERE notebook_id=?1)"), std::string::npos) << b.table << ": " << b.condition;
    } else {
      EXPECT_EQ(b.condition, "notebook_id=?1") << b.table;
      rest.push_back(b.table);
    }
  }
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
  // No table of the store is left out.
  EXPECT_EQ(static_cast<std::int64_t>(found->size()),
            count(db(), "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                        "AND name<>'notebooks'"));
}

TEST_F(Forget, ANotebookGoesWithItsPagesAndTheOtherStays) {
  const std::string gone = create("Gone");
  const std::string kept = create("Kept");
  add_page(store(), gone, 1);
  add_page(store(), gone, 2);
  add_page(store(), kept, 3);
  job(gone, "job-done", "complete");
  job(gone, "job-canceled", "canceled");
  job(kept, "job-kept", "pending");
  const auto kept_before = owned_rows(kept);
  const auto gone_before = owned_rows(gone);
  EXPECT_GT(gone_before.at("page_versions"), 0);
  EXPECT_GT(gone_before.at("page_derivatives"), 0);
  EXPECT_EQ(gone_before.at("page_extraction_jobs"), 2);

  auto answer = forget(gone);
  ASSERT_TRUE(answer.has_value()) << answer.error().code << " " << answer.error().message;
  EXPECT_TRUE(json::equal(*answer, json::Value::object({{"deleted", gone}})));

  // Everything left is the other notebook's: even the rows of the tables
  // reached only through keys, counted without their conditions.
  EXPECT_EQ(all_rows(), kept_before);
  EXPECT_EQ(count(db(), "SELECT count(*) FROM pragma_foreign_key_check"), 0);

  auto again = forget(gone);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, "not_found");
  EXPECT_EQ(again.error().message, "This notebook is unavailable.");
  auto view = store().view(kept, std::nullopt, std::nullopt);
  EXPECT_TRUE(view.has_value());
}

TEST_F(Forget, AJobThatMayStillSaveHoldsTheNotebookOtherJobsGoWithIt) {
  struct Case {
    std::string_view status;
    bool refused;
  };
  for (const Case& c : {Case{"pending", true}, Case{"save-failed", true}, Case{"complete", false},
                        Case{"interrupted", false}, Case{"canceled", false}, Case{"failed", false}}) {
    SCOPED_TRACE(c.status);
    const std::string id = create();
    job(id, "job-" + id, c.status);
    auto answer = forget(id);
    EXPECT_EQ(!answer.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(answer.error().code, "page_busy");
      EXPECT_EQ(answer.error().message, "This page is being read.");
      EXPECT_EQ(count(db(), "SELECT count(*) FROM notebooks WHERE id=?1", id), 1);
    }
    EXPECT_EQ(count(db(), "SELECT count(*) FROM page_extraction_jobs WHERE notebook_id=?1", id), c.refused ? 1 : 0);
  }
}

TEST_F(Forget, RefusalsOfTheArguments) {
  for (const json::Value& args : {json::Value::object(), json::Value::object({{"notebookId", 7}}), json::Value()}) {
    auto answer = store().forget_notebook(args);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().code, "invalid_request");
    EXPECT_EQ(answer.error().message, "Missing notebookId.");
  }
  auto missing = forget("nowhere");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "not_found");
}

TEST_F(Forget, SecureDeletionIsPutBackAndTheLogCutEvenWhenTheDeleteFails) {
  // FAST is SQLite's third mode (2), which a number cannot set.
  const std::pair<std::string_view, std::int64_t> modes[] = {{"0", 0}, {"FAST", 2}, {"1", 1}};
  for (const auto& [set, before] : modes) {
    SCOPED_TRACE(set);
    ASSERT_TRUE(db().execute_batch("PRAGMA secure_delete=" + std::string(set)).has_value());
    ASSERT_EQ(count(db(), "PRAGMA secure_delete"), before);
    const std::string id = create();
    add_page(store(), id, 7);
    ASSERT_GT(std::filesystem::file_size(log_file()), 0U);
    ASSERT_TRUE(forget(id).has_value());
    EXPECT_EQ(count(db(), "PRAGMA secure_delete"), before);
    EXPECT_EQ(std::filesystem::file_size(log_file()), 0U);
  }

  // A delete that fails: nothing goes, and secure deletion is put back all the same.
  ASSERT_TRUE(db().execute_batch("PRAGMA secure_delete=0").has_value());
  const std::string id = create();
  add_page(store(), id, 8);
  run("CREATE TEMP TRIGGER keep BEFORE DELETE ON page_versions BEGIN SELECT RAISE(ABORT,'kept'); END");
  const auto before = all_rows();
  auto failed = forget(id);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(all_rows(), before);
  EXPECT_EQ(count(db(), "PRAGMA secure_delete"), 0);
}

}  // namespace
}  // namespace lumaro::store::forget_test
