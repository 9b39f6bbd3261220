// Exact integers of the integer engine and the bounds they are held to.
//
// Every integer the engine reports is at most 256 bits long and every
// intermediate at most 512; both are tested on the value's bit length (that of
// its absolute value, 0 for zero), never left to a fixed-width type. Integers
// leave the engine as canonical decimal text: no leading zeros, "-" before a
// negative value and no "+".
//
// `integer` is the strict reader every captured input and argument text goes
// through: one optional sign, then ASCII digits, at most 1,024 bytes, and the
// 256-bit bound applied to the value read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <gmpxx.h>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers {

inline constexpr std::size_t kValueBits = 256;
inline constexpr std::size_t kScratchBits = 512;
inline constexpr std::size_t kMaxIntegerBytes = 1'024;

// The bit length of |n|; 0 for zero.
std::size_t bit_length(const mpz_class& n);
// Canonical decimal text.
std::string decimal(const mpz_class& n);

// A strict signed decimal numeral within 256 bits.
core::Result<mpz_class> integer(std::string_view text);
// n when it has at most 256 bits.
core::Result<mpz_class> bounded(mpz_class n);
// n when it has at most 512 bits.
core::Result<mpz_class> scratch(mpz_class n);
// m when it is at least 1.
core::Result<mpz_class> modulus(mpz_class m);

// Stamps a finished result: "kind" and "status": "exact", replacing earlier values.
json::Value exact(std::string_view kind, json::Value result);

}  // namespace lumaro::integers
