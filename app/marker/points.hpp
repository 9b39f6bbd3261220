// Written points: judged on what they refer to, or taken as given and
// remembered under their name.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "core/reading/points.hpp"

namespace lumaro::service::marker {

// A named point: the line that first wrote it and its item.
struct NamedPoint {
  std::size_t line = 0;
  json::Value item;
};

// Judges the written point at `line` (read as `reading`); always writes its
// mark, and the line becomes one of the claims' point positions.
Task<app::Status> judge_point(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                              Claims& claims, std::size_t line, marking::reading::Point point,
                              std::optional<json::Value> problem_point, std::optional<std::string> problem_plain,
                              std::vector<json::Value> facts, std::map<std::string, NamedPoint>& named,
                              std::string reading);

}  // namespace lumaro::service::marker
