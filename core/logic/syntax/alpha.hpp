// Alpha-equivalence: whether two formulas are the same up to the identities of
// their bound variables.
//
// The two formulas are walked together. Corresponding quantifiers must be of
// the same kind and pair their binder ids; a variable bound on the left must be
// bound by the paired quantifier on the right, and a variable free on the left
// must have the same id on the right without being bound there. Everything
// else (symbols, parameters, constants) compares by identity. Display names
// play no part. Never fails.
#pragma once

#include "core/logic/syntax/formula.hpp"

namespace lumaro::logic::syntax {

bool alpha_eq(const Formula& left, const Formula& right);

}  // namespace lumaro::logic::syntax
