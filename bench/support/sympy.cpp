#include "bench/support/sympy.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/support/peer_input.hpp"

namespace lumaro::bench {

std::optional<json::Value> run_sympy(std::string_view script, const json::Value& input) {
  const std::optional<std::string> path = write_peer_input(input);
  if (!path) return std::nullopt;
  const std::string command = std::string("/usr/bin/python3 ") + shell_quoted(std::string(LUMARO_BENCH_DIR) + "/" + std::string(script)) +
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

SympySession::SympySession(std::string_view script, std::string_view argument) {
  // A script that has died shows as a failed write, not as SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int down[2];
  int up[2];
  if (pipe(down) != 0) return;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  const std::string path = std::string(LUMARO_BENCH_DIR) + "/" + std::string(script);
  const std::string arg(argument);
  child_ = fork();
  if (child_ == 0) {
    dup2(down[0], STDIN_FILENO);
    dup2(up[1], STDOUT_FILENO);
    close(down[0]);
    close(down[1]);
    close(up[0]);
    close(up[1]);
    execl("/usr/bin/python3", "python3", path.c_str(), arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(down[0]);
  close(up[1]);
  if (child_ < 0) {
    close(down[1]);
    close(up[0]);
    return;
  }
  to_ = fdopen(down[1], "w");
  from_ = fdopen(up[0], "r");
}

SympySession::~SympySession() {
  if (to_ != nullptr) std::fclose(to_);
  if (from_ != nullptr) std::fclose(from_);
  if (child_ > 0) waitpid(child_, nullptr, 0);
}

std::optional<json::Value> SympySession::ask(const json::Value& question) {
  if (to_ == nullptr || from_ == nullptr) return std::nullopt;
  const std::string line = json::write(question) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), to_) != line.size() || std::fflush(to_) != 0) return std::nullopt;
  std::string answer;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, from_) != nullptr) {
    answer += buffer;
    if (!answer.empty() && answer.back() == '\n') break;
  }
  auto parsed = json::parse(answer);
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace lumaro::bench
