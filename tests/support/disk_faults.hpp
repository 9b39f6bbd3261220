// Makes SQLite's writes and flushes of the files under one folder fail for a
// test, as a disk that reports an I/O error (or is full) fails them: the
// platform's file layer, which every connection reaches (through the log
// gathering layer too), has its opening watched while one is set, and each
// file it opens under the folder is given methods that fail those calls
// while the fault lasts and are the platform's own after it.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lumaro::testing {

class DiskFaults {
 public:
  // `code` is what each write and flush answers: SQLITE_IOERR_WRITE (an I/O
  // error) or SQLITE_FULL (no room). `system`, when given, is the system's
  // error each failed call leaves behind, as the platform's own layer leaves
  // it: a quota spent (EDQUOT) is an I/O error to SQLite, told by it alone.
  // With `shared_index`, the log's shared index cannot be given a page it
  // does not have yet either (SQLITE_IOERR_SHMSIZE, with `system`), as the
  // platform's layer fails it when its one-byte write is refused.
  DiskFaults(const std::filesystem::path& folder, int code, int system = 0, bool shared_index = false) {
    State& state = shared();
    const std::scoped_lock lock(state.mutex);
    state.folder = std::filesystem::weakly_canonical(folder).string();
    state.code = code;
    state.system = system;
    state.shared_index = shared_index;
    state.platform = sqlite3_vfs_find("unix");
    if (state.platform == nullptr) return;
    if (state.real_open == nullptr) state.real_open = state.platform->xOpen;
    state.active.store(true);
    state.watching = true;
    state.platform->xOpen = &open_watched;
  }
  ~DiskFaults() {
    State& state = shared();
    const std::scoped_lock lock(state.mutex);
    state.active.store(false);
    state.watching = false;
    if (state.platform != nullptr && state.real_open != nullptr) state.platform->xOpen = state.real_open;
  }
  DiskFaults(const DiskFaults&) = delete;
  DiskFaults& operator=(const DiskFaults&) = delete;

  // The fault paused (the disk takes every write again) and back: files
  // opened while it is paused are watched all the same.
  void pause() { shared().active.store(false); }
  void resume() { shared().active.store(true); }

 private:
  // The platform's methods of a file with its writes and flushes watched;
  // `methods` first, so that a file's methods lead to it.
  struct Watched {
    sqlite3_io_methods methods;
    const sqlite3_io_methods* real;
  };
  struct State {
    std::mutex mutex;
    std::string folder;
    int code = SQLITE_IOERR_WRITE;
    int system = 0;
    bool shared_index = false;
    std::atomic<bool> active{false};
    bool watching = false;  // while a fault is set, paused or not
    sqlite3_vfs* platform = nullptr;
    int (*real_open)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*) = nullptr;
    // Kept for the process: a file opened under a fault may outlive it.
    std::map<const sqlite3_io_methods*, std::unique_ptr<Watched>> watched;
  };
  static State& shared() {
    static State* state = new State();
    return *state;
  }
  static const sqlite3_io_methods* real_of(sqlite3_file* file) {
    return reinterpret_cast<const Watched*>(file->pMethods)->real;
  }
  static int failed(int code) {
    if (shared().system != 0) errno = shared().system;
    return code;
  }
  static int write(sqlite3_file* file, const void* bytes, int amount, sqlite3_int64 offset) {
    if (shared().active.load()) return failed(shared().code);
    return real_of(file)->xWrite(file, bytes, amount, offset);
  }
  static int sync(sqlite3_file* file, int flags) {
    if (shared().active.load()) return failed(shared().code == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_FSYNC);
    return real_of(file)->xSync(file, flags);
  }
  static int shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** mapped) {
    const int rc = real_of(file)->xShmMap(file, page, size, shared().active.load() && shared().shared_index ? 0 : extend,
                                          mapped);
    if (rc == SQLITE_OK && *mapped == nullptr && extend && shared().active.load() && shared().shared_index)
      return failed(SQLITE_IOERR_SHMSIZE);
    return rc;
  }
  static int open_watched(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
    State& state = shared();
    const int rc = state.real_open(vfs, name, file, flags, out);
    if (rc != SQLITE_OK || file->pMethods == nullptr || name == nullptr) return rc;
    const std::scoped_lock lock(state.mutex);
    std::error_code error;
    const std::string path = std::filesystem::weakly_canonical(name, error).string();
    if (error || !state.watching || !path.starts_with(state.folder + "/")) return rc;
    std::unique_ptr<Watched>& made = state.watched[file->pMethods];
    if (!made) {
      made = std::make_unique<Watched>(Watched{*file->pMethods, file->pMethods});
      made->methods.xWrite = &write;
      made->methods.xSync = &sync;
      if (made->methods.iVersion >= 2 && made->methods.xShmMap != nullptr) made->methods.xShmMap = &shm_map;
    }
    file->pMethods = &made->methods;
    return rc;
  }
};

}  // namespace lumaro::testing
