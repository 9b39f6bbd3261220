#include "core/reading/keyboard.hpp"

#include "core/interpret/statement.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::marking::keyboard {
namespace {

// A superscript or subscript digit or closing bracket: the end of a power
// or of an index.
bool raised_or_lowered(char32_t c) {
  return c == 0x00B2 || c == 0x00B3 || c == 0x00B9 || (c >= 0x2070 && c <= 0x2079 && c != 0x2071) ||
         c == 0x207E || c == 0x207F || (c >= 0x2080 && c <= 0x2089) || c == 0x208E;
}

// Whether the text ends with the end of an operand: a letter, a digit, a
// closing bracket or bar, a factorial, a degree, a percent, a prime.
bool after_operand(std::string_view before) {
  const char32_t c = character_before(before, before.size()).code;
  return reading::is_letter(c) || reading::is_digit(c) || raised_or_lowered(c) || c == U')' || c == U']' ||
         c == U'}' || c == U'|' || c == U'!' || c == U'°' || c == U'%' || c == U'\'' || c == U'′' || c == U'″';
}

}  // namespace

std::string signs_read(std::string_view text, Doubtful doubtful) {
  const bool as_written = doubtful == Doubtful::AsWritten;
  std::string plus_minus;
  plus_minus.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with("+/-")) {
      plus_minus += "±";
      at += 3;
    } else if (text.substr(at).starts_with("+-") && !(as_written && after_operand(text.substr(0, at)))) {
      plus_minus += "±";
      at += 2;
    } else {
      plus_minus += text[at++];
    }
  }
  return algebra::not_equal_typed(plus_minus, as_written ? after_operand : nullptr);
}

std::string written_apart(std::string_view text) {
  std::string apart;
  apart.reserve(text.size() + 4);
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("+/-")) {
      apart += "±";
      at += 3;
    } else if (rest.starts_with("+-")) {
      apart += after_operand(apart) ? "+ -" : "±";
      at += 2;
    } else if (rest.starts_with("!=")) {
      apart += after_operand(apart) ? "! =" : "≠";
      at += 2;
    } else {
      apart += text[at++];
    }
  }
  return apart;
}

bool in_doubt(std::string_view text) {
  return signs_read(text, Doubtful::AsSigns) != signs_read(text, Doubtful::AsWritten);
}

}  // namespace lumaro::marking::keyboard
