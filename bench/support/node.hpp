// Runs one of the Node peer scripts kept beside the benchmarks.
#pragma once

#include <optional>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::bench {

// Writes `input` as JSON to a temporary file, runs `node <script>` (a path
// below the benchmarks' folder) with that file as its standard input, and
// reads its standard output as JSON. Nothing when the script cannot be run,
// fails, or answers no JSON, with the failure recorded (last_peer_failure()).
std::optional<json::Value> run_node(std::string_view script, const json::Value& input);

}  // namespace lumaro::bench
