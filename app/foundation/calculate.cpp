/*
 * Turns an item and its stored context into the arguments of the engine's scalar computation, and
 * the engine's failures into application errors. The public entry points all end in one private
 * function, which refuses a context that still states assumptions. The entry that accepts
 * assumptions therefore proves each of them true first and then passes on a copy of the context
 * without them.
 */
#include "app/foundation/calculate.hpp"

#include <optional>
#include <string>

#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/failures/math_error.hpp"
#include "core/support/result.hpp"
#include "core/compute/coefficients.hpp"
#include "core/compute/compute.hpp"

namespace lumaro::foundation {
namespace {

model::AppError invalid_data() {
  return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage));
}

// The reader's own error is dropped, so callers see the same general message whatever was wrong
// with the number.
app::Result<Rational> rational_of(const json::Value& value) {
  json::Result<Rational> read = json::from_value<Rational>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

// The member "value" of a stored given value or evaluation argument; an
// absent member reads as null, which is no rational.
app::Result<Rational> value_member(const json::Value& record) {
  if (!record.is_object()) return std::unexpected(invalid_data());
  const auto found = record.find("value");
  if (found == record.end()) return std::unexpected(invalid_data());
  return rational_of(*found);
}

}  // namespace

app::Result<scalar::GivenValues> given_values(const Context& context) {
  scalar::GivenValues given;
  for (const json::Value& entry : context.given_values) {
    const std::string symbol(LUMARO_TRY(value(entry, "symbolId")));
    // Assigning, not just inserting, is what lets the later entry win: x = 2 followed by x = 3
    // leaves 3. One bad entry fails the whole list.
    given.insert_or_assign(symbol, LUMARO_TRY(value_member(entry)));
  }
  return given;
}

namespace {

// The item's own meaning, or the one given for it, read only once the item and
// its context have passed their checks, so that their failures come first.
app::Result<scalar::ScalarResult> calculate(const Item& item, const scalar::ScalarItem* given_scalar,
                                            const Context& context, scalar::Budget& budget) {
  // Only this diagnostic code stops the calculation; an item carrying another one goes on.
  if (item.interpretation_diagnostic && item.interpretation_diagnostic->code == "source_review_required")
    return std::unexpected(*item.interpretation_diagnostic);
  // The engine call below takes no assumptions, so going on here would give a result that silently
  // ignores them.
  if (!context.assumptions.empty())
    return std::unexpected(model::AppError(
        "constraint_unavailable", "Constraint-aware solving requires a later profile; the assumptions remain attached."));
  const scalar::GivenValues given = LUMARO_TRY(given_values(context));
  std::optional<Rational> argument;
  if (context.evaluation_argument) argument = LUMARO_TRY(value_member(*context.evaluation_argument));
  std::optional<scalar::ScalarItem> own;
  // Holds the meaning read from the item for as long as the reference below points to it; with a
  // given meaning the item's own is never read.
  if (given_scalar == nullptr) own = LUMARO_TRY(item.scalar());
  const scalar::ScalarItem& scalar_item = given_scalar != nullptr ? *given_scalar : *own;
  core::Result<scalar::ScalarResult> result = scalar::compute_with_budget(
      scalar_item, context.target_symbol_id.value_or(std::string()), given, context.domain, argument, budget);
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  return std::move(*result);
}

}  // namespace

app::Result<scalar::ScalarResult> calculate_with_budget(const Item& item, const Context& context,
                                                        scalar::Budget& budget) {
  return calculate(item, nullptr, context, budget);
}

app::Result<scalar::ScalarResult> calculate_scalar_with_budget(const Item& item, const scalar::ScalarItem& scalar,
                                                               const Context& context, scalar::Budget& budget) {
  return calculate(item, &scalar, context, budget);
}

app::Result<scalar::ScalarResult> calculate_with_assumptions(const Item& item, const Context& context,
                                                             std::span<const Item> items, scalar::Budget& budget) {
  const scalar::GivenValues given = LUMARO_TRY(given_values(context));
  for (const ItemRef& assumption : context.assumptions) {
    const Item* found = nullptr;
    for (const Item& candidate : items) {
      // All three must match. An assumption recorded on version v1 of an item is not found when
      // the items hold only v2 of it, nor when it lies in another scope.
      if (candidate.item_id == assumption.item_id && candidate.id == assumption.version_id &&
          candidate.scope_id == item.scope_id) {
        found = &candidate;
        break;
      }
    }
    if (found == nullptr)
      return std::unexpected(model::AppError("constraint_unavailable", "The recorded assumption is unavailable."));
    const scalar::ScalarItem relation = LUMARO_TRY(found->scalar());
    core::Result<std::optional<bool>> truth = scalar::condition_truth(relation, given, budget);
    if (!truth) return std::unexpected(model::math_error(std::move(truth.error())));
    // The truth has three outcomes: an empty one means the relation could not be decided, which is
    // refused as unavailable, while a decided false contradicts the context. With x given as 3, "x
    // > 5" is false and ends here as inconsistent, and "x > 0" lets the loop go on.
    if (!*truth)
      return std::unexpected(
          model::AppError("constraint_unavailable", "Constraint-aware solving is unavailable for this symbolic assumption."));
    if (!**truth)
      return std::unexpected(
          model::AppError("inconsistent_context", "A supplied assumption is false under the recorded values."));
  }
  if (context.assumptions.empty()) return calculate_with_budget(item, context, budget);
  // The caller's context stays as it is; only this copy loses its assumptions, which have all held
  // by now. A source review diagnostic of the item itself is reported only after this point.
  Context without = context;
  without.assumptions.clear();
  return calculate_with_budget(item, without, budget);
}

}  // namespace lumaro::foundation
