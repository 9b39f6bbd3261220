// Owner-only folders. The data folder and everything the application keeps
// under it hold the learner's work and session: every road that makes one of
// these folders (or a missing parent of one) goes through private_folder, so
// no folder is left readable by others whatever the process's file mode mask.
//
// Folder and file flushes, and the temporary files writers fill before giving them
// their names: each writer holds its temporary file locked while it may still
// use it, so that what a killed writer left can be told from what a running
// one is writing.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace lumaro::base {

// Makes the folder and every missing parent with mode 0700 (each folder made
// here has its mode set after it is made, since mkdir's mode passes through
// the mask), and gives the folder itself mode 0700 when it was there already.
// The folder that holds each one made is flushed, so that a folder written
// into is still there after a power cut. A parent that was already there
// keeps its mode. The folder may be a link to a folder. The failure's system
// error otherwise (ENOTDIR for something that is not a folder).
std::error_code private_folder(const std::filesystem::path& folder);

// The folder's path with every symbolic link on the part of it that exists
// resolved, the part not made yet as given; the path as given when it cannot
// be resolved. A folder the program is given (the data folder, the cache, the
// temporary folder) goes through it where it enters: the learner may keep it,
// or a folder above it, behind a link, and SQLite refuses a database whose
// path passes through one. Below it, the program's own files and folders are
// looked at without following links.
std::filesystem::path resolved(const std::filesystem::path& folder);

// Flushes the folder's entries to the disk, so that the names just made,
// renamed or removed in it outlive a power cut. The failure's system error
// otherwise (EACCES for a folder this user may write and search but not read).
std::error_code sync_folder(const std::filesystem::path& folder);

// What every folder flush of the process meets before it is made: an error it
// answers takes the flush's place. Tests set one to see which folders are
// flushed or to make a flush fail; an empty one (the default) lets every flush
// through. Answers the one set before.
using FolderSyncWatch = std::function<std::error_code(const std::filesystem::path&)>;
FolderSyncWatch watch_folder_syncs(FolderSyncWatch watch);

// Flushes the open file `fd`, named `path`, to the disk; the failure's system
// error otherwise.
std::error_code sync_file(int fd, const std::filesystem::path& path);

// What every file flush of sync_file meets before it is made, as for folder
// flushes: an error it answers takes the flush's place. Answers the one set
// before.
using FileSyncWatch = std::function<std::error_code(const std::filesystem::path&)>;
FileSyncWatch watch_file_syncs(FileSyncWatch watch);

// Takes the lock of the temporary file `fd` just made at `path`. False when it
// could not, because a sweep holds it or removed it first: the caller closes
// it and makes another.
bool hold_temporary(int fd, const std::filesystem::path& path);

// Takes the lock of a leftover a sweep opened as `fd` from `path`: false when
// a writer holds it or the path names another file now. Held until `fd` is
// closed, so that no writer takes it back while the sweep removes it.
bool claim_leftover(int fd, const std::filesystem::path& path);

// What every temporary file (or folder) meets once hold_temporary has taken
// its lock, before anything is written into it. Tests set one to stop a
// writer there and kill it; an empty one (the default) lets every writer
// through. Answers the one set before.
using HeldWatch = std::function<void(const std::filesystem::path&)>;
HeldWatch watch_held_temporaries(HeldWatch watch);

// Removes the regular files of `folder` that are this user's, whose name
// `leftover` accepts, and that no writer holds (the leftovers of writers that
// were killed). Errors are ignored: what stays is tried again next time.
void sweep_temporaries(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& leftover);

// Whether `name` is `stem` followed by the six letters or digits that mkstemp
// puts in place of "XXXXXX".
bool temporary_of(std::string_view name, std::string_view stem);

}  // namespace lumaro::base
