/*
 * Takes a program from its command line to its exit status. run() is run_with() with the library's
 * own runner as the cases, and a refused command line ends in status 1 before a benchmark starts.
 */
#include "bench/support/main.hpp"

#include <benchmark/benchmark.h>
#include <errno.h>

#include <cstdio>

namespace lumaro::bench {

std::optional<Options> read_command_line(int& argc, char** argv, int rounds) {
  benchmark::Initialize(&argc, argv);
  const auto given = take_options(argc, argv, rounds);
  if (!given) {
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, given.error().c_str());
    return std::nullopt;
  }
  // Has to come last: it reports whatever Google Benchmark and take_options() left in argv, so a
  // shared option still there would be refused.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
  return *given;
}

int run(int argc, char** argv, int rounds, const std::function<bool(const Options& given)>& side_by_side) {
  return run_with(argc, argv, rounds, [] { benchmark::RunSpecifiedBenchmarks(); }, side_by_side);
}

int run_with(int argc, char** argv, int rounds, const std::function<void()>& cases,
             const std::function<bool(const Options& given)>& side_by_side) {
  const auto given = read_command_line(argc, argv, rounds);
  if (!given) return 1;
  const int status = run_parts(*given, cases, side_by_side);
  benchmark::Shutdown();
  return status;
}

}  // namespace lumaro::bench
