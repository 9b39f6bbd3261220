// The parabola a later line of working speaks of, and the vertex formula a
// line «x_V = …» or «y_V = …» (read as "U = …", "W = …") should have followed.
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

// A parabola read from a line above (`line`, and the number of its thread), or
// from the fallback text (no line, thread 0).
struct ParabolaAbove {
  std::optional<std::size_t> line;
  std::size_t thread = 0;
  drawing::Quadratic quadratic;

  bool operator==(const ParabolaAbove&) const = default;
};

// The function above (`function_above`) read as y = ax² + bx + c with a ≠ 0;
// the fallback text, as it stands, when no function is above. None when what
// is found is no parabola.
std::optional<ParabolaAbove> parabola_above(const std::vector<LineIn>& lines, const Claims& claims,
                                            const notation::Notation& row, std::optional<std::string> fallback);

// A vertex formula without spaces, every number in brackets, and its kind
// ("vertex-x" or "vertex-y").
struct VertexPremise {
  std::string formula;
  std::string kind;

  bool operator==(const VertexPremise&) const = default;
};

// The formula a reading that begins "U =" or "W =" claims for the quadratic's
// vertex; none for another line, or (for W) a quadratic without a vertex.
std::optional<VertexPremise> vertex_premise(std::string_view reading, const drawing::Quadratic& quadratic);

}  // namespace lumaro::service::marker
