/*
 * Times two sides of the same work in turn and prints their medians and ratios. print_paired()
 * collects one list of times per case and side, round after round, and makes its tables only when
 * every round is over, so printing rows never falls between timed calls. Instruction counts, where
 * there are any, go through the same table code. per_second() stands apart, with a loop and clock
 * of its own.
 */
#include "bench/support/timing.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/support/instructions.hpp"

namespace lumaro::bench {

double median(std::vector<double> times) {
  if (times.empty()) return 0.0;
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  // For 1, 2, 4 and 10 this is (2 + 4) / 2 = 3.
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double per_second(const std::function<std::size_t()>& work, std::chrono::milliseconds span) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t done = 0;
  while (std::chrono::steady_clock::now() - start < span) done += work();
  // Divides by the time really passed, not by span, as the last call may overrun it: with a span
  // of 1 s, calls of 0.4 s end after three calls and 1.2 s.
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
  // Each search starts one past the last space found. In "1.20 0.80 0.50 1/234 567" at moves to 4,
  // 9 and 14, and the cut at 14 leaves "1.20 0.80 0.50"; with fewer spaces at ends as npos and the
  // whole line is kept.
  for (int field = 0; field < 3 && at != std::string::npos; ++field) at = out.find(' ', at + 1);
  return out.substr(0, at);
}

std::vector<double> print_paired(std::string_view title, std::string_view ours, std::string_view theirs,
                                 const std::vector<Paired>& cases, int rounds) {
  using Clock = std::chrono::steady_clock;
  // Both borders lie outside the two clock readings, so their own cost is not in the time.
  const auto timed = [](const std::function<void()>& call) {
    instructions::border();
    const auto start = Clock::now();
    call();
    const double took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    instructions::border();
    return took;
  };
  std::printf("\n%.*s\nload average before: %s\n", static_cast<int>(title.size()), title.data(), load_average().c_str());
  std::printf("each case: %d rounds, one call of each side per round, alternating which goes first; medians\n", rounds);
  std::vector<std::vector<double>> mine(cases.size()), peer(cases.size());
  // Under bench/instructions.sh, each call's instructions too.
  std::vector<std::vector<double>> mine_counted(cases.size()), peer_counted(cases.size());
  for (int round = 0; round < rounds; ++round)
    for (std::size_t at = 0; at < cases.size(); ++at) {
      const Paired& c = cases[at];
      for (int side = 0; side < 2; ++side) {
        // Ours goes first when round and case number add up to an even number: case 0 in round 0,
        // case 1 in round 1. Neighbouring cases therefore start with different sides.
        const bool first_ours = (round + static_cast<int>(at)) % 2 == 0;
        const bool is_ours = (side == 0) == first_ours;
        if (c.before) c.before();
        (is_ours ? mine : peer)[at].push_back(timed(is_ours ? c.ours : c.theirs));
        // Read straight after the timed call, before another call can replace the count. Without a
        // count nothing is added, and the median of an empty list is 0.
        if (const auto counted = instructions::last_call())
          (is_ours ? mine_counted : peer_counted)[at].push_back(static_cast<double>(*counted));
      }
      if (c.after) c.after();
    }
  // One table of medians (`unit` after each side's name, `format` each
  // figure) with each case's ratio; answers the ratios.
  const auto table = [&](const std::vector<std::vector<double>>& a_side, const std::vector<std::vector<double>>& b_side,
                         const char* unit, const char* format, const char* summary) {
    std::printf("%-28s %14s %14s %8s\n", "case", (std::string(ours) + unit).c_str(), (std::string(theirs) + unit).c_str(),
                "ratio");
    std::vector<double> out;
    std::size_t most = 0;
    for (std::size_t at = 0; at < cases.size(); ++at) {
      const double a = median(a_side[at]);
      const double b = median(b_side[at]);
      // A zero median on their side gives the ratio 0 instead of a division by zero.
      out.push_back(b > 0 ? a / b : 0.0);
      // out and cases share their index, so most also finds the name; of equal ratios the first
      // stays the worst.
      if (out.back() > out[most]) most = at;
      std::printf("%-28s ", cases[at].name.c_str());
      std::printf(format, a, b, out.back());
    }
    if (!out.empty())
      std::printf("%smedian ratio %.2fx; worst %.2fx (%s)\n", summary, median(out), out[most], cases[most].name.c_str());
    return out;
  };
  // The answered ratios are those of time; the ones by instructions are only printed.
  const std::vector<double> ratios = table(mine, peer, " us", "%14.1f %14.1f %7.2fx\n", "");
  if (instructions::counting()) {
    std::printf("by instructions (callgrind; medians):\n");
    table(mine_counted, peer_counted, "", "%14.0f %14.0f %7.2fx\n", "by instructions: ");
  }
  std::printf("load average after: %s\n", load_average().c_str());
  return ratios;
}

}  // namespace lumaro::bench
