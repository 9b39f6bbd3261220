// What a test sees of a marking run from outside: the scratch folders beside
// the learner's database and the computation permits left free.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/runtime/permits.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker::testing {

inline std::filesystem::path marking_folder(lumaro::testing::ServiceFixture& fixture) {
  return fixture.data() / std::string(store::kScratchFolder);
}

inline std::vector<std::filesystem::path> scratch_folders(lumaro::testing::ServiceFixture& fixture) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(marking_folder(fixture), ec), end; !ec && it != end; it.increment(ec))
    found.push_back(it->path());
  return found;
}

// Takes every free computation permit and gives them back.
inline std::size_t free_permits(AppService& service) {
  std::vector<Permit> taken;
  while (auto permit = service.permits().try_computation()) taken.push_back(std::move(*permit));
  return taken.size();
}

}  // namespace lumaro::service::marker::testing
