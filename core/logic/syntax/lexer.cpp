// The formula lexer. It works on the UTF-8 bytes: the LaTeX commands are ASCII
// and their replacements whole characters, so rewriting bytes is rewriting
// characters, and the scan decodes one character at a time.
#include "core/logic/syntax/lexer.hpp"

#include <array>
#include <optional>
#include <utility>

#include "core/logic/syntax/validate.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::logic::syntax {
namespace {

// The LaTeX commands, in the order they are rewritten. A command that begins
// another comes after it ("\leftrightarrow" before "\left", "\top" before "\to").
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kLatex{{
    {"\\Longleftrightarrow", "\u2194"},
    {"\\longleftrightarrow", "\u2194"},
    {"\\Leftrightarrow", "\u2194"},
    {"\\iff", "\u2194"},
    {"\\Longrightarrow", "\u2192"},
    {"\\longrightarrow", "\u2192"},
    {"\\Rightarrow", "\u2192"},
    {"\\implies", "\u2192"},
    {"\\sim", "\u00AC"},
    {"\\leftrightarrow", "\u2194"},
    {"\\rightarrow", "\u2192"},
    {"\\forall", "\u2200"},
    {"\\exists", "\u2203"},
    {"\\wedge", "\u2227"},
    {"\\land", "\u2227"},
    {"\\vee", "\u2228"},
    {"\\lor", "\u2228"},
    {"\\neg", "\u00AC"},
    {"\\lnot", "\u00AC"},
    {"\\top", "\u22A4"},
    {"\\bot", "\u22A5"},
    {"\\to", "\u2192"},
    {"\\left", ""},
    {"\\right", ""},
    {"\\neq", "\u2260"},
}};

// One character decoded at `at`: its value and its length in bytes. A byte that
// starts no well-formed sequence (or an overlong, surrogate or out-of-range
// one) is one U+FFFD of one byte.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t at) {
  const core::CodePoint read = core::utf8_per_byte(s, at);
  return {read.code, read.size};
}

std::size_t count_characters(std::string_view s, std::size_t stop_after) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < s.size() && count <= stop_after; ++count) at += decode(s, at).second;
  return count;
}

bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool word_character(char32_t c) { return ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

std::string_view trim(std::string_view s) {
  s = core::trim_white_space(s);
  while (!s.empty() && s.front() == '$') s.remove_prefix(1);
  while (!s.empty() && s.back() == '$') s.remove_suffix(1);
  return s;
}

std::string encode(char32_t c) {
  std::string out;
  core::append_utf8(out, c);
  return out;
}

[[gnu::cold]] std::unexpected<LogicError> unsupported(char32_t c) {
  return fail("unsupported_notation",
              "The logic profile does not interpret \u2018" + encode(c) + "\u2019. The original text remains available.");
}

// The token of a one-character sign, or none.
std::optional<Token::Kind> sign(char32_t c) {
  switch (c) {
    case U'~':
    case U'\u00AC':
    case U'\u223C': return Token::Not;
    case U'&':
    case U'\u2227': return Token::And;
    case U'|':
    case U'\u2228': return Token::Or;
    case U'\u2192':
    case U'\u21D2':
    case U'\u27F9': return Token::Implies;
    case U'\u2194':
    case U'\u21D4':
    case U'\u27FA': return Token::Iff;
    case U'\u2200': return Token::Forall;
    case U'\u2203': return Token::Exists;
    case U'\u22A4': return Token::Top;
    case U'\u22A5': return Token::Bottom;
    case U'\u2260': return Token::NotEqual;
    case U'(':
    case U'{': return Token::LeftParen;
    case U')':
    case U'}': return Token::RightParen;
    case U',': return Token::Comma;
    case U'.': return Token::Dot;
    default: return std::nullopt;
  }
}

std::optional<Token::Kind> keyword(std::string_view word) {
  if (word == "not") return Token::Not;
  if (word == "and") return Token::And;
  if (word == "or") return Token::Or;
  if (word == "true") return Token::Top;
  if (word == "false") return Token::Bottom;
  if (word == "forall") return Token::Forall;
  if (word == "exists") return Token::Exists;
  return std::nullopt;
}

}  // namespace

Result<std::vector<Token>> lex(std::string_view text) {
  if (text.size() > kMaxFormulaCharacters && count_characters(text, kMaxFormulaCharacters) > kMaxFormulaCharacters)
    return fail("logic_limit", "A formula admits at most 1,024 characters.");
  std::string s(trim(text));
  // Every command starts with a backslash: a text without one has nothing to rewrite.
  if (s.find('\\') != std::string::npos)
    for (const auto& [command, replacement] : kLatex) core::replace_all(s, command, replacement);

  std::vector<Token> tokens;
  const auto next_is = [&](std::size_t at, char c) { return at < s.size() && s[at] == c; };
  std::size_t at = 0;
  while (at < s.size()) {
    const auto [c, length] = decode(s, at);
    if (core::is_white_space(c)) {
      at += length;
      continue;
    }
    if (const auto kind = sign(c)) {
      tokens.push_back(Token{*kind, {}});
      at += length;
      continue;
    }
    switch (c) {
      case U'=':
        if (next_is(at + 1, '>')) {
          tokens.push_back(Token{Token::Implies, {}});
          at += 2;
        } else {
          tokens.push_back(Token{Token::Equal, {}});
          at += 1;
        }
        continue;
      case U'-':
        if (!next_is(at + 1, '>')) return unsupported(c);
        tokens.push_back(Token{Token::Implies, {}});
        at += 2;
        continue;
      case U'!':
        if (!next_is(at + 1, '=')) return unsupported(c);
        tokens.push_back(Token{Token::NotEqual, {}});
        at += 2;
        continue;
      case U'<':
        if ((next_is(at + 1, '-') || next_is(at + 1, '=')) && next_is(at + 2, '>')) {
          tokens.push_back(Token{Token::Iff, {}});
          at += 3;
          continue;
        }
        return unsupported(c);
      default: break;
    }
    if (!ascii_letter(c)) return unsupported(c);
    std::size_t end = at + 1;
    while (end < s.size() && word_character(static_cast<unsigned char>(s[end]))) ++end;
    const std::string_view word(s.data() + at, end - at);
    if (!identifier(word)) return fail("invalid_formula", "An identifier is too long.");
    if (const auto kind = keyword(word))
      tokens.push_back(Token{*kind, {}});
    else
      tokens.push_back(Token{Token::Ident, std::string(word)});
    at = end;
  }
  return tokens;
}

}  // namespace lumaro::logic::syntax
