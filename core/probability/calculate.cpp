/*
 * Runs a named probability operation on a model and attaches a record of what the answer rests on.
 * An invalid specification or an unknown operation name comes back as an error, while a failure in
 * building the engine or in the operation itself becomes an ordinary value through diagnostic.
 * validate_values builds the same engine but runs no operation; it asks the engine about each
 * variable in turn. In both, the specification is validated before the engine is built from it,
 * and the caller's budget is passed along.
 */
#include "core/probability/calculate.hpp"

#include <algorithm>
#include <utility>

#include "core/probability/engine.hpp"
#include "core/probability/operations.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability {
namespace {

constexpr std::string_view kOperations[] = {"probability_law",          "probability_event",
                                            "probability_tree",         "probability_relation",
                                            "check_probability_claim",  "probability_distribution",
                                            "probability_order_groups"};

}  // namespace

json::Value diagnostic(MathError error) {
  return json::Value{{"diagnostic", {{"code", std::string(error.code)}, {"message", std::move(error.message)}}},
                     {"status", "unavailable"}};
}

core::Result<json::Value> calculate(const model::Specification& specification, const InputValues& values,
                                    std::string_view operation, const json::Value& request, algebra::Budget& budget) {
  LUMARO_CHECK(specification.validate());
  // The name is looked up before the engine is built, so an unknown operation costs none of the
  // budget.
  if (std::find(std::begin(kOperations), std::end(kOperations), operation) == std::end(kOperations))
    return std::unexpected(invalid("Unknown probability operation."));
  auto built = engine::Engine::of_valid(specification, values, budget);
  if (!built) return diagnostic(std::move(built).error());
  auto result = operations::calculate(*built, operation, request, budget);
  if (!result) return diagnostic(std::move(result).error());
  const auto given = request.is_object() ? request.find("given") : request.end();
  // Built in place, in the keys' order: a list of pairs would copy the law's
  // rows into each pair and out again.
  json::Value evidence(json::Value::value_t::object);
  auto& fields = evidence.get_ref<json::Value::object_t&>();
  // Hinting at the end is cheap only while the keys arrive in ascending order, so a new field
  // belongs at its alphabetical place among these calls.
  fields.emplace_hint(fields.end(), "checkerVersion", 1);
  if (request.is_object() && given != request.end()) {
    fields.emplace_hint(fields.end(), "condition", *given);
  } else {
    // A request without a "given" is recorded as conditioned on the whole space, so the field is
    // present in either case.
    json::Value whole(json::Value::value_t::object);
    whole.get_ref<json::Value::object_t&>().emplace("kind", "whole");
    fields.emplace_hint(fields.end(), "condition", std::move(whole));
  }
  fields.emplace_hint(fields.end(), "law", model::to_value(specification.law));
  fields.emplace_hint(fields.end(), "normalization", built->normalization().json_value());
  fields.emplace_hint(fields.end(), "rule", "exactFiniteLaw");
  (*result)["evidence"] = std::move(evidence);
  return std::move(*result);
}

core::Result<void> validate_values(const model::Specification& specification, const InputValues& values,
                                   algebra::Budget& budget) {
  LUMARO_CHECK(specification.validate());
  auto built = engine::Engine::of_valid(specification, values, budget);
  if (!built) {
    const std::string_view code = built.error().code;
    // With these codes there is no engine to ask, so the values pass and the variables go
    // unchecked.
    if (code == "input_limit" || code == "computation_limit" || code == "missing_input") return {};
    return std::unexpected(std::move(built).error());
  }
  for (const model::Variable& variable : specification.variables) {
    auto checked = built->validate_variable(variable.definition, budget);
    // The tolerance is narrower here than above: a missing input moves on to the next variable,
    // but a limit reached while checking one is returned as an error.
    if (!checked && checked.error().code != "missing_input") return std::unexpected(std::move(checked).error());
  }
  return {};
}

}  // namespace lumaro::probability
