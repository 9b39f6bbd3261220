// The failure of the database layer.
//
// Three kinds only, so that the application can class a failure without reading
// its text: a failure reported by SQLite (with its result codes when SQLite gave
// them), a query that had to return a row and returned none, and a cell that
// could not be read as the asked type. Failures the layer detects itself (a
// wrong parameter count, a text with two statements, rows where none were
// expected) are Sqlite failures without a code, so they class as generic
// storage errors rather than as busy, corrupt or unwritable.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace lumaro::base {

struct Error {
  struct Sqlite {
    // Present when SQLite itself reported the failure; the primary code is the
    // low eight bits of the extended code.
    std::optional<int> extended_code;
    std::string message;
    std::optional<int> primary_code() const {
      if (!extended_code) return std::nullopt;
      return *extended_code & 0xFF;
    }
  };
  struct NoRows {};
  struct Read {
    std::string message;
  };

  std::variant<Sqlite, NoRows, Read> kind;

  static Error sqlite(int extended_code, std::string message);
  static Error binding(std::string message) { return Error{Sqlite{std::nullopt, std::move(message)}}; }
  static Error no_rows() { return Error{NoRows{}}; }
  static Error read(std::string message) { return Error{Read{std::move(message)}}; }

  // The failure SQLite reported on `connection` with result code `code`. The
  // message is the connection's own (it names the table, column or constraint)
  // when the connection's last error is this one, else SQLite's fixed text for
  // the code: a later call may already have replaced the connection's message.
  static Error from_connection(sqlite3* connection, int code);

  // The text a store module shows when it words a failure of its own.
  std::string display() const;
};

template <class T>
using Result = std::expected<T, Error>;

// How many failures SQLite has reported on this thread that the device gave
// it (an I/O error, a full disk), whatever became of them: work that reads
// files someone else wrote tells a failure of this device's disk from one of
// their content by this count moving.
std::uint64_t device_failures();

// The last of those failures on this thread, when there was one.
std::optional<Error> last_device_failure();

// The system's error number SQLite kept for that last failure, 0 when it
// kept none: SQLite reports a write refused for a spent quota (EDQUOT) as an
// I/O error, and only this number tells it from a disk that failed.
int last_device_errno();

}  // namespace lumaro::base
