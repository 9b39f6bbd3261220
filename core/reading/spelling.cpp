// The rewriting runs as a fixed sequence of passes, each over the result of
// the one before; their order matters (delimiters go before the sign table
// reads "\{", spaces go before fractions so that «\frac {a} {b}» is one
// fraction, inner fractions are rewritten before the ones that hold them).
//
// The brace rewrites (fractions, roots, powers) always take the last
// remaining mark first. A rewrite never makes a new mark: what it writes
// starts with "(", "^", "√" or a plain character and never holds "{" right
// after a mark's letters, so the marks left of the one being rewritten are
// exactly the marks of the text as it was, and the search for the next one
// only looks to the left.
#include "core/reading/spelling.hpp"

#include <utility>

#include "core/reading/characters.hpp"
#include "core/reading/pattern.hpp"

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
    out += wrap(run);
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

void remove_spaces(std::string& text) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Character c = character_at(text, at);
    if (!is_space(c.code)) {
      for (std::size_t i = 0; i < c.size; ++i) text[kept++] = text[at + i];
    }
    at += c.size;
  }
  text.resize(kept);
}

// Rewrites the marks from the last one leftwards. `rewrite` gets the text and
// the mark's position and answers false to stop at that mark.
template <class Rewriter>
void from_the_last(std::string& text, std::string_view mark, Rewriter&& rewrite) {
  std::size_t before = std::string::npos;
  while (true) {
    const std::size_t at = text.rfind(mark, before);
    if (at == std::string::npos) return;
    if (!rewrite(text, at)) return;
    if (at == 0) return;
    before = at - 1;
  }
}

void fractions(std::string& text) {
  from_the_last(text, "\\frac{", [](std::string& s, std::size_t at) {
    const Group numerator = group(s, at + 5);
    if (numerator.end >= s.size() || s[numerator.end] != '{') return false;
    const Group denominator = group(s, numerator.end);
    std::string written = wrap(numerator.inner);
    written += '/';
    written += wrap(denominator.inner);
    s.replace(at, denominator.end - at, written);
    return true;
  });
}

void roots(std::string& text) {
  from_the_last(text, "\\sqrt{", [](std::string& s, std::size_t at) {
    const Group inside = group(s, at + 5);
    std::string written = "√(";
    written += inside.inner;
    written += ')';
    s.replace(at, inside.end - at, written);
    return true;
  });
}

void scripts(std::string& text, std::string_view mark) {
  from_the_last(text, mark, [](std::string& s, std::size_t at) {
    const Group inside = group(s, at + 1);
    std::string written(1, s[at]);
    written += wrap(inside.inner);
    s.replace(at, inside.end - at, written);
    return true;
  });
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

std::string spell(std::string_view written) {
  std::string text(written);
  for (const auto& [find, put] : kRewrites) replace_in(text, find, put);
  superscripts(text);
  remove_spaces(text);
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

const Pattern& REGION() {
  static const Pattern pattern(R"((?s)\\\((.*?)\\\)|\\\[(.*?)\\\]|\$\$(.*?)\$\$|\$([^$\n]+)\$)");
  return pattern;
}

}  // namespace lumaro::marking::spelling
