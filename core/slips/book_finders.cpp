/*
 * Runs the rule books' whole-line finders in a fixed order and gathers their hits in one list. The
 * first finder's result becomes the list and append moves each later result onto its end, so the
 * order of the calls is the order of the hits.
 */
#include "core/slips/book_finders.hpp"

#include "core/slips/books.hpp"
#include "core/slips/course.hpp"
#include "core/slips/prealgebra.hpp"

namespace lumaro::slips {

namespace {

void append(std::vector<Found>& into, std::vector<Found> more) {
  into.insert(into.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<Found> equation_books(const scalar::ScalarItem& start, const scalar::Expr& left, const scalar::Expr& right,
                                  std::string_view letter) {
  std::vector<Found> found = books::equation(start, left, right, letter);
  append(found, course::equation(left, right, letter));
  append(found, course::excluded(left, right, letter));
  // The fixed "eq" stands where inequality_books passes its own `op`, so both use the same
  // absolute-value finder.
  append(found, course::absolute("eq", left, right, letter));
  return found;
}

std::vector<Found> inequality_books(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                                    std::string_view letter) {
  std::vector<Found> found = prealgebra::inequality(op, left, right, letter);
  append(found, course::inequality(op, left, right, letter));
  append(found, course::absolute(op, left, right, letter));
  return found;
}

std::vector<Found> system_books(const std::vector<scalar::Related>& relations) { return course::system(relations); }

}  // namespace lumaro::slips
