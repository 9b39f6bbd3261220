// Decoding the tutor's answer into a plan that is known to be well formed.
//
// Before any mathematics runs, the answer must be within the response limit,
// read as a plan, be addressed to the profile the guide was asked for, lie
// inside the envelope below, and pass the profile's own check. The first
// failure is the answer. Every refusal here has the code
// "invalid_guide_format" and a fixed sentence that names no field or value;
// the profile choice and the profile's check add their own codes.
//
// The envelope:
//   the title has a character that is not white space and at most 120
//   characters; at most two cases; one to eight steps;
//   each case id has 1 to 64 ASCII letters, digits, "-" or "_", is neither
//   "current" nor another case's id, and its values are a JSON object;
//   each step id follows the same alphabet and is not another step's id (a
//   step may share an id with a case); its title is as the plan's; its
//   explanation has at most 1,600 characters; its rule id follows the
//   alphabet; its arguments are a JSON object; its case ids are one to three
//   different names of "current" or of the plan's cases.
// Titles, explanations and the answer are counted in Unicode scalar values,
// white space is Unicode white space.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/guides/plan.hpp"
#include "app/guides/profile.hpp"
#include "app/guides/resolved.hpp"
#include "app/model/error.hpp"

namespace lumaro::guides {

inline constexpr std::size_t kMaxAnswerChars = 64'000;
inline constexpr std::size_t kMaxCases = 2;
inline constexpr std::size_t kMaxSteps = 8;
inline constexpr std::size_t kMaxTitleChars = 120;
inline constexpr std::size_t kMaxExplanationChars = 1'600;
inline constexpr std::size_t kMaxIdentityBytes = 64;
inline constexpr std::size_t kMaxStepCases = 3;

// Decodes the answer against the anchor's profile, choosing the profile from
// `table`.
app::Result<GuidePlan> decode(std::string_view answer, const GuideAnchor& anchor,
                              const ProfileTable& table = profiles());

// The envelope checks alone; reads nothing but the plan.
app::Status validate_envelope(const GuidePlan& plan);

}  // namespace lumaro::guides
