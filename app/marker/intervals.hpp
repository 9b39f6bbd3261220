// Intervals stated in sentences.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::service::marker {

std::optional<std::string> interval_said(std::string_view text);

}  // namespace lumaro::service::marker
