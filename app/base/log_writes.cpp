#include "app/base/log_writes.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace lumaro::base {
namespace {

constexpr int kFrameHeaderSize = 24;  // every write of this size is a log frame's header
// The platform layer writes at most 128 KiB less one byte in one call (it
// masks a longer length); the largest page with its header fits.
constexpr std::size_t kMostGathered = 0x1ffff;

sqlite3_vfs* platform = nullptr;

// A log file: the platform's file follows this object in the same block.
struct LogFile {
  sqlite3_file base;
  std::string name;  // for a test's watch over its syncs
  std::string gathered;
  sqlite3_int64 start = 0;
  bool ends_commit = false;  // the header just gathered is a commit frame's

  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
// SQLite's file blocks are only 8-byte aligned, and so is what follows this.
static_assert(alignof(LogFile) <= 8 && sizeof(LogFile) % 8 == 0);

LogFile* log_file(sqlite3_file* file) { return reinterpret_cast<LogFile*>(file); }

int flush(LogFile* file) {
  if (file->gathered.empty()) return SQLITE_OK;
  sqlite3_file* real = file->real();
  const int rc = real->pMethods->xWrite(real, file->gathered.data(), static_cast<int>(file->gathered.size()),
                                        file->start);
  file->gathered.clear();
  file->ends_commit = false;
  return rc;
}

int log_close(sqlite3_file* file) {
  LogFile* log = log_file(file);
  const int flushed = flush(log);
  sqlite3_file* real = log->real();
  const int closed = real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
  log->~LogFile();
  return flushed != SQLITE_OK ? flushed : closed;
}

int log_write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
  LogFile* log = log_file(file);
  // Known before an early flush forgets it: the page of a commit frame whose
  // header was gathered, even where the page starts a fresh gathered write.
  const bool commit_page = size != kFrameHeaderSize && log->ends_commit;
  const bool follows = offset == log->start + static_cast<sqlite3_int64>(log->gathered.size());
  if (!log->gathered.empty() && (!follows || log->gathered.size() + static_cast<std::size_t>(size) > kMostGathered)) {
    if (const int rc = flush(log); rc != SQLITE_OK) return rc;
  }
  if (log->gathered.empty()) log->start = offset;
  log->gathered.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  if (size == kFrameHeaderSize) {
    // A frame header carries the database's size in pages after the commit
    // in its bytes 4..7, and zero there for a frame inside a transaction.
    const auto* header = static_cast<const unsigned char*>(data);
    log->ends_commit = (header[4] | header[5] | header[6] | header[7]) != 0;
    return SQLITE_OK;
  }
  return commit_page ? flush(log) : SQLITE_OK;
}

// The remaining calls see the file as it would be without gathering.
template <auto Method, typename... Args>
int flushed_then(sqlite3_file* file, Args... args) {
  LogFile* log = log_file(file);
  if (const int rc = flush(log); rc != SQLITE_OK) return rc;
  sqlite3_file* real = log->real();
  return (real->pMethods->*Method)(real, args...);
}

int log_read(sqlite3_file* f, void* out, int size, sqlite3_int64 offset) {
  return flushed_then<&sqlite3_io_methods::xRead>(f, out, size, offset);
}
int log_truncate(sqlite3_file* f, sqlite3_int64 size) { return flushed_then<&sqlite3_io_methods::xTruncate>(f, size); }
std::atomic<unsigned long long> syncs{0};

// A test's watch over the syncs, read under a lock only while one is set.
struct SyncWatchCell {
  std::mutex lock;
  std::shared_ptr<const LogSyncWatch> watch;
  std::atomic<bool> set{false};
};

SyncWatchCell& sync_watch() {
  static SyncWatchCell cell;
  return cell;
}

int log_sync(sqlite3_file* f, int flags) {
  syncs.fetch_add(1, std::memory_order_relaxed);
  if (SyncWatchCell& cell = sync_watch(); cell.set.load(std::memory_order_acquire)) {
    std::shared_ptr<const LogSyncWatch> watch;
    {
      const std::scoped_lock held(cell.lock);
      watch = cell.watch;
    }
    if (watch && *watch && (*watch)(log_file(f)->name)) {
      // What was gathered is written all the same, as the platform's file
      // holds what was written before a flush that failed.
      if (const int rc = flush(log_file(f)); rc != SQLITE_OK) return rc;
      return SQLITE_IOERR_FSYNC;
    }
  }
  return flushed_then<&sqlite3_io_methods::xSync>(f, flags);
}
int log_file_size(sqlite3_file* f, sqlite3_int64* size) {
  return flushed_then<&sqlite3_io_methods::xFileSize>(f, size);
}
int log_lock(sqlite3_file* f, int level) { return flushed_then<&sqlite3_io_methods::xLock>(f, level); }
int log_unlock(sqlite3_file* f, int level) { return flushed_then<&sqlite3_io_methods::xUnlock>(f, level); }
int log_check_reserved(sqlite3_file* f, int* out) {
  return flushed_then<&sqlite3_io_methods::xCheckReservedLock>(f, out);
}
int log_file_control(sqlite3_file* f, int op, void* arg) {
  return flushed_then<&sqlite3_io_methods::xFileControl>(f, op, arg);
}
int log_sector_size(sqlite3_file* f) {
  sqlite3_file* real = log_file(f)->real();
  return real->pMethods->xSectorSize(real);
}
int log_device(sqlite3_file* f) {
  sqlite3_file* real = log_file(f)->real();
  return real->pMethods->xDeviceCharacteristics(real);
}
int log_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return flushed_then<&sqlite3_io_methods::xShmMap>(f, region, size, extend, out);
}
int log_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return flushed_then<&sqlite3_io_methods::xShmLock>(f, offset, n, flags);
}
void log_shm_barrier(sqlite3_file* f) {
  LogFile* log = log_file(f);
  flush(log);
  log->real()->pMethods->xShmBarrier(log->real());
}
int log_shm_unmap(sqlite3_file* f, int remove) { return flushed_then<&sqlite3_io_methods::xShmUnmap>(f, remove); }
int log_fetch(sqlite3_file* f, sqlite3_int64 offset, int size, void** out) {
  return flushed_then<&sqlite3_io_methods::xFetch>(f, offset, size, out);
}
int log_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return flushed_then<&sqlite3_io_methods::xUnfetch>(f, offset, page);
}

// The log's methods at each version the platform's file may have.
constexpr sqlite3_io_methods methods_of_version(int version) {
  return {version,          log_close,     log_read,         log_write,     log_truncate,
          log_sync,         log_file_size, log_lock,         log_unlock,    log_check_reserved,
          log_file_control, log_sector_size, log_device,     log_shm_map,   log_shm_lock,
          log_shm_barrier,  log_shm_unmap, log_fetch,        log_unfetch};
}
constexpr sqlite3_io_methods kMethods[] = {methods_of_version(1), methods_of_version(2), methods_of_version(3)};

int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  if ((flags & SQLITE_OPEN_WAL) == 0) return platform->xOpen(platform, name, file, flags, out_flags);
  auto* log = new (file) LogFile{};  // base.pMethods null until the platform's file is open
  if (name != nullptr) log->name = name;
  sqlite3_file* real = log->real();
  real->pMethods = nullptr;
  const int rc = platform->xOpen(platform, name, real, flags, out_flags);
  if (rc != SQLITE_OK || real->pMethods == nullptr) {
    if (real->pMethods != nullptr) real->pMethods->xClose(real);
    log->~LogFile();
    file->pMethods = nullptr;
    return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
  }
  const int version = real->pMethods->iVersion < 1 ? 1 : real->pMethods->iVersion > 3 ? 3 : real->pMethods->iVersion;
  file->pMethods = &kMethods[version - 1];
  return SQLITE_OK;
}

// The file system calls themselves are the platform's.
int delete_file(sqlite3_vfs*, const char* name, int sync) { return platform->xDelete(platform, name, sync); }
int access(sqlite3_vfs*, const char* name, int flags, int* out) { return platform->xAccess(platform, name, flags, out); }
int full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return platform->xFullPathname(platform, name, size, out);
}
void* dl_open(sqlite3_vfs*, const char* name) { return platform->xDlOpen(platform, name); }
void dl_error(sqlite3_vfs*, int size, char* out) { platform->xDlError(platform, size, out); }
void (*dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return platform->xDlSym(platform, handle, symbol); }
void dl_close(sqlite3_vfs*, void* handle) { platform->xDlClose(platform, handle); }
int randomness(sqlite3_vfs*, int size, char* out) { return platform->xRandomness(platform, size, out); }
int sleep_for(sqlite3_vfs*, int microseconds) { return platform->xSleep(platform, microseconds); }
int current_time(sqlite3_vfs*, double* out) { return platform->xCurrentTime(platform, out); }
int last_error(sqlite3_vfs*, int size, char* out) { return platform->xGetLastError(platform, size, out); }
int current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  if (platform->iVersion >= 2 && platform->xCurrentTimeInt64 != nullptr) return platform->xCurrentTimeInt64(platform, out);
  double days = 0;
  const int rc = platform->xCurrentTime(platform, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

// Null when there is no platform layer to wrap or SQLite refuses the name;
// connections then open with the default layer.
const sqlite3_vfs* registered() {
  static sqlite3_vfs vfs = [] {
    platform = sqlite3_vfs_find(nullptr);
    sqlite3_vfs made{};
    if (platform == nullptr) return made;
    made.iVersion = 2;
    made.szOsFile = static_cast<int>(sizeof(LogFile)) + platform->szOsFile;
    made.mxPathname = platform->mxPathname;
    made.zName = "lumaro-log";
    made.xOpen = open_file;
    made.xDelete = delete_file;
    made.xAccess = access;
    made.xFullPathname = full_pathname;
    made.xDlOpen = dl_open;
    made.xDlError = dl_error;
    made.xDlSym = dl_sym;
    made.xDlClose = dl_close;
    made.xRandomness = randomness;
    made.xSleep = sleep_for;
    made.xCurrentTime = current_time;
    made.xGetLastError = last_error;
    made.xCurrentTimeInt64 = current_time_int64;
    return made;
  }();
  static const bool done = [] { return platform != nullptr && sqlite3_vfs_register(&vfs, 0) == SQLITE_OK; }();
  return done ? &vfs : nullptr;
}

}  // namespace

unsigned long long log_syncs() { return syncs.load(std::memory_order_relaxed); }

LogSyncWatch watch_log_syncs(LogSyncWatch watch) {
  SyncWatchCell& cell = sync_watch();
  const bool set = static_cast<bool>(watch);
  auto next = std::make_shared<const LogSyncWatch>(std::move(watch));
  std::shared_ptr<const LogSyncWatch> earlier;
  {
    const std::scoped_lock held(cell.lock);
    earlier = std::exchange(cell.watch, std::move(next));
    cell.set.store(set, std::memory_order_release);
  }
  return earlier ? *earlier : LogSyncWatch();
}

const char* log_gathering_vfs() {
  const sqlite3_vfs* vfs = registered();
  return vfs != nullptr ? vfs->zName : nullptr;
}

}  // namespace lumaro::base
