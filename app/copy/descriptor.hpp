// An open file descriptor closed when dropped, and the failures of file calls
// as every copy answers them (copy::failure).
#pragma once

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/copy/places.hpp"
#include "app/model/error.hpp"

namespace lumaro::copy {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { close(); }
  int get() const { return fd_; }
  // Closes it now; the outcome of close(2).
  int close() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The failure of the file call that just set errno (see failure).
inline model::AppError errno_failure() { return failure(std::error_code(errno, std::generic_category())); }

// Writes every byte, or answers the failure.
inline app::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_failure());
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

// Flushes a folder's entries (a file just named in it) to the disk.
app::Status sync_folder(const std::filesystem::path& folder);

}  // namespace lumaro::copy
