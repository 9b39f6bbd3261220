// Results of the database layer: whole results, rows and a cursor over them.
//
// A result is read completely before any caller sees it, so these types own
// copies of every cell and hold no SQLite resource: they may outlive the
// statement, the cache entry and the transaction that produced them. Cells are
// addressed by position only; the column names ride along, shared by every row
// of one result, for callers that export or describe a table.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/base/error.hpp"
#include "app/base/value.hpp"

namespace lumaro::base {

struct Row;

using ColumnNames = std::shared_ptr<const std::vector<std::string>>;

// A column position counting from 0.
struct RowIndex {
  std::size_t position;

  RowIndex(std::size_t p) : position(p) {}

  // The position when the row has that column, else the Read failure "no column {i}".
  Result<std::size_t> index(const Row& row) const;
};

struct Row {
  std::vector<Value> values;
  ColumnNames columns;

  // The cell at `index` read as T (a type with a FromSql reading).
  template <class T>
  Result<T> get(RowIndex index) const {
    const Result<std::size_t> position = index.index(*this);
    if (!position) return std::unexpected(position.error());
    return FromSql<T>::from_value(values[*position]);
  }
};

// The whole result of one statement: rows in the order SQLite returned them,
// each with one cell per column.
struct Found {
  std::vector<std::vector<Value>> rows;
  ColumnNames columns;

  std::vector<Row> into_rows() &&;
};

// A cursor over rows already read. `next` hands out each row in turn; the row
// stays valid until the following call, which drops it.
class Rows {
 public:
  explicit Rows(Found found) : found_(std::move(found)) {}

  // The next row, or nullptr once the rows are exhausted. Never fails.
  const Row* next();

 private:
  Found found_;  // rows [taken_, end) are still to come
  std::size_t taken_ = 0;
  Row current_;
};

}  // namespace lumaro::base
