#include "bench/support/node.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/support/peer_input.hpp"

namespace lumaro::bench {

std::optional<json::Value> run_node(std::string_view script, const json::Value& input) {
  const std::optional<std::string> path = write_peer_input(input);
  if (!path) return std::nullopt;
  const std::string command = std::string("node ") + shell_quoted(std::string(LUMARO_BENCH_DIR) + "/" + std::string(script)) +
                              " < " + shell_quoted(*path);
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  if (pipe != nullptr) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    if (pclose(pipe) != 0) output.clear();
  }
  std::remove(path->c_str());
  auto parsed = json::parse(output);
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace lumaro::bench
