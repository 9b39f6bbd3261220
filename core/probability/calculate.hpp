// The entry points of the probability engine.
//
// `calculate` runs one named operation on a model with its input values. A
// request that names no operation, or a model that is itself invalid, is
// refused with a MathError; a valid model that cannot be computed with the
// present inputs or within the budget (an input missing, weights summing to
// zero, a limit reached, a condition of probability zero) is answered, not
// refused: {"diagnostic": {"code", "message"}, "status": "unavailable"}.
// Every other answer carries the "evidence" of how it was computed.
//
// `validate_values` tells whether a model can be used with a set of input
// values, passing over what cannot be judged yet (a missing input, a space too
// large to count).
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/probability/inputs.hpp"
#include "core/probability/model.hpp"

namespace lumaro::probability {

core::Result<json::Value> calculate(const model::Specification& specification, const InputValues& values,
                                    std::string_view operation, const json::Value& request, algebra::Budget& budget);

core::Result<void> validate_values(const model::Specification& specification, const InputValues& values,
                                   algebra::Budget& budget);

// {"diagnostic": {"code", "message"}, "status": "unavailable"}.
json::Value diagnostic(MathError error);

}  // namespace lumaro::probability
