// The values this topic computes with, rebuilt from the snapshot on every use
// and never stored: what a connected-algebra group gives its shared symbols,
// what a construction adds with its parameters' current values, and the group a
// function item is read in.
//
// A group's values are its context's given values (evaluated exactly unless
// they hold a measured quantity) and then the scalar definitions among its
// members, settled in passes, at most one per member, so that definitions may
// be listed in any order. A definition that never settles (a circle of
// definitions, a symbol nobody gives a value) is simply absent: callers report
// the missing value in their own terms.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::geometry {

// Symbol or parameter id to its value, in byte order.
using GroupValues = functions::expression::Bindings;

// The "scopeRef" of a function item's payload.
app::Result<ScopeRef> function_scope(const Item& item);

app::Result<GroupValues> scope_values(const Snapshot& snapshot, const ScopeRef& scope, algebra::Budget& budget);

// The group's values with the construction's current parameter values over them.
app::Result<GroupValues> values(const Snapshot& snapshot, const Construction& construction, algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry
