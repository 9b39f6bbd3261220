#include "core/slips/book_finders.hpp"

namespace lumaro::slips {

// No rule book's finder is part of the engine yet; each appends here, in the
// order the header gives, when it is added.

std::vector<Found> equation_books(const scalar::ScalarItem& /*start*/, const scalar::Expr& /*left*/,
                                  const scalar::Expr& /*right*/, std::string_view /*letter*/) {
  return {};
}

std::vector<Found> inequality_books(std::string_view /*op*/, const scalar::Expr& /*left*/,
                                    const scalar::Expr& /*right*/, std::string_view /*letter*/) {
  return {};
}

std::vector<Found> system_books(const std::vector<scalar::Related>& /*relations*/) { return {}; }

}  // namespace lumaro::slips
