#include "app/marker/derivatives.hpp"

namespace lumaro::service::marker {

DerivativeLines derivative_lines(const std::vector<LineIn>& lines, const std::optional<std::string>&,
                                 const notation::Notation&) {
  return DerivativeLines{lines, {}, {}};
}

}  // namespace lumaro::service::marker
