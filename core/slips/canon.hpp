// Canonical comparison of written lines.
//
// Two lines are alike when they differ only in how sums and products were
// grouped and in where a minus sign stands on a product or a quotient. Nothing
// else is forgiven: x+1 and 1+x, 2·3 and 6, x+x and 2x all differ, and so do
// the number -3 held in one rational node and the negation of 3. Relation
// operators, joiners and the names of a defined function are not compared.
#pragma once

#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::slips {

// Sums inside sums and products inside products spliced, bottom-up; insides of
// roots, bars, trigonometric and other opaque kinds are kept as written.
scalar::Expr flat(const scalar::Expr& e);
// An expression's value or both sides of a relation flattened; a definition or
// a joined line comes back unchanged.
scalar::ScalarItem flat_item(const scalar::ScalarItem& item);
// flat, with double negations gone and the minus of a product or a quotient
// moved in front of the whole (never out of a denominator or a power's base).
scalar::Expr canon(const scalar::Expr& e);
// Whether two lines are the same up to canonical form, side by side in place.
bool alike(const scalar::ScalarItem& a, const scalar::ScalarItem& b);

}  // namespace lumaro::slips
