#include "app/marker/slopes.hpp"

#include "app/marker/plane.hpp"
#include "core/reading/pattern.hpp"

namespace lumaro::service::marker {

const marking::Pattern& VERTICAL() {
  static const marking::Pattern pattern("^\\s*x\\s*=\\s*[^=]*$");
  return pattern;
}

bool line_of_plane(std::string_view reading, const notation::Notation& row) { return in_plane(reading, row); }

std::optional<SlopePremise> slope_premise(std::string_view, const std::vector<LineIn>&,
                                          const std::vector<std::size_t>&, const notation::Notation&) {
  return std::nullopt;
}

}  // namespace lumaro::service::marker
