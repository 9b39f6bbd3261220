// Parabolas above a line and the vertex formulas.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/records.hpp"
#include "core/drawing/equations.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

struct ParabolaAbove {
  std::optional<std::size_t> line;
  std::size_t thread = 0;
  drawing::Quadratic quadratic;
};

std::optional<ParabolaAbove> parabola_above(const std::vector<LineIn>& lines, const Claims& claims,
                                            const notation::Notation& row, std::optional<std::string> fallback);

struct VertexPremise {
  std::string formula;
  std::string kind;
};

std::optional<VertexPremise> vertex_premise(std::string_view reading, const drawing::Quadratic& quadratic);

}  // namespace lumaro::service::marker
