// The per-statement steps of a connected operation: each statement's
// polynomial form, each assumption as a form with its operator, and the test
// for order relations, plus the resolved statement of each requested member.
// A list step answers the results in order or the first entry's failure.
#pragma once

#include <vector>

#include "app/foundation/connected/operations/resolver.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/meaning.hpp"
#include "core/algebra/solve/solve.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::connected::operations {

// The form of what a statement says: a relation's left minus right, an
// expression, a function's body or a definition's value.
scalar::Expr statement_expr(const algebra::Meaning& statement);

// One form per statement, each required to keep every condition of `conditions`.
app::Result<std::vector<algebra::polynomial::Form>> statement_forms(
    const std::vector<algebra::Meaning>& statements, algebra::Budget& budget,
    const std::vector<algebra::polynomial::Poly>& conditions);

// One (form of left − right, operator) per assumption; each must be a relation.
app::Result<std::vector<algebra::solve::Assumption>> assumption_forms(const std::vector<algebra::Meaning>& assumptions,
                                                                       algebra::Budget& budget);

// Whether either list holds an order relation ("lt", "le", "gt", "ge").
bool order_relations(const std::vector<algebra::Meaning>& first, const std::vector<algebra::Meaning>& second);

// The resolved statement of each member, in order.
app::Result<std::vector<algebra::Meaning>> member_meanings(const std::vector<ItemRef>& members, Resolver& resolver);

}  // namespace lumaro::foundation::connected::operations
