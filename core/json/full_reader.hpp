// The general reader alone.
//
// `json::parse` reads the plainest texts (integers, ASCII strings without
// escapes, no repeated key) on a quicker road and hands every other text to
// the general reader; for every text both give the same value or the same
// refusal. This is that general reader, for the tests that hold the two roads
// to each other.
#pragma once

#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::json {

Result<Value> parse_fully(std::string_view text, ParseOptions options = {});

}  // namespace lumaro::json
