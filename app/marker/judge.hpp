// Judging a written line: whether a step the learner wrote follows from the
// line its thread stands on, and what to show about it.
//
// The caller has already asked the scratch notebook about the line (its
// equivalence to the thread's premise, or that it is one case of a product)
// and hands over the outcome, "established" or "refuted", with that check's
// answer. From there the judge lets a refuted line return to the thread's last
// sound line, or be read as a value stated or put in; appends the step to the
// notebook as a working step and makes sure the notebook, judging it again,
// reaches the same outcome; writes the verdict and its explanation (the
// witness, slip, corrected steps and worth of a wrong line; the rule and small
// steps of a right one); and moves the thread on.
//
// A thread stands on its last written line, right or wrong; while that line
// is wrong it keeps its last sound line as well, so a later line that holds
// against the wrong line is carried, one that holds against the sound line
// returns, and one that holds against neither is wrong again.
//
// Questions that come back empty leave their key of the mark null. Only a
// failed `give` or `record` (among them "marking_inconsistent") fails the
// judging, and with it the run; what was written before stays.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// Judges line `line` (read as `conclusion`) against `thread`, given the
// caller's outcome and check answer; writes the line's mark and moves the
// thread on.
Task<app::Status> judge(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                        std::string conclusion, std::size_t line, std::string outcome, json::Value answer,
                        Thread& thread);

}  // namespace lumaro::service::marker
