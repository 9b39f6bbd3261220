// Carrying this device's local store up to the online account, once.
//
// The store is copied on a read-only connection (VACUUM INTO), the copy is
// uploaded in 4 MiB pieces and verified by the service, and only after the
// service's verdict is the local store set aside. Setting aside never leaves
// the store without a name that opens it: the files are first linked under
// their dated name, then the mark "carried.json" naming them is written
// (whole or not at all), and only then do the original names go. A crash
// before the mark leaves the original store in place (and stale links that
// the next setting aside replaces); a crash after it leaves the set-aside
// store with its mark, the original names still linked to it until `tidy`
// removes them.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/account/accounts.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "app/window/window.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::window {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kKeptFor = 5'184'000;  // 60 days
constexpr std::array<std::string_view, 3> kSuffixes = {"", "-wal", "-shm"};

model::AppError carry_error(std::string message) { return model::AppError("carry_error", std::move(message)); }

base::Result<std::int64_t> integer_cell(const base::Row& row) { return row.get<std::int64_t>(0); }

bool present(const fs::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

std::string dated_name(std::int64_t now) {
  const std::time_t at = static_cast<std::time_t>(now);
  std::tm utc{};
  ::gmtime_r(&at, &utc);
  // Room for three ints of any value (the date always takes eight).
  char date[3 * 11 + 1];
  std::snprintf(date, sizeof date, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  return "notebooks.carried-" + std::string(date) + ".sqlite3";
}

json::Value member_or_null(const json::Value& object, std::string_view key) {
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : json::Value(nullptr);
}

}  // namespace

void sleep(std::chrono::seconds seconds) { std::this_thread::sleep_for(seconds); }

app::Result<Digest> digest(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(carry_error("The store to carry up cannot be read."));
  digest::Sha256 sha;
  Digest found;
  std::string piece(1 << 16, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const std::streamsize got = in.gcount();
    if (got > 0) {
      sha.update(std::string_view(piece.data(), static_cast<std::size_t>(got)));
      found.size += static_cast<std::uint64_t>(got);
    }
  }
  if (in.bad()) return std::unexpected(carry_error("The store to carry up cannot be read."));
  found.hex = sha.hex();
  return found;
}

app::Result<json::Value> send(account::Account& account, std::string_view upload, std::string_view bytes,
                              const Digest& digest, std::int64_t count, const Wait& wait) {
  std::uint64_t offset = 0;
  int retries = 0;
  while (offset < bytes.size()) {
    const std::uint64_t end = std::min<std::uint64_t>(offset + kPiece, bytes.size());
    app::Status sent = account.upload_piece(upload, offset, bytes.substr(offset, end - offset));
    if (sent) {
      offset = end;
      retries = 0;
      continue;
    }
    if (retries == 3) return std::unexpected(std::move(sent.error()));
    wait(std::chrono::seconds(2 + 2 * retries));
    ++retries;
  }
  json::Value verdict = LUMARO_TRY(account.upload_end(upload, digest.hex, digest.size));
  const json::Value* verified = json::member(verdict, "verified");
  const std::optional<std::int64_t> found = json::int64_of(json::member(verdict, "notebooks"));
  if (verified == nullptr || !verified->is_boolean() || !verified->get<bool>() || found != count)
    return std::unexpected(
        model::AppError("carry_check", "The service did not find every page and photograph as they are here."));
  return verdict;
}

app::Result<json::Value> carry(const fs::path& store, const fs::path& folder, account::Account& account,
                               const Wait& wait) {
  forget_snapshots(folder);
  std::int64_t count = 0;
  std::int64_t now = 0;
  {
    base::Result<base::Connection> db = base::Connection::open(store, base::Connection::Access::ReadOnly);
    if (!db || !db->busy_timeout(std::chrono::seconds(5)))
      return std::unexpected(carry_error("The store cannot be read."));
    // A store whose notebooks cannot be counted is not taken for an empty
    // one: carrying nothing and setting the store aside would lose it.
    base::Result<std::int64_t> counted = db->query_row("SELECT COUNT(*) FROM notebooks", {}, integer_cell);
    if (!counted) return std::unexpected(carry_error("The store cannot be read."));
    count = *counted;
    now = account::now().value_or(0);
  }
  if (count == 0) return json::Value{{"at", now}, {"notebooks", 0}, {"photographs", 0}};

  const fs::path copy = folder / "carry.sqlite3";
  const auto cancel = std::make_shared<const std::atomic<bool>>(false);
  app::Result<std::uint32_t> copied = std::unexpected(carry_error("The snapshot was interrupted."));
  try {
    copied = store::Store::snapshot_into(store, copy, true, cancel);
  } catch (...) {
    copied = std::unexpected(carry_error("The snapshot was interrupted."));
  }
  const auto outcome = [&]() -> app::Result<json::Value> {
    if (!copied) return std::unexpected(std::move(copied.error()));
    const Digest sum = LUMARO_TRY(digest(copy));
    const std::string upload = digest::uuid_v4();
    std::ifstream in(copy, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in && !in.eof()) return std::unexpected(carry_error("The snapshot cannot be read."));
    if (bytes.size() != sum.size) return std::unexpected(carry_error("The snapshot cannot be read."));
    const json::Value verdict = LUMARO_TRY(send(account, upload, bytes, sum, count, wait));
    return json::Value{{"at", now},
                       {"notebooks", count},
                       {"photographs", member_or_null(verdict, "photographs")},
                       {"entered", member_or_null(verdict, "entered")},
                       {"kept", member_or_null(verdict, "kept")}};
  }();
  // The copy goes once it is sent or failed, with any journal beside it.
  forget_snapshots(folder);
  return outcome;
}

app::Status set_aside(const fs::path& folder, const json::Value& mark) {
  const std::int64_t now = account::now().value_or(0);
  // A store set aside earlier the same day keeps its name (a decline's holds
  // the only copy of its pages): this one takes the next free one. A file
  // under the name that is this store itself is a setting aside cut short.
  std::string name = dated_name(now);
  const std::string dated = name.substr(0, name.size() - std::string_view(".sqlite3").size());
  for (int n = 2;; ++n) {
    struct stat kept {}, live {};
    const fs::path taken = folder / name;
    if (::lstat(taken.c_str(), &kept) != 0) break;
    if (::lstat((folder / "notebooks.sqlite3").c_str(), &live) == 0 && kept.st_dev == live.st_dev &&
        kept.st_ino == live.st_ino)
      break;
    name = dated + "-" + std::to_string(n) + ".sqlite3";
  }
  const auto undo = [&] {
    for (std::string_view suffix : kSuffixes) (void)::unlink((folder / (name + std::string(suffix))).c_str());
  };
  // The dated names first, beside the original ones: a link left by an
  // earlier setting aside that stopped before its mark goes first, so that
  // no companion file of another store is read with this one.
  undo();
  for (std::string_view suffix : kSuffixes) {
    const fs::path original = folder / ("notebooks.sqlite3" + std::string(suffix));
    if (!present(original)) continue;
    if (::link(original.c_str(), (folder / (name + std::string(suffix))).c_str()) != 0) {
      undo();
      return std::unexpected(carry_error("The store carried up could not be set aside."));
    }
  }
  json::Value written = mark.is_object() ? mark : json::Value::object();
  written["keptAs"] = name;
  written["keptUntil"] = now + kKeptFor;
  if (app::Status wrote = accounts::write_private(named(folder, "carried.json"), json::write(written)); !wrote) {
    undo();
    // A disk with no room says so in its own words.
    if (wrote.error().code == "storage_unwritable") return std::unexpected(std::move(wrote.error()));
    return std::unexpected(carry_error("The mark of the store carried up could not be written."));
  }
  // The mark names the set-aside store: the original names can go. One that
  // stays (a crash here) is removed by the next tidy.
  for (std::string_view suffix : kSuffixes)
    (void)::unlink((folder / ("notebooks.sqlite3" + std::string(suffix))).c_str());
  return {};
}

void tidy(const fs::path& folder) {
  const std::optional<json::Value> mark = carried_mark(folder);
  if (!mark) return;
  const std::string* kept_as = json::text_member(*mark, "keptAs");
  // A setting aside cut short after its mark: the original names that still
  // name the set-aside files go.
  if (kept_as != nullptr)
    for (std::string_view suffix : kSuffixes) {
      const fs::path original = folder / ("notebooks.sqlite3" + std::string(suffix));
      const fs::path aside = folder / (*kept_as + std::string(suffix));
      struct stat a {}, b {};
      if (::lstat(original.c_str(), &a) == 0 && ::lstat(aside.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
          a.st_ino == b.st_ino)
        (void)::unlink(original.c_str());
    }
  const std::optional<std::int64_t> until = json::int64_of(json::member(*mark, "keptUntil"));
  if (!until || account::now().value_or(0) < *until || kept_as == nullptr) return;
  // A store set aside by a decline holds the only copy of its pages.
  if (declined(folder)) return;
  // Only a file name of this folder: a mark naming a path elsewhere deletes nothing.
  if (kept_as->empty() || kept_as->find('/') != std::string::npos || *kept_as == "." || *kept_as == "..") return;
  for (std::string_view suffix : kSuffixes) (void)::unlink((folder / (*kept_as + std::string(suffix))).c_str());
}

bool asking(const fs::path& folder) { return present(named(folder, "carry-ask")); }

void forget_snapshots(const fs::path& folder) {
  // With the journals SQLite keeps beside a copy it was writing when the
  // process was killed.
  for (const std::string_view name : {"carry.sqlite3", "levar.sqlite3"})
    for (const std::string_view suffix : {"", "-journal", "-wal", "-shm"})
      (void)::unlink((folder / (std::string(name) + std::string(suffix))).c_str());
}

}  // namespace lumaro::window
