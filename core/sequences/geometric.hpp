// Two questions about a whole sequence, answered by an argument where one
// exists rather than by listing terms: is it a geometric progression the
// engine can certify (`geometric`, with its first term and ratio), and does
// every term of its domain have an exact value (`totality`)?
#pragma once

#include <vector>

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"
#include "core/sequences/evaluation.hpp"
#include "core/sequences/specification.hpp"

namespace lumaro::sequences::checking {

// The term at first + m is initial * ratio^m for every m >= 0.
struct GeometricForm {
  Rational initial;
  Rational ratio;
};

// Appends the candidate ratios of an expression: the value of the base of
// every power whose exponent is not constant, in pre-order. Never fails;
// what cannot be decided is skipped.
void geometric_bases(const Expr& expression, const Values& parameters, Work& work, std::vector<Rational>& bases);

// Recognises an explicit rule that normalises to A * q^m (or a constant, for
// q = 1) and a first-order recurrence whose rule is a constant multiple of
// the previous term. The sequence record must be valid.
core::Result<GeometricForm> geometric(const Specification& specification, const Values& parameters, Work& work);

// {"detail", "index"?, "outcome"}: established, refuted (an undefined term)
// or unavailable. Never fails; all work counts against `budget`.
json::Value totality(const Specification& specification, const Values& parameters, algebra::Budget& budget);

}  // namespace lumaro::sequences::checking
