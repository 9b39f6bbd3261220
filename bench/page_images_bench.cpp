// Page photographs: preparing one, and importing one through the service.
//
//   - Prepare12MP: page_images::prepare on a 4000 x 3000 JPEG photograph (a
//     colour gradient with grain, as a camera gives), all eight derivatives.
//   - Import: a 12-megapixel photograph through the service's command path,
//     as the page sends it: begin_page_import, write_page_import_chunk in
//     256 KiB chunks (Base64 with their digests), finish_page_import (the
//     staged bytes read back, prepared on the image permit, stored with their
//     derivatives in one transaction). Bytes per second of the original.
//   - Stage: the begin and the chunks alone, without the finish: the rate of
//     the chunk path (Base64, digests, one transaction per chunk).
//   - RawWrite: the same bytes written to a file in 256 KiB writes and flushed
//     once (fsync), the floor of keeping them on this disk.
// Compare the bytes_per_second of Import and RawWrite.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/digest/digest.hpp"
#include "app/page_images/page_images.hpp"
#include "app/pages/base64.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "bench/support/main.hpp"
#include "core/json/json.hpp"
#include "tests/support/images.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes& photograph() {
  static const Bytes file = [] {
    const std::uint32_t w = 4000, h = 3000;
    std::vector<std::uint8_t> rgb = testing::picture(w, h);
    std::mt19937 random(11);
    for (std::uint8_t& v : rgb) v = static_cast<std::uint8_t>(std::clamp<int>(v + static_cast<int>(random() % 25) - 12, 0, 255));
    return testing::jpeg_file(rgb, w, h, 90, 6);
  }();
  return file;
}

void Prepare12MP(benchmark::State& state) {
  const Bytes& file = photograph();
  for (auto _ : state) {
    auto prepared = page_images::prepare(file);
    if (!prepared) state.SkipWithError(prepared.error().message.c_str());
    benchmark::DoNotOptimize(prepared);
  }
  state.counters["photo_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(Prepare12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

void run_import(benchmark::State& state, bool finish) {
  const Bytes& file = photograph();
  testing::TempDir folder;
  service::Runtime runtime;
  auto opened = service::AppService::open_with_provider_file(
      folder.path(), std::nullopt, [](const json::Value&) {},
      service::AppService::Base{.runtime = &runtime, .environment = no_environment});
  if (!opened) {
    state.SkipWithError("no service");
    return;
  }
  std::shared_ptr<service::AppService> app = std::move(*opened);
  auto created = app->run("create_notebook", {{"commandId", "create"}, {"title", "Bench"}});
  const std::string notebook = (*created)["notebook"]["id"].get<std::string>();
  std::uint64_t revision = 1;
  const std::string digest = digest::sha256_hex(page_images::as_text(file));
  int n = 0;
  for (auto _ : state) {
    const std::string id = "import-" + std::to_string(n++);
    auto begun = app->run("begin_page_import", {{"notebookId", notebook},
                                                 {"importId", id},
                                                 {"byteLength", file.size()},
                                                 {"name", "Photo"},
                                                 {"mime", "image/jpeg"},
                                                 {"origin", "camera"},
                                                 {"sha256", digest}});
    if (!begun) return state.SkipWithError(begun.error().message.c_str());
    const std::string token = (*begun)["publicationToken"].get<std::string>();
    for (std::size_t at = 0; at < file.size(); at += 262144) {
      const std::span<const std::uint8_t> chunk(file.data() + at, std::min<std::size_t>(262144, file.size() - at));
      auto written = app->run("write_page_import_chunk", {{"notebookId", notebook},
                                                          {"importId", id},
                                                          {"offset", at},
                                                          {"bytes", pages::base64_encode(chunk)},
                                                          {"sha256", digest::sha256_hex(page_images::as_text(chunk))}});
      if (!written) return state.SkipWithError(written.error().message.c_str());
    }
    if (!finish) continue;
    // The same photograph each time: its pictures are stored once, so every
    // round writes the page, not the bytes again; the first round pays both.
    auto finished = app->run("finish_page_import", {{"commandId", "finish-" + id},
                                                    {"notebookId", notebook},
                                                    {"expectedRevision", revision},
                                                    {"payload", {{"importId", id}, {"publicationToken", token}}}});
    if (!finished) return state.SkipWithError(finished.error().message.c_str());
    revision += 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  app.reset();
}
void Import(benchmark::State& state) { run_import(state, true); }
void Stage(benchmark::State& state) { run_import(state, false); }
BENCHMARK(Stage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void RawWrite(benchmark::State& state) {
  const Bytes& file = photograph();
  testing::TempDir folder;
  int n = 0;
  for (auto _ : state) {
    const std::string path = (folder.path() / ("raw-" + std::to_string(n++))).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return state.SkipWithError("open");
    for (std::size_t at = 0; at < file.size(); at += 262144) {
      const std::size_t size = std::min<std::size_t>(262144, file.size() - at);
      if (::write(fd, file.data() + at, size) != static_cast<ssize_t>(size)) return state.SkipWithError("write");
    }
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
