// Model copies: a new, self-contained probability model derived from an
// existing one, with the input values it needs and how its outcomes arose.
//
// "grouped" turns an ordered root draw into the unordered draw: each outcome
// of the copy is one group of ordered outcomes with the same content, with
// the group's total conditional probability. "conditioned" keeps the
// outcomes inside a conditioning event as atoms, their masses renormalised.
// The source's events and variables are carried as outcome lists and value
// tables when they have one truth value, or one value, on every source
// outcome a copy's outcome stands for; the others are listed as omitted.
// Every identity the copy creates begins with the caller's fresh prefix.
#pragma once

#include <string_view>

#include "core/budget/budget.hpp"
#include "core/probability/inputs.hpp"
#include "core/probability/model.hpp"

namespace lumaro::probability::copies {

// {"mapping", "omittedEvents", "omittedVariables", "specification", "values"}.
core::Result<json::Value> copy_model(const model::Specification& specification, const InputValues& values,
                                     std::string_view rule, const json::Value& given, std::string_view prefix,
                                     algebra::Budget& budget);

}  // namespace lumaro::probability::copies
