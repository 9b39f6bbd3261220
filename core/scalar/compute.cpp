/*
 * Renames the variable x in one pass from left to right. Commands are copied before letters are
 * looked at, so the x of "\exp" never reaches the test, and whatever is neither a command nor an
 * ASCII letter is copied byte by byte.
 */
#include "core/scalar/compute.hpp"

namespace lumaro::scalar {
namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Commands whose braced argument is words, not mathematics.
bool takes_words(std::string_view command) {
  return command == "text" || command == "mathrm" || command == "operatorname" || command == "textrm" ||
         command == "mbox";
}

}  // namespace

std::string with_target_letter(std::string_view latex, std::string_view name) {
  std::string out;
  out.reserve(latex.size());
  std::size_t i = 0;
  while (i < latex.size()) {
    const char c = latex[i];
    if (c == '\\') {
      std::size_t end = i + 1;
      while (end < latex.size() && letter(latex[end])) ++end;
      if (end == i + 1 && end < latex.size()) ++end;  // \{, \, and the like
      const std::string_view command = latex.substr(i + 1, end - i - 1);
      out.append(latex.substr(i, end - i));
      i = end;
      if (takes_words(command) && i < latex.size() && latex[i] == '{') {
        // Copy the braced words whole, nested braces included.
        int depth = 0;
        const std::size_t start = i;
        for (; i < latex.size(); ++i) {
          // An escaped brace is skipped with its backslash, so "\}" inside the words does not
          // change the depth.
          if (latex[i] == '\\' && i + 1 < latex.size()) {
            ++i;
            continue;
          }
          if (latex[i] == '{') ++depth;
          // The brace that brings the depth back to 0 is copied too; when none does, the rest of
          // the text counts as words.
          if (latex[i] == '}' && --depth == 0) {
            ++i;
            break;
          }
        }
        out.append(latex.substr(start, i - start));
      }
      continue;
    }
    if (letter(c)) {
      std::size_t end = i;
      while (end < latex.size() && letter(latex[end])) ++end;
      const std::string_view word = latex.substr(i, end - i);
      // The whole run of letters is compared, so with the name "t", "2x+xy" becomes "2t+xy".
      if (word == "x")
        out.append(name);
      else
        out.append(word);
      i = end;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace lumaro::scalar
