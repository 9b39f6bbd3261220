// Number expressions built the way the slip finder writes them: a rational
// node never holds a negative value or a fraction; a fraction is a quotient of
// two whole numbers and a negative value a negation around one of those.
#pragma once

#include <cstdint>

#include "core/rational.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::slips {

// n/1.
Rational rat(std::int64_t n);
// 5 -> 5; 3/4 -> 3 ÷ 4; -3/4 -> -(3 ÷ 4).
scalar::Expr num(const Rational& r);

}  // namespace lumaro::slips
