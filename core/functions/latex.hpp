// The LaTeX of function expressions, for display.
//
// The writer is plain: it neither simplifies nor reorders, and it adds
// parentheses only around a Negate or Add node standing as a factor of a
// product or as the base of a power (a negation always encloses its operand).
// Identifiers (symbols, function names, bindings, case arguments) show only
// their part after the last ":". Domains inside the tree are written by
// RealDomain::latex, which in turn writes its ends and points with this writer.
// It never fails, and recurses without a limit: trees are validated before
// they are shown.
#pragma once

#include <string>
#include <string_view>

#include "core/functions/expression.hpp"

namespace lumaro::functions::expression {

std::string latex(const Expr& expression);

// The part of an identifier after its last ":" (all of it without one).
std::string_view short_name(std::string_view identifier);

}  // namespace lumaro::functions::expression
