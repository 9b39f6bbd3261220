// Axes of symmetry: a drawn vertical line «x = 2» under a parabola.
//
// The axis is judged against x = −b/(2a) of the parabola above (or of the
// exercise's function), and the learner is shown that formula. The common
// slip of taking the vertex's abscissa with its sign changed is named.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// Judges line `line` (read as `reading`) as the axis of the parabola above, or
// of `problem_plain` when none is above. True when it was judged and its mark
// written; false, with nothing written, without a parabola or when the
// notebook settles nothing.
Task<app::Result<bool>> judge_axis(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                   const Claims& claims, std::size_t line, std::string reading,
                                   std::optional<std::string> problem_plain);

}  // namespace lumaro::service::marker
