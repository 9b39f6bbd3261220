// The one way the store runs SQL: a connection with its statement cache,
// statement handles and transactions.
//
// Invariants:
//  - Every value reaches SQL through positional binding (?1, ?2, ...); the
//    layer splices nothing into statement texts except the decimal integer of
//    `pragma_update`, whose pragma name comes from the store's constants.
//  - A statement runs to completion inside one call and its rows are copied
//    out before the call returns, so no cursor or lock outlives a call and a
//    failure half-way through a result is reported before any row is used.
//  - The cache holds at most 16 compiled statements keyed by the text trimmed
//    of white space; a statement in use is out of the cache and goes back
//    reset, with its bindings cleared, on every path. Writes run through
//    `execute_kept` keep their compiled form in a list of their own (at most
//    32), apart from that cache, under the same rules; so do the reads run
//    through `query_row_kept` and `prepare_kept` (at most 48, a list of their
//    own), the fixed reads a command or a view runs every time, which would
//    otherwise push each other out of the small cache on every call.
//  - One thread at a time: the store's mutex guards the connection, and the
//    layer takes no lock of its own.
//  - `Statement` and `Transaction` refer to their `Connection` by address: a
//    connection is not moved while they exist (the store keeps it on the heap).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/base/error.hpp"
#include "app/base/row.hpp"
#include "app/base/value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace lumaro::base {

class Connection;
class Bindings;

// A handle for one SQL text. It holds no compiled statement: each run takes
// the compiled form from the connection's cache, compiling it again if it was
// evicted meanwhile.
class Statement {
 public:
  // All rows of one run, handed out one by one.
  Result<Rows> query(Params params = {});

  // `reader` (Row -> expected<T, E>) applied to every row in order. Every row
  // is read even after one fails; `collect` stops at the first failure.
  template <class F>
  auto query_map(Params params, F&& reader) -> Result<std::vector<std::invoke_result_t<F&, const Row&>>> {
    Result<std::vector<Row>> found = rows(params);
    if (!found) return std::unexpected(std::move(found).error());
    std::vector<std::invoke_result_t<F&, const Row&>> outcomes;
    outcomes.reserve(found->size());
    for (const Row& row : *found) outcomes.push_back(std::invoke(reader, row));
    return outcomes;
  }

  const std::string& sql() const { return sql_; }

 private:
  friend class Connection;
  Statement(std::string sql, Connection& connection, bool kept)
      : sql_(std::move(sql)), connection_(&connection), kept_(kept) {}

  Result<std::vector<Row>> rows(const Params& params);

  std::string sql_;
  Connection* connection_;
  bool kept_;  // runs from the connection's kept reads, not its cache
};

// A transaction: deferred ("BEGIN DEFERRED": no lock until the first read or
// write) or immediate ("BEGIN IMMEDIATE": the write lock taken at once). A
// store operation that writes begins immediately: a deferred transaction that
// has read cannot wait for the write lock (SQLite does not call the busy
// handler for that upgrade) and fails busy at once. Ending it without a successful commit runs "ROLLBACK", which is how
// a store operation that fails half-way, or returns early, undoes its writes.
// No nesting: beginning a second one on the same connection fails in SQLite.
class Transaction {
 public:
  Transaction(Transaction&& other) noexcept : connection_(other.connection_), done_(other.done_) {
    other.connection_ = nullptr;
  }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  // "COMMIT". When it fails (the database is busy, say) the transaction still
  // ends: "ROLLBACK" runs, its own outcome ignored, and the failure returned is
  // COMMIT's. Either way nothing more runs when the transaction is dropped.
  // A failure at the disk (an I/O error) leaves the connection's
  // `commit_unsettled` set.
  Result<void> commit();

  // The connection, while the transaction is open.
  Connection& connection() const { return *connection_; }

 private:
  friend class Connection;
  explicit Transaction(Connection& connection) : connection_(&connection) {}

  void roll_back();

  Connection* connection_;  // null once ended or moved from
  bool done_ = false;       // committed
};

class Connection {
 public:
  static constexpr std::size_t kCacheCapacity = 16;
  static constexpr std::size_t kKeptCapacity = 32;
  static constexpr std::size_t kKeptReadCapacity = 48;

  enum class Access { ReadWriteCreate, ReadOnly };
  enum class Begin { Deferred, Immediate };

  // Opens a database file with no SQLite-internal mutex (the store serialises
  // use). The path is always a plain file name, never read as an SQLite URI,
  // and a symbolic link in its place is refused. Busy time-out and pragmas are
  // the caller's.
  static Result<Connection> open(const std::filesystem::path& path, Access access = Access::ReadWriteCreate);

  // Takes over an open SQLite connection; it is closed when this is dropped.
  explicit Connection(sqlite3* handle);
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // How long a statement waits for another connection's lock before failing busy.
  Result<void> busy_timeout(std::chrono::milliseconds timeout);

  // Whether the last "COMMIT" of a `Transaction` failed at the disk (an I/O
  // error, a refused flush of the write-ahead log say). SQLite may have
  // written every log frame of the transaction before the flush failed: this
  // connection then reads the store without them, yet the next connection
  // that finds the log with no other connection open (the next start of the
  // program after a kill) reads them back as committed. Which of the two the
  // files hold is read only by a connection opened afresh (`reopen`).
  bool commit_unsettled() const { return commit_unsettled_; }
  // How many transactions that wrote were committed on this connection, as
  // the disk took them: it only grows, over every reopening.
  std::uint64_t written_commits() const { return written_commits_; }

  // Closes the SQLite connection and opens its database file again with the
  // same access, as `open` opens it; `commit_unsettled` is cleared. Closing
  // the last connection to a store in write-ahead-log mode copies into the
  // database only the log frames that connection reads, and empties the log
  // when that succeeds; the new connection reads the log again when it is the
  // only one. Compiled statements go with the old connection; the busy
  // time-out, pragmas and hooks are the caller's to set again. When the file
  // cannot be opened, every statement on the connection fails from then on.
  Result<void> reopen();

  // One statement, all of its rows, through the cache. `values` bind to ?1, ?2, ...
  Result<Found> found(std::string_view sql, std::vector<Value> values);

  // A handle for `sql`, compiled now so that a bad text fails here, before any
  // parameter is given, and the first run finds it in the cache.
  Result<Statement> prepare(std::string_view sql);

  // `reader` applied to the first row; further rows are ignored, no row at all
  // is NoRows. The reader's failure type need only be constructible from Error.
  template <class F>
  auto query_row(std::string_view sql, Params params, F&& reader) -> std::invoke_result_t<F&, const Row&> {
    Result<Row> row = first_row(sql, params, false);
    if (!row) return std::unexpected(std::move(row).error());
    return std::invoke(reader, *row);
  }

  // `query_row` and `prepare` for the fixed reads that run on every command or
  // view: the compiled statement is kept for the next call in a list of its
  // own (the least recently used of more than 48 is finalised), apart from the
  // cache, so that a view of more than 16 reads does not compile them all anew
  // each time it is opened.
  template <class F>
  auto query_row_kept(std::string_view sql, Params params, F&& reader) -> std::invoke_result_t<F&, const Row&> {
    Result<Row> row = first_row(sql, params, true);
    if (!row) return std::unexpected(std::move(row).error());
    return std::invoke(reader, *row);
  }
  Result<Statement> prepare_kept(std::string_view sql);

  // Runs one statement that yields no rows, compiled outside the cache, and
  // answers the number of rows it inserted, changed or deleted.
  Result<std::size_t> execute(std::string_view sql, Params params = {});

  // `execute` for the fixed writes a command runs every time: the compiled
  // statement is kept for the next call with the same text, in a list of its
  // own so that writes never push the reads out of the cache. The least
  // recently used of more than 32 kept statements is finalised.
  Result<std::size_t> execute_kept(std::string_view sql, Params params = {});

  // Runs a script of zero or more statements in order, without parameters.
  // The first failure ends it; the statements before it stay executed (and a
  // transaction they opened stays open). Rows a statement yields are ignored.
  Result<void> execute_batch(std::string_view sql);

  // Runs "PRAGMA [schema.]name=value".
  Result<void> pragma_update(std::optional<std::string_view> schema, std::string_view name, std::int32_t value);

  // Begins a transaction; an immediate one waits up to the busy time-out for
  // another connection's write lock.
  Result<Transaction> transaction(Begin begin = Begin::Deferred);

  // How many rows the statements of this connection have inserted, changed or
  // deleted since it was opened, trigger programs included: it only grows, and
  // a write on this connection always moves it.
  std::int64_t total_changes() const;

  // Whether the text (trimmed as the cache trims it) is compiled in the cache.
  bool cached(std::string_view sql) const;
  // Whether the text (trimmed likewise) is among the kept writes.
  bool kept(std::string_view sql) const;
  // Whether the text (trimmed likewise) is among the kept reads.
  bool kept_read(std::string_view sql) const;

  // The SQLite connection, for the few SQLite facilities the layer does not
  // wrap (online backup, tracing in tests). Owned by this object.
  sqlite3* handle() const { return db_; }

 private:
  friend class Statement;
  friend class Transaction;

  // A compiled statement with the text it is cached under and its result
  // column names, read once; finalised when dropped. Kept on the heap so that
  // taking it from the cache and putting it back moves one pointer.
  struct Compiled {
    std::string sql;
    sqlite3_stmt* statement = nullptr;
    ColumnNames columns;
    int recompiles = 0;  // SQLite's count of automatic recompilations when `columns` was read

    Compiled(std::string text, sqlite3_stmt* s) : sql(std::move(text)), statement(s) {}
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled();
  };
  using CompiledPtr = std::unique_ptr<Compiled>;

  Result<CompiledPtr> take(std::string_view sql, bool kept);
  void put_back(CompiledPtr compiled, bool kept);
  static CompiledPtr take_from(std::vector<CompiledPtr>& list, std::string_view key);
  static void put_back_into(std::vector<CompiledPtr>& list, std::size_t capacity, CompiledPtr compiled);
  Result<Found> run_cached(std::string_view sql, const Bindings& bindings, bool kept);
  Result<Row> first_row(std::string_view sql, const Params& params, bool kept);
  void close();

  // The statements that begin and end transactions, compiled once when first
  // run (every command opens and ends at least one transaction).
  enum End : std::size_t { kBeginDeferred, kBeginImmediate, kCommit, kRollback, kEnds };
  Result<void> run_end(End which);

  sqlite3* db_ = nullptr;
  bool commit_unsettled_ = false;
  std::uint64_t written_commits_ = 0;
  std::array<CompiledPtr, kEnds> ends_;
  std::vector<CompiledPtr> cache_;  // least recently used first
  std::vector<CompiledPtr> kept_;   // the writes of `execute_kept`, least recently used first
  std::vector<CompiledPtr> kept_reads_;  // the reads of `query_row_kept` and `prepare_kept`, likewise
};

// The outcomes of `Statement::query_map` as one list, or the first failure.
template <class T, class E>
std::expected<std::vector<T>, E> collect(std::vector<std::expected<T, E>> outcomes) {
  std::vector<T> values;
  values.reserve(outcomes.size());
  for (auto& outcome : outcomes) {
    if (!outcome) return std::unexpected(std::move(outcome).error());
    values.push_back(std::move(*outcome));
  }
  return values;
}

}  // namespace lumaro::base
