// The formula lexer: formula text in plain signs, English keywords, LaTeX
// commands or Unicode signs, reduced to one list of tokens for the parser.
//
// lex(text), in this order: refuse a text of more than 1,024 Unicode
// characters (counted as received, before any trimming); trim white space
// (the Unicode White_Space property) and then every "$" from both ends; rewrite
// the 25 LaTeX commands of the table in lexer.cpp, row by row, each row over
// the whole text (plain, case-sensitive substring matching: "\leftarrow" loses
// its "\left"); then scan the characters. A word is an ASCII letter followed by
// ASCII letters, digits and underscores; the seven lower-case keywords are
// tokens of their own, any other word (at most 32 characters) an identifier.
// Any character that begins no token is refused, naming it. Bytes that are not
// UTF-8 count and are named as U+FFFD. Tokens carry no positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/logic/error.hpp"

namespace lumaro::logic::syntax {

struct Token {
  enum Kind : std::uint8_t {
    Not,
    And,
    Or,
    Implies,
    Iff,
    Forall,
    Exists,
    Top,
    Bottom,
    Equal,
    NotEqual,
    LeftParen,
    RightParen,
    Comma,
    Dot,
    Ident,
  };

  Kind kind = Ident;
  std::string text;  // the identifier's text; empty for every other kind

  friend bool operator==(const Token&, const Token&) = default;
};

inline constexpr std::size_t kMaxFormulaCharacters = 1'024;

Result<std::vector<Token>> lex(std::string_view text);

}  // namespace lumaro::logic::syntax
