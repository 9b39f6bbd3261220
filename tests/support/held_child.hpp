// Kill tests of the writers that fill a temporary file (or folder) before it
// takes its name: a child (this program again, tests/support/spawn_self.hpp)
// stops for good at the moment its writer has made and locked the temporary
// (base::watch_held_temporaries), and the parent kills it there or lets it
// run on holding it, then looks at what the next writer or start leaves.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/base/folders.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::testing {

// In the child: from now on, the first temporary held writes its path to
// `mark` (whole, through a rename) and stops the process until it is killed.
inline void stop_at_first_held(const std::filesystem::path& mark) {
  base::watch_held_temporaries([mark](const std::filesystem::path& held) {
    const std::filesystem::path partial = mark.string() + ".partial";
    std::ofstream(partial) << held.string();
    std::filesystem::rename(partial, mark);
    for (;;) ::pause();
  });
}

// A child stopped at its held temporary.
class HeldChild {
 public:
  explicit HeldChild(pid_t pid) : pid_(pid) {}
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;
  ~HeldChild() { kill(); }

  // Waits, as long as a busy machine may need, until the child stopped:
  // the path of the temporary it holds, none when it ended first.
  std::optional<std::filesystem::path> held(const std::filesystem::path& mark) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code error;
      if (std::filesystem::exists(mark, error)) return std::filesystem::path(read_text(mark));
      int status = 0;
      if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }

  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

}  // namespace lumaro::testing
