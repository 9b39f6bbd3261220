// Scratch: the folder of one marking run's throw-away notebook store.
//
// A run keeps its scratch store in "marking/<new UUID>" beside the learner's
// database and owns exactly one Scratch for it, from the moment the path is
// made until the run ends; dropping the guard removes the folder with
// everything in it, then "marking" itself when no other run is using it.
// Removal never follows a link and ignores every error: a folder that cannot
// be removed now is swept when the store is next opened (store.cpp), as is the
// folder of a run that was killed before its guard could act.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace lumaro::service::marker {

class Scratch {
 public:
  explicit Scratch(std::filesystem::path folder) : folder_(std::move(folder)) {}
  Scratch(Scratch&& other) noexcept : folder_(std::exchange(other.folder_, {})) {}
  Scratch& operator=(Scratch&&) = delete;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { remove(); }

  const std::filesystem::path& folder() const { return folder_; }
  // Removes the folder now; later calls do nothing.
  void remove();

 private:
  std::filesystem::path folder_;
};

// A new scratch folder's path for the store whose database file is
// `database`: its folder, "marking", then a new random UUID. None when the
// database path has no parent folder.
std::optional<std::filesystem::path> scratch_path(const std::filesystem::path& database);

// The database a scratch store starts from: what this build's schema steps
// make of an empty folder, serialized (made at build time by
// tools/fresh-store-image).
std::string_view fresh_scratch_image();

}  // namespace lumaro::service::marker
