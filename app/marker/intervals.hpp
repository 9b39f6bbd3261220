// The interval an answer is restricted to, found in a written line: the whole
// line, or its piece after (or before) a comma, semicolon or "∧", so that the
// claim reader can hold it for the lines that follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::service::marker {

// The interval statement («x ∈ [0, 2π]») the text holds at its whole, its end
// or its start, trimmed; none when no such piece reads as an interval.
std::optional<std::string> interval_said(std::string_view text);

}  // namespace lumaro::service::marker
