/*
 * Runs a peer script once through the shell and turns the ways it can fail into a recorded reason.
 * run_peer_script() leaves the reason in the single string behind failure(), from which
 * sympy_failed() and python_failed() later build their line. A run that succeeds does not clear
 * that string, so it tells of the last failure, not of the last run.
 */
#include "bench/support/peer.hpp"

#include <errno.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <utility>

#include "bench/support/peer_input.hpp"

namespace lumaro::bench {
namespace {

std::string& failure() {
  static std::string why;
  return why;
}

// How a child that ended with `status` (as waitpid reports it) ended.
std::string ending(int status) {
  // The raw status packs exit code and signal together, so the macros have to unpack it: on Linux,
  // exit code 3 arrives as 768.
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "did not end normally";
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

bool peer_failed(std::string_view peer, std::string_view why) {
  std::ostringstream line;
  line << program_invocation_short_name << ": " << peer << " could not measure: " << why << "\n";
  std::cerr << line.str() << std::flush;
  return false;
}

bool sympy_failed(std::string_view at_case) {
  std::string why = at_case.empty() ? failure() : "stopped answering at " + std::string(at_case) + ": " + failure();
  // Asked of the same interpreter under the same environment the script ran
  // in, so that a SymPy hidden or broken for a run counts as missing too.
  const int imported = std::system("/usr/bin/python3 -c 'import sympy' >/dev/null 2>&1");
  if (imported != 0) why += " (is python3-sympy installed for /usr/bin/python3?)";
  return peer_failed("SymPy", why);
}

bool python_failed() {
  return peer_failed("Python", failure() + " (/usr/bin/python3 with its standard library)");
}

std::string last_peer_failure() { return failure(); }

void set_peer_failure(std::string why) { failure() = std::move(why); }

// Works from the end: trims the trailing blanks, then takes what follows the last newline, without
// its indentation. "a\n  b \n\n" is trimmed to "a\n  b" and gives "b".
std::string last_line(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return {};
    rest = rest.substr(0, end + 1);
    const std::size_t start = rest.find_last_of('\n');
    const std::string_view line = start == std::string_view::npos ? rest : rest.substr(start + 1);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos) return std::string(line.substr(first));
    rest = rest.substr(0, start == std::string_view::npos ? 0 : start);
  }
  return {};
}

std::optional<json::Value> run_peer_script(std::string_view program, std::string_view script, const json::Value& input) {
  const std::string name(script);
  const std::optional<std::string> path = write_peer_input(input);
  // The null written here does not matter: the call is for a second temporary file, which the
  // shell empties and fills with the script's standard error.
  const std::optional<std::string> errors = write_peer_input(json::Value());
  // One file may exist without the other, so the one that was made is removed.
  if (!path || !errors) {
    if (path) std::remove(path->c_str());
    if (errors) std::remove(errors->c_str());
    set_peer_failure(name + ": no input file could be made in the temporary folder");
    return std::nullopt;
  }
  const std::string command = std::string(program) + " " + shell_quoted(std::string(LUMARO_BENCH_DIR) + "/" + name) +
                              " < " + shell_quoted(*path) + " 2> " + shell_quoted(*errors);
  // The pipe carries standard output alone. With the errors going to a file, reading it to its end
  // cannot stall on a full error pipe.
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  int status = -1;
  if (pipe != nullptr) {
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // Waits for the child to end, so the output is read to its end first.
    status = pclose(pipe);
  }
  // Read before the file is removed, and before the failures are sorted out, which take their
  // reason from its last line.
  const std::string written = read_whole(*errors);
  std::remove(path->c_str());
  std::remove(errors->c_str());
  std::cerr << written << std::flush;
  if (pipe == nullptr) {
    set_peer_failure(name + ": could not be started");
    return std::nullopt;
  }
  // A program the shell cannot find ends up here, with exit status 127, not at the null pipe
  // above.
  if (status != 0) {
    const std::string said = last_line(written);
    set_peer_failure(name + ": " + ending(status) + (said.empty() ? std::string() : ": " + said));
    return std::nullopt;
  }
  auto parsed = json::parse(output);
  if (!parsed) {
    set_peer_failure(name + ": answered no JSON");
    return std::nullopt;
  }
  return *parsed;
}

}  // namespace lumaro::bench
