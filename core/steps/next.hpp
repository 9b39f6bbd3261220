// The next arithmetic move of a letter-free expression, in the order in which
// a learner works it: a bracket first, then powers and roots, then products
// and quotients, then sums from the left. The order-of-operations chain calls
// it again on each result until the member reads as the learner's.
//
// A move is done exactly, the way a learner writes it: a quotient only when it
// gives a whole number or a decimal of at most nine places, a square root only
// when it is exact. Otherwise, and when nothing is left to work, none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/scalar/expr.hpp"

namespace lumaro::steps {

using scalar::Expr;

// One arithmetic move.
struct Done {
  Expr from;   // what was worked (the first two operands of a sum or product)
  Expr to;     // its value: a number, or the negation of a positive number
  Expr whole;  // the whole expression after the move
  std::string_view does;  // "power", "root", "times", "divide", "add", "subtract"
};

std::optional<Done> next(const Expr& e);

// A sum reached through negations, factors, both sides of quotients, bases of
// powers and radicands (e itself being a sum counts).
bool has_bracket(const Expr& e);
// An integer power or a square root reached through negations, factors and
// both sides of quotients (sums are not entered).
bool has_power(const Expr& e);
// The whole square root of a decimal text ("49" or "+49" gives "7"); none for
// a sign other than "+", any other character, a value beyond 64 bits or a
// number that is no perfect square.
std::optional<std::string> square_root(std::string_view text);

}  // namespace lumaro::steps
