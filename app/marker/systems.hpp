// Systems of two equations.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::service::marker {

std::string joined_system(std::string_view a, std::string_view b, const notation::Notation& row);

struct SystemSolution {
  enum class Kind { None, Infinite, One } kind = Kind::None;
  std::map<std::string, rational::Rational> values;
};

std::optional<SystemSolution> system_of(std::string_view text);
bool one_holds_both(std::string_view a, std::string_view b);

}  // namespace lumaro::service::marker
