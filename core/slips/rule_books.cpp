#include "core/slips/rule_books.hpp"

#include "core/slips/books.hpp"
#include "core/slips/course.hpp"
#include "core/slips/prealgebra.hpp"

namespace lumaro::slips {

// The books run in the order basic, pre-algebra, later course.
void rule_books(const scalar::Expr& place, std::string_view letter, const notation::Notation& notation,
                std::vector<Local>& out, const std::shared_ptr<const core::MonotonicClock>& clock) {
  books::here(place, letter, notation, out);
  prealgebra::here(place, notation, out);
  course::here(place, letter, out, clock);
}

}  // namespace lumaro::slips
