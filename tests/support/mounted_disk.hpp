// Runs one test of this test program again, in a program of its own inside a
// mount namespace of its own that holds a small file system (tmpfs) mounted
// for it: a real disk the test can fill. Nothing of the calling process's
// threads goes with the child, and everything it uses is made before it is
// forked. Where mounting is not allowed the answer says so, and the caller
// plays the full disk another way. `fill` then takes the disk's every block.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace lumaro::testing {

// What run_on_mounted_disk answers when the file system could not be mounted.
inline constexpr int kMayNotMount = 77;

// Mounts a tmpfs with `options` at `mount_point` (a folder that exists) and
// runs the test `test` (its full GoogleTest name) there, with the mount point
// in the environment variable `variable`; answers the program's exit status,
// kMayNotMount where it may not mount, or -1 when it ended by a signal.
inline int run_on_mounted_disk(const std::filesystem::path& mount_point, std::string_view variable,
                               std::string_view test, const std::string& options = "size=32m,mode=0700") {
  std::vector<std::string> environment;
  // Without GoogleTest's own settings: a shard's would deal the one test to
  // another shard, and an output file's would be written over.
  for (char** each = environ; *each != nullptr; ++each)
    if (!std::string_view(*each).starts_with("GTEST_")) environment.emplace_back(*each);
  environment.push_back(std::string(variable) + "=" + mount_point.string());
  std::vector<char*> envp;
  for (std::string& each : environment) envp.push_back(each.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + std::string(test);
  std::string brief = "--gtest_brief=1";
  char* argv[] = {program.data(), filter.data(), brief.data(), nullptr};
  const std::string point = mount_point.string();
  std::cout.flush();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      _exit(kMayNotMount);
    ::execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Takes every free block of the disk into `filler`.
inline void fill(const std::filesystem::path& filler) {
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string block(65536, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  while (fd >= 0 && ::write(fd, "x", 1) == 1) {
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace lumaro::testing
