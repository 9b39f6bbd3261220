/*
 * Saves one notebook as an archive in a folder of the learner's, from the page's command to the
 * answer it gets. A posted task checks the arguments, takes a snapshot from the service, settles
 * folder and file name and registers the export; a blocking task then publishes the archive,
 * removes the entry and answers. The registry in the application state, reached under its lock,
 * admits one export at a time and lets the cancel command find the flag shared with the running
 * export. Publishing writes to a hidden file first and links it under its final name once it has
 * been flushed.
 */
#include "desktop/export.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/folders.hpp"
#include "app/runtime/runtime.hpp"
#include "app/service/service.hpp"
#include "core/support/utf8.hpp"
#include "desktop/bridge.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"
#include "desktop/url.hpp"

namespace lumaro::desktop {
namespace {

model::AppError invalid(std::string message) { return model::AppError("invalid_request", std::move(message)); }

// Accepts exactly 36 characters, each a hexadecimal digit or a hyphen. The identity becomes part
// of the export's file name, and this shape leaves no room for a slash or a dot in it.
bool notebook_identity(const json::Value& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 36 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
         });
}

// Looks up an argument without failing: when `args` is no object or lacks the key, the answer is a
// shared empty value, so callers can test `is_string()` directly. The reference otherwise points
// into `args` and must not outlive it.
const json::Value& member(const json::Value& args, std::string_view key) {
  static const json::Value kAbsent;
  if (!args.is_object()) return kAbsent;
  const auto found = args.find(key);
  return found == args.end() ? kAbsent : *found;
}

model::AppError export_error(std::string message) { return model::AppError("export_error", std::move(message)); }

// Turns the base function's result round: there a set result means failure, here true means the
// folder was flushed.
bool sync_folder(const std::filesystem::path& folder) { return !base::sync_folder(folder); }

// The hidden name an archive is written under before it is published.
bool export_temporary(std::string_view name) {
  // The size test asks for at least one character between the leading dot and ".lumaro.partial":
  // ".a.lumaro.partial" matches, the bare 16 characters "..lumaro.partial" do not. The sweep uses
  // this to pick the files it may consider, so it must keep matching the hidden names
  // `publish_archive` builds for ".lumaro" exports.
  return name.size() > std::string_view("..lumaro.partial").size() && name.front() == '.' &&
         name.ends_with(".lumaro.partial");
}

// Creates the hidden file an archive is written under, new and locked while
// it is written; an earlier one no running export holds (its writer was
// killed) goes first. -1 with errno set when it cannot be made.
int create_temporary(const std::filesystem::path& folder, const std::filesystem::path& temporary) {
  base::sweep_temporaries(folder, export_temporary);
  // A sweep of another program may take the file between its making and its
  // lock; it is made again then.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // O_EXCL makes the call fail when the name is taken, even by a symbolic link, so nothing
    // already there is written into. Mode 0600 keeps the file to its owner.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A failed open goes back at once with its own errno; only a file that was made but could not
    // be held leads to another attempt.
    if (fd < 0 || base::hold_temporary(fd, temporary)) return fd;
    ::close(fd);
  }
  // Set by hand because eight files were opened and closed by now, and errno need not describe a
  // failure of any of them.
  errno = EAGAIN;
  return -1;
}

// The folder "user-dirs.dirs" names for XDG_DOWNLOAD_DIR, with "$HOME" put in.
std::optional<std::filesystem::path> xdg_download(const std::filesystem::path& home) {
  // A relative XDG_CONFIG_HOME is passed over like an unset one, and ".config" in the home folder
  // is read. A file that cannot be opened gives no lines, and so no folder.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path base = config != nullptr && *config == '/' ? std::filesystem::path(config) : home / ".config";
  std::ifstream in(base / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
    if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
    // Cuts out what stands between the quotes. For XDG_DOWNLOAD_DIR="$HOME/Downloads" the line has
    // 34 characters and the key with its opening quote 18, so 34 - 18 - 1 = 15 are kept:
    // "$HOME/Downloads". With the home folder /home/u, the 5 characters of "$HOME" then give way
    // to it: "/home/u/Downloads".
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.starts_with("$HOME")) value = home.string() + value.substr(5);
    // The first matching line decides: if its value is empty or not an absolute path, later lines
    // are not tried and the caller falls back to its usual folder.
    if (value.empty() || value.front() != '/') return std::nullopt;
    return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> downloads_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return std::nullopt;
  std::error_code error;
  const std::optional<std::filesystem::path> named = xdg_download(home);
  const std::filesystem::path usual = std::filesystem::path(home) / "Downloads";
  // The folder the desktop names is tried before the usual one, and an existing folder of either
  // kind is taken before anything is made.
  for (const std::optional<std::filesystem::path>& candidate : {named, std::optional<std::filesystem::path>(usual)}) {
    if (candidate && std::filesystem::is_directory(*candidate, error)) return candidate;
  }
  // A fresh account has neither yet: the folder the desktop names (else the
  // usual one) is made, as the desktop makes its own user folders. Each folder
  // made is flushed into its parent, so that an export written into it is not
  // lost with it at a power cut; when that cannot be confirmed the learner
  // picks a place instead.
  const std::filesystem::path made = named.value_or(usual);
  // Collected before anything is made, since afterwards it could no longer be told which folders
  // are new. The walk goes upwards from the deepest: for /home/u/a/b with only /home/u present it
  // gathers /home/u/a/b, then /home/u/a.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path folder = made; !folder.empty() && !std::filesystem::exists(folder, error);
       folder = folder.parent_path()) {
    missing.push_back(folder);
    // The root is its own parent, so without this stop the walk could go on forever there.
    if (folder == folder.parent_path()) break;
  }
  std::filesystem::create_directories(made, error);
  // The outcome is judged by whether the folder is there now, not by the error of the call that
  // made it, so one made meanwhile by another program serves as well.
  if (!std::filesystem::is_directory(made, error)) return std::nullopt;
  // A new folder's entry lives in its parent, so the parent is what gets flushed: in the example
  // above /home/u/a, then /home/u.
  for (const std::filesystem::path& folder : missing)
    if (base::sync_folder(folder.parent_path())) return std::nullopt;
  return made;
}

// Unlike `downloads_folder`, this makes nothing: a home folder that is not there gives no answer.
std::optional<std::filesystem::path> save_dialog_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home != '/') return std::nullopt;
  std::error_code error;
  if (!std::filesystem::is_directory(home, error)) return std::nullopt;
  return std::filesystem::path(home);
}

std::string export_file_name(std::string_view notebook_id, std::uint64_t seconds, std::uint32_t nanoseconds) {
  // Widened to 128 bits before multiplying, because a large 64-bit count of seconds times
  // 1000000000 would wrap. 5 seconds and 7 nanoseconds give 5000000007, so the nanoseconds must
  // stay below 1000000000 to keep their nine places.
  const unsigned __int128 total = static_cast<unsigned __int128>(seconds) * 1000000000u + nanoseconds;
  std::string digits;
  unsigned __int128 left = total;
  // Digits come out lowest first and are each put in front. The test stands at the end so that a
  // total of zero still gives "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(left % 10)));
    left /= 10;
  } while (left != 0);
  return "Lumaro-" + std::string(notebook_id) + "-" + digits + ".lumaro";
}

namespace {

// Whether the folder's file system has no block or no inode left.
bool no_room(const std::filesystem::path& folder) {
  struct statvfs disk {};
  return ::statvfs(folder.c_str(), &disk) == 0 && (disk.f_bavail == 0 || disk.f_favail == 0);
}

}  // namespace

// Linking the final name is the turning point: a failure up to there removes the hidden file and
// is answered as an error, while trouble after it leaves a complete export in place and becomes a
// warning in the outcome.
app::Result<json::Value> publish_archive(const std::filesystem::path& folder, const std::string& name,
                                         store::ExportSnapshot snapshot) {
  {
    // The snapshot goes at the end of this block on every path.
    store::ExportSnapshot held = std::move(snapshot);
    const std::filesystem::path given(name);
    // The name must be one plain path component. `filename()` of "a/b" is "b" and differs from
    // what was given, so a name that leads to another folder is turned away before any file is
    // made.
    if (name.empty() || given.filename() != given || name == "." || name == ".." || !core::is_utf8(name))
      return std::unexpected(export_error("The export file name is invalid."));
    const std::filesystem::path final_path = folder / name;
    // Kept in the same folder as the final name, because a hard link cannot cross from one file
    // system to another.
    const std::filesystem::path temporary = folder / ("." + name + ".partial");
    const int fd = create_temporary(folder, temporary);
    if (fd < 0)
      return std::unexpected(
          export_error("The export could not be created in Downloads. Check available space and folder access."));
    // The writer's own failures never read as "already exists".
    int failed = 0;
    // The steps run in order and the first failure ends them. The writer's errno is read before
    // `no_room` makes a system call that could change it. The flush precedes the link so that the
    // final name never stands for data not yet on the disk, and the link itself fails with EEXIST
    // when the name is taken, where a rename would replace the file.
    if (!store::ExportSnapshot::write(std::move(held), fd)) failed = errno == ENOSPC || errno == EDQUOT || no_room(folder) ? ENOSPC : EIO;
    else if (::fsync(fd) != 0) failed = errno == EEXIST ? EIO : errno;
    else if (::link(temporary.c_str(), final_path.c_str()) != 0) failed = errno;
    // The file stays open, and so locked, until its hidden name is gone: a
    // sweep of another export never takes it meanwhile.
    if (failed != 0) {
      std::string message =
          failed == EEXIST ? "An export with this name already exists. It has been preserved."
          : failed == ENOSPC || failed == EDQUOT
              ? "There is no room left on the disk of your Downloads folder. Free some space on it, then export again. "
                "No final export was published."
              : "The export could not finish writing. No final export was published.";
      if (::unlink(temporary.c_str()) != 0) message += " A temporary file remains at " + temporary.string() + ".";
      ::close(fd);
      return std::unexpected(export_error(std::move(message)));
    }
    std::vector<std::string> warnings;
    // This first flush makes the final name lasting while the hidden one still exists; only then
    // is the hidden one removed. The flush after the removal concerns the cleanup alone and does
    // not change "durability".
    const bool synced = sync_folder(folder);
    if (!synced) warnings.emplace_back("The complete export is available, but its directory synchronization could not be confirmed.");
    const bool unlinked = ::unlink(temporary.c_str()) == 0;
    ::close(fd);
    if (!unlinked) warnings.push_back("A temporary link remains at " + temporary.string() + ".");
    else if (!sync_folder(folder)) warnings.emplace_back("Temporary-file cleanup could not be synchronized.");
    json::Value outcome = json::Value::object();
    outcome["durability"] = synced ? "synced" : "unconfirmed";
    outcome["path"] = final_path.string();
    outcome["publication"] = "complete";
    if (warnings.empty()) {
      outcome["warning"] = nullptr;
    } else {
      std::string joined;
      for (const std::string& warning : warnings) joined += (joined.empty() ? "" : " ") + warning;
      outcome["warning"] = joined;
    }
    return outcome;
  }
}

// Asks for a stop and does not wait for it: the answer comes at once, and the export's own command
// reports how it ended. An identity with no entry, such as that of an export already finished, is
// answered the same way. The lock is held throughout, so the entry cannot be erased between
// finding it and setting its flag.
Reply cancel_export_notebook(AppState& state, const json::Value& args) {
  auto exports = state.exports.lock();
  if (!exports) return rejected(model::AppError("export_error", "Export tracking is unavailable."));
  const json::Value& id = member(args, "exportId");
  const std::string export_id = id.is_string() ? id.get<std::string>() : std::string();
  if (const auto found = (*exports)->find(export_id); found != (*exports)->end()) {
    const json::Value& notebook = member(args, "notebookId");
    if (!notebook.is_string() || notebook.get_ref<const std::string&>() != found->second.notebook_id)
      return rejected(invalid("This export belongs to another notebook."));
    found->second.cancel->store(true);
  }
  json::Value answer = json::Value::object();
  answer["canceled"] = true;
  return resolved(std::move(answer));
}

void save_export_notebook(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond) {
  state.tasks.post([&state, args = std::move(args), respond = std::move(respond)]() mutable {
    if (!state.runtime) return respond(rejected(runtime_unavailable()));
    app::Result<std::shared_ptr<service::AppService>> opened = std::unexpected(runtime_unavailable());
    // The runtime's lock is held just long enough to take a shared hold on the service; the
    // snapshot is made after it is released.
    if (auto held = state.runtime->lock()) opened = (*held)->service();
    if (!opened) return respond(rejected(opened.error()));
    std::shared_ptr<service::AppService> service = std::move(*opened);
    if (!notebook_identity(member(args, "notebookId"))) return respond(rejected(invalid("Choose a notebook to export.")));
    if (!member(args, "exportId").is_string()) return respond(rejected(invalid("Supply the export identity.")));
    const std::string notebook_id = member(args, "notebookId").get<std::string>();
    const std::string export_id = member(args, "exportId").get<std::string>();
    // One flag with three holders: the snapshot, the registry entry through which a cancel sets
    // it, and the blocking task that reads it at the end.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    app::Result<store::ExportSnapshot> snapshot = service->export_snapshot(notebook_id, cancel);
    if (!snapshot) return respond(rejected(std::move(snapshot.error())));
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return respond(rejected(model::AppError("export_error", "The export timestamp is unavailable.")));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // Only the part beyond whole seconds: 1.5 seconds after the epoch splits into 1 and 500000000.
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    std::string name = export_file_name(notebook_id, static_cast<std::uint64_t>(seconds.count()),
                                        static_cast<std::uint32_t>(nanoseconds.count()));
    std::optional<std::filesystem::path> folder = state.downloads ? state.downloads() : downloads_folder();
    if (!folder) {
      // No download folder could be found or made: the learner picks a place.
      const std::optional<std::string> chosen =
          state.shell.choose_export_place(name, save_words(args, SaveWords{.kind = "Lumaro notebook"}));
      if (!chosen)
        return respond(rejected(model::AppError("export_canceled", "Export canceled. No final archive was published.")));
      const std::optional<Url> url = parse_url(*chosen);
      const std::optional<std::filesystem::path> place = url ? local_path(*url) : std::nullopt;
      if (!place || !place->has_parent_path() || place->filename().empty())
        return respond(rejected(model::AppError("export_error", "Your Downloads folder is unavailable.")));
      folder = place->parent_path();
      name = place->filename().string();
    }
    {
      auto exports = state.exports.lock();
      if (!exports) return respond(rejected(model::AppError("export_error", "Export tracking is unavailable.")));
      // Looking and entering happen under one lock, so two saves cannot both find the registry
      // empty. The block ends before the writing starts, which leaves the lock free for a cancel.
      if (!(*exports)->empty())
        return respond(rejected(model::AppError("export_busy", "An export is already being written.")));
      (*exports)->emplace(export_id, ExportEntry{notebook_id, cancel});
    }
    auto shared = std::make_shared<store::ExportSnapshot>(std::move(*snapshot));
    state.tasks.blocking([&state, folder = *folder, name, shared, cancel, export_id,
                          respond = std::move(respond)]() mutable {
      app::Result<json::Value> result = publish_archive(folder, name, std::move(*shared));
      shared.reset();
      {
        // The entry goes before the answer is sent, so a page that starts its next export on
        // receiving it does not meet this one as still running.
        auto exports = state.exports.lock();
        if (exports) (*exports)->erase(export_id);
      }
      // A failure after the learner called the export off is that call's answer.
      if (!result && cancel->load())
        result = std::unexpected(model::AppError("export_canceled", "Export canceled. No final archive was published."));
      respond(result ? resolved(std::move(*result)) : rejected(std::move(result.error())));
    });
  });
}

}  // namespace lumaro::desktop
