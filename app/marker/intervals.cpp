#include "app/marker/intervals.hpp"

namespace lumaro::service::marker {

std::optional<std::string> interval_said(std::string_view) { return std::nullopt; }

}  // namespace lumaro::service::marker
