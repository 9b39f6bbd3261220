#include "app/copy/place.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "app/base/folders.hpp"
#include "app/copy/places.hpp"

namespace lumaro::copy {

namespace {

struct Place {
  std::mutex mutex;
  std::optional<std::filesystem::path> folder;
};

Place& place() {
  static Place value;
  return value;
}

model::AppError refused(std::string text) { return model::AppError("copy_error", std::move(text)); }

// The folder is where the copy goes: its failures are the copy's own (a full
// disk is the want of room, whichever folder of the road met it).
model::AppError system_failure(int error) { return failure(std::error_code(error, std::generic_category())); }

}  // namespace

std::filesystem::path place_at(const std::filesystem::path& folder) {
  std::filesystem::path named = folder.lexically_normal();
  if (!named.has_filename() && named.has_parent_path()) named = named.parent_path();
  if (!named.has_parent_path()) return named;
  return base::resolved(named.parent_path()) / named.filename();
}

void set_folder(std::filesystem::path folder) {
  std::filesystem::path resolved = place_at(folder);
  Place& cell = place();
  std::scoped_lock lock(cell.mutex);
  if (!cell.folder) cell.folder = std::move(resolved);
}

std::filesystem::path folder() {
  Place& cell = place();
  {
    std::scoped_lock lock(cell.mutex);
    if (cell.folder) return *cell.folder;
  }
  const char* temporary = std::getenv("TMPDIR");
  const std::filesystem::path shared = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
  return place_at(shared / ("lumaro-copias-" + std::to_string(::geteuid())));
}

app::Status private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
  const bool made = ::mkdir(folder.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) return std::unexpected(system_failure(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(system_failure(errno));
  // A folder someone else made (in a shared temporary folder, say) or a link
  // in its place is never written into.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return std::unexpected(refused("The copies folder is not this user's own."));
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::unexpected(system_failure(errno));
  // Copies are written into it next: the folder is on the disk first.
  if (made)
    if (const std::error_code flushed = base::sync_folder(folder.has_parent_path() ? folder.parent_path() : "."))
      return std::unexpected(failure(flushed));
  return {};
}

}  // namespace lumaro::copy
