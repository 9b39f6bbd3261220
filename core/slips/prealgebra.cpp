/*
 * Maps inequality signs to two-letter operator ids and back, and turns an id around; the
 * inequality finder checks an id here before it turns it.
 */
#include "core/slips/prealgebra.hpp"

namespace lumaro::slips::prealgebra {

std::optional<std::string> operator_of(std::string_view sign) {
  if (sign == "<") return "lt";
  if (sign == ">") return "gt";
  if (sign == "≤") return "le";
  if (sign == "≥") return "ge";
  return std::nullopt;
}

std::optional<std::string> inequality_sign(std::string_view op) {
  if (op.size() != 2) return std::nullopt;
  if (op == "lt") return "<";
  if (op == "le") return "≤";
  if (op == "gt") return ">";
  if (op == "ge") return "≥";
  return std::nullopt;
}

std::string turned(std::string_view op) {
  if (op == "lt") return "gt";
  if (op == "le") return "ge";
  if (op == "gt") return "lt";
  // Unknown ids land here together with "ge", so inequality rejects them beforehand.
  return "le";
}

}  // namespace lumaro::slips::prealgebra
