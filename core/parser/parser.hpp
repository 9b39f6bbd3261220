// The polynomial-v1 notation: p(x) of degree at most two in x whose
// coefficients depend at most linearly on one parameter c.
//
// parse reads the text (plain, or LaTeX from the mathematics field) into an
// exact, fully expanded Polynomial. Every unacceptable text ends in a precise
// MathError rather than in long work, under four explicit limits: 1,024
// characters, 128 syntax nodes, 256 terms per polynomial and 16,384 units of
// symbolic expansion on the caller's work counter.
//
// The first failure in reading order wins: the length, the LaTeX rewriting,
// the whole cut into tokens, the definition prefix "p(x) =", the grammar from
// left to right (inner operands before the operation joining them), tokens
// left over, and last the degree check (x² and c¹ at most, after expansion, so
// x·x·x − x·x·x + x is accepted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/parser/polynomial.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::parser {

inline constexpr std::size_t kMaxCharacters = 1'024;
inline constexpr std::size_t kMaxNodes = 128;

struct Token {
  enum class Kind : std::uint8_t { Number, X, C, P, Plus, Minus, Star, Slash, Caret, Open, Close, Equals, End };
  Kind kind = Kind::End;
  std::string text;       // the digits and points of a Number
  char32_t bracket = 0;   // the character of an Open or Close

  friend bool operator==(const Token&, const Token&) = default;
};

// Cuts a normalised text into tokens, ending with one End token.
core::Result<std::vector<Token>> tokens(std::u32string_view text);

// What a grammar rule yields: the expanded polynomial and, while the
// sub-expression is a rational literal (a number, signed, bracketed or divided
// by literals), its value. Only an operand with a literal may be a divisor.
struct Parsed {
  Polynomial polynomial;
  std::optional<Rational> literal;
};

// The state of one parse.
class Parser {
 public:
  Parser(std::vector<Token> tokens, std::uint64_t& work) : tokens_(std::move(tokens)), work_(work) {}

  core::Result<void> definition_prefix();
  core::Result<Parsed> expression();
  core::Result<Parsed> term();
  core::Result<Parsed> unary();
  core::Result<Parsed> power();

  // A copy of the next token (End past the list), moving past it.
  Token take();
  const Token& peek() const;
  // Takes the closing bracket that matches `open`.
  core::Result<void> close(const Token& open);

  std::size_t position() const { return position_; }
  std::size_t nodes() const { return nodes_; }

 private:
  core::Result<void> count_node();
  core::Result<Parsed> primary();
  core::Result<void> divide(Parsed& dividend, const Parsed& divisor);

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
  std::size_t nodes_ = 0;
  std::uint64_t& work_;
};

// The polynomial of a polynomial-v1 text, charged to `work`.
core::Result<Polynomial> parse(std::string_view text, std::uint64_t& work);

}  // namespace lumaro::parser
