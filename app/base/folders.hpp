// Owner-only folders. The data folder and everything the application keeps
// under it hold the learner's work and session: every road that makes one of
// these folders (or a missing parent of one) goes through private_folder, so
// no folder is left readable by others whatever the process's file mode mask.
#pragma once

#include <filesystem>
#include <system_error>

namespace lumaro::base {

// Makes the folder and every missing parent with mode 0700 (each folder made
// here has its mode set after it is made, since mkdir's mode passes through
// the mask), and gives the folder itself mode 0700 when it was there already.
// A parent that was already there keeps its mode. The folder may be a link to
// a folder. The failure's system error otherwise (ENOTDIR for something that
// is not a folder).
std::error_code private_folder(const std::filesystem::path& folder);

}  // namespace lumaro::base
