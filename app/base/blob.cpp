// The incremental BLOB reader over the sqlite3 C interface (see blob.hpp).
#include "app/base/blob.hpp"

#include <sqlite3.h>

#include <climits>
#include <utility>

#include "app/base/connection.hpp"

namespace lumaro::base {

Result<BlobReader> BlobReader::open(Connection& connection, const char* table, const char* column,
                                    std::int64_t rowid) {
  sqlite3* db = connection.handle();
  sqlite3_blob* blob = nullptr;
  // The 0 opens the cell for reading only.
  const int rc = sqlite3_blob_open(db, "main", table, column, rowid, 0, &blob);
  if (rc != SQLITE_OK) {
    // The error is taken before the close, because its message belongs to the connection and a
    // later call may replace it.
    Error error = Error::from_connection(db, rc);
    sqlite3_blob_close(blob);  // SQLite may hand back a handle even on failure; closing null is a no-op
    return std::unexpected(std::move(error));
  }
  return BlobReader(blob, db, sqlite3_blob_bytes(blob));
}

// The source is left with a null handle: its destructor closes nothing and its read reports a
// closed reader.
BlobReader::BlobReader(BlobReader&& other) noexcept
    : blob_(std::exchange(other.blob_, nullptr)), db_(other.db_), size_(other.size_) {}

BlobReader& BlobReader::operator=(BlobReader&& other) noexcept {
  // Without this test a self-move would close the handle and then keep it.
  if (this != &other) {
    sqlite3_blob_close(blob_);
    blob_ = std::exchange(other.blob_, nullptr);
    db_ = other.db_;
    size_ = other.size_;
  }
  return *this;
}

BlobReader::~BlobReader() { sqlite3_blob_close(blob_); }

Result<void> BlobReader::read(std::int64_t offset, char* out, std::size_t length) {
  if (blob_ == nullptr) return std::unexpected(Error::binding("the BLOB reader is closed"));
  // The offset is checked first so that size_ - offset cannot be negative when cast. Comparing
  // with the remainder avoids an overflowing sum: of 10 bytes, offset 8 with length 3 is refused,
  // offset 10 with length 0 passes.
  if (offset < 0 || offset > size_ || length > static_cast<std::size_t>(size_ - offset) ||
      length > static_cast<std::size_t>(INT_MAX))
    return std::unexpected(Error::binding("the BLOB range is out of bounds"));
  const int rc = sqlite3_blob_read(blob_, out, static_cast<int>(length), static_cast<int>(offset));
  if (rc != SQLITE_OK) return std::unexpected(Error::from_connection(db_, rc));
  return {};
}

}  // namespace lumaro::base
