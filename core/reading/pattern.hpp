// The text patterns of the readers of written work.
//
// A page reading comes from outside: a recognised line may be long and shaped
// by chance or by intent, so every pattern here runs on a linear-time engine
// (RE2), never a backtracking one. A lazy ".*?" between two delimiters that
// never close costs a backtracking engine one scan of the rest of the text
// for every opening, which is quadratic in the line; RE2 reads each text once
// per search whatever its shape.
//
// Texts are UTF-8 and patterns see characters, not bytes. RE2's own \d and \s
// are ASCII only, so the patterns of this folder spell the Unicode classes out:
// DIGIT_CLASS for any decimal digit and SPACE_CLASS for Unicode white space
// (the White_Space property). Bytes that are not UTF-8 match no class and no
// ".", so a damaged text simply fails to match; nothing throws.
//
// A Pattern is compiled once (each reader keeps its patterns in function-local
// statics) and then only read; RE2 matches from any number of threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace lumaro::marking {

// Inside a character class: any decimal digit, and Unicode white space.
#define LUMARO_DIGIT_CLASS "\\p{Nd}"
#define LUMARO_SPACE_CLASS "\\t-\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
// Any white space, repeated; one or more decimal digits.
#define LUMARO_SPACES "[" LUMARO_SPACE_CLASS "]*"
#define LUMARO_DIGITS "[" LUMARO_DIGIT_CLASS "]+"

// One match: group 0 is the whole match, groups 1.. the capture groups; a
// group that took no part in the match is absent (its view is null).
struct Match {
  static constexpr std::size_t kMaxGroups = 6;
  std::array<std::string_view, kMaxGroups> groups{};

  std::string_view whole() const { return groups[0]; }
  bool took_part(std::size_t group) const { return groups[group].data() != nullptr; }
  // The byte position of a group that took part, in the text that was searched.
  std::size_t start(std::string_view text, std::size_t group = 0) const {
    return static_cast<std::size_t>(groups[group].data() - text.data());
  }
  std::size_t end(std::string_view text, std::size_t group = 0) const { return start(text, group) + groups[group].size(); }
};

class Pattern {
 public:
  // A pattern that does not compile, or that has more groups than a Match
  // holds, is a defect of the program: std::logic_error.
  explicit Pattern(const std::string& source);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // Whether the pattern matches the whole text.
  bool whole(std::string_view text) const;
  // Whether it matches somewhere in the text.
  bool found(std::string_view text) const;
  // The whole-text match with its groups.
  std::optional<Match> whole_match(std::string_view text) const;
  // The leftmost match that starts at or after `from` (a byte position on a
  // character boundary); anchors still see the whole text.
  std::optional<Match> find(std::string_view text, std::size_t from = 0) const;

  // Every match, left to right, without overlaps; after an empty match the
  // search goes on one character further.
  template <class Each>
  void each(std::string_view text, Each&& each) const {
    text = normal(text);
    std::size_t from = 0;
    while (from <= text.size()) {
      const std::optional<Match> match = find(text, from);
      if (!match) return;
      each(*match);
      const std::size_t end = match->end(text);
      from = end > match->start(text) ? end : end + character_length(text, end);
    }
  }

  // The text with every match replaced by what `make` writes for it.
  template <class Make>
  std::string replace(std::string_view text, Make&& make) const {
    text = normal(text);
    std::string out;
    std::size_t copied = 0;
    each(text, [&](const Match& match) {
      out.append(text.substr(copied, match.start(text) - copied));
      out += make(match);
      copied = match.end(text);
    });
    if (copied == 0) return std::string(text);
    out.append(text.substr(copied));
    return out;
  }

  std::size_t groups() const { return groups_; }

  // An empty view may have no address; matches of it point at a static "".
  static std::string_view normal(std::string_view text) {
    return text.data() == nullptr ? std::string_view("", 0) : text;
  }

 private:
  static std::size_t character_length(std::string_view text, std::size_t at);

  std::unique_ptr<re2::RE2> re_;
  std::size_t groups_ = 0;
};

}  // namespace lumaro::marking
