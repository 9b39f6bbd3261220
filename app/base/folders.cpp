#include "app/base/folders.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace lumaro::base {
namespace {

constexpr mode_t kFolderMode = 0700;

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code private_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    partial /= part;
    struct stat entry {};
    if (::stat(partial.c_str(), &entry) == 0) {
      if (!S_ISDIR(entry.st_mode)) return std::make_error_code(std::errc::not_a_directory);
      continue;
    }
    if (::mkdir(partial.c_str(), kFolderMode) == 0) {
      if (::chmod(partial.c_str(), kFolderMode) != 0) return last_error();
      continue;
    }
    // Another process may have made it meanwhile.
    if (errno != EEXIST) return last_error();
  }
  struct stat entry {};
  if (::stat(folder.c_str(), &entry) != 0) return last_error();
  if (!S_ISDIR(entry.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  if ((entry.st_mode & 07777) != kFolderMode && ::chmod(folder.c_str(), kFolderMode) != 0) return last_error();
  return {};
}

}  // namespace lumaro::base
