#include "bench/support/sympy.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "bench/support/peer.hpp"
#include "bench/support/peer_input.hpp"

namespace lumaro::bench {

std::optional<json::Value> run_sympy(std::string_view script, const json::Value& input) {
  return run_peer_script("/usr/bin/python3", script, input);
}

SympySession::SympySession(std::string_view script, std::string_view argument) : script_(script) {
  // A script that has died shows as a failed write, not as SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // What the script writes on standard error goes to a file, passed on when
  // the session ends; its last line says why a script that failed did.
  const std::optional<std::string> errors = write_peer_input(json::Value());
  if (!errors) {
    fail("no file for its standard error could be made in the temporary folder");
    return;
  }
  errors_ = *errors;
  const int error_fd = open(errors_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (error_fd < 0) {
    fail("its standard error's file could not be opened");
    return;
  }
  int down[2];
  int up[2];
  if (pipe(down) != 0) {
    close(error_fd);
    fail("no pipe could be made");
    return;
  }
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    close(error_fd);
    fail("no pipe could be made");
    return;
  }
  const std::string path = std::string(LUMARO_BENCH_DIR) + "/" + script_;
  const std::string arg(argument);
  child_ = fork();
  if (child_ == 0) {
    dup2(down[0], STDIN_FILENO);
    dup2(up[1], STDOUT_FILENO);
    dup2(error_fd, STDERR_FILENO);
    close(down[0]);
    close(down[1]);
    close(up[0]);
    close(up[1]);
    execl("/usr/bin/python3", "python3", path.c_str(), arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(error_fd);
  close(down[0]);
  close(up[1]);
  if (child_ < 0) {
    close(down[1]);
    close(up[0]);
    fail("could not be started");
    return;
  }
  to_ = fdopen(down[1], "w");
  from_ = fdopen(up[0], "r");
}

SympySession::~SympySession() {
  if (to_ != nullptr) std::fclose(to_);
  if (from_ != nullptr) std::fclose(from_);
  if (child_ > 0) waitpid(child_, nullptr, 0);
  if (!errors_.empty()) {
    std::cerr << read_errors() << std::flush;
    std::remove(errors_.c_str());
  }
}

std::string SympySession::read_errors() const {
  std::ifstream in(errors_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SympySession::fail(std::string_view why) {
  failed_ = true;
  set_peer_failure(script_ + ": " + std::string(why));
}

std::optional<json::Value> SympySession::ask(const json::Value& question) {
  if (failed_ || to_ == nullptr || from_ == nullptr) {
    if (!failed_) fail("could not be started");
    return std::nullopt;
  }
  // The reason of a script that stopped: the last line it wrote on standard
  // error (a Python traceback ends with the error), else what was seen.
  const auto stopped = [&](std::string_view seen) {
    const std::string said = last_line(read_errors());
    fail(said.empty() ? std::string(seen) : std::string(seen) + ": " + said);
    return std::nullopt;
  };
  const std::string line = json::write(question) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), to_) != line.size() || std::fflush(to_) != 0)
    return stopped("stopped reading its questions");
  std::string answer;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, from_) != nullptr) {
    answer += buffer;
    if (!answer.empty() && answer.back() == '\n') break;
  }
  if (answer.empty()) {
    // The script closed its output: it has ended, or is ending, and said why.
    std::fclose(to_);
    to_ = nullptr;
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) == child_) {
      child_ = -1;
      return stopped(WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                       : std::string("ended without answering"));
    }
    return stopped("ended without answering");
  }
  auto parsed = json::parse(answer);
  if (!parsed) return stopped("answered no JSON");
  return *parsed;
}

}  // namespace lumaro::bench
