// The instruction that asks the tutor for a guide plan in one profile.
//
// One fixed line that gives the plan's JSON shape (with the profile's id and
// version filled in) and restates the envelope in words, a line break, and the
// profile's definitions as compact JSON, keys in ascending byte order and
// non-ASCII text unescaped, with no line break after them. The tutor client
// sends it as a system message and does not call the model when it fails.
#pragma once

#include <string>

#include "app/guides/plan.hpp"
#include "app/guides/profile.hpp"
#include "app/model/error.hpp"

namespace lumaro::guides {

// The prompt for `reference`, or "unsupported_guide_profile".
app::Result<std::string> prompt(const ProfileId& reference, const ProfileTable& table = profiles());

}  // namespace lumaro::guides
