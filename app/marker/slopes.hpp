// Lines of the plane and the slope formula.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/marker/records.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::marking {
class Pattern;
}

namespace lumaro::service::marker {

const marking::Pattern& VERTICAL();
bool line_of_plane(std::string_view reading, const notation::Notation& row);

struct SlopePremise {
  std::string formula;
  std::size_t a_line = 0;
  std::size_t b_line = 0;
};

std::optional<SlopePremise> slope_premise(std::string_view reading, const std::vector<LineIn>& lines,
                                          const std::vector<std::size_t>& points, const notation::Notation& row);

}  // namespace lumaro::service::marker
