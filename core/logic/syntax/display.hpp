// Formulas written back as text in the one display notation, with clean bound
// names.
//
// Every connective and negation writes its own parentheses and a quantifier
// puts its body in parentheses too: (P(c) ∧ ¬(Q)), ∀x ((P(x) → Q)). A
// quantifier standing as the left operand of a connective is parenthesised
// once more, ((∀x (P(x))) ∧ Q), since a quantifier's body runs as far right as
// it can when the text is read again. So the printed text always reads back
// as an alpha-equivalent formula (within the limits of the language). The signs
// are ⊤ ⊥ ¬ ∧ ∨ → ↔ ∀ ∃ whatever notation the learner used. Symbols print by
// name (looked up by id), parameters by their display name, and a bound
// variable by the name chosen for its quantifier: the quantifier's display
// name, or that name followed by "_1", "_2" ... when it is a symbol's name, a
// parameter's name or the name printed for an enclosing quantifier. Sibling
// quantifiers do not see each other, so both halves of (∀x P(x)) ∧ (∃x P(x))
// print "x". An id that names nothing prints as itself. Never fails.
#pragma once

#include <map>
#include <span>
#include <string>

#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::syntax {

// Parameter display names by parameter id.
using ParameterDisplay = std::map<std::string, std::string, std::less<>>;

std::string display(const Formula& formula, std::span<const Symbol> signature, const ParameterDisplay& parameters);
// A term alone, outside any quantifier.
std::string display(const Term& term, std::span<const Symbol> signature, const ParameterDisplay& parameters);

}  // namespace lumaro::logic::syntax
