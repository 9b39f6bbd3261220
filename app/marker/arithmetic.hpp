// Judging arithmetic: the lines of an exercise that are not algebra.
//
// A learner who divides whole numbers writes the division with its quotient
// and remainder (17 : 5 = 3, resto 2), the result alone below the division
// (3, resto 2), or the relation that proves it (17 = 5 × 3 + 2); a learner
// who checks a calculation writes the inverse operation below it (8 × 7 = 56
// below 56/7 = 8); and a bare calculation simply starts something new. These
// lines are judged exactly, by the arithmetic undoing of the engine. The
// scratch notebook is asked only where a result written below a division is
// compared with it, and where a bare calculation is taken as a new start.
//
// A check that does not give back what the line above began with shows that
// line wrong, when the line above had been taken as given.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// Judges line `line` (read as `conclusion`) as arithmetic: true when it was
// judged here (its mark written), false when it is no arithmetic this judge
// knows (nothing written). `stated` is the exercise's problem, read, when it
// is a calculation: a division it states stands above the first line, so the
// quotient and remainder written there without it are judged against it.
Task<app::Result<bool>> judge_arithmetic(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                         std::string conclusion, std::size_t line, Claims& claims,
                                         std::optional<std::string> stated);

}  // namespace lumaro::service::marker
