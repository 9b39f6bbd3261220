// The numerical root search of a declared function: inputs x inside one finite
// window where f(x) = level, found by a scan of 1,024 equal cells and bisection
// of the cells where f(x) - level changes sign and f stays bounded.
//
// It is honest about being approximate and incomplete: the answer lists
// candidates (inputs whose difference is within 10^-9 of zero), never claims
// completeness, and says "partial" when its budget (8,192 evaluations,
// 1,048,576 node visits, 64 candidates) stopped it before the end of the scan.
// A cell whose body has no enclosure (a pole, a jump) is never bisected, so a
// sign change across a pole is not reported as a root.
//
// The answer is a JSON value: "algorithm", "candidates" ([{"input",
// "residual"}] in ascending input), "complete" (false), "diagnostic",
// "evaluations", "inputTolerance", "kind" ("numericalCandidates"),
// "nodeVisits", "partial", "residualTolerance" and "window".
#pragma once

#include <cstdint>
#include <optional>

#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/functions/numerical.hpp"
#include "core/json/json.hpp"

namespace lumaro::functions::search {

using expression::Expr;
using expression::numerical::Inputs;

inline constexpr std::size_t kScanCells = 1'024;
inline constexpr int kMaxBisections = 48;
inline constexpr std::size_t kMaxCandidates = 64;
inline constexpr std::uint64_t kMaxEvaluations = 8'192;
inline constexpr std::uint64_t kVisitBudget = 1'048'576;
inline constexpr double kResidualTolerance = 1e-9;
inline constexpr double kInputTolerance = 1e-10;
inline constexpr double kSameCandidate = 1e-7;
inline constexpr double kWindowReach = 1e12;

// Fails for a window that is not a valid domain, not one interval with finite
// ends ("window_required"), or whose ends are not increasing within +-10^12;
// for a window end, the level or a parameter with no numerical value (no
// symbol may stand in them); and for a cancelled or spent budget. Parameters
// are evaluated once each, in ascending name order.
core::Result<json::Value> search_roots(const FunctionSpec& function, const expression::Bindings& parameters,
                                       const Expr& level, const domain::RealDomain& window, algebra::Budget& budget);

// The difference f(x) - level at one input, or nothing where f is undefined
// (outside its declared domain, or where numerical evaluation fails). Every
// call counts one evaluation; "search_limit" once the evaluations or node
// visits are spent.
core::Result<std::optional<double>> at(const FunctionSpec& function, Inputs& inputs, std::uint64_t& visits,
                                       std::uint64_t& evaluations, algebra::Budget& budget, double x, double level);

}  // namespace lumaro::functions::search
