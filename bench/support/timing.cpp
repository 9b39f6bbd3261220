#include "bench/support/timing.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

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

std::string load_average() {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (file == nullptr) return "unknown";
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return "unknown";
  const std::string out(line);
  // The three averages only.
  std::size_t at = 0;
  for (int field = 0; field < 3 && at != std::string::npos; ++field) at = out.find(' ', at + 1);
  return out.substr(0, at);
}

}  // namespace lumaro::bench
