// Lines written under a system of two equations.
//
// Once an exercise is about a system (stated by the exercise, or written by
// the learner as its first two joined lines), every later line is read
// against it: a line may restate one of the two equations, draw the graph of
// one of them, or be a consequence the system must imply. A consequence the
// system refutes is not necessarily a new mistake: when it follows from the
// learner's last refuted line (or from that line taken together with one of
// the equations) it is carried working and counts as right. A later line the
// system implies again returns to sound working and clears that fault.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::service::marker {

// The latest line under a system that the system refuted.
struct Fault {
  // The line's reading.
  std::string text;
  // The scratch items of the systems made of this line and each equation that
  // has exactly one solution; worked out the first time a later line needs
  // them, then kept.
  std::optional<std::vector<json::Value>> follow_ups;
  // The item the recorded step concluded for the line.
  json::Value item;
  std::size_t position = 0;
};

// The system in force over an exercise, owned by the marking run.
struct SystemPage {
  // The readings of the two equations, in the order they were joined.
  std::string first;
  std::string second;
  std::optional<Fault> fault;
  // The scratch item of the two equations joined.
  json::Value item;
  // The item of the latest line restated, judged or carried under the system.
  std::optional<json::Value> latest;
};

// Judges line `line` (read as `reading`) under the system: a restatement (one
// of the first `leading` lines, or a written line alike to one equation), the
// graph of one equation (a drawn straight line), or a consequence. True when
// the line was judged and its mark written; false when the notebook settled
// nothing and the line is left, untouched, to the other judges.
Task<app::Result<bool>> judge_system(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                     std::size_t line, std::string reading, SystemPage& system, std::size_t leading);

}  // namespace lumaro::service::marker
