/*
 * Resolves each object of a construction against given input values and turns each outcome into a
 * result with a status. One memo serves the whole run, so an object used by several others is
 * worked out once and its stored figure or failure is reused. An object's failure becomes a
 * diagnostic and the loop goes on, unless its code is one that ends the evaluation.
 */
#include "core/geometry/evaluate.hpp"

#include <utility>

#include "core/geometry/validate.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry {
namespace {

// Failures that stop the whole computation rather than one object.
bool ends_evaluation(std::string_view code) {
  return code == "canceled" || code == "computation_limit" || code == "expression_limit";
}

// Copies the ids into strings, so a result does not depend on the construction staying alive.
std::vector<std::string> dependency_list(const Object& object) {
  std::vector<std::string> out;
  for (const std::string_view id : object.constructor.dependencies()) out.emplace_back(id);
  return out;
}

}  // namespace

ObjectStatus status_of(const Figure& figure) {
  if (std::holds_alternative<figure::EmptySet>(figure)) return ObjectStatus::Absent;
  if (std::holds_alternative<figure::CoincidentSet>(figure)) return ObjectStatus::Coincident;
  if (const auto* c = std::get_if<figure::Circle>(&figure); c != nullptr && c->degenerate)
    return ObjectStatus::Degenerate;
  return ObjectStatus::Defined;
}

// Codes not listed, such as missing_dependency, fall through to Unavailable.
ObjectStatus status_of(std::string_view code) {
  if (code == "missing_input") return ObjectStatus::MissingInput;
  if (code == "invalid_radius") return ObjectStatus::Invalid;
  if (code == "undefined_geometry") return ObjectStatus::Undefined;
  return ObjectStatus::Unavailable;
}

core::Result<Figure> resolve(std::string_view id, std::span<const Object> construction,
                             const functions::expression::Bindings& values, const Functions& functions, Memo& memo,
                             algebra::Budget& budget, std::size_t depth) {
  LUMARO_CHECK(budget.charge(1));
  if (depth > kMaxResolveDepth)
    return std::unexpected(algebra::error("computation_limit", "The construction exceeds its dependency depth."));
  // The stored value is a whole Result, so a hit may hand back a failure.
  if (const auto it = memo.find(id); it != memo.end()) return it->second;
  const Object* object = find_object(construction, id);
  if (object == nullptr)
    return std::unexpected(
        algebra::error("missing_dependency", "The defining object " + std::string(id) + " is unavailable."));
  DependencyFigures figures;
  for (const std::string_view dependency : object->constructor.dependencies()) {
    // The first dependency to fail, in dependencies() order, returns from here before anything is
    // stored for this object. Asking for it again repeats the walk and meets the dependency's
    // stored failure.
    Figure figure = LUMARO_TRY(resolve(dependency, construction, values, functions, memo, budget, depth + 1));
    figures.insert_or_assign(std::string(dependency), std::move(figure));
  }
  // Kept as a Result without unwrapping: an early return here would skip the store below, and a
  // failing rule would run again for each dependent.
  core::Result<Figure> outcome = figure_rule(*object, figures, values, functions, budget);
  memo.insert_or_assign(object->id, outcome);
  return outcome;
}

core::Result<std::vector<ObjectResult>> evaluate(std::span<const Object> construction,
                                                 const functions::expression::Bindings& values,
                                                 const Functions& functions, algebra::Budget& budget) {
  LUMARO_CHECK(validate(construction, budget));
  Memo memo;
  std::vector<ObjectResult> results;
  results.reserve(construction.size());
  for (const Object& object : construction) {
    // Not unwrapped either, since one failed object must not end the loop. Results stay in
    // construction order.
    core::Result<Figure> outcome = resolve(object.id, construction, values, functions, memo, budget, 0);
    ObjectResult result{object.id, object.label, ObjectStatus::Defined, std::nullopt, std::nullopt,
                        dependency_list(object)};
    if (outcome) {
      // The status is read before the figure is moved out. After this branch either value or
      // diagnostic is set, never both.
      result.status = status_of(*outcome);
      result.value = std::move(*outcome);
    } else {
      if (ends_evaluation(outcome.error().code)) return std::unexpected(std::move(outcome).error());
      result.status = status_of(outcome.error().code);
      result.diagnostic = Diagnostic::from(outcome.error());
    }
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace lumaro::geometry
