/*
 * Packs a snapshot of the store and three JSON documents into one archive behind a first entry
 * that lists them. make registers a cancel flag under an id and hands on to make_with, which works
 * inside a Work folder and gives the archive its final name by a hard link near the end. Two
 * process-wide registries, each behind its own mutex, connect separate calls: the flags let cancel
 * reach a running copy, and the list of live work folders keeps sweep_work off those in use. A
 * raised flag takes effect at the next place that looks at it.
 */
#include "app/copy/make.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "app/account/accounts.hpp"
#include "app/base/folders.hpp"
#include "app/copy/place.hpp"
#include "app/copy/descriptor.hpp"
#include "app/copy/places.hpp"
#include "app/digest/digest.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "core/support/result.hpp"

namespace lumaro::copy {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 1u << 20;
constexpr std::string_view kCanceled = "The copy was called off. No file was left.";

model::AppError canceled() { return model::AppError("copy_canceled", std::string(kCanceled)); }
model::AppError zip_failure(const zip::Error& error) {
  if (error.system != 0) return failure(std::error_code(error.system, std::generic_category()));
  return failure(error.text);
}
// The copies being made, by copy id.
struct Making {
  std::mutex mutex;
  // The transparent comparison lets find take a string_view without building a string first.
  std::map<std::string, Flag, std::less<>> flags;
};
Making& making() {
  static Making registry;
  return registry;
}

// Reads the file in blocks of 1 MiB through one buffer, handing each to `sink`.
template <class Sink>
app::Status read_blocks(const fs::path& path, Sink&& sink) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(errno_failure());
  // The buffer is filled anew on each round, so a sink may use its view only during the call.
  std::string buffer(kBlock, '\0');
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_failure());
    }
    if (got == 0) return {};
    // A read may come back short, so the view covers only the bytes just read. A failure of the
    // sink ends the reading, which is how a cancel stops a long snapshot.
    LUMARO_CHECK(sink(std::string_view(buffer.data(), static_cast<std::size_t>(got))));
  }
}

// The work folders of this process's live commands.
struct LiveWork {
  std::mutex mutex;
  std::set<fs::path> paths;
};
LiveWork& live_work() {
  static LiveWork registry;
  return registry;
}

constexpr std::string_view kWorkPrefix = "lumaro-copia-";

// A work folder's name: the prefix and a UUID (never a received copy's name).
bool work_name(std::string_view name) {
  if (!name.starts_with(kWorkPrefix)) return false;
  const std::string_view rest = name.substr(kWorkPrefix.size());
  if (rest.size() != 36) return false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Entry entry_of(std::string_view name, std::string_view bytes) {
  return Entry{std::string(name), bytes.size(), digest::sha256_hex(bytes)};
}

app::Status write_archive(const fs::path& path, const First& first, const fs::path& snapshot,
                          const std::string (&documents)[3], const std::atomic<bool>& cancel, bool& created) {
  // O_EXCL fails on a name already taken, and `created` then stays false, so the caller unlinks
  // only a file that was made here.
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) return std::unexpected(errno_failure());
  created = true;
  zip::Writer writer(file.get(), 8192);
  const auto zipped = [](zip::Result<void> done) -> app::Status {
    if (!done) return std::unexpected(zip_failure(done.error()));
    return {};
  };
  // The opening side takes the archive's entry at position 0 as the listing, so this one has to go
  // first.
  LUMARO_CHECK(zipped(writer.start(kFirstName)));
  LUMARO_CHECK(zipped(writer.write(write(first))));
  LUMARO_CHECK(zipped(writer.start(kStoreName)));
  if (cancel.load()) return std::unexpected(canceled());
  LUMARO_CHECK(read_blocks(snapshot, [&](std::string_view block) -> app::Status {
    LUMARO_CHECK(zipped(writer.write(block)));
    if (cancel.load()) return std::unexpected(canceled());
    return {};
  }));
  constexpr std::string_view kNames[] = {kLearningName, kSettingsName, kReadingsName};
  for (std::size_t i = 0; i < 3; ++i) {
    LUMARO_CHECK(zipped(writer.start(kNames[i])));
    LUMARO_CHECK(zipped(writer.write(documents[i])));
  }
  // The last look at the flag: once finish runs, a cancel no longer stops the copy.
  if (cancel.load()) return std::unexpected(canceled());
  LUMARO_CHECK(zipped(writer.finish()));
  // On the disk before it is answered: a copy reported made is whole.
  if (const std::error_code flushed = base::sync_file(file.get(), path)) return std::unexpected(failure(flushed));
  // Closing can report a write error that came late, so its result counts as well.
  if (file.close() != 0) return std::unexpected(errno_failure());
  return {};
}

}  // namespace

app::Status sync_folder(const fs::path& folder) {
  if (const std::error_code flushed = base::sync_folder(folder)) return std::unexpected(failure(flushed));
  return {};
}

app::Result<Work> Work::create(const fs::path& folder) {
  LUMARO_CHECK(private_folder(folder));
  fs::path path = folder / (std::string(kWorkPrefix) + digest::uuid_v4());
  LiveWork& live = live_work();
  {
    std::scoped_lock lock(live.mutex);
    // Listed before the folder exists, so that a sweep on another thread of this process never
    // meets the folder unlisted.
    live.paths.insert(path);
  }
  const auto forget = [&] {
    std::scoped_lock lock(live.mutex);
    live.paths.erase(path);
  };
  if (::mkdir(path.c_str(), 0700) != 0) {
    // The error is taken first, since the calls of the cleanup may change errno.
    const model::AppError failed = errno_failure();
    forget();
    return std::unexpected(failed);
  }
  const int held = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // The lock hangs on this open descriptor, which the Work keeps. The kernel drops it when the
  // process ends, even by a kill, and that is how a later sweep can tell a leftover.
  if (held < 0 || ::flock(held, LOCK_EX | LOCK_NB) != 0) {
    const model::AppError failed = errno_failure();
    if (held >= 0) ::close(held);
    std::error_code ignored;
    fs::remove_all(path, ignored);
    forget();
    return std::unexpected(failed);
  }
  return Work(std::move(path), held);
}

Work::~Work() {
  if (path_.empty()) return;
  std::error_code ignored;
  // The folder goes while the lock and the list entry still stand, so no sweep works on it at the
  // same time.
  fs::remove_all(path_, ignored);
  if (lock_ >= 0) ::close(lock_);
  LiveWork& live = live_work();
  std::scoped_lock lock(live.mutex);
  live.paths.erase(path_);
}

void sweep_work(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    if (!work_name(path.filename().string())) continue;
    struct stat info {};
    // lstat does not follow links, so a link under such a name is passed over.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    LiveWork& live = live_work();
    // Held until this folder is dealt with, so the list cannot change between the look and the
    // removal.
    std::scoped_lock lock(live.mutex);
    if (live.paths.contains(path)) continue;
    // The lock of a command of another process that is still running.
    const int probe = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0) continue;
    // Granted only when no other open descriptor holds the lock. It then stays held through the
    // removal and goes with the close.
    const bool unowned = ::flock(probe, LOCK_EX | LOCK_NB) == 0;
    std::error_code ignored;
    if (unowned) fs::remove_all(path, ignored);
    ::close(probe);
  }
}

app::Result<MadeFile> make_with(const store::SnapshotSource& source, const json::Value& readings, const Made& account,
                                const Values& values, bool with_photographs, std::string_view day, std::int64_t made,
                                const fs::path& destination, const Flag& cancel) {
  // Made inside the destination, because the hard link below cannot cross file systems. Each
  // return from here on drops it, and the snapshot and the partial archive's name go with it.
  const Work work = LUMARO_TRY(Work::create(destination));
  const fs::path snapshot = work.path() / kStoreName;
  const std::uint32_t version = LUMARO_TRY(store::Store::snapshot_from(source, snapshot, with_photographs, cancel));
  const store::SnapshotCounts counts = LUMARO_TRY(store::Store::snapshot_counts(snapshot));
  // Turned into text once: the same bytes are digested for the listing and written to the archive,
  // so the two agree.
  const std::string documents[3] = {json::write(values.learning), json::write(values.settings), json::write(readings)};

  digest::Sha256 digest;
  std::uint64_t length = 0;
  // The listing stands before the snapshot in the archive, so the length and digest are needed
  // before packing starts. The snapshot is therefore read twice, here and in write_archive.
  LUMARO_CHECK(read_blocks(snapshot, [&](std::string_view block) -> app::Status {
    digest.update(block);
    length += block.size();
    return {};
  }));

  First first;
  first.made = made;
  first.account = account;
  first.pages = counts.notebooks;
  first.photographs = counts.photographs;
  first.with_photographs = with_photographs;
  first.store = version;
  // When a copy is opened, listing_fits compares these entries by index: store, learning,
  // settings, readings. Another order here would make copies that are refused as broken.
  first.entries.push_back(Entry{std::string(kStoreName), length, digest.hex()});
  first.entries.push_back(entry_of(kLearningName, documents[0]));
  first.entries.push_back(entry_of(kSettingsName, documents[1]));
  first.entries.push_back(entry_of(kReadingsName, documents[2]));

  MadeFile out;
  // The name depends on the day alone, so a second copy of the same day in the same folder meets
  // the first one's name and fails at the link with EEXIST.
  out.name = copy_name(day);
  out.path = destination / out.name;
  // The archive is written inside the work folder and takes its name only
  // once it is whole and on the disk: a making cut short, even by a kill,
  // never leaves a file under a copy's name, and what it wrote goes with the
  // work folder.
  const fs::path partial = work.path() / out.name;
  bool created = false;
  if (app::Status written = write_archive(partial, first, snapshot, documents, *cancel, created); !written) {
    if (created) ::unlink(partial.c_str());
    return std::unexpected(std::move(written).error());
  }
  // A link never takes the place of a file that stood there before.
  if (::link(partial.c_str(), out.path.c_str()) != 0) return std::unexpected(errno_failure());
  LUMARO_CHECK(sync_folder(destination));
  std::error_code error;
  out.bytes = fs::file_size(out.path, error);
  if (error) return std::unexpected(failure(error));
  out.first = std::move(first);
  return out;
}

app::Result<MadeFile> make(const store::SnapshotSource& source, const fs::path& account_folder, const Made& account,
                           const Values& values, bool with_photographs, std::string_view day, std::int64_t made,
                           const fs::path& destination, std::string_view id) {
  // Registered before the links are read and dropped at the return, so the id is known to cancel
  // during the whole making.
  const Registration registered(id);
  const json::Value readings = readings_document(accounts::readings_read(account_folder));
  return make_with(source, readings, account, values, with_photographs, day, made, destination, registered.flag());
}

void cancel(std::string_view id) {
  Making& registry = making();
  std::scoped_lock lock(registry.mutex);
  const auto found = registry.flags.find(id);
  if (found != registry.flags.end()) found->second->store(true);
}

Registration::Registration(std::string_view id) : id_(id), flag_(std::make_shared<std::atomic<bool>>(false)) {
  Making& registry = making();
  std::scoped_lock lock(registry.mutex);
  registry.flags[id_] = flag_;
}

Registration::~Registration() {
  // Only this registration's own flag goes: a later one under the same id
  // stays registered, and so can still be called off.
  Making& registry = making();
  std::scoped_lock lock(registry.mutex);
  const auto found = registry.flags.find(id_);
  if (found != registry.flags.end() && found->second == flag_) registry.flags.erase(found);
}

std::string downloaded_name(std::optional<std::string_view> disposition) {
  constexpr std::string_view kDefault = "Lumaro-copy.lumaro";
  constexpr std::string_view kMarker = "filename=";
  if (!disposition) return std::string(kDefault);
  for (const char c : *disposition) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return std::string(kDefault);
  }
  const std::size_t marker = disposition->find("filename=\"");
  if (marker == std::string_view::npos) return std::string(kDefault);
  // Steps over the nine characters of the marker and the opening quote. In attachment;
  // filename="a.lumaro" the marker is found at 12, so the name starts at 22.
  const std::string_view rest = disposition->substr(marker + kMarker.size() + 1);
  // A find that misses gives npos, the largest value, so the smaller result is the nearest end;
  // with neither found, the name runs to the end of the header.
  const std::size_t end = std::min(rest.find('"'), rest.find(kMarker));
  const std::string_view name = rest.substr(0, end);
  if (!name.ends_with(".lumaro") || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return std::string(kDefault);
  return std::string(name);
}

}  // namespace lumaro::copy
