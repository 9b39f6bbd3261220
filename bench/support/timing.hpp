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

// Items per second from a plain timed loop: `work` is called again until
// `span` has passed, and answers how many items each call did.
double per_second(const std::function<std::size_t()>& work, std::chrono::milliseconds span = std::chrono::seconds(1));

// One case timed on two sides alike: `before` (untimed) ahead of each call of
// either side, then the side's call, timed alone; `after` (untimed, when
// given) once both sides of a round were called: where the answers the two
// sides kept are set beside each other.
struct Paired {
  std::string name;
  std::function<void()> before;
  std::function<void()> ours;
  std::function<void()> theirs;
  std::function<void()> after = {};
};

// Times `rounds` rounds; each round calls every case's two sides once each,
// alternating which goes first, so that both meet the same state of the
// machine. Prints each case's median of either side and their ratio (ours
// over theirs), then the median of those ratios and the worst (highest) one,
// with the load average before and after; answers the per-case ratios.
std::vector<double> print_paired(std::string_view title, std::string_view ours, std::string_view theirs,
                                 const std::vector<Paired>& cases, int rounds);

}  // namespace lumaro::bench
