// The scalar parser: tokens of one line to expression trees, by the school
// precedence rules (loosest first): sum < product (×, ÷, /, juxtaposition) <
// prefix sign < postfix (primes, !, ^, %) < operand.
//
// Sums and products are built two operands at a time, left-nested; only one
// holding an ellipsis is one flat node. Every divisor that mentions a symbol,
// and every base of a negative power, leaves its non-zero condition ("x \ne 0")
// in `conditions`; a constant divisor worth zero is refused while reading.
//
// Limits of one line: 128 counted nodes, 32 nesting levels (signs, brackets,
// calls, roots, lists, bars, d/dx operands, function arguments) and integer
// exponents up to 1,024 in magnitude. The recursion is bounded as well: a
// line whose operands nest deeper than any line within those limits can is
// refused as over the node limit before the stack grows further.
//
// The reading of trigonometric and named functions, degrees with minutes and
// seconds, and function arguments lives in parser_functions.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/token.hpp"

namespace lumaro::algebra {
class Budget;
}

namespace lumaro::scalar {

class Parser {
 public:
  static constexpr std::size_t kMaxNodes = 128;
  static constexpr std::size_t kMaxDepth = 32;
  static constexpr std::int32_t kMaxExponent = 1024;

  // `prefix` must outlive the parser.
  Parser(std::vector<Token> tokens, std::string_view prefix, std::size_t position = 0);

  // The entry point: the longest expression from the position on; stops at the
  // first token that cannot continue it and leaves the position there.
  core::Result<Expr> sum();
  core::Result<Expr> product();
  core::Result<Expr> unary();
  core::Result<Expr> atom();

  const std::vector<Token>& tokens() const { return tokens_; }
  std::size_t position() const { return position_; }
  // The token at the position, or null at the end.
  const Token* peek(std::size_t ahead = 0) const;
  void advance() { ++position_; }
  std::vector<std::string> take_conditions() { return std::move(conditions_); }
  // The budget whose cancel flag stops the expansion of an ellipsis; none by
  // default. It must outlive the parser.
  void watch(algebra::Budget* budget) { budget_ = budget; }

 private:
  std::vector<Token> tokens_;
  std::vector<std::string> conditions_;
  std::string_view prefix_;
  algebra::Budget* budget_ = nullptr;
  std::size_t position_ = 0;
  std::size_t nodes_ = 0;
  std::size_t depth_ = 0;
  std::size_t bars_ = 0;
  std::size_t frames_ = 0;  // operands being read, one inside another
  bool ellipsis_ = false;   // whether the line holds an ellipsis at all

  bool at(Token::Kind kind, std::size_t ahead = 0) const;
  core::Result<Expr> node(Expr e);
  core::Result<void> count_node();
  core::Result<void> open_level();
  void close_level() { --depth_; }
  core::Result<void> close();
  core::Result<Expr> divide(Expr numerator, Expr denominator);
  core::Result<Expr> operand(const Token& t);
  core::Result<Rational> number_at_degrees(const Token& t);

  // Angles and named functions.
  core::Result<Expr> trig(std::string_view name);
  core::Result<Expr> real_function(std::string_view name);
  core::Result<Expr> raised_to(Expr base, std::optional<Expr> power);
  bool radians() const;
  bool radian_reading() const;
  core::Result<Rational> minutes(Rational degrees);
  core::Result<Expr> argument();
  core::Result<Expr> one_angle();
};

}  // namespace lumaro::scalar
