// What the kernel makes of one statement authored in a group of shared
// symbols: a plain expression, a relation, a function definition f(x) = body,
// or a scalar definition a := value.
//
// The argument of a function definition lives in a namespace of its own (the
// bound prefix given when the statement was read), so it never equals a
// shared scalar with the same letter.
//
// JSON form: one object tagged by "kind" ("expression", "relation",
// "functionDefinition", "scalarDefinition") with the kind's fields beside it;
// the text shows the keys sorted, as for every scalar record. Reading takes the
// keys in any order, skips unknown keys and refuses a missing "kind", an
// unknown kind or a missing field (and a repeated key when read from text with
// duplicates refused).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/failures/math_error.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra {

namespace meaning {

struct Expression {
  scalar::Expr value;
};
struct Relation {
  std::string operator_;  // "operator" in JSON
  scalar::Expr left;
  scalar::Expr right;
};
struct FunctionDefinition {
  std::string function;
  std::string argument;
  scalar::Expr body;
};
struct ScalarDefinition {
  std::string symbol;
  scalar::Expr value;
};

}  // namespace meaning

using MeaningBase =
    std::variant<meaning::Expression, meaning::Relation, meaning::FunctionDefinition, meaning::ScalarDefinition>;

struct Meaning : MeaningBase {
  using Base = MeaningBase;
  using Base::Base;

  using Expression = meaning::Expression;
  using Relation = meaning::Relation;
  using FunctionDefinition = meaning::FunctionDefinition;
  using ScalarDefinition = meaning::ScalarDefinition;

  // value; left then right; body; value.
  std::vector<std::reference_wrapper<const scalar::Expr>> expressions() const;
  // Identifier -> "scalar", "function", "boundArgument" or "conflict" (met in
  // two different roles).
  std::map<std::string, std::string> roles() const;
  // A copy with symbol ids, called functions and the definition's own
  // identifiers mapped through `names`.
  Meaning remap(const std::map<std::string, std::string>& names) const;

  // The identifiers the meaning depends on: the symbols of its expressions,
  // without a function definition's own argument.
  std::set<std::string> free_symbols() const;
  // The meaning as LaTeX in the content notation.
  std::string latex() const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Meaning& into);
  static const json::Variant& json_alternatives();
};


}  // namespace lumaro::algebra
