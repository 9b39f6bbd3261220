// The pre-algebra rule book's sign helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::slips::prealgebra {

// The relation operator an inequality sign writes: "<" gives "lt", ">" "gt",
// "≤" "le", "≥" "ge"; any other text, "=" included, gives none.
std::optional<std::string> operator_of(std::string_view sign);

}  // namespace lumaro::slips::prealgebra
