// Check lines: a value put back into an equation of the working and both
// sides computed («x = 3 : 2·3 + 1 = 7»).
//
// The check is judged against the first thread whose first line is a relation
// holding the check's letter: every member of the chain must keep the value
// of the one before it (the first keeps the left side's), and the last value
// tells whether the value solves the equation. Whatever stops the judging
// (no equation, no room in the notebook, a value that is no number, a member
// the notebook cannot read or evaluate) is a code on the line; only a failed
// notebook request fails.
#pragma once

#include <cstddef>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "core/reading/forms.hpp"

namespace lumaro::service::marker {

// Writes the mark of the check line at `line`.
Task<app::Status> mark_check(Engine& engine, const std::vector<LineIn>& lines, const Claims& claims,
                             std::vector<Mark>& marks, std::size_t line, lumaro::marking::forms::Check check);

}  // namespace lumaro::service::marker
