/*
 * Writes a LogicError as a JSON record or as one line of text, and builds one from a code and a
 * message, without judging whether the code is a known one.
 */
#include "core/logic/error.hpp"

#include <ostream>

namespace lumaro::logic {

const json::Record& LogicError::json_record() {
  static const json::Field fields[] = {json::field<&LogicError::code>("code"),
                                       json::field<&LogicError::message>("message")};
  static const json::Record record{"LogicError", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

std::ostream& operator<<(std::ostream& out, const LogicError& error) {
  return out << error.code << ": " << error.message;
}

LogicError error(std::string_view code, std::string message) {
  return LogicError{std::string(code), std::move(message)};
}

}  // namespace lumaro::logic
