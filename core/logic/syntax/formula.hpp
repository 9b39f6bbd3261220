// Formulas of first-order logic over a signature.
//
// A formula is an atomic formula (a predicate applied to terms, an equality of
// two terms, truth, falsity), a negation, one of the four binary connectives
// or a quantifier. A quantifier binds the variable whose identity is its
// `binderId`: inside its body the bound variable is a Term::Variable carrying
// that id. `displayName` is what the learner wrote and serves display only;
// bound variables are told apart by identity, never by name.
//
// A formula is a tree: every sub-formula is owned by its one parent through a
// Box, terms are held by value, copies are deep. There is no structural
// equality: formulas are compared by alpha-equivalence (alpha.hpp).
//
// JSON form: tagged by "kind" ("predicate" {"symbolId", "arguments"}, "equal"
// {"left", "right"} of terms, "truth", "falsity", "not" {"body"}, "and", "or",
// "implies", "iff" {"left", "right"} of formulas, "forall", "exists"
// {"binderId", "displayName", "body"}). Every key is always written; readers
// take keys in any order and refuse a missing or unknown key, except that
// "truth" and "falsity" ignore every key beside "kind". Reading is all or
// nothing and checks form only.
//
// The premises of a proof are a map from premise identifier to formula, written
// as an object in ascending identifier order and read in any order. An optional
// formula (std::optional<Formula>) is written as null when absent.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/record.hpp"
#include "core/json/box.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::syntax {

using json::Box;

struct Formula;

namespace formula {

struct Predicate {
  std::string symbolId;
  std::vector<Term> arguments;
};
struct Equal {
  Term left;
  Term right;
};
struct Truth {};
struct Falsity {};
struct Not {
  Box<Formula> body;
};
struct And {
  Box<Formula> left;
  Box<Formula> right;
};
struct Or {
  Box<Formula> left;
  Box<Formula> right;
};
// left -> right: left is the antecedent.
struct Implies {
  Box<Formula> left;
  Box<Formula> right;
};
struct Iff {
  Box<Formula> left;
  Box<Formula> right;
};
struct Forall {
  std::string binderId;
  std::string displayName;
  Box<Formula> body;
};
struct Exists {
  std::string binderId;
  std::string displayName;
  Box<Formula> body;
};

}  // namespace formula

using FormulaBase = std::variant<formula::Predicate, formula::Equal, formula::Truth, formula::Falsity, formula::Not,
                                 formula::And, formula::Or, formula::Implies, formula::Iff, formula::Forall,
                                 formula::Exists>;

struct Formula : FormulaBase {
  using Base = FormulaBase;
  using Base::Base;

  using Predicate = formula::Predicate;
  using Equal = formula::Equal;
  using Truth = formula::Truth;
  using Falsity = formula::Falsity;
  using Not = formula::Not;
  using And = formula::And;
  using Or = formula::Or;
  using Implies = formula::Implies;
  using Iff = formula::Iff;
  using Forall = formula::Forall;
  using Exists = formula::Exists;

  Formula() = default;
  Formula(const Formula&) = default;
  Formula(Formula&&) noexcept = default;
  Formula& operator=(const Formula&) = default;
  Formula& operator=(Formula&&) noexcept = default;
  ~Formula() = default;

  // ---- substitution and term queries (substitution.cpp) ----

  // A new formula in which every term standing directly in an atomic formula
  // is replaced by its image under `f`; everything else is rebuilt around
  // them, quantifiers keeping their binder id and display name. `f` is handed
  // whole terms and decides what happens inside applications.
  Formula map_terms(const std::function<Term(const Term&)>& f) const;
  // Every variable with id `variable`, anywhere (inside applications, across
  // every quantifier, even one binding that id), replaced by a copy of
  // `replacement`. Nothing is renamed: binder ids are unique per parse, so the
  // replaced variable is never bound inside the formula it is replaced in.
  Formula substitute(std::string_view variable, const Term& replacement) const;
  // The terms standing directly in the atomic formulas, left to right;
  // function arguments stay inside their applications.
  std::vector<std::reference_wrapper<const Term>> terms() const;
  // Whether some term of terms() contains the parameter.
  bool contains_parameter(std::string_view parameter) const;

  static const json::Variant& json_variant();
};

// Premises by identifier, in ascending byte order of the identifiers.
struct Premises : std::map<std::string, Formula, std::less<>> {
  using Base = std::map<std::string, Formula, std::less<>>;
  using Base::Base;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Premises& into);
};

// Readers of the forms above from a JSON value (the value is read all or
// nothing). Writers are json::to_value / json::to_text of the records.
json::Result<Formula> read_formula(const json::Value& value);
json::Result<std::vector<Formula>> read_formulas(const json::Value& value);
json::Result<std::optional<Formula>> read_optional_formula(const json::Value& value);
json::Result<Premises> read_premises(const json::Value& value);

}  // namespace lumaro::logic::syntax
