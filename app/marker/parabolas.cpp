#include "app/marker/parabolas.hpp"

namespace lumaro::service::marker {

std::optional<ParabolaAbove> parabola_above(const std::vector<LineIn>&, const Claims&, const notation::Notation&,
                                            std::optional<std::string>) {
  return std::nullopt;
}

std::optional<VertexPremise> vertex_premise(std::string_view, const drawing::Quadratic&) { return std::nullopt; }

}  // namespace lumaro::service::marker
