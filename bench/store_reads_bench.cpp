// The store's reads of whole notebooks, with the number of SQL statements
// each call runs (counted by SQLite's statement trace on the store's own
// connection, reported as the counter "statements").
//
//   - OpenNotebook: Store::view and its JSON value, as open_notebook answers
//     it, for a notebook whose page holds 1,000 active strokes of 200 samples
//     and which has 500 tutor messages; StoreView: the view without its JSON;
//   - ActiveStrokesOneByOne / ActiveStrokesListed: the view's stroke read
//     alone, one statement per stroke against one statement for the list;
//   - Summaries: one page of 200 summaries out of 1,000 notebooks (each with
//     a current revision and a few messages), and the walk over all five
//     pages; SummariesOneByOne reads the same page notebook by notebook.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/notebook.hpp"
#include "app/model/view.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "app/store/summaries.hpp"
#include "bench/support/main.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

constexpr int kStrokes = 1000;
constexpr int kSamples = 200;
constexpr int kMessages = 500;
// Five full pages of 200, which BM_SummariesAllPages walks.
constexpr int kNotebooks = 1000;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumaro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Unwraps a result, or throws with its code and message, so that a failed set-up or read ends the
// run instead of being timed as an answer.
template <class T>
T must(app::Result<T> result) {
  if (!result) throw std::runtime_error(result.error().code + ": " + result.error().message);
  return std::move(*result);
}

// The overload for plain statements: it is picked by the connection as first argument, drops what
// execute() answers on success, and puts the SQL text into the exception.
void must(base::Connection& db, std::string_view sql, base::Params params = {}) {
  auto done = db.execute(sql, params.list());
  if (!done) throw std::runtime_error(std::string(sql) + ": " + done.error().display());
}

// The samples are computed from the index alone, so each run stores the same ink. Sample 20, for
// example, has x = 10 + 30 = 40, y = 20 + 3 * 2.25 = 26.75 (20 % 17 is 3) and elapsedMs = 80.
std::string stroke_text(const std::string& id) {
  json::Value samples = json::Value::array();
  for (int i = 0; i < kSamples; ++i)
    samples.push_back({{"x", 10.0 + i * 1.5}, {"y", 20.0 + (i % 17) * 2.25}, {"elapsedMs", 4.0 * i}, {"pressure", 0.5}});
  return json::write(
      {{"id", id}, {"surface", {{"width", 1024.0}, {"height", 768.0}}}, {"pointerType", "pen"}, {"samples", samples}});
}

// Even i gives a user message and odd i a tutor one. Both callers count from 1, so each
// conversation starts with the tutor.
std::string message_text(const std::string& id, int i) {
  return json::write({{"id", id},
                      {"role", i % 2 == 0 ? "user" : "tutor"},
                      {"text", "Why does the parabola open upwards when the leading coefficient is positive?"},
                      {"status", "complete"}});
}

// Goes through the store's own command, unlike the direct inserts around it, and returns the id
// that the store answers with. The callers need that id for every row they add to the notebook.
std::string create(store::Store& store, const std::string& command_id) {
  json::Value args = {{"commandId", command_id}, {"title", "Bench"}};
  return must(store.apply_full("create_notebook", args))["notebook"]["id"].get<std::string>();
}

// Counts the statements SQLite starts on the connection while it lives.
class StatementCount {
 public:
  explicit StatementCount(base::Connection& db) : db_(db.handle()) {
    // SQLite keeps one trace callback per connection, so a second counter on the same connection
    // would replace the first: keep one alive at a time. The callback is given the address of
    // count_, which ties the registration to this object's lifetime.
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementCount::traced, &count_);
  }
  // An empty mask and a null callback switch the trace off, so that later statements do not write
  // to a count_ that is gone.
  ~StatementCount() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  std::int64_t count() const { return count_; }

 private:
  // SQLite hands back the registered pointer as the second argument. The event fires when a
  // statement starts to run, not for each row it yields, so a query returning 1,000 rows counts
  // once. A trigger's program can raise it as well.
  static int traced(unsigned, void* counter, void*, void*) {
    ++*static_cast<std::int64_t*>(counter);
    return 0;
  }
  sqlite3* db_;
  std::int64_t count_ = 0;
};

// A store holding one notebook with the ink and conversation above, written
// straight into the tables in one transaction.
struct BigNotebook {
  // Declared before the store, so destroyed after it: the database is closed before its folder is
  // removed.
  TempFolder folder;
  std::optional<store::Store> store;
  std::string id;
  std::vector<std::string> strokes;

  BigNotebook() {
    store.emplace(must(store::Store::open_in(folder.path())));
    // The notebook has to be created before the BEGIN below: the command runs its own transaction,
    // and SQLite does not nest BEGIN.
    id = create(*store, "create-big");
    base::Connection& db = store->connection();
    must(db, "BEGIN");
    for (int i = 0; i < kStrokes; ++i) {
      // The ids are kept in insertion order and used twice: as the source's activeStrokeIds, and
      // as the list that the two stroke benchmarks read.
      strokes.push_back("s-" + std::to_string(i));
      must(db, "INSERT INTO strokes VALUES(?1,?2,?3)", {id, strokes.back(), stroke_text(strokes.back())});
    }
    for (int i = 1; i <= kMessages; ++i) {
      const std::string message = "m-" + std::to_string(i);
      must(db, "INSERT INTO messages VALUES(?1,?2,NULL,'r',?3,?4)", {message, id, message_text(message, i), i});
    }
    const std::string source =
        json::write({{"id", "source-big"}, {"parentId", nullptr}, {"activeStrokeIds", json::Value(strokes)}});
    must(db, "INSERT INTO sources VALUES('source-big',?1,?2,2)", {id, source});
    // Makes the new source the current one, which is what brings the 1,000 strokes into the
    // notebook's view. The source row is already there when the notebook starts to point to it.
    must(db, "UPDATE notebooks SET current_source_id='source-big' WHERE id=?1", id);
    must(db, "COMMIT");
  }
};

// Built on the first call and shared by the benchmarks that read it, each of which calls this
// before its timed loop. They must leave the notebook unchanged, or the later ones would measure
// something else.
BigNotebook& big() {
  static BigNotebook notebook;
  return notebook;
}

void BM_OpenNotebook(benchmark::State& state) {
  BigNotebook& b = big();
  std::int64_t statements = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new counter per iteration starts from zero, so the reported figure is the statements of
    // one call (the last), not a sum over the iterations.
    StatementCount count(b.store->connection());
    const json::Value view = json::to_value(must(b.store->view(b.id, std::nullopt, std::nullopt)));
    statements = count.count();
    // Despite its name, bytes holds the number of strokes in the view. It is reported as the
    // counter "strokes" and shows that the whole page was read.
    bytes = view.at("strokes").size();
    benchmark::DoNotOptimize(view);
  }
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["strokes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OpenNotebook)->Unit(benchmark::kMillisecond);

// The store's part alone, without writing the view as a JSON value.
void BM_StoreView(benchmark::State& state) {
  BigNotebook& b = big();
  std::int64_t statements = 0;
  for (auto _ : state) {
    StatementCount count(b.store->connection());
    auto view = must(b.store->view(b.id, std::nullopt, std::nullopt));
    statements = count.count();
    benchmark::DoNotOptimize(view);
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_StoreView)->Unit(benchmark::kMillisecond);

void BM_ActiveStrokesOneByOne(benchmark::State& state) {
  BigNotebook& b = big();
  std::int64_t statements = 0;
  for (auto _ : state) {
    StatementCount count(b.store->connection());
    std::vector<model::Stroke> read;
    for (const std::string& stroke : b.strokes)
      read.push_back(must(store::v3::object<model::Stroke>(b.store->connection(), store::Table::Strokes, b.id, stroke)));
    statements = count.count();
    benchmark::DoNotOptimize(read);
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_ActiveStrokesOneByOne)->Unit(benchmark::kMillisecond);

void BM_ActiveStrokesListed(benchmark::State& state) {
  BigNotebook& b = big();
  std::int64_t statements = 0;
  for (auto _ : state) {
    StatementCount count(b.store->connection());
    // Same connection, table and ids as in BM_ActiveStrokesOneByOne, so the two differ only in how
    // the rows are fetched.
    auto read = must(store::v3::objects<model::Stroke>(b.store->connection(), store::Table::Strokes, b.id, b.strokes));
    statements = count.count();
    benchmark::DoNotOptimize(read);
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_ActiveStrokesListed)->Unit(benchmark::kMillisecond);

// 1,000 notebooks, each with a current revision and four messages.
struct Library {
  TempFolder folder;
  std::optional<store::Store> store;

  Library() {
    store.emplace(must(store::Store::open_in(folder.path())));
    base::Connection& db = store->connection();
    must(db, "BEGIN");
    for (int n = 0; n < kNotebooks; ++n) {
      char id[32];
      char time[32];
      std::snprintf(id, sizeof id, "nb-%04d", n);
      // Spreads n over minutes, seconds and milliseconds so that the times are distinct and
      // increase with n: notebook 725 gets 10:01:12.005 (725 / 600 = 1, 72 % 60 = 12, 725 % 10 =
      // 5).
      std::snprintf(time, sizeof time, "2026-12-16T10:%02d:%02d.%03dZ", n / 600 % 60, n / 10 % 60, n % 10);
      // ?1 is used for both id and title, so two bound values fill three columns.
      must(db, "INSERT INTO notebooks(id,title,revision,updated_at) VALUES(?1,?1,3,?2)", {id, time});
      const std::string math = std::string(id) + "-m";
      // The JSON text is put together in SQL: ?1, the id of the mathematics row, goes into the id
      // column and again into the document, so the two agree.
      must(db,
           "INSERT INTO mathematics VALUES(?1,?2,'{\"id\":\"'||?1||'\",\"expression\":\"x^2+c*x+1\",\"parameter\":"
           "{\"numerator\":\"3\",\"denominator\":\"4\"},\"domain\":\"real\",\"reason\":\"set_parameter\"}',2)",
           {math, id});
      must(db, "UPDATE notebooks SET current_math_id=?1 WHERE id=?2", {math, id});
      for (int i = 1; i <= 4; ++i) {
        const std::string message = std::string(id) + "-" + std::to_string(i);
        must(db, "INSERT INTO messages VALUES(?1,?2,NULL,'r',?3,?4)", {message, id, message_text(message, i), i});
      }
    }
    must(db, "COMMIT");
  }
};

Library& library() {
  static Library made;
  return made;
}

// The shared body of the summary benchmarks: read takes the connection and returns a result
// holding a JSON array. Only read differs between them, so their times and counters can be set
// side by side.
template <class Read>
void summaries(benchmark::State& state, Read read) {
  Library& l = library();
  std::int64_t statements = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    StatementCount count(l.store->connection());
    json::Value page = must(read(l.store->connection()));
    statements = count.count();
    rows = page.size();
    benchmark::DoNotOptimize(page);
  }
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_Summaries(benchmark::State& state) {
  summaries(state, [](base::Connection& db) { return store::summaries(db, 200, std::nullopt); });
}
BENCHMARK(BM_Summaries)->Unit(benchmark::kMillisecond);

void BM_SummariesOneByOne(benchmark::State& state) {
  summaries(state, [](base::Connection& db) { return store::summaries_one_by_one(db, 200, std::nullopt); });
}
BENCHMARK(BM_SummariesOneByOne)->Unit(benchmark::kMillisecond);

// Every page of 200 in turn, each continuing after the last notebook received.
void BM_SummariesAllPages(benchmark::State& state) {
  // The return type is spelled out because the lambda ends with a plain json::Value, while must()
  // can only deduce its type from an app::Result.
  summaries(state, [](base::Connection& db) -> app::Result<json::Value> {
    json::Value all = json::Value::array();
    std::optional<store::SummaryCursor> cursor;
    for (;;) {
      json::Value page = LUMARO_TRY(store::summaries(db, 200, cursor));
      for (json::Value& row : page) all.push_back(std::move(row));
      // Moving the rows out leaves the page's length as it was, so it can still be tested here.
      // With 1,000 notebooks all five pages are full, and it takes a sixth, empty read to end the
      // walk.
      if (page.size() < 200) break;
      // The cursor is taken from all, not from page, whose rows have been moved from. A full page
      // was just appended, so back() exists.
      cursor = store::SummaryCursor{all.back()["notebook"]["updatedAt"].get<std::string>(),
                                    all.back()["notebook"]["id"].get<std::string>()};
    }
    return all;
  });
}
BENCHMARK(BM_SummariesAllPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
