// Pattern: one regular expression of the marking helpers, over UTF-8 text.
//
// Expressions are compiled with UTF and Unicode properties (PCRE2's UTF and UCP
// options), so \d, \s and \w take their Unicode meaning and \p{L} is any
// letter. Each pattern is compiled once, the first time its owner asks for it
// (a function-local static), and then only read: the compiled code is shared
// by every thread, and each match makes its own match data.
//
// Offsets are byte offsets into the text. A text that is not valid UTF-8
// matches nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::marking {

class Pattern {
 public:
  // A group's place in the text, [begin, end).
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  // The groups of one match: [0] the whole match, then each capture group;
  // a group that took no part in the match is none.
  struct Match {
    std::vector<std::optional<Span>> groups;

    // The text of group `i`, empty when it did not take part.
    std::string_view text(std::string_view subject, std::size_t i) const;
    bool has(std::size_t i) const { return i < groups.size() && groups[i].has_value(); }
  };

  // Compiles the expression; an expression that does not compile is a fault
  // of the program and throws.
  explicit Pattern(std::string_view expression);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Whether the pattern matches anywhere in the text.
  bool found(std::string_view text) const;
  // The first match that starts at or after `from`.
  std::optional<Match> first(std::string_view text, std::size_t from = 0) const;
  // The text with every match, left to right without overlap, replaced by
  // what `with` writes for it.
  std::string replace(std::string_view text, const std::function<std::string(const Match&)>& with) const;

 private:
  void* code_;  // pcre2_code_8, kept out of this header
};

}  // namespace lumaro::marking
