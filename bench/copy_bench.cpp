// Making a copy of a 200 MB store, beside the same work done by the sqlite3
// shell's VACUUM INTO and Info-ZIP's `zip -0` of the snapshot and the three
// documents (Debian's sqlite3 and zip).
//
// The store holds 20 notebooks and 200 photographs of 1 MiB of incompressible
// bytes each (LUMARO_COPY_BENCH_MB sets another number of photographs). Timed on our side: `copy::make_with`, which takes the snapshot
// through a connection of its own, digests it and the documents (SHA-256),
// and streams the stored archive with its CRC-32s; the peer does the snapshot
// and the archive (CRC-32 too) without digests. The goal: at least half the
// peer's speed (the ratio peer time / our time at least 0.5). After the
// Google Benchmark cases the two sides are timed alternately, round by round
// (--rounds=N, 5 unless told), and the median and worst round ratios are
// printed with the load beside them.
//
// Opening a received copy of 200 notebooks, as "copy_read" and then
// "copy_restore" each open the same copy: the first opening reads every
// notebook through the store's readers, the second finds the same store
// known whole and only unpacks it and brings it to the current schema
// (OpenReceivedCopyFirst against OpenReceivedCopyAgain), beside unzip and the
// sqlite3 shell's .restore of the same copy (UnzipAndRestorePeer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/folders.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "bench/support/main.hpp"
#include "bench/support/timing.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

constexpr int kNotebooks = 20;
constexpr std::size_t kPhotograph = 1u << 20;
// 200 photographs of 1 MiB, or as many as LUMARO_COPY_BENCH_MB says (the run
// needs about three times the store's size free on the disk).
int photographs() {
  const char* given = std::getenv("LUMARO_COPY_BENCH_MB");
  const int count = given != nullptr ? std::atoi(given) : 200;
  return count > 0 ? count : 200;
}

struct Fixture {
  fs::path root;
  fs::path database;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "lumaro-copy-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    // The copy's databases are opened through no link: the temporary folder may be one.
    root = base::resolved(pattern);
    auto store = store::Store::open_in(root / "data");
    if (!store) std::abort();
    std::vector<std::string> notebooks;
    for (int i = 0; i < kNotebooks; ++i) {
      auto made = store->apply_full("create_notebook", {{"commandId", "create-" + std::to_string(i)}, {"title", "Bench"}});
      if (!made) std::abort();
      notebooks.push_back((*made)["notebook"]["id"].get<std::string>());
    }
    std::mt19937_64 random(11);
    std::vector<std::uint8_t> bytes(kPhotograph);
    auto transaction = store->connection().transaction(base::Connection::Begin::Immediate);
    for (int i = 0, count = photographs(); i < count; ++i) {
      for (std::size_t k = 0; k < bytes.size(); k += 8) {
        const std::uint64_t r = random();
        for (std::size_t b = 0; b < 8; ++b) bytes[k + b] = static_cast<std::uint8_t>(r >> (8 * b));
      }
      const std::string digest =
          digest::sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      const std::string id = "photo-" + std::to_string(i);
      const std::string data = R"({"id":")" + id + R"(","mime":"image/jpeg","sha256":")" + digest + "\"}";
      if (!store->connection().execute(
              "INSERT INTO image_assets(id,notebook_id,sha256,data,bytes) VALUES(?1,?2,?3,?4,?5)",
              {id, notebooks[i % kNotebooks], digest, data, bytes}))
        std::abort();
    }
    if (!transaction || !transaction->commit()) std::abort();
    database = store->path();
    for (const char* name : {"a.json", "b.json", "c.json"}) std::ofstream(root / name) << "{}";
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Fixture& fixture() {
  static Fixture value;
  return value;
}

// Seconds of one copy made by the engine; negative when it failed.
double make_copy(Fixture& f) {
  const fs::path destination = f.root / "made";
  fs::create_directories(destination);
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  auto made = copy::make_with(store::SnapshotSource{f.database}, json::Value::object(), copy::Made{}, copy::Values{},
                              true, "", 0, destination, flag);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(destination);
  return made ? seconds : -1;
}

std::string peer_command(const Fixture& f) {
  const fs::path snapshot = f.root / "paginas.sqlite3";
  const fs::path archive = f.root / "peer.zip";
  return "sqlite3 '" + f.database.string() + "' \"VACUUM INTO '" + snapshot.string() + "'\" && cd '" +
         f.root.string() + "' && zip -0 -q '" + archive.string() + "' paginas.sqlite3 a.json b.json c.json";
}

// Seconds of one run of the peer; negative when it failed.
double peer_copy(const Fixture& f) {
  const std::string command = peer_command(f);
  const auto start = std::chrono::steady_clock::now();
  const bool ran = std::system(command.c_str()) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove(f.root / "paginas.sqlite3");
  fs::remove(f.root / "peer.zip");
  return ran ? seconds : -1;
}

void MakeCopy(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    if (make_copy(f) < 0) state.SkipWithError("the copy failed");
}
BENCHMARK(MakeCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void SqliteShellAndZip(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    if (peer_copy(f) < 0) state.SkipWithError("the peer failed");
}
BENCHMARK(SqliteShellAndZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A store of 200 notebooks without photographs, and copies of it made one
// after another, each after the first notebook was renamed: no two hold the
// same store.
struct Notebooks {
  fs::path root;
  std::optional<store::Store> store;
  std::string first;
  int made = 0;

  Notebooks() {
    std::string pattern = (fs::temp_directory_path() / "lumaro-copy-open-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = base::resolved(pattern);
    auto opened = store::Store::open_in(root / "data");
    if (!opened) std::abort();
    store.emplace(std::move(*opened));
    for (int i = 0; i < 200; ++i) {
      auto created = store->apply_full("create_notebook", {{"commandId", "open-" + std::to_string(i)}, {"title", "Bench"}});
      if (!created) std::abort();
      if (i == 0) first = (*created)["notebook"]["id"].get<std::string>();
    }
  }
  ~Notebooks() {
    store.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A copy of the store as it is now, renamed first; its path.
  fs::path fresh_copy() {
    const std::string title = "Bench " + std::to_string(++made);
    const std::int64_t revision = made;
    if (!store->apply_full("rename_notebook", {{"commandId", "rename-" + std::to_string(made)},
                                               {"notebookId", first},
                                               {"expectedRevision", revision},
                                               {"payload", {{"title", title}}}}))
      std::abort();
    const fs::path destination = root / ("made-" + std::to_string(made));
    fs::create_directories(destination);
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto copy = copy::make_with(store->snapshot_source(), json::Value::object(), copy::Made{}, copy::Values{}, false,
                                "", 0, destination, flag);
    if (!copy) std::abort();
    return copy->path;
  }
};

Notebooks& notebooks() {
  static Notebooks value;
  return value;
}

bool open_copy(const fs::path& path) {
  auto opened = copy::open(path, "", notebooks().root);
  return opened && *opened;
}

void OpenReceivedCopyFirst(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path path = notebooks().fresh_copy();
    state.ResumeTiming();
    if (!open_copy(path)) state.SkipWithError("the copy was not opened");
  }
}
BENCHMARK(OpenReceivedCopyFirst)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void OpenReceivedCopyAgain(benchmark::State& state) {
  const fs::path path = notebooks().fresh_copy();
  if (!open_copy(path)) state.SkipWithError("the copy was not opened");
  for (auto _ : state)
    if (!open_copy(path)) state.SkipWithError("the copy was not opened");
}
BENCHMARK(OpenReceivedCopyAgain)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The peer of opening a received copy: Info-ZIP's unzip of the copy and the
// sqlite3 shell's .restore of its store into a new database, with no check
// of any row.
void UnzipAndRestorePeer(benchmark::State& state) {
  const fs::path path = notebooks().fresh_copy();
  const fs::path into = notebooks().root / "peer-restore";
  const std::string command = "rm -rf '" + into.string() + "' && unzip -q '" + path.string() + "' -d '" +
                              into.string() + "' && sqlite3 '" + (into / "restored.sqlite3").string() +
                              "' \".restore '" + (into / "paginas.sqlite3").string() + "'\"";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("the peer failed");
  std::error_code ignored;
  fs::remove_all(into, ignored);
}
BENCHMARK(UnzipAndRestorePeer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Both sides alternately, round by round, so that both meet the same load and
// the same state of the page cache. False when a copy failed: then there is
// no figure, and the program fails.
bool alternate(int rounds) {
  Fixture& f = fixture();
  std::printf("load average before: %s\n", bench::load_average().c_str());
  std::vector<double> ours, theirs, ratios;
  for (int i = 0; i < rounds; ++i) {
    const double a = make_copy(f);
    const double b = peer_copy(f);
    if (a < 0 || b < 0) {
      std::fprintf(stderr, "%s failed in round %d: no figures\n", a < 0 ? "the engine's copy" : "the peer's copy", i + 1);
      return false;
    }
    ours.push_back(a), theirs.push_back(b), ratios.push_back(b / a);
  }
  std::printf("%d alternating rounds: engine median %.0f ms, sqlite3 VACUUM INTO + zip -0 median %.0f ms; peer / "
              "engine median %.2f, worst round %.2f (goal at least 0.5)\n",
              rounds, bench::median(ours) * 1e3, bench::median(theirs) * 1e3, bench::median(ratios),
              *std::min_element(ratios.begin(), ratios.end()));
  std::printf("load average after: %s\n", bench::load_average().c_str());
  return true;
}

}  // namespace
}  // namespace lumaro

// --peer-only leaves out the Google Benchmark cases; --rounds=N sets the
// alternating rounds (5 unless told).
int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 5,
                            [](const lumaro::bench::Options& given) { return lumaro::alternate(given.rounds); });
}
