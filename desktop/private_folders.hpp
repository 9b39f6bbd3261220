// The application's own folders hold the learner's work and the web view's
// storage: no other user of the machine may read them, whoever created them
// and whatever the process's file mode mask was at the time.
#pragma once

#include <filesystem>

namespace lumaro::desktop {

// The mode mask of the desktop program: everything it (and the web view's
// processes, which inherit the mask) creates is owner-only.
inline constexpr unsigned kPrivateMask = 077;

// Makes `folder` (and any missing parent) with mode 0700, and gives the folder
// and everything under it that this user owns mode 0700 (folders) or 0600
// (files). Symbolic links under it are left as they are and never followed, so
// nothing outside the folder changes (the folder itself may be a link to one). False when the folder cannot be made or is not a
// folder; a single entry that cannot be changed is passed over.
bool make_private(const std::filesystem::path& folder);

}  // namespace lumaro::desktop
