// The failure value of the mathematics engine.
//
// Every fallible engine operation answers core::Result<T>. A MathError carries a
// stable snake_case code and one complete sentence for the learner; the
// application turns it into its own AppError with the same code and message.
// The code is a fixed identifier of the engine: the record refers to it and does
// not own it, so it must name text of static storage (a literal or a constant).
#pragma once

#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>

namespace lumaro::json {
struct Error;
}

namespace lumaro {

struct MathError {
  std::string_view code;
  std::string message;

  // "computation_limit": the engine ran out of room for an exact expansion.
  static MathError computation_limit();

  // The text shown to the learner: the message alone, never the code.
  const std::string& display() const { return message; }
  // For logs and test output: the record name, then code and message.
  std::string debug() const;

  // A record reader that meets an engine refusal reports the message as its own
  // failure; the code is dropped. Implicit so that LUMARO_TRY propagates a
  // MathError out of a JSON reader.
  operator json::Error() const;

  friend bool operator==(const MathError&, const MathError&) = default;
};

// Streams the display text, like display().
std::ostream& operator<<(std::ostream& out, const MathError& error);

namespace core {
template <class T>
using Result = std::expected<T, MathError>;
}  // namespace core

}  // namespace lumaro
