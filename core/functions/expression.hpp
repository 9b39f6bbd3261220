// The function expression: the tree of a real-valued expression in named real
// inputs (not the scalar language's Expr).
//
// Its arithmetic nodes look like the scalar language's and the sequence
// engine's, and its Expr declares the same special members, but the three
// trees are kept apart: each language has node kinds the others must not
// accept (approximate values, piecewise cases and restrictions here; derivative
// notation and counts there; the index and earlier terms in sequences), its own
// JSON names and its own limits, so that a tree of one can never be handed to
// another's operations.
//
// An Expr is one node of sixteen kinds. It owns its children outright (each in a
// Box, cases in a vector, domains by value), so a tree is a plain value: copies
// are deep, nothing is shared, and == is structural (same kind, equal fields in
// declaration order, rationals by value, texts byte for byte, cases in order).
// Nothing is normalised: a + b differs from b + a, and the negation of 3 differs
// from the rational -3.
//
// The builders simplify only by the units: plus drops a rational zero operand,
// times a rational one, over a rational one denominator, negative undoes a
// negation and keeps a rational zero. No other node counts as zero or one (not an
// approximate 1, not -0, not 1/1 as a quotient), and no constants are folded.
//
// Trees are not checked when built or read. The engine's limits (node cap, 64
// levels, exponents within +-1,024, ten elementary names, 16 cases, sound
// measurements) are checked by `validate` (validate.hpp) on every tree that comes
// from outside; the operations here recurse without a depth limit of their own
// and rely on that.
//
// JSON form: an object tagged by "kind" with the fields beside it. The compact
// text (json::to_text) writes "kind" first and the fields in declaration order;
// the value form (json::to_value) keeps its keys in byte order. Readers find
// "kind" wherever it stands, skip unknown keys, refuse a missing or repeated
// field, and also take the positional form [kind, field...]. Reading never
// validates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/functions/domain.hpp"
#include "core/json/record.hpp"
#include "core/numbers/rational.hpp"
#include "core/json/box.hpp"

namespace lumaro::functions::expression {

using domain::RealDomain;
using json::Box;

struct Expr;

// One case of a piecewise function: `value` where the input named `argument`
// lies in `domain`. The argument names an input of the surrounding function; it
// binds nothing.
struct Piece {
  std::string argument;
  RealDomain domain;
  Box<Expr> value;

  bool operator==(const Piece&) const;
  static const json::Record& json_record();
};

namespace node {

struct Rational {
  lumaro::Rational value;
  bool operator==(const Rational&) const;
};
// A measured quantity: its nominal value and its absolute precision (the
// half-width of its uncertainty).
struct Approximate {
  lumaro::Rational value;
  lumaro::Rational precision;
  bool operator==(const Approximate&) const;
};
struct Pi {
  bool operator==(const Pi&) const;
};
struct E {
  bool operator==(const E&) const;
};
// A real input by its identifier (any text; "f:x" shows as x).
struct Symbol {
  std::string id;
  bool operator==(const Symbol&) const;
};
struct Negate {
  Box<Expr> value;
  bool operator==(const Negate&) const;
};
struct Add {
  Box<Expr> left;
  Box<Expr> right;
  bool operator==(const Add&) const;
};
struct Multiply {
  Box<Expr> left;
  Box<Expr> right;
  bool operator==(const Multiply&) const;
};
// left / right.
struct Divide {
  Box<Expr> left;
  Box<Expr> right;
  bool operator==(const Divide&) const;
};
struct IntegerPower {
  Box<Expr> base;
  std::int32_t exponent = 0;
  bool operator==(const IntegerPower&) const;
};
// Defined only for a positive base.
struct PositiveRealPower {
  Box<Expr> base;
  Box<Expr> exponent;
  bool operator==(const PositiveRealPower&) const;
};
// One of the ten elementary functions by name ("log" is the natural logarithm).
struct ElementaryCall {
  std::string function;
  Box<Expr> argument;
  bool operator==(const ElementaryCall&) const;
};
// Another declared function, by its identifier; evaluation resolves it.
struct FunctionCall {
  std::string function;
  Box<Expr> argument;
  bool operator==(const FunctionCall&) const;
};
struct Piecewise {
  std::vector<Piece> cases;
  bool operator==(const Piecewise&) const;
};
// A declared function applied to an inner expression: `body` written in the
// symbol `binding` (bound in the body only), at `input`, defined where input
// lies in `domain`.
struct Applied {
  std::string binding;
  Box<Expr> input;
  Box<Expr> body;
  RealDomain domain;
  bool operator==(const Applied&) const;
};
// `value`, defined only where `input` lies in `domain`.
struct Restricted {
  Box<Expr> value;
  Box<Expr> input;
  RealDomain domain;
  bool operator==(const Restricted&) const;
};

}  // namespace node

using ExprBase = std::variant<node::Rational, node::Approximate, node::Pi, node::E, node::Symbol, node::Negate,
                              node::Add, node::Multiply, node::Divide, node::IntegerPower, node::PositiveRealPower,
                              node::ElementaryCall, node::FunctionCall, node::Piecewise, node::Applied,
                              node::Restricted>;

// Values of symbols by identifier, in byte order.
using Bindings = std::map<std::string, Expr, std::less<>>;

// The variants in declaration order; the rational zero by default.
struct Expr : ExprBase {
  using Base = ExprBase;
  using Base::Base;

  // noexcept moves, so that vectors of trees move their elements on growth.
  Expr() = default;
  Expr(const Expr&) = default;
  Expr(Expr&&) noexcept = default;
  Expr& operator=(const Expr&) = default;
  Expr& operator=(Expr&&) noexcept = default;
  ~Expr() = default;

  using Rational = node::Rational;
  using Approximate = node::Approximate;
  using Pi = node::Pi;
  using E = node::E;
  using Symbol = node::Symbol;
  using Negate = node::Negate;
  using Add = node::Add;
  using Multiply = node::Multiply;
  using Divide = node::Divide;
  using IntegerPower = node::IntegerPower;
  using PositiveRealPower = node::PositiveRealPower;
  using ElementaryCall = node::ElementaryCall;
  using FunctionCall = node::FunctionCall;
  using Piecewise = node::Piecewise;
  using Applied = node::Applied;
  using Restricted = node::Restricted;

  friend bool operator==(const Expr& a, const Expr& b);

  // ---- builders: operands are taken over, never copied ----

  // numerator/denominator in lowest terms. The denominator must not be zero
  // (callers pass positive constants); zero is a programming error and throws.
  static Expr rational(std::int64_t numerator, std::int64_t denominator);
  static Expr one();
  static Expr zero();
  static Expr plus(Expr left, Expr right);
  static Expr times(Expr left, Expr right);
  static Expr over(Expr numerator, Expr denominator);
  static Expr negative(Expr value);
  static Expr pow(Expr base, std::int32_t exponent);
  static Expr call(std::string_view name, Expr argument);
  static Expr restricted(Expr value, Expr input, RealDomain domain);
  static Expr symbol(std::string_view id);

  // ---- structural operations: they read the tree and never fail ----

  // The "kind" tag of the active variant, such as "integerPower".
  std::string_view kind() const;
  // The direct sub-expressions in walking order (see expression.cpp); domains,
  // names and case arguments are not children.
  std::vector<const Expr*> children() const;
  // The free symbols: an Applied node's binding is bound in its body only.
  // Domains are not looked into.
  std::set<std::string> symbols() const;
  // Whether a measured quantity stands anywhere among the children (not in
  // domains).
  bool has_approximation() const;
  // Only the rational one.
  bool is_one() const;
  // The tree with every measured quantity replaced by its nominal value, inside
  // domains too.
  Expr nominal() const;
  // Replaces symbols by copies of their values (not substituted into again),
  // rebuilding with the builders so that units vanish again. Domains are copied
  // as they are; an Applied body never sees its own binding replaced; a case
  // argument follows a replacement only when it is renamed to a symbol.
  Expr substitute(const Bindings& replacements) const;

  static const json::Variant& json_variant();
};

}  // namespace lumaro::functions::expression
