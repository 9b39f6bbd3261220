// The operation "find_slip": which named slip turns the line a working step
// starts from into the line the learner wrote.
//
// The slip finder proposes candidates, each a wrong line one slip makes of the
// previous line; this module orders them, confirms one against the learner's
// line and writes the answer into the operation result:
//   "claim"   "A named slip that gives the recorded line"
//   "method"  "slipRewrite"
//   "outcome" "established"
//   "result"  {"kind", "right", "values"} of the first confirmed slip, or null
// "right" is the line the learner should have written, when it is a correct,
// non-trivial step from the previous line, else null.
//
// Three roads, tried in this order:
// - a drawn curve ("curva" and its points) against the item's parabola
//   (curve_slip);
// - a learner's line that calculates as a scalar result: candidates ordered
//   by the polynomial coefficients of their sides (same as the learner's
//   first), plane slips next, and confirmed by comparing calculated results
//   (find_slip);
// - any other line (a point, an inequality, a joined line): the point-on-graph
//   slips first, then candidates confirmed by comparing solution sets
//   (find_slip_by_forms).
//
// Nothing stored changes. Each calculation and comparison runs under a fresh
// work counter or a fresh default algebra budget of its own, never under the
// run's counter; a run that the page cancels reaches them through the
// counters the runner hands out and through `cancelled`, and then fails with
// "canceled" instead of answering that no slip was found.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/scalar/budget.hpp"
#include "core/scalar/item.hpp"
#include "core/compute/result.hpp"

namespace lumaro::foundation::operations {

// What the slip search uses of the rest of the scalar operations: calculating
// an item version in its context (the edit pipeline's calculate_with_budget)
// and whether two calculated lines mean the same (the concluded-line check's
// same_meaning: premise result, conclusion result, premise is an equation,
// conclusion is an equation, work counter).
struct Calculations {
  std::function<app::Result<scalar::ScalarResult>(const Item&, const Context&, scalar::Budget&)> calculate;
  std::function<app::Result<bool>(const scalar::ScalarResult&, const scalar::ScalarResult&, bool, bool,
                                  scalar::Budget&)>
      same_meaning;
  // A fresh work counter for one calculation or comparison (one that answers
  // to the run's cancel flag); a plain counter when empty.
  std::function<scalar::Budget()> counter;
  // Whether the run was cancelled; never, when empty.
  std::function<bool()> cancelled;
};

inline constexpr std::string_view kSlipClaim = "A named slip that gives the recorded line";
inline constexpr std::string_view kSlipMethod = "slipRewrite";

// "find_slip" on an item whose own result could be calculated. `arguments`
// holds "conclusion" (the learner's line, text, required) and "formula" (true
// asks for the quadratic-formula slips). Fails with "invalid_request" "Record
// the line to explain." without a conclusion, with the item's own reading
// error, or with an error of a comparison; an unreadable conclusion is an
// answer (its error under "diagnostic").
app::Status find_slip(const Item& item, const Context& context, const scalar::ScalarResult& item_result,
                      const json::Value& arguments, json::Value& result, const notation::Notation& notation,
                      const Calculations& with);

// "find_slip" for a line that is no scalar result, or on an item whose own
// calculation failed: every failure of a solving or a comparison counts as
// "no". Removes a "diagnostic" already in the result when it answers. Every
// engine budget it makes asks `cancelled` (when given) at each charge.
app::Status find_slip_by_forms(const Item& item, const Context& context, const json::Value& arguments,
                               json::Value& result, const notation::Notation& notation,
                               const std::function<bool()>& cancelled = {});

// A drawn curve against the item's parabola: true when the conclusion is a
// drawn curve and the answer is written, false (nothing written) otherwise.
app::Result<bool> curve_slip(const Item& item, std::string_view conclusion, json::Value& result);

// `line` calculated as if it were the item's meaning, on a counter of its own;
// none when the calculation fails.
std::optional<scalar::ScalarResult> line_result(const Item& item, const Context& context,
                                                const scalar::ScalarItem& line, const Calculations& with);

}  // namespace lumaro::foundation::operations
