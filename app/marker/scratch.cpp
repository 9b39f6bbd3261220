#include "app/marker/scratch.hpp"

#include <system_error>

#include "app/digest/digest.hpp"
#include "app/store/store.hpp"

namespace lumaro::service::marker {

void Scratch::remove() {
  if (folder_.empty()) return;
  const std::filesystem::path folder = std::exchange(folder_, {});
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // Fails, as it should, while another run's folder is still inside.
  std::filesystem::remove(folder.parent_path(), ignored);
}

std::optional<std::filesystem::path> scratch_path(const std::filesystem::path& database) {
  if (!database.has_parent_path()) return std::nullopt;
  return database.parent_path() / store::kScratchFolder / digest::uuid_v4();
}

}  // namespace lumaro::service::marker
