// The rows written through the store's connection, counted by the notebook
// they belong to, so that what was read of one notebook can be kept while
// only other notebooks are written (Store::stamp_of).
//
// Why this is sound: every table that holds a notebook's rows names the
// notebook in its "notebook_id" column (the notebooks table in its "id"), and
// what is read of a notebook is read from its own rows: by that column, or by
// an identifier one of its rows holds, which names a row of the same notebook.
// SQLite tells the ledger of every row inserted, changed or deleted before it
// is (the pre-update hook: rows a REPLACE removes and rows deleted by a foreign
// key or a trigger too), with the row's values: a row of a notebook counts for
// that notebook (a row moved between notebooks for both), and a row of a table
// without a notebook column, of a table made after the ledger read the schema,
// or with no notebook named, counts for every notebook. A row written in a
// transaction that then rolls back is counted all the same: the count may
// move for nothing, never stay for a change.
//
// Notebooks share a fixed number of counts (by a hash of the identifier): a
// write to one notebook may make another's count move too, which only costs
// that one a read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"

struct sqlite3;

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

class WriteLedger {
 public:
  // Reads the tables' notebook columns from the schema and starts counting
  // the connection's writes. The ledger must outlive the counting: it stops
  // only when the connection closes.
  static app::Result<std::unique_ptr<WriteLedger>> watch(base::Connection& connection);

  WriteLedger(const WriteLedger&) = delete;
  WriteLedger& operator=(const WriteLedger&) = delete;

  // Rows counted for the notebook so far (those counted for every notebook
  // included): it only grows, and every row written of the notebook moves it.
  std::uint64_t writes_of(std::string_view notebook_id) const;

 private:
  WriteLedger() = default;
  // SQLite's pre-update hook (its keys are sqlite3_int64, a long long).
  static void on_change(void* ledger, sqlite3* db, int op, const char* schema, const char* table, long long,
                        long long);
  void count(sqlite3* db, int op, const char* table);

  static constexpr std::size_t kCounts = 1024;
  static std::size_t slot(std::string_view notebook_id);

  // By table name: the position of the column naming the row's notebook.
  std::map<std::string, int, std::less<>> columns_;
  std::uint64_t every_ = 0;
  std::array<std::uint64_t, kCounts> by_notebook_{};
};

}  // namespace lumaro::store
