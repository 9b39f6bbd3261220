#include "desktop/private_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "app/base/folders.hpp"

namespace lumaro::desktop {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Gives one entry its owner-only mode, through a descriptor opened without
// following a final symbolic link, so that an entry swapped for a link
// meanwhile is left alone.
void restrict_entry(const fs::path& path, bool follow = false) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return;
  struct stat entry {};
  if (::fstat(fd, &entry) == 0 && entry.st_uid == ::geteuid()) {
    const mode_t wanted = S_ISDIR(entry.st_mode) ? kFolderMode : S_ISREG(entry.st_mode) ? kFileMode : 0;
    // O_PATH descriptors take no fchmod; the /proc link names the same inode.
    if (wanted != 0 && (entry.st_mode & 07777) != wanted)
      ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), wanted);
  }
  ::close(fd);
}

}  // namespace

bool make_private(const fs::path& folder) {
  std::error_code ec;
  // The folder itself may be a link the learner made to a folder elsewhere.
  if (base::private_folder(folder)) return false;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    restrict_entry(it->path());
  }
  return true;
}

}  // namespace lumaro::desktop
