// What one interpreted line states, and the symbols it names.
//
// A ScalarItem is a bare expression, one relation, a function definition
// f(x) = body, or several relations joined by one joiner ("and" or "or").
// Relation operators are "eq", "ne", "lt", "le", "gt", "ge". Items are plain
// values: copying one copies every tree it holds.
//
// JSON form: items are tagged by "kind" ("expression", "relation",
// "functionDefinition", "joined"); Related and Symbol are plain objects. As with
// expressions, the text is the value form's text with the keys sorted (a
// relation item: "kind", "left", "operator", "right"). Readers take the keys in
// any order, skip keys they do not know and require every field; they check
// JSON types only, not the texts of operators, joiners, ids or roles. A Symbol
// (or a list of them) read from text refuses a key given twice.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::scalar {

// One relation between two expressions, as held by a joined item.
struct Related {
  std::string operator_;  // "operator" in JSON
  Expr left;
  Expr right;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Related& into);
  static const json::Record& json_members();
};

namespace item {

struct Expression {
  Expr value;
};
struct Relation {
  std::string operator_;  // "operator" in JSON
  Expr left;
  Expr right;
};
// f(x) = body: `function` and `argument` are symbol identifiers.
struct FunctionDefinition {
  std::string function;
  std::string argument;
  Expr body;
};
struct Joined {
  std::string joiner;  // "and" or "or"
  std::vector<Related> relations;
};

}  // namespace item

using ScalarItemBase = std::variant<item::Expression, item::Relation, item::FunctionDefinition, item::Joined>;

struct ScalarItem : ScalarItemBase {
  using Base = ScalarItemBase;
  using Base::Base;

  using Expression = item::Expression;
  using Relation = item::Relation;
  using FunctionDefinition = item::FunctionDefinition;
  using Joined = item::Joined;

  // The expressions the item holds, in order: an expression's value; a
  // relation's left and right; a definition's body; for each joined relation its
  // left, then its right. Valid while the item is unchanged.
  std::vector<std::reference_wrapper<const Expr>> expressions() const;

  // The whole item as LaTeX in the content notation.
  std::string latex() const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, ScalarItem& into);
  static const json::Variant& json_alternatives();
};

// One symbol of an interpreted line. `role` is "scalar", "function" (named by a
// function definition) or "boundArgument" (that definition's argument).
struct Symbol {
  std::string id;
  std::string name;  // scalar::name(id)
  std::string role;

  static const json::Record& json_record();
};

// The identifier of a letter read under a prefix: "s" and 'x' give "s:x".
std::string sym(std::string_view prefix, char32_t letter);

// The part of an identifier after its last ":", or the whole identifier.
std::string name(std::string_view id);

}  // namespace lumaro::scalar
