// Characters of a typed line.
//
// The scalar reader works on Unicode scalar values, not bytes: a line is
// decoded once into a u32string, rewritten and scanned there, and written back
// as UTF-8 only where a text leaves the reader. Bytes that are not UTF-8 decode
// to U+FFFD, which no rule of the notation accepts, so damaged input is refused
// by the scan instead of being misread.
#pragma once

#include <string>
#include <string_view>

#include "core/support/text.hpp"

namespace lumaro::scalar::text {

// The text decoded; each maximal subpart of an invalid sequence becomes one
// U+FFFD (core/support/utf8.hpp).
std::u32string decode(std::string_view bytes);
std::string encode(std::u32string_view chars);
void append(std::string& out, char32_t c);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
bool is_ascii_letter(char32_t c);
bool is_ascii_digit(char32_t c);
// The Alphabetic and Numeric properties, for the scripts and symbols a school
// line can hold (Latin, Greek, Cyrillic and the other alphabets of Europe,
// letter-like symbols, super- and subscript digits and letters, CJK and Hangul).
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);

// Removes white space from both ends.
std::u32string_view trim(std::u32string_view s);
std::u32string_view trim_end(std::u32string_view s);

// Replaces every occurrence of `find`, left to right without overlap; the
// replacement is not searched again. Returns whether anything changed.
using core::replace_all;

}  // namespace lumaro::scalar::text
