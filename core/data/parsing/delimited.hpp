// The engine's one reader of outside tables: delimited text (comma, semicolon
// or tab; UTF-8; at most 8 MiB) turned into records of field texts.
//
// Fields keep their text exactly: quoting quotes are removed and a doubled
// quote inside a quoted field becomes one, nothing else changes. The reader
// guards itself because its input comes from outside: the size, the encoding,
// the shape of the table (4,096 bytes a field, 32 fields a record, 10,000
// observations, 100,000 cells), a ten-second bound measured on an injected
// monotonic clock and a cancel callback asked at the start and at every
// 4,096th character. Every refusal is a MathError the learner sees, and
// nothing read before a refusal is answered.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/support/clock.hpp"

namespace lumaro::data::parsing {

inline constexpr std::size_t kMaxImportBytes = 8u * 1024u * 1024u;
inline constexpr std::size_t kMaxFieldBytes = 4096;
inline constexpr std::size_t kMaxFields = 32;
inline constexpr std::size_t kMaxObservations = 10'000;
inline constexpr std::size_t kMaxImportCells = 100'000;
// The clock and the cancel callback are consulted before every character
// whose position (counted from 1) is a multiple of this.
inline constexpr std::size_t kCheckEvery = 4096;

using Record = std::vector<std::string>;

struct Parsed {
  // The first record when a header was asked for and there is one; otherwise
  // "Column 1" ... "Column n".
  std::vector<std::string> headers;
  // The observations, each exactly as wide as the headers.
  std::vector<Record> records;
  char32_t delimiter = U',';
  bool header = false;
};

// A function without arguments answering true when the reading should stop;
// cheap and safe to call from the reading thread.
using Cancel = std::function<bool()>;

core::Result<Parsed> parse_delimited_guarded(std::string_view input, char32_t delimiter, bool header,
                                             const Cancel& cancel,
                                             const std::shared_ptr<const core::MonotonicClock>& clock =
                                                 core::steady_clock());

}  // namespace lumaro::data::parsing

namespace lumaro::data {
using parsing::Parsed;
}  // namespace lumaro::data
