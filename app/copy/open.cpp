#include "app/copy/open.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/error.hpp"
#include "app/copy/descriptor.hpp"
#include "app/copy/places.hpp"
#include "app/digest/digest.hpp"
#include "app/model/error.hpp"
#include "app/store/archive.hpp"
#include "app/store/copy_check/copies.hpp"
#include "app/store/copy_check/copy_entry.hpp"
#include "app/store/forget.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "core/support/result.hpp"

namespace lumaro::copy {
namespace fs = std::filesystem;

namespace {

using Kind = Refused::Kind;

std::unexpected<Refused> refuse(Kind kind, std::string shown = {}) { return std::unexpected(Refused{kind, std::move(shown)}); }
std::unexpected<Refused> broken() { return refuse(Kind::Broken); }

// A read of the copy's file that this device failed, with the system's error:
// it says nothing of the copy, which is kept for when the disk reads again.
// The store's failure, as every failure of this device's disk is answered.
model::AppError unread(int error) {
  return model::AppError(base::Error::read(std::error_code(error, std::generic_category()).message()));
}

// Why the reading of a copy stopped: the copy is refused, or the device
// failed to read it.
using Stopped = std::variant<Refused, model::AppError>;
template <class T>
using Reading = std::expected<T, Stopped>;

std::unexpected<Stopped> stopped_broken() { return std::unexpected(Stopped(Refused{Kind::Broken, {}})); }

// A failure of the archive reader: the disk's when the file system failed a
// call (the reader keeps its system error), else what the file holds is no copy.
std::unexpected<Stopped> stopped_by(const zip::Error& error) {
  if (error.system != 0) return std::unexpected(Stopped(unread(error.system)));
  return stopped_broken();
}

// A stop as the readers answer it: a refusal, or the device's failure.
template <class T>
app::Result<std::expected<T, Refused>> answer_of(Stopped stopped) {
  if (Refused* refused = std::get_if<Refused>(&stopped)) return std::expected<T, Refused>(std::unexpected(*refused));
  return std::unexpected(std::get<model::AppError>(std::move(stopped)));
}

// The copy's file opened for reading (the descriptor is the caller's). No
// file of the name (none, a link in its place, a file on its path) is no
// copy; any other failure to open it is the device's (its permission
// refused, an I/O error), and the file stays.
Reading<int> open_copy(const fs::path& path) {
  zip::Result<int> opened = zip::open_file(path);
  if (opened) return *opened;
  const int error = opened.error().system;
  if (error == ENOENT || error == ELOOP || error == ENOTDIR) return stopped_broken();
  return std::unexpected(Stopped(unread(error)));
}

// What the format member says before the rest is read: a whole number not
// below 0, else broken; 2 or more, newer.
std::optional<Refused> judge_format(const json::Value& value) {
  if (!value.is_object()) return Refused{Kind::Broken, {}};
  const auto found = value.find("format");
  if (found == value.end() || !found->is_number()) return Refused{Kind::Broken, {}};
  if (found->is_number_float()) {
    const double f = found->get<double>();
    if (!std::isfinite(f) || f < 0 || std::floor(f) != f) return Refused{Kind::Broken, {}};
    if (f >= 2) return Refused{Kind::Newer, {}};
    return std::nullopt;
  }
  if (found->is_number_unsigned()) {
    if (found->get<std::uint64_t>() >= 2) return Refused{Kind::Newer, {}};
    return std::nullopt;
  }
  if (found->get<std::int64_t>() < 0) return Refused{Kind::Broken, {}};
  if (found->get<std::int64_t>() >= 2) return Refused{Kind::Newer, {}};
  return std::nullopt;
}

// The unpacked store is read through system calls, never mapped into
// memory: a file cut short under a mapping (by any process that can write the
// copies place) ends the program with SIGBUS at the next page read, where a
// read that comes back short reads as a damaged store and the copy is refused
// as broken.

// The unpacked database before the store's own code opens it: read-only,
// defended, whole by SQLite's integrity check, of a schema this build reads,
// and with no trigger, view or virtual table that could run when the store
// writes to it or reads it.
std::optional<Refused> vet(const fs::path& database) {
  auto connection = base::Connection::open(database, base::Connection::Access::ReadOnly);
  if (!connection) return Refused{Kind::Broken, {}};
  if (!store::copy::defend(*connection)) return Refused{Kind::Broken, {}};
  const auto text = [](const base::Row& row) { return row.get<std::string>(0); };
  const auto number = [](const base::Row& row) { return row.get<std::int64_t>(0); };
  const auto check = connection->query_row("PRAGMA integrity_check(1)", {}, text);
  if (!check || *check != "ok") return Refused{Kind::Broken, {}};
  const auto version = connection->query_row("PRAGMA user_version", {}, number);
  if (!version) return Refused{Kind::Broken, {}};
  if (*version < 0) return Refused{Kind::Broken, {}};
  if (*version > static_cast<std::int64_t>(kStore)) return Refused{Kind::Newer, {}};
  const auto active = connection->query_row(
      "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger','view') OR sql LIKE 'CREATE VIRTUAL%'", {}, number);
  if (!active || *active != 0) return Refused{Kind::Broken, {}};
  return std::nullopt;
}

// The opened store against what the listing says of it and what the store
// itself would accept: every foreign key leads somewhere, every notebook's id
// is one the store can open, every row reads as the store reads its own, and
// the counts shown before a restore are the snapshot's own.
std::optional<Refused> settle(const fs::path& database, const First& first) {
  auto connection = base::Connection::open(database, base::Connection::Access::ReadOnly);
  if (!connection || !store::copy::defend(*connection)) return Refused{Kind::Broken, {}};
  // One read of the whole file, rather than a lock taken and given back and
  // the file looked at again by each of the thousand statements below.
  const auto reading = connection->transaction(base::Connection::Begin::Deferred);
  if (!reading) return Refused{Kind::Broken, {}};
  const auto dangling = connection->found("PRAGMA foreign_key_check", {});
  if (!dangling || !dangling->rows.empty()) return Refused{Kind::Broken, {}};
  // Every record's own identifier: the notebooks' and that of every table
  // keyed by a text "id" (those that refer to one are held by the foreign
  // keys), each by the rule the store writes that table's keys with, so that
  // nothing restored is a record the store then refuses to open.
  const auto keyed = connection->found(
      "SELECT m.name FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS c "
      "WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%' AND c.name='id' AND c.pk=1 AND upper(c.type)='TEXT' "
      "ORDER BY m.name",
      {});
  if (!keyed) return Refused{Kind::Broken, {}};
  std::vector<std::string> tables{"notebooks"};
  for (const auto& row : keyed->rows) {
    const auto* name = row.size() == 1 ? std::get_if<base::Value::Text>(&row[0].kind) : nullptr;
    if (name == nullptr) return Refused{Kind::Broken, {}};
    if (name->value != "notebooks") tables.push_back(name->value);
  }
  for (const std::string& table : tables) {
    const auto ids = connection->found("SELECT id FROM " + store::forget::quoted_name(table), {});
    if (!ids) return Refused{Kind::Broken, {}};
    for (const auto& row : ids->rows) {
      const auto* id = row.size() == 1 ? std::get_if<base::Value::Text>(&row[0].kind) : nullptr;
      if (id == nullptr || !store::copy::key_fits(table, id->value)) return Refused{Kind::Broken, {}};
    }
  }
  // Every row as the store will read it once it holds it: a row it cannot
  // read would leave a notebook that answers "invalid_data".
  const app::Result<bool> readable = store::copy::rows_read(*connection);
  if (!readable || !*readable) return Refused{Kind::Broken, {}};
  const app::Result<store::SnapshotCounts> counts = store::Store::snapshot_counts(database);
  if (!counts || counts->notebooks != first.pages || counts->photographs != first.photographs)
    return Refused{Kind::Broken, {}};
  return std::nullopt;
}

// The tables of the unpacked store that hold a notebook's rows under no index
// that leads with their notebook, each given one for the check (by a name the
// copy does not use); the names given. Every reader looks for one notebook's
// rows: without it, each of those reads goes through every notebook's rows,
// and the check grows with the square of the notebooks. A schema that takes
// no such index (a column's collation this build lacks, say) is read without
// them, and judged as it would be.
std::vector<std::string> index_notebooks(base::Connection& db) {
  const base::Result<base::Found> tables = db.found(
      "SELECT m.name FROM sqlite_master AS m WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%' "
      "AND EXISTS(SELECT 1 FROM pragma_table_info(m.name,'main') WHERE name='notebook_id') "
      "AND NOT EXISTS(SELECT 1 FROM pragma_index_list(m.name,'main') AS l "
      "JOIN pragma_index_info(l.name,'main') AS c WHERE c.seqno=0 AND c.name='notebook_id') "
      "AND NOT EXISTS(SELECT 1 FROM sqlite_master AS o WHERE o.name='copy_check_'||m.name COLLATE NOCASE) "
      "ORDER BY m.name",
      {});
  if (!tables) return {};
  std::vector<std::string> made;
  std::string creating;
  for (const auto& row : tables->rows) {
    const auto* table = row.size() == 1 ? std::get_if<base::Value::Text>(&row[0].kind) : nullptr;
    if (table == nullptr) return {};
    made.push_back("copy_check_" + table->value);
    creating += "CREATE INDEX " + store::forget::quoted_name(made.back()) + " ON " +
                store::forget::quoted_name(table->value) + "(notebook_id);";
  }
  if (made.empty()) return {};
  if (!db.execute_batch("BEGIN;" + creating + "COMMIT;")) {
    (void)db.execute_batch("ROLLBACK;");
    return {};
  }
  return made;
}

// The indexes `index_notebooks` made, dropped.
app::Status drop_indexes(base::Connection& db, const std::vector<std::string>& made) {
  if (made.empty()) return {};
  std::string dropping;
  for (const std::string& name : made) dropping += "DROP INDEX " + store::forget::quoted_name(name) + ";";
  LUMARO_CHECK(db.execute_batch("BEGIN;" + dropping + "COMMIT;"));
  return {};
}

// Every notebook of the opened copy read by the store's own readers, as the
// commands read it once the live store holds it: a restore brings in only
// what the learner can then open, and the syntax checks above cannot say all
// that the readers require of a record.
//
// The check is thousands of short reads, each its own transaction: through
// the log, every one takes and gives back the log's read lock and looks at
// the database file's size again (system calls, about a third of the check).
// The unpacked store is read by this connection alone from here on (the
// checks with connections of their own have run) and its file is made anew
// at every unpacking, so it is read as a marking run's scratch store is
// written: its locks taken once and kept until it closes, and its journal in
// memory (the check's own writes, each taken back, still roll back). The
// indexes made for the check are dropped once it has read every notebook:
// the store restored is the copy's.
app::Result<app::Status> every_notebook_shows(store::Store& opened) {
  base::Connection& db = opened.connection();
  LUMARO_CHECK(db.execute_batch("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=MEMORY;"));
  const std::vector<std::string> made = index_notebooks(db);
  app::Status shows = store::copy::read_every_notebook(opened);
  LUMARO_CHECK(drop_indexes(db, made));
  return shows;
}

// The stores found whole by every check, each known by the SHA-256 of its
// bytes as they were unpacked and the counts its copy's listing states: the
// page reads a received copy and then restores it, and the same bytes need
// not be read through by every reader twice. A file changed after its check
// unpacks other bytes, and is checked again. The last few are kept.
class Checked {
 public:
  bool holds(const std::string& key) {
    const std::lock_guard lock(mutex_);
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
  }
  void keep(std::string key) {
    const std::lock_guard lock(mutex_);
    if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) return;
    keys_.push_back(std::move(key));
    if (keys_.size() > kKept) keys_.pop_front();
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::mutex mutex_;
  std::deque<std::string> keys_;
};

Checked& checked() {
  static Checked value;
  return value;
}

std::atomic<std::uint64_t> g_checks{0};

// The listing against the archive: the four entries of a copy, in their
// order, and one file more than it lists, each of its listed length.
bool listing_fits(const zip::Reader& reader, const First& first) {
  constexpr std::string_view kListed[] = {kStoreName, kLearningName, kSettingsName, kReadingsName};
  if (first.entries.size() != std::size(kListed) || reader.entries().size() != first.entries.size() + 1) return false;
  for (std::size_t i = 0; i < first.entries.size(); ++i) {
    const Entry& listed = first.entries[i];
    if (listed.name != kListed[i]) return false;
    const zip::Result<const zip::Entry*> entry = reader.find(listed.name);
    if (!entry || (*entry)->size != listed.bytes) return false;
  }
  // The times and counts a copy states are shown to the learner: a clock
  // before 1970 is written 0, and none lies past the year 9999.
  constexpr std::int64_t kLatest = 253402300799;
  return first.made >= 0 && first.made <= kLatest && first.pages >= 0 && first.photographs >= 0;
}

// The first entry at position 0 of an archive, read and parsed.
Reading<json::Value> head_of(const zip::Reader& reader) {
  if (reader.entries().empty()) return stopped_broken();
  const zip::Entry& head = reader.entries().front();
  // An export of one notebook opens with its own entry: it is no copy, and
  // no damaged one either.
  if (head.name == store::kExportFirstEntry) return std::unexpected(Stopped(Refused{Kind::Export, {}}));
  if (head.name != kFirstName || head.size > kMaxFirst) return stopped_broken();
  zip::Result<std::string> text = reader.read_whole(head, kMaxFirst);
  if (!text) return stopped_by(text.error());
  std::optional<json::Value> parsed = parse_strict(*text);
  if (!parsed) return stopped_broken();
  return std::move(*parsed);
}

app::Result<json::Value> document(const zip::Reader& reader, std::string_view name) {
  const zip::Result<const zip::Entry*> entry = reader.find(name);
  if (!entry) return std::unexpected(failure(entry.error().text));
  zip::Result<std::string> bytes = reader.read_whole(**entry, kMaxFirst);
  if (!bytes && bytes.error().system != 0) return std::unexpected(unread(bytes.error().system));
  if (!bytes) return std::unexpected(failure(bytes.error().text));
  return parse_strict(*bytes).value_or(json::Value());
}

}  // namespace

json::Value Refused::answer() const {
  json::Value out = json::Value::object();
  out["ok"] = false;
  out["refused"] = kind == Kind::Newer     ? "newer"
                   : kind == Kind::Broken  ? "broken"
                   : kind == Kind::Export  ? "export"
                                           : "account";
  if (kind == Kind::OtherAccount) out["shown"] = shown;
  return out;
}

namespace {

// What the first entry says of the archive, checked against it: broken,
// newer, or the copy's first entry (or the device's failure to read it).
Reading<First> listing_of(const zip::Reader& reader) {
  Reading<json::Value> parsed = head_of(reader);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (std::optional<Refused> format = judge_format(*parsed)) return std::unexpected(Stopped(*format));
  std::optional<First> first = read_first(*parsed);
  if (!first) return stopped_broken();
  if (first->store > kStore) return std::unexpected(Stopped(Refused{Kind::Newer, {}}));
  if (!listing_fits(reader, *first)) return stopped_broken();
  return std::move(*first);
}

// Every listed entry read whole against its length and digest, the store's
// bytes handed to `store` as they are read (when given): the bytes unpacked
// are the bytes proved. False when an entry is not what the listing says,
// whatever `store` did; a read of the file that the device failed is its
// failure (unread), which says nothing of the copy; else the failure of
// `store` when it failed (the entries are still read through, so that a
// broken copy is told as broken on a full disk too).
app::Result<bool> proved(const zip::Reader& reader, const First& first,
                         const std::function<app::Status(std::string_view)>& store) {
  std::optional<model::AppError> unkept;
  for (const Entry& listed : first.entries) {
    const zip::Result<const zip::Entry*> entry = reader.find(listed.name);
    if (!entry || (*entry)->size != listed.bytes) return false;
    const bool kept = store && listed.name == kStoreName;
    digest::Sha256 digest;
    std::uint64_t count = 0;
    const zip::Result<void> done = reader.read(**entry, [&](std::string_view bytes) -> zip::Result<void> {
      digest.update(bytes);
      count += bytes.size();
      if (kept && !unkept)
        if (app::Status put = store(bytes); !put) unkept = std::move(put).error();
      return {};
    });
    if (!done && done.error().system != 0) return std::unexpected(unread(done.error().system));
    if (!done || count != listed.bytes || digest.hex() != listed.sha256) return false;
  }
  if (unkept) return std::unexpected(std::move(*unkept));
  return true;
}

}  // namespace

app::Result<std::expected<First, Refused>> read(const fs::path& path, std::string_view account_id) {
  using Outcome = std::expected<First, Refused>;
  Reading<int> opened = open_copy(path);
  if (!opened) return answer_of<First>(std::move(opened.error()));
  const Descriptor file(*opened);
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader) return answer_of<First>(stopped_by(reader.error()).error());
  Reading<First> first = listing_of(*reader);
  if (!first) return answer_of<First>(std::move(first.error()));
  const bool whole = LUMARO_TRY(proved(*reader, *first, nullptr));
  if (!whole) return Outcome(broken());
  if (first->account.id != account_id) return Outcome(refuse(Kind::OtherAccount, first->account.shown));
  return Outcome(std::move(*first));
}

app::Result<std::expected<Opened, Refused>> open(const fs::path& path, std::string_view account_id,
                                                 const fs::path& folder) {
  using Outcome = std::expected<Opened, Refused>;
  // A received copy is on the disk before it is read as whole.
  {
    const Descriptor received(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (received.get() >= 0) ::fsync(received.get());
  }
  // What the device fails to read is its failure, and the copy stays; only
  // what it reads tells a broken copy.
  Reading<int> opened = open_copy(path);
  if (!opened) return answer_of<Opened>(std::move(opened.error()));
  const Descriptor file(*opened);
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader) return answer_of<Opened>(stopped_by(reader.error()).error());
  Reading<First> first = listing_of(*reader);
  if (!first) return answer_of<Opened>(std::move(first.error()));
  // A copy of another account is refused unpacked, as broken when it is
  // broken; so is a broken copy when no work folder can be made.
  if (first->account.id != account_id) {
    const std::expected<First, Refused> refused = LUMARO_TRY(read(path, account_id));
    return Outcome(std::unexpected(refused ? Refused{Kind::Broken, {}} : refused.error()));
  }
  app::Result<Work> made = Work::create(folder);
  if (!made) {
    const std::expected<First, Refused> refused = LUMARO_TRY(read(path, account_id));
    if (!refused) return Outcome(std::unexpected(refused.error()));
    return std::unexpected(std::move(made).error());
  }
  Work work = std::move(*made);
  const fs::path database = work.path() / kOpenedStoreName;
  // The store is unpacked as it is proved, in one reading: what is checked
  // below is the bytes whose digest the listing states.
  {
    const Descriptor out(::open(database.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return std::unexpected(errno_failure());
    const bool whole = LUMARO_TRY(proved(*reader, *first, [&](std::string_view bytes) -> app::Status {
      while (!bytes.empty()) {
        const ssize_t put = ::write(out.get(), bytes.data(), bytes.size());
        if (put < 0) {
          if (errno == EINTR) continue;
          return std::unexpected(errno_failure());
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
      }
      return {};
    }));
    if (!whole) return Outcome(broken());
  }
  const Entry* listed = nullptr;
  for (const Entry& e : first->entries)
    if (e.name == kStoreName) listed = &e;
  if (listed == nullptr) return Outcome(broken());
  json::Value learning = LUMARO_TRY(document(*reader, kLearningName));
  json::Value readings = LUMARO_TRY(document(*reader, kReadingsName));
  const std::string proof =
      listed->sha256 + ":" + std::to_string(first->pages) + ":" + std::to_string(first->photographs);
  const bool known = checked().holds(proof);
  // The bytes are proved from here on: a read or write of the unpacked store
  // that this device's disk failed says nothing of the copy, which is kept
  // for when the disk works again. The failure is the store's own, and a full
  // disk is no room for the copy, as on every road that writes one.
  const std::uint64_t faults = base::device_failures();
  const auto refused = [&](Refused why) -> app::Result<Outcome> {
    const std::optional<base::Error> disk = base::last_device_failure();
    if (base::device_failures() == faults || !disk) return Outcome(std::unexpected(std::move(why)));
    const auto* sqlite = std::get_if<base::Error::Sqlite>(&disk->kind);
    if (sqlite != nullptr && sqlite->primary_code() == SQLITE_FULL)
      return std::unexpected(failure(std::error_code(ENOSPC, std::generic_category())));
    // A spent quota, which SQLite reports as an I/O error, is no room either.
    if (const int system = base::last_device_errno(); system == ENOSPC || system == EDQUOT)
      return std::unexpected(failure(std::error_code(system, std::generic_category())));
    return std::unexpected(model::AppError(*disk));
  };
  if (!known)
    if (std::optional<Refused> vetted = vet(database)) return refused(*vetted);
  {
    // Opening brings the unpacked store up to this build's schema, in place,
    // as the restore reads it: done for every unpacking.
    app::Result<store::Store> opened = store::Store::open_untrusted(work.path());
    if (!opened) {
      const Kind kind = opened.error().code == "newer_schema" ? Kind::Newer : Kind::Broken;
      return refused(Refused{kind, {}});
    }
    if (!known) {
      g_checks.fetch_add(1, std::memory_order_relaxed);
      if (std::optional<Refused> settled = settle(database, *first)) return refused(*settled);
      if (const app::Status shown = LUMARO_TRY(every_notebook_shows(*opened)); !shown)
        return refused(Refused{Kind::Broken, {}});
      checked().keep(proof);
    }
  }
  return std::expected<Opened, Refused>(Opened{std::move(work), std::move(*first), std::move(learning), std::move(readings)});
}

std::uint64_t stores_checked() { return g_checks.load(std::memory_order_relaxed); }

bool is_export(const fs::path& path) {
  // Opened without waiting, and read only when it is a regular file: a pipe
  // or a device of that name answers at once.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  return reader && !reader->entries().empty() && reader->entries().front().name == store::kExportFirstEntry;
}

bool names_itself_whole(const fs::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return false;
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader) return false;
  const Reading<json::Value> parsed = head_of(*reader);
  if (!parsed) return false;
  const std::optional<First> first = read_first(*parsed);
  return first && listing_fits(*reader, *first);
}

app::Result<First> first_of(const fs::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(errno_failure());
  zip::Result<zip::Reader> reader = zip::Reader::open(file.get());
  if (!reader) return std::unexpected(failure(reader.error().text));
  const zip::Result<const zip::Entry*> entry = reader->find(kFirstName);
  if (!entry) return std::unexpected(failure(entry.error().text));
  if ((*entry)->size > kMaxFirst) return std::unexpected(failure("The copy's first entry is too large."));
  zip::Result<std::string> text = reader->read_whole(**entry, kMaxFirst);
  if (!text) return std::unexpected(failure(text.error().text));
  const std::optional<json::Value> parsed = parse_strict(*text);
  std::optional<First> first = parsed ? read_first(*parsed) : std::nullopt;
  if (!first) return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
  return std::move(*first);
}

}  // namespace lumaro::copy
