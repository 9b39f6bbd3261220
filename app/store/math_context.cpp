/*
 * Supplies the parameter a computation starts from and picks the candidate it is credited to.
 */
#include "app/store/math_context.hpp"

#include <variant>

namespace lumaro::store::v3 {

Rational MathContext::parameter() const { return mathematics ? mathematics->parameter : Rational::one(); }

std::optional<std::string> preparation_candidate(const json::Value& payload, const model::InputOrigin& origin) {
  if (payload.is_object()) {
    const auto given = payload.find("candidateId");
    // A candidateId that is not text falls through to the origin instead of being refused.
    if (given != payload.end() && given->is_string()) return given->get<std::string>();
  }
  if (const auto* ink = std::get_if<model::InputOrigin::Ink>(&origin)) return ink->candidate_id;
  return std::nullopt;
}

}  // namespace lumaro::store::v3
