// Rewriting chosen occurrences of a term inside a formula.
//
// An occurrence path is a list of steps from the formula's root: through
// not / forall / exists step 0 is the body; through and / or / implies / iff
// 0 is the left side and 1 the right; through a predicate step i is its i-th
// argument and through an equality 0 / 1 its left / right term; then through
// applications step i is the i-th argument. A path names the term it ends on.
// The paths (1 to 128, each at most 64 steps) must be distinct and none a
// prefix of another, so the result does not depend on their order. Each named
// term must equal `from` exactly and is replaced by a copy of `to`; nothing
// is renamed and no capture is checked (the caller compares the result up to
// alpha-equivalence). All failures are "invalid_occurrences".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/logic/error.hpp"
#include "core/logic/syntax/formula.hpp"
#include "core/logic/syntax/term.hpp"

namespace lumaro::logic::kernel {

using OccurrencePath = std::vector<std::uint64_t>;

inline constexpr std::size_t kMaxOccurrencePaths = 128;
inline constexpr std::size_t kMaxOccurrenceSteps = 64;

Result<syntax::Formula> replace_occurrences(const syntax::Formula& formula, const syntax::Term& from,
                                            const syntax::Term& to, const std::vector<OccurrencePath>& paths);

}  // namespace lumaro::logic::kernel
