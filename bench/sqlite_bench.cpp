// The database layer's cost over raw sqlite3 calls: the same statements run
// through base::Connection (prepared once, bound per row, cached) and through
// hand-written sqlite3_bind/step/reset calls. Inserts run N rows inside one
// transaction, in memory (where SQLite is fastest, so the layer's share is the
// largest) and in a WAL file with synchronous=FULL as the store opens it.
// Point reads fetch one row by key through query_row. Compare the
// items_per_second columns of each Layer/Raw pair.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "bench/support/main.hpp"
#include "core/support/result.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Serves both as the number of rows per insert transaction and as the modulus for the read keys,
// so ids run from 0 to 9999 and a key reduced by it always names a stored row.
constexpr std::int64_t kRows = 10000;
// An INTEGER PRIMARY KEY is SQLite's own rowid, so a read by id is a single search of the table's
// tree with no separate index.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, notebook_id TEXT NOT NULL, score REAL, data TEXT)";
// Parameters are numbered from 1, matching the raw bind calls, while result columns are read from
// 0.
constexpr const char* kInsert = "INSERT INTO t(id, notebook_id, score, data) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kSelect = "SELECT notebook_id, score, data FROM t WHERE id = ?1";

using TempFolder = testing::TempDir;

// Row contents shaped like the store's: a 36-character identifier and a
// compact JSON record of about 80 bytes.
struct Data {
  // Parallel to `records`: element i of both belongs to the row with id i.
  std::vector<std::string> ids;
  std::vector<std::string> records;
  Data() {
    for (std::int64_t i = 0; i < kRows; ++i) {
      // The prefix has 24 characters and the number always 12 digits, so every id is 36 long: row
      // 7 ends in 100000000007.
      std::string id = "3f2b8c1e-0d4a-4e6b-9f7a-" + std::to_string(100000000000 + i);
      records.push_back(R"({"kind":"stroke","id":")" + id + R"(","width":2.5,"tool":"pen","n":)" + std::to_string(i) +
                        "}");
      // Moved only after the record has been built from it.
      ids.push_back(std::move(id));
    }
  }
};

const Data& data() {
  // Built on the first call, which the insert benchmarks make before their timed loop. The strings
  // then live, unchanged, until the program ends.
  static const Data d;
  return d;
}

std::string database(const TempFolder& folder, bool in_file) {
  // Each connection to ":memory:" gets a private database of its own, so runs share no rows.
  return in_file ? (folder.path() / "bench.sqlite3").string() : ":memory:";
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void configure(base::Connection& c, bool in_file) {
  // With WAL and synchronous=FULL, each commit syncs the log to disk, so the file runs include
  // that cost.
  if (in_file) check(c.execute_batch("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;").has_value(), "pragmas");
  check(c.execute_batch(kSchema).has_value(), "schema");
}

void configure(sqlite3* db, bool in_file) {
  if (in_file) sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  check(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK, "schema");
}

// --- Inserts --------------------------------------------------------------------

void BM_InsertLayer(benchmark::State& state) {
  const bool in_file = state.range(0) != 0;
  // Declared before the connection and so destroyed after it: the folder outlives the open
  // database file.
  TempFolder folder;
  auto c = base::Connection::open(database(folder, in_file));
  check(c.has_value(), "open");
  configure(*c, in_file);
  // Prepared outside the loop, so parsing the SQL is not part of the timing.
  auto insert = c->prepare(kInsert);
  check(insert.has_value(), "prepare");
  const Data& d = data();

  for (auto _ : state) {
    state.PauseTiming();
    // Every iteration inserts the same ids, so rows left from the previous one would break the
    // primary key. Clearing them is kept off the clock.
    check(c->execute_batch("DELETE FROM t").has_value(), "delete");
    state.ResumeTiming();
    // Beginning and committing are timed, spread over 10000 rows.
    auto transaction = c->transaction();
    check(transaction.has_value(), "begin");
    for (std::int64_t i = 0; i < kRows; ++i) {
      const auto n = static_cast<std::size_t>(i);
      auto done = insert->query({i, d.ids[n], static_cast<double>(i) * 0.5, d.records[n]});
      check(done.has_value(), "insert");
    }
    check(transaction->commit().has_value(), "commit");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRaw(benchmark::State& state) {
  const bool in_file = state.range(0) != 0;
  TempFolder folder;
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(database(folder, in_file).c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK,
        "open");
  configure(db, in_file);
  sqlite3_stmt* insert = nullptr;
  // PERSISTENT tells SQLite that the statement will be kept and reused many times.
  check(sqlite3_prepare_v3(db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) == SQLITE_OK, "prepare");
  const Data& d = data();

  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    check(sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    for (std::int64_t i = 0; i < kRows; ++i) {
      const auto n = static_cast<std::size_t>(i);
      sqlite3_bind_int64(insert, 1, i);
      // SQLITE_STATIC makes SQLite read the caller's bytes without copying them, which holds
      // because `data()` never changes or frees its strings.
      sqlite3_bind_text(insert, 2, d.ids[n].data(), static_cast<int>(d.ids[n].size()), SQLITE_STATIC);
      sqlite3_bind_double(insert, 3, static_cast<double>(i) * 0.5);
      sqlite3_bind_text(insert, 4, d.records[n].data(), static_cast<int>(d.records[n].size()), SQLITE_STATIC);
      check(sqlite3_step(insert) == SQLITE_DONE, "insert");
      // A stepped statement must be reset before it can be bound again. The old bindings remain,
      // and the next row overwrites all four.
      sqlite3_reset(insert);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  // Statements go first: sqlite3_close refuses to close a connection that still has one.
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// --- Point reads ------------------------------------------------------------------

struct Record {
  // Owns its text, so a record stays valid after the statement moves on.
  std::string notebook_id;
  double score;
  std::string data;
};

// Fills the table for both read benchmarks, so they search identical rows.
void fill(base::Connection& c) {
  auto insert = c.prepare(kInsert);
  auto transaction = c.transaction();
  const Data& d = data();
  for (std::int64_t i = 0; i < kRows; ++i) {
    const auto n = static_cast<std::size_t>(i);
    check(insert->query({i, d.ids[n], static_cast<double>(i) * 0.5, d.records[n]}).has_value(), "fill");
  }
  check(transaction->commit().has_value(), "commit");
}

void BM_ReadLayer(benchmark::State& state) {
  auto c = base::Connection::open(":memory:");
  check(c.has_value(), "open");
  configure(*c, false);
  fill(*c);
  std::int64_t key = 0;
  for (auto _ : state) {
    auto record = c->query_row(kSelect, {key}, [](const base::Row& row) -> base::Result<Record> {
      Record r;
      r.notebook_id = LUMARO_TRY(row.get<std::string>(0));
      r.score = LUMARO_TRY(row.get<double>(1));
      r.data = LUMARO_TRY(row.get<std::string>(2));
      return r;
    });
    check(record.has_value(), "read");
    benchmark::DoNotOptimize(record);
    // 7919 shares no factor with 10000, so the keys jump about (0, 7919, 5838, 3757) and visit
    // every row once before repeating.
    key = (key + 7919) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadRaw(benchmark::State& state) {
  auto c = base::Connection::open(":memory:");
  check(c.has_value(), "open");
  configure(*c, false);
  fill(*c);
  // Borrowed from `c`, which still owns the connection, so this function finalizes its statement
  // but does not close the handle.
  sqlite3* db = c->handle();
  sqlite3_stmt* select = nullptr;
  check(sqlite3_prepare_v3(db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr) == SQLITE_OK, "prepare");
  std::int64_t key = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(select, 1, key);
    check(sqlite3_step(select) == SQLITE_ROW, "read");
    Record r;
    // The column pointer is valid only until the statement is stepped, reset or finalized, so the
    // text is copied before the reset below.
    r.notebook_id.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    r.score = sqlite3_column_double(select, 1);
    r.data.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)),
                  static_cast<std::size_t>(sqlite3_column_bytes(select, 2)));
    sqlite3_reset(select);
    benchmark::DoNotOptimize(r);
    key = (key + 7919) % kRows;
  }
  state.SetItemsProcessed(state.iterations());
  sqlite3_finalize(select);
}

// Argument 0 runs in memory and 1 in the file. One iteration is a whole transaction, hence
// milliseconds.
BENCHMARK(BM_InsertLayer)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRaw)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayer);
BENCHMARK(BM_ReadRaw);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
