// What the benchmarks that time cases one by one print of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::bench {

// The median of the times, the mean of the middle two for an even count; 0
// for none.
double median(std::vector<double> times);

// The three load averages of /proc/loadavg ("1.20 0.80 0.50"), "unknown"
// when they cannot be read: printed beside side-by-side figures.
std::string load_average();

// The options of the side-by-side benchmarks, read from what Google
// Benchmark left of the command line: --rounds=N (at least 1), --peer-only
// (the side-by-side run alone) and --engine-only (the Google Benchmark cases
// alone).
struct Options {
  int rounds;
  bool peer_only = false;
  bool engine_only = false;
};
Options options(int argc, char** argv, int rounds);

// Items per second from a plain timed loop: `work` is called again until
// `span` has passed, and answers how many items each call did.
double per_second(const std::function<std::size_t()>& work, std::chrono::milliseconds span = std::chrono::seconds(1));

}  // namespace lumaro::bench
