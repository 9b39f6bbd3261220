// Names of right steps: what a learner did between two lines, read from the
// shape of the one side that changed (the step itself is not checked).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json/json.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::slips {

enum class StepName : std::uint8_t { factorised, expanded, collected, split };

// "factorised", "expanded", "collected", "split".
std::string_view name(StepName step);
// The bare JSON string of the name.
json::Value json_value(StepName step);

// The name of the step from `before` to `after` when both are expressions or
// both equations, exactly one side changed and that side mentions the letter:
// fewer addends and more brackets, or a product of a bracketed sum made from
// something that was not one, is factorised; more addends and fewer brackets
// expanded; fewer addends among like monomials collected; one more addend whose
// like pair adds up to a term of before split. None otherwise.
std::optional<StepName> step_name(const scalar::ScalarItem& before, const scalar::ScalarItem& after,
                                  std::string_view letter);

}  // namespace lumaro::slips
