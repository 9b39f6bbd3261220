// The sequence expression: the tree of every formula the sequence engine
// handles (a term rule, a listed or initial term, a recurrence rule, a
// learner's candidate formula).
//
// Nine kinds: exact rational constants, the bound index, named parameters,
// references to earlier terms of a recurrence, and five operations. There is
// no subtraction kind and no variable exponent kind: a power's exponent is an
// expression like any other, and only its value (when evaluated) must be a
// whole number. Each node owns its children, so a tree is a plain value:
// copies are deep and == is structural. It is a tree of its own, not the
// scalar language's or the function expression's, though its arithmetic nodes
// look like theirs: a sequence formula holds the index and earlier terms and no
// other language's kinds (see core/functions/expression.hpp).
//
// Nothing is checked when a tree is built or read beyond its JSON form; the
// limits and reference rules are `inspect`'s, applied by whoever owns the
// record. Trees that pass `inspect` hold at most 128 nodes and 65 levels, which
// bounds the recursion of every later walk. The JSON reader has a depth guard
// of its own, so that a value built in memory deeper than any parsed text
// could be cannot run the reader's recursion out of stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"
#include "core/json/box.hpp"

namespace lumaro::sequences {

struct Expr;

namespace node {

using json::Box;

struct Rational {
  lumaro::Rational value;
  friend bool operator==(const Rational&, const Rational&) = default;
};
// The bound index (the n of a term a_n).
struct Index {
  std::string id;
  friend bool operator==(const Index&, const Index&) = default;
};
struct Parameter {
  std::string id;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
// In a recurrence, the term `offset` places before the one being computed.
struct Previous {
  std::uint64_t offset = 0;
  friend bool operator==(const Previous&, const Previous&) = default;
};
struct Negate {
  Box<Expr> value;
  friend bool operator==(const Negate&, const Negate&);
};
struct Add {
  Box<Expr> left;
  Box<Expr> right;
  friend bool operator==(const Add&, const Add&);
};
struct Multiply {
  Box<Expr> left;
  Box<Expr> right;
  friend bool operator==(const Multiply&, const Multiply&);
};
struct Divide {
  Box<Expr> left;
  Box<Expr> right;
  friend bool operator==(const Divide&, const Divide&);
};
struct IntegerPower {
  Box<Expr> base;
  Box<Expr> exponent;
  friend bool operator==(const IntegerPower&, const IntegerPower&);
};

}  // namespace node

using ExprBase = std::variant<node::Rational, node::Index, node::Parameter, node::Previous, node::Negate, node::Add,
                              node::Multiply, node::Divide, node::IntegerPower>;

struct Expr : ExprBase {
  using Base = ExprBase;
  using Base::Base;

  Expr() = default;
  Expr(const Expr&) = default;
  Expr(Expr&&) noexcept = default;
  Expr& operator=(const Expr&) = default;
  Expr& operator=(Expr&&) noexcept = default;
  ~Expr() = default;

  using Rational = node::Rational;
  using Index = node::Index;
  using Parameter = node::Parameter;
  using Previous = node::Previous;
  using Negate = node::Negate;
  using Add = node::Add;
  using Multiply = node::Multiply;
  using Divide = node::Divide;
  using IntegerPower = node::IntegerPower;

  // Leaf and node builders. None of them folds or reorders anything.
  static Expr constant(lumaro::Rational value);
  static Expr integer(long value);
  static Expr index_named(std::string id);
  static Expr parameter(std::string id);
  static Expr previous(std::uint64_t offset);
  static Expr negate(Expr value);
  static Expr divide(Expr left, Expr right);
  static Expr power(Expr base, Expr exponent);

  // The "kind" tag of the node, such as "integerPower".
  std::string_view kind() const;

  friend bool operator==(const Expr& a, const Expr& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// std::visit with one lambda per kind.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// An Add / Multiply node owning both operands, as they are.
Expr plus(Expr left, Expr right);
Expr times(Expr left, Expr right);

// The direct children in walking order: negate's value; left then right;
// base then exponent. Unused slots are null.
struct Children {
  std::array<const Expr*, 2> slots{};
  std::size_t count = 0;
  const Expr* const* begin() const { return slots.data(); }
  const Expr* const* end() const { return slots.data() + count; }
};
Children children(const Expr& node);

// The name rule shared by sequences, indices and parameters: 1 to 32 bytes, an
// ASCII letter first, then ASCII letters, digits and "_", and not beginning
// with "PrevTerm" (the recurrence slots of written rules).
bool identifier(std::string_view text);

inline constexpr std::size_t kMaxExpressionNodes = 128;
inline constexpr std::size_t kMaxExpressionDepth = 64;

// Validates one tree in pre-order. `depth` is this node's depth (0 for the
// root); `count` is the caller's running node counter. `index` is the one name
// an index node may carry; `earlier` how far back a previous node may reach (0
// forbids them); `constant` forbids index and previous nodes altogether.
core::Result<void> inspect(const Expr& node, std::size_t depth, std::size_t& count, std::string_view index,
                           std::uint64_t earlier, bool constant);

// The ids of the parameter nodes, each once, in byte order.
std::set<std::string> parameters(const Expr& node);
void collect_parameters(const Expr& node, std::set<std::string>& into);

// LaTeX with no precedence analysis: sums, powers' bases and negated operands
// are always bracketed. `index` is printed for index nodes and inside earlier
// term references, `name` for the sequence in those references.
std::string latex(const Expr& node, std::string_view index, std::string_view name);

// The JSON value form (keys in byte order) and its strict reader.
json::Value to_json(const Expr& node);
json::Result<Expr> from_json(const json::Value& value);
// A JSON array of expressions, element by element.
json::Result<std::vector<Expr>> list_from_json(const json::Value& value);

}  // namespace lumaro::sequences
