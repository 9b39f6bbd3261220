// The small readers and writers every functions-and-geometry computation
// shares: an exact input, a real domain and plot bounds read out of a request,
// the 256 KiB cap on an answer, the display record of one exact expression,
// and the value record of a declared function at one input.
//
// A value record tells exact values from values computed from measured
// inputs: {"status": "exact", "input", "value"} holds two display records;
// {"status": "approximate", ...} holds floating-point values and a note that no
// output error bound is established; a record without a value holds the status
// word of its failure ("missingInput", "undefined", "outsideDomain",
// "unavailable") and the failure itself as "diagnostic". Only the budget's and
// the expression limit's failures end the caller's operation: every other
// failure is answered inside the record.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/functions/declared.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/expression.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::geometry::operations {

using functions::FunctionSpec;
using functions::domain::RealDomain;
using functions::expression::Bindings;
using functions::expression::Expr;

inline constexpr std::size_t kMaxResultBytes = 262'144;
inline constexpr std::size_t kInputNodes = 128;

// An engine result as the application reports it.
template <class T>
app::Result<T> engine(core::Result<T> result) {
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// Function notation text (parsed), or an expression in its JSON form
// (anything else, null included, is "invalid_data"); not validated.
app::Result<Expr> expression_of(const json::Value& value);

// Function notation text, or an expression in its JSON form; an expression
// holding a measured quantity comes back as it is, any other as its exact
// value.
app::Result<Expr> exact(const json::Value& value, algebra::Budget& budget);

// Domain notation text (parsed, not validated further), or a domain in its
// JSON form (validated).
app::Result<RealDomain> real_domain(const json::Value& value, algebra::Budget& budget);

// The payload's "bounds" as four numbers; [-6, 6, -4, 4] when absent. Their
// range is the sampler's to judge.
app::Result<std::array<double, 4>> bounds(const json::Value& payload);

// The value unchanged when its compact text fits in 256 KiB.
app::Result<json::Value> checked(json::Value value);

// {"approximation", "approximationKind", "exact", "latex"}.
json::Value display(const Expr& expression);

app::Result<json::Value> value_result(const FunctionSpec& declaration, const Expr& input, const Bindings& values,
                                      algebra::Budget& budget);

}  // namespace lumaro::foundation::geometry::operations
