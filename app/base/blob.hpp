// Reading one BLOB cell piece by piece.
//
// A query such as substr(bytes, offset, length) makes SQLite load the whole
// cell before it cuts the piece out, so reading a large image in slices that
// way costs time and memory in proportion to the image's size for every
// slice: quadratic in the image. SQLite's incremental BLOB handle walks the
// cell's overflow pages once and remembers where it is, so slices read in
// order cost in proportion to their own size.
//
// Invariants:
//  - A reader holds a read lock on its connection's database while it is
//    open: it is used and dropped inside one store operation, like the
//    layer's statements, and never kept between commands.
//  - The table and column names come from the store's constants, never from
//    outside input; the row is named by its rowid.
//  - A write to the row on the same connection makes the reader fail (SQLite
//    expires the handle) rather than hand out bytes of two versions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/base/error.hpp"

struct sqlite3_blob;

namespace lumaro::base {

class Connection;

class BlobReader {
 public:
  // Opens the cell `column` of the row `rowid` of `table` in the main
  // database, for reading.
  static Result<BlobReader> open(Connection& connection, const char* table, const char* column, std::int64_t rowid);

  BlobReader(BlobReader&& other) noexcept;
  BlobReader& operator=(BlobReader&& other) noexcept;
  BlobReader(const BlobReader&) = delete;
  BlobReader& operator=(const BlobReader&) = delete;
  ~BlobReader();

  // The cell's length in bytes.
  std::int64_t size() const { return size_; }

  // Reads `length` bytes from `offset` into `out`; the range must lie within
  // the cell.
  Result<void> read(std::int64_t offset, char* out, std::size_t length);

 private:
  BlobReader(sqlite3_blob* blob, sqlite3* db, std::int64_t size) : blob_(blob), db_(db), size_(size) {}

  sqlite3_blob* blob_ = nullptr;
  sqlite3* db_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace lumaro::base
