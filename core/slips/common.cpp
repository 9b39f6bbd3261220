/*
 * Builds one hit and appends it to the caller's list, copying both expressions into its parts
 * before moving them.
 */
#include "core/slips/common.hpp"

#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips {

void push(Slip slip, scalar::Expr wrong, scalar::Expr right, Named values, const scalar::Expr& place,
          std::vector<Local>& out) {
  Parts parts{{wrong}, {right}};
  out.push_back(Local{std::move(wrong), std::move(right), std::move(parts), with_place(std::move(values), place), slip});
}

}  // namespace lumaro::slips
