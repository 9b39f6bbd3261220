// Declared functions: f(x) = body, a named real function of one input with a
// declared domain and codomain, as the learner writes it.
//
// The record is a plain value; nothing is checked when it is built or read.
// `validate` is the caller's separate step for a record from outside: a name
// that is an ASCII identifier of at most 32 bytes and not one of the notation's
// own words, a bound input, a body within 1,024 nodes whose piecewise cases use
// the input bound where they stand and have pairwise disjoint interval
// domains, and valid domain and codomain. The codomain is only kept and
// checked here; the function analysis compares the range with it.
//
// JSON form: {"kind","name","argument","body","domain","codomain"}, every key
// written; the reader needs all six, skips others, and leaves the content of
// the three texts to `validate`.
#pragma once

#include <string>

#include "core/budget/budget.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/expression.hpp"
#include "core/json/record.hpp"

namespace lumaro::functions {

inline constexpr std::size_t kBodyNodes = 1'024;
inline constexpr std::size_t kMaxNameBytes = 32;

struct FunctionSpec {
  using Expr = expression::Expr;
  using RealDomain = functions::domain::RealDomain;

  std::string kind = "functionSpec";
  // As shown: f, g2.
  std::string name;
  // The identifier the body's symbols use for the input; it may carry a
  // prefix up to its last ":", which is never shown.
  std::string argument;
  Expr body;
  RealDomain domain;
  RealDomain codomain;

  bool operator==(const FunctionSpec&) const;

  // The first fault, in this order: kind, name, reserved name, empty argument
  // ("invalid_function"); the body's limits; its piecewise cases; the domain,
  // then the codomain.
  core::Result<void> validate(algebra::Budget& budget) const;

  // This function applied to `input`: an applied node that binds the argument
  // in a copy of the body, defined where the input lies in the domain. The
  // name and the codomain are not carried.
  Expr applied(Expr input) const;

  // The exact value at `input`: the input evaluated with the parameter values,
  // refused outside the domain ("outside_domain") or where membership is
  // unsettled, then the body with the argument bound to that value.
  core::Result<Expr> value(const Expr& input, const expression::Bindings& parameters,
                           algebra::Budget& budget) const;

  // The declaration's LaTeX, "f(x) = ...", with the conditions of the body's
  // restrictions (outside applications and piecewise cases) pulled out into a
  // where-clause, each listed once.
  std::string notation() const;

  static const json::Record& json_record();
};

// Whether `name` is one of the words the notation keeps for itself (the
// constants and the function names), byte for byte.
bool is_reserved_name(std::string_view name);

}  // namespace lumaro::functions
