// Normal forms: a sequence expression as an index polynomial, so that two
// formulas equal as polynomials in the ten variables give equal forms.
//
// Admitted: rational arithmetic, division by a constant, whole powers (of a
// non-constant base up to degree six), and powers of one fixed geometric base
// whose exponent is the index variable plus a nonnegative whole constant,
// q^(m + s) = q^s * x_9. Anything else is refused with a stable code and
// message; the callers decide whether that ends their check or sends it along
// another route. No term is evaluated at any particular index.
#pragma once

#include <optional>
#include <vector>

#include "core/sequences/expr.hpp"
#include "core/sequences/poly.hpp"

namespace lumaro::sequences::checking {

// `index` is put for every index node; a previous node with offset k stands
// for earlier[length - k]; `base` is the one geometric base admitted (none:
// no power with a variable exponent is admitted). One visit per node.
core::Result<Poly> normalize(const Expr& expression, const Values& parameters, const Poly& index,
                             const std::vector<Poly>& earlier, const std::optional<Rational>& base, Work& work);

}  // namespace lumaro::sequences::checking
