// Cases of a parameter: removing the cases of a cases record that contradict
// what is known about the parameters.
//
// Knowledge is kept as a list of (polynomial, mask of allowed signs): bit 1
// for negative, 2 for zero, 4 for positive. A polynomial is normalised (the
// coefficient of its first monomial made 1, flipping the mask when it was
// negative) so that any nonzero multiple of it lands on the same entry. The
// check is local: it sees contradictions between sign conditions on one
// polynomial up to a constant factor, and on constants, nothing across
// different polynomials.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/solve/solve.hpp"
#include "core/json/json.hpp"

namespace lumaro::algebra::solve {

// The complete cases of form = 0 when it is linear in `target` with
// coefficients in the other symbols: a·x + b = 0 gives x = −b/a where a ≠ 0,
// then every x (a = 0, b = 0) and no x (a = 0, b ≠ 0), leaving out the cases
// that constant coefficients rule out.
core::Result<json::Value> linear_cases(const polynomial::Form& form, std::string_view target, bool complex,
                                       Budget& budget);

namespace restrict_cases {

using Restrictions = std::vector<std::pair<polynomial::Poly, std::uint8_t>>;

// Adds "form op 0"; false when the list has become contradictory.
core::Result<bool> add(Restrictions& list, const polynomial::Form& form, std::string_view op, Budget& budget);

}  // namespace restrict_cases

// Keeps the cases of `record` that agree with the assumptions and its
// definedness conditions; an inconsistent set of assumptions leaves no case and
// marks the record's "admissibleDomain" "empty". Only "cases" and
// "admissibleDomain" are written, and only when everything was read.
core::Result<void> restrict(json::Value& record, const std::vector<Assumption>& assumptions, Budget& budget);

}  // namespace lumaro::algebra::solve
