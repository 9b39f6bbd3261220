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
// Opening a received copy of 200 notebooks with their editing histories
// (typed lines reviewed into a document, an accepted expression, ink and a
// title: 1,200 actions), as "copy_read" and then "copy_restore" each open the
// same copy: the first opening reads every notebook through the store's
// readers and checks every action of their histories, the second finds the same store
// known whole and only unpacks it and brings it to the current schema
// (OpenReceivedCopyFirst against OpenReceivedCopyAgain), beside unzip and the
// sqlite3 shell's .restore of the same copy (UnzipAndRestorePeer).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/folders.hpp"
#include "app/base/row.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/digest/digest.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "bench/support/instructions.hpp"
#include "bench/support/main.hpp"
#include "bench/support/peer.hpp"
#include "bench/support/timing.hpp"
#include "bench/support/whole.hpp"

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

std::string snapshot_command(const Fixture& f) {
  const fs::path snapshot = f.root / "paginas.sqlite3";
  return "sqlite3 '" + f.database.string() + "' \"VACUUM INTO '" + snapshot.string() + "'\"";
}

std::string archive_command(const Fixture& f) {
  const fs::path archive = f.root / "peer.zip";
  return "cd '" + f.root.string() + "' && zip -0 -q '" + archive.string() + "' paginas.sqlite3 a.json b.json c.json";
}

std::string peer_command(const Fixture& f) { return snapshot_command(f) + " && " + archive_command(f); }

void remove_peer_products(const Fixture& f) {
  fs::remove(f.root / "paginas.sqlite3");
  fs::remove(f.root / "peer.zip");
}

// Why a peer's product is not what it was run for, naming the peer ("zip",
// "sqlite3 (.restore)"); `why` empty when it is.
struct Fault {
  std::string peer;
  std::string why;
};

// Whether a Google Benchmark case met a peer that could not measure (named
// on standard error already): the program then fails, as a side-by-side
// part that could not measure does.
bool case_peer_failed = false;

void fail_case(benchmark::State& state, const Fault& fault) {
  bench::peer_failed(fault.peer, fault.why);
  case_peer_failed = true;
  state.SkipWithError((fault.peer + " could not measure").c_str());
}

// The entries of the archive at `path` with their lengths, by name; the
// failure in words when there is none or it does not read as one.
std::expected<std::map<std::string, std::uint64_t>, std::string> entries_of(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("made no archive");
  std::map<std::string, std::uint64_t> listed;
  const auto archive = zip::Reader::open(fd);
  if (archive)
    for (const zip::Entry& entry : archive->entries()) listed[entry.name] = entry.size;
  ::close(fd);
  if (!archive) return std::unexpected("made no archive that reads: " + archive.error().text);
  return listed;
}

// The names and lengths, as a fault names them: " a.json 2 b.json 0", or
// " nothing".
std::string listing(const std::map<std::string, std::uint64_t>& entries) {
  std::string out;
  for (const auto& [name, bytes] : entries) out += " " + name + " " + std::to_string(bytes);
  return out.empty() ? " nothing" : out;
}

// What the peer's products are held to after each timed run: the snapshot
// checked whole once before any is timed (every row of every table the
// store's), then by its length and the digest of all its bytes
// (bench/support/whole.hpp), since VACUUM INTO of an unchanged store makes
// the same bytes each time; the three documents by theirs.
struct Checked {
  bool measured = false;
  bench::Whole snapshot;
  std::map<std::string, bench::Whole> documents;
};

// The entries of the archive at `path`, each read whole through its CRC-32
// and digested, by name; the failure in words when one does not read.
std::expected<std::map<std::string, bench::Whole>, std::string> entry_contents(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("made no archive");
  std::map<std::string, bench::Whole> held;
  std::string failed;
  if (const auto archive = zip::Reader::open(fd); !archive) {
    failed = "made no archive that reads: " + archive.error().text;
  } else {
    for (const zip::Entry& entry : archive->entries()) {
      bench::Digesting digesting;
      const auto read = archive->read(entry, [&](std::string_view bytes) -> zip::Result<void> {
        digesting.update(bytes);
        return {};
      });
      if (!read) {
        failed = "made an archive whose " + entry.name + " does not read: " + read.error().text;
        break;
      }
      held[entry.name] = digesting.done();
    }
  }
  ::close(fd);
  if (!failed.empty()) return std::unexpected(failed);
  return held;
}

// Whether what one run of the peer made is what it is timed for, checked
// whole after each run (untimed): a snapshot of the checked one's length and
// digest, and an archive that lists it and the three documents, each at its
// length, each entry read whole holding the bytes of the file it was made
// from. A peer that works on its first call only, makes a sparse file of
// the snapshot's length, writes only some of its blocks, or writes entries
// of the right names and lengths holding zeros would otherwise give a ratio
// against nothing.
Fault product_fault(const Fixture& f, const Checked& checked) {
  const std::uintmax_t snapshot_bytes = checked.snapshot.length;
  std::error_code error;
  const std::uintmax_t made = fs::file_size(f.root / "paginas.sqlite3", error);
  if (error) return {"sqlite3", "VACUUM INTO made no paginas.sqlite3"};
  if (made != snapshot_bytes)
    return {"sqlite3", "VACUUM INTO made a paginas.sqlite3 of " + std::to_string(made) + " bytes, not " +
                           std::to_string(snapshot_bytes)};
  if (const std::string held = bench::whole_fault(f.root / "paginas.sqlite3", checked.snapshot); !held.empty())
    return {"sqlite3", "VACUUM INTO made a paginas.sqlite3 that holds " + held + " where the checked snapshot's "
                       "bytes are"};
  const auto listed = entries_of(f.root / "peer.zip");
  if (!listed) return {"zip", listed.error()};
  std::map<std::string, std::uint64_t> wanted = {{"paginas.sqlite3", snapshot_bytes}};
  for (const auto& [name, document] : checked.documents) wanted[name] = document.length;
  if (*listed != wanted)
    return {"zip", "its archive lists" + listing(*listed) + ", not the snapshot and the three documents at their "
                   "lengths (" + listing(wanted).substr(1) + ")"};
  const auto contents = entry_contents(f.root / "peer.zip");
  if (!contents) return {"zip", contents.error()};
  for (const auto& [name, held] : *contents) {
    const bench::Whole& source = name == "paginas.sqlite3" ? checked.snapshot : checked.documents.at(name);
    if (const std::string differs = bench::difference(held, source); !differs.empty())
      return {"zip", "its archive's " + name + " holds " + differs + ", not the bytes of the " + name + " it was given"};
  }
  return {};
}

// Runs `command` with its standard error kept; "" when it exited 0, else why
// it failed: the last line it wrote, or how it ended.
std::string failure_of(const Fixture& f, const std::string& command) {
  const fs::path said = f.root / "peer-errors.txt";
  const int status = std::system((command + " 2> '" + said.string() + "'").c_str());
  std::ifstream in(said);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(said);
  if (status == 0) return {};
  const std::string line = bench::last_line(written);
  if (!line.empty()) return line;
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "did not end normally";
}

// The rows of every table of the database at `path`, by table; the failure
// in words when it does not open or read as one.
std::expected<std::map<std::string, std::int64_t>, std::string> rows_of(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::unexpected(path.filename().string() + " was not made");
  auto connection = base::Connection::open(path, base::Connection::Access::ReadOnly);
  if (!connection) return std::unexpected(connection.error().display());
  auto tables = connection->found("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {});
  if (!tables) return std::unexpected(tables.error().display());
  std::map<std::string, std::int64_t> rows;
  for (const base::Row& table : std::move(*tables).into_rows()) {
    const auto name = table.get<std::string>(0);
    if (!name) return std::unexpected(name.error().display());
    auto counted = connection->found("SELECT count(*) FROM \"" + *name + "\"", {});
    if (!counted || counted->rows.empty()) return std::unexpected("the rows of " + *name + " could not be counted");
    const auto count = std::move(*counted).into_rows().front().get<std::int64_t>(0);
    if (!count) return std::unexpected(count.error().display());
    rows[*name] = *count;
  }
  return rows;
}

// The tables whose rows differ, as a fault names them: " image_assets
// 200/0 notebooks 20/19" (wanted/found), a table not there at all
// " tutor_contexts missing" and one that should not be " scratch (not in
// the copy)"; the tables alike are left out.
std::string counts(const std::map<std::string, std::int64_t>& wanted,
                   const std::map<std::string, std::int64_t>& found) {
  std::string out;
  for (const auto& [table, rows] : wanted) {
    const auto there = found.find(table);
    if (there == found.end())
      out += " " + table + " missing";
    else if (there->second != rows)
      out += " " + table + " " + std::to_string(rows) + "/" + std::to_string(there->second);
  }
  for (const auto& [table, rows] : found)
    if (!wanted.contains(table)) out += " " + table + " (not in the copy)";
  return out;
}

// Whether the database at `made` has the schema of the one at `reference`
// and holds every row of every table of it, and no other: "" when it does,
// else what of the schema differs, or the first table that differs and how. Compared by SQLite itself, both attached to one
// connection (untimed): each table's rows of one side that the other does
// not hold, both ways, beside their counts.
std::string content_fault(const fs::path& made, const fs::path& reference) {
  auto connection = base::Connection::open(made, base::Connection::Access::ReadOnly);
  if (!connection) return connection.error().display();
  if (auto attached = connection->execute("ATTACH DATABASE ?1 AS reference", reference.string()); !attached)
    return attached.error().display();
  // The schema first: every table, index, view and trigger with its SQL,
  // both ways, so that a database holding the rows without an index (or
  // with one of its own) is seen.
  const auto entries = [&](const std::string& one, const std::string& other) -> std::expected<std::string, std::string> {
    auto found = connection->found("SELECT type || ' ' || name FROM (SELECT type, name, tbl_name, sql FROM " + one +
                                       ".sqlite_master EXCEPT SELECT type, name, tbl_name, sql FROM " + other +
                                       ".sqlite_master) ORDER BY 1",
                                   {});
    if (!found) return std::unexpected(found.error().display());
    // The first five named, then how many more.
    std::string out;
    std::size_t seen = 0;
    for (const base::Row& row : std::move(*found).into_rows()) {
      const auto entry = row.get<std::string>(0);
      if (!entry) return std::unexpected(entry.error().display());
      if (seen++ < 5) out += (out.empty() ? "" : ", ") + *entry;
    }
    if (seen > 5) out += " and " + std::to_string(seen - 5) + " more";
    return out;
  };
  const auto lacking = entries("reference", "main");
  if (!lacking) return lacking.error();
  const auto extra = entries("main", "reference");
  if (!extra) return extra.error();
  if (!lacking->empty() || !extra->empty())
    return "its schema is not the copy's (" + (lacking->empty() ? std::string() : "missing or other: " + *lacking) +
           (!lacking->empty() && !extra->empty() ? "; " : "") +
           (extra->empty() ? std::string() : "not in the copy: " + *extra) + ")";
  auto tables = connection->found("SELECT name FROM reference.sqlite_master WHERE type = 'table' ORDER BY name", {});
  if (!tables) return tables.error().display();
  const auto count = [&](const std::string& sql) -> std::expected<std::int64_t, std::string> {
    auto counted = connection->found(sql, {});
    if (!counted || counted->rows.empty()) return std::unexpected("could not count: " + sql);
    const auto n = std::move(*counted).into_rows().front().get<std::int64_t>(0);
    if (!n) return std::unexpected(n.error().display());
    return *n;
  };
  for (const base::Row& table : std::move(*tables).into_rows()) {
    const auto name = table.get<std::string>(0);
    if (!name) return name.error().display();
    const std::string ours = "reference.\"" + *name + "\"", theirs = "main.\"" + *name + "\"";
    const auto missing = count("SELECT count(*) FROM (SELECT * FROM " + ours + " EXCEPT SELECT * FROM " + theirs + ")");
    const auto other = count("SELECT count(*) FROM (SELECT * FROM " + theirs + " EXCEPT SELECT * FROM " + ours + ")");
    const auto wanted = count("SELECT count(*) FROM " + ours);
    const auto held = count("SELECT count(*) FROM " + theirs);
    for (const auto* counted : {&missing, &other, &wanted, &held})
      if (!*counted) return counted->error();
    if (*missing != 0 || *other != 0 || *wanted != *held)
      return "its " + *name + " holds " + std::to_string(*held) + " rows, not " + std::to_string(*wanted) + ", " +
             std::to_string(*missing) + " of them missing and " + std::to_string(*other) + " others";
  }
  return {};
}

// Whether the peer makes what it is timed for, checked whole once before it
// is timed: the snapshot opens and holds every row of every table of the
// store, and the archive holds the snapshot and the three documents whole;
// the snapshot's length and digest are kept for the check of every timed
// run. False, after naming the peer and why, when it does not (a peer that
// is missing or does nothing would give a ratio against nothing).
bool peer_makes_the_copy(const Fixture& f, Checked& checked) {
  const auto done = [&](bool measured) {
    remove_peer_products(f);
    return measured;
  };
  if (const std::string failed = failure_of(f, snapshot_command(f)); !failed.empty())
    return done(bench::peer_failed("sqlite3", failed + " (Debian's sqlite3 is needed)"));
  const auto theirs = rows_of(f.root / "paginas.sqlite3");
  if (!theirs) return done(bench::peer_failed("sqlite3", "VACUUM INTO made no database that opens: " + theirs.error()));
  const auto ours = rows_of(f.database);
  if (!ours) return done(bench::peer_failed("sqlite3", "the store could not be read: " + ours.error()));
  if (*theirs != *ours)
    return done(bench::peer_failed("sqlite3", "VACUUM INTO made a database without the store's rows (rows in the "
                                              "store/in its database:" + counts(*ours, *theirs) + ")"));
  if (const std::string differs = content_fault(f.root / "paginas.sqlite3", f.database); !differs.empty())
    return done(bench::peer_failed("sqlite3", "VACUUM INTO made a database other than the store: " + differs));
  auto snapshot = bench::whole_of(f.root / "paginas.sqlite3");
  if (!snapshot) return done(bench::peer_failed("sqlite3", "VACUUM INTO made a paginas.sqlite3 that cannot be read"));
  checked.snapshot = std::move(*snapshot);
  for (const char* name : {"a.json", "b.json", "c.json"}) {
    auto document = bench::whole_of(f.root / name);
    if (!document) return done(bench::peer_failed("zip", std::string("its document ") + name + " cannot be read"));
    checked.documents[name] = std::move(*document);
  }
  if (const std::string failed = failure_of(f, archive_command(f)); !failed.empty())
    return done(bench::peer_failed("zip", failed + " (Info-ZIP's zip is needed)"));
  if (const Fault fault = product_fault(f, checked); !fault.why.empty())
    return done(bench::peer_failed(fault.peer, fault.why));
  return done(true);
}

// peer_makes_the_copy() once for the program: its outcome, and the
// snapshot the timed runs are held to.
const Checked& peer_checked(const Fixture& f) {
  static const Checked once = [&] {
    Checked made;
    made.measured = peer_makes_the_copy(f, made);
    return made;
  }();
  return once;
}

// Seconds of one run of the peer, timed alone, then what it made checked;
// the fault when it failed or made something else.
std::expected<double, Fault> peer_copy(const Fixture& f, const Checked& checked) {
  const std::string command = peer_command(f);
  const auto start = std::chrono::steady_clock::now();
  const bool ran = std::system(command.c_str()) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A run that failed is named by what it did not make, where that shows.
  Fault fault = product_fault(f, checked);
  if (!ran && fault.why.empty()) fault = {"sqlite3 and zip", "failed"};
  remove_peer_products(f);
  if (!fault.why.empty()) return std::unexpected(std::move(fault));
  return seconds;
}

void MakeCopy(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state)
    if (make_copy(f) < 0) state.SkipWithError("the copy failed");
}
BENCHMARK(MakeCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void SqliteShellAndZip(benchmark::State& state) {
  Fixture& f = fixture();
  const Checked& checked = peer_checked(f);
  if (!checked.measured) {
    case_peer_failed = true;
    return state.SkipWithError("the peer could not measure");
  }
  int run = 0;
  for (auto _ : state) {
    ++run;
    const auto made = peer_copy(f, checked);
    if (!made) return fail_case(state, {made.error().peer, made.error().why + " in run " + std::to_string(run)});
  }
}
BENCHMARK(SqliteShellAndZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A store of 200 notebooks without photographs, each with the editing
// history a learner's notebook holds, made through the service as the page
// makes it: an expression accepted, typed lines saved as a draft, reviewed
// into the notebook's document (three items) and accepted, four strokes of
// ink and a new title, nine changes after the notebook's creation
// (LUMARO_COPY_BENCH_NOTEBOOKS sets another number of notebooks). A copy's
// first opening checks every action of every notebook's history, so it is
// their number that its time follows: the first opening's case counts them
// ("actions"). Copies are made one after another, each
// after the first notebook was renamed once more: no two hold the same store.
int opening_notebooks() {
  const char* given = std::getenv("LUMARO_COPY_BENCH_NOTEBOOKS");
  const int count = given != nullptr ? std::atoi(given) : 200;
  return count > 0 ? count : 200;
}

std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

// The service of a new temporary folder made from `pattern`, kept in `root`.
std::shared_ptr<service::AppService> service_in(const char* pattern, fs::path& root, service::Runtime& runtime) {
  std::string folder = (fs::temp_directory_path() / pattern).string();
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  root = base::resolved(folder);
  auto opened = service::AppService::open_with_provider_file(
      root / "data", std::nullopt, [](const json::Value&) {},
      service::AppService::Base{.runtime = &runtime, .environment = no_environment});
  if (!opened) std::abort();
  return std::move(*opened);
}

struct Notebooks {
  fs::path root;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::string first;
  std::int64_t first_revision = 1;
  int made = 0;
  int sent = 0;

  Notebooks() {
    app = service_in("lumaro-copy-open-bench-XXXXXX", root, runtime);
    for (int i = 0, count = opening_notebooks(); i < count; ++i) {
      auto created = app->run("create_notebook", {{"commandId", "open-" + std::to_string(i)},
                                                  {"title", "Bench"},
                                                  {"notation", "en"}});
      if (!created) std::abort();
      const std::string id = (*created)["notebook"]["id"].get<std::string>();
      const std::int64_t revision = history(id, i);
      if (i == 0) first = id, first_revision = revision;
    }
  }
  ~Notebooks() {
    app.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // One change of `notebook` at `revision`; the answer, or the program ends.
  json::Value change(const std::string& notebook, std::int64_t& revision, const char* command, json::Value payload) {
    auto answer = app->run(command, {{"commandId", "history-" + std::to_string(++sent)},
                                     {"notebookId", notebook},
                                     {"expectedRevision", revision},
                                     {"payload", std::move(payload)}});
    if (!answer) {
      std::fprintf(stderr, "copy_bench: %s failed: %s\n", command, answer.error().message.c_str());
      std::abort();
    }
    revision = (*answer)["notebook"]["revision"].get<std::int64_t>();
    return std::move(*answer);
  }

  // The nine actions of the history; the notebook's revision after them.
  std::int64_t history(const std::string& notebook, int i) {
    std::int64_t revision = 1;
    const std::string c = std::to_string(i % 9 + 1);
    change(notebook, revision, "accept_expression", {{"expression", "x^2 - 3x + " + c}});
    change(notebook, revision, "save_expression_draft",
           {{"expression", "x^2 - " + c + " = 0\nf(x) = a*x + " + c + "\na = 2"}, {"baseDraftId", nullptr}});
    const json::Value prepared = change(notebook, revision, "prepare_math_items", json::Value::object());
    json::Value choices = json::Value::array();
    for (int k = 0; k < 3; ++k) choices.push_back({{"mode", "acceptMeaning"}});
    change(notebook, revision, "accept_math_items",
           {{"batchId", prepared["changes"]["mathReviewBatchId"]}, {"choices", std::move(choices)}});
    std::vector<std::string> strokes;
    for (int k = 0; k < 4; ++k) {
      strokes.push_back("stroke-" + std::to_string(k));
      json::Value samples = json::Value::array();
      for (int s = 0; s < 24; ++s)
        samples.push_back({{"x", 40.0 + 9 * s + 60 * k}, {"y", 80.0 + (s * 7) % 30}, {"elapsedMs", 8.0 * s}, {"pressure", 0.5}});
      change(notebook, revision, "apply_ink_edit",
             {{"addStroke", {{"id", strokes.back()},
                             {"surface", {{"width", 800.0}, {"height", 600.0}}},
                             {"pointerType", "pen"},
                             {"samples", std::move(samples)}}},
              {"activeStrokeIds", strokes}});
    }
    change(notebook, revision, "rename_notebook", {{"title", "Bench " + std::to_string(i)}});
    return revision;
  }

  store::SnapshotSource snapshot_source() {
    auto guard = app->store();
    if (!guard) std::abort();
    return (*guard)->snapshot_source();
  }

  fs::path store_path() {
    auto guard = app->store();
    if (!guard) std::abort();
    return (*guard)->path();
  }

  // A copy of the store as it is now, renamed first; its path.
  fs::path fresh_copy() {
    change(first, first_revision, "rename_notebook", {{"title", "Bench " + std::to_string(++made)}});
    const fs::path destination = root / ("made-" + std::to_string(made));
    fs::create_directories(destination);
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto copy = copy::make_with(snapshot_source(), json::Value::object(), copy::Made{}, copy::Values{}, false, "", 0,
                                destination, flag);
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

// The editing actions the store's notebooks hold.
double actions() {
  auto connection = base::Connection::open(notebooks().store_path(), base::Connection::Access::ReadOnly);
  if (!connection) return 0;
  auto counted = connection->found("SELECT count(*) FROM notebook_actions", {});
  if (!counted || counted->rows.empty()) return 0;
  return static_cast<double>(std::move(*counted).into_rows().front().get<std::int64_t>(0).value_or(0));
}

void OpenReceivedCopyFirst(benchmark::State& state) {
  state.counters["notebooks"] = opening_notebooks();
  state.counters["actions"] = actions();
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
// sqlite3 shell's .restore of its store into a new database. What each of
// the two made is checked after each run, untimed and whole, and the one
// that failed is named: every entry of the copy unpacked holding the bytes
// our reader finds in it (its length and digest), then the restored
// database holding every row of every table of the store it was restored
// from (the unpacked one, just checked), so that an unzip or a .restore that
// did nothing, wrote zeros or wrote part of its product gives no figure.
Fault restore_fault(const fs::path& into, const std::map<std::string, bench::Whole>& entries) {
  for (const auto& [name, held] : entries) {
    std::error_code error;
    const std::uintmax_t made = fs::file_size(into / name, error);
    if (error) return {"unzip", "unpacked no " + name + " from the copy"};
    if (made != held.length)
      return {"unzip", "unpacked " + name + " at " + std::to_string(made) + " bytes, not " + std::to_string(held.length)};
    if (const std::string differs = bench::whole_fault(into / name, held); !differs.empty())
      return {"unzip", "unpacked a " + name + " that holds " + differs + ", not the copy's"};
  }
  const auto restored = rows_of(into / "restored.sqlite3");
  if (!restored) return {"sqlite3 (.restore)", "restored no database that opens: " + restored.error()};
  const auto rows = rows_of(into / "paginas.sqlite3");
  if (!rows) return {"unzip", "unpacked a paginas.sqlite3 that does not open: " + rows.error()};
  if (*restored != *rows)
    return {"sqlite3 (.restore)",
            "restored a database without the copy's rows (rows in the copy/restored:" + counts(*rows, *restored) + ")"};
  if (const std::string differs = content_fault(into / "restored.sqlite3", into / "paginas.sqlite3"); !differs.empty())
    return {"sqlite3 (.restore)", "restored a database other than the copy's: " + differs};
  return {};
}

void UnzipAndRestorePeer(benchmark::State& state) {
  const fs::path path = notebooks().fresh_copy();
  const fs::path into = notebooks().root / "peer-restore";
  const std::string command = "rm -rf '" + into.string() + "' && unzip -q '" + path.string() + "' -d '" +
                              into.string() + "' && sqlite3 '" + (into / "restored.sqlite3").string() +
                              "' \".restore '" + (into / "paginas.sqlite3").string() + "'\"";
  const auto entries = entry_contents(path);
  if (!entries) return state.SkipWithError("the copy could not be read");
  int run = 0;
  for (auto _ : state) {
    ++run;
    const bool ran = std::system(command.c_str()) == 0;
    state.PauseTiming();
    // A run that failed is named by what it did not make, where that shows.
    Fault fault = restore_fault(into, *entries);
    if (!ran && fault.why.empty()) fault = {"unzip and sqlite3 (.restore)", "failed"};
    state.ResumeTiming();
    if (!fault.why.empty()) {
      fail_case(state, {fault.peer, fault.why + " in run " + std::to_string(run)});
      break;
    }
  }
  std::error_code ignored;
  fs::remove_all(into, ignored);
}
BENCHMARK(UnzipAndRestorePeer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Both sides alternately, round by round, so that both meet the same load and
// the same state of the page cache. False when a copy failed: then there is
// no figure, and the program fails.
bool alternate(int rounds) {
  Fixture& f = fixture();
  const Checked& checked = peer_checked(f);
  if (!checked.measured) return false;
  std::printf("load average before: %s\n", bench::load_average().c_str());
  std::vector<double> ours, theirs, ratios;
  for (int i = 0; i < rounds; ++i) {
    const double a = make_copy(f);
    const auto b = peer_copy(f, checked);
    if (a < 0) {
      std::fprintf(stderr, "the engine's copy failed in round %d: no figures\n", i + 1);
      return false;
    }
    if (!b) return bench::peer_failed(b.error().peer, b.error().why + " in round " + std::to_string(i + 1));
    ours.push_back(a), theirs.push_back(*b), ratios.push_back(*b / a);
  }
  std::printf("%d alternating rounds: engine median %.0f ms, sqlite3 VACUUM INTO + zip -0 median %.0f ms; peer / "
              "engine median %.2f, worst round %.2f (goal at least 0.5)\n",
              rounds, bench::median(ours) * 1e3, bench::median(theirs) * 1e3, bench::median(ratios),
              *std::min_element(ratios.begin(), ratios.end()));
  std::printf("load average after: %s\n", bench::load_average().c_str());
  return true;
}

// ---- The strokes of one notebook ----
//
// A notebook written by hand holds an action and a source revision for each
// stroke, each source listing every stroke then on the page (with the front
// end's UUID identifiers the store grows faster than the strokes), so the
// measure of a copy is its bytes. Copies of one notebook of 256 to 4,096
// strokes (each a pen stroke of eight samples written one at a time through
// the service, short identifiers "s1" and UUIDs) and of 64 notebooks of 256
// strokes each, read first as "copy_read" reads them, beside unzip and the
// sqlite3 shell's .restore of the same copy: the ratio at each size and the
// exponent of the first opening in the copy's bytes. Under bench/instructions.sh
// each side's instructions are printed beside its time (the peer's shell,
// unzip, sqlite3 and rm summed), with the ratio and the exponent by them.
// LUMARO_COPY_BENCH_STROKES sets the largest size (4096 unless told).
// LUMARO_COPY_BENCH_KEEP names a folder where the last copy read at each size
// is kept (e.g. "1-notebook-x-4096-short-ids.lumaro"); LUMARO_COPY_BENCH_READ
// names kept copies (separated by ':') to read instead of everything else,
// each once beside the peer, so that bench/instructions.sh counts the reading
// of sizes whose writing, one stroke at a time, callgrind would not finish.
std::size_t most_strokes() {
  const char* given = std::getenv("LUMARO_COPY_BENCH_STROKES");
  const long count = given != nullptr ? std::atol(given) : 4096;
  return count >= 256 ? static_cast<std::size_t>(count) : 4096;
}

struct InkStore {
  fs::path root;
  service::Runtime runtime;
  std::shared_ptr<service::AppService> app;
  std::vector<std::string> notebooks;
  std::vector<std::int64_t> revisions;
  std::vector<std::vector<std::string>> strokes;
  bool uuids = false;
  std::mt19937_64 random{7};
  int sent = 0;
  int made = 0;

  InkStore(int count, bool uuid_ids) : uuids(uuid_ids) {
    app = service_in("lumaro-copy-ink-bench-XXXXXX", root, runtime);
    for (int i = 0; i < count; ++i) {
      auto created = app->run("create_notebook", {{"commandId", "ink-create-" + std::to_string(i)}, {"title", "Ink"}});
      if (!created) std::abort();
      notebooks.push_back((*created)["notebook"]["id"].get<std::string>());
      revisions.push_back(1);
      strokes.emplace_back();
    }
  }
  ~InkStore() {
    app.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  InkStore(const InkStore&) = delete;
  InkStore& operator=(const InkStore&) = delete;

  json::Value change(std::size_t at, const char* command, json::Value payload) {
    auto answer = app->run(command, {{"commandId", "ink-" + std::to_string(++sent)},
                                     {"notebookId", notebooks[at]},
                                     {"expectedRevision", revisions[at]},
                                     {"payload", std::move(payload)}});
    if (!answer) {
      std::fprintf(stderr, "copy_bench: %s failed: %s\n", command, answer.error().message.c_str());
      std::abort();
    }
    revisions[at] = (*answer)["notebook"]["revision"].get<std::int64_t>();
    return std::move(*answer);
  }

  std::string stroke_id(std::size_t k) {
    if (!uuids) return "s" + std::to_string(k + 1);
    char text[64];
    const std::uint64_t a = random(), b = random();
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                  static_cast<unsigned>(0x8000 | (b >> 50)), static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return text;
  }

  // One more stroke of ink, the page listing every stroke so far.
  json::Value write_stroke(std::size_t at) {
    std::vector<std::string>& ink = strokes[at];
    const std::size_t k = ink.size();
    ink.push_back(stroke_id(k));
    json::Value samples = json::Value::array();
    for (int s = 0; s < 8; ++s)
      samples.push_back({{"x", 20.0 + 3 * s + static_cast<double>(k % 40) * 19},
                         {"y", 30.0 + static_cast<double>((k / 40) % 500) * 1.1 + (s * 7) % 11},
                         {"elapsedMs", 8.0 * s},
                         {"pressure", 0.5}});
    return change(at, "apply_ink_edit",
                  {{"addStroke", {{"id", ink.back()},
                                  {"surface", {{"width", 800.0}, {"height", 600.0}}},
                                  {"pointerType", "pen"},
                                  {"samples", std::move(samples)}}},
                   {"activeStrokeIds", ink}});
  }

  void write_up_to(std::size_t count) {
    for (std::size_t at = 0; at < notebooks.size(); ++at)
      while (strokes[at].size() < count) write_stroke(at);
  }

  fs::path store_path() {
    auto guard = app->store();
    if (!guard) std::abort();
    return (*guard)->path();
  }

  // A copy of the store as it is now, the first notebook renamed first (no
  // two copies hold the same store, which a first opening would know).
  fs::path fresh_copy() {
    change(0, "rename_notebook", {{"title", "Ink " + std::to_string(++made)}});
    const fs::path destination = root / ("made-" + std::to_string(made));
    fs::create_directories(destination);
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto guard = app->store();
    if (!guard) std::abort();
    auto copy = copy::make_with((*guard)->snapshot_source(), json::Value::object(), copy::Made{}, copy::Values{}, false,
                                "", 0, destination, flag);
    if (!copy) std::abort();
    return copy->path;
  }
};

// Whether the copy at `path` opens, read first as "copy_read" reads it (its
// opened store let go before the answer).
bool open_in(const fs::path& path, const fs::path& root) {
  auto opened = copy::open(path, "", root);
  return opened && *opened;
}

// One size of the axis: the copy's bytes, the first opening's and the peer's
// median seconds and the median of their ratio, round by round.
struct InkFigure {
  std::string what;
  double bytes = 0;
  double ours = 0;
  double theirs = 0;
  double ratio = 0;
  // Under bench/instructions.sh: the medians of the instructions of each
  // side (the peer's processes summed), else 0.
  double ours_instructions = 0;
  double theirs_instructions = 0;
};

// The processes' dumps callgrind has written under bench/instructions.sh
// ("<prefix>.<pid>" and "<prefix>.<pid>.<n>"), by name.
std::set<std::string> callgrind_dumps() {
  std::set<std::string> out;
  const char* prefix = std::getenv("LUMARO_CALLGRIND_OUT");
  if (prefix == nullptr || *prefix == '\0') return out;
  const fs::path base(prefix);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base.parent_path(), error))
    if (entry.path().filename().string().starts_with(base.filename().string() + "."))
      out.insert(entry.path().string());
  return out;
}

// The instructions of the other processes whose dumps are not in `before`
// (the peer's shell, unzip, sqlite3 and rm, each traced with the program):
// each dump's "summary:" (or "totals:") line, summed; none when there are no
// such dumps.
std::optional<double> children_instructions(const std::set<std::string>& before) {
  const std::string own = "." + std::to_string(::getpid());
  double sum = 0;
  bool any = false;
  for (const std::string& dump : callgrind_dumps()) {
    if (before.contains(dump)) continue;
    const std::string name = fs::path(dump).filename().string();
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || name.compare(dot, own.size() + 1, own + ".") == 0 ||
        name.compare(dot, std::string::npos, own) == 0)
      continue;
    std::ifstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("summary: ") || line.starts_with("totals: ")) {
        sum += std::strtod(line.c_str() + line.find(' ') + 1, nullptr);
        any = true;
        break;
      }
    }
  }
  return any ? std::optional<double>(sum) : std::nullopt;
}

// Seconds of unzip and .restore of the copy at `path`, then what they made
// checked (untimed) as UnzipAndRestorePeer checks it; the fault when it
// failed or made something else.
std::expected<double, Fault> peer_restore(const fs::path& path, const fs::path& into) {
  const auto entries = entry_contents(path);
  if (!entries) return std::unexpected(Fault{"unzip", entries.error()});
  const std::string command = "rm -rf '" + into.string() + "' && unzip -q '" + path.string() + "' -d '" +
                              into.string() + "' && sqlite3 '" + (into / "restored.sqlite3").string() +
                              "' \".restore '" + (into / "paginas.sqlite3").string() + "'\"";
  const auto start = std::chrono::steady_clock::now();
  const bool ran = std::system(command.c_str()) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Fault fault = restore_fault(into, *entries);
  if (!ran && fault.why.empty()) fault = {"unzip and sqlite3 (.restore)", "failed"};
  std::error_code ignored;
  fs::remove_all(into, ignored);
  if (!fault.why.empty()) return std::unexpected(std::move(fault));
  return seconds;
}

// The folder named by LUMARO_COPY_BENCH_KEEP, where the axis keeps the last
// copy it read at each size; empty when unset.
fs::path kept_folder() {
  const char* given = std::getenv("LUMARO_COPY_BENCH_KEEP");
  return given != nullptr ? fs::path(given) : fs::path();
}

// The copies named by LUMARO_COPY_BENCH_READ (paths separated by ':'), to be
// read instead of the axis; none when unset.
std::vector<fs::path> copies_to_read() {
  std::vector<fs::path> out;
  const char* given = std::getenv("LUMARO_COPY_BENCH_READ");
  if (given == nullptr) return out;
  std::string_view rest(given);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    if (colon != 0) out.emplace_back(std::string(rest.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return out;
}

// A file name for a size of the axis: "1 notebook x 256 (short ids)" gives
// "1-notebook-x-256-short-ids".
std::string file_name_of(std::string_view what) {
  std::string out;
  for (const char c : what) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain)
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    else if (!out.empty() && out.back() != '-')
      out.push_back('-');
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// The first opening of the copies `next` gives beside the peer, `rounds`
// times alternately, in `root`; `done` is told of each copy once both sides
// have read it. Nothing when a side failed (named already).
std::optional<InkFigure> ink_figure(std::string what, int rounds, const fs::path& root,
                                    const std::function<fs::path()>& next,
                                    const std::function<void(const fs::path&)>& done) {
  std::vector<double> ours, theirs, ratios, ours_counted, theirs_counted;
  InkFigure figure{std::move(what)};
  for (int i = 0; i < rounds; ++i) {
    const fs::path path = next();
    figure.bytes = static_cast<double>(fs::file_size(path));
    bench::instructions::border();
    const auto start = std::chrono::steady_clock::now();
    const bool read = open_in(path, root);
    const double a = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench::instructions::border();
    if (const std::optional<std::uint64_t> counted = bench::instructions::last_call())
      ours_counted.push_back(static_cast<double>(*counted));
    if (!read) {
      std::fprintf(stderr, "copy_bench: the copy of %s was not opened\n", figure.what.c_str());
      return std::nullopt;
    }
    const std::set<std::string> dumps = callgrind_dumps();
    const auto b = peer_restore(path, root / "peer-restore");
    if (const std::optional<double> counted = children_instructions(dumps)) theirs_counted.push_back(*counted);
    done(path);
    if (!b) {
      bench::peer_failed(b.error().peer, b.error().why + " at " + figure.what);
      return std::nullopt;
    }
    ours.push_back(a), theirs.push_back(*b), ratios.push_back(a / *b);
  }
  figure.ours = bench::median(ours);
  figure.theirs = bench::median(theirs);
  figure.ratio = bench::median(ratios);
  std::printf("%-34s %10.2f MB  first opening %9.1f ms  unzip + .restore %8.1f ms  %6.1fx", figure.what.c_str(),
              figure.bytes / 1e6, figure.ours * 1e3, figure.theirs * 1e3, figure.ratio);
  if (!ours_counted.empty() && !theirs_counted.empty()) {
    figure.ours_instructions = bench::median(ours_counted);
    figure.theirs_instructions = bench::median(theirs_counted);
    std::printf("  instructions %8.1f M against %8.1f M  %6.2fx", figure.ours_instructions / 1e6,
                figure.theirs_instructions / 1e6, figure.ours_instructions / figure.theirs_instructions);
  }
  std::printf("\n");
  std::fflush(stdout);
  return figure;
}

// The first opening of fresh copies of the store beside the peer; under
// LUMARO_COPY_BENCH_KEEP the last copy of the size is kept in that folder,
// named after the size.
std::optional<InkFigure> ink_figure(InkStore& ink, std::string what, int rounds) {
  const fs::path keep = kept_folder();
  const std::string name = file_name_of(what);
  return ink_figure(
      std::move(what), rounds, ink.root, [&] { return ink.fresh_copy(); },
      [&](const fs::path& path) {
        if (!keep.empty()) {
          std::error_code error;
          fs::create_directories(keep, error);
          fs::copy_file(path, keep / (name + path.extension().string()), fs::copy_options::overwrite_existing, error);
          if (error)
            std::fprintf(stderr, "copy_bench: the copy of %s was not kept in %s: %s\n", name.c_str(),
                         keep.string().c_str(), error.message().c_str());
        }
        fs::remove(path);
      });
}

// The exponent of the first opening in the copy's bytes from one size to the
// next, and the ratio at the last size against the first.
void print_growth(const std::vector<InkFigure>& figures) {
  const auto exponent = [](double a, double b, double bytes_a, double bytes_b) {
    return std::log(b / a) / std::log(bytes_b / bytes_a);
  };
  const bool counted = std::all_of(figures.begin(), figures.end(), [](const InkFigure& f) {
    return f.ours_instructions > 0 && f.theirs_instructions > 0;
  });
  for (std::size_t i = 1; i < figures.size(); ++i) {
    const InkFigure& a = figures[i - 1];
    const InkFigure& b = figures[i];
    std::printf("  %s -> %s: exponent in bytes %.2f (ratio to the peer %.1fx -> %.1fx)", a.what.c_str(),
                b.what.c_str(), exponent(a.ours, b.ours, a.bytes, b.bytes), a.ratio, b.ratio);
    if (counted)
      std::printf("; by instructions %.2f (ratio %.2fx -> %.2fx)",
                  exponent(a.ours_instructions, b.ours_instructions, a.bytes, b.bytes),
                  a.ours_instructions / a.theirs_instructions, b.ours_instructions / b.theirs_instructions);
    std::printf("\n");
  }
  if (figures.size() > 1) {
    const InkFigure& first = figures.front();
    const InkFigure& last = figures.back();
    std::printf("  whole axis: exponent in bytes %.2f; ratio at the largest %.2f times the smallest's",
                exponent(first.ours, last.ours, first.bytes, last.bytes), last.ratio / first.ratio);
    if (counted)
      std::printf("; by instructions exponent %.2f, ratio %.2f times",
                  exponent(first.ours_instructions, last.ours_instructions, first.bytes, last.bytes),
                  (last.ours_instructions / last.theirs_instructions) /
                      (first.ours_instructions / first.theirs_instructions));
    std::printf(" (goal: at most 10x the peer, exponent at most 1.1, ratio at most 1.2 times)\n");
  }
}

// The bytes of the notebook's current ink: its source's record and the
// records of every stroke it lists, what open_notebook, undo and redo read.
double ink_bytes(InkStore& ink, std::size_t at) {
  auto connection = base::Connection::open(ink.store_path(), base::Connection::Access::ReadOnly);
  if (!connection) return 0;
  const auto found = connection->query_row(
      "SELECT length(s.data)+(SELECT coalesce(sum(length(k.data)),0) FROM strokes k, json_each(s.data,'$.activeStrokeIds') j "
      "WHERE k.notebook_id=n.id AND k.id=j.value) FROM notebooks n JOIN sources s ON s.id=n.current_source_id WHERE n.id=?1",
      {ink.notebooks[at]}, [](const base::Row& row) { return row.get<std::int64_t>(0); });
  return found ? static_cast<double>(*found) : 0;
}

// The other readers of one notebook's history at its size: each command's
// median milliseconds over `rounds`, with the bytes it reads or writes.
struct ReaderFigures {
  std::size_t strokes = 0;
  double ink = 0;
  std::map<std::string, std::pair<double, double>> commands;  // name -> (ms, bytes)
};

ReaderFigures reader_figures(InkStore& ink, int rounds) {
  ReaderFigures out;
  out.strokes = ink.strokes[0].size();
  out.ink = ink_bytes(ink, 0);
  const auto timed = [&](const std::string& name, double bytes, const std::function<double()>& once) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double written = once();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (written > 0) bytes = written;
    }
    out.commands[name] = {bench::median(ms), bytes};
  };
  const json::Value notebook{{"notebookId", ink.notebooks[0]}};
  const auto read = [&](const char* command, const json::Value& args) {
    auto answer = ink.app->run(command, args);
    if (!answer) {
      std::fprintf(stderr, "copy_bench: %s failed: %s\n", command, answer.error().message.c_str());
      std::abort();
    }
    return std::move(*answer);
  };
  timed("open_notebook", out.ink, [&] { return (void)read("open_notebook", notebook), 0.0; });
  timed("export_notebook", 0, [&] { return static_cast<double>(json::write(read("export_notebook", notebook)).size()); });
  // Undo and redo in turn: each move brings back the page as it was.
  std::vector<double> undo, redo;
  for (int i = 0; i < rounds; ++i) {
    for (const char* command : {"undo_edit", "redo_edit"}) {
      const auto start = std::chrono::steady_clock::now();
      ink.change(0, command, json::Value::object());
      (command[0] == 'u' ? undo : redo)
          .push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  out.commands["undo_edit"] = {bench::median(undo), out.ink};
  out.commands["redo_edit"] = {bench::median(redo), out.ink};
  // A source edit: one stroke more, after which the document and pages are
  // reconciled with the new ink.
  timed("apply_ink_edit (and its reconcile)", out.ink, [&] { return (void)ink.write_stroke(0), 0.0; });
  timed("list_notebook_summaries", 0, [&] {
    return static_cast<double>(json::write(read("list_notebook_summaries", json::Value::object())).size());
  });
  return out;
}

void print_readers(const std::vector<ReaderFigures>& sizes) {
  if (sizes.empty()) return;
  std::printf("the readers of one notebook's history (short identifiers), median ms and the bytes each reads "
              "(the notebook's current ink) or writes (its answer):\n");
  for (const auto& [name, figure] : sizes.back().commands) {
    std::printf("  %-36s", name.c_str());
    for (const ReaderFigures& size : sizes) {
      const auto& [ms, bytes] = size.commands.at(name);
      std::printf("  %zu strokes %8.1f ms over %7.2f MB", size.strokes, ms, bytes / 1e6);
    }
    if (sizes.size() > 1) {
      const auto& [ms0, bytes0] = sizes.front().commands.at(name);
      const auto& [ms1, bytes1] = sizes.back().commands.at(name);
      // A fit only from figures the line shows: a time under 0.1 ms or a
      // size under 0.01 MB prints as 0.0 or 0.00, and a fit from it is noise.
      if (bytes1 > bytes0 && (std::min(ms0, ms1) < 0.1 || bytes0 < 1e4))
        std::printf("  no exponent in bytes (a time under 0.1 ms or a size under 0.01 MB)");
      else if (bytes1 > bytes0)
        std::printf("  exponent in bytes %.2f", std::log(ms1 / ms0) / std::log(bytes1 / bytes0));
    }
    std::printf("\n");
  }
  const auto& last = sizes.back().commands;
  std::printf("  at %zu strokes: undo %.1f ms, redo %.1f ms, open %.1f ms (goal: a move no more than an opening)\n",
              sizes.back().strokes, last.at("undo_edit").first, last.at("redo_edit").first,
              last.at("open_notebook").first);
}

// The axis whole: short identifiers and UUIDs from 256 strokes, doubling up
// to the largest size, then 64 notebooks of 256 strokes; the readers' figures
// at 1,024 strokes and beyond (short identifiers). False when a side failed.
bool strokes_axis(int rounds) {
  std::printf("strokes per notebook (load average before: %s)\n", bench::load_average().c_str());
  std::vector<ReaderFigures> readers;
  for (const bool uuids : {false, true}) {
    InkStore ink(1, uuids);
    std::vector<InkFigure> figures;
    for (std::size_t count = 256; count <= most_strokes(); count *= 2) {
      ink.write_up_to(count);
      const auto figure = ink_figure(
          ink, "1 notebook x " + std::to_string(count) + (uuids ? " (UUID ids)" : " (short ids)"), rounds);
      if (!figure) return false;
      figures.push_back(*figure);
      if (!uuids && count >= 1024) readers.push_back(reader_figures(ink, rounds));
    }
    print_growth(figures);
  }
  {
    InkStore ink(64, false);
    ink.write_up_to(256);
    if (!ink_figure(ink, "64 notebooks x 256 (short ids)", rounds)) return false;
  }
  print_readers(readers);
  std::printf("load average after: %s\n", bench::load_average().c_str());
  return true;
}

// The copies named by LUMARO_COPY_BENCH_READ, each read first once (a second
// opening of the same store in this process would find it known whole)
// beside the peer, with the growth from each to the next: only the reading
// runs, so that bench/instructions.sh counts copies of sizes whose making
// under callgrind would not end. False when a side failed.
bool read_copies(const std::vector<fs::path>& copies) {
  std::printf("copies read (load average before: %s)\n", bench::load_average().c_str());
  // A copy of a small notebook of ink read first, unmeasured, so that what the
  // process does once, at its first opening of any copy, is in no figure (the
  // axis too reads each copy after others).
  {
    InkStore warm(1, false);
    warm.write_up_to(16);
    if (!open_in(warm.fresh_copy(), warm.root)) {
      std::fprintf(stderr, "copy_bench: the copy of a notebook of 16 strokes was not opened\n");
      return false;
    }
  }
  fs::path root = fs::temp_directory_path() / "lumaro-copy-read-bench-XXXXXX";
  std::string pattern = root.string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "copy_bench: no folder for the reading\n");
    return false;
  }
  root = pattern;
  std::vector<InkFigure> figures;
  bool whole = true;
  for (const fs::path& copy : copies) {
    std::error_code error;
    if (!fs::is_regular_file(copy, error)) {
      std::fprintf(stderr, "copy_bench: %s is not a file\n", copy.string().c_str());
      whole = false;
      break;
    }
    const auto figure = ink_figure(
        copy.stem().string(), 1, root, [&] { return copy; }, [](const fs::path&) {});
    if (!figure) {
      whole = false;
      break;
    }
    figures.push_back(*figure);
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (!whole) return false;
  print_growth(figures);
  std::printf("load average after: %s\n", bench::load_average().c_str());
  return true;
}

}  // namespace
}  // namespace lumaro

// --peer-only leaves out the Google Benchmark cases; --rounds=N sets the
// alternating rounds (5 unless told). A case whose peer could not measure
// fails the program too.
int main(int argc, char** argv) {
  const int status = lumaro::bench::run(argc, argv, 5, [](const lumaro::bench::Options& given) {
    if (const auto copies = lumaro::copies_to_read(); !copies.empty()) return lumaro::read_copies(copies);
    return lumaro::alternate(given.rounds) && lumaro::strokes_axis(std::min(given.rounds, 3));
  });
  return lumaro::case_peer_failed ? 1 : status;
}
