// The expression tree of the scalar language.
//
// An Expr is one node of nineteen kinds; it owns its children outright (single
// children in a Box, lists in a vector), so a tree has no sharing and no cycles,
// copying an Expr copies the whole tree, and == compares two trees structurally:
// same kind, equal fields, lists element by element in order, rationals by
// value, texts byte for byte. Nothing is normalised: x + y differs from y + x,
// and a Power with the exponent 2 differs from an IntegerPower with 2.
//
// The model checks nothing beyond its field types. The limits of the notation
// (at most 128 nodes and 32 levels, exponents up to 1,024, root indices 2 to 64,
// derivatives up to the third order) belong to the code that builds trees.
//
// JSON form: one object tagged by "kind" with the fields beside it, children as
// nested objects, lists as arrays, rationals as {"denominator", "numerator"}
// texts, exponent/index/order as plain integers. `at` is left out when absent
// (read back from absent or null). The text is always the value form's text,
// keys sorted:
//   {"denominator":{"id":"s:y","kind":"symbol"},"kind":"divide","numerator":...}
// Reading accepts the keys in any order and skips keys it does not know; a
// missing field, a wrong JSON type, an integer outside its field's width or an
// unknown tag fails the whole read. Only the object form is read: a positional
// array, which no writer produces, is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"
#include "core/json/box.hpp"

namespace lumaro::scalar {

using json::Box;

struct Expr;

namespace expr {

struct Rational {
  lumaro::Rational value;
  bool operator==(const Rational&) const;
};
// A symbol named by its identifier, such as "s:x".
struct Symbol {
  std::string id;
  bool operator==(const Symbol&) const;
};
struct Negate {
  Box<Expr> value;
  bool operator==(const Negate&) const;
};
// A sum of the terms in written order; may be empty.
struct Add {
  std::vector<Expr> terms;
  bool operator==(const Add&) const;
};
struct Multiply {
  std::vector<Expr> factors;
  bool operator==(const Multiply&) const;
};
struct Divide {
  Box<Expr> numerator;
  Box<Expr> denominator;
  bool operator==(const Divide&) const;
};
struct IntegerPower {
  Box<Expr> base;
  std::int32_t exponent = 0;
  bool operator==(const IntegerPower&) const;
};
// A function of the item's own (from a definition f(x) = ...), named by its
// symbol's identifier.
struct Call {
  std::string function;
  Box<Expr> argument;
  bool operator==(const Call&) const;
};
// The square root.
struct Root {
  Box<Expr> radicand;
  bool operator==(const Root&) const;
};
// mdc (greatest) or mmc of the list.
struct Common {
  bool greatest = false;
  std::vector<Expr> of;
  bool operator==(const Common&) const;
};
struct Absolute {
  Box<Expr> value;
  bool operator==(const Absolute&) const;
};
// A trigonometric function by its written name ("sen", "cos", "tg"); numbers in
// the angle are degrees.
struct Trig {
  std::string function;
  Box<Expr> angle;
  bool operator==(const Trig&) const;
};
// "pi" or "e".
struct Constant {
  std::string name;
  bool operator==(const Constant&) const;
};
// A named real function of one argument.
struct Real {
  std::string function;
  Box<Expr> argument;
  bool operator==(const Real&) const;
};
// The order-th derivative of `of` by the symbol with identifier `by`: order 0
// is the differential d(of); an empty `by` is the prime notation without a
// named variable, and `at` the point written after it, as in f'(a).
struct Derivative {
  Box<Expr> of;
  std::string by;
  std::uint8_t order = 0;
  std::optional<Box<Expr>> at;
  bool operator==(const Derivative&) const;
};
// A power with an expression as exponent.
struct Power {
  Box<Expr> base;
  Box<Expr> exponent;
  bool operator==(const Power&) const;
};
struct NthRoot {
  std::uint32_t index = 0;
  Box<Expr> radicand;
  bool operator==(const NthRoot&) const;
};
struct Factorial {
  Box<Expr> value;
  bool operator==(const Factorial&) const;
};
// Selections of k out of n: which is "comb", "arr" or "arr_rep".
struct Count {
  std::string which;
  Box<Expr> n;
  Box<Expr> k;
  bool operator==(const Count&) const;
};

}  // namespace expr

using ExprBase = std::variant<expr::Rational, expr::Symbol, expr::Negate, expr::Add, expr::Multiply, expr::Divide,
                              expr::IntegerPower, expr::Call, expr::Root, expr::Common, expr::Absolute, expr::Trig,
                              expr::Constant, expr::Real, expr::Derivative, expr::Power, expr::NthRoot,
                              expr::Factorial, expr::Count>;

// The variants in declaration order; the zero rational by default.
struct Expr : ExprBase {
  using Base = ExprBase;
  using Base::Base;

  // Moves are declared noexcept so that vectors of expressions move their
  // elements when they grow instead of copying whole trees. Only a rational's
  // GMP move could fail, by running out of memory, which GMP does not survive.
  Expr() = default;
  Expr(const Expr&) = default;
  Expr(Expr&&) noexcept = default;
  Expr& operator=(const Expr&) = default;
  Expr& operator=(Expr&&) noexcept = default;
  ~Expr() = default;

  using Rational = expr::Rational;
  using Symbol = expr::Symbol;
  using Negate = expr::Negate;
  using Add = expr::Add;
  using Multiply = expr::Multiply;
  using Divide = expr::Divide;
  using IntegerPower = expr::IntegerPower;
  using Call = expr::Call;
  using Root = expr::Root;
  using Common = expr::Common;
  using Absolute = expr::Absolute;
  using Trig = expr::Trig;
  using Constant = expr::Constant;
  using Real = expr::Real;
  using Derivative = expr::Derivative;
  using Power = expr::Power;
  using NthRoot = expr::NthRoot;
  using Factorial = expr::Factorial;
  using Count = expr::Count;

  friend bool operator==(const Expr& a, const Expr& b);

  // The "kind" tag of the active variant, such as "integerPower".
  std::string_view kind() const;

  // The LaTeX of the tree for a place that binds at `level` (0 to 4; 0 at the
  // top and inside braces or brackets); see render.cpp.
  std::string render(std::uint8_t level = 0) const;
  void render(std::string& out, std::uint8_t level) const;
  // Adds every symbol identifier the tree mentions; see symbols.cpp.
  void symbols(std::set<std::string>& into) const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Expr& into);
  // The tagged-variant table behind the three above.
  static const json::Variant& json_alternatives();
};

}  // namespace lumaro::scalar
