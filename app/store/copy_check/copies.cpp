// Snapshots, measures and restores of whole-store copies (see copies.hpp).
//
// Invariants:
//  - A snapshot file is made owner-only before VACUUM INTO fills it, and it is
//    removed on every way out where the caller would find it unfinished: a
//    cancel, or a failed VACUUM INTO.
//  - The watcher looks at the done flag before the cancel flag, so a cancel
//    that comes once VACUUM INTO has returned interrupts nothing; the checks
//    after it catch that cancel.
//  - A restore leaves the live store as it was unless it commits; the copy is
//    detached on every way out after it was attached.
#include "app/store/copy_check/copies.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/text.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/forget.hpp"
#include "app/store/ids.hpp"
#include "app/store/copy_check/plain_json.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

}  // namespace

namespace copy {

const std::string_view kLeftOut =
    "id NOT IN ("
    "SELECT json_extract(v.data,'$.originalAssetId') FROM page_versions v "
    "WHERE v.id NOT IN (SELECT page_version_id FROM page_reading_heads) "
    "UNION "
    "SELECT d.asset_id FROM page_derivatives d "
    "WHERE d.page_version_id NOT IN (SELECT page_version_id FROM page_reading_heads))";

// A failure of the database layer in the learner's words: the disk's want of
// room as the copy's own, a disk that could not be read or written as such,
// and anything else (the copy's own content) in the layer's words.
model::AppError failure(const base::Error& error) {
  if (error.no_room()) return model::AppError("storage_unwritable", "There is no room for the copy.");
  const auto* sqlite = std::get_if<base::Error::Sqlite>(&error.kind);
  if (sqlite != nullptr && sqlite->primary_code() == SQLITE_IOERR)
    return model::AppError("copy_error", "The disk could not be read or written. Nothing was changed.");
  return model::AppError("copy_error", error.display());
}
model::AppError failure(std::string_view text) { return model::AppError("copy_error", std::string(text)); }

model::AppError unkept(const std::error_code& error) {
  if (error.category() == std::generic_category() && (error.value() == ENOSPC || error.value() == EDQUOT))
    return model::AppError("storage_unwritable", "There is no room for the copy.");
  return failure(error.message());
}

bool key_fits(std::string_view table, std::string_view key) {
  if (table == "data_asset_chunks") return data::is_piece_key(key);
  return validate_id(key).has_value();
}

namespace {

constexpr std::string_view kRecordColumns[] = {"data", "result", "metadata", "redo", "result_json", "evaluation_json"};

// The storage classes (typeof) a column of this declared type holds as the
// store writes it.
std::string_view classes_of(std::string type) {
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (type == "TEXT") return "'text','null'";
  if (type == "INTEGER") return "'integer','null'";
  if (type == "REAL") return "'real','integer','null'";
  if (type == "BLOB") return "'blob','null'";
  return {};
}

// Heads that name a version of their notebook by a column without a foreign
// key: (table, column, the versions' table).
struct Head {
  std::string_view table;
  std::string_view column;
  std::string_view versions;
};
constexpr Head kHeads[] = {{"editing_heads", "head_id", "notebook_actions"},
                           {"math_document_heads", "document_id", "math_documents"}};

}  // namespace

app::Result<bool> rows_read(base::Connection& connection) {
  const auto count = [&](const std::string& sql) -> app::Result<std::int64_t> {
    return LUMARO_TRY(connection.query_row(sql, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  };
  const Shape found = LUMARO_TRY(shape(connection, "main"));
  base::Statement declared = LUMARO_TRY(connection.prepare("SELECT name,type FROM pragma_table_info(?1)"));
  // Each table read once whatever its columns (a few dozen at a time, within
  // SQLite's bounds on an expression's depth and a row's width): a row's
  // first cell says whether one of its cells is of another storage class
  // than its column's, the others hold the bytes of its texts (null where a
  // cell holds no text), each column's record texts parsed.
  struct Column {
    std::string cell;
    std::string_view classes;
    bool record = false;
  };
  constexpr std::size_t kColumnsRead = 64;
  for (const auto& [table, columns] : found.columns) {
    const std::string name = forget::quoted_name(table);
    std::vector<Column> listed;
    {
      base::Rows rows = LUMARO_TRY(declared.query({table}));
      while (const base::Row* row = rows.next()) {
        const std::string column = LUMARO_TRY(row->get<std::string>(0));
        listed.push_back({forget::quoted_name(column), classes_of(LUMARO_TRY(row->get<std::string>(1))),
                          std::find(std::begin(kRecordColumns), std::end(kRecordColumns), column) !=
                              std::end(kRecordColumns)});
      }
    }
    for (std::size_t from = 0; from < listed.size(); from += kColumnsRead) {
      const std::span<const Column> part =
          std::span<const Column>(listed).subspan(from, std::min(kColumnsRead, listed.size() - from));
      std::string strays;
      std::string texts;
      for (const Column& column : part) {
        if (!column.classes.empty())
          strays += " OR typeof(" + column.cell + ") NOT IN (" + std::string(column.classes) + ")";
        // A text's own bytes, as SQLite keeps them: the connection's reading
        // would put U+FFFD in place of bytes that do not decode.
        texts += ",CASE typeof(" + column.cell + ") WHEN 'text' THEN CAST(" + column.cell + " AS BLOB) END";
      }
      // Stepped through, each text looked at where SQLite holds it: the
      // records are most of a copy's bytes, and gathering the rows first
      // held a copy of all of them.
      const std::string sql = "SELECT 0" + strays + texts + " FROM " + name;
      sqlite3* handle = connection.handle();
      sqlite3_stmt* raw = nullptr;
      if (const int code = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
          code != SQLITE_OK) {
        sqlite3_finalize(raw);
        return std::unexpected(base::Error::from_connection(handle, code));
      }
      const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> scan(raw, sqlite3_finalize);
      for (;;) {
        const int step = sqlite3_step(scan.get());
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) return std::unexpected(base::Error::from_connection(handle, step));
        if (sqlite3_column_type(scan.get(), 0) != SQLITE_INTEGER || sqlite3_column_int64(scan.get(), 0) != 0)
          return false;
        for (std::size_t i = 0; i < part.size(); ++i) {
          const int at = static_cast<int>(i) + 1;
          if (sqlite3_column_type(scan.get(), at) != SQLITE_BLOB) continue;
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(scan.get(), at));
          const std::string_view view(bytes != nullptr ? bytes : "",
                                      static_cast<std::size_t>(sqlite3_column_bytes(scan.get(), at)));
          if (!base::is_utf8(view)) return false;
          if (part[i].record && !reads_as_json(view)) return false;
        }
      }
    }
  }
  for (const Head& head : kHeads) {
    if (!found.columns.contains(head.table) || !found.columns.contains(head.versions)) continue;
    const std::string sql = "SELECT count(*) FROM " + forget::quoted_name(head.table) + " h WHERE h." +
                            forget::quoted_name(head.column) + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " +
                            forget::quoted_name(head.versions) + " v WHERE v.id=h." + forget::quoted_name(head.column) +
                            " AND v.notebook_id=h.notebook_id)";
    if (LUMARO_TRY(count(sql)) != 0) return false;
  }
  return true;
}

app::Status defend(base::Connection& connection) {
  sqlite3* db = connection.handle();
  // The schema stays trusted: the store's own indexes compute json_extract,
  // which this SQLite does not count as safe for an untrusted schema. What a
  // schema could run besides (triggers, views, virtual tables) is refused
  // before such a file is opened, and switched off here all the same.
  for (const auto& [option, value] : {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, std::pair{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                      std::pair{SQLITE_DBCONFIG_ENABLE_VIEW, 0}}) {
    int now = -1;
    if (sqlite3_db_config(db, option, value, &now) != SQLITE_OK || now != value)
      return std::unexpected(failure("The copy's database cannot be opened safely."));
  }
  return {};
}

app::Result<Shape> shape(base::Connection& connection, std::string_view schema) {
  Shape out;
  const std::string tables = "SELECT name FROM " + std::string(schema) +
                             ".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name";
  std::vector<std::string> names;
  {
    base::Statement statement = LUMARO_TRY(connection.prepare(tables));
    names = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, text_cell))));
  }
  // The table-valued pragmas take the table and the schema as bound values.
  base::Statement columns = LUMARO_TRY(connection.prepare("SELECT name FROM pragma_table_info(?1,?2)"));
  base::Statement keys =
      LUMARO_TRY(connection.prepare("SELECT \"table\",\"from\",\"to\" FROM pragma_foreign_key_list(?1,?2)"));
  for (const std::string& table : names) {
    out.columns[table] = LUMARO_TRY(base::collect(LUMARO_TRY(columns.query_map({table, schema}, text_cell))));
    std::vector<ForeignKey> found;
    base::Rows rows = LUMARO_TRY(keys.query({table, schema}));
    while (const base::Row* row = rows.next()) {
      // A key without an explicit parent column leads nowhere.
      std::optional<std::string> to = LUMARO_TRY(row->get<std::optional<std::string>>(2));
      if (!to) continue;
      found.push_back({LUMARO_TRY(row->get<std::string>(0)), LUMARO_TRY(row->get<std::string>(1)), std::move(*to)});
    }
    out.foreign_keys[table] = std::move(found);
  }
  return out;
}

std::optional<std::string> Shape::belongs(std::string_view table, std::vector<std::string>& visited) const {
  if (table == "notebooks") return std::string("id IN (SELECT value FROM json_each(?1))");
  const auto found = columns.find(table);
  if (found == columns.end()) return std::nullopt;
  if (std::find(found->second.begin(), found->second.end(), "notebook_id") != found->second.end())
    return std::string("notebook_id IN (SELECT value FROM json_each(?1))");
  if (std::find(visited.begin(), visited.end(), table) != visited.end()) return std::nullopt;
  visited.emplace_back(table);
  const auto keys = foreign_keys.find(table);
  if (keys == foreign_keys.end()) return std::nullopt;
  for (const ForeignKey& key : keys->second) {
    if (std::optional<std::string> parent = belongs(key.parent, visited))
      return forget::quoted_name(key.from) + " IN (SELECT " + forget::quoted_name(key.to) + " FROM copy." +
             forget::quoted_name(key.parent) + " WHERE " + *parent + ")";
  }
  return std::nullopt;
}

app::Result<std::vector<std::pair<std::string, std::string>>> entering_rows(const Shape& live) {
  std::vector<std::pair<std::string, std::string>> plan;
  for (const auto& [table, columns] : live.columns) {
    if (std::find(std::begin(kOwnTables), std::end(kOwnTables), table) != std::end(kOwnTables)) continue;
    std::vector<std::string> visited;
    std::optional<std::string> condition = live.belongs(table, visited);
    if (!condition)
      return std::unexpected(
          failure("The table " + table + " belongs to no page and is not named as the store's own."));
    plan.emplace_back(table, std::move(*condition));
  }
  return plan;
}

}  // namespace copy

namespace {

constexpr std::string_view kCanceled = "The copy was called off. No file was left.";
constexpr std::string_view kPhotographs =
    "SELECT COUNT(*) FROM image_assets WHERE id NOT IN (SELECT asset_id FROM page_derivatives)";

model::AppError canceled() { return model::AppError("copy_canceled", std::string(kCanceled)); }

base::Result<std::int64_t> integer_cell(const base::Row& row) { return row.get<std::int64_t>(0); }

app::Result<std::int64_t> count(base::Connection& connection, std::string_view sql) {
  return LUMARO_TRY(connection.query_row(sql, {}, integer_cell));
}

// Whether the attached copy's table keeps its rows by rowid (not a table
// WITHOUT ROWID).
app::Result<bool> has_rowid(base::Connection& connection, const std::string& table) {
  return LUMARO_TRY(connection.query_row("SELECT wr=0 FROM pragma_table_list(?1) WHERE schema='copy'", {table},
                                         [](const base::Row& row) { return row.get<bool>(0); }));
}

void remove_file(const std::filesystem::path& path) { ::unlink(path.c_str()); }

// Polls every 20 ms until the snapshot is done, interrupting it once when the
// cancel flag rises first.
void watch(sqlite3* handle, const std::atomic<bool>& done, const std::atomic<bool>& cancel) {
  for (;;) {
    if (done.load()) return;
    if (cancel.load()) {
      sqlite3_interrupt(handle);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

app::Result<std::uint32_t> Store::snapshot_from(const SnapshotSource& source, const std::filesystem::path& target,
                                                bool with_photographs, std::shared_ptr<const std::atomic<bool>> cancel) {
  if (source.through) return source.through(target, with_photographs, std::move(cancel));
  return snapshot_into(source.path, target, with_photographs, std::move(cancel));
}

app::Result<std::uint32_t> Store::snapshot_into(const std::filesystem::path& source,
                                                const std::filesystem::path& target, bool with_photographs,
                                                std::shared_ptr<const std::atomic<bool>> cancel) {
  base::Connection reader = LUMARO_TRY(base::Connection::open(source, base::Connection::Access::ReadOnly));
  LUMARO_CHECK(reader.busy_timeout(std::chrono::seconds(5)));
  return snapshot_through(reader, target, with_photographs, std::move(cancel));
}

app::Result<std::uint32_t> Store::snapshot_here(const std::filesystem::path& target, bool with_photographs,
                                                std::shared_ptr<const std::atomic<bool>> cancel) {
  base::Connection& db = *connection_;
  if (!wants_room_) return snapshot_through(db, target, with_photographs, std::move(cancel));
  // The reading connection refuses every statement that writes, and VACUUM
  // INTO counts as one although it writes only the target: it is let through
  // for this one statement, on the connection the caller holds alone.
  LUMARO_CHECK(db.execute_batch("PRAGMA query_only=OFF;"));
  app::Result<std::uint32_t> made = snapshot_through(db, target, with_photographs, std::move(cancel));
  if (!db.execute_batch("PRAGMA query_only=ON;")) {
    // A connection that could write the full disk's store is not kept: it is
    // opened afresh, reading only, as after a failed try to write again.
    LUMARO_CHECK(read_afresh());
  }
  return made;
}

app::Result<std::uint32_t> Store::snapshot_through(base::Connection& reader, const std::filesystem::path& target,
                                                   bool with_photographs,
                                                   std::shared_ptr<const std::atomic<bool>> cancel) {
  if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
  // The target is made owner-only and empty first: VACUUM INTO fills an empty
  // file it finds, and keeps its mode.
  {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(copy::failure(std::error_code(errno, std::generic_category()).message()));
    ::close(fd);
  }
  std::atomic<bool> done{false};
  base::Result<std::size_t> vacuumed;
  {
    std::thread watcher(watch, reader.handle(), std::cref(done), std::cref(*cancel));
    vacuumed = reader.execute("VACUUM INTO ?1", {target.string()});
    done.store(true);
    watcher.join();
  }
  if (cancel->load()) {
    remove_file(target);
    return std::unexpected(canceled());
  }
  if (!vacuumed) {
    // A full disk reaches SQLite as its own "full" or as an I/O failure whose
    // system error says so; either is the copy's want of room.
    const int system = ::sqlite3_system_errno(reader.handle());
    const auto* failed = std::get_if<base::Error::Sqlite>(&vacuumed.error().kind);
    const std::optional<int> primary = failed != nullptr ? failed->primary_code() : std::nullopt;
    const bool full = primary == SQLITE_FULL || (primary == SQLITE_IOERR && (system == ENOSPC || system == EDQUOT));
    remove_file(target);
    if (full) return std::unexpected(copy::unkept(std::make_error_code(std::errc::no_space_on_device)));
    return std::unexpected(copy::failure(vacuumed.error()));
  }
  std::uint32_t version = 0;
  {
    base::Connection written = LUMARO_TRY(base::Connection::open(target));
    const std::int64_t stored = LUMARO_TRY(written.query_row("PRAGMA user_version", {}, integer_cell));
    version = static_cast<std::uint32_t>(stored);
    if (!with_photographs) {
      LUMARO_CHECK(written.execute_batch(
          "BEGIN IMMEDIATE;UPDATE image_assets SET bytes=X'',data=json_set(data,'$.leftOut',json('true')) WHERE " +
          std::string(copy::kLeftOut) + ";DELETE FROM page_import_chunks;COMMIT;VACUUM;"));
    }
  }
  if (cancel->load()) {
    remove_file(target);
    return std::unexpected(canceled());
  }
  return version;
}

app::Result<SnapshotCounts> Store::snapshot_counts(const std::filesystem::path& snapshot) {
  base::Connection connection = LUMARO_TRY(base::Connection::open(snapshot, base::Connection::Access::ReadOnly));
  SnapshotCounts out;
  out.notebooks = LUMARO_TRY(count(connection, "SELECT COUNT(*) FROM notebooks"));
  out.photographs = LUMARO_TRY(count(connection, kPhotographs));
  return out;
}

app::Result<CopySizes> Store::copy_sizes() {
  base::Connection& db = *connection_;
  CopySizes out;
  out.notebook_count = LUMARO_TRY(count(db, "SELECT COUNT(*) FROM notebooks"));
  out.photograph_count = LUMARO_TRY(count(db, kPhotographs));
  const std::int64_t left_out = LUMARO_TRY(count(
      db, "SELECT COALESCE((SELECT SUM(length(bytes)) FROM image_assets WHERE " + std::string(copy::kLeftOut) +
              "),0)+COALESCE((SELECT SUM(length(bytes)) FROM page_import_chunks),0)"));
  out.bytes_with_photographs = LUMARO_TRY(count(
      db, "SELECT (page_count - freelist_count) * page_size FROM pragma_page_count, pragma_freelist_count, "
          "pragma_page_size"));
  out.bytes_without_photographs = std::max<std::int64_t>(out.bytes_with_photographs - left_out, 0);
  return out;
}

app::Result<CopyComparison> Store::copy_compare(const std::filesystem::path& copy) {
  std::vector<std::string> theirs;
  {
    base::Connection connection = LUMARO_TRY(base::Connection::open(copy, base::Connection::Access::ReadOnly));
    LUMARO_CHECK(copy::defend(connection));
    base::Statement statement = LUMARO_TRY(connection.prepare("SELECT id FROM notebooks ORDER BY id"));
    theirs = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, text_cell))));
  }
  std::set<std::string, std::less<>> ours;
  {
    base::Statement statement = LUMARO_TRY(connection_->prepare("SELECT id FROM notebooks"));
    for (std::string& id : LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, text_cell)))))
      ours.insert(std::move(id));
  }
  CopyComparison out;
  for (std::string& id : theirs) (ours.contains(id) ? out.kept_ids : out.missing_ids).push_back(std::move(id));
  return out;
}

app::Result<CopyRestored> Store::copy_restore(const std::filesystem::path& copy) {
  CopyComparison comparison = LUMARO_TRY(copy_compare(copy));
  if (comparison.missing_ids.empty()) return CopyRestored{};
  base::Connection& db = *connection_;
  // The copy was proved and opened defended before it reaches here (copy::open
  // refuses one with triggers, views or virtual tables). The store's own
  // schema computes json_extract in its indexes, so its connection keeps a
  // trusted schema: an untrusted one would refuse every write to those tables.
  LUMARO_CHECK(db.execute("ATTACH DATABASE ?1 AS copy", {copy.string()}));

  const app::Status entered = [&]() -> app::Status {
    const copy::Shape live = LUMARO_TRY(copy::shape(db, "main"));
    const copy::Shape theirs = LUMARO_TRY(copy::shape(db, "copy"));
    const auto plan = LUMARO_TRY(copy::entering_rows(live));
    const std::string entering = json::write(json::Value(comparison.missing_ids));
    // Foreign keys are checked at the commit, so the order of the tables does
    // not matter; dropping the transaction uncommitted rolls it back.
    base::Transaction transaction = LUMARO_TRY(db.transaction(base::Connection::Begin::Immediate));
    LUMARO_CHECK(db.execute_batch("PRAGMA defer_foreign_keys=ON;"));
    for (const auto& [table, condition] : plan) {
      const auto copied = theirs.columns.find(table);
      if (copied == theirs.columns.end()) continue;
      std::string list;
      for (const std::string& column : live.columns.at(table)) {
        if (std::find(copied->second.begin(), copied->second.end(), column) == copied->second.end()) continue;
        if (!list.empty()) list += ',';
        list += forget::quoted_name(column);
      }
      if (list.empty()) continue;
      const std::string name = forget::quoted_name(table);
      // In the copy's order of its rows: the readers list a notebook's rows
      // (its strokes, its versions) in the order they were written, and the
      // restored notebook reads as it was.
      const std::string order = LUMARO_TRY(has_rowid(db, table)) ? " ORDER BY rowid" : "";
      LUMARO_CHECK(db.execute("INSERT INTO main." + name + " (" + list + ") SELECT " + list + " FROM copy." + name +
                                  " WHERE " + condition + order,
                              {entering}));
    }
    return transaction.commit();
  }();

  LUMARO_CHECK(db.execute_batch("DETACH DATABASE copy;"));
  if (!entered) {
    // A commit the disk refused may still be in the store's files whole: the
    // restore's notebooks enter all together or not at all, so the first one
    // tells.
    const app::Result<bool> kept = settle_commit([&](base::Connection& reopened) -> app::Result<bool> {
      return LUMARO_TRY(reopened.query_row("SELECT EXISTS(SELECT 1 FROM notebooks WHERE id=?1)",
                                           {comparison.missing_ids.front()},
                                           [](const base::Row& row) { return row.get<bool>(0); }));
    });
    if (!kept || !*kept) return std::unexpected(entered.error());
    return CopyRestored{std::move(comparison.missing_ids), true};
  }
  return CopyRestored{std::move(comparison.missing_ids), false};
}

}  // namespace lumaro::store
