// Text handling at the database boundary.
//
// SQLite hands back TEXT cells as raw bytes that need not be valid UTF-8, and
// statement texts reach the statement cache with whatever white space the
// caller left around them. These helpers decide UTF-8 validity with the same
// rules everywhere (no overlong forms, no surrogates, nothing above U+10FFFF),
// so a cell that is valid as text here is valid wherever else the app looks.
#pragma once

#include <string>
#include <string_view>

#include "core/support/utf8.hpp"

namespace lumaro::base {

// Removes Unicode white space (the White_Space property) from both ends: the
// engine's one trim, core::trim_white_space. Bytes that do not decode are not
// white space.
using core::trim_white_space;

// The same, answered inline when the text starts and ends with a visible ASCII
// character, as nearly every statement text does: the statement cache trims
// its key on every run.
inline std::string_view trim_white_space_fast(std::string_view text) {
  const auto visible = [](char c) { return c > ' ' && c < 0x7F; };
  if (!text.empty() && visible(text.front()) && visible(text.back())) return text;
  return trim_white_space(text);
}

// Whether a cell is valid UTF-8, and the cell read as UTF-8 with each maximal
// invalid subsequence replaced by one U+FFFD, so that a damaged cell still
// reads and damage stays visible (core/support/utf8.hpp).
using core::is_utf8;
using core::utf8_lossy;

}  // namespace lumaro::base
