// Values a learner states, and putting them into expressions.
//
// The markers read statements such as x = 3, x = ±2 or sen x = 1/2 from one
// line, list the unknowns an expression mentions, find the exact value of one
// unknown that makes two expressions equal (to degree two, with exact square
// roots) and put stated values into an expression, giving LaTeX back.
//
// Every text is read through the scalar interpreter under the prefix "put-in",
// so the letter x has the identifier "put-in:x". Nothing here reports an error:
// an input that does not fit gives an absent result, and the caller decides
// what the learner is told.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::put_in {

using scalar::Expr;
using scalar::ScalarItem;

inline constexpr std::string_view kPrefix = "put-in";

// What a value can be put into: a letter, or sen, cos or tg of a letter.
// Letters come before applied keys; names compare byte by byte.
struct Key {
  struct Symbol {
    std::string name;
    friend auto operator<=>(const Symbol&, const Symbol&) = default;
  };
  struct Applied {
    std::string function;
    std::string symbol;
    friend auto operator<=>(const Applied&, const Applied&) = default;
  };
  std::variant<Symbol, Applied> which;

  static Key symbol(std::string name) { return Key{Symbol{std::move(name)}}; }
  static Key applied(std::string function, std::string symbol) {
    return Key{Applied{std::move(function), std::move(symbol)}};
  }

  // The letter as it is; an applied key with the row's name of its function:
  // "\operatorname{sin} x" in English.
  std::string latex_in(const notation::Notation& row) const;

  friend auto operator<=>(const Key&, const Key&) = default;
  friend bool operator==(const Key&, const Key&) = default;
};

using Keys = std::set<Key>;
using Values = std::map<Key, std::string>;

std::optional<ScalarItem> read(std::string_view text);
std::optional<Key> key_of(const Expr& expr);
// Adds the keys of `expr`; the letter inside sen x is not a key of its own.
void keys_in(const Expr& expr, Keys& into);
// The keys of a line; absent for an unreadable line or a function definition.
std::optional<Keys> keys(std::string_view text);

// The exact value as LaTeX when there is one, else the expression's LaTeX.
std::string number(const Expr& expr);
std::optional<std::string> number_alone(std::string_view text);
std::optional<Key> symbol_alone(std::string_view text);
// "x = 3" or "3 = x": the key and the value's LaTeX.
std::optional<std::pair<Key, std::string>> value_said(std::string_view text);
// As value_said, and "x = ±3" with the two values, the plus one first.
std::optional<std::pair<Key, std::vector<std::string>>> values_said(std::string_view text);

using Replacement = std::function<std::optional<Expr>(const Expr&)>;
// Rebuilds `expr`, asking `replace` about each node before its parts.
Expr replaced(const Expr& expr, const Replacement& replace);
// The line with the stated values put in, as LaTeX; absent when nothing was
// put in or a value does not fit.
std::optional<std::string> put_in(std::string_view text, const Values& values);

// The exact square root of a rational whose numerator and denominator are
// perfect squares, of any size.
std::optional<Rational> exact_root(const Rational& value);

// The values of the key that make A equal B, as LaTeX.
struct Equating {
  enum class Kind { absent, none, values };
  Kind kind = Kind::absent;
  std::vector<std::string> values;
};
Equating value_that_equates(std::string_view a, std::string_view b, const Key& key);

}  // namespace lumaro::put_in
