// Walking the characters of a UTF-8 text without copying it.
//
// The readers of written work keep every byte they do not rewrite, so a text
// is never decoded as a whole: these helpers read one character at a byte
// position and say how many bytes it takes. A byte that does not begin a
// well-formed UTF-8 sequence is one character of its own, U+FFFD, one byte
// long; it is no letter, digit or space, and is copied through unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumaro::marking {

struct Character {
  char32_t code = 0;
  std::size_t size = 0;  // bytes; 0 only past the end of the text
};

// The character that starts at byte `at`.
Character character_at(std::string_view text, std::size_t at);
// The character that ends just before byte `end` (0 size at the start).
Character character_before(std::string_view text, std::size_t end);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
// An ASCII letter or an alphabetic character.
bool is_alphabetic(char32_t c);

// A decimal digit of any script (the general category Nd), and its value.
bool is_decimal_digit(char32_t c);
int digit_value(char32_t c);  // c must be a decimal digit

// The text without Unicode White_Space at either end.
std::string_view trim(std::string_view text);

// The text without control characters (the general category Cc): those
// that are white space (a tab, a line break, U+0085) become a plain space,
// the others go. A line of written work holds signs and spaces, and a
// control character that a keyboard or a reader let into it is neither.
// Every other byte is kept as it is.
std::string without_controls(std::string_view text);

// How many characters the text holds (a byte that begins no well-formed
// sequence counts as one).
std::size_t character_count(std::string_view text);

void append_character(std::string& out, char32_t c);

}  // namespace lumaro::marking
