// Resolving the tutor's answer into a checked guide.
//
// The one entry of the framework that does mathematics: it decodes the plan,
// chooses the profile, builds the case "current" and then every planned case,
// runs every step, grades the guide and refuses a result too large to save.
// It runs on one blocking worker and has no other effect: nothing is stored,
// and on failure nothing of the work survives.
//
// The cancel probe is asked before each case, before each step and once after
// the last step; a stop at any of them is "canceled" / "Guide preparation
// stopped.", even when every step has run. A case's error ends the
// resolution; a step's failure is that step's diagnostic.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/guides/profile.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/error.hpp"
#include "core/budget/budget.hpp"
#include "core/logic/budget.hpp"

namespace lumaro::guides {

// The most bytes of compact JSON a saved guide may hold.
inline constexpr std::size_t kMaxGuideBytes = 262'144;

// Resolves `answer` for the guide anchored at `anchor`, under the two budgets
// (taken over) and the shared allowance of 32 computations, choosing the
// profile from `table`.
app::Result<ResolvedGuide> resolve_with_budgets(std::string_view answer, const GuideAnchor& anchor,
                                                const CancelProbe& canceled, logic::Budget logic,
                                                algebra::Budget algebra, const ProfileTable& table = profiles());

// The "checkerVersion" of a definitions document: a whole number written
// without fraction or exponent, from 0 to 4,294,967,295; otherwise
// "invalid_profile".
app::Result<std::uint32_t> checker_version(const json::Value& definitions);

}  // namespace lumaro::guides
