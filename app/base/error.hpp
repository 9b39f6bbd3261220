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
    // The system's error number SQLite kept with an I/O failure or a file it
    // could not open, 0 when it kept none.
    int system_errno = 0;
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

  // Whether the failure is the disk's having no room: a write SQLite found the
  // disk full for, or any failure the system told as no room (a spent quota
  // is an I/O error to SQLite). A disk that fails or is read only is not.
  bool no_room() const;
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

// How many writes the disk has refused for want of room in the whole process
// (a full disk, a spent quota, a file that could not be made for want of an
// inode), on any thread: work done for a command off its own thread (the
// marker's scratch store) tells the command so.
std::uint64_t room_refusals();

// Counts a refusal for want of room that the program met outside SQLite (a
// file or folder it could not make or fill); `system` is the system's error.
void note_room_refusal(int system);

}  // namespace lumaro::base
