// Order of operations and splitting a term, with the shape tools that the
// expansion and factorisation chains share.
//
// The order-of-operations chain works a letter-free member one arithmetic move
// at a time until it reads as the member the learner wrote; the split chain
// writes one term as the sum of two (with the two-numbers search before it for
// a quadratic). `opening` tells which kind of bracket an expression opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/steps/chain.hpp"

namespace lumaro::steps {

// The kind of bracket an expression opens.
struct Opening {
  enum class Kind : std::uint8_t { Minus, Times, Both, Square, Over };
  Kind kind = Kind::Minus;
  Expr factor;  // Times: the factor outside; Over: the denominator
  Expr sum;     // Minus, Times, Square, Over: the sum; Both: the first sum
  Expr second;  // Both: the second sum
};

// -(s); k·s with no other sum anywhere in k (or its negation); s·t; s^2; s/d
// with a letter-free d. None for every other shape.
std::optional<Opening> opening(const Expr& e);
// (factor, sum) for a Minus (factor -1) or Times opening; none otherwise.
std::optional<std::pair<Expr, Expr>> outside(const Expr& e);

// e with negations of numbers folded, through negations and sums only.
Expr settled(const Expr& e);
// The number of written operations.
std::size_t operations(const Expr& e);
// The square root of a monomial in the letter with an even degree and a
// coefficient whose numerator and denominator are squares.
std::optional<Expr> root_of(const Expr& e, std::string_view letter);

// "priority"/"priority": F worked one move at a time until it reads as T.
std::optional<Chain> priority(const Expr& from, const Expr& to, const Frame& frame);
// "split"/"part" or "two-numbers": one term of F written as two terms of T.
std::optional<Chain> split(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter);

}  // namespace lumaro::steps
