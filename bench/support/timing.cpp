#include "bench/support/timing.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

Options options(int argc, char** argv, int rounds) {
  Options out{rounds};
  for (int i = 1; i < argc; ++i) {
    const std::string_view given(argv[i]);
    if (given == "--peer-only") out.peer_only = true;
    if (given == "--engine-only") out.engine_only = true;
    if (given.starts_with("--rounds=")) out.rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  return out;
}

}  // namespace lumaro::bench
