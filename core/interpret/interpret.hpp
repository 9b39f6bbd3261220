// Reading one line of learner notation: the one entry through which the
// system turns a typed or recognised line into a scalar item.
//
// Around the expression grammar the interpreter knows four whole-line shapes:
// an approximate value after ≈ (checked against the exact value, then
// dropped), a set in set-builder form (S = {x ∈ ℝ | x > 2} reads x > 2), a
// trailing integer parameter (", k ∈ ℤ" is dropped) and a function definition
// f(x) = …. Otherwise the line is an expression, a relation, or relations
// joined by one kind of ∧ or ∨. Every symbol the item mentions is listed (at
// most 16), sorted by identifier, with its role.
//
// Identifiers are the caller's prefix, ":" and the letter ("s:x"); an opaque
// trigonometric call is "trig:…". Conditions are the LaTeX non-zero
// conditions of divisors and of bases of negative powers, in reading order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::algebra {
class Budget;
}

namespace lumaro::scalar {

struct Interpretation {
  std::vector<Symbol> symbols;
  std::vector<std::string> conditions;
  ScalarItem item;
};

// With a budget, a raised cancel flag stops the expansion of a long ellipsis
// ("canceled"); the reading is otherwise bounded by its own limits.
core::Result<Interpretation> interpret(std::string_view line, std::string_view prefix,
                                       algebra::Budget* budget = nullptr);

}  // namespace lumaro::scalar
