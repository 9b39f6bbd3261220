// The review of functions-and-geometry edits. Only the call renaming that the
// copies of a branch share with it lives here so far.
#pragma once

#include "app/foundation/geometry/records.hpp"

namespace lumaro::foundation::geometry::review {

// Gives every function call whose name `names` sends to a symbol expression
// that symbol's id as its new name, through the children held under "value",
// "left", "right", "base", "argument", "exponent", "input" and "body" (the
// cases of a piecewise expression are not visited). It cannot fail.
void map_calls(Expr& expression, const functions::expression::Bindings& names);

}  // namespace lumaro::foundation::geometry::review
