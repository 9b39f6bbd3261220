// The export archive: one notebook as a ZIP of stored entries, "notebook.json"
// with every record the store keeps for it, then the bytes of each of its
// images under "assets/".
//
// The archive describes the notebook at one instant. `Store::export_snapshot`
// opens a read-only connection of its own and starts its read transaction
// with one read while the service holds the store (between two commands); a
// store read only for want of room, which no other connection can read, is
// read from a snapshot of it made then (`Store::export_snapshot_at`).
// `ExportSnapshot::write` then streams the archive from that view for as long
// as it takes, without the store, and commits made meanwhile stay invisible to
// it. The snapshot never writes to the database.
//
// Cancellation is a shared flag read at fixed points: before anything is
// written, before every row of every array, before every image and every
// 256 KiB slice of it, and before the archive is finished.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}
namespace lumaro::zip {
class Writer;
struct Error;
}

namespace lumaro::store {

// The archive's first entry, which names an export for what it is (a copy of
// the whole store opens with an entry of its own).
inline constexpr std::string_view kExportFirstEntry = "notebook.json";

class ExportSnapshot {
 public:
  // `keep` is held until the connection has closed (what the connection reads).
  ExportSnapshot(std::string notebook_id, std::unique_ptr<base::Connection> connection,
                 std::shared_ptr<const std::atomic<bool>> cancel, std::shared_ptr<void> keep = nullptr);
  ExportSnapshot(ExportSnapshot&&) noexcept;
  ExportSnapshot& operator=(ExportSnapshot&&) noexcept;
  ~ExportSnapshot();

  const std::string& notebook_id() const { return notebook_id_; }

  // "export_canceled" once the cancel flag is set; changes nothing.
  app::Status check() const;

  // Writes the whole archive into `fd` (open for writing, seekable, empty) and
  // drops the snapshot, whatever the outcome. It neither flushes nor closes
  // the file.
  static app::Status write(ExportSnapshot snapshot, int fd);

 private:
  app::Status array(zip::Writer& writer, std::string_view key, std::string_view query);
  app::Status image(zip::Writer& writer, std::int64_t rowid, std::string_view sha256, std::int64_t length);

  std::string notebook_id_;
  std::shared_ptr<void> keep_;  // before the connection: dropped after it has closed
  std::unique_ptr<base::Connection> connection_;
  std::shared_ptr<const std::atomic<bool>> cancel_;
};

namespace archive {

// "assets/" + id + "." + the extension of the MIME type (exact comparison):
// jpg, png, webp, heic (also for image/heif), bin for anything else.
std::string asset_path(std::string_view id, std::string_view mime);

// "export_error" with the failure's own text.
model::AppError failure(const zip::Error& error);
model::AppError failure(std::string_view text);

}  // namespace archive
}  // namespace lumaro::store
