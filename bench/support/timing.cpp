#include "bench/support/timing.hpp"

#include <algorithm>

namespace lumaro::bench {

double median(std::vector<double> times) {
  if (times.empty()) return 0.0;
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double per_second(const std::function<std::size_t()>& work, std::chrono::milliseconds span) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t done = 0;
  while (std::chrono::steady_clock::now() - start < span) done += work();
  return static_cast<double>(done) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace lumaro::bench
