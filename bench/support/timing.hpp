// What the benchmarks that time cases one by one print of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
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

}  // namespace lumaro::bench
