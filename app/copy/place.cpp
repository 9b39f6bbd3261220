#include "app/copy/place.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>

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

}  // namespace

void set_folder(std::filesystem::path folder) {
  Place& cell = place();
  std::scoped_lock lock(cell.mutex);
  if (!cell.folder) cell.folder = std::move(folder);
}

std::filesystem::path folder() {
  Place& cell = place();
  {
    std::scoped_lock lock(cell.mutex);
    if (cell.folder) return *cell.folder;
  }
  const char* temporary = std::getenv("TMPDIR");
  if (temporary != nullptr && *temporary != '\0') return temporary;
  return "/tmp";
}

}  // namespace lumaro::copy
