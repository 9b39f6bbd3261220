/*
 * Turns SQLite result codes into Error values and records, along the way, what they say about the
 * disk. Both factories that take a code pass through Error::sqlite, which updates the thread's
 * failure count and last failure; from_connection then refines that record with the system error
 * kept by the connection. Refusals for want of room go into one atomic counter shared by all
 * threads.
 */
#include "app/base/error.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lumaro::base {
namespace {

thread_local std::uint64_t t_device_failures = 0;
thread_local std::optional<Error> t_last_device_failure;
thread_local int t_last_device_errno = 0;
std::atomic<std::uint64_t> g_room_refusals{0};

}  // namespace

std::uint64_t room_refusals() { return g_room_refusals.load(); }

void note_room_refusal(int system) {
  if (system == ENOSPC || system == EDQUOT) g_room_refusals.fetch_add(1);
}

Error Error::sqlite(int extended_code, std::string message) {
  // Extended codes carry detail above the low byte: SQLITE_IOERR_FSYNC is 1034, and 1034 & 0xFF
  // gives 10, SQLITE_IOERR.
  const int primary = extended_code & 0xFF;
  Error error{Sqlite{extended_code, std::move(message)}};
  if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
    ++t_device_failures;
    t_last_device_failure = error;
    // Cleared so that an errno from an earlier failure is not read as belonging to this one;
    // from_connection fills it in afterwards.
    t_last_device_errno = 0;
  }
  if (primary == SQLITE_FULL) g_room_refusals.fetch_add(1);
  return error;
}

std::uint64_t device_failures() { return t_device_failures; }

std::optional<Error> last_device_failure() { return t_last_device_failure; }

int last_device_errno() { return t_last_device_errno; }

Error Error::from_connection(sqlite3* connection, int code) {
  // Either form may match, since a caller can hold the primary code while the connection keeps the
  // extended one.
  const bool current =
      connection != nullptr && (sqlite3_extended_errcode(connection) == code || sqlite3_errcode(connection) == code);
  const char* text = current ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
  Error error = sqlite(code, text != nullptr ? text : "");
  // SQLite keeps the system's error of an I/O failure with the connection.
  if (current && connection != nullptr && (code & 0xFF) == SQLITE_IOERR) {
    std::get<Sqlite>(error.kind).system_errno = sqlite3_system_errno(connection);
    t_last_device_errno = sqlite3_system_errno(connection);
    // Stored again because sqlite() kept a copy made before system_errno was set. The failure
    // count already moved there, so it is not raised here.
    t_last_device_failure = error;
    note_room_refusal(t_last_device_errno);
  }
  // A file SQLite could not make for want of room (a disk out of inodes
  // refuses the log's shared index) is the disk's failure too.
  if (current && connection != nullptr && (code & 0xFF) == SQLITE_CANTOPEN) {
    const int system = sqlite3_system_errno(connection);
    std::get<Sqlite>(error.kind).system_errno = system;
    note_room_refusal(system);
    if (system == ENOSPC || system == EDQUOT) {
      // sqlite() does not count SQLITE_CANTOPEN, so this branch keeps the whole record itself.
      ++t_device_failures;
      t_last_device_failure = error;
      t_last_device_errno = system;
    }
  }
  return error;
}

bool Error::no_room() const {
  const auto* failure = std::get_if<Sqlite>(&kind);
  if (failure == nullptr || !failure->extended_code) return false;
  if (failure->system_errno == ENOSPC || failure->system_errno == EDQUOT) return true;
  return failure->primary_code() == SQLITE_FULL;
}

std::string Error::display() const {
  if (const auto* s = std::get_if<Sqlite>(&kind)) return s->message;
  if (std::holds_alternative<NoRows>(kind)) return "Query returned no rows";
  return std::get<Read>(kind).message;
}

}  // namespace lumaro::base
