// Exporting a notebook whose images add up to 20, 80 and 300 MiB, beside a
// plain copy of the same bytes.
//
// Each size is one notebook with images of 10 MiB of incompressible bytes (a
// 20 MiB notebook holds two). Timed on our side, two ways:
//   archive      the export snapshot taken and `ExportSnapshot::write` into a
//                new file of the same folder, which reads each image in
//                slices, digests it (SHA-256), computes its CRC-32 and writes
//                the stored archive, flushed with fsync;
//   publication  what the shell does when the learner exports
//                (`desktop::publish_archive`): the same snapshot and archive
//                written into a hidden temporary file, flushed, linked under
//                its final name, the folder flushed, the temporary name
//                removed and the folder flushed again.
// The peer copies a file of the same number of bytes into a new file of that
// folder (`std::filesystem::copy_file`, which the kernel does without reading
// the bytes into the process) and flushes it with fsync. Every side is timed
// alike, and what each run of the copy made is checked whole (its length and
// the digest of all its bytes against its source's, untimed).
// The Google Benchmark cases time each side at each size on its own;
// after them the three sides alternate run by run (--rounds=N, 5 by default;
// --engine-only leaves it out): each round runs every size's three sides once, in an
// order that turns from round to round, so that all three meet the same state
// of the machine and of its disk. Printed per size: each side's median, the
// archive's and the publication's as multiples of the copy, the
// publication's own cost (its median less the archive's) and the time per
// MiB. The goal: every size within 2× the copy, and the time per MiB flat
// across sizes (an export linear in its images). Counters: MiB and ms per MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/store/archive.hpp"
#include "app/store/store.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/timing.hpp"
#include "bench/support/whole.hpp"
#include "core/json/json.hpp"
#include "desktop/export.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kImage = 10u << 20;

struct Notebook {
  std::string id;
  std::int64_t bytes = 0;
};

struct Fixture {
  fs::path root;
  std::unique_ptr<store::Store> store;
  std::map<int, Notebook> notebooks;  // by MiB of images

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "lumaro-export-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    auto opened = store::Store::open_in(root / "data");
    if (!opened) std::abort();
    store = std::make_unique<store::Store>(std::move(*opened));
    std::mt19937_64 random(7);
    std::vector<std::uint8_t> bytes(kImage);
    int image = 0;
    for (const int mib : {20, 80, 300}) {
      auto made = store->apply_full("create_notebook",
                                    {{"commandId", "create-" + std::to_string(mib)}, {"title", "Bench"}});
      if (!made) std::abort();
      Notebook& notebook = notebooks[mib];
      notebook.id = (*made)["notebook"]["id"].get<std::string>();
      auto transaction = store->connection().transaction(base::Connection::Begin::Immediate);
      for (std::size_t left = static_cast<std::size_t>(mib) << 20; left > 0; left -= kImage) {
        for (std::size_t k = 0; k < bytes.size(); k += 8) {
          const std::uint64_t r = random();
          for (std::size_t b = 0; b < 8; ++b) bytes[k + b] = static_cast<std::uint8_t>(r >> (8 * b));
        }
        const std::string digest =
            digest::sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const std::string id = "photo-" + std::to_string(image++);
        const std::string data = R"({"id":")" + id + R"(","mime":"image/jpeg","sha256":")" + digest + "\"}";
        if (!store->connection().execute(
                "INSERT INTO image_assets(id,notebook_id,sha256,data,bytes) VALUES(?1,?2,?3,?4,?5)",
                {id, notebook.id, digest, data, bytes}))
          std::abort();
        notebook.bytes += static_cast<std::int64_t>(bytes.size());
      }
      if (!transaction || !transaction->commit()) std::abort();
      // The peer's source: a file of the same number of bytes.
      std::ofstream out(root / ("plain-" + std::to_string(mib)), std::ios::binary);
      for (std::int64_t left = notebook.bytes; left > 0; left -= static_cast<std::int64_t>(bytes.size()))
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~Fixture() {
    store.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Fixture& fixture() {
  static Fixture value;
  return value;
}

void flush(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The size, and the time a MiB takes: an inverted rate, which Google
// Benchmark prints in seconds with a prefix ("4.02ms"), so its value is the
// MiB themselves, not thousandths of them.
void report(benchmark::State& state, std::int64_t bytes) {
  const double mib = static_cast<double>(bytes) / (1 << 20);
  state.counters["MiB"] = mib;
  state.counters["time_per_MiB"] =
      benchmark::Counter(mib, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The sides, each one run at a size into the fixture's folder; what a run
// leaves there is removed (untimed) by `clear`. Each answers an error
// message, empty when the run succeeded.
std::string archive(Fixture& f, const Notebook& notebook) {
  const fs::path out = f.root / "export.zip";
  auto snapshot = f.store->export_snapshot(notebook.id, std::make_shared<std::atomic<bool>>(false));
  if (!snapshot) return snapshot.error().message;
  const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  auto written = store::ExportSnapshot::write(std::move(*snapshot), fd);
  ::fsync(fd);
  ::close(fd);
  return written ? std::string() : written.error().message;
}

std::string publication(Fixture& f, const Notebook& notebook) {
  auto snapshot = f.store->export_snapshot(notebook.id, std::make_shared<std::atomic<bool>>(false));
  if (!snapshot) return snapshot.error().message;
  auto published = desktop::publish_archive(f.root, "published.lumaro", std::move(*snapshot));
  if (!published) return published.error().message;
  if ((*published)["durability"] != "synced" || !(*published)["warning"].is_null()) return json::write(*published);
  return {};
}

std::string plain_copy(Fixture& f, int mib) {
  const fs::path out = f.root / "copy.bin";
  std::error_code error;
  fs::copy_file(f.root / ("plain-" + std::to_string(mib)), out, fs::copy_options::overwrite_existing, error);
  if (error) return "the plain copy failed: " + error.message();
  flush(out);
  return {};
}

// Whether the plain copy made what it is timed for, checked after each run
// (untimed): "" when it holds every byte of its source, its length and the
// digest of all its bytes the source's (bench/support/whole.hpp), else what
// it holds. A copy that wrote nothing, set its length and wrote nothing, or
// wrote only some blocks of it would give a ratio against nothing.
std::string copy_fault(Fixture& f, int mib) {
  std::error_code error;
  const std::uintmax_t made = fs::file_size(f.root / "copy.bin", error);
  const std::uintmax_t wanted = static_cast<std::uintmax_t>(f.notebooks.at(mib).bytes);
  if (error) return "it made no copy of the " + std::to_string(mib) + " MiB";
  if (made != wanted)
    return "its copy of the " + std::to_string(mib) + " MiB holds " + std::to_string(made) + " of its " +
           std::to_string(wanted) + " bytes";
  static std::map<int, bench::Whole> sources;
  if (!sources.contains(mib)) {
    auto source = bench::whole_of(f.root / ("plain-" + std::to_string(mib)));
    if (!source) return "its source of the " + std::to_string(mib) + " MiB could not be read";
    sources.emplace(mib, std::move(*source));
  }
  if (const std::string held = bench::whole_fault(f.root / "copy.bin", sources.at(mib)); !held.empty())
    return "its copy of the " + std::to_string(mib) + " MiB holds " + held + " where its source's are";
  return {};
}

// Whether a Google Benchmark case met a plain copy that could not measure
// (named on standard error already): the program then fails, as the
// side-by-side part does.
bool case_peer_failed = false;

void clear(Fixture& f) {
  for (const char* name : {"export.zip", "published.lumaro", "copy.bin"}) fs::remove(f.root / name);
}

// `checked`, when given, is the product's check, made after each run
// (untimed) and failing the program.
void timed_side(benchmark::State& state, const std::function<std::string(Fixture&, int)>& side,
                const std::function<std::string(Fixture&, int)>& checked = {}) {
  Fixture& f = fixture();
  const int mib = static_cast<int>(state.range(0));
  int run = 0;
  for (auto _ : state) {
    ++run;
    const std::string failed = side(f, mib);
    state.PauseTiming();
    const std::string fault = failed.empty() && checked ? checked(f, mib) : std::string();
    clear(f);
    state.ResumeTiming();
    if (!failed.empty()) return state.SkipWithError(failed.c_str());
    if (!fault.empty()) {
      bench::peer_failed("plain copy", fault + " in run " + std::to_string(run));
      case_peer_failed = true;
      return state.SkipWithError("the plain copy could not measure");
    }
  }
  report(state, f.notebooks.at(mib).bytes);
}

void Export(benchmark::State& state) {
  timed_side(state, [](Fixture& f, int mib) { return archive(f, f.notebooks.at(mib)); });
}
void Publication(benchmark::State& state) {
  timed_side(state, [](Fixture& f, int mib) { return publication(f, f.notebooks.at(mib)); });
}
void PlainCopy(benchmark::State& state) { timed_side(state, plain_copy, copy_fault); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(20)->Arg(80)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}
BENCHMARK(Export)->Apply(Sizes);
BENCHMARK(Publication)->Apply(Sizes);
BENCHMARK(PlainCopy)->Apply(Sizes);

// The three sides alternating run by run (see the top of the file).
bool compare(int rounds) {
  Fixture& f = fixture();
  const std::array<int, 3> sizes = {20, 80, 300};
  // By size, by side (archive, publication, copy): ms of each run.
  std::map<int, std::array<std::vector<double>, 3>> took;
  // The same runs' instructions, under bench/instructions.sh.
  std::map<int, std::array<std::vector<double>, 3>> counted;
  std::printf("\nArchive, publication and plain copy, %d rounds, the three sides alternating run by run; "
              "load average before: %s\n",
              rounds, bench::load_average().c_str());
  for (int round = 0; round < rounds; ++round)
    for (const int mib : sizes)
      for (int turn = 0; turn < 3; ++turn) {
        const int side = (round + turn) % 3;
        const Notebook& notebook = f.notebooks.at(mib);
        bench::instructions::border();
        const auto start = std::chrono::steady_clock::now();
        const std::string failed =
            side == 0 ? archive(f, notebook) : side == 1 ? publication(f, notebook) : plain_copy(f, mib);
        took[mib][static_cast<std::size_t>(side)].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        bench::instructions::border();
        if (const auto instructions = bench::instructions::last_call())
          counted[mib][static_cast<std::size_t>(side)].push_back(static_cast<double>(*instructions));
        const std::string fault = failed.empty() && side == 2 ? copy_fault(f, mib) : std::string();
        clear(f);
        if (!failed.empty()) {
          if (side == 2) return bench::peer_failed("plain copy", failed);
          std::fprintf(stderr, "export_bench: %s\n", failed.c_str());
          return false;
        }
        if (!fault.empty()) return bench::peer_failed("plain copy", fault + " in round " + std::to_string(round + 1));
      }
  std::printf("%8s %12s %15s %9s %10s %14s %16s %14s\n", "MiB", "archive ms", "publication ms", "copy ms",
              "archive x", "publication x", "publication's ms", "pub. ms/MiB");
  for (const int mib : sizes) {
    const double a = bench::median(took[mib][0]), p = bench::median(took[mib][1]), c = bench::median(took[mib][2]);
    const double size = static_cast<double>(f.notebooks.at(mib).bytes) / (1 << 20);
    std::printf("%8.0f %12.1f %15.1f %9.1f %9.2fx %13.2fx %16.1f %14.2f\n", size, a, p, c, a / c, p / c, p - a,
                p / size);
  }
  if (bench::instructions::counting()) {
    std::printf("by instructions (callgrind; the copy's bytes are moved by the kernel, which callgrind does not count):\n"
                "%8s %14s %15s %12s %10s %14s\n", "MiB", "archive M", "publication M", "copy M", "archive x",
                "publication x");
    for (const int mib : sizes) {
      const auto& c = counted[mib];
      const double a = bench::median(c[0]), p = bench::median(c[1]), k = bench::median(c[2]);
      std::printf("%8d %14.2f %15.2f %12.3f %9.0fx %13.0fx\n", mib, a * 1e-6, p * 1e-6, k * 1e-6, k > 0 ? a / k : 0.0,
                  k > 0 ? p / k : 0.0);
    }
  }
  std::printf("goal: within 2x the copy at every size; load average after: %s\n", bench::load_average().c_str());
  return true;
}

}  // namespace
}  // namespace lumaro

// A Google Benchmark case whose plain copy could not measure fails the
// program too.
int main(int argc, char** argv) {
  const int status = lumaro::bench::run(
      argc, argv, 5, [](const lumaro::bench::Options& given) { return lumaro::compare(given.rounds); });
  return lumaro::case_peer_failed ? 1 : status;
}
