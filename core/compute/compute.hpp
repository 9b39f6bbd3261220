// Scalar item computation: computing an interpreted item in one target symbol.
//
// compute_with_budget brings the item to polynomial form in the target (for
// an equation, left minus right), hands that polynomial to the quadratic
// workbench, and reports the workbench result, the results of both sides of an
// equation, the value at an evaluation argument and the exact solutions, each
// solution of an equation checked by exact substitution into both sides.
//
// The quadratic workbench writes its forms and identity checks in the letter x;
// an item computed in another target shows them in that target's name.
//
// Work: everything, the workbench included, is charged to the caller's
// counter, which keeps every charge made also when the computation is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/polynomial.hpp"
#include "core/compute/result.hpp"

namespace lumaro::scalar {

// Computes `item` in `target` with the other symbols at their `given` values.
// Refuses joined items and relations other than "eq" ("relation_unavailable"),
// items of degree above two ("degree_unavailable"), a rational solution at
// which the two sides disagree ("check_failed"), a spent counter
// ("computation_limit"), and passes on the refusals of the polynomial form,
// the workbench and exact arithmetic unchanged.
core::Result<ScalarResult> compute_with_budget(const ScalarItem& item, std::string_view target,
                                               const GivenValues& given, Domain domain,
                                               const std::optional<Rational>& argument, Budget& budget);

// `latex` with every variable x written as `name`. Only x standing alone as a
// letter is a variable: the letters of a command (\times, \exp, \max) and
// the words inside \text{…}, \mathrm{…} and \operatorname{…} are kept.
std::string with_target_letter(std::string_view latex, std::string_view name);

}  // namespace lumaro::scalar
