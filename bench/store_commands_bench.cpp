// The command frame against the disk's own limit.
//
// Every notebook command is one transaction, committed with synchronous=FULL,
// so the fastest any command can go is one durable single-row transaction on
// the same disk. This runs, each 100 times per repetition:
//   - Raw: BEGIN, one INSERT of a row, COMMIT, through the sqlite3 C API on a
//     WAL database with synchronous=FULL, as the store opens its own; once with
//     a small row (200 bytes), once with a row the size of the stroke below,
//     since a flush costs more the more pages it writes, and once with a row
//     that fills about as many pages as an ink edit writes (fifteen: the
//     stroke with its overflow page, a source revision, an action and a
//     receipt with an index entry each, the notebook, the editing head and
//     the database header), which tells the frame's own cost from its pages';
//   - RenameNotebook: rename_notebook through Store::apply_full (replay check,
//     envelope, revision check, selection snapshots, receipt, commands row);
//   - ApplyInkEdit: apply_ink_edit adding a stroke of 100 samples to a page
//     that keeps its 50 newest strokes active.
// and prints each command's rate as a ratio of the raw rates (the target is a
// frame within 2x of the raw transaction, a ratio of at least 0.5). Rates are
// of wall-clock time: the flush is the cost being compared.
//
// Each benchmark keeps its database across its repetitions, as a store that
// runs for a while does. Every page a commit writes to the WAL is written
// into the database again when SQLite checkpoints the WAL (after 1000 pages,
// inside the commit that reaches them), so a benchmark pays its checkpoints in
// proportion to the pages it writes. On a fresh database per repetition of
// 100 commits, the raw rows (four or five pages a commit) would never reach a
// checkpoint while the ink edit (about fifteen) reaches one in every
// repetition: a comparison of different policies, not of the frames.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/store/store.hpp"
#include "bench/support/main.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

constexpr int kIterations = 100;
constexpr int kRepetitions = 10;
constexpr int kSamples = 100;
constexpr std::size_t kActiveStrokes = 50;

using TempFolder = testing::TempDir;

json::Value stroke(const std::string& id) {
  json::Value samples = json::Value::array();
  for (int i = 0; i < kSamples; ++i)
    samples.push_back({{"x", 10.0 + i * 1.5}, {"y", 20.0 + (i % 17) * 2.25}, {"elapsedMs", 4.0 * i}, {"pressure", 0.5}});
  return {{"id", id}, {"surface", {{"width", 1024.0}, {"height", 768.0}}}, {"pointerType", "pen"}, {"samples", samples}};
}

// The bytes of one such stroke as the store keeps it.
std::int64_t stroke_bytes() { return static_cast<std::int64_t>(json::write(stroke("s-0")).size()); }

// A row that takes as many pages of 4096 bytes as an ink edit writes.
constexpr std::int64_t kInkPagesBytes = 15 * 4096;

void must(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// One raw table, kept across the repetitions of its row size.
struct RawTable {
  TempFolder folder;
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  std::int64_t rows = 0;

  RawTable() {
    must(sqlite3_open((folder.path() / "raw.sqlite3").c_str(), &db), db);
    must(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                          "CREATE TABLE t(id TEXT PRIMARY KEY, data TEXT NOT NULL)",
                      nullptr, nullptr, nullptr),
         db);
    must(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1,?2)", -1, &insert, nullptr), db);
  }
  ~RawTable() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  RawTable(const RawTable&) = delete;
  RawTable& operator=(const RawTable&) = delete;
};

void BM_RawSingleRowTransaction(benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<RawTable>> tables;
  std::unique_ptr<RawTable>& table = tables[state.range(0)];
  if (!table) table = std::make_unique<RawTable>();
  sqlite3* db = table->db;
  sqlite3_stmt* insert = table->insert;
  const std::string data(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    const std::string id = "row-" + std::to_string(table->rows++);
    must(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
    must(sqlite3_step(insert), db);
    sqlite3_reset(insert);
    must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSingleRowTransaction)->Arg(200)->Arg(stroke_bytes())->Arg(kInkPagesBytes)->Iterations(kIterations)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Notebook {
  TempFolder folder;
  std::optional<store::Store> store;
  std::string id;
  std::uint64_t revision = 1;
  int next = 0;

  Notebook() {
    auto opened = store::Store::open_in(folder.path());
    if (!opened) throw std::runtime_error(opened.error().message);
    store.emplace(std::move(*opened));
    json::Value args = json::Value::object();
    args["commandId"] = "create";
    args["title"] = "Bench";
    auto created = store->apply_full("create_notebook", args);
    if (!created) throw std::runtime_error(created.error().message);
    id = (*created)["notebook"]["id"].get<std::string>();
  }

  void apply(std::string_view kind, json::Value payload, benchmark::State& state) {
    json::Value args = json::Value::object();
    args["commandId"] = "c-" + std::to_string(next++);
    args["notebookId"] = id;
    args["expectedRevision"] = revision;
    args["payload"] = std::move(payload);
    auto answer = store->apply_full(kind, std::move(args));
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      return;
    }
    revision = (*answer)["notebook"]["revision"].get<std::uint64_t>();
  }
};

void BM_RenameNotebook(benchmark::State& state) {
  static Notebook notebook;
  for (auto _ : state) notebook.apply("rename_notebook", {{"title", "Title " + std::to_string(notebook.next)}}, state);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenameNotebook)->Iterations(kIterations)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ApplyInkEdit(benchmark::State& state) {
  static Notebook notebook;
  static std::deque<std::string> active;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = "s-" + std::to_string(notebook.next);
    active.push_back(id);
    if (active.size() > kActiveStrokes) active.pop_front();
    json::Value payload = {{"addStroke", stroke(id)},
                           {"activeStrokeIds", std::vector<std::string>(active.begin(), active.end())}};
    state.ResumeTiming();
    notebook.apply("apply_ink_edit", std::move(payload), state);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyInkEdit)->Iterations(kIterations)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps the median rate of each benchmark for the summary.
class Summary : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const auto rate = run.counters.find("items_per_second");
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      if (rate != run.counters.end()) medians[name] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  // The disk's flush time drifts; interleaving the repetitions of the three
  // benchmarks puts each under the same conditions.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  return lumaro::bench::run_with(static_cast<int>(args.size()), args.data(), 1, [] {
    lumaro::Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    // A filter that left no case (--benchmark_filter=NONE, --peer-only) has
    // nothing to sum up.
    if (summary.medians.empty()) return;
    std::printf("\nmedian commands/s (synchronous=FULL, %s)\n", std::filesystem::temp_directory_path().c_str());
    const std::string small = "BM_RawSingleRowTransaction/200";
    const std::string large = "BM_RawSingleRowTransaction/" + std::to_string(lumaro::stroke_bytes());
    for (const auto& [name, rate] : summary.medians) std::printf("  %-36s %10.1f /s\n", name.c_str(), rate);
    // Each ratio names its baseline: the small row for a command that writes
    // little, and for the ink edit also the row of the stroke's own size, which
    // is the fair one (the stroke alone is that many bytes to flush).
    const auto ratio = [&](const std::string& command, const std::string& raw, const char* baseline) {
      const auto c = summary.medians.find(command);
      const auto r = summary.medians.find(raw);
      if (c == summary.medians.end() || r == summary.medians.end() || r->second <= 0) return;
      std::printf("  %-17s against %-34s %.2f of the raw rate, %.2fx the raw time (%s)\n", command.c_str(), raw.c_str(),
                  c->second / r->second, r->second / c->second, baseline);
    };
    const std::string stroke_row = "raw row of the stroke's " + std::to_string(lumaro::stroke_bytes()) + " bytes";
    ratio("BM_RenameNotebook", small, "raw row of 200 bytes");
    ratio("BM_ApplyInkEdit", small, "raw row of 200 bytes");
    ratio("BM_ApplyInkEdit", large, stroke_row.c_str());
    ratio("BM_ApplyInkEdit", "BM_RawSingleRowTransaction/" + std::to_string(lumaro::kInkPagesBytes),
          "raw row of about the pages an ink edit writes");
  });
}
