// Truth in a finite interpretation.
//
// eval gives a formula's truth value and term the object a term denotes, for
// an interpretation that passed validate_model and a formula valid over the
// same signature with no proof parameter in scope. The assignment maps binder
// ids to objects while a quantifier runs through its body (an inner binding
// of the same id hides the outer one only inside its body, and is undone
// afterwards); a bound variable takes precedence over a free-variable
// denotation of the same id. And, or and implies short-circuit left to right;
// iff evaluates both sides.
//
// Each formula node and term node visited charges the budget once, and a
// quantifier once more per object it tries, so a cancelled or overlong
// evaluation stops at the next node. A failure travels up unchanged; after it
// the assignment is left as it was at the failure and should be dropped.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "core/logic/budget.hpp"
#include "core/logic/error.hpp"
#include "core/logic/model/interpretation.hpp"
#include "core/logic/syntax/formula.hpp"

namespace lumaro::logic::model {

using Assignment = std::map<std::string, std::size_t, std::less<>>;

Result<bool> eval(const syntax::Formula& formula, const Interpretation& model, Assignment& assignment, Budget& budget);
Result<std::size_t> term(const syntax::Term& term, const Interpretation& model, const Assignment& assignment,
                         Budget& budget);

}  // namespace lumaro::logic::model
