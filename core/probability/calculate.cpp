#include "core/probability/calculate.hpp"

#include <algorithm>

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
  if (std::find(std::begin(kOperations), std::end(kOperations), operation) == std::end(kOperations))
    return std::unexpected(invalid("Unknown probability operation."));
  auto built = engine::Engine::of_valid(specification, values, budget);
  if (!built) return diagnostic(std::move(built).error());
  auto result = operations::calculate(*built, operation, request, budget);
  if (!result) return diagnostic(std::move(result).error());
  const auto given = request.is_object() ? request.find("given") : request.end();
  (*result)["evidence"] = json::Value{
      {"checkerVersion", 1},
      {"condition", request.is_object() && given != request.end() ? *given : json::Value{{"kind", "whole"}}},
      {"law", model::to_value(specification.law)},
      {"normalization", built->normalization().json_value()},
      {"rule", "exactFiniteLaw"}};
  return std::move(*result);
}

core::Result<void> validate_values(const model::Specification& specification, const InputValues& values,
                                   algebra::Budget& budget) {
  LUMARO_CHECK(specification.validate());
  auto built = engine::Engine::of_valid(specification, values, budget);
  if (!built) {
    const std::string_view code = built.error().code;
    if (code == "input_limit" || code == "computation_limit" || code == "missing_input") return {};
    return std::unexpected(std::move(built).error());
  }
  for (const model::Variable& variable : specification.variables) {
    auto checked = built->validate_variable(variable.definition, budget);
    if (!checked && checked.error().code != "missing_input") return std::unexpected(std::move(checked).error());
  }
  return {};
}

}  // namespace lumaro::probability
