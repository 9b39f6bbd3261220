// Exporting a notebook whose images add up to 20, 80 and 300 MiB, beside a
// plain copy of the same bytes.
//
// Each size is one notebook with images of 10 MiB of incompressible bytes (a
// 20 MiB notebook holds two). Timed on our side: the export snapshot taken and
// `ExportSnapshot::write` into a new file of the same folder, which reads each
// image in slices, digests it (SHA-256), computes its CRC-32 and writes the
// stored archive; the peer copies a file of the same number of bytes into a
// new file of that folder (`std::filesystem::copy_file`, which the kernel does
// without reading the bytes into the process). Both sides flush with fsync
// before the clock stops and are timed alike, alternately, per size. The
// goal: every size within 2× the copy, and the time per MiB flat across
// sizes (an export linear in its images). Counters: MiB and ms per MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/digest/digest.hpp"
#include "app/store/archive.hpp"
#include "app/store/store.hpp"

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

void report(benchmark::State& state, std::int64_t bytes) {
  const double mib = static_cast<double>(bytes) / (1 << 20);
  state.counters["MiB"] = mib;
  state.counters["ms_per_MiB"] =
      benchmark::Counter(mib * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Export(benchmark::State& state) {
  Fixture& f = fixture();
  const Notebook& notebook = f.notebooks.at(static_cast<int>(state.range(0)));
  const fs::path out = f.root / "export.zip";
  for (auto _ : state) {
    auto snapshot = f.store->export_snapshot(notebook.id, std::make_shared<std::atomic<bool>>(false));
    if (!snapshot) {
      state.SkipWithError(snapshot.error().message.c_str());
      break;
    }
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    auto written = store::ExportSnapshot::write(std::move(*snapshot), fd);
    ::fsync(fd);
    ::close(fd);
    if (!written) state.SkipWithError(written.error().message.c_str());
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  report(state, notebook.bytes);
}

void PlainCopy(benchmark::State& state) {
  Fixture& f = fixture();
  const int mib = static_cast<int>(state.range(0));
  const fs::path from = f.root / ("plain-" + std::to_string(mib)), out = f.root / "copy.bin";
  for (auto _ : state) {
    fs::copy_file(from, out, fs::copy_options::overwrite_existing);
    flush(out);
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
  }
  report(state, f.notebooks.at(mib).bytes);
}

// The two sides alternate at each size.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}
BENCHMARK(Export)->Arg(20)->Apply(Sizes);
BENCHMARK(PlainCopy)->Arg(20)->Apply(Sizes);
BENCHMARK(Export)->Arg(80)->Apply(Sizes);
BENCHMARK(PlainCopy)->Arg(80)->Apply(Sizes);
BENCHMARK(Export)->Arg(300)->Apply(Sizes);
BENCHMARK(PlainCopy)->Arg(300)->Apply(Sizes);

}  // namespace
}  // namespace lumaro

BENCHMARK_MAIN();
