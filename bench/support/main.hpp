// The main of every benchmark program, so that one command line
// (`./lumaro.sh bench ARGS`) serves them all.
#pragma once

#include <functional>
#include <optional>

#include "bench/support/options.hpp"

namespace lumaro::bench {

// Google Benchmark's options, then the four of take_options(); nothing
// (after naming it) when one of those is refused or any other argument is
// left.
std::optional<Options> read_command_line(int& argc, char** argv, int rounds);

// Reads the command line, then runs the program's Google Benchmark cases and
// its side-by-side part (if it has one) as run_parts() does, given the
// options. Answers the program's exit status: 1 for an argument it does not
// read or refuses, or a side-by-side part that could not measure.
int run(int argc, char** argv, int rounds = 1, const std::function<bool(const Options& given)>& side_by_side = {});

// The same for a program that runs its Google Benchmark cases itself
// (`cases`: with a reporter of its own, or printing what follows from them).
int run_with(int argc, char** argv, int rounds, const std::function<void()>& cases,
             const std::function<bool(const Options& given)>& side_by_side = {});

}  // namespace lumaro::bench
