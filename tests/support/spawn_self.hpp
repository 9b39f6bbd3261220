// Starting this test program again as a child that runs one test of its own,
// for the tests that kill a process mid-way through its work and then look at
// what it left.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace lumaro::testing {

// Runs the test `test` ("Suite.Name") of this program in a child process,
// with `extra` ("NAME=value" entries) added to the environment, its standard
// output thrown away. The child runs its one test whole, never a shard of the
// parent's run: the parent's GTEST_ settings are left out. Answers the
// child's pid, or -1 when it could not be started.
inline pid_t spawn_self(const std::string& test, std::vector<std::string> extra) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=" + test;
  // An entry of `extra` replaces the parent's of the same name (getenv reads
  // the first of two).
  const auto replaced = [&extra](std::string_view entry) {
    for (const std::string& e : extra)
      if (const auto name = e.find('='); name != std::string::npos && entry.starts_with(e.substr(0, name + 1)))
        return true;
    return false;
  };
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("GTEST_") && !replaced(*e)) env.push_back(*e);
  for (std::string& e : extra) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
  posix_spawn_file_actions_t quiet;
  ::posix_spawn_file_actions_init(&quiet);
  ::posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv.data(), env.data());
  ::posix_spawn_file_actions_destroy(&quiet);
  return spawned == 0 ? pid : -1;
}

}  // namespace lumaro::testing
