// What a side-by-side part says when its peer could not measure, and how the
// peer scripts are run once: a peer that cannot run fails the program with
// one line on standard error naming the peer and why, and so does one whose
// answer differs from the engine's (bench/support/compare.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::bench {

// Prints "PROGRAM: PEER could not measure: WHY" as one line on standard
// error; answers false, which the side-by-side part answers in its turn.
bool peer_failed(std::string_view peer, std::string_view why);

// peer_failed() for SymPy's scripts and for Python's own (its standard
// library), with last_peer_failure() and, for a session asked case by case,
// the case it stopped at ("stopped answering at CASE: ..."). The hint that
// python3-sympy is needed is given only when /usr/bin/python3 cannot import
// SymPy: a script that stops part-way has it.
bool sympy_failed(std::string_view at_case = {});
bool python_failed();

// Why the peer script that failed last failed, for peer_failed(): the last
// line it wrote on standard error, else how it ended; "" when none failed.
std::string last_peer_failure();

// Records why a peer script failed (the runners of the peer scripts).
void set_peer_failure(std::string why);

// Writes `input` as JSON to a temporary file, runs `program` with `script` (a
// path below the benchmarks' folder) and that file as its standard input, and
// reads its standard output as JSON. What the script writes on standard
// error is passed on. Nothing, with the failure recorded, when the script
// cannot be run, fails, or answers no JSON.
std::optional<json::Value> run_peer_script(std::string_view program, std::string_view script, const json::Value& input);

// The last line of `text` that holds more than blanks; "" for none.
std::string last_line(std::string_view text);

}  // namespace lumaro::bench
