// Calculations for the slip search's tests and benchmark: an item version
// calculated in its context, and whether two calculated lines mean the same.
//
// The service hands the search the edit pipeline's calculate_with_budget and
// the concluded-line check's same_meaning; these follow the same rules (given
// values and evaluation argument read from the context, the engine's budgeted
// computation; coefficients for expressions, proportional polynomial forms or
// equal solution lists for equations) so that the search can be tested alone.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "app/foundation/operations/find_slip.hpp"
#include "core/scalar/compute.hpp"

namespace lumaro::foundation::operations::testing {

inline app::Result<scalar::ScalarResult> calculate(const Item& item, const Context& context, scalar::Budget& budget) {
  scalar::GivenValues given;
  for (const json::Value& v : context.given_values) {
    Rational value;
    if (!v.is_object() || !v.contains("symbolId") || !v["symbolId"].is_string() || !v.contains("value") ||
        !Rational::json_read(v["value"], value))
      return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
    given[v["symbolId"].get<std::string>()] = value;
  }
  std::optional<Rational> argument;
  if (context.evaluation_argument) {
    Rational value;
    if (!Rational::json_read((*context.evaluation_argument)["value"], value))
      return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
    argument = value;
  }
  scalar::ScalarItem line = LUMARO_TRY(item.scalar());
  core::Result<scalar::ScalarResult> computed = scalar::compute_with_budget(
      line, context.target_symbol_id.value_or(""), given, context.domain, argument, budget);
  if (!computed) return std::unexpected(model::math_error(std::move(computed.error())));
  return std::move(*computed);
}

inline std::vector<std::string> solution_values(const json::Value& set) {
  std::vector<std::string> keys;
  if (!set.is_object() || !set.contains("values") || !set["values"].is_array()) return keys;
  for (const json::Value& v : set["values"])
    keys.push_back(json::write(v.contains("exact") ? v["exact"] : json::Value()));
  std::stable_sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

inline app::Result<bool> equivalent(const scalar::ScalarResult& p, const scalar::ScalarResult& c) {
  const Coefficients& a = p.result.coefficients;
  const Coefficients& b = c.result.coefficients;
  const Rational pa[3] = {a.a, a.b, a.constant};
  const Rational ca[3] = {b.a, b.b, b.constant};
  std::size_t at = 3;
  for (std::size_t i = 0; i < 3; ++i)
    if (pa[i] != Rational::zero()) {
      at = i;
      break;
    }
  if (at == 3) return ca[0] == Rational::zero() && ca[1] == Rational::zero() && ca[2] == Rational::zero();
  core::Result<Rational> k = ca[at].div(pa[at]);
  if (!k) return std::unexpected(model::math_error(std::move(k.error())));
  if (*k == Rational::zero()) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    core::Result<Rational> scaled = pa[i].mul(*k);
    if (!scaled) return std::unexpected(model::math_error(std::move(scaled.error())));
    if (*scaled != ca[i]) return false;
  }
  return true;
}

inline app::Result<bool> same_meaning(const scalar::ScalarResult& p, const scalar::ScalarResult& c, bool p_equation,
                                      bool c_equation, scalar::Budget& budget) {
  if (!p_equation) return !c_equation && p.result.coefficients == c.result.coefficients;
  if (!c_equation) return false;
  if (core::Result<void> charged = budget.charge(4); !charged)
    return std::unexpected(model::math_error(std::move(charged.error())));
  bool same = LUMARO_TRY(equivalent(p, c));
  if (same) return true;
  const bool p_has = p.exact_solutions.is_object() && p.exact_solutions.contains("values");
  const bool c_has = c.exact_solutions.is_object() && c.exact_solutions.contains("values");
  if (p_has != c_has) return false;
  if (p_has && solution_values(p.exact_solutions) != solution_values(c.exact_solutions)) return false;
  return p.result.root_set == c.result.root_set;
}

inline Calculations calculations() { return Calculations{calculate, same_meaning}; }

}  // namespace lumaro::foundation::operations::testing
