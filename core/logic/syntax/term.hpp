// The first-order vocabulary: declared symbols (a signature is an ordered list
// of them) and the object terms built from them.
//
// A symbol has an identity (`id`), by which terms and formulas refer to it, and
// a name, by which the learner writes it. A term is a variable (bound by the
// enclosing quantifier whose binder id it carries, or a declared free variable
// by the symbol's id), a proof parameter, a constant, or a function applied to
// argument terms. Terms are plain trees: copies are deep and nothing is shared.
//
// JSON forms: a symbol is {"id", "name", "role", "arity"}; a term is tagged by
// "kind" ("variable" {"id"}, "parameter" {"id"}, "constant" {"symbolId"},
// "apply" {"symbolId", "arguments"}). Every key is always written (an empty
// argument list as []). Readers take keys in any order and are strict: a
// missing key, an unknown key, another letter case of a kind or a role, an
// arity that is not a non-negative integer (1.5, -1, "1") all refuse the whole
// record. Reading checks form only; what is admissible is validation's
// (validate.hpp). The records and readers set no bound on size or depth beyond
// the JSON reader's nesting limit.
//
// Equality of terms is exact: same kind, identities byte for byte, arguments
// pairwise in order, with no lookup and no normalisation. A variable and a
// parameter of the same identity differ. Symbols and signatures have none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/record.hpp"

namespace lumaro::logic::syntax {

enum class Role : std::uint8_t { Predicate, Constant, Function, FreeVariable };

// "predicate", "constant", "function", "freeVariable".
std::span<const std::string_view> json_names(Role);

struct Symbol {
  std::string id;
  std::string name;
  Role role = Role::Predicate;
  std::size_t arity = 0;

  static const json::Record& json_record();
};

using Signature = std::vector<Symbol>;

struct Term;

namespace term {

struct Variable {
  std::string id;
  bool operator==(const Variable&) const;
};
struct Parameter {
  std::string id;
  bool operator==(const Parameter&) const;
};
struct Constant {
  std::string symbolId;
  bool operator==(const Constant&) const;
};
struct Apply {
  std::string symbolId;
  std::vector<Term> arguments;
  bool operator==(const Apply&) const;
};

}  // namespace term

using TermBase = std::variant<term::Variable, term::Parameter, term::Constant, term::Apply>;

struct Term : TermBase {
  using Base = TermBase;
  using Base::Base;

  using Variable = term::Variable;
  using Parameter = term::Parameter;
  using Constant = term::Constant;
  using Apply = term::Apply;

  Term() = default;
  Term(const Term&) = default;
  Term(Term&&) noexcept = default;
  Term& operator=(const Term&) = default;
  Term& operator=(Term&&) noexcept = default;
  ~Term() = default;

  static Term variable(std::string id) { return Term(Variable{std::move(id)}); }
  static Term parameter(std::string id) { return Term(Parameter{std::move(id)}); }
  static Term constant(std::string symbol) { return Term(Constant{std::move(symbol)}); }
  static Term apply(std::string symbol, std::vector<Term> arguments) {
    return Term(Apply{std::move(symbol), std::move(arguments)});
  }

  friend bool operator==(const Term& a, const Term& b);

  // A copy in which every variable with id `variable`, inside applications
  // too, is a copy of `replacement`; other variables, parameters and constants
  // are copied unchanged (substitution.cpp).
  Term substitute(std::string_view variable, const Term& replacement) const;
  // Whether this is the parameter `parameter` or an application one of whose
  // arguments contains it.
  bool contains_parameter(std::string_view parameter) const;

  static const json::Variant& json_variant();
};

// Readers and writers of the forms above, for callers that hold a value or the
// stored text. A signature is written in list order and read in array order.
json::Result<Signature> read_signature(const json::Value& value);
json::Result<Symbol> read_symbol(const json::Value& value);
json::Result<Term> read_term(const json::Value& value);
json::Result<std::vector<Term>> read_terms(const json::Value& value);
json::Result<Signature> read_signature_text(std::string_view text);
json::Value signature_value(std::span<const Symbol> signature);
std::string signature_text(std::span<const Symbol> signature);

}  // namespace lumaro::logic::syntax
