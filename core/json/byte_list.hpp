// Lists of bytes (integers 0 to 255) in JSON text, read and written without a
// node per number.
//
// An upload's piece of 64 KiB arrives as a list of 64 Ki numbers. Read as a
// plain value that is a node per number, built, walked and freed; the reader
// below keeps such a list as one binary value holding its bytes instead. A
// binary value is written by `write` as the list of its bytes in decimal, so
// the text written, counted and hashed is the list's own; `equal` holds it
// equal to that list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::json {

// The shortest list `parse_keeping_byte_lists` gives as a binary value.
inline constexpr std::size_t kLeastByteList = 1024;

// `parse`, except that a list of at least kLeastByteList integers 0 to 255
// written as `write` writes them (digits and commas only) is read as one
// binary value holding those bytes; `byte_lists` is set to how many. Every
// other text reads, or is refused, exactly as `parse` reads or refuses it.
Result<Value> parse_keeping_byte_lists(std::string_view text, ParseOptions options, std::size_t& byte_lists);

// Turns every binary value inside `value` into the list of its bytes as
// unsigned integers: the value `parse` gives for the same text.
void expand_byte_lists(Value& value);

// Appends the list of `bytes` in decimal, a comma between two, as `write`
// writes a list of those numbers (without the brackets).
void write_byte_list(std::string& out, std::string_view bytes);

// Reads a list of bytes as `write_byte_list` writes it, from just after its
// "[" through its "]", into `out` (which must have room for one byte per two
// characters of the text). Answers where the list ends (past the "]") and
// sets `count`, or null for any other text (a space, a sign, a leading zero,
// a number over 255, a missing "]").
const char* read_byte_list(const char* at, const char* end, unsigned char* out, std::size_t& count);

}  // namespace lumaro::json
