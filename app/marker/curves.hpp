// Drawn curves: a curve through grid points judged against the function it is
// meant to draw, the latest relation of the plane above it or else the
// exercise's problem. Every point must lie on the function; the points are
// asked nearest the y axis first, and the first one off it settles the line.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "core/drawing/strokes.hpp"
#include "core/notation/notation.hpp"

namespace lumaro::service::marker {

// Writes the mark of the drawn curve at `line`. `problem` is the item of the
// exercise's given problem, none when there is none or it is a point.
Task<app::Status> judge_curve(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                              const Claims& claims, std::size_t line, std::vector<drawing::GridPoint> curve,
                              std::optional<json::Value> problem, const notation::Notation& row);

}  // namespace lumaro::service::marker
