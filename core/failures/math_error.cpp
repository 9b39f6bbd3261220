/*
 * Builds the engine's computation-limit refusal and renders a MathError three ways: quoted for
 * logs, as a JSON reader's error, and as display text on a stream.
 */
#include "core/failures/math_error.hpp"

#include <ostream>

#include "core/json/json.hpp"

namespace lumaro {

MathError MathError::computation_limit() {
  return MathError{"computation_limit", "This expression requires more symbolic expansion than the current notebook supports."};
}

std::string MathError::debug() const {
  std::string out = "MathError { code: ";
  // The JSON string writer quotes both fields, delimiting them in the log.
  json::write_string(out, code);
  out.append(", message: ");
  json::write_string(out, message);
  out.append(" }");
  return out;
}

MathError::operator json::Error() const { return json::Error{message}; }

std::ostream& operator<<(std::ostream& out, const MathError& error) { return out << error.display(); }

}  // namespace lumaro
