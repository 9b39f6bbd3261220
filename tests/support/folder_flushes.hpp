// Watches the folder flushes of this process for one test (base::sync_folder)
// and makes chosen ones fail, as a folder this user may write and search but
// not read makes them fail for a user who is not the superuser; and the
// flushes of the stores' write-ahead logs (base::watch_log_syncs), refused as
// a disk that reports an I/O error at fsync refuses them.
#pragma once

#include <cerrno>
#include <filesystem>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/base/folders.hpp"
#include "app/base/log_writes.hpp"

namespace lumaro::testing {

class FolderFlushes {
 public:
  // One flush: the folder and the names it held when it was flushed.
  struct Seen {
    std::filesystem::path folder;
    std::set<std::string> names;
  };

  FolderFlushes()
      : earlier_(base::watch_folder_syncs([this](const std::filesystem::path& folder) { return meet(folder); })) {}
  ~FolderFlushes() { base::watch_folder_syncs(earlier_); }
  FolderFlushes(const FolderFlushes&) = delete;
  FolderFlushes& operator=(const FolderFlushes&) = delete;

  // Every later flush of `folder` fails with `error`.
  void fail(const std::filesystem::path& folder, int error = EACCES) {
    const std::scoped_lock lock(mutex_);
    failing_[normal(folder)] = error;
  }

  // Every later flush of a folder directly inside `parent` fails with `error`.
  void fail_inside(const std::filesystem::path& parent, int error = EACCES) {
    const std::scoped_lock lock(mutex_);
    failing_inside_[normal(parent)] = error;
  }

  // The flush `index` flushes from now (0 the next one), whatever its
  // folder, fails with `error`; the others pass unless fail() says otherwise.
  void fail_nth(std::size_t index, int error = EACCES) {
    const std::scoped_lock lock(mutex_);
    nth_ = seen_.size() + index;
    nth_error_ = error;
  }

  std::vector<Seen> seen() {
    const std::scoped_lock lock(mutex_);
    return seen_;
  }

  // Whether `folder` was flushed at a moment when it held `name` (or, with
  // `held` false, when it did not).
  bool flushed_with(const std::filesystem::path& folder, const std::string& name, bool held = true) {
    const std::scoped_lock lock(mutex_);
    for (const Seen& one : seen_)
      if (one.folder == normal(folder) && one.names.contains(name) == held) return true;
    return false;
  }

 private:
  static std::filesystem::path normal(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    return error ? folder.lexically_normal() : canonical;
  }

  std::error_code meet(const std::filesystem::path& folder) {
    Seen one{normal(folder), {}};
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      one.names.insert(it->path().filename().string());
    const std::scoped_lock lock(mutex_);
    const auto failing = failing_.find(one.folder);
    const auto inside = failing_inside_.find(one.folder.parent_path());
    const bool nth = nth_ && *nth_ == seen_.size();
    seen_.push_back(std::move(one));
    if (nth) return {nth_error_, std::generic_category()};
    if (failing != failing_.end()) return {failing->second, std::generic_category()};
    if (inside != failing_inside_.end()) return {inside->second, std::generic_category()};
    return {};
  }

  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::map<std::filesystem::path, int> failing_;
  std::map<std::filesystem::path, int> failing_inside_;
  std::optional<std::size_t> nth_;
  int nth_error_ = 0;
  base::FolderSyncWatch earlier_;
};

class LogFlushes {
 public:
  LogFlushes() : earlier_(base::watch_log_syncs([this](const std::filesystem::path& log) { return meet(log); })) {}
  ~LogFlushes() { base::watch_log_syncs(earlier_); }
  LogFlushes(const LogFlushes&) = delete;
  LogFlushes& operator=(const LogFlushes&) = delete;

  // The log flush `index` flushes from now (0 the next one) fails with
  // `error`, and so do the `count` - 1 after it; the others pass.
  void fail_nth(std::size_t index, int error = EIO, std::size_t count = 1) {
    const std::scoped_lock lock(mutex_);
    nth_ = seen_.size() + index;
    nth_count_ = count;
    nth_error_ = error;
  }

  // Whether the flush fail_nth chose has come (and was refused).
  bool refused() {
    const std::scoped_lock lock(mutex_);
    return nth_ && *nth_ < seen_.size();
  }

  // The logs flushed so far, in order.
  std::vector<std::filesystem::path> seen() {
    const std::scoped_lock lock(mutex_);
    return seen_;
  }

 private:
  std::error_code meet(const std::filesystem::path& log) {
    const std::scoped_lock lock(mutex_);
    const bool nth = nth_ && seen_.size() >= *nth_ && seen_.size() < *nth_ + nth_count_;
    seen_.push_back(log);
    if (nth) return {nth_error_, std::generic_category()};
    return {};
  }

  std::mutex mutex_;
  std::vector<std::filesystem::path> seen_;
  std::optional<std::size_t> nth_;
  std::size_t nth_count_ = 1;
  int nth_error_ = 0;
  base::LogSyncWatch earlier_;
};

}  // namespace lumaro::testing
