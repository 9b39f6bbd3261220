// Drawn axes of symmetry of the parabola above.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// Judges the drawn vertical line at `line` (read as `reading`) as the axis of
// the parabola above; true when judged (its mark written).
Task<app::Result<bool>> judge_axis(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                   const Claims& claims, std::size_t line, std::string reading,
                                   std::optional<std::string> problem_plain);

}  // namespace lumaro::service::marker
