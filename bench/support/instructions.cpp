/*
 * Counts through callgrind's dump files: each border is a getppid() call, at which callgrind
 * dumps, and last_call() finds this process's newest dump and reads the total on its summary line.
 * With LUMARO_CALLGRIND_OUT unset or empty, border() makes no call and last_call() answers
 * nothing.
 */
#include "bench/support/instructions.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace lumaro::bench::instructions {
namespace {

const char* prefix() { return std::getenv("LUMARO_CALLGRIND_OUT"); }

}  // namespace

bool counting() { return prefix() != nullptr && *prefix() != '\0'; }

void border() {
  if (counting()) (void)::getppid();
}

std::optional<std::uint64_t> last_call() {
  if (!counting()) return std::nullopt;
  // callgrind names the files "<prefix>.<pid>.<n>", n counting the dumps.
  const std::filesystem::path base(std::string(prefix()) + "." + std::to_string(::getpid()));
  // The closing dot keeps process 12 from taking the files of process 123.
  const std::string start = base.filename().string() + ".";
  std::error_code error;
  long newest = -1;
  for (const auto& entry : std::filesystem::directory_iterator(base.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(start)) continue;
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + start.size(), &end, 10);
    // Compared as numbers, so that dump 10 beats dump 9; a name with more than digits at its end
    // is passed over.
    if (end != nullptr && *end == '\0' && n > newest) newest = n;
  }
  if (newest < 0) return std::nullopt;
  std::ifstream in(base.string() + "." + std::to_string(newest));
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("summary: ")) return std::strtoull(line.c_str() + 9, nullptr, 10);
  return std::nullopt;
}

}  // namespace lumaro::bench::instructions
