// A handwritten row as the reader answers it (LaTeX) made into the plain row
// page marking reads, and that row cut into the lines a page marking judges.
// A row often goes on from the line above it (it begins with "="), and
// learners write a "v" between two solutions of the same unknown; both are
// handled here. Nothing here keeps state or fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::service::marking {

// The word "v" written between two solutions made into the sign "∨".
std::string or_signs(std::string_view text);

// The reader's LaTeX as one plain row.
std::string hand_row(std::string_view latex);

// The lines a row gives, read with the line written just above it; none when
// the row yields no line.
std::vector<std::string> hand_lines(std::string_view latex, const std::optional<std::string>& above);

}  // namespace lumaro::service::marking
