// Expression shapes that book mode builds and reads: flat sums and products,
// numbers and monomials from exact rationals, scaling by a rational with the
// coefficient folded in, exact readers (value, denominators, monomial form,
// polynomial form) and the canonical form used to compare two terms.
//
// Lines are compared by their plain text, so every term a move writes must come
// out exactly as the slip finder would write it (a coefficient first in its
// product, a negative number as a negation of its magnitude, a fraction as a
// quotient of two whole numbers). The builders and readers are therefore the
// slip finder's own, and the polynomial reader the small-step chains', named
// here.
// Nothing here fails loudly: a value that cannot be formed is none.
#pragma once

#include <optional>

#include "core/algebra/polynomial.hpp"
#include "core/scalar/expr.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/division.hpp"
#include "core/steps/chain.hpp"

namespace lumaro::working::shapes {

using scalar::Expr;
using Poly = algebra::polynomial::Poly;

using slips::Monomial;

using slips::has;
using slips::monomial;
using slips::negate;
using slips::num;
using slips::number;
using slips::product;
using slips::scale;
using slips::sum;
using slips::term;
using slips::terms;

using slips::canon;
using slips::flat;

using slips::denominators;
using slips::lcm;

using slips::division::without_a_zero;

// The polynomial an expression equals, read as the small-step chains read it.
using steps::poly;

}  // namespace lumaro::working::shapes
