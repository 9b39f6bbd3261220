/*
 * Draws in two passes over the construction's objects: the first counts the function curves, the
 * second samples them one by one against the functions and input values the construction supplies.
 * The count serves both as the limit check and as the share handed to the sampler. A failure in
 * any step ends the call, and the plots already gathered are dropped with it.
 */
#include "app/foundation/geometry/operations/curves.hpp"

#include <variant>

#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/values.hpp"
#include "core/functions/sampling.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry::operations {

app::Result<json::Value> curves(const Snapshot& snapshot, const Construction& construction, const json::Value& payload,
                                algebra::Budget& budget) {
  using lumaro::geometry::Constructor;
  const FunctionTable functions = LUMARO_TRY(functions_for(snapshot, construction, budget));
  const std::vector<lumaro::geometry::Object> members = LUMARO_TRY(objects(snapshot, construction));
  json::Value drawn = json::Value::array();
  if (members.empty()) return drawn;
  std::size_t count = 0;
  for (const lumaro::geometry::Object& object : members)
    if (std::holds_alternative<Constructor::FunctionCurve>(object.constructor)) ++count;
  // Checked before any sampling, so a fifth curve refuses the whole drawing instead of cutting it
  // to four.
  if (count > kMaxFunctionCurves)
    return std::unexpected(model::AppError("plot_limit", "Show at most four function curves."));
  for (const lumaro::geometry::Object& object : members) {
    const auto* curve = std::get_if<Constructor::FunctionCurve>(&object.constructor);
    if (curve == nullptr) continue;
    const auto declaration = functions.find(curve->function);
    if (declaration == functions.end()) continue;
    // Inputs and bounds are read only once a curve is about to be sampled, so malformed bounds go
    // unnoticed when nothing is drawn.
    const GroupValues inputs = LUMARO_TRY(values(snapshot, construction, budget));
    const std::array<double, 4> view = LUMARO_TRY(bounds(payload));
    // The count includes curves skipped above: with four curves, one of them on a function not
    // followed, the other three are each still told four.
    const functions::sampling::Plot plot = LUMARO_TRY(engine(functions::sampling::sample_with_quota(
        declaration->second, inputs, functions::sampling::View{view[0], view[1], view[2], view[3]}, budget,
        static_cast<std::uint32_t>(count))));
    drawn.push_back(json::Value{{"objectId", object.id}, {"plot", json::to_value(plot)}});
  }
  return drawn;
}

}  // namespace lumaro::foundation::geometry::operations
