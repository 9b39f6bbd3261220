// The rewriting runs as a fixed sequence of passes, each over the result of
// the one before; their order matters (delimiters go before the sign table
// reads "\{", spaces go before fractions so that «\frac {a} {b}» is one
// fraction, inner fractions are rewritten before the ones that hold them).
//
// The brace rewrites (fractions, roots, powers, indices) are defined mark by
// mark from the last one leftwards, each on the text the ones to its right
// left behind. A rewrite never makes a new mark (what it writes starts with
// "(", "^", "√" or a plain character and holds no "{" after a mark's letters)
// and takes out only the braces of its own groups, so every mark, its groups
// and whether each side needs brackets can be read on the text as it was: each
// kind of mark is rewritten in one pass over the text, in time proportional to
// it however deeply the groups nest.
#include "core/reading/spelling.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/reading/characters.hpp"
#include "core/reading/keyboard.hpp"
#include "core/reading/pattern.hpp"
#include "core/support/text.hpp"

namespace lumaro::marking::spelling {
namespace {

using Rewrite = std::pair<std::string_view, std::string_view>;

// Deleted, then replaced by one space, then the sign table: in this order.
constexpr Rewrite kRewrites[] = {
    {"\\(", ""},
    {"\\)", ""},
    {"\\[", ""},
    {"\\]", ""},
    {"$", ""},
    {"\\left.", ""},
    {"\\right.", ""},
    {"\\left", ""},
    {"\\right", ""},
    {"\\displaystyle", ""},
    {"\\,", " "},
    {"\\;", " "},
    {"\\:", " "},
    {"\\!", " "},
    {"\\ ", " "},
    {"\\quad", " "},
    {"\\qquad", " "},
    {"~", " "},
    {"\\dfrac", "\\frac"},
    {"\\tfrac", "\\frac"},
    {"\\times", "·"},
    {"\\cdot", "·"},
    {"×", "·"},
    {"⋅", "·"},
    {"∙", "·"},
    {"*", "·"},
    {"\\div", "÷"},
    {"−", "-"},
    {"–", "-"},
    {"\\pm", "±"},
    {"\\leqslant", "≤"},
    {"\\geqslant", "≥"},
    {"\\leq", "≤"},
    {"\\le", "≤"},
    {"\\geq", "≥"},
    {"\\ge", "≥"},
    {"\\neq", "≠"},
    {"\\vee", "∨"},
    {"\\lor", "∨"},
    {"\\wedge", "∧"},
    {"\\land", "∧"},
    {"\\{", "{"},
    {"\\}", "}"},
};

// The plain form of a superscript character, or none.
std::string_view superscript(char32_t c) {
  switch (c) {
    case 0x2070: return "0";
    case 0x00B9: return "1";
    case 0x00B2: return "2";
    case 0x00B3: return "3";
    case 0x2074: return "4";
    case 0x2075: return "5";
    case 0x2076: return "6";
    case 0x2077: return "7";
    case 0x2078: return "8";
    case 0x2079: return "9";
    case 0x207A: return "+";
    case 0x207B: return "-";
    default: return {};
  }
}

// Superscript characters become "^" and their run, wrapped.
void superscripts(std::string& text) {
  // Every superscript character is encoded from a lead byte C2 or E2.
  if (text.find_first_of("\xC2\xE2") == std::string::npos) return;
  std::string out;
  out.reserve(text.size() + 8);
  std::string run;
  const auto close = [&] {
    if (run.empty()) return;
    out += '^';
    out += wrap_operand(run);
    run.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    const std::string_view plain = superscript(c.code);
    if (!plain.empty()) {
      run += plain;
    } else {
      close();
      out.append(text, at, c.size);
    }
    at += c.size;
  }
  close();
  text = std::move(out);
}

// Spaces go, but for one between "!" and "=" or "+" and "-": run together they
// would be the keyboard's "≠" and "±" (keyboard.hpp), which the learner who
// parted them did not write. The text never grows.
void remove_spaces(std::string& text) {
  std::size_t kept = 0;
  bool spaced = false;
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    if (is_space(c.code)) {
      spaced = true;
    } else {
      const char before = kept > 0 ? text[kept - 1] : '\0';
      if (spaced && ((before == '!' && c.code == U'=') || (before == '+' && c.code == U'-'))) text[kept++] = ' ';
      for (std::size_t i = 0; i < c.size; ++i) text[kept++] = text[at + i];
      spaced = false;
    }
    at += c.size;
  }
  text.resize(kept);
}

// Where each "{" closes: the position of its "}", or npos when it never does.
// A rewrite below takes out only matched pairs of braces (or a "{" that never
// closes, with the rest of the text), so the braces it leaves keep these
// partners; each pass therefore reads the partners once, before it rewrites.
std::vector<std::size_t> partners(std::string_view text) {
  std::vector<std::size_t> closes(text.size(), std::string::npos);
  std::vector<std::size_t> open;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '{') {
      open.push_back(at);
    } else if (text[at] == '}' && !open.empty()) {
      closes[open.back()] = at;
      open.pop_back();
    }
  }
  return closes;
}

// Whether wrap leaves a stretch as it is: not empty, and only ASCII letters,
// digits, "," and ".". A stretch with a mark still to be rewritten inside it
// holds a backslash, "^" or "_", and what a mark is rewritten into holds "/",
// "√", "^" or "_", so a stretch is plain after the rewrites inside it exactly
// when it was plain before them: the test reads the text as it was.
// A stretch is an operand (see wrap_operand) when it is plain and either one
// character or without letters, which the same argument carries over.
class Plainness {
 public:
  explicit Plainness(std::string_view text) : before_(text.size() + 1, 0), letters_(text.size() + 1, 0) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      before_[at + 1] = before_[at] + (plain(text[at]) ? 0 : 1);
      letters_[at + 1] = letters_[at] + (letter(text[at]) ? 1 : 0);
    }
  }
  bool plain(std::size_t from, std::size_t to) const { return to > from && before_[to] == before_[from]; }
  bool operand(std::size_t from, std::size_t to) const {
    return plain(from, to) && (to - from == 1 || letters_[to] == letters_[from]);
  }

 private:
  static bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool plain(char c) { return letter(c) || (c >= '0' && c <= '9') || c == ',' || c == '.'; }
  std::vector<std::size_t> before_;   // characters that are not plain, before each position
  std::vector<std::size_t> letters_;  // letters before each position
};

// One rewrite of a pass: the bytes [at, at + size) become `put`.
struct Edit {
  std::size_t at;
  std::size_t size;
  std::string put;
};

// The text with the edits (which never overlap) made, and `tail` added at its end.
std::string edited(std::string_view text, std::vector<Edit>& edits, std::string_view tail) {
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  std::string out;
  out.reserve(text.size() + tail.size() + edits.size());
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    out.append(text.substr(copied, edit.at - copied));
    out += edit.put;
    copied = edit.at + edit.size;
  }
  out.append(text.substr(copied));
  out += tail;
  return out;
}

std::vector<std::size_t> occurrences(std::string_view text, std::string_view mark) {
  std::vector<std::size_t> found;
  for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + mark.size()))
    found.push_back(at);
  return found;
}

// \frac{a}{b} as a/b with each side wrapped. Taken from the last fraction
// leftwards, the rewriting stops at the first whose numerator runs to the end
// of the text or is not followed by "{"; whether a fraction stops it does not
// depend on the rewrites to its right, which keep its braces and the
// character after its numerator, so the stop is found on the text as it is and
// every fraction to its right is rewritten in one pass.
void fractions(std::string& text) {
  const std::vector<std::size_t> marks = occurrences(text, "\\frac{");
  if (marks.empty()) return;
  const std::vector<std::size_t> closes = partners(text);
  std::size_t first = marks.size();
  while (first > 0) {
    const std::size_t close = closes[marks[first - 1] + 5];
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != '{') break;
    --first;
  }
  if (first == marks.size()) return;
  const Plainness plainness(text);
  std::vector<Edit> edits;
  std::string tail;
  for (std::size_t i = first; i < marks.size(); ++i) {
    const std::size_t at = marks[i];
    const std::size_t numerator_end = closes[at + 5];
    const std::size_t denominator_end = closes[numerator_end + 1];
    const bool plain_numerator = plainness.plain(at + 6, numerator_end);
    const bool plain_denominator = plainness.operand(numerator_end + 2, std::min(denominator_end, text.size()));
    edits.push_back({at, 6, plain_numerator ? "" : "("});
    edits.push_back({numerator_end, 2, std::string(plain_numerator ? "" : ")") + "/" + (plain_denominator ? "" : "(")});
    const std::string_view closing = plain_denominator ? "" : ")";
    if (denominator_end == std::string::npos) {
      tail += closing;
    } else {
      edits.push_back({denominator_end, 1, std::string(closing)});
    }
  }
  text = edited(text, edits, tail);
}

// \sqrt{…} as √(…), the inside as it is; a group that never closes takes the
// rest of the text.
void roots(std::string& text) {
  const std::vector<std::size_t> marks = occurrences(text, "\\sqrt{");
  if (marks.empty()) return;
  const std::vector<std::size_t> closes = partners(text);
  std::vector<Edit> edits;
  std::string tail;
  for (const std::size_t at : marks) {
    edits.push_back({at, 6, "√("});
    if (closes[at + 5] == std::string::npos) {
      tail += ')';
    } else {
      edits.push_back({closes[at + 5], 1, ")"});
    }
  }
  text = edited(text, edits, tail);
}

// ^{…} and _{…} as the mark and the inside, wrapped.
void scripts(std::string& text, std::string_view mark) {
  const std::vector<std::size_t> marks = occurrences(text, mark);
  if (marks.empty()) return;
  const std::vector<std::size_t> closes = partners(text);
  const Plainness plainness(text);
  std::vector<Edit> edits;
  std::string tail;
  for (const std::size_t at : marks) {
    const std::size_t close = closes[at + 1];
    const std::size_t end = std::min(close, text.size());
    const bool plain = mark[0] == '^' ? plainness.operand(at + 2, end) : plainness.plain(at + 2, end);
    edits.push_back({at, 2, std::string(1, mark[0]) + (plain ? "" : "(")});
    const std::string_view closing = plain ? "" : ")";
    if (close == std::string::npos) {
      tail += closing;
    } else {
      edits.push_back({close, 1, std::string(closing)});
    }
  }
  text = edited(text, edits, tail);
}

bool end_mark(char c) { return c == '.' || c == ',' || c == ';'; }

}  // namespace

bool is_space(char32_t c) { return is_white_space(c) || (c >= 0x1C && c <= 0x1F); }

std::string_view strip(std::string_view text) {
  while (!text.empty()) {
    const Character c = character_at(text, 0);
    if (!is_space(c.code)) break;
    text.remove_prefix(c.size);
  }
  while (!text.empty()) {
    const Character c = character_before(text, text.size());
    if (!is_space(c.code)) break;
    text.remove_suffix(c.size);
  }
  return text;
}

Group group(std::string_view text, std::size_t start) {
  if (start >= text.size()) return {{}, text.size()};
  int depth = text[start] == '{' ? 1 : text[start] == '}' ? -1 : 0;
  for (std::size_t at = start + 1; at < text.size(); ++at) {
    if (text[at] == '{') {
      ++depth;
    } else if (text[at] == '}') {
      if (depth == 1) return {text.substr(start + 1, at - start - 1), at + 1};
      --depth;
    }
  }
  return {text.substr(start + 1), text.size()};
}

std::string wrap_operand(std::string_view text) {
  const bool number = !text.empty() && text.find_first_not_of("0123456789,.") == std::string_view::npos;
  if (number) return std::string(text);
  return text.size() == 1 ? wrap(text) : "(" + std::string(text) + ")";
}

std::string wrap(std::string_view text) {
  bool plain = !text.empty();
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != ',' && c != '.') {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out += '(';
  out += text;
  out += ')';
  return out;
}

namespace {

// Steps 1 to 8 of the spelling, everything before the brace rewrites; and
// whether the text ends with a backslash when "\\ " is about to be replaced,
// so that the backslash would take a space that follows the text.
struct BeforeBraces {
  std::string text;
  bool takes_a_space = false;
};

BeforeBraces before_braces(std::string_view written) {
  BeforeBraces made{std::string(written)};
  for (const auto& [find, put] : kRewrites) {
    if (find == "\\ ") made.takes_a_space = made.text.ends_with('\\');
    core::replace_all(made.text, find, put);
  }
  made.text = keyboard::signs_read(made.text, keyboard::Doubtful::AsWritten);
  superscripts(made.text);
  remove_spaces(made.text);
  return made;
}

}  // namespace

std::string spell(std::string_view written) {
  std::string text = before_braces(written).text;
  fractions(text);
  roots(text);
  scripts(text, "^{");
  scripts(text, "_{");
  std::size_t first = 0;
  while (first < text.size() && end_mark(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && end_mark(text[last - 1])) --last;
  return text.substr(first, last - first);
}

void Growing::append(std::string_view piece) {
  BeforeBraces made = before_braces(piece);
  // A backslash that ends the text so far and the joining space are one
  // spacing command: the backslash goes. It was kept unread for this.
  if (takes_a_space_ && plain_.ends_with('\\')) plain_.pop_back();
  const std::size_t from = plain_.size();
  takes_a_space_ = made.takes_a_space;
  plain_ += made.text;
  const std::size_t unread = takes_a_space_ && plain_.ends_with('\\') ? 1 : 0;
  for (std::size_t at = from; at + unread < plain_.size(); ++at) read(at);
  // Relation signs that end among the new bytes (a sign may start just before
  // them when the bytes of a damaged character meet).
  const std::size_t start = from >= 2 ? from - 2 : 0;
  for (std::size_t at = start; at < plain_.size(); ++at) {
    const std::string_view rest = std::string_view(plain_).substr(at);
    if (rest[0] == '=') {
      if (at >= from) ++equals_;
    } else if (rest[0] == '<' || rest[0] == '>') {
      if (at >= from) ++others_;
    } else if (rest.starts_with("≠") || rest.starts_with("≤") || rest.starts_with("≥")) {
      if (at + 3 > from) ++others_;
    }
  }
}

void Growing::read(std::size_t at) {
  const char c = plain_[at];
  std::size_t denominator_of = 0;
  if (numerator_closed_ != 0) {
    // The character after a closed numerator decides the fraction: a "{"
    // opens its denominator, anything else makes it one that stops the
    // rewriting of the fractions to its left.
    if (c == '{') {
      denominator_of = numerator_closed_;
    } else {
      stops_ = std::max(stops_, numerator_closed_);
    }
    numerator_closed_ = 0;
  }
  if (c == '{') {
    const std::string_view before = std::string_view(plain_).substr(0, at);
    Open open{Kind::Plain, 0, 0, 0, 0};
    if (denominator_of != 0) {
      open.kind = Kind::Denominator;
      open.fraction = denominator_of;
    } else if (before.ends_with("\\frac")) {
      open.kind = Kind::Numerator;
      open.fraction = at - 5 + 1;
    } else if (before.ends_with("\\sqrt") || before.ends_with('^') || before.ends_with('_')) {
      open.kind = Kind::Mark;
    }
    const Open below = open_.empty() ? Open{} : open_.back();
    open.marks = below.marks + (open.kind == Kind::Mark ? 1 : 0);
    open.last_denominator = open.kind == Kind::Denominator ? open.fraction : below.last_denominator;
    open.last_numerator = open.kind == Kind::Numerator ? open.fraction : below.last_numerator;
    open_.push_back(open);
  } else if (c == '}' && !open_.empty()) {
    if (open_.back().kind == Kind::Numerator) numerator_closed_ = open_.back().fraction;
    open_.pop_back();
  }
}

bool Growing::ends_open() const {
  std::string_view text = plain_;
  while (!text.empty() && end_mark(text.back())) text.remove_suffix(1);
  constexpr std::string_view kOpenEnds[] = {"(", "+", "-", ":", "=", "·"};
  if (std::none_of(std::begin(kOpenEnds), std::end(kOpenEnds), [&](std::string_view end) { return text.ends_with(end); }))
    return false;
  if (open_.empty()) return true;
  // A group still open at the end is closed there with ")" when it is
  // rewritten: a root, a power or index, or the denominator of a fraction
  // that no fraction to its right stops (one whose numerator never closes or
  // is not followed by "{"; a numerator that closes on the last character
  // ends the text with "}", answered above).
  const Open& top = open_.back();
  if (top.marks > 0) return false;
  return top.last_denominator <= std::max(stops_, top.last_numerator);
}

bool Growing::is_equation() const { return equals_ == 1 && others_ == 0; }

namespace {

// The first place at or after a position where a mark stands. The regions are
// read left to right, so the positions asked for never go back: the answer is
// kept and a search only ever moves forwards.
class Next {
 public:
  Next(std::string_view text, std::string_view mark) : text_(text), mark_(mark) {}
  std::size_t at_or_after(std::size_t from) {
    if (found_ == std::string_view::npos) return found_;
    if (searched_ && found_ >= from) return found_;
    searched_ = true;
    found_ = text_.find(mark_, from);
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view mark_;
  bool searched_ = false;
  std::size_t found_ = 0;
};

}  // namespace

std::vector<Region> regions(std::string_view text) {
  std::vector<Region> found;
  if (text.find_first_of("\\$") == std::string_view::npos) return found;
  Next inline_close(text, "\\)");
  Next display_close(text, "\\]");
  Next dollars(text, "$$");
  Next dollar(text, "$");
  Next line_break(text, "\n");
  const auto region = [&](std::size_t start, std::size_t end, std::size_t size, int kind, std::size_t inside) {
    found.push_back({start, end + size, kind, text.substr(inside, end - inside)});
  };
  for (std::size_t at = 0; at + 1 < text.size();) {
    const char c = text[at];
    const char d = text[at + 1];
    std::size_t close = std::string_view::npos;
    if (c == '\\' && d == '(') {
      if ((close = inline_close.at_or_after(at + 2)) != std::string_view::npos) region(at, close, 2, 1, at + 2);
    } else if (c == '\\' && d == '[') {
      if ((close = display_close.at_or_after(at + 2)) != std::string_view::npos) region(at, close, 2, 2, at + 2);
    } else if (c == '$' && d == '$') {
      if ((close = dollars.at_or_after(at + 2)) != std::string_view::npos) region(at, close, 2, 3, at + 2);
    } else if (c == '$') {
      close = dollar.at_or_after(at + 1);
      if (close != std::string_view::npos && line_break.at_or_after(at + 1) > close) {
        region(at, close, 1, 4, at + 1);
      } else {
        close = std::string_view::npos;
      }
    }
    at = close == std::string_view::npos ? at + 1 : found.back().end;
  }
  return found;
}

const Pattern& REGION() {
  static const Pattern pattern(R"((?s)\\\((.*?)\\\)|\\\[(.*?)\\\]|\$\$(.*?)\$\$|\$([^$\n]+)\$)");
  return pattern;
}

}  // namespace lumaro::marking::spelling
