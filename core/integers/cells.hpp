// Cells and row windows: how integer results are shown a value at a time.
//
// A cell holds one exact integer, {"status": "exact", "value", "latex"}, or
// the reason there is none, {"status", "diagnostic": {"code", "message"}}, so
// that one failing row of a listing, or one unusable named input, shows as a
// status instead of failing everything around it. A window chooses the rows of
// a listing: a nonnegative offset and at most 256 rows (64 when not given).
#pragma once

#include <cstdint>

#include <gmpxx.h>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

inline constexpr std::uint64_t kMaxWindowRows = 256;
inline constexpr std::uint64_t kDefaultWindowRows = 64;

struct Window {
  mpz_class offset;
  std::uint64_t count = kDefaultWindowRows;
};

// The window of a listing from the arguments' "offset" (decimal text) and
// "count" (a JSON whole number).
core::Result<Window> window(const json::Value& arguments);

// The cell of an exact integer, or of the failure standing in its place.
json::Value cell(core::Result<mpz_class> outcome);

}  // namespace lumaro::integers
