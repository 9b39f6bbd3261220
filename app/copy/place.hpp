#pragma once
// The copies place: the one folder per process in which copy files are made
// and received. The shell sets it to the application's cache folder at
// start-up; until then (or when it never does) it is a folder of this user's
// own inside the system's temporary folder, never the shared folder itself:
// copies carry the whole store.
#include <filesystem>

#include "app/model/error.hpp"

namespace lumaro::copy {

// The copies place at `folder`, with the folders above it resolved once: the
// learner's home, cache or temporary folder may be reached through a link,
// and SQLite opens no copy through one. The place itself is left as it is, so
// that a link in its place is still refused (private_folder).
std::filesystem::path place_at(const std::filesystem::path& folder);

// Sets the copies place (place_at). Only the first call counts; later calls
// change nothing, so the place stays the same for the life of the process.
void set_folder(std::filesystem::path folder);

// The copies place: the folder set by set_folder, else "lumaro-copias-" and the
// user's number inside the folder TMPDIR names, else inside "/tmp" (place_at).
std::filesystem::path folder();

// Makes the folder (with any missing parent) owner-only and proves it this
// user's own, a folder and not a link: "copy_error" otherwise, and a failure
// of the file system as every copy's file failures are answered (failure: a
// full disk is the want of room). A folder made here is flushed into its
// parent. Every folder a copy is written into goes through it.
app::Status private_folder(const std::filesystem::path& folder);

}  // namespace lumaro::copy
