#pragma once
// The copies place: the one folder per process in which copy files are made
// and received. The shell sets it to the application's cache folder at
// start-up; until then (or when it never does) it is the system's temporary
// folder.
#include <filesystem>

namespace lumaro::copy {

// Sets the copies place. Only the first call counts; later calls change
// nothing, so the place stays the same for the life of the process.
void set_folder(std::filesystem::path folder);

// The copies place: the folder set by set_folder, else the folder TMPDIR
// names, else "/tmp".
std::filesystem::path folder();

}  // namespace lumaro::copy
