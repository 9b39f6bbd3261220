#include "desktop/copies.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/base/folders.hpp"
#include "app/copy/open.hpp"
#include "app/copy/place.hpp"
#include "app/copy/places.hpp"
#include "app/digest/digest.hpp"
#include "app/runtime/runtime.hpp"
#include "core/support/result.hpp"
#include "desktop/bridge.hpp"
#include "desktop/files.hpp"
#include "desktop/hand_off.hpp"
#include "desktop/shell.hpp"
#include "desktop/state.hpp"
#include "desktop/updater.hpp"
#include "desktop/url.hpp"

namespace lumaro::desktop {

namespace fs = std::filesystem;

namespace {

model::AppError copy_error(std::string text) { return model::AppError("copy_error", std::move(text)); }

constexpr std::string_view kTag = "partial";

// The name replace_file gives the copy while it is written: ".NAME.partial-"
// and six letters or digits.
bool handing_temporary(std::string_view name) {
  constexpr std::size_t kRandom = 6;
  const std::string tail = "." + std::string(kTag) + "-";
  if (name.size() <= 1 + tail.size() + kRandom || name.front() != '.') return false;
  return base::temporary_of(name.substr(name.size() - tail.size() - kRandom), tail);
}

// Every temporary file a hand-over makes in a chosen folder is noted in the
// copies place as soon as it is made, by a symbolic link naming it, and the
// note goes once the hand-over has ended. A chosen folder is the learner's:
// a file there is removed only when a note says this program made it, so one
// of a like name that the learner or another program made stays. (A writer
// killed between making its file and noting it leaves an empty file that
// stays: nothing says it is this program's.)
fs::path notes_folder() { return copy::folder() / "lumaro-entregas"; }

fs::path note_of(const fs::path& temporary) {
  return notes_folder() / digest::sha256_hex(temporary.string()).substr(0, 32);
}

void note(const fs::path& temporary) {
  if (!copy::private_folder(copy::folder()) || !copy::private_folder(notes_folder())) return;
  (void)::symlink(temporary.c_str(), note_of(temporary).c_str());
}

// Removes the files noted by hand-overs that ended without taking their note
// back (killed midway), wherever they are, unless a running one holds them;
// then their notes. A note whose name now names another kind of file (a link
// among them, which is never followed), or another user's, or that is not the
// note of the file it names, only goes.
void sweep_noted() {
  std::error_code error;
  std::vector<fs::path> notes;
  for (fs::directory_iterator it(notes_folder(), error), end; !error && it != end; it.increment(error))
    notes.push_back(it->path());
  for (const fs::path& noted : notes) {
    std::error_code unread;
    const fs::path temporary = fs::read_symlink(noted, unread);
    if (unread) continue;
    struct stat entry {};
    if (!handing_temporary(temporary.filename().string()) || !temporary.is_absolute() ||
        note_of(temporary) != noted) {
      (void)::unlink(noted.c_str());
      continue;
    }
    if (::lstat(temporary.c_str(), &entry) != 0) {
      if (errno == ENOENT) (void)::unlink(noted.c_str());
      continue;
    }
    if (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid()) {
      (void)::unlink(noted.c_str());
      continue;
    }
    const int probe = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) continue;
    // Held while the name is removed: a writer never takes it back meanwhile.
    if (base::claim_leftover(probe, temporary) && ::unlink(temporary.c_str()) == 0) (void)::unlink(noted.c_str());
    ::close(probe);
  }
}

}  // namespace

void sweep_hand_overs() { sweep_noted(); }

app::Result<Handed> hand_over(const fs::path& source, const fs::path& target) {
  const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return std::unexpected(copy::failure(std::error_code(errno, std::generic_category())));
  // What hand-overs killed midway left (a file as large as a copy each,
  // which no running one holds).
  sweep_noted();
  std::vector<fs::path> made;
  const auto made_one = [&made](const fs::path& temporary) {
    note(temporary);
    made.push_back(temporary);
  };
  // The copy a learner chose to replace stays whole until the new one is.
  const auto replaced = updater::replace_file(target, kTag, 0600, [from](int fd) {
    std::string buffer(1u << 20, '\0');
    for (;;) {
      const ssize_t got = ::read(from, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) return true;
      std::string_view left(buffer.data(), static_cast<std::size_t>(got));
      while (!left.empty()) {
        const ssize_t put = ::write(fd, left.data(), left.size());
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = EIO;
        if (put <= 0) return false;
        left.remove_prefix(static_cast<std::size_t>(put));
      }
    }
  }, made_one);
  ::close(from);
  // Renamed or removed: the notes of this hand-over's files go.
  for (const fs::path& temporary : made) (void)::unlink(note_of(temporary).c_str());
  if (!replaced) return std::unexpected(copy::failure(std::error_code(replaced.error().error, std::generic_category())));
  return Handed{replaced->unflushed == 0};
}

app::Result<json::Value> hand_to(const fs::path& source, const std::optional<std::string>& chosen) {
  json::Value answer = json::Value::object();
  if (!chosen) {
    answer["kept"] = false;
    return answer;
  }
  const std::optional<Url> url = parse_url(*chosen);
  const std::optional<fs::path> target = url ? local_path(*url) : std::nullopt;
  if (!target) return std::unexpected(copy_error("The chosen place is not a local file."));
  Handed handed;
  std::error_code error;
  // Choosing the copy itself keeps it as it is: it was flushed when made.
  if (!(fs::exists(*target, error) && fs::equivalent(source, *target, error))) handed = LUMARO_TRY(hand_over(source, *target));
  answer["kept"] = true;
  // The screen names the file the learner chose, not the one proposed.
  answer["name"] = target->filename().string();
  answer["durability"] = handed.synced ? "synced" : "unconfirmed";
  answer["warning"] = handed.synced ? json::Value()
                                    : json::Value("The copy is in place, but its directory synchronization could not "
                                                  "be confirmed.");
  return answer;
}

std::vector<std::string> opened_copy_locations(const std::vector<std::string>& arguments) {
  std::vector<std::string> locations;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const fs::path path(arguments[i]);
    // Only an absolute path makes a file location; anything else is ignored.
    if (!path.is_absolute()) continue;
    // Every byte of the name that a location reads otherwise ("#", "?", "%",
    // a backslash, a tab, a newline, a letter outside ASCII) is written
    // escaped, so that the location names this file and no other.
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (uri == nullptr) {
      g_clear_error(&error);
      continue;
    }
    const std::string location(uri);
    g_free(uri);
    if (auto url = parse_url(location)) locations.push_back(url->serialize());
  }
  return locations;
}

void copy_opened_by_system(AppState& state, const std::string& location) {
  const std::optional<Url> url = parse_url(location);
  if (!url || url->scheme != "file" || url->path.empty()) return;
  const std::optional<fs::path> path = local_path(*url);
  if (!path || path->extension() != ".lumaro") return;
  // Only a regular file can hold a copy. What else bears the name (a folder,
  // a pipe, a device, a socket) is told at once and never read: a pipe
  // opened to be read would hold the window's work until someone wrote to it.
  struct stat info {};
  const bool not_a_file = ::stat(path->c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  json::Value record = json::Value::object();
  if (!state.production) {
    // The notebook interface restores no copies: the page says where they
    // are restored, and nothing is taken in to wait in the cache.
    record["name"] = copy::shown_name(*path);
    record["notHere"] = true;
    record["export"] = !not_a_file && copy::is_export(*path);
    if (not_a_file) record["notFile"] = true;
    if (auto queue = state.opened_copies.lock()) (*queue)->push_back(record);
    (void)state.shell.emit("lumaro-copy-opened", record);
    return;
  }
  app::Result<std::pair<std::string, std::string>> received =
      not_a_file ? app::Result<std::pair<std::string, std::string>>(std::unexpected(copy_error(
                       "This is not a file, so it holds no copy.")))
                 : copy::receive_from(*path);
  if (received) {
    record["id"] = received->first;
    record["name"] = received->second;
  } else {
    // The learner opened a copy and waits for it: one that could not be taken
    // in (a full disk, say) is told to the page, which says why, rather than
    // nothing happening at all.
    record["name"] = copy::shown_name(*path);
    record["error"] = model::rejection(received.error());
  }
  if (auto queue = state.opened_copies.lock()) (*queue)->push_back(record);
  (void)state.shell.emit("lumaro-copy-opened", record);
}

std::string proposed_copy_name(const fs::path& made, const std::optional<std::string>& given) {
  constexpr std::string_view kExtension = ".lumaro";
  constexpr std::size_t kLongest = 255;
  if (given && given->size() > kExtension.size() && given->size() <= kLongest && given->ends_with(kExtension) &&
      given->front() != '.' && given->find_first_of(std::string_view("/\0", 2)) == std::string::npos)
    return *given;
  std::string name = made.filename().string();
  return name.empty() ? "Lumaro-copy.lumaro" : name;
}

SaveWords save_words(const json::Value& args, SaveWords defaults) {
  const json::Value* dialog = args.is_object() && args.contains("dialog") ? &args["dialog"] : nullptr;
  if (dialog == nullptr || !dialog->is_object()) return defaults;
  constexpr std::size_t kLongest = 120;
  const auto line = [&](const char* key) -> std::optional<std::string> {
    if (!dialog->contains(key) || !(*dialog)[key].is_string()) return std::nullopt;
    const std::string text = (*dialog)[key].get<std::string>();
    if (text.empty() || text.size() > kLongest || valid_utf8(text) != text) return std::nullopt;
    for (const unsigned char c : text)
      if (c < 0x20 || c == 0x7F) return std::nullopt;
    return text;
  };
  // A "_" of the page's words is written, not an access key.
  const auto label = [](std::string text) {
    std::string out;
    for (const char c : text) out += c == '_' ? std::string("__") : std::string(1, c);
    return out;
  };
  if (std::optional<std::string> kind = line("kind")) defaults.kind = std::move(*kind);
  if (std::optional<std::string> save = line("save")) defaults.save = label(std::move(*save));
  if (std::optional<std::string> cancel = line("cancel")) defaults.cancel = label(std::move(*cancel));
  return defaults;
}

Reply copy_opened(AppState& state) {
  json::Value first;
  {
    auto queue = state.opened_copies.lock();
    if (!queue || (*queue)->empty()) return resolved(nullptr);
    first = std::move((*queue)->front());
    (*queue)->pop_front();
    state.collected_copies.fetch_add(1);
  }
  // A later start that handed this copy is told the page has it.
  tell_collected(state);
  return resolved(std::move(first));
}

void copy_hand(AppState& state, json::Value args, std::move_only_function<void(Reply)> respond) {
  state.tasks.post([&state, args = std::move(args), respond = std::move(respond)]() mutable {
    const json::Value* given = args.is_object() && args.contains("path") ? &args["path"] : nullptr;
    const std::string path = given != nullptr && given->is_string() ? given->get<std::string>() : std::string();
    app::Result<fs::path> made = copy::made_file(path);
    if (!made) return respond(rejected(made.error()));
    const json::Value* named = args.is_object() && args.contains("name") ? &args["name"] : nullptr;
    const std::string name = proposed_copy_name(
        *made, named != nullptr && named->is_string() ? std::optional(named->get<std::string>()) : std::nullopt);
    const SaveWords words = save_words(args, SaveWords{.kind = "Lumaro copy"});
    state.tasks.blocking([&state, source = *made, name, words, respond = std::move(respond)]() mutable {
      app::Result<json::Value> answer = hand_to(source, state.shell.choose_copy_place(name, words));
      respond(answer ? resolved(std::move(*answer)) : rejected(std::move(answer.error())));
    });
  });
}

}  // namespace lumaro::desktop
