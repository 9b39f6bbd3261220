/*
 * Chains evaluation of the input, the domain test and evaluation of the body on one shared budget,
 * stopping at the first failure.
 */
#include "core/functions/declared_value.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/functions/evaluate.hpp"

namespace lumaro::functions {

core::Result<expression::Expr> declared_value(std::string_view argument, const expression::Expr& body,
                                              const domain::RealDomain& domain, const expression::Expr& input,
                                              const expression::Bindings& parameters, algebra::Budget& budget) {
  expression::Expr x = LUMARO_TRY(expression::evaluate(input, parameters, budget));
  const std::optional<bool> inside = LUMARO_TRY(domain.contains(x, budget));
  // An empty answer means undecided, so it must be handled before the value is read below.
  if (!inside)
    return std::unexpected(
        MathError{"membership_unavailable", "Exact domain membership is unresolved for this input."});
  if (!*inside) return std::unexpected(MathError{"outside_domain", "This input is outside the declared domain."});
  expression::Bindings bound = parameters;
  // Replaces a parameter that has the argument's name, where a plain insert would keep the old
  // value.
  bound.insert_or_assign(std::string(argument), std::move(x));
  return expression::evaluate(body, bound, budget);
}

}  // namespace lumaro::functions
