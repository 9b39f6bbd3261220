#include "app/marker/scratch.hpp"

#include <unistd.h>

#include <system_error>

#include "app/digest.hpp"
#include "app/store/store.hpp"

namespace lumaro::service::marker {

void Scratch::remove() {
  if (folder_.empty()) return;
  const std::filesystem::path folder = std::exchange(folder_, {});
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // Removes "marking" only when it is an empty folder: it stays while another
  // run's folder is inside, and whatever else lies there under that name is
  // not the marker's to remove.
  ::rmdir(folder.parent_path().c_str());
}

std::optional<std::filesystem::path> scratch_path(const std::filesystem::path& database) {
  if (!database.has_parent_path()) return std::nullopt;
  return database.parent_path() / store::kScratchFolder / digest::uuid_v4();
}

}  // namespace lumaro::service::marker
