// LogicError: the one failure record of the logic engine.
//
// Every refusal of the formula language and of the proof checker and model
// finder is a LogicError {code, message}: a stable snake_case code and one
// complete English sentence for the learner. The application copies both into
// its own failure record unchanged. It is written to JSON (the diagnostic of a
// checked line carries one) as {"code", "message"} in that order, and never
// read back.
#pragma once

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/json/record.hpp"

namespace lumaro::logic {

struct LogicError {
  std::string code;
  std::string message;

  static const json::Record& json_record();
  friend bool operator==(const LogicError&, const LogicError&) = default;
};

// Streams "code: message", for test output and logs.
std::ostream& operator<<(std::ostream& out, const LogicError& error);

template <class T>
using Result = std::expected<T, LogicError>;
using Status = std::expected<void, LogicError>;

// Builds the record: the code is copied; the message is copied when the caller
// lends it and moved in when the caller hands over its own string.
LogicError error(std::string_view code, std::string message);

// error() as the failure of a Result, for `return fail(...)`.
inline std::unexpected<LogicError> fail(std::string_view code, std::string message) {
  return std::unexpected(error(code, std::move(message)));
}

}  // namespace lumaro::logic
