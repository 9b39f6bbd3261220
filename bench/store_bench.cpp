// Opening an existing store of 10,000 notebooks (the integrity check and every
// schema step included), as the application does at start-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/base/connection.hpp"
#include "app/store/store.hpp"
#include "bench/support/main.hpp"

namespace lumaro {
namespace {

constexpr int kNotebooks = 10000;

// The filled folder lives for the run and is removed at exit.
struct Folder {
  std::filesystem::path path;
  ~Folder() {
    // The error_code overload reports a failed removal through ec instead of throwing, which
    // matters in a destructor that runs at program exit.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The function-local static runs its lambda on the first call alone, so the store is filled once
// however often the benchmark function is entered, and later calls just return the path.
std::filesystem::path filled_store() {
  static const Folder folder{[] {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so from here on pattern is the
    // folder's real path, used to open the store and returned at the end.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    auto store = store::Store::open_in(pattern);
    if (!store) std::abort();
    base::Connection& db = store->connection();
    // One transaction spans all the inserts: 17 rows a notebook (itself, one source, ten strokes,
    // five messages), 170,000 in all, without a commit for each.
    auto transaction = db.transaction();
    const std::string stroke =
        R"({"id":"s","surface":{"width":1000.0,"height":1400.0},"pointerType":"pen","samples":[)" +
        std::string(R"({"x":1.5,"y":2.5,"elapsedMs":0.0,"pressure":0.5},)") + R"({"x":3.5,"y":4.5,"elapsedMs":8.0,"pressure":0.5}]})";
    for (int n = 0; n < kNotebooks; ++n) {
      const std::string id = "notebook-" + std::to_string(n);
      const std::string source = "source-" + std::to_string(n);
      bool ok = db.execute("INSERT INTO notebooks(id,title,revision,current_source_id,updated_at) VALUES(?1,?2,12,?3,'2026-12-16T10:00:00.000Z')",
                           {id, "Caderno " + std::to_string(n), source})
                    .has_value();
      ok = ok && db.execute("INSERT INTO sources(id,notebook_id,data,ordinal) VALUES(?1,?2,?3,1)",
                            {source, id, R"({"id":")" + source + R"(","parentId":null,"activeStrokeIds":["s"]})"})
                     .has_value();
      // The stroke ids s0 to s9 repeat in every notebook, so notebook_id is what tells the rows
      // apart. Message ids carry the notebook's id instead, as in notebook-7-m0.
      for (int s = 0; s < 10; ++s)
        ok = ok && db.execute("INSERT INTO strokes(notebook_id,id,data) VALUES(?1,?2,?3)", {id, "s" + std::to_string(s), stroke}).has_value();
      for (int m = 0; m < 5; ++m)
        ok = ok && db.execute("INSERT INTO messages(id,notebook_id,request_id,data,ordinal) VALUES(?1,?2,'r',?3,?4)",
                              {id + "-m" + std::to_string(m), id,
                               R"({"id":"m","mathRevisionId":null,"role":"user","text":"Porquê?","status":"complete"})", m})
                       .has_value();
      if (!ok) std::abort();
    }
    if (!transaction || !transaction->commit()) std::abort();
    return std::filesystem::path(pattern);
  }()};
  return folder.path;
}

void BM_OpenExistingStore(benchmark::State& state) {
  // The filling happens here, before the loop starts the timer, so it is not part of the measured
  // time.
  const auto folder = filled_store();
  for (auto _ : state) {
    // The store is local to the loop body, so each iteration also times its destruction, and the
    // next one opens it anew.
    auto store = store::Store::open_in(folder);
    if (!store) state.SkipWithError(store.error().message.c_str());
    benchmark::DoNotOptimize(store);
  }
  state.counters["notebooks"] = kNotebooks;
}
BENCHMARK(BM_OpenExistingStore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
