#include "bench/support/node.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace lumaro::bench {

std::optional<json::Value> run_node(std::string_view script, const json::Value& input) {
  char path[] = "/tmp/lumaro-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  close(fd);
  std::ofstream(path) << json::write(input);
  const std::string command = std::string("node ") + LUMARO_BENCH_DIR + "/" + std::string(script) + " < " + path;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe != nullptr) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    if (pclose(pipe) != 0) output.clear();
  }
  std::remove(path);
  auto parsed = json::parse(output);
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace lumaro::bench
