/*
 * Makes owner-only folders, flushes folders and files, and tells abandoned temporary files from
 * those in use. Writers and the sweep meet through flock on the temporary file: whoever holds the
 * lock while the path still names that same file owns it, and closing the descriptor gives it up.
 * The flush functions and hold_temporary first look up a process-wide watch that can observe them,
 * and for flushes replace the result.
 */
#include "app/base/folders.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <utility>

namespace lumaro::base {
namespace {

constexpr mode_t kFolderMode = 0700;

// Reads errno, so it has to run before any other call that could change it.
std::error_code last_error() { return {errno, std::generic_category()}; }

// A test's watch over one kind of call, swapped in and read under a lock
// (`Kind` tells apart watches of one type over different calls).
template <class Watch, int Kind = 0>
class WatchCell {
 public:
  static WatchCell& of() {
    static WatchCell cell;
    return cell;
  }
  // Hands out shared ownership, so the caller runs the watch after the lock is released and a
  // replacement made meanwhile cannot destroy it mid-call.
  std::shared_ptr<const Watch> current() {
    const std::scoped_lock lock(mutex_);
    return watch_;
  }
  // Sets `watch` and gives back the one it replaces.
  Watch replace(Watch watch) {
    auto next = std::make_shared<const Watch>(std::move(watch));
    const std::scoped_lock lock(mutex_);
    std::shared_ptr<const Watch> earlier = std::exchange(watch_, std::move(next));
    return earlier ? *earlier : Watch();
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<const Watch> watch_;
};

// Owns the descriptor and is not copyable, so it is closed once. Closing also drops a flock taken
// through it, which makes this object's scope the length of the lock.
class Held {
 public:
  explicit Held(int fd) : fd_(fd) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether the path still names the file open as `fd`.
bool names(int fd, const std::filesystem::path& path) {
  // Device and inode are compared together, as inode numbers are unique only within one file
  // system. lstat keeps a link put at the path from passing for the file it points to.
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace

std::error_code private_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    // The folder that receives the new entry, taken before the part is appended. For "data/work"
    // the holders are "." and then "data".
    const std::filesystem::path holder = partial.empty() ? std::filesystem::path(".") : partial;
    partial /= part;
    struct stat entry {};
    if (::stat(partial.c_str(), &entry) == 0) {
      if (!S_ISDIR(entry.st_mode)) return std::make_error_code(std::errc::not_a_directory);
      continue;
    }
    if (::mkdir(partial.c_str(), kFolderMode) == 0) {
      if (::chmod(partial.c_str(), kFolderMode) != 0) return last_error();
      if (const std::error_code flushed = sync_folder(holder)) return flushed;
      continue;
    }
    // Another process may have made it meanwhile.
    if (errno != EEXIST) return last_error();
  }
  // Looks again at the finished path: when mkdir met EEXIST, the loop went on without checking
  // what the other process had made.
  struct stat entry {};
  if (::stat(folder.c_str(), &entry) != 0) return last_error();
  if (!S_ISDIR(entry.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  // The mask 07777 includes the setuid, setgid and sticky bits, so 02700 is reset to 0700 just as
  // 0755 is.
  if ((entry.st_mode & 07777) != kFolderMode && ::chmod(folder.c_str(), kFolderMode) != 0) return last_error();
  return {};
}

std::filesystem::path resolved(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path found = std::filesystem::weakly_canonical(folder, error);
  return error ? folder : found;
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  const std::shared_ptr<const FolderSyncWatch> watch = WatchCell<FolderSyncWatch>::of().current();
  if (watch && *watch)
    if (const std::error_code refused = (*watch)(folder)) return refused;
  const Held held(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The error is taken before `held` closes the descriptor, so close cannot overwrite errno.
  if (held.get() < 0 || ::fsync(held.get()) != 0) return last_error();
  return {};
}

FolderSyncWatch watch_folder_syncs(FolderSyncWatch watch) {
  return WatchCell<FolderSyncWatch>::of().replace(std::move(watch));
}

namespace {
// Folder and file watches are the same std::function type; without this distinct Kind they would
// share one cell and replace each other.
constexpr int kFileSyncs = 1;
}  // namespace

std::error_code sync_file(int fd, const std::filesystem::path& path) {
  const std::shared_ptr<const FileSyncWatch> watch = WatchCell<FileSyncWatch, kFileSyncs>::of().current();
  if (watch && *watch)
    if (const std::error_code refused = (*watch)(path)) return refused;
  if (::fsync(fd) != 0) return last_error();
  return {};
}

FileSyncWatch watch_file_syncs(FileSyncWatch watch) {
  return WatchCell<FileSyncWatch, kFileSyncs>::of().replace(std::move(watch));
}

// The name is checked after locking, because before it a sweep could still remove the file. The
// lock stays with the open file on success, so the caller keeps `fd` open for as long as it uses
// the file.
bool hold_temporary(int fd, const std::filesystem::path& path) {
  // A sweep that came between the file's making and this lock removed it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !names(fd, path)) return false;
  const std::shared_ptr<const HeldWatch> watch = WatchCell<HeldWatch>::of().current();
  if (watch && *watch) (*watch)(path);
  return true;
}

bool claim_leftover(int fd, const std::filesystem::path& path) {
  // LOCK_NB makes a file that a live writer holds fail at once instead of stalling the sweep.
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && names(fd, path);
}

HeldWatch watch_held_temporaries(HeldWatch watch) {
  return WatchCell<HeldWatch>::of().replace(std::move(watch));
}

void sweep_temporaries(const std::filesystem::path& folder, const std::function<bool(std::string_view)>& leftover) {
  std::error_code error;
  // A folder that cannot be opened or read further sets `error`, which ends the loop quietly.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path path = it->path();
    if (!leftover(path.filename().string())) continue;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid()) continue;
    // The entry may change after lstat: O_NOFOLLOW refuses a link put in its place, and O_NONBLOCK
    // keeps a pipe from blocking the open.
    const Held probe(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Held while the name is removed: a writer never takes it back meanwhile.
    if (probe.get() >= 0 && claim_leftover(probe.get(), path)) (void)::unlink(path.c_str());
  }
}

bool temporary_of(std::string_view name, std::string_view stem) {
  constexpr std::size_t kTail = 6;
  // With stem "notes.", the name "notes.aB3x9Z" has 6 + 6 = 12 characters and passes, while
  // "notes.tmp" has 9 and is refused. The exact length also leaves precisely six characters for
  // the loop below.
  if (name.size() != stem.size() + kTail || !name.starts_with(stem)) return false;
  for (const char c : name.substr(stem.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace lumaro::base
