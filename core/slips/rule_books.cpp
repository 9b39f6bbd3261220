#include "core/slips/rule_books.hpp"

namespace lumaro::slips {

// No rule book is part of the engine yet; each appends here, in the order
// basic, pre-algebra, later course, when it is added.
void rule_books(const scalar::Expr& /*place*/, std::string_view /*letter*/, const notation::Notation& /*notation*/,
                std::vector<Local>& /*out*/) {}

}  // namespace lumaro::slips
