// Opening a store: folder, lock, database, schema steps, recovery.
//
// The order matters: the lock is taken before the database is touched, the
// schema is checked before any pragma or step changes it, and the recovery of
// unfinished work runs last, on the current schema.
#include "app/store/store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "app/base/connection.hpp"
#include "app/model/tutor.hpp"
#include "app/store/connected.hpp"
#include "app/store/counting.hpp"
#include "app/store/data.hpp"
#include "app/store/foundation.hpp"
#include "app/store/geometry.hpp"
#include "app/store/guides.hpp"
#include "app/store/integers.hpp"
#include "app/store/logic.hpp"
#include "app/store/marking.hpp"
#include "app/store/notation.hpp"
#include "app/store/pages.hpp"
#include "app/store/probability.hpp"
#include "app/store/schema.hpp"
#include "app/store/sequences.hpp"
#include "app/store/source_cache.hpp"
#include "app/store/v3.hpp"
#include "core/json/record.hpp"

namespace lumaro::store {
namespace {

using model::AppError;

AppError failure(std::string_view code, std::string_view message) { return AppError(code, std::string(message)); }

// The data folder and everything in it hold the learner's work: owner-only.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

app::Status make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  // Parents are made like the folder itself; an existing one keeps its mode.
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (std::filesystem::is_directory(partial, ec)) continue;
    if (::mkdir(partial.c_str(), kFolderMode) != 0 && errno != EEXIST)
      return std::unexpected(failure("storage_unwritable", "The application data directory is unavailable."));
  }
  if (!std::filesystem::is_directory(folder, ec))
    return std::unexpected(failure("storage_unwritable", "The application data directory is unavailable."));
  return {};
}

// Creates the database file owner-only before SQLite opens it: SQLite gives its
// write-ahead log and shared-memory files the mode of the database file.
void create_owner_only(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd >= 0) ::close(fd);
}

app::Result<std::uint32_t> user_version(base::Connection& connection) {
  return connection.query_row("PRAGMA user_version", {},
                              [](const base::Row& row) { return row.get<std::uint32_t>(0); });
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
  base::Transaction transaction = LUMARO_TRY(connection.transaction());
  LUMARO_CHECK(interrupt_messages(connection));
  LUMARO_TRY(connection.execute("UPDATE requests SET status='interrupted' WHERE status='pending'"));
  LUMARO_CHECK(transaction.commit());
  return {};
}

using Step = app::Status (*)(base::Connection&);

// The later schema steps in the order they run at every opening; each records
// its own version and does nothing once that version is reached.
constexpr Step kSteps[] = {
    pages::migrate,     guides::migrate,      foundation::migrate, logic::migrate, connected::migrate,
    geometry::migrate,  sequences::migrate,   integers::migrate,   counting::migrate,
    probability::migrate, data::migrate,      marking::migrate,    notation::migrate,
};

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

Store::Store(std::filesystem::path path, std::unique_ptr<base::Connection> connection, LockFile lock)
    : path_(std::move(path)),
      connection_(std::move(connection)),
      sources_(std::make_unique<SourceCache>()),
      lock_(std::move(lock)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

app::Result<Store> Store::open_in(const std::filesystem::path& folder) {
  LUMARO_CHECK(make_folder(folder));

  const std::filesystem::path lock_path = folder / "notebook.lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
  if (fd < 0) return std::unexpected(failure("storage_unwritable", "The notebook lock could not be opened."));
  LockFile lock(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return std::unexpected(failure("already_running", "Lumaro is already using this notebook store."));

  std::filesystem::path path = folder / "notebooks.sqlite3";
  create_owner_only(path);
  base::Connection connection = LUMARO_TRY(base::Connection::open(path));
  LUMARO_CHECK(connection.busy_timeout(std::chrono::seconds(5)));
  return ready(std::make_unique<base::Connection>(std::move(connection)), std::move(lock), std::move(path));
}

app::Result<Store> Store::ready(std::unique_ptr<base::Connection> connection, LockFile lock,
                                std::filesystem::path path) {
  base::Connection& db = *connection;
  const std::uint32_t version = LUMARO_TRY(user_version(db));
  if (version > kSchemaVersion)
    return std::unexpected(failure("newer_schema", "This notebook store requires a newer Lumaro version."));
  if (version != 0) LUMARO_CHECK(check_existing(db));

  LUMARO_CHECK(db.execute_batch("PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"));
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
  return Store(std::move(path), std::move(connection), std::move(lock));
}

}  // namespace lumaro::store
