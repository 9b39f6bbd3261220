// Connection, statements and transactions over the sqlite3 C interface.
//
// Compiled statements are owned by `Compiled` (finalised on destruction) so
// that every early return gives them back or frees them. Values and the
// caller's parameters are bound SQLITE_STATIC, without copies: both outlive
// the run, and the statement is reset and its bindings cleared (or it is
// finalised) before the call returns.
#include "app/base/connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <variant>

#include "app/base/log_writes.hpp"
#include "app/base/text.hpp"
#include "app/base/wide_cache.hpp"
#include "core/support/result.hpp"

namespace lumaro::base {
namespace {

Error unexpected_rows() { return Error::binding("the statement returned rows where none were expected"); }

[[gnu::cold]] Error wrong_count(int expected, std::size_t given) {
  return Error::binding("the statement has " + std::to_string(expected) + " parameters but " + std::to_string(given) +
                        " values were given");
}

struct Finalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using OwnedStatement = std::unique_ptr<sqlite3_stmt, Finalizer>;

// SQLite takes text lengths as int.
Result<int> text_length(std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX))
    return std::unexpected(Error::binding("the SQL text is too long"));
  return static_cast<int>(sql.size());
}

// Compiles the one statement of `sql`. Whatever follows it must compile to
// nothing (white space, comments, stray semicolons): running only the first
// of two statements would silently drop the second.
Result<OwnedStatement> compile(sqlite3* db, std::string_view sql, unsigned flags) {
  const int length = LUMARO_TRY(text_length(sql));
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql.data(), length, flags, &raw, &tail);
  if (rc != SQLITE_OK) return std::unexpected(Error::from_connection(db, rc));
  OwnedStatement statement(raw);

  const char* end = sql.data() + sql.size();
  while (tail != nullptr && tail < end) {
    sqlite3_stmt* extra = nullptr;
    const char* next = nullptr;
    const int extra_rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &extra, &next);
    if (extra != nullptr || extra_rc != SQLITE_OK) {
      sqlite3_finalize(extra);
      return std::unexpected(Error::binding("the SQL text holds more than one statement"));
    }
    if (next == tail) break;
    tail = next;
  }
  if (statement == nullptr) return std::unexpected(Error::binding("the SQL text holds no statement"));
  return statement;
}

ColumnNames column_names(sqlite3_stmt* statement) {
  // Writes and schema steps have no columns. They share one static empty list
  // through a pointer that owns nothing, so handing it out touches no
  // reference count on every write.
  static const std::vector<std::string> kNone;
  const int count = sqlite3_column_count(statement);
  if (count == 0) return ColumnNames(ColumnNames(), &kNone);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names.emplace_back(name != nullptr ? name : "");
  }
  return std::make_shared<const std::vector<std::string>>(std::move(names));
}

Value cell(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return Value::Integer{sqlite3_column_int64(statement, column)};
    case SQLITE_FLOAT:
      return Value::Real{sqlite3_column_double(statement, column)};
    case SQLITE_TEXT: {
      // Text first, then its length: asking for the length first could make
      // SQLite convert the cell twice.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return Value::Text{text != nullptr ? utf8_lossy(std::string_view(text, size)) : std::string()};
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return Value::Blob{bytes != nullptr ? std::vector<std::uint8_t>(bytes, bytes + size)
                                          : std::vector<std::uint8_t>()};
    }
    default:
      return Value::Null{};
  }
}

}  // namespace

// What one run binds: the values given to `found`, or the caller's borrowed
// parameters, bound as the values they would become.
class Bindings {
 public:
  explicit Bindings(std::span<const Value> values) : values_(values) {}
  explicit Bindings(const Params& params) : parameters_(params.list()), borrowed_(true) {}

  std::size_t size() const { return borrowed_ ? parameters_.size() : values_.size(); }

  Result<void> bind_all(sqlite3* db, sqlite3_stmt* statement) const {
    const int expected = sqlite3_bind_parameter_count(statement);
    if (size() != static_cast<std::size_t>(expected)) [[unlikely]]
      return std::unexpected(wrong_count(expected, size()));
    // One loop per source keeps the per-parameter work to the bind call itself.
    int rc = SQLITE_OK;
    if (borrowed_) {
      for (std::size_t i = 0; i < parameters_.size() && rc == SQLITE_OK; ++i) {
        rc = parameters_[i].bind(statement, static_cast<int>(i) + 1);
      }
    } else {
      for (std::size_t i = 0; i < values_.size() && rc == SQLITE_OK; ++i) {
        rc = sqlite_value(statement, static_cast<int>(i) + 1, values_[i]);
      }
    }
    if (rc != SQLITE_OK) [[unlikely]]
      return std::unexpected(Error::from_connection(db, rc));
    return {};
  }

 private:
  std::span<const Value> values_;
  std::span<const ToSql> parameters_;
  bool borrowed_ = false;
};

namespace {

// Binds, steps to the end and copies every row into `found`; the caller resets.
Result<void> run(sqlite3* db, sqlite3_stmt* statement, const Bindings& bindings, Found& found) {
  LUMARO_CHECK(bindings.bind_all(db, statement));
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return std::unexpected(Error::from_connection(db, rc));
    const int width = sqlite3_column_count(statement);
    std::vector<Value> row;
    row.reserve(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) row.push_back(cell(statement, i));
    found.rows.push_back(std::move(row));
  }
}

}  // namespace

// --- Compiled -----------------------------------------------------------------

Connection::Compiled::~Compiled() { sqlite3_finalize(statement); }

// --- Connection ---------------------------------------------------------------

namespace {

// Opens `path` as `Connection::open` does. SQLite hands back a connection even
// on most failures, only to carry the message.
int open_handle(const std::filesystem::path& path, Connection::Access access, sqlite3** db) {
  // Set once, before SQLite's first use in the process (which the layer
  // below begins): SQLite otherwise counts every allocation and release
  // under a process-wide lock, a count nothing here reads. Once SQLite is in
  // use this is refused, and the counting stays.
  static const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)uncounted;
  const int mode =
      access == Connection::Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // No SQLITE_OPEN_URI, and a relative name starts with "./", so that even a
  // process-wide URI setting cannot read a folder named "file:..." as a URI.
  // ":memory:" alone keeps its meaning (an in-memory database, for tests).
  const std::string name = path.is_relative() && path != ":memory:" ? "./" + path.string() : path.string();
  return sqlite3_open_v2(name.c_str(), db, mode | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, log_gathering_vfs());
}

}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& path, Access access) {
  sqlite3* db = nullptr;
  const int rc = open_handle(path, access, &db);
  if (rc != SQLITE_OK) {
    Error error = db != nullptr ? Error::from_connection(db, sqlite3_extended_errcode(db))
                                : Error::sqlite(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return std::unexpected(std::move(error));
  }
  return Connection(db);
}

Connection::Connection(sqlite3* handle) : db_(handle) {
  // Extended codes keep, say, a busy snapshot apart from a plain busy; the
  // primary code stays their low eight bits.
  sqlite3_extended_result_codes(db_, 1);
  cache_.reserve(kCacheCapacity);
  kept_.reserve(kKeptCapacity);
  kept_reads_.reserve(kKeptReadCapacity);
}

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_),
      commit_unsettled_(other.commit_unsettled_),
      ends_(std::move(other.ends_)),
      cache_(std::move(other.cache_)),
      kept_(std::move(other.kept_)),
      kept_reads_(std::move(other.kept_reads_)) {
  other.db_ = nullptr;
  other.cache_.clear();
  other.kept_.clear();
  other.kept_reads_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    commit_unsettled_ = other.commit_unsettled_;
    ends_ = std::move(other.ends_);
    cache_ = std::move(other.cache_);
    kept_ = std::move(other.kept_);
    kept_reads_ = std::move(other.kept_reads_);
    other.db_ = nullptr;
    other.cache_.clear();
    other.kept_.clear();
    other.kept_reads_.clear();
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Statements first: SQLite will not close a connection with live statements.
  for (CompiledPtr& end : ends_) end.reset();
  cache_.clear();
  kept_.clear();
  kept_reads_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);  // a failure to close is ignored
  db_ = nullptr;
}

Result<void> Connection::reopen() {
  const char* name = db_ != nullptr ? sqlite3_db_filename(db_, "main") : nullptr;
  if (name == nullptr || *name == '\0') return std::unexpected(Error::binding("the connection has no file to open again"));
  const std::filesystem::path path = name;  // the name goes with the connection
  const Access access = sqlite3_db_readonly(db_, "main") == 1 ? Access::ReadOnly : Access::ReadWriteCreate;
  close();
  commit_unsettled_ = false;
  sqlite3* db = nullptr;
  const int rc = open_handle(path, access, &db);
  // A connection SQLite could not open is kept all the same (unless SQLite
  // had no memory for one): its statements fail, which is what the callers
  // of a store that cannot be opened again are to be told.
  if (db != nullptr) {
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
  }
  if (rc != SQLITE_OK) {
    if (db == nullptr) return std::unexpected(Error::sqlite(rc, sqlite3_errstr(rc)));
    return std::unexpected(Error::from_connection(db, sqlite3_extended_errcode(db)));
  }
  return {};
}

Result<void> Connection::busy_timeout(std::chrono::milliseconds timeout) {
  const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
  const int rc = sqlite3_busy_timeout(db_, static_cast<int>(ms));
  if (rc != SQLITE_OK) return std::unexpected(Error::from_connection(db_, rc));
  return {};
}

bool Connection::cached(std::string_view sql) const {
  const std::string_view key = trim_white_space(sql);
  for (const CompiledPtr& entry : cache_) {
    if (entry->sql == key) return true;
  }
  return false;
}

namespace {

template <class List>
bool holds(const List& list, std::string_view sql) {
  const std::string_view key = trim_white_space(sql);
  for (const auto& entry : list) {
    if (entry->sql == key) return true;
  }
  return false;
}

}  // namespace

bool Connection::kept(std::string_view sql) const { return holds(kept_, sql); }

bool Connection::kept_read(std::string_view sql) const { return holds(kept_reads_, sql); }

Connection::CompiledPtr Connection::take_from(std::vector<CompiledPtr>& list, std::string_view key) {
  // Most recent last: a loop runs the statement it ran just before.
  if (!list.empty() && list.back()->sql == key) {
    CompiledPtr entry = std::move(list.back());
    list.pop_back();
    return entry;
  }
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if ((*it)->sql == key) {
      CompiledPtr entry = std::move(*it);
      list.erase(it);
      return entry;
    }
  }
  return nullptr;
}

void Connection::put_back_into(std::vector<CompiledPtr>& list, std::size_t capacity, CompiledPtr compiled) {
  sqlite3_reset(compiled->statement);
  sqlite3_clear_bindings(compiled->statement);
  // Finalises the least recently used (all those past the capacity once a
  // wider cache was let go).
  while (!list.empty() && list.size() >= capacity) list.erase(list.begin());
  list.push_back(std::move(compiled));
}

namespace {

// The connection whose cache a WideCache of this thread widens, and to what.
thread_local const Connection* wide_connection = nullptr;
thread_local std::size_t wide_capacity = 0;

}  // namespace

WideCache::WideCache(const Connection& connection, std::size_t capacity)
    : earlier_(wide_connection), earlier_capacity_(wide_capacity) {
  wide_connection = &connection;
  wide_capacity = std::max(capacity, Connection::kCacheCapacity);
}

WideCache::~WideCache() {
  wide_connection = earlier_;
  wide_capacity = earlier_capacity_;
}

Result<Connection::CompiledPtr> Connection::take(std::string_view sql, bool kept) {
  const std::string_view key = trim_white_space_fast(sql);
  if (CompiledPtr entry = take_from(kept ? kept_reads_ : cache_, key)) return entry;
  OwnedStatement statement = LUMARO_TRY(compile(db_, key, SQLITE_PREPARE_PERSISTENT));
  return std::make_unique<Compiled>(std::string(key), statement.release());
}

void Connection::put_back(CompiledPtr compiled, bool kept) {
  if (kept) {
    put_back_into(kept_reads_, kKeptReadCapacity, std::move(compiled));
  } else {
    put_back_into(cache_, wide_connection == this ? wide_capacity : kCacheCapacity, std::move(compiled));
  }
}

Result<Found> Connection::found(std::string_view sql, std::vector<Value> values) {
  return run_cached(sql, Bindings(values), false);
}

Result<Found> Connection::run_cached(std::string_view sql, const Bindings& bindings, bool kept) {
  CompiledPtr compiled = LUMARO_TRY(take(sql, kept));
  Result<Found> result;
  if (Result<void> ran = run(db_, compiled->statement, bindings, *result); !ran) {
    result = std::unexpected(std::move(ran).error());  // the rows read so far are dropped
  } else {
    // Column names are read once per compilation. SQLite recompiles a
    // statement by itself when the schema changed under it, possibly while
    // stepping, so the check comes after the run; a statement without result
    // columns (a write) keeps having none and needs no check.
    if (compiled->columns == nullptr || !compiled->columns->empty()) {
      const int recompiles = sqlite3_stmt_status(compiled->statement, SQLITE_STMTSTATUS_REPREPARE, 0);
      if (compiled->columns == nullptr || compiled->recompiles != recompiles) {
        compiled->columns = column_names(compiled->statement);
        compiled->recompiles = recompiles;
      }
    }
    result->columns = compiled->columns;
  }
  // On every path, including a failed step: reset (which releases the
  // statement's locks), clear the bindings that point into the caller's
  // values, return to the cache.
  put_back(std::move(compiled), kept);
  return result;
}

Result<Statement> Connection::prepare(std::string_view sql) {
  CompiledPtr compiled = LUMARO_TRY(take(sql, false));
  put_back(std::move(compiled), false);
  return Statement(std::string(sql), *this, false);
}

Result<Statement> Connection::prepare_kept(std::string_view sql) {
  CompiledPtr compiled = LUMARO_TRY(take(sql, true));
  put_back(std::move(compiled), true);
  return Statement(std::string(sql), *this, true);
}

Result<Row> Connection::first_row(std::string_view sql, const Params& params, bool kept) {
  Found result = LUMARO_TRY(run_cached(sql, Bindings(params), kept));
  if (result.rows.empty()) return std::unexpected(Error::no_rows());
  return Row{std::move(result.rows.front()), std::move(result.columns)};
}

std::int64_t Connection::total_changes() const { return sqlite3_total_changes64(db_); }

namespace {

// Steps a bound write once. sqlite3_changes64 keeps the count of the last
// INSERT, UPDATE or DELETE, so a statement of another kind would report a
// stale number: it changed nothing when the connection's running total did
// not move.
Result<std::size_t> step_write(sqlite3* db, sqlite3_stmt* statement) {
  const sqlite3_int64 total_before = sqlite3_total_changes64(db);
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) return std::unexpected(unexpected_rows());
  if (rc != SQLITE_DONE) return std::unexpected(Error::from_connection(db, rc));
  if (sqlite3_total_changes64(db) == total_before) return std::size_t{0};
  return static_cast<std::size_t>(sqlite3_changes64(db));
}

}  // namespace

Result<std::size_t> Connection::execute(std::string_view sql, Params params) {
  OwnedStatement statement = LUMARO_TRY(compile(db_, sql, 0));
  LUMARO_CHECK(Bindings(params).bind_all(db_, statement.get()));
  return step_write(db_, statement.get());
}

Result<std::size_t> Connection::execute_kept(std::string_view sql, Params params) {
  const std::string_view key = trim_white_space_fast(sql);
  CompiledPtr compiled = take_from(kept_, key);
  if (compiled == nullptr) {
    OwnedStatement statement = LUMARO_TRY(compile(db_, key, SQLITE_PREPARE_PERSISTENT));
    compiled = std::make_unique<Compiled>(std::string(key), statement.release());
  }
  Result<std::size_t> changed = std::size_t{0};
  if (Result<void> bound = Bindings(params).bind_all(db_, compiled->statement); !bound) {
    changed = std::unexpected(std::move(bound).error());
  } else {
    changed = step_write(db_, compiled->statement);
  }
  // On every path: reset (releasing the statement's locks), clear the
  // bindings that point into the caller's values, keep it for the next call.
  put_back_into(kept_, kKeptCapacity, std::move(compiled));
  return changed;
}

Result<void> Connection::execute_batch(std::string_view sql) {
  LUMARO_CHECK(text_length(sql));
  const char* at = sql.data();
  const char* end = at + sql.size();
  while (at < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, at, static_cast<int>(end - at), &raw, &tail);
    if (rc != SQLITE_OK) return std::unexpected(Error::from_connection(db_, rc));
    OwnedStatement statement(raw);
    if (statement != nullptr) {
      const int step = sqlite3_step(statement.get());
      // A pragma that reports a value yields a row; that is not a failure.
      if (step != SQLITE_DONE && step != SQLITE_ROW) return std::unexpected(Error::from_connection(db_, step));
    }
    if (tail == nullptr || tail == at) break;
    at = tail;
  }
  return {};
}

Result<void> Connection::pragma_update(std::optional<std::string_view> schema, std::string_view name,
                                       std::int32_t value) {
  std::string text = "PRAGMA ";
  if (schema) {
    text += *schema;
    text += '.';
  }
  text += name;
  text += '=';
  text += std::to_string(value);
  return execute_batch(text);
}

Result<Transaction> Connection::transaction(Begin begin) {
  LUMARO_CHECK(run_end(begin == Begin::Immediate ? kBeginImmediate : kBeginDeferred));
  return Transaction(*this);
}

Result<void> Connection::run_end(End which) {
  static constexpr std::string_view kTexts[kEnds] = {"BEGIN DEFERRED", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
  CompiledPtr& compiled = ends_[which];
  if (compiled == nullptr) {
    OwnedStatement statement = LUMARO_TRY(compile(db_, kTexts[which], SQLITE_PREPARE_PERSISTENT));
    compiled = std::make_unique<Compiled>(std::string(kTexts[which]), statement.release());
  }
  const int step = sqlite3_step(compiled->statement);
  // Read the failure before the reset, which reports it again.
  Result<void> ran;
  if (step != SQLITE_DONE) ran = std::unexpected(Error::from_connection(db_, step));
  sqlite3_reset(compiled->statement);
  return ran;
}

// --- Statement ----------------------------------------------------------------

Result<std::vector<Row>> Statement::rows(const Params& params) {
  Found result = LUMARO_TRY(connection_->run_cached(sql_, Bindings(params), kept_));
  return std::move(result).into_rows();
}

Result<Rows> Statement::query(Params params) {
  Found result = LUMARO_TRY(connection_->run_cached(sql_, Bindings(params), kept_));
  return Rows(std::move(result));
}

// --- Transaction --------------------------------------------------------------

Transaction::~Transaction() {
  if (connection_ != nullptr && !done_) roll_back();
}

void Transaction::roll_back() {
  // Its own failure is ignored: the caller's failure is the one that matters,
  // and SQLite may already have rolled back on its own (after a full disk, say).
  (void)connection_->run_end(Connection::kRollback);
  connection_ = nullptr;
}

Result<void> Transaction::commit() {
  if (connection_ == nullptr) return std::unexpected(Error::binding("the transaction has already ended"));
  const bool wrote = sqlite3_txn_state(connection_->db_, nullptr) == SQLITE_TXN_WRITE;
  Result<void> committed = connection_->run_end(Connection::kCommit);
  if (committed) {
    if (wrote) ++connection_->written_commits_;
    done_ = true;
    connection_->commit_unsettled_ = false;
    connection_ = nullptr;
    return committed;
  }
  const auto* failure = std::get_if<Error::Sqlite>(&committed.error().kind);
  connection_->commit_unsettled_ = failure != nullptr && failure->primary_code() == SQLITE_IOERR;
  roll_back();
  return committed;
}

}  // namespace lumaro::base
