// Lines under a system of two equations: restated equations, graphs of one of
// them, and consequences the system must imply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// A line under the system that the system refuted.
struct Fault {
  std::string text;
  std::optional<std::vector<json::Value>> follow_ups;
  json::Value item;
  std::size_t position = 0;
};

// The system in force over an exercise.
struct SystemPage {
  std::string first;
  std::string second;
  std::optional<Fault> fault;
  json::Value item;
  std::optional<json::Value> latest;
};

// Judges line `line` (read as `reading`) under the system; true when judged
// (its mark written), false when the other judges should read it.
Task<app::Result<bool>> judge_system(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                     std::size_t line, std::string reading, SystemPage& system, std::size_t leading);

}  // namespace lumaro::service::marker
