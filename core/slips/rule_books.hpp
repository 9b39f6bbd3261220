// Where the place walk hands each place to the rule books.
//
// The node rules of the basic book (slips::books::here), the pre-algebra book
// (slips::prealgebra::here) and the later-course book (slips::course::here)
// run at every place after the walk's own seven rules and before the division
// and trigonometry rules, each appending its hits to the same list in this
// order. This is the one point where the walk calls them: a book joins the
// walk by being called from here.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/support/clock.hpp"
#include "core/notation/notation.hpp"
#include "core/scalar/expr.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

void rule_books(const scalar::Expr& place, std::string_view letter, const notation::Notation& notation,
                std::vector<Local>& out,
                const std::shared_ptr<const core::MonotonicClock>& clock = core::steady_clock());

}  // namespace lumaro::slips
