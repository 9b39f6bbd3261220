// UTF-8 text as the data topic trims it: the characters of the Unicode
// White_Space property at both ends (labels shown to the learner are counted
// in Unicode scalar values, core::utf8_scalar_count). The texts come from the
// strict JSON reader or the delimited reader, both of which prove them UTF-8.
#pragma once

#include <string_view>

#include "core/support/utf8.hpp"

namespace lumaro::data::model {

// The text without its leading and trailing White_Space characters: the
// engine's one trim (core::trim_white_space, which the database layer's
// base::trim_white_space is too), under the name the data topic's readers
// use.
inline std::string_view trim(std::string_view text) { return core::trim_white_space(text); }

}  // namespace lumaro::data::model
