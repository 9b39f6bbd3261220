// UTF-8 text as the data topic measures it: labels shown to the learner are
// counted in Unicode scalar values, and trimming removes the characters of the
// Unicode White_Space property at both ends. The texts come from the strict
// JSON reader or the delimited reader, both of which prove them UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumaro::data::model {

// The number of Unicode scalar values of a UTF-8 text.
std::size_t characters(std::string_view text);

// The text without its leading and trailing White_Space characters.
std::string_view trim(std::string_view text);

}  // namespace lumaro::data::model
