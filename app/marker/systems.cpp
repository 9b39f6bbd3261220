#include "app/marker/systems.hpp"

namespace lumaro::service::marker {

std::string joined_system(std::string_view a, std::string_view b, const notation::Notation&) {
  return std::string(a) + " \u2227 " + std::string(b);
}

std::optional<SystemSolution> system_of(std::string_view) { return std::nullopt; }

bool one_holds_both(std::string_view, std::string_view) { return false; }

}  // namespace lumaro::service::marker
