// The process's copies place for the shell's tests: where the copies a
// window receives are kept (it follows TMPDIR while no folder was set), put
// under a test's own folder, and the received copies found in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/copy/place.hpp"

namespace lumaro::desktop::testing {

// The process's copies place inside `folder` for one test, as it was
// afterwards.
class CopiesIn {
 public:
  explicit CopiesIn(const std::filesystem::path& folder) {
    if (const char* was = std::getenv("TMPDIR")) earlier_ = was;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~CopiesIn() {
    if (earlier_) ::setenv("TMPDIR", earlier_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  CopiesIn(const CopiesIn&) = delete;
  CopiesIn& operator=(const CopiesIn&) = delete;

 private:
  std::optional<std::string> earlier_;
};

// The received copies in the copies place.
inline std::vector<std::filesystem::path> received_copies() {
  std::vector<std::filesystem::path> out;
  std::error_code error;
  for (std::filesystem::directory_iterator it(copy::folder(), error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("lumaro-copia-recebida-")) out.push_back(it->path());
  return out;
}

}  // namespace lumaro::desktop::testing
