// Whole numbers entering the counting engine as text, and the value cells that
// carry parameter values.
//
// Every count, rank, size and member index of the engine is a BigUint below
// 2^256 (78 decimal digits at most). `integer` reads the canonical decimal form
// that the engine's arguments use; `literal` reads what a learner types (plain
// or in notation) into that form; `cell` describes one parameter value, or why
// there is none, as the JSON object that resolution reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::counting {

using BigUint = mpz_class;

// ASCII digits only (leading zeros allowed), 1 to 78 bytes, at most 256 bits.
core::Result<BigUint> integer(std::string_view text);
// The canonical decimal text of a nonnegative integer literal.
core::Result<std::string> literal(std::string_view text);
// {"status": "exact", "value"} for a value; {"diagnostic", "status"} otherwise.
json::Value cell(core::Result<BigUint> value);

// Decimal digits of a value, without sign or leading zeros.
std::string decimal(const BigUint& value);
// The value when it fits in 64 bits.
std::optional<std::uint64_t> word(const BigUint& value);
BigUint big(std::uint64_t value);
// 2^bits.
BigUint power_of_two(unsigned bits);

}  // namespace lumaro::counting
