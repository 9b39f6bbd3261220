// Making a copy of the whole store of the signed-in account.
//
// A snapshot is taken into a private work folder while the store goes on
// working, the snapshot and the three documents are measured and digested,
// the first entry is built and the archive is streamed into a new owner-only
// file. A copy called off or failed leaves no file behind: the partial copy
// is removed and the work folder, with the snapshot, goes with its `Work`.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/copy/format.hpp"
#include "app/model/error.hpp"
#include "app/store/copy_check/copies.hpp"
#include "core/json/json.hpp"

namespace lumaro::copy {

// A work folder owned by one making or one opening: created owner-only, and
// removed with everything in it when dropped (a failure to remove is ignored).
// While it lives, the folder is locked (flock on the folder itself) and on
// this process's list of live work folders, so that a sweep tells it from the
// leftover of a command that was killed.
class Work {
 public:
  // folder / ("lumaro-copia-" + a fresh UUID).
  static app::Result<Work> create(const std::filesystem::path& folder);
  Work(Work&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
    other.path_.clear();
    other.lock_ = -1;
  }
  Work& operator=(Work&&) = delete;
  Work(const Work&) = delete;
  ~Work();
  const std::filesystem::path& path() const { return path_; }

 private:
  Work(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
  std::filesystem::path path_;
  int lock_ = -1;
};

// Removes the work folders directly in `folder` that no live command owns:
// neither on this process's list nor locked by another process.
void sweep_work(const std::filesystem::path& folder);

struct Values {
  json::Value learning = json::Value::object();
  json::Value settings = json::Value::object();
};

struct MadeFile {
  std::filesystem::path path;
  std::string name;
  First first;
  std::uint64_t bytes = 0;
};

using Flag = std::shared_ptr<std::atomic<bool>>;

// Registers a cancel flag under the copy id while the copy is made, reads the
// account's reading links and writes the copy into `destination`.
app::Result<MadeFile> make(const store::SnapshotSource& source, const std::filesystem::path& account_folder,
                           const Made& account, const Values& values, bool with_photographs, std::string_view day,
                           std::int64_t made, const std::filesystem::path& destination, std::string_view id);

app::Result<MadeFile> make_with(const store::SnapshotSource& source, const json::Value& readings, const Made& account,
                                const Values& values, bool with_photographs, std::string_view day, std::int64_t made,
                                const std::filesystem::path& destination, const Flag& cancel);

// Raises the cancel flag of the copy being made under that id, if any.
void cancel(std::string_view id);

// A fresh cancel flag registered under a copy id for as long as the
// registration lives, so that `cancel` reaches the work that holds it. A later
// registration under the same id takes the name over; dropping the earlier one
// leaves the later one registered.
class Registration {
 public:
  explicit Registration(std::string_view id);
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  const Flag& flag() const { return flag_; }

 private:
  std::string id_;
  Flag flag_;
};

// The file name of a copy the online service sends, from the answer's
// "content-disposition": the text after the first `filename="` up to the next
// double quote, the next `filename=` or the end, taken only when the header is
// visible ASCII (tabs allowed) and the name ends in ".lumaro" and holds no "/"
// or backslash; "Lumaro-copy.lumaro" otherwise.
std::string downloaded_name(std::optional<std::string_view> disposition);

}  // namespace lumaro::copy
