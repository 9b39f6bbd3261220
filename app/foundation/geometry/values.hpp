// The values a shared algebra group knows for its symbols.
//
// A symbol is known when the group's context gives it a value or one of the
// group's member lines defines it; its value is then either one exact
// rational or an expression that is not a single exact value (the map holds
// none for it). A free symbol has no entry.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::foundation::geometry {

app::Result<std::map<std::string, std::optional<Rational>>> scope_values(const Snapshot& snapshot,
                                                                        const ScopeRef& group,
                                                                        algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry
