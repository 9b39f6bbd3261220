// Importing a table into a notebook against the disk's own limit.
//
//   RawSqlite        the 8 MiB file's bytes written into SQLite in one
//                    transaction, as 128 rows of 64 KiB blobs, through the
//                    sqlite3 C API on a WAL database with synchronous=FULL, as
//                    the store opens its own;
//   PieceTexts       the floor of an upload whatever the runner costs: the
//                    pieces' stored texts alone (each piece's bytes as a JSON
//                    array of numbers, some 3.9 characters a byte), written
//                    into a table of the store's layout, each piece in its own
//                    durable transaction, on the same WAL settings;
//   ImportAndAccept  the same file through the command runner's line protocol
//                    (the lines written before the clock starts):
//                    begin_data_import, 128 write_data_import_chunk commands
//                    (each its own durable transaction, the bytes as a JSON
//                    array of numbers), finish_data_import (the original
//                    reassembled and its SHA-256 checked), then accept_data
//                    (the original read as delimited text, every cell typed
//                    and checked, the rows stored in content-addressed chunks
//                    of 128 rows).
// After the benchmarks it times RawSqlite and ImportAndAccept alternately
// (--rounds=N, 5 by default) and prints the medians and the import's speed as
// a share of the raw transaction's: the upload alone (goal at least 50%) and
// the upload with its accept (goal at least 25%). The table has 4,000
// observations of eight fields, 8 MiB in all.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "bench/support/timing.hpp"
#include "core/json/json.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro {
namespace {

constexpr std::size_t kRows = 4000;
constexpr std::size_t kNotes = 6;
constexpr std::size_t kPiece = 65'536;
constexpr std::size_t kLimit = 8'388'608;


std::string table() {
  const std::size_t header = 64;
  const std::size_t row = (kLimit - header) / kRows;
  const std::size_t note = (row - 24) / kNotes - 1;
  std::string text = "name,height";
  for (std::size_t k = 0; k < kNotes; ++k) text += ",note" + std::to_string(k);
  text += "\n";
  for (std::size_t i = 0; i < kRows; ++i) {
    text += "p" + std::to_string(i) + "," + std::to_string(140 + i % 50) + "." + std::to_string(i % 10);
    for (std::size_t k = 0; k < kNotes; ++k) {
      std::string letters(note, 'a');
      for (std::size_t j = 0; j < note; ++j) letters[j] = static_cast<char>('a' + (i * 13 + j * 7 + k) % 26);
      text += "," + letters;
    }
    text += "\n";
  }
  if (text.size() > kLimit) std::abort();
  return text;
}

const std::string& file() {
  static const std::string made = table();
  return made;
}

json::Value specification() {
  const json::Value interpretation{{"trimWhitespace", false},  {"decimalMark", "."}, {"missingTokens", json::Value::array()},
                                   {"categoryTokenMap", json::Value::object()},
                                   {"booleanTokenMap", {{"false", false}, {"true", true}}}};
  const auto column = [&](std::string id, std::string kind, std::string unit) {
    return json::Value{{"id", id},   {"name", id},          {"kind", kind}, {"unitLabel", unit},
                       {"categoryLevels", json::Value::array()}, {"interpretation", interpretation}};
  };
  json::Value columns = json::Value::array({column("name", "text", ""), column("height", "numeric", "cm")});
  for (std::size_t k = 0; k < kNotes; ++k) columns.push_back(column("note" + std::to_string(k), "text", ""));
  return json::Value{{"kind", "dataInvestigation"}, {"name", "Census"}, {"question", ""}, {"observationUnit", "one pupil"},
                     {"collectionDescription", ""}, {"originKind", "observed"}, {"columns", columns}};
}

// The file's bytes written into SQLite in one transaction, as 128 blobs.
struct RawSqlite {
  testing::TempDir folder;
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  std::size_t round = 0;

  RawSqlite() {
    if (sqlite3_open((folder.path() / "raw.sqlite3").c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE pieces(id TEXT PRIMARY KEY, data BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO pieces VALUES(?1,?2)", -1, &insert, nullptr);
  }
  ~RawSqlite() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }

  void write() {
    ++round;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (std::size_t at = 0; at < file().size(); at += kPiece) {
      const std::string id = std::to_string(round) + ":" + std::to_string(at);
      sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_blob(insert, 2, file().data() + at, static_cast<int>(std::min(kPiece, file().size() - at)),
                        SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
};

void BM_RawSqlite(benchmark::State& state) {
  RawSqlite raw;
  for (auto _ : state) raw.write();
  state.counters["files_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_PieceTexts(benchmark::State& state) {
  testing::TempDir folder;
  sqlite3* db = nullptr;
  if (sqlite3_open((folder.path() / "pieces.sqlite3").c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA journal_size_limit=8388608; "
               "CREATE TABLE data_asset_chunks(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL,data TEXT NOT NULL); "
               "CREATE INDEX data_asset_chunks_book ON data_asset_chunks(notebook_id)",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO data_asset_chunks VALUES(?1,'book',?2)", -1, &insert, nullptr);
  std::size_t round = 0;
  std::size_t characters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    std::vector<std::pair<std::string, std::string>> texts;
    characters = 0;
    for (std::size_t at = 0; at < file().size(); at += kPiece) {
      const std::string asset = "census-" + std::to_string(round);
      const std::string id = asset + ":" + std::to_string(at);
      json::Value bytes = json::Value::array();
      for (char c : std::string_view(file()).substr(at, kPiece)) bytes.push_back(static_cast<unsigned char>(c));
      std::string text = json::write(
          json::Value{{"assetId", asset}, {"bytes", std::move(bytes)}, {"id", id}, {"notebookId", "book"}, {"offset", at}});
      characters += text.size();
      texts.emplace_back(id, std::move(text));
    }
    state.ResumeTiming();
    for (const auto& [id, text] : texts) {
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.counters["stored_characters_per_byte"] = static_cast<double>(characters) / static_cast<double>(file().size());
  state.counters["files_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PieceTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

// The file through the command runner's line protocol into fresh notebooks
// of one service: each import and accept answers the time of its upload and
// of its accept, in milliseconds.
struct Importer {
  testing::TempDir folder;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string sha;
  std::vector<json::Value> pieces;
  std::size_t round = 0;
  // Under bench/instructions.sh, the last upload's and accept's instructions.
  std::optional<std::uint64_t> upload_instructions;
  std::optional<std::uint64_t> accept_instructions;

  Importer() {
    auto opened = service::AppService::open_with_provider_file(
        folder.path(), std::nullopt, [](const json::Value&) {},
        service::AppService::Base{.runtime = &runtime, .environment = no_environment});
    if (!opened) std::abort();
    app = std::move(*opened);
    sha = digest::sha256_hex(file());
    for (std::size_t at = 0; at < file().size(); at += kPiece) {
      json::Value bytes = json::Value::array();
      for (char c : std::string_view(file()).substr(at, kPiece)) bytes.push_back(static_cast<unsigned char>(c));
      pieces.push_back(std::move(bytes));
    }
  }
  ~Importer() { app.reset(); }

  // `pause` and `resume` bracket the untimed preparation of the lines.
  std::pair<double, double> once(const std::function<void()>& pause = {}, const std::function<void()>& resume = {}) {
    if (pause) pause();
    ++round;
    const std::string created = *service::run_line(
        *app, json::write(json::Value{{"command", "create_notebook"},
                                      {"args", {{"commandId", "create-" + std::to_string(round)}, {"title", "Bench"}}}}));
    const std::string notebook = json::Value::parse(created)["ok"]["notebook"]["id"].get<std::string>();
    const std::string upload = "census-" + std::to_string(round);
    // The lines are written before the clock starts: the page writes them,
    // and the runner's work starts from a line's text.
    std::size_t next = 0;
    const auto line_of = [&](std::string command, json::Value payload, std::uint64_t revision) {
      return json::write(json::Value{{"command", command},
                                     {"args", {{"commandId", "r" + std::to_string(round) + "-c" + std::to_string(++next)},
                                               {"notebookId", notebook},
                                               {"expectedRevision", revision},
                                               {"payload", std::move(payload)}}}});
    };
    std::vector<std::string> upload_lines;
    upload_lines.push_back(
        line_of("begin_data_import", {{"importId", upload}, {"byteLength", file().size()}, {"name", "census.csv"}}, 1));
    for (std::size_t i = 0; i < pieces.size(); ++i)
      upload_lines.push_back(
          line_of("write_data_import_chunk", {{"importId", upload}, {"offset", i * kPiece}, {"bytes", pieces[i]}}, 1));
    upload_lines.push_back(line_of("finish_data_import", {{"importId", upload}, {"sha256", sha}}, 1));
    const std::string accept_line = line_of(
        "accept_data",
        {{"baseDocumentId", nullptr}, {"importId", upload}, {"mappingConfirmed", true}, {"specification", specification()}},
        1);
    const auto send = [&](const std::string& line) {
      const std::string answer = *service::run_line(*app, line);
      if (answer.rfind("{\"ok\"", 0) != 0) {
        std::fprintf(stderr, "%s\n", answer.substr(0, 300).c_str());
        std::abort();
      }
    };
    if (resume) resume();
    bench::instructions::border();
    const auto started = std::chrono::steady_clock::now();
    for (const std::string& line : upload_lines) send(line);
    const auto uploaded = std::chrono::steady_clock::now();
    bench::instructions::border();
    upload_instructions = bench::instructions::last_call();
    bench::instructions::border();
    send(accept_line);
    const auto accepted = std::chrono::steady_clock::now();
    bench::instructions::border();
    accept_instructions = bench::instructions::last_call();
    return {std::chrono::duration<double, std::milli>(uploaded - started).count(),
            std::chrono::duration<double, std::milli>(accepted - uploaded).count()};
  }
};

void BM_ImportAndAccept(benchmark::State& state) {
  Importer importer;
  double upload_ms = 0;
  double accept_ms = 0;
  for (auto _ : state) {
    const auto [upload, accept] = importer.once([&] { state.PauseTiming(); }, [&] { state.ResumeTiming(); });
    upload_ms += upload;
    accept_ms += accept;
  }
  state.counters["upload_ms"] = upload_ms / static_cast<double>(state.iterations());
  state.counters["accept_ms"] = accept_ms / static_cast<double>(state.iterations());
  state.counters["files_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportAndAccept)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The raw transaction and the import through the runner, alternating round
// by round: each side's median and the import's speed as a share of the raw
// transaction's (raw time over the import's), for the upload alone and for
// the upload with its accept.
void compare(int rounds) {
  RawSqlite raw;
  Importer importer;
  std::vector<double> raws, uploads, accepts, wholes;
  std::vector<double> raws_counted, uploads_counted, wholes_counted;
  std::printf("\nRaw transaction against the runner's import, %d alternating rounds; load average before: %s\n", rounds,
              bench::load_average().c_str());
  for (int round = 0; round < rounds; ++round) {
    bench::instructions::border();
    const auto start = std::chrono::steady_clock::now();
    raw.write();
    raws.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    bench::instructions::border();
    const auto raw_instructions = bench::instructions::last_call();
    const auto [upload, accept] = importer.once();
    uploads.push_back(upload);
    accepts.push_back(accept);
    wholes.push_back(upload + accept);
    if (raw_instructions && importer.upload_instructions && importer.accept_instructions) {
      raws_counted.push_back(static_cast<double>(*raw_instructions));
      uploads_counted.push_back(static_cast<double>(*importer.upload_instructions));
      wholes_counted.push_back(static_cast<double>(*importer.upload_instructions + *importer.accept_instructions));
    }
  }
  const double r = bench::median(raws);
  const double u = bench::median(uploads);
  const double a = bench::median(accepts);
  const double w = bench::median(wholes);
  std::printf("raw %.1f ms; upload %.1f ms (%.1f%% of the raw speed, goal 50%%); accept %.1f ms; upload and accept %.1f ms "
              "(%.1f%%, goal 25%%)\n",
              r, u, 100.0 * r / u, a, w, 100.0 * r / w);
  if (!raws_counted.empty()) {
    const double ri = bench::median(raws_counted), ui = bench::median(uploads_counted), wi = bench::median(wholes_counted);
    std::printf("by instructions (callgrind): raw %.1f M; upload %.1f M (%.1f%%); upload and accept %.1f M (%.1f%%)\n",
                ri * 1e-6, ui * 1e-6, 100.0 * ri / ui, wi * 1e-6, 100.0 * ri / wi);
  }
  std::printf("load average after: %s\n", bench::load_average().c_str());
}

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv, 5, [](const lumaro::bench::Options& given) {
    lumaro::compare(given.rounds);
    return true;
  });
}
