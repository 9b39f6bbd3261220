// Opening a store: folder, lock, database, schema steps, recovery.
//
// The order matters: the lock is taken before the database is touched, the
// schema is checked before any pragma or step changes it, and the recovery of
// unfinished work runs last, on the current schema.
#include "app/store/store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/error.hpp"
#include "app/base/folders.hpp"
#include "app/model/tutor.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/document/document_cache.hpp"
#include "app/store/document/run_reads.hpp"
#include "app/store/frame/source_cache.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/pages/marking.hpp"
#include "app/store/pages/pages.hpp"
#include "app/store/requests/guides.hpp"
#include "app/store/schema.hpp"
#include "app/store/schema_version.hpp"
#include "app/store/write_ledger.hpp"
#include "core/json/record.hpp"

namespace lumaro::store {
namespace {

using model::AppError;

AppError failure(std::string_view code, std::string_view message) { return AppError(code, std::string(message)); }

// The data folder and everything in it hold the learner's work: owner-only.
constexpr mode_t kFileMode = 0600;

// The size the write-ahead log is cut back to after a checkpoint: above one
// large command (a stroke of 100,000 samples is about 6.3 MB) so that such a
// command does not grow and cut the file every time.
constexpr std::string_view kLogBound = "PRAGMA journal_size_limit=8388608;";

AppError folder_unavailable() {
  return failure("storage_unwritable", "The application data directory is unavailable.");
}
AppError lock_unavailable() { return failure("storage_unwritable", "The notebook lock could not be opened."); }
AppError database_unusable() { return failure("storage_unwritable", "The notebook store cannot currently be written."); }
// A store of an older schema is brought up to date by the writes of its
// opening, and read only in this build's schema: on a full disk it is not
// read until there is room.
AppError no_room_to_update() {
  return failure("storage_needs_room",
                 "There is no room on the disk to bring your notebooks up to date. Free some space on the disk, then "
                 "try again.");
}
// The first opening of the learner's store, on a disk with no room for it:
// there is nothing to read yet, and the store is made once there is room.
AppError no_room_to_start() {
  return failure("storage_no_room",
                 "There is no room on the disk to start your notebooks. Free some space on the disk: they start as soon "
                 "as there is room.");
}
// A folder or file of the store's own that could not be made for want of
// room (a disk out of blocks or inodes, a spent quota).
AppError no_room_for_files() {
  return failure("storage_unwritable", "There is no room left on the disk. Free some space on the disk, then try again.");
}
bool room_errno(int system) { return system == ENOSPC || system == EDQUOT; }
AppError database_corrupt() { return failure("storage_corrupt", "The notebook database is corrupt or unreadable."); }

// The folder is made with missing parents like itself (an existing parent keeps
// its mode); the folder itself is made owner-only at every opening, whatever
// mode an earlier program or the user left on it.
// `first`: for the learner's store, whose first opening a disk without room
// keeps from starting.
app::Status make_folder(const std::filesystem::path& folder, bool first) {
  const std::error_code made = base::private_folder(folder);
  if (!made) return {};
  if (made.category() != std::generic_category() || !room_errno(made.value()))
    return std::unexpected(folder_unavailable());
  base::note_room_refusal(made.value());
  return std::unexpected(first ? no_room_to_start() : no_room_for_files());
}

// An open descriptor, closed when it goes out of scope.
struct Descriptor {
  int fd;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Makes an open file owner-only; false when it is not a regular file or its
// mode cannot be set.
bool owner_only(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 07777) == kFileMode || ::fchmod(fd, kFileMode) == 0;
}

// What lies at one of the database's paths, looked at without following a link.
enum class Found { Absent, Empty, Filled, Other };

Found look(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return errno == ENOENT ? Found::Absent : Found::Other;
  if (!S_ISREG(st.st_mode)) return Found::Other;
  return st.st_size == 0 ? Found::Empty : Found::Filled;
}

// Makes an existing regular file owner-only without following a link.
bool make_owner_only(const std::filesystem::path& file) {
  const Descriptor held(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  return held.fd >= 0 && owner_only(held.fd);
}

bool sync_path(const std::filesystem::path& path, int flags) {
  const Descriptor held(::open(path.c_str(), flags | O_CLOEXEC));
  return held.fd >= 0 && ::fsync(held.fd) == 0;
}

// A new database file comes into being whole: it is made owner-only under a
// temporary name, given its first page (write-ahead-log mode, no schema yet),
// flushed, and only then linked under its own name. So "notebooks.sqlite3" is
// never an empty file of the store's own making, and an empty one found there
// is damage.
// The temporary name of a database being made and the companions SQLite may
// have made beside it; removing them is no failure when they are absent.
constexpr const char* kTemporarySuffixes[] = {"", "-journal", "-wal", "-shm"};

bool remove_temporary(const std::filesystem::path& temporary) {
  bool removed = true;
  for (const char* suffix : kTemporarySuffixes) {
    const std::filesystem::path file = temporary.string() + suffix;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) removed = false;
  }
  return removed;
}

// A fresh throw-away store starts as a copy of the first one this process
// brought to the current schema, so a marking run does not run every schema
// step again for a database that ends up the same, page for page. The image
// is taken right after that first opening, before the store holds anything
// of its own.
//
// Once kept, the image stays as it is for the rest of the process, so every
// fresh store writes it out from that one copy; an image offered from the
// program's own data is not copied at all.
class FreshImage {
 public:
  std::optional<std::string_view> get() {
    const std::lock_guard held(lock_);
    if (image_.empty()) return std::nullopt;
    return image_;
  }
  void keep(base::Connection& connection) {
    std::optional<std::string> image = serialized(connection);
    if (!image) return;
    const std::lock_guard held(lock_);
    if (!image_.empty()) return;
    owned_ = std::move(*image);
    image_ = *owned_;
  }
  // `image` stays valid for the rest of the process.
  void offer(std::string_view image) {
    const std::lock_guard held(lock_);
    if (image_.empty()) image_ = image;
  }
  static std::optional<std::string> serialized(base::Connection& connection) {
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(connection.handle(), "main", &size, 0);
    if (bytes == nullptr) return std::nullopt;
    std::string image(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    return image;
  }

 private:
  std::mutex lock_;
  std::optional<std::string> owned_;
  std::string_view image_;
};

FreshImage& fresh_image() {
  static FreshImage image;
  return image;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

app::Status fill_temporary(const std::filesystem::path& temporary, std::optional<std::string_view> image, bool sync) {
  {
    const Descriptor created(
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (created.fd < 0) base::note_room_refusal(errno);
    if (created.fd < 0 || !owner_only(created.fd)) return std::unexpected(database_unusable());
    if (image && !write_all(created.fd, *image)) {
      base::note_room_refusal(errno);
      return std::unexpected(database_unusable());
    }
  }
  if (!image) {
    base::Connection connection = LUMARO_TRY(base::Connection::open(temporary));
    LUMARO_CHECK(connection.execute_batch("PRAGMA journal_mode=WAL;"));
  }
  if (sync && !sync_path(temporary, O_RDONLY)) return std::unexpected(database_unusable());
  return {};
}

// A throw-away store is not flushed: nothing in it outlives the run, and the
// folder of a run that did not end is swept as it is, whatever it holds.
app::Status create_database(const std::filesystem::path& folder, const std::filesystem::path& path,
                            std::optional<std::string_view> image, bool sync) {
  const std::filesystem::path temporary = folder / ".notebooks.sqlite3.new";
  if (!remove_temporary(temporary)) return std::unexpected(database_unusable());
  // Whatever happens from here, the temporary name is gone afterwards: a file
  // left under it would only be in the way of the next opening.
  const app::Status filled = fill_temporary(temporary, image, sync);
  // A link never replaces a file that appeared meanwhile.
  const bool linked = filled && ::link(temporary.c_str(), path.c_str()) == 0;
  remove_temporary(temporary);
  if (!filled) return filled;
  if (!linked) return std::unexpected(database_unusable());
  // Until the folder holds the name on the disk, a power cut may take the
  // store back to nothing after its first notebooks were answered. The store
  // is not opened then, and the file goes again: it holds nothing yet, and no
  // other program opens it while the lock is held.
  if (sync && base::sync_folder(folder)) {
    (void)::unlink(path.c_str());
    return std::unexpected(database_unusable());
  }
  return {};
}

// Prepares the database file and its companions for SQLite: a missing database
// is created, an existing empty one is damage and is left as it is, and every
// file the store uses is a regular file (never a link) made owner-only, so the
// write-ahead-log and shared-memory files SQLite makes take the same mode.
app::Status prepare_database(const std::filesystem::path& folder, const std::filesystem::path& path,
                             std::optional<std::string_view> image, bool sync) {
  const std::string base = path.string();
  switch (look(path)) {
    case Found::Absent:
      LUMARO_CHECK(create_database(folder, path, image, sync));
      break;
    case Found::Empty:
      // Only a log beside it can still hold the store's pages.
      if (look(base + "-wal") != Found::Filled) return std::unexpected(database_corrupt());
      break;
    case Found::Filled:
      break;
    case Found::Other:
      return std::unexpected(database_unusable());
  }
  if (!make_owner_only(path)) return std::unexpected(database_unusable());
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::filesystem::path companion = base + suffix;
    switch (look(companion)) {
      case Found::Absent:
        break;
      case Found::Empty:
      case Found::Filled:
        if (!make_owner_only(companion)) return std::unexpected(database_unusable());
        break;
      case Found::Other:
        return std::unexpected(database_unusable());
    }
  }
  return {};
}

app::Status check_existing(base::Connection& connection) {
  const std::string check =
      LUMARO_TRY(connection.query_row("PRAGMA quick_check", {}, [](const base::Row& row) { return row.get<std::string>(0); }));
  if (check != "ok") return std::unexpected(failure("storage_corrupt", "The notebook database is corrupt or unreadable."));
  for (std::string_view table : kCoreTables) {
    const bool present = LUMARO_TRY(connection.query_row(
        "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1)", {table},
        [](const base::Row& row) { return row.get<bool>(0); }));
    if (!present) return std::unexpected(failure("storage_corrupt", "The notebook database is missing required records."));
  }
  return {};
}

// Messages a previous run left waiting for text will never get it now. The
// rewrite is one transaction. A message whose stored text no longer reads as a
// message (or is not JSON at all, when its request was still pending) is ended
// the same way, rebuilt from its row and whatever of its role and text can
// still be read: left pending it would keep its notebook from opening for good.
app::Status interrupt_messages(base::Connection& connection) {
  struct Pending {
    std::string id;
    std::optional<std::string> math_id;
    std::string request_id;
    std::string data;
  };
  base::Statement select = LUMARO_TRY(connection.prepare(
      "SELECT id,math_id,request_id,data FROM messages WHERE CASE WHEN json_valid(data) "
      "THEN json_extract(data,'$.status') IN ('pending','streaming') "
      "ELSE request_id IN (SELECT id FROM requests WHERE status='pending') END"));
  auto outcomes = LUMARO_TRY(select.query_map({}, [](const base::Row& row) -> base::Result<Pending> {
    return Pending{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::optional<std::string>>(1)),
                   LUMARO_TRY(row.get<std::string>(2)), LUMARO_TRY(row.get<std::string>(3))};
  }));
  const std::vector<Pending> pending = LUMARO_TRY(base::collect(std::move(outcomes)));
  for (const Pending& row : pending) {
    auto read = json::from_text<model::TutorMessage>(row.data);
    model::TutorMessage message;
    if (read) {
      message = std::move(*read);
    } else {
      const auto parsed = json::parse(row.data);
      const auto salvaged = [&](const char* key) -> std::optional<std::string> {
        if (!parsed || !parsed->is_object() || !parsed->contains(key) || !(*parsed)[key].is_string())
          return std::nullopt;
        return (*parsed)[key].get<std::string>();
      };
      const auto role = salvaged("role");
      message = model::TutorMessage{.id = row.id,
                                    .math_revision_id = row.math_id,
                                    .role = role == "user" ? "user" : "tutor",
                                    .text = salvaged("text").value_or(""),
                                    .request_id = row.request_id};
    }
    message.status = "interrupted";
    message.terminal_reason = "app_stopped";
    LUMARO_TRY(connection.execute("UPDATE messages SET data=?1 WHERE id=?2", {json::to_text(message), row.id}));
  }
  return {};
}

app::Status recover(base::Connection& connection) {
  base::Transaction transaction = LUMARO_TRY(connection.transaction(base::Connection::Begin::Immediate));
  LUMARO_CHECK(interrupt_messages(connection));
  LUMARO_TRY(connection.execute("UPDATE requests SET status='interrupted' WHERE status='pending'"));
  LUMARO_CHECK(transaction.commit());
  return {};
}

// Copies the log into the database file and empties it. Run once the schema
// is created or brought up to date and the recovery has run, so that the
// schema and every command of earlier runs live in the database file itself:
// damage to a log frame after a crash can then lose only what came after the
// last opening. A reader that keeps the log in use (a copy being made) leaves
// it for the automatic checkpoints; that is no failure.
app::Status checkpoint(base::Connection& connection) {
  LUMARO_TRY(connection.query_row("PRAGMA wal_checkpoint(TRUNCATE)", {},
                                  [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  return {};
}

// Keeps the write-ahead log beside the database once the store closes, and
// puts its name on the disk before anything is written into it. SQLite
// removes the log when the last connection closes, makes it again at the next
// process's first read, and flushes the folder after making it without
// looking at the outcome: a command could then be answered while the folder
// that names its log might lose that name at a power cut. Kept, the log is
// made once; flushed here, a folder that cannot keep its name fails the
// opening instead of a later answer.
app::Status keep_log(base::Connection& connection, const std::filesystem::path& path) {
  int keep = 1;
  if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK)
    return std::unexpected(database_unusable());
  if (look(path.string() + "-wal") == Found::Other) return std::unexpected(database_unusable());
  if (base::sync_folder(path.parent_path())) return std::unexpected(database_unusable());
  return {};
}

// The settings of every connection of a store, set at its opening and again
// when its connection is opened anew.
app::Status settings(base::Connection& db, const std::filesystem::path& path, Durability durability) {
  LUMARO_CHECK(db.execute_batch("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"));
  if (durability == Durability::ThrowAway) LUMARO_CHECK(db.execute_batch("PRAGMA synchronous=OFF;"));
  if (durability == Durability::Kept) LUMARO_CHECK(keep_log(db, path));
  // Once a checkpoint has emptied it, the log is cut back to this size: a
  // reader that held it open for long leaves no large file behind.
  LUMARO_CHECK(db.execute_batch(kLogBound));
  return {};
}

// How long a statement waits for another connection of the process (a copy
// or an export reading the store) before it fails busy.
constexpr std::chrono::seconds kBusyTimeout{5};

using Step = app::Status (*)(base::Connection&);

// The later schema steps in the order they run at every opening; each records
// its own version and does nothing once that version is reached.
constexpr Step kSteps[] = {
    pages::migrate,     guides::migrate,      foundation::migrate, logic::migrate, connected::migrate,
    geometry::migrate,  sequences::migrate,   integers::migrate,   counting::migrate,
    probability::migrate, data::migrate,      marking::migrate,    notation::migrate,
    data::migrate_usage,
};

// Removes what earlier marking runs left in the scratch folder: every entry
// but a store folder whose lock is held (a run still marking). A link is
// removed as a link, never followed. Errors are ignored; what stays is tried
// again at the next opening.
void sweep_scratch(const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::symlink_status(scratch, ec).type() != fs::file_type::directory) return;
  std::vector<fs::path> left;
  for (fs::directory_iterator it(scratch, ec), end; !ec && it != end; it.increment(ec)) left.push_back(it->path());
  for (const fs::path& entry : left) {
    if (fs::symlink_status(entry, ec).type() == fs::file_type::directory) {
      const Descriptor lock(::open((entry / "notebook.lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (lock.fd >= 0 && ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) continue;
    }
    fs::remove_all(entry, ec);
  }
  fs::remove(scratch, ec);
}

// The writes of an opening, on a database whose schema is `version`: the
// settings, the schema steps, the recovery of unfinished work and the copy of
// the log into the database file.
app::Status make_writable(base::Connection& db, const std::filesystem::path& path, Durability durability,
                          std::uint32_t version) {
  LUMARO_CHECK(settings(db, path, durability));
  if (version == 1) LUMARO_CHECK(db.execute_batch("BEGIN IMMEDIATE; PRAGMA user_version=2; COMMIT;"));
  if (version == 0) LUMARO_CHECK(db.execute_batch(kVersion2Schema));
  LUMARO_CHECK(db.execute_batch(kRequestIndexes));

  if (version < 3) {
    if (auto migrated = v3::migrate(db); !migrated) {
      if (migrated.error().code == model::kInvalidData)
        return std::unexpected(failure("storage_corrupt", "A saved notebook record is unreadable."));
      return std::unexpected(std::move(migrated).error());
    }
  }
  for (Step step : kSteps) LUMARO_CHECK(step(db));
  LUMARO_CHECK(probability::recover(db));
  LUMARO_CHECK(recover(db));
  LUMARO_CHECK(checkpoint(db));
  return {};
}

// Whether a failure SQLite reported since the count of device failures stood
// at `faults` was the disk's having no room: a write refused for a full disk,
// the log's shared index that could not be given its pages for want of room,
// or a file that could not be made (a disk out of inodes, a spent quota). A
// disk that fails (EIO) or is read only (EROFS) fails those the same way, and
// is not told as a full one.
bool no_room_since(std::uint64_t faults) {
  if (base::device_failures() == faults) return false;
  const std::optional<base::Error> disk = base::last_device_failure();
  if (!disk) return false;
  if (const int system = base::last_device_errno(); system == ENOSPC || system == EDQUOT) return true;
  return disk->no_room();
}

// Whether the file system of the folder has no room left: no block, or no
// inode for a new file (SQLite then cannot make the log's shared index, and
// says only that it could not open it).
bool out_of_room(const std::filesystem::path& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return false;
  return disk.f_bavail == 0 || disk.f_favail == 0;
}

// Sets up a connection that only reads the store, for while the disk has no
// room for the writes of an opening. Its lock on the database is held to the
// end and the log's index is kept in its own memory, so that it needs no
// shared-memory file (which takes room of its own), and no statement may
// write. The log is kept when it closes, whatever it holds: its frames stay
// for the opening that can copy them into the database. Only a store of
// this build's schema is read so: an older one must first be brought up.
app::Status read_only(base::Connection& db, const std::filesystem::path& path) {
  LUMARO_CHECK(db.busy_timeout(kBusyTimeout));
  LUMARO_CHECK(db.execute_batch("PRAGMA locking_mode=EXCLUSIVE; PRAGMA query_only=ON;"));
  int keep = 1;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep) != SQLITE_OK)
    return std::unexpected(database_unusable());
  const std::uint32_t version = LUMARO_TRY(stored_version(db));
  // A store made at a first opening that found no room for its schema holds
  // nothing yet.
  if (version == 0) return std::unexpected(no_room_to_start());
  if (version < kSchemaVersion) return std::unexpected(no_room_to_update());
  if (version != kSchemaVersion) return std::unexpected(database_unusable());
  if (look(path.string() + "-wal") == Found::Other) return std::unexpected(database_unusable());
  return {};
}

}  // namespace

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
std::atomic<std::uint64_t> stores_opened{0};
}  // namespace

Store::Store(std::filesystem::path path, std::unique_ptr<base::Connection> connection,
             std::unique_ptr<WriteLedger> writes, LockFile lock, Durability durability)
    : path_(std::move(path)),
      serial_(stores_opened.fetch_add(1) + 1),
      writes_(std::move(writes)),
      connection_(std::move(connection)),
      sources_(std::make_unique<SourceCache>()),
      documents_(std::make_unique<DocumentCache>()),
      originals_(std::make_unique<data::OriginalMemo>()),
      chunks_(std::make_unique<data::ChunkCache>()),
      run_reads_(std::make_unique<RunReads>()),
      durability_(durability),
      lock_(std::move(lock)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

Store::Stamp Store::stamp() const { return {serial_, connection_->total_changes()}; }

Store::Stamp Store::stamp_of(std::string_view notebook_id) const {
  return {serial_, static_cast<std::int64_t>(writes_->writes_of(notebook_id))};
}

namespace {

app::Result<Store> open_folder(const std::filesystem::path& given, Durability durability, bool untrusted) {
  // The learner's store is made at its first opening; when the disk has no
  // room for it then, that is what the opening answers, and the next opening
  // after room is made makes it.
  const bool learners = !untrusted && durability == Durability::Kept;
  LUMARO_CHECK(make_folder(given, learners));
  // The folder's path is resolved once, here: the learner may keep the data
  // folder, or any folder above it, behind a symbolic link, and SQLite refuses
  // a link anywhere in the path of a database it is told not to follow. From
  // here on only the store's own files are looked at without following a link.
  std::error_code resolving;
  const std::filesystem::path folder = std::filesystem::canonical(given, resolving);
  if (resolving) return std::unexpected(folder_unavailable());

  const std::filesystem::path lock_path = folder / "notebook.lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kFileMode);
  if (fd < 0) {
    base::note_room_refusal(errno);
    if (room_errno(errno))
      return std::unexpected(learners && look(folder / "notebooks.sqlite3") == Found::Absent ? no_room_to_start()
                                                                                            : no_room_for_files());
    return std::unexpected(lock_unavailable());
  }
  LockFile lock(fd);
  if (!owner_only(fd)) return std::unexpected(lock_unavailable());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return std::unexpected(failure("already_running", "Lumaro is already using this notebook store."));
  sweep_scratch(folder / kScratchFolder);

  std::filesystem::path path = folder / "notebooks.sqlite3";
  // Only a throw-away store of this process's own making starts from the image.
  const bool fresh = !untrusted && durability == Durability::ThrowAway && look(path) == Found::Absent;
  const std::optional<std::string_view> image = fresh ? fresh_image().get() : std::nullopt;
  const bool first = look(path) == Found::Absent;
  if (app::Status prepared = prepare_database(folder, path, image, durability == Durability::Kept); !prepared) {
    if (learners && first && out_of_room(folder)) return std::unexpected(no_room_to_start());
    return std::unexpected(std::move(prepared).error());
  }
  const std::uint64_t faults = base::device_failures();
  base::Connection connection = LUMARO_TRY(base::Connection::open(path));
  if (untrusted) LUMARO_CHECK(copy::defend(connection));
  LUMARO_CHECK(connection.busy_timeout(kBusyTimeout));
  // Set before the first read, so that SQLite keeps even the log's index in
  // the connection's memory while the schema steps run.
  if (!untrusted && durability == Durability::ThrowAway)
    LUMARO_CHECK(connection.execute_batch("PRAGMA locking_mode=EXCLUSIVE;"));
  app::Result<Store> made = Store::ready(std::make_unique<base::Connection>(std::move(connection)), std::move(lock),
                                         path, durability, image.has_value());
  if (!made && !untrusted && durability == Durability::Kept &&
      (no_room_since(faults) || (made.error().code == "storage_unwritable" && out_of_room(folder)))) {
    // The learner's notebooks are still read while the disk is full; the
    // store writes again once an opening's writes find room (write_again).
    app::Result<Store> reading = Store::open_for_reading(std::move(path), std::move(lock));
    if (!reading && reading.error().code != no_room_to_update().code && reading.error().code != no_room_to_start().code)
      return std::unexpected(std::move(made).error());
    return reading;
  }
  Store store = LUMARO_TRY(std::move(made));
  if (fresh && !image) fresh_image().keep(store.connection());
  // A throw-away store of the process's own (a marking run's scratch store)
  // is written by its one connection only and never outlives the run: its
  // rollback journal is kept in memory (a rollback still undoes a refused
  // change) and the connection holds its lock to the end, so no commit writes
  // a log frame or takes and gives back a lock.
  if (!untrusted && durability == Durability::ThrowAway)
    LUMARO_CHECK(store.connection().execute_batch("PRAGMA journal_mode=MEMORY;"));
  return store;
}

}  // namespace

app::Result<Store> Store::open_in(const std::filesystem::path& given, Durability durability) {
  return open_folder(given, durability, false);
}

void Store::offer_fresh_image(std::string_view image) {
  if (!image.empty()) fresh_image().offer(image);
}

std::optional<std::string> Store::kept_fresh_image() {
  const std::optional<std::string_view> image = fresh_image().get();
  if (!image) return std::nullopt;
  return std::string(*image);
}

app::Result<Store> Store::open_untrusted(const std::filesystem::path& folder) {
  return open_folder(folder, Durability::ThrowAway, true);
}

app::Result<Store> Store::ready(std::unique_ptr<base::Connection> connection, LockFile&& lock,
                                std::filesystem::path path, Durability durability, bool fresh_copy) {
  base::Connection& db = *connection;
  const std::uint32_t version = fresh_copy ? kSchemaVersion : LUMARO_TRY(stored_version(db));
  if (version > kSchemaVersion)
    return std::unexpected(failure("newer_schema", "This notebook store requires a newer Lumaro version."));
  if (version != 0 && !fresh_copy) LUMARO_CHECK(check_existing(db));

  // A copy of the fresh image is that store as its opening left it, after
  // every step of make_writable: each would find its work done and nothing to
  // recover.
  if (fresh_copy) {
    LUMARO_CHECK(settings(db, path, durability));
    std::unique_ptr<WriteLedger> writes = LUMARO_TRY(WriteLedger::watch(db));
    return Store(std::move(path), std::move(connection), std::move(writes), std::move(lock), durability);
  }
  LUMARO_CHECK(make_writable(db, path, durability, version));
  std::unique_ptr<WriteLedger> writes = LUMARO_TRY(WriteLedger::watch(db));
  return Store(std::move(path), std::move(connection), std::move(writes), std::move(lock), durability);
}

app::Result<Store> Store::open_for_reading(std::filesystem::path path, LockFile&& lock) {
  auto reading = std::make_unique<base::Connection>(LUMARO_TRY(base::Connection::open(path)));
  LUMARO_CHECK(read_only(*reading, path));
  std::unique_ptr<WriteLedger> writes = LUMARO_TRY(WriteLedger::watch(*reading));
  Store store(std::move(path), std::move(reading), std::move(writes), std::move(lock), Durability::Kept);
  store.wants_room_ = true;
  return store;
}

void Store::start_afresh() {
  // Whatever the process had counted, kept or read of the store belongs to
  // the connection that is gone: every stamp taken of it differs from the
  // new connection's, and nothing read through it is used again.
  serial_ = stores_opened.fetch_add(1) + 1;
  sources_ = std::make_unique<SourceCache>();
  documents_ = std::make_unique<DocumentCache>();
  originals_ = std::make_unique<data::OriginalMemo>();
  chunks_ = std::make_unique<data::ChunkCache>();
  run_reads_ = std::make_unique<RunReads>();
}

bool Store::disk_full() const { return out_of_room(path_.parent_path()); }

namespace {

// The free blocks and inodes of the folder's file system; none when it cannot
// be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> room_of(const std::filesystem::path& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
  return std::pair<std::uint64_t, std::uint64_t>(disk.f_bavail, disk.f_favail);
}

}  // namespace

void Store::refused_for_room() {
  room_refused_ = true;
  room_when_refused_ = room_of(path_.parent_path());
}

bool Store::note_refusals(std::uint64_t faults) {
  if (!wants_room_ && durability_ == Durability::Kept && base::device_failures() != faults &&
      (no_room_since(faults) || out_of_room(path_.parent_path())))
    refused_for_room();
  return wants_room_ || room_refused_;
}

std::uint64_t Store::written_commits() const { return connection_->written_commits(); }

bool Store::note_written(std::uint64_t commits, std::uint64_t faults) {
  if (room_refused_ && !wants_room_ && connection_->written_commits() != commits && !no_room_since(faults))
    room_refused_ = false;
  return wants_room_ || room_refused_;
}

bool Store::note_unwritable(bool refused_room) {
  if (!wants_room_ && durability_ == Durability::Kept && (refused_room || out_of_room(path_.parent_path())))
    refused_for_room();
  return wants_room_ || room_refused_;
}

app::Status Store::write_again() {
  if (!wants_room_) {
    // The disk filled up while the store wrote: its connection writes as
    // before, and the next write finds the room there is now. A disk may
    // refuse a write with a little room left (a log that must grow more than
    // that): the store waits until more room is made than it had then.
    if (room_refused_ && !out_of_room(path_.parent_path())) {
      const auto now = room_of(path_.parent_path());
      if (!now || !room_when_refused_ || now->first > room_when_refused_->first ||
          now->second > room_when_refused_->second)
        room_refused_ = false;
    }
    if (room_refused_) return std::unexpected(database_unusable());
    return {};
  }
  base::Connection& db = *connection_;
  // Closed, the reading connection copies the log into the database when the
  // disk now has room for it; the connection opened after it makes every
  // write of an opening, or finds the disk still full and reads again.
  const std::uint64_t faults = base::device_failures();
  app::Status made = db.reopen();
  start_afresh();
  if (made) made = db.busy_timeout(kBusyTimeout);
  if (made) made = make_writable(db, path_, durability_, kSchemaVersion);
  if (made) {
    writes_ = LUMARO_TRY(WriteLedger::watch(db));
    wants_room_ = false;
    return {};
  }
  const bool full = no_room_since(faults);
  LUMARO_CHECK(read_afresh());
  if (full) return std::unexpected(database_unusable());
  return made;
}

app::Status Store::read_afresh() {
  base::Connection& db = *connection_;
  LUMARO_CHECK(db.reopen());
  start_afresh();
  LUMARO_CHECK(read_only(db, path_));
  writes_ = LUMARO_TRY(WriteLedger::watch(db));
  return {};
}

void mark_unconfirmed(json::Value& answer) {
  answer["durability"] = "unconfirmed";
  answer["warning"] = "The change is in place, but the disk could not confirm that it is kept.";
}

app::Result<bool> Store::commit_settled(base::Transaction& transaction, const KeptCheck& kept) {
  base::Result<void> committed = transaction.commit();
  if (committed) return false;
  // A commit the disk refused may still be in the store's files whole.
  const app::Result<bool> in = settle_commit(kept);
  if (!in || !*in) return failure_of(std::move(committed).error());
  return true;
}

app::Result<bool> Store::settle_commit(const std::function<app::Result<bool>(base::Connection&)>& kept) {
  base::Connection& db = *connection_;
  if (durability_ != Durability::Kept || !db.commit_unsettled()) return false;
  // Closed, the connection copies into the database the log frames it reads
  // and empties the log, unless another connection of the process holds the
  // store open or the disk refuses that too; opened again while no other
  // does, it reads the log afresh, the frames of the refused commit with it
  // when they are still there and whole.
  const app::Status reopened = db.reopen();
  start_afresh();
  LUMARO_CHECK(reopened);
  writes_ = LUMARO_TRY(WriteLedger::watch(db));
  LUMARO_CHECK(db.busy_timeout(kBusyTimeout));
  LUMARO_CHECK(settings(db, path_, durability_));
  const bool in = LUMARO_TRY(kept(db));
  if (in) return true;
  // Frames the connection does not read may still follow the log's last
  // commit (when another connection kept the log from being emptied): a
  // commit written after that commit cuts them off for good. The user
  // version is set to what it is, which rewrites the database's first page
  // and nothing else.
  const std::int64_t version =
      LUMARO_TRY(db.query_row("PRAGMA user_version", {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  base::Transaction sealing = LUMARO_TRY(db.transaction(base::Connection::Begin::Immediate));
  LUMARO_CHECK(db.pragma_update(std::nullopt, "user_version", static_cast<std::int32_t>(version)));
  LUMARO_CHECK(sealing.commit());
  return false;
}

}  // namespace lumaro::store
