#include "app/foundation/typed.hpp"

#include <vector>

#include "core/notation/notation.hpp"
#include "core/reading/keyboard.hpp"
#include "core/reading/reading.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::foundation {
namespace {

// Whether the row separates the items of a list with a semicolon.
bool lists_with_semicolons(const notation::Notation& row) {
  return row.pointSeparator.find(';') != std::string::npos;
}

bool letter(char32_t c) { return marking::reading::is_letter(c); }

// Semicolons at the own depth of a call's brackets (a bracket right after a
// letter, spaces between them allowed) made commas.
void call_separators(std::u32string& chars) {
  std::vector<bool> calls;  // one entry per open bracket: whether it opens a call
  for (std::size_t at = 0; at < chars.size(); ++at) {
    const char32_t c = chars[at];
    if (c == U'(') {
      std::size_t before = at;
      while (before > 0 && chars[before - 1] == U' ') --before;
      calls.push_back(before > 0 && letter(chars[before - 1]));
    } else if (c == U')') {
      if (!calls.empty()) calls.pop_back();
    } else if (c == U';' && !calls.empty() && calls.back()) {
      chars[at] = U',';
    }
  }
}

}  // namespace

std::string typed_reading(std::string_view typed, const notation::Notation& row) {
  std::string signs = marking::keyboard::signs_read(typed, marking::keyboard::Doubtful::AsWritten);
  if (row.decimal != ",") return signs;
  std::u32string chars = marking::reading::decimal_points_in(signs, row);
  if (lists_with_semicolons(row)) call_separators(chars);
  return scalar::text::encode(chars);
}

std::string typed_reading(std::string_view typed, const notation::Notation* row) {
  if (row != nullptr) return typed_reading(typed, *row);
  return marking::keyboard::signs_read(typed, marking::keyboard::Doubtful::AsWritten);
}

}  // namespace lumaro::foundation
