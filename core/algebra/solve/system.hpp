// Linear systems solved exactly by Gauss–Jordan elimination, showing the work.
//
// Each equation enters as the polynomial form of left − right, each unknown as
// a symbol id (columns in the given order). The augmented matrix is reduced
// over the rationals, every row operation is recorded, and the answer is
// either the empty set with the first contradictory row, or an affine set
// (a particular solution plus a span with named parameters) that has been
// substituted back into every original equation before it is reported.
#pragma once

#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/algebra/form.hpp"
#include "core/json/json.hpp"

namespace lumaro::algebra::solve {

inline constexpr std::size_t kMaxSystemSize = 8;

core::Result<json::Value> system(const std::vector<polynomial::Form>& equations,
                                 const std::vector<std::string>& unknowns, bool complex, Budget& budget);

}  // namespace lumaro::algebra::solve
