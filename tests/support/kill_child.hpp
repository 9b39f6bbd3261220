// The harness of the kill tests: a forked child applies commands and reports
// each one it saw done on a pipe, one line "<n> <fingerprint> <args>" after a
// first line "ready"; the parent kills it with SIGKILL after a delay and reads
// back what it had acknowledged before reopening the store.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "core/json/json.hpp"

namespace lumaro::testing {

// Reads the child's report until `delay` has passed (counted from its "ready"
// line when `after_ready`, from now otherwise), then kills it, reaps it and
// drains what it had written. With `acknowledged_first`, the delay starts only
// once the report acknowledges that many commands after "ready": a round that
// must see progress waits for it instead of hoping the machine is quick
// enough, and is killed anyway a minute after "ready" if none comes.
inline std::string run_child_until(pid_t child, int report, std::chrono::milliseconds delay, bool after_ready = true,
                                   std::size_t acknowledged_first = 0) {
  std::string received;
  char buffer[65536];
  const bool waits = after_ready;
  auto deadline = std::chrono::steady_clock::now() + (waits ? std::chrono::milliseconds(20000) : delay);
  bool ready = !waits;
  for (;;) {
    const std::size_t at = received.find("ready\n");
    if (!ready && at != std::string::npos) {
      ready = true;
      deadline = std::chrono::steady_clock::now() +
                 (acknowledged_first > 0 ? std::chrono::milliseconds(60000) : delay);
    }
    if (ready && waits && acknowledged_first > 0) {
      std::size_t lines = 0;
      for (std::size_t i = at + 6; i < received.size(); ++i) lines += received[i] == '\n';
      if (lines >= acknowledged_first) {
        deadline = std::chrono::steady_clock::now() + delay;
        acknowledged_first = 0;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{report, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = ::read(report, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (;;) {
    const ssize_t got = ::read(report, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

// The commands a report acknowledges, by number: their answer's fingerprint
// and their arguments. The last line, cut by the kill, is left out.
inline std::map<int, std::pair<std::string, json::Value>> acknowledged_commands(const std::string& received) {
  std::map<int, std::pair<std::string, json::Value>> acknowledged;
  std::istringstream lines(received);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == "ready" || line.empty()) continue;
    std::istringstream fields(line);
    int n = 0;
    std::string print;
    std::string args;
    fields >> n >> print;
    std::getline(fields, args);
    auto parsed = json::parse(args);
    if (!parsed) continue;
    acknowledged[n] = {print, *parsed};
  }
  return acknowledged;
}

}  // namespace lumaro::testing
