#include "app/copy/places.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/account/accounts.hpp"
#include "app/base/folders.hpp"
#include "app/copy/descriptor.hpp"
#include "app/copy/make.hpp"
#include "app/copy/open.hpp"
#include "app/copy/place.hpp"
#include "app/store/copy_check/copies.hpp"
#include "app/digest/digest.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::copy {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotOne = "This file is not one.";
constexpr std::string_view kNotMade = "Only a copy Lumaro made can be handed.";
constexpr std::string_view kReceivedPrefix = "lumaro-copia-recebida-";

model::AppError not_made() { return model::AppError("invalid_request", std::string(kNotMade)); }

// Whether the entry, looked at without following a link, last changed more
// than a day ago; an unreadable time or one in the future keeps it.
bool stale(const fs::path& path, std::int64_t now, bool folders) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (folders ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
  const std::int64_t changed = info.st_mtim.tv_sec;
  return changed <= now && now - changed > kSweepSeconds;
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The received copies this process made, each held with a shared lock for as
// long as it may still be read or restored: the page that knows its id lives
// no longer than the process. A received copy that neither this process nor
// another running one holds is the leftover of a process that was killed.
struct Held {
  std::mutex mutex;
  std::map<fs::path, int> files;
};
Held& held() {
  static Held value;
  return value;
}

void hold(const fs::path& path, int fd) {
  Held& cell = held();
  std::scoped_lock lock(cell.mutex);
  if (cell.files.contains(path)) return;
  const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return;
  if (::flock(kept, LOCK_SH | LOCK_NB) != 0) {
    ::close(kept);
    return;
  }
  cell.files.emplace(path, kept);
}

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

model::AppError failure(std::string_view text) { return model::AppError("copy_error", std::string(text)); }
model::AppError failure(const std::error_code& error) { return store::copy::unkept(error); }

MadeFolder::MadeFolder(MadeFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::exchange(other.lock_, -1)) {}

MadeFolder& MadeFolder::operator=(MadeFolder&& other) noexcept {
  if (this != &other) {
    if (lock_ >= 0) ::close(lock_);
    path_ = std::move(other.path_);
    lock_ = std::exchange(other.lock_, -1);
  }
  return *this;
}

MadeFolder::~MadeFolder() {
  if (lock_ >= 0) ::close(lock_);
}

namespace {

// Whether a made-copy folder holds a copy: a regular file with the extension
// "lumaro" directly in it.
bool holds_copy(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    if (it->path().extension() == ".lumaro" && ::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      return true;
  }
  return false;
}

// Removes the made-copy folders older than a day, and those without a copy
// that no making holds.
void sweep_made(const fs::path& root) {
  std::error_code error;
  const std::int64_t now = now_seconds();
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    std::error_code ignored;
    if (stale(path, now, true)) {
      fs::remove_all(path, ignored);
      continue;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || holds_copy(path)) continue;
    const Descriptor probe(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Held while it goes: a making never takes it back meanwhile.
    if (probe.get() >= 0 && base::claim_leftover(probe.get(), path) && !holds_copy(path)) fs::remove_all(path, ignored);
  }
}

}  // namespace

app::Result<MadeFolder> made_folder_in(const fs::path& place) {
  const fs::path root = place / "lumaro-copias";
  sweep_made(root);
  LUMARO_CHECK(private_folder(place));
  LUMARO_CHECK(private_folder(root));
  // A sweep of another program may take the folder between its making and its
  // lock; another one is made then.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path folder = root / digest::uuid_v4();
    if (::mkdir(folder.c_str(), 0700) != 0) return std::unexpected(errno_failure());
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) return std::unexpected(errno_failure());
    if (!base::hold_temporary(lock, folder)) {
      ::close(lock);
      continue;
    }
    MadeFolder made(folder, lock);
    // The copy is written into it next: the folder is on the disk first.
    LUMARO_CHECK(sync_folder(root));
    return made;
  }
  return std::unexpected(failure(std::make_error_code(std::errc::resource_unavailable_try_again)));
}

app::Result<MadeFolder> made_folder() { return made_folder_in(folder()); }

app::Result<fs::path> made_file_in(const fs::path& place, const fs::path& path) {
  std::error_code error;
  const fs::path file = fs::canonical(path, error);
  if (error) return std::unexpected(not_made());
  const fs::path root = fs::canonical(place / "lumaro-copias", error);
  if (error) return std::unexpected(not_made());
  if (file.parent_path().parent_path() != root || file.extension() != ".lumaro" || !fs::is_regular_file(file, error))
    return std::unexpected(not_made());
  // A copy cut short (by a kill, a full disk) is never handed on as one.
  if (!names_itself_whole(file)) return std::unexpected(not_made());
  return file;
}

app::Result<fs::path> made_file(const fs::path& path) { return made_file_in(folder(), path); }

app::Result<fs::path> received_in(const fs::path& folder, std::string_view id) {
  if (!valid_id(id)) return std::unexpected(model::AppError("invalid_request", std::string(kNotOne)));
  return folder / (std::string(kReceivedPrefix) + std::string(id) + ".lumaro");
}

app::Result<fs::path> received_path(std::string_view id) { return received_in(folder(), id); }

void sweep_received(const fs::path& folder) {
  std::error_code error;
  const std::int64_t now = now_seconds();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    if (!name.starts_with(kReceivedPrefix) || !name.ends_with(".lumaro")) continue;
    if (stale(path, now, false)) {
      forget_received(path);
      continue;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    Held& cell = held();
    std::scoped_lock lock(cell.mutex);
    if (cell.files.contains(path)) continue;
    const Descriptor probe(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (probe.get() >= 0 && ::flock(probe.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

void forget_received(const fs::path& path) {
  ::unlink(path.c_str());
  Held& cell = held();
  std::scoped_lock lock(cell.mutex);
  const auto found = cell.files.find(path);
  if (found == cell.files.end()) return;
  ::close(found->second);
  cell.files.erase(found);
}

void sweep_leftovers(const fs::path& place) {
  sweep_work(place);
  std::error_code error;
  for (fs::directory_iterator it(place / "lumaro-copias", error), end; !error && it != end; it.increment(error)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) sweep_work(it->path());
  }
  sweep_made(place / "lumaro-copias");
}

std::string shown_name(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.empty()) name = "Lumaro-copy.lumaro";
  // Each byte that begins no well-formed sequence (an overlong form, a
  // surrogate, a sequence cut short) is shown as the replacement character.
  return core::utf8_lossy_per_byte(name);
}

app::Result<std::pair<std::string, std::string>> receive_from_in(const fs::path& place, const fs::path& path,
                                                                 std::uint64_t limit) {
  const std::string id = digest::uuid_v4();
  LUMARO_CHECK(private_folder(place));
  sweep_received(place);
  const fs::path target = LUMARO_TRY(received_in(place, id));
  {
    // Opened without waiting: a file opened with the application may be a
    // pipe or a device, which is refused below and never holds start-up.
    const Descriptor source(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0) return std::unexpected(errno_failure());
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) return std::unexpected(errno_failure());
    if (!S_ISREG(info.st_mode)) return std::unexpected(failure(std::make_error_code(std::errc::invalid_argument)));
    if (static_cast<std::uint64_t>(info.st_size) > limit) return std::unexpected(failure("The copy is too large to receive."));
    const Descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return std::unexpected(errno_failure());
    hold(target, out.get());
    std::string buffer(1u << 20, '\0');
    std::uint64_t copied = 0;
    for (;;) {
      const ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        const model::AppError failed = errno_failure();
        forget_received(target);
        return std::unexpected(failed);
      }
      if (got == 0) break;
      copied += static_cast<std::uint64_t>(got);
      app::Status written = copied > limit ? app::Status(std::unexpected(failure("The copy is too large to receive.")))
                                           : write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      if (!written) {
        forget_received(target);
        return std::unexpected(written.error());
      }
    }
    if (const std::error_code flushed = base::sync_file(out.get(), target)) {
      forget_received(target);
      return std::unexpected(failure(flushed));
    }
  }
  return std::pair{id, shown_name(path)};
}

app::Result<std::pair<std::string, std::string>> receive_from(const fs::path& path) {
  return receive_from_in(folder(), path);
}

app::Result<ReceivedPart> receive_part(const fs::path& folder, std::string_view id, std::uint64_t offset,
                                       std::string_view bytes, std::uint64_t limit) {
  const fs::path path = LUMARO_TRY(received_in(folder, id));
  LUMARO_CHECK(private_folder(folder));
  if (offset == 0) sweep_received(folder);
  // The name comes from the page: the file is never opened through a link, and
  // only a regular file of this user's is written.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  if (offset == 0) flags |= O_TRUNC;
  const Descriptor file(::open(path.c_str(), flags, 0600));
  if (file.get() < 0) return std::unexpected(errno_failure());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(errno_failure());
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    return std::unexpected(failure(std::make_error_code(std::errc::permission_denied)));
  hold(path, file.get());
  const off_t end = ::lseek(file.get(), 0, SEEK_END);
  if (end < 0) return std::unexpected(errno_failure());
  const auto length = static_cast<std::uint64_t>(end);
  if (length != offset) return ReceivedPart(WrongOffset{length});
  if (bytes.size() > limit || offset > limit - bytes.size()) return ReceivedPart(TooLarge{length});
  LUMARO_CHECK(write_all(file.get(), bytes));
  return ReceivedPart(Written{offset + bytes.size()});
}

Copies copies_read(const fs::path& account_folder) {
  // Read without a stream: a read that fails (a folder in the file's place, an
  // I/O error) reads as no record, as a missing file does, and never throws
  // past a restore whose notebooks have already entered.
  const accounts::Before kept = accounts::before_write(account_folder / "copies.json");
  if (!kept.bytes) return {};
  std::optional<Copies> copies;
  if (const std::optional<json::Value> parsed = parse_strict(*kept.bytes)) copies = read_copies(*parsed);
  // A file that no longer reads is kept aside, not written over by the next copy.
  if (!copies) accounts::set_damaged_aside(account_folder / "copies.json");
  return copies.value_or(Copies{});
}

app::Status copies_write(const fs::path& account_folder, const Copies& copies) {
  return accounts::write_private(account_folder / "copies.json", write(copies));
}

}  // namespace lumaro::copy
