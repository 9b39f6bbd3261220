// Written points and vertices: «A = (1; 2)», «V(2; −1)», «(3; 4)».
//
// A point is judged by whether it lies on what it refers to: an earlier point
// of the same name, the exercise's own point, the vertex of the parabola above
// (for a point named V), or else the latest relation of the plane above it. A
// point with nothing to refer to is taken as given and, when named, becomes
// the reference of later points of its name. The points judged are kept in
// the order written, a name written again keeping only its latest line, for
// the slope a later line may compute through the last two.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "core/json/json.hpp"
#include "core/reading/points.hpp"

namespace lumaro::service::marker {

// A named point taken as given: the line that first wrote it and its item.
struct NamedPoint {
  std::size_t line = 0;
  json::Value item;
};

// Judges line `line`, read as `point` (its reading `reading`), and writes its
// mark. `problem_point` is the exercise's item when the exercise is itself a
// point; `problem_plain` its reading, the parabola to fall back on; `named`
// the named points given so far (a new one is added here). Always judges the
// line; fails only when the scratch service does.
Task<app::Status> judge_point(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                              Claims& claims, std::size_t line, lumaro::marking::reading::Point point,
                              std::optional<json::Value> problem_point, std::optional<std::string> problem_plain,
                              std::vector<json::Value> facts, std::map<std::string, NamedPoint>& named,
                              std::string reading);

}  // namespace lumaro::service::marker
