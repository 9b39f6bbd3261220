// Steps of working along threads.
//
// A line that makes no other kind of claim should follow from a line above
// it. It is asked against candidate premises: the thread it is joined to,
// then (for a relation) every thread whose first line is a relation, most
// recently continued first. The first candidate that establishes the line
// takes it; a refutation counts only from the joined or the first thread (an
// older thread's refutation only says the line differs from it, and the
// search goes on); answers that settle nothing leave their codes. A line no
// candidate takes may still be a line of the plane, follow from a premise the
// marker derives itself (a vertex or slope formula), or start a thread of its
// own, checked, when it is the exercise's first line, against the problem and
// its facts (a relation against a relation, an expression against an
// expression).
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// What the exercise put into the scratch notebook before its lines.
struct Grounds {
  // The item of the given problem; none when none was given.
  std::optional<json::Value> problem;
  // The problem is a written point (no line of working is checked against it
  // as a function).
  bool problem_point = false;
  // The problem read plainly, for the parabola it may state.
  std::optional<std::string> problem_plain;
  // The problem is an expression (a calculation, an expression to expand or
  // factorise): a first line that is an expression must keep its value.
  bool problem_value = false;
  // The items of the facts, in order; `facts_in` when any was given.
  std::vector<json::Value> facts;
  bool facts_in = false;
  // Lines that state a derivative without claiming anything of it.
  std::set<std::size_t> stated;
};

// Judges line `line` (read as `reading`) as a step of working and writes its
// mark; moves the threads on.
Task<app::Status> judge_step(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                             Claims& claims, std::size_t line, std::string reading, const Grounds& grounds);

}  // namespace lumaro::service::marker
