/*
 * Turns failures of the lower layers into AppError and gives that record its JSON form. Database
 * errors pass through classify, which picks one of four fixed code and message pairs; JSON errors
 * all become one pair; provider and engine errors keep their own code and message. at_statement
 * can then attach a position, and rejection converts the result for the page.
 */
#include "app/model/error.hpp"

#include <array>

#include "app/base/error.hpp"
#include "app/model/provider_error.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/record.hpp"

namespace lumaro::model {
namespace {

// Names stand in enumerator order, from Build at 0 to Read at 3. A new phase needs its name at the
// same index and a larger array size; an array with too few names still compiles and ends in empty
// ones.
constexpr std::array<std::string_view, 4> kPhaseNames = {"build", "connect", "send", "read"};
// The same order rule holds here: TimedOut is 5, and entry 5 is "timed_out".
constexpr std::array<std::string_view, 13> kIoKindNames = {
    "permission_denied", "connection_refused",    "connection_reset", "connection_aborted", "not_connected",
    "timed_out",         "unexpected_eof",        "address_in_use",   "address_not_available",
    "host_unreachable",  "network_unreachable",   "broken_pipe",      "other",
};

struct StorageFailure {
  std::string_view code;
  std::string_view message;
};
constexpr StorageFailure kUnwritable{"storage_unwritable", "The notebook store cannot currently be written."};
constexpr StorageFailure kLocked{"storage_locked", "Another operation is using the notebook database."};
constexpr StorageFailure kCorrupt{"storage_corrupt", "The notebook database is corrupt or unreadable."};
constexpr StorageFailure kStorageError{"storage_error", "The notebook storage operation could not be completed."};

// SQLite's primary result codes, as it publishes them.
constexpr int kSqlitePerm = 3, kSqliteBusy = 5, kSqliteLocked = 6, kSqliteReadonly = 8, kSqliteCorrupt = 11,
              kSqliteFull = 13, kSqliteCantopen = 14, kSqliteNotadb = 26;

// The order of the tests matters. An error that is not SQLite's, or has no primary code, is a
// plain storage_error. Lack of room is tested before the switch, so a full disk reported under
// code 10, which the switch does not list, becomes storage_unwritable instead of storage_error.
StorageFailure classify(const base::Error& error) {
  const auto* sqlite = std::get_if<base::Error::Sqlite>(&error.kind);
  if (sqlite == nullptr) return kStorageError;
  const auto primary = sqlite->primary_code();
  if (!primary) return kStorageError;
  // A write the system refused for want of room (a spent quota among them)
  // is worded as a full disk's, whatever code SQLite gave it.
  if (error.no_room()) return kUnwritable;
  // Only primary codes are listed. SQLite's extended codes hold the primary one in their low byte:
  // 261 is 256 + 5, a form of busy.
  switch (*primary) {
    case kSqlitePerm:
    case kSqliteReadonly:
    case kSqliteFull:
    case kSqliteCantopen: return kUnwritable;
    case kSqliteBusy:
    case kSqliteLocked: return kLocked;
    case kSqliteCorrupt:
    case kSqliteNotadb: return kCorrupt;
    default: return kStorageError;
  }
}

}  // namespace

// The argument only selects the overload; its value is not used.
std::span<const std::string_view> json_names(TransportPhase) { return kPhaseNames; }
std::span<const std::string_view> json_names(TransportIoKind) { return kIoKindNames; }

const json::Record& TransportDetails::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&TransportDetails::phase>("phase"),
      json::field<&TransportDetails::io_kind>("ioKind", Presence::OmitWhenAbsent),
      json::field<&TransportDetails::os_code>("osCode", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"TransportDetails", fields};
  return record;
}

const json::Record& AppError::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&AppError::code>("code"),
      json::field<&AppError::message>("message"),
      json::field<&AppError::transport>("transport", Presence::OmitWhenAbsent),
      json::field<&AppError::statement_index>("statementIndex", Presence::OmitWhenAbsent),
      json::field<&AppError::statement_text>("statementText", Presence::OmitWhenAbsent),
      json::field<&AppError::until>("until", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"AppError", fields};
  return record;
}

AppError::AppError(const base::Error& error) {
  const StorageFailure f = classify(error);
  code = f.code;
  message = f.message;
}
// Nothing is moved out, since classifying only reads the error.
AppError::AppError(base::Error&& error) : AppError(static_cast<const base::Error&>(error)) {}

AppError::AppError(const json::Error&) : code(kInvalidData), message(kInvalidDataMessage) {}
AppError::AppError(json::Error&&) : code(kInvalidData), message(kInvalidDataMessage) {}

AppError::AppError(providers::ProviderError&& error)
    : code(std::move(error.code)), message(std::move(error.message)), transport(std::move(error.transport)) {}

// Takes the error by value, so an lvalue passed in stays unchanged, and copies the text so that
// the result does not depend on the caller's buffer. An earlier position is overwritten. Index 0
// counts as present and is written.
AppError AppError::at_statement(AppError error, std::uint64_t index, std::string_view text) {
  error.statement_index = index;
  error.statement_text = std::string(text);
  return error;
}

AppError math_error(MathError error) { return AppError(error.code, std::move(error.message)); }

json::Value rejection(const AppError& error) { return json::to_value(error); }

}  // namespace lumaro::model
