// The final definition of a real-function item, rebuilt from the snapshot on
// every use: its body expanded through its group's function definitions and,
// for a function measured from a construction, replaced by the exact symbolic
// coordinate or distance it measures, with the construction's driving
// parameter standing as the function's argument.
//
// A measured point may stand on the graph of another function, which is then
// resolved in turn on the same path; the path refuses an item met again or a
// 65th nested resolution. Each resolution counts one definition-expansion node
// of the budget.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/geometry/values.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/geometry/rules.hpp"

namespace lumaro::foundation::geometry {

inline constexpr std::size_t kMaxNestedResolutions = 64;

struct ResolvedFunction {
  functions::FunctionSpec specification;  // its body final
  GroupValues environment;                // the values the body is read with
};

// Function item id to its specification, the environment already substituted.
using FunctionTable = lumaro::geometry::Functions;

// The version ids of the function items being resolved, outermost first.
using ResolutionPath = std::vector<std::string>;

// The exact symbolic "x" or "y" of a point of the construction, and the
// distance between two of its points, sqrt((x1 − x2)² + (y1 − y2)²).
app::Result<Expr> coordinate(std::span<const lumaro::geometry::Object> objects, const ItemRef& object,
                             std::string_view selector, const FunctionTable& table, algebra::Budget& budget);
app::Result<Expr> distance(std::span<const lumaro::geometry::Object> objects, const ItemRef& first,
                           const ItemRef& second, const FunctionTable& table, algebra::Budget& budget);

app::Result<ResolvedFunction> resolved_function(const Snapshot& snapshot, const Item& item, algebra::Budget& budget);

// `path` is as it was given when this returns.
app::Result<ResolvedFunction> resolved_function_path(const Snapshot& snapshot, const Item& item,
                                                     algebra::Budget& budget, ResolutionPath& path);

// The functions on whose graphs the measured points (and what they are built
// from) stand.
app::Result<FunctionTable> measurement_functions(const Snapshot& snapshot, const Construction& construction,
                                                 const Measurement& measurement, algebra::Budget& budget,
                                                 ResolutionPath& path);

// The functions the construction's members stand on, for evaluating it. For a
// construction the document lists, only the function versions it lists; a
// function that cannot be resolved is left out, unless the work was cancelled
// or ran out of its limits.
app::Result<FunctionTable> functions_for(const Snapshot& snapshot, const Construction& construction,
                                         algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry
