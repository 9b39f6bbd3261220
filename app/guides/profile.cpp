/*
 * Finds the profile object that serves a guide's profile reference and keeps count of the
 * computations a guide spends. References are looked up in one constant table of ids and
 * instances, and each failed lookup gives the same error.
 */
#include "app/guides/profile.hpp"

#include <array>
#include <cstdint>

#include "app/guides/connected.hpp"
#include "app/guides/counting.hpp"
#include "app/guides/data.hpp"
#include "app/guides/functions.hpp"
#include "app/guides/integers.hpp"
#include "app/guides/logic.hpp"
#include "app/guides/polynomial.hpp"
#include "app/guides/probability.hpp"
#include "app/guides/scalar.hpp"
#include "app/guides/sequences.hpp"

namespace lumaro::guides {
namespace {

// The profile references this version of Lumaro knows. FunctionsProfile serves
// two of them, each instance holding the id it answers for. An entry without
// an instance is refused like an unknown reference.
constexpr std::array<ProfileEntry, 11> kProfiles = {{
    {"finite-data-v1", &DATA},
    {"finite-probability-v1", &PROBABILITY},
    {"finite-counting-v1", &COUNTING},
    {"integer-number-theory-v1", &INTEGERS},
    {"rational-sequences-v1", &SEQUENCES},
    {"real-functions-v1", &FUNCTIONS},
    {"euclidean-plane-v1", &GEOMETRY},
    {"connected-algebra-v1", &CONNECTED},
    {"logic-classical-v1", &LOGIC},
    {"scalar-algebra-v1", &SCALAR},
    {"polynomial-guide-v1", &POLYNOMIAL},
}};

constexpr ProfileTable kTable{kProfiles};

}  // namespace

model::AppError unsupported_profile() {
  return {"unsupported_guide_profile", "This mathematical profile is unavailable in this version of Lumaro."};
}

model::AppError computation_limit() {
  return {"guide_computation_limit", "This guide exceeds the bounded computation allowance."};
}

// The counter stops at its maximum instead of wrapping to zero, which would open the allowance
// again. The call that reaches the limit still passes; the next one fails, and so do all later
// ones.
app::Status WorkBudget::count_computation() {
  if (computations != UINT64_MAX) ++computations;
  if (computations > kComputationLimit) return std::unexpected(computation_limit());
  return {};
}

// Only version 1 is served, whatever the id. An entry without an instance ends the search and is
// refused just like an unknown id, so a returned pointer is never null.
app::Result<const MathematicalProfile*> ProfileTable::choose(const ProfileId& reference) const {
  if (reference.version != 1) return std::unexpected(unsupported_profile());
  for (const ProfileEntry& entry : entries_) {
    if (entry.id != reference.id) continue;
    if (entry.instance == nullptr) break;
    return entry.instance;
  }
  return std::unexpected(unsupported_profile());
}

const ProfileTable& profiles() { return kTable; }

app::Result<const MathematicalProfile*> profile(const ProfileId& reference) { return kTable.choose(reference); }

}  // namespace lumaro::guides
