// The candidate search: from the line a learner started from, every wrong line
// a known slip would make of it.
//
// The search never sees the learner's line. It runs the node rules at every
// place and the whole-line rules on each member, its own equation finders
// ("moved-keeps-sign", "one-member", "proportion-in-line", "root-lost"), the
// whole-line finders of the rule books, of the coordinate plane and of
// trigonometric equations, and the periodic-solution slips, by the form of the
// line:
//   expression        place walk and whole-line rules
//   equation          each member, then the equation finders, the books'
//                     finders, plane, trigonometry and periodic solutions
//   inequality        the books' inequality finders only
//   "and" line        the books' system finder, then point and crossing
//   "or" line         periodic solutions only
//   anything else     nothing
// A wrong line equal to the start line is dropped. The result is sorted by
// slip kind (stably: within a kind in the order made), at most six of each kind
// from "term-not-multiplied" on, at most 48 in all. The callers compare each
// wrong line with the learner's line and report the first they accept.
//
// Pure; never fails. The periodic-solution step runs under a default budget of
// its own (two seconds); nothing else is bounded by time.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/notation/notation.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/kinds.hpp"

namespace lumaro::slips {

inline constexpr std::size_t kCandidatesPerKind = 6;
inline constexpr std::size_t kCandidatesInAll = 48;
// The first kind whose candidates are capped per kind ("term-not-multiplied").
inline constexpr Slip kFirstCappedKind = Slip::term_not_multiplied;

// Every candidate of the start line, in the order above. `letter` is the full
// symbol id of the unknown, or empty.
std::vector<Candidate> candidates_in(const scalar::ScalarItem& start, std::string_view letter,
                                     const notation::Notation& notation);

}  // namespace lumaro::slips
