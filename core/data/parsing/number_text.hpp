// The reader of number text: what a learner typed or a file holds, turned into
// an exact data Number.
//
// Number text is an integer, a fraction "p/q" of two integers, or a finite
// decimal with an optional exponent between -32 and 32; the decimal mark is "."
// or "," as the column's reading rules say. Nothing is trimmed and no group
// separators are accepted: whoever wants trimming does it first. Every
// refusal has the code "invalid_number" and a sentence saying which rule the
// text broke; the bounds (512 bytes of text, 160 digits, a decimal shift of at
// most 160 places, parts of at most 256 bits) are tested before any value grows
// past them.
#pragma once

#include <cstdint>
#include <string_view>

#include <gmpxx.h>

#include "core/data/model/number.hpp"
#include "core/failures/math_error.hpp"

namespace lumaro::data::parsing {

// An optional single "+" or "-", then 1 to 160 ASCII digits (leading zeros
// allowed; "-0" is zero).
core::Result<mpz_class> integer(std::string_view text);

// The quick look at the commonest number text, without building anything: an
// optional sign, one to 18 digits with at most one mark among them, then
// nothing, an exponent ("e" or "E", an optional sign, one to three digits up
// to 32) or, after digits without a mark, a slash and a nonzero denominator
// of an optional sign and one to 18 digits. True with the value's parts in
// lowest terms (the denominator positive) when the text has that shape and
// the value fits two words; false for every other text and mark, which
// parse_number reads by its general steps (and refuses there).
bool short_number(std::string_view text, std::string_view mark, std::int64_t& numerator,
                  std::int64_t& denominator);

// Reads number text under the decimal mark `mark` ("." or ",").
core::Result<Number> parse_number(std::string_view text, std::string_view mark);

// The same reading by its general steps alone, without the quick look that
// parse_number gives plain decimals and short fractions first: the reference
// that quick look is checked against.
core::Result<Number> parse_number_in_full(std::string_view text, std::string_view mark);

}  // namespace lumaro::data::parsing
