// The exact value of a declared function f(argument) = body on `domain` at an
// input.
//
// The input is evaluated first with the parameter values, so its own failure
// is reported before any domain test; a value outside the declared domain is
// refused ("outside_domain"), one whose membership cannot be settled exactly is
// refused as unavailable, and otherwise the body is evaluated with the
// argument bound to the input's value in a private copy of the parameters. The
// caller's parameters are never changed, and the codomain is not consulted.
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/functions/expression.hpp"

namespace lumaro::functions {

core::Result<expression::Expr> declared_value(std::string_view argument, const expression::Expr& body,
                                              const domain::RealDomain& domain, const expression::Expr& input,
                                              const expression::Bindings& parameters, algebra::Budget& budget);

}  // namespace lumaro::functions
