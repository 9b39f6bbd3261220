// Where the candidate search hands whole lines to the rule books' finders.
//
// The books' node rules join the place walk through rule_books.hpp; their
// whole-line finders join the candidate search here, each appending its hits
// to the list in the order given below. This is the one point where the
// search calls them: a finder joins the search by being called from here.
#pragma once

#include <string_view>
#include <vector>

#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

// On an equation `start` (left = right): the basic book's equation finder, then
// the later course's quadratic-formula, excluded-value and absolute-value
// ("eq") finders.
std::vector<Found> equation_books(const scalar::ScalarItem& start, const scalar::Expr& left,
                                  const scalar::Expr& right, std::string_view letter);
// On an inequality left `op` right: the pre-algebra inequality finder, then the
// later course's quadratic-inequality and absolute-value finders.
std::vector<Found> inequality_books(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                                    std::string_view letter);
// On relations joined by "and": the later course's system finder.
std::vector<Found> system_books(const std::vector<scalar::Related>& relations);

}  // namespace lumaro::slips
