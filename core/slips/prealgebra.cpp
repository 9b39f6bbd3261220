#include "core/slips/prealgebra.hpp"

namespace lumaro::slips::prealgebra {

std::optional<std::string> operator_of(std::string_view sign) {
  if (sign == "<") return "lt";
  if (sign == ">") return "gt";
  if (sign == "≤") return "le";
  if (sign == "≥") return "ge";
  return std::nullopt;
}

}  // namespace lumaro::slips::prealgebra
