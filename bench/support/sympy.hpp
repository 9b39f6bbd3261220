// Runs one of the SymPy peer scripts kept beside the benchmarks.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::bench {

// Writes `input` as JSON to a temporary file, runs `/usr/bin/python3 <script>`
// (a file name in the benchmarks' folder) with that file as its standard
// input, and reads its standard output as JSON. Nothing when the script
// cannot be run, fails, or answers no JSON, with the failure recorded
// (last_peer_failure()).
std::optional<json::Value> run_sympy(std::string_view script, const json::Value& input);

// A peer script kept running beside the benchmark and asked one line at a
// time, so that both sides are timed pair by pair under the same load:
// `/usr/bin/python3 <script> <argument>`, one JSON line in, one out. What it
// writes on standard error is passed on when the session ends.
class SympySession {
 public:
  SympySession(std::string_view script, std::string_view argument);
  ~SympySession();
  SympySession(const SympySession&) = delete;
  SympySession& operator=(const SympySession&) = delete;

  // The answer line to `question` read as JSON; nothing, with the failure
  // recorded (last_peer_failure()), once the script has failed or answered no
  // JSON.
  std::optional<json::Value> ask(const json::Value& question);

 private:
  void fail(std::string_view why);
  std::string read_errors() const;

  std::string script_;
  std::string errors_;
  bool failed_ = false;
  pid_t child_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

}  // namespace lumaro::bench
