#include "app/account/accounts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/base/folders.hpp"
#include "app/base/row.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"

namespace lumaro::accounts {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStoreFile = "notebooks.sqlite3";
constexpr std::string_view kReadingsFile = "readings.json";
constexpr std::size_t kMaxReadingLinks = 30'000;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

app::Status errno_failure() { return std::unexpected(file_failure(errno)); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool present(const fs::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

}  // namespace

model::AppError file_failure(int error_number) {
  // A full disk (or a spent quota) is said as the store says it: the page has
  // the learner's words for it, where the system's words would be shown raw.
  if (error_number == ENOSPC || error_number == EDQUOT)
    return model::AppError("storage_unwritable", "There is no room left on the disk.");
  std::error_code code(error_number, std::generic_category());
  std::string text = code.message();
  return model::AppError("account_unavailable", text + " (os error " + std::to_string(error_number) + ")");
}

const json::Record& KnownAccount::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&KnownAccount::id>("id"),
      json::field<&KnownAccount::shown>("shown", Presence::Defaulted),
      json::field<&KnownAccount::digest>("digest", Presence::Defaulted),
      json::field<&KnownAccount::pages>("pages", Presence::NullWhenAbsent),
      json::field<&KnownAccount::used>("used", Presence::Defaulted),
  };
  static const json::Record record{"KnownAccount", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& Known::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&Known::current>("current", Presence::NullWhenAbsent),
      json::field<&Known::accounts>("accounts", Presence::Defaulted),
  };
  static const json::Record record{"Known", fields, json::Unknown::Skip, false};
  return record;
}

app::Status private_folder(const fs::path& folder) {
  if (const std::error_code failed = base::private_folder(folder)) return std::unexpected(file_failure(failed.value()));
  return {};
}

namespace {

// Writes the bytes under the target's name through a temporary file of its
// own, then flushes the folder. The system's error of the first step that
// failed, if any, and whether the new file had taken the target's name by
// then.
struct Put {
  int error = 0;
  bool named = false;
};

Put put(const fs::path& parent, const fs::path& target, std::string_view bytes) {
  // A temporary file of its own for each write: two writers of one target never
  // share it, and a failed write leaves nothing behind. It stays locked until
  // it has its name, so that no sweep takes it from a running writer.
  std::string temporary;
  Fd file;
  for (int attempt = 0; attempt < 8 && file.fd < 0; ++attempt) {
    temporary = (parent / (target.filename().string() + ".XXXXXX")).string();
    file.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file.fd < 0) return {errno};
    if (!base::hold_temporary(file.fd, temporary)) ::close(std::exchange(file.fd, -1));
  }
  if (file.fd < 0) return {EAGAIN};
  Fd held;
  const auto discard = [&](int error_number) {
    ::unlink(temporary.c_str());
    return Put{error_number};
  };
  if (::fchmod(file.fd, 0600) != 0) return discard(errno);
  if (!write_all(file.fd, bytes)) return discard(errno);
  if (::fsync(file.fd) != 0) return discard(errno);
  // The lock lives on in `held` from the file's close until its rename.
  held.fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
  if (held.fd < 0) return discard(errno);
  if (::close(std::exchange(file.fd, -1)) != 0) return discard(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return discard(errno);
  if (const std::error_code flushed = base::sync_folder(parent)) return {flushed.value(), true};
  return {};
}

}  // namespace

Before before_write(const fs::path& target) {
  const Fd file{::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return errno == ENOENT ? Before{.known = true} : Before{};
  struct stat entry {};
  if (::fstat(file.fd, &entry) != 0 || !S_ISREG(entry.st_mode)) return {};
  std::string bytes;
  char piece[1 << 14];
  for (;;) {
    const ssize_t n = ::read(file.fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    bytes.append(piece, static_cast<std::size_t>(n));
  }
  return {.bytes = std::move(bytes), .known = true};
}

std::optional<std::string> read_own(const fs::path& file) { return before_write(file).bytes; }

app::Status put_back(const fs::path& target, const Before& before) {
  if (!before.known) return std::unexpected(file_failure(EIO));
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  if (before.bytes) {
    if (const Put again = put(parent, target, *before.bytes); again.error != 0)
      return std::unexpected(file_failure(again.error));
    return {};
  }
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) return errno_failure();
  if (const std::error_code flushed = base::sync_folder(parent)) return std::unexpected(file_failure(flushed.value()));
  return {};
}

app::Status write_private(const fs::path& target, std::string_view bytes) {
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  struct stat entry {};
  if (::stat(parent.c_str(), &entry) != 0) LUMARO_CHECK(private_folder(parent));
  remove_leftovers(parent);
  const Before before = before_write(target);
  const Put written = put(parent, target, bytes);
  if (written.error == 0) return {};
  // The new file has its name, but a folder that could not be flushed may
  // bring the earlier one back at a power cut, or not: the failure leaves the
  // earlier one in place, so that what the program goes on reading is what
  // the caller was told is there.
  if (written.named) (void)put_back(target, before);
  return std::unexpected(file_failure(written.error));
}

void remove_leftovers(const fs::path& folder) {
  // The files that write_private writes: an account folder's and the register.
  static constexpr std::string_view kKept[] = {"account.json", "local.json", "readings.json", "copies.json",
                                               "carried.json", "moved",      "carry-ask",     "known.json"};
  base::sweep_temporaries(folder, [](std::string_view name) {
    return std::any_of(std::begin(kKept), std::end(kKept),
                       [name](std::string_view kept) { return base::temporary_of(name, std::string(kept) + "."); });
  });
}

void sweep_folders(const fs::path& data_folder) {
  // The data folder itself too: a device used without the online service
  // keeps its account files there, the session among them.
  remove_leftovers(data_folder);
  const fs::path accounts = data_folder / "accounts";
  remove_leftovers(accounts);
  std::error_code ec;
  for (fs::directory_iterator it(accounts, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat entry {};
    if (::lstat(it->path().c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) remove_leftovers(it->path());
  }
}

bool set_damaged_aside(const fs::path& file, bool any_kind) {
  struct stat entry {};
  if (::lstat(file.c_str(), &entry) != 0 || !(S_ISREG(entry.st_mode) || any_kind)) return false;
  const bool folder = S_ISDIR(entry.st_mode);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string stem = file.string() + ".damaged-" + std::to_string(seconds);
  for (int turn = 0; turn < 100; ++turn) {
    const std::string aside = turn == 0 ? stem : stem + "-" + std::to_string(turn);
    // A hard link never replaces a file of the name (a link or a pipe is
    // linked as itself); the damaged name goes after. A folder, which takes
    // no hard link, is renamed where no entry of the name is.
    const bool moved = folder ? ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0
                              : ::link(file.c_str(), aside.c_str()) == 0;
    if (moved) {
      if (!folder && ::unlink(file.c_str()) != 0) return false;
      // The move itself reaches the disk, as every move of a learner's file
      // does, before a new file is written under the name.
      const std::error_code flushed = base::sync_folder(file.parent_path());
      // Said once: the file is gone from its name, so it is never moved again.
      std::fprintf(stderr, "lumaro: %s no longer reads; it is kept as %s%s%s\n", file.c_str(), aside.c_str(),
                   flushed ? ", but its folder could not be flushed: " : "", flushed ? flushed.message().c_str() : "");
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool move_from_older(const fs::path& older, const fs::path& current) {
  if (::rename(older.c_str(), current.c_str()) != 0) return false;
  const fs::path folder = current.parent_path().empty() ? fs::path(".") : current.parent_path();
  if (const std::error_code flushed = base::sync_folder(folder))
    std::fprintf(stderr, "lumaro: %s was moved to %s, but its folder could not be flushed: %s\n", older.c_str(),
                 current.c_str(), flushed.message().c_str());
  return true;
}

std::optional<fs::path> folder_of(const fs::path& data_folder, std::string_view id) {
  if (id.empty() || id.size() > 64) return std::nullopt;
  for (const char c : id) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return std::nullopt;
  }
  return data_folder / "accounts" / std::string(id);
}

namespace {

// The register as its file holds it: the empty one when there is none, and
// nothing when the file is there but does not read.
std::optional<Known> register_in(const fs::path& file) {
  const Before kept = before_write(file);
  if (kept.known && !kept.bytes) return Known{};
  if (!kept.bytes) return std::nullopt;
  auto known = json::from_text<Known>(*kept.bytes);
  if (!known) return std::nullopt;
  return std::move(*known);
}

// The register's entries checked as any account id is: one whose id is not
// an account id ("../../x"), one naming no account folder and a second entry
// of one id are not listed, and a current id that is not an account id is
// none. The file is left as it is: the next change of the register writes
// it without them.
Known checked(const fs::path& data_folder, Known known) {
  std::vector<KnownAccount> kept;
  kept.reserve(known.accounts.size());
  for (KnownAccount& account : known.accounts) {
    const std::optional<fs::path> folder = folder_of(data_folder, account.id);
    struct stat entry {};
    if (!folder || ::lstat(folder->c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) continue;
    if (std::any_of(kept.begin(), kept.end(), [&](const KnownAccount& k) { return k.id == account.id; })) continue;
    kept.push_back(std::move(account));
  }
  known.accounts = std::move(kept);
  if (known.current && !folder_of(data_folder, *known.current)) known.current.reset();
  return known;
}

}  // namespace

Known read_known(const fs::path& data_folder) {
  const fs::path file = data_folder / "accounts" / "known.json";
  if (std::optional<Known> known = register_in(file)) return checked(data_folder, std::move(*known));
  std::lock_guard hold(REGISTER);
  // Another reader may have rebuilt it meanwhile.
  if (std::optional<Known> known = register_in(file)) return checked(data_folder, std::move(*known));
  (void)set_damaged_aside(file, true);
  Known rebuilt = rebuilt_known(data_folder);
  // A rebuilt register that cannot be written is still answered: the next
  // read rebuilds it again.
  (void)write_known(data_folder, rebuilt);
  return rebuilt;
}

Known rebuilt_known(const fs::path& data_folder) {
  Known known;
  std::vector<std::string> in_session;
  std::error_code ec;
  for (fs::directory_iterator it(data_folder / "accounts", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string id = it->path().filename().string();
    struct stat entry {};
    if (!folder_of(data_folder, id) || ::lstat(it->path().c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) continue;
    KnownAccount account{.id = id};
    const fs::path file = it->path() / "account.json";
    // The account file's own fields, read without knowing its whole record.
    if (const std::optional<std::string> text = read_own(file)) {
      const json::Result<json::Value> kept = json::parse(*text);
      if (kept && kept->is_object()) {
        const auto contact = kept->find("contact");
        if (contact != kept->end() && contact->is_string())
          if (const std::optional<std::string> key = contact_key(contact->get<std::string>())) {
            account.shown = shown(*key);
            account.digest = contact_digest(*key);
          }
        const auto session = kept->find("session");
        if (session != kept->end() && session->is_string()) in_session.push_back(id);
      }
      struct stat written {};
      if (::lstat(file.c_str(), &written) == 0 && written.st_mtime > 0) account.used = written.st_mtime;
    }
    known.accounts.push_back(std::move(account));
  }
  // The listing's order is the file system's: the register keeps the accounts in
  // the order of their ids, so that two rebuilds of one folder agree.
  std::sort(known.accounts.begin(), known.accounts.end(),
            [](const KnownAccount& a, const KnownAccount& b) { return a.id < b.id; });
  if (in_session.size() == 1) known.current = in_session.front();
  return known;
}

app::Status write_known(const fs::path& data_folder, const Known& known) {
  LUMARO_CHECK(private_folder(data_folder / "accounts"));
  return write_private(data_folder / "accounts" / "known.json", json::to_text(known));
}

std::recursive_mutex REGISTER;
std::mutex LINKING;

std::map<std::int64_t, std::string> readings_read(const fs::path& folder) {
  const std::optional<std::string> text = read_own(folder / std::string(kReadingsFile));
  if (!text) return {};
  const json::Result<json::Value> parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return {};
  std::map<std::int64_t, std::string> links;
  for (const auto& [key, value] : parsed->items()) {
    std::int64_t request = 0;
    const char* end = key.data() + key.size();
    const auto [stop, fault] = std::from_chars(key.data(), end, request);
    if (key.empty() || fault != std::errc() || stop != end || !value.is_string()) return {};
    links.insert_or_assign(request, value.get<std::string>());
  }
  return links;
}

app::Status readings_link_many(const fs::path& folder, const std::vector<std::pair<std::int64_t, std::string>>& links) {
  std::lock_guard hold(LINKING);
  std::map<std::int64_t, std::string> kept = readings_read(folder);
  // A file that is there but does not read is kept aside rather than written
  // over with only the links of this call.
  if (kept.empty()) {
    if (const std::optional<std::string> text = read_own(folder / std::string(kReadingsFile))) {
      const json::Result<json::Value> parsed = json::parse(*text);
      if (!parsed || !parsed->is_object() || !parsed->empty()) set_damaged_aside(folder / std::string(kReadingsFile));
    }
  }
  for (const auto& [request, notebook] : links) kept.insert_or_assign(request, notebook);
  while (kept.size() > kMaxReadingLinks) kept.erase(kept.begin());
  // Written by hand: the keys go in numeric order, not the byte order of a JSON object.
  std::string out = "{";
  for (const auto& [request, notebook] : kept) {
    if (out.size() > 1) out += ',';
    json::write_string(out, std::to_string(request));
    out += ':';
    json::write_string(out, notebook);
  }
  out += '}';
  return write_private(folder / std::string(kReadingsFile), out);
}

app::Status readings_link(const fs::path& folder, const std::vector<std::int64_t>& requests, std::string_view notebook_id) {
  std::vector<std::pair<std::int64_t, std::string>> links;
  links.reserve(requests.size());
  for (const std::int64_t request : requests) links.emplace_back(request, std::string(notebook_id));
  return readings_link_many(folder, links);
}

app::Result<bool> adopt_store(const fs::path& data_folder, const fs::path& account_folder, Adopted* adopted) {
  Adopted done;
  if (adopted != nullptr) *adopted = done;
  if (!present(data_folder / kStoreFile)) return false;

  // A move cut short: an account folder that got the markers (and maybe the
  // journal files) but not the store itself. Finishing it there keeps the
  // store together with its write-ahead log.
  std::error_code ec;
  for (fs::directory_iterator it(data_folder / "accounts", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path folder = it->path();
    // A folder whose store was set aside after a carry also holds "moved"
    // and no store: it waits for nothing, unless a move into it after the
    // carry left its question open.
    const bool set_aside = present(folder / "carried.json") && !present(folder / "carry-ask");
    if (present(folder / "moved") && !present(folder / kStoreFile) && !set_aside) {
      done.target = folder;
      break;
    }
  }
  // What failed is put back before it is answered: the store where it was,
  // the markers gone.
  const auto failed = [&](int error_number) -> app::Result<bool> {
    (void)return_store(data_folder, done);
    return std::unexpected(file_failure(error_number));
  };
  if (done.target.empty()) {
    // An empty store that a start of the account made beside its set-aside
    // one gives way to the pages that come in.
    if (present(account_folder / kStoreFile) && present(account_folder / "carried.json") &&
        window::notebooks_in(account_folder / kStoreFile) == 0)
      for (const std::string_view name : {"notebooks.sqlite3", "notebooks.sqlite3-wal", "notebooks.sqlite3-shm"})
        (void)::unlink((account_folder / name).c_str());
    if (present(account_folder / kStoreFile)) return false;
    done.target = account_folder;
    LUMARO_CHECK(write_private(account_folder / "moved", ""));
    done.marked = true;
    if (app::Status marked = write_private(account_folder / "carry-ask", ""); !marked) {
      (void)return_store(data_folder, done);
      return std::unexpected(std::move(marked.error()));
    }
  }
  for (const std::string_view name : {"notebooks.sqlite3-shm", "notebooks.sqlite3-wal", "notebooks.sqlite3"}) {
    const fs::path from = data_folder / name;
    if (!present(from)) continue;
    if (::rename(from.c_str(), (done.target / name).c_str()) != 0) return failed(errno);
    done.moved.emplace_back(name);
  }
  // The store's new names first, then its old ones gone: whatever a power cut
  // keeps, the store is under one of them.
  for (const fs::path& folder : {done.target, data_folder})
    if (const std::error_code flushed = base::sync_folder(folder)) return failed(flushed.value());
  if (adopted != nullptr) *adopted = done;
  return done.target.lexically_normal() == fs::path(account_folder).lexically_normal();
}

bool return_store(const fs::path& data_folder, const Adopted& adopted) {
  if (adopted.target.empty()) return true;
  bool back = true;
  // The main file first: a folder that holds "moved" and not the store still
  // waits for it, should a power cut come before the rest is back.
  for (auto name = adopted.moved.rbegin(); name != adopted.moved.rend(); ++name)
    if (::rename((adopted.target / *name).c_str(), (data_folder / *name).c_str()) != 0) back = false;
  bool flushed = !base::sync_folder(data_folder);
  if (!back) return false;
  if (adopted.marked)
    for (const std::string_view marker : {"carry-ask", "moved"})
      if (::unlink((adopted.target / marker).c_str()) != 0 && errno != ENOENT) back = false;
  flushed = !base::sync_folder(adopted.target) && flushed;
  return back && flushed;
}

}  // namespace lumaro::accounts

namespace lumaro::window {

std::filesystem::path named(const std::filesystem::path& folder, std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kOlder[] = {
      {"carry-ask", "levar-perguntar"}, {"carried.json", "levado.json"}, {"window.sqlite3", "janela.sqlite3"}};
  const std::filesystem::path path = folder / std::string(name);
  for (const auto& [current, older] : kOlder) {
    if (name != current) continue;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0) break;
    const std::filesystem::path old = folder / std::string(older);
    if (::lstat(old.c_str(), &entry) == 0) (void)accounts::move_from_older(old, path);
    break;
  }
  return path;
}

std::optional<json::Value> carried_mark(const std::filesystem::path& folder) {
  const std::optional<std::string> text = accounts::read_own(named(folder, "carried.json"));
  if (!text) return std::nullopt;
  json::Result<json::Value> mark = json::parse(*text);
  if (!mark) return std::nullopt;
  return std::move(*mark);
}

namespace {

base::Result<std::int64_t> first_integer(const base::Row& row) { return row.get<std::int64_t>(0); }

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat x {}, y {};
  return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The set-aside name a mark gives, when it is one of this folder's: a dated
// "notebooks.carried-..." file name.
const std::string* kept_name(const json::Value& mark) {
  const std::string* kept_as = json::text_member(mark, "keptAs");
  if (kept_as == nullptr || !kept_as->starts_with("notebooks.carried-") || kept_as->find('/') != std::string::npos ||
      kept_as->find('\0') != std::string::npos)
    return nullptr;
  return kept_as;
}

bool whole_mark(const std::optional<json::Value>& mark) {
  return mark && mark->is_object() && kept_name(*mark) != nullptr && json::int64_of(json::member(*mark, "keptUntil"));
}

}  // namespace

std::optional<std::int64_t> notebooks_in(const std::filesystem::path& store) {
  struct stat entry {};
  if (::lstat(store.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  base::Result<base::Connection> db = base::Connection::open(store, base::Connection::Access::ReadOnly);
  if (!db || !db->busy_timeout(std::chrono::seconds(5))) return std::nullopt;
  base::Result<std::int64_t> count = db->query_row("SELECT COUNT(*) FROM notebooks", {}, first_integer);
  if (!count) return std::nullopt;
  return *count;
}

bool declined(const std::filesystem::path& folder) {
  const std::optional<json::Value> mark = carried_mark(folder);
  if (!whole_mark(mark)) return false;
  // A carry's mark has no "declined"; any other value than false, a damaged
  // one too, counts as a decline, whose set-aside store holds the only copy
  // of its pages.
  const json::Value* said = json::member(*mark, "declined");
  return said != nullptr && !(said->is_boolean() && !said->get<bool>());
}

// The live store beside a mark holds notebooks the mark says nothing of,
// unless it is the set-aside store under its old name (a setting aside cut
// short). One that cannot be read keeps the account online (forgetting
// still counts it as holding pages, left_here).
static bool live_pages(const std::filesystem::path& folder, const std::string* kept_as) {
  const std::filesystem::path live = folder / "notebooks.sqlite3";
  struct stat entry {};
  if (::lstat(live.c_str(), &entry) != 0) return false;
  if (kept_as != nullptr && same_file(live, folder / *kept_as)) return false;
  const std::optional<std::int64_t> count = notebooks_in(live);
  return count && *count > 0;
}

bool carried(const std::filesystem::path& folder) {
  const std::optional<json::Value> mark = carried_mark(folder);
  if (!whole_mark(mark)) return false;
  const std::string* kept_as = kept_name(*mark);
  if (live_pages(folder, kept_as)) return false;
  struct stat entry {};
  if (::lstat((folder / *kept_as).c_str(), &entry) == 0 && S_ISREG(entry.st_mode)) return true;
  return ::lstat((folder / "notebooks.sqlite3").c_str(), &entry) != 0 && errno == ENOENT;
}

LeftHere left_here(const std::filesystem::path& folder) {
  LeftHere left;
  const std::optional<json::Value> mark = carried_mark(folder);
  // The one store whose pages are also in the account: the one a carry
  // (not a decline) set aside.
  const std::string* in_account = whole_mark(mark) && !declined(folder) ? kept_name(*mark) : nullptr;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool live = name == "notebooks.sqlite3";
    if (!live && !(name.starts_with("notebooks.carried-") && name.ends_with(".sqlite3"))) continue;
    if (in_account != nullptr && (name == *in_account || (live && same_file(it->path(), folder / *in_account))))
      continue;
    const std::optional<std::int64_t> count = notebooks_in(it->path());
    if (!count) left.unknown = true;
    else left.pages += std::max<std::int64_t>(*count, 0);
    if (!count || *count > 0) left.stores.push_back(name);
  }
  return left;
}

bool local(std::string_view name) {
  // A copy being fetched from the service is called off on this device, where
  // it is being written.
  return name.starts_with("account_") || name == "book_work" || name == "copy_make" || name == "copy_cancel" ||
         name == "copy_hand" || name == "copy_opened" || name == "voice_clip";
}

}  // namespace lumaro::window
