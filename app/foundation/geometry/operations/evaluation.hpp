// Evaluating a plane construction exactly, or, when a measured quantity stands
// anywhere in it (an input value, an object's own expression, the body of a
// function it follows), on the nominal values of its measurements, with every
// figure so obtained marked as nominal; and the floating-point copy of the
// per-object results that the drawing uses.
//
// The tagged evaluation is the per-object results as JSON; on a nominal
// evaluation every element with a figure has "value" null, the figure under
// "nominalValue", "status" "approximate" and the "approximate_inputs"
// diagnostic, so no exact relation is ever read off a measured construction.
// Elements without a figure keep their own status and diagnostic.
//
// The rendering replaces every exact expression inside the results (any
// object with a "kind" that reads as an expression) by its floating-point
// value, or null where it has none; figures keep their other members.
#pragma once

#include <span>
#include <vector>

#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/geometry/object.hpp"
#include "core/geometry/rules.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::geometry::operations {

struct ConstructionEvaluation {
  std::vector<lumaro::geometry::ObjectResult> results;  // one per object, in object order
  bool approximate = false;                            // computed from nominal values
};

app::Result<ConstructionEvaluation> construction_evaluation(std::span<const lumaro::geometry::Object> objects,
                                                            const functions::expression::Bindings& values,
                                                            const lumaro::geometry::Functions& functions,
                                                            algebra::Budget& budget);

app::Result<json::Value> tag_evaluation(const std::vector<lumaro::geometry::ObjectResult>& results, bool approximate);

app::Result<json::Value> rendering(const std::vector<lumaro::geometry::ObjectResult>& results);

namespace render {

// The floating-point copy of one JSON value; it cannot fail.
json::Value convert(const json::Value& value);

}  // namespace render

}  // namespace lumaro::foundation::geometry::operations
