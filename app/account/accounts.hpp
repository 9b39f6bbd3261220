// The device's register of accounts and their private folders.
//
// Several online accounts may sign in on one device. Each gets a private folder
// (0700) under "accounts" in the data folder; the register "accounts/known.json"
// says which accounts signed in here and which one is current. Every account
// file is written through write_private: owner-only, whole or not at all.
// Nothing here talks to the online service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::accounts {

struct KnownAccount {
  std::string id;
  std::string shown;
  std::string digest;
  std::optional<std::uint64_t> pages;
  std::int64_t used = 0;

  bool operator==(const KnownAccount&) const = default;
  static const json::Record& json_record();
};

struct Known {
  std::optional<std::string> current;
  std::vector<KnownAccount> accounts;

  bool operator==(const Known&) const = default;
  static const json::Record& json_record();
};

// Writes the bytes to the target through a new temporary file beside it, which
// is created 0600, flushed to disk and renamed over the target; the folder is
// flushed after the rename. A missing parent folder is made private first, and
// what killed writes left in the folder goes (remove_leftovers). A folder that
// cannot be flushed is a failure, and the earlier file (or its absence) is put
// back under the name before it is answered.
app::Status write_private(const std::filesystem::path& target, std::string_view bytes);

// A kept file as it was before a change: its bytes, or nothing when there was
// no file; `known` is false when it could not be read (a link, a folder or a
// pipe in its place, say), and then it cannot be put back. The file is opened
// without following a link and without waiting, and only a regular file is
// read: a pipe in its place never holds the command that reads it.
struct Before {
  std::optional<std::string> bytes;
  bool known = false;
};
Before before_write(const std::filesystem::path& target);

// The bytes of one of the program's own records (a file write_private
// writes), read as before_write reads it: none when there is no regular file
// of that name that reads whole.
std::optional<std::string> read_own(const std::filesystem::path& file);

// Puts the file back as it was (write_private's way, or removed when there
// was none), for a change of several files that failed after this one was
// written.
app::Status put_back(const std::filesystem::path& target, const Before& before);

// Makes the folder (and any missing parent) and sets the folder's mode to 0700.
app::Status private_folder(const std::filesystem::path& folder);

// Removes the temporary files that writes of the folder's own files (account,
// preferences, readings, copies, carry marks, the register) left when they
// were cut short between making and renaming them: the one of "account.json"
// holds a session. A running writer holds its temporary file locked, and
// such a file stays.
void remove_leftovers(const std::filesystem::path& folder);

// remove_leftovers over every folder account files are written into: the data
// folder, the register's folder ("accounts") and every account folder in it.
void sweep_folders(const std::filesystem::path& data_folder);

// Moves a kept file that no longer reads to "NAME.damaged-SECONDS" beside it
// (a free name: an earlier one is never replaced), so that the next write does
// not put an empty file over what it held. Only a regular file moves, unless
// `any_kind`: then a link, a pipe or a folder in the file's place moves too (a
// folder would refuse every write of the name). False when nothing was moved.
bool set_damaged_aside(const std::filesystem::path& file, bool any_kind = false);

// Moves a file or folder still under its older name to its current name in
// the same folder, then flushes the folder, so that the move is on the disk
// before anything is answered from the current name. False when
// the rename failed and nothing moved. A folder that cannot be flushed leaves
// the move made and is said on stderr: the entry means the same under either
// name, and a move that a power cut takes back is made again the next time.
bool move_from_older(const std::filesystem::path& older, const std::filesystem::path& current);

// data folder/"accounts"/id, for an id of 1 to 64 ASCII letters, digits, "-"
// and "_"; no folder for any other id.
std::optional<std::filesystem::path> folder_of(const std::filesystem::path& data_folder, std::string_view id);

// The register. None there is the empty register. One that is there but does
// not read (garbage, a link, a pipe or a folder in its place) is set aside
// and rebuilt from the account folders (rebuilt_known), and the rebuilt one
// is written and answered: a sign-in that followed would otherwise write the
// register with its own account alone, and the others would drop off. Its
// entries are checked as any account id is: an entry whose id is not one, or
// names no account folder, or repeats an earlier entry's id, is not answered.
Known read_known(const std::filesystem::path& data_folder);

// The register as the account folders under "accounts" tell it: an entry for
// each folder whose name is an account id, its contact (shown and digest)
// from the folder's "account.json", its last use the time that file was last
// written, no page count; current the one account whose file holds a session,
// when exactly one does.
Known rebuilt_known(const std::filesystem::path& data_folder);

// Writes the register whole, owner-only, in a private "accounts" folder.
app::Status write_known(const std::filesystem::path& data_folder, const Known& known);

// Held around every read-change-write of "known.json" (sign-in, session end,
// contact change, page counts, forgetting), so that two changes made at the
// same moment never lose one another. Recursive: a read that finds the
// register damaged rebuilds it under this lock, also inside such a change.
extern std::recursive_mutex REGISTER;

// ---- contacts (contacts.cpp) ----

// The normal form of a contact: an e-mail address lower-cased, or a phone
// number as "+" and 8 to 15 digits (nine digits beginning with 9 are a
// national number under 244); nothing for anything else.
std::optional<std::string> contact_key(std::string_view contact);

// The fingerprint of a contact key: SHA-256 of "lumaro-contact", a line feed
// and the key, as 64 lower-case hexadecimal characters.
std::string contact_digest(std::string_view key);

// The contact masked for display: an e-mail address keeps its first one or
// three characters and its domain; a phone number its first and last digits.
std::string shown(std::string_view contact);

// The upper-case form of the first letter or digit of a shown contact; empty
// for a phone number ("+" first) and for a text without one.
std::string initial(std::string_view text);

// ---- the account's own preferences (local.cpp) ----

// {"fresh": no "local.json" yet, "moved": the store's move is not yet seen,
// "values": the object kept in "local.json"}. Never fails.
json::Value local_read(const std::filesystem::path& folder);

// Applies the changes (a text sets a "lumaro-" key, null removes it) to
// "local.json" all or nothing, within 64 keys and 4 MiB; after a successful
// write, `moved_seen` removes the "moved" marker. Refusals are "invalid_local".
app::Status local_set(const std::filesystem::path& folder, const json::Value& changes, bool moved_seen);

// Held around every read-change-write of an account's "readings.json", so that
// readings recorded at the same moment by request tasks and commands all stay.
extern std::mutex LINKING;

// The folder's "readings.json": which notebook each reading request of the
// online service belongs to. Anything but an object of integer keys (signed
// 64-bit) and text values reads as the empty map.
std::map<std::int64_t, std::string> readings_read(const std::filesystem::path& folder);

// Adds every (request, notebook) pair, a later pair winning over an earlier
// link of its request, keeping at most the 30,000 largest request ids.
app::Status readings_link_many(const std::filesystem::path& folder,
                               const std::vector<std::pair<std::int64_t, std::string>>& links);

// Links every request to the one notebook.
app::Status readings_link(const std::filesystem::path& folder, const std::vector<std::int64_t>& requests,
                          std::string_view notebook_id);

// What one adoption of the store did: the folder the store went to, the
// names it moved there, and whether it wrote the markers.
struct Adopted {
  std::filesystem::path target;
  std::vector<std::string> moved;
  bool marked = false;
};

// Moves the store that lies in the data folder (a device used before any
// account took it over) into an account folder: true when it went to the given
// folder, false when there was nothing to move, the folder already has a store,
// or the store went to the folder of an earlier move that was cut short. A
// failure (a rename, or a folder that cannot be flushed) puts back what it had
// moved and the markers it wrote; `adopted`, when given, says what it did, for
// a sign-in that fails later to put it back (return_store).
app::Result<bool> adopt_store(const std::filesystem::path& data_folder, const std::filesystem::path& account_folder,
                              Adopted* adopted = nullptr);

// Puts back what an adoption did: the store's files under their names in the
// data folder, then the markers it wrote gone, both folders flushed. A file
// that cannot be moved back leaves the markers, so that the next adoption
// finishes the move into that folder. False when something could not be put
// back or flushed.
bool return_store(const std::filesystem::path& data_folder, const Adopted& adopted);

// The failure of a file operation: "account_unavailable" with the system's text
// and error number, as in "Permission denied (os error 13)"; a full disk or a
// spent quota is "storage_unwritable" "There is no room left on the disk.".
model::AppError file_failure(int error_number);

}  // namespace lumaro::accounts

namespace lumaro::window {

// The path of a window file in an account folder; a file still under its older
// name is moved to the current one first (a failed move is passed over).
std::filesystem::path named(const std::filesystem::path& folder, std::string_view name);

// The mark "carried.json" of an account folder (resolved by named) as the carry
// reads it: a regular file that reads whole as JSON; none for anything else
// (absent, empty, garbage, a link, a pipe, a folder), which is no carry.
std::optional<json::Value> carried_mark(const std::filesystem::path& folder);

// Whether the account folder's notebooks live online: its mark reads whole
// as a carry mark (an object whose "keptAs" is the dated file name a setting
// aside gives, "notebooks.carried-...", and whose "keptUntil" is a whole
// number), the store it names is there as a regular file or no store is left
// here at all (a device that had none sets nothing aside), and no live store
// beside it is read to hold notebooks: pages written into a store that
// came in after the mark (adopted from the data folder) are carried, or
// asked about, before the account's notebooks are shown instead. A store set
// aside by a decline is online too: its pages stay on this device
// (left_here). Every other state is not carried: a store beside a mark that
// is not one, or beside one that names no set-aside store, holds pages never
// uploaded. Whether commands go to the online notebooks or a carry is due asks this.
bool carried(const std::filesystem::path& folder);

// The notebooks of a store file, read on a read-only connection of its own;
// none when it is no regular file or cannot be read.
std::optional<std::int64_t> notebooks_in(const std::filesystem::path& store);

// Whether the folder's mark is whole and says the learner chose not to carry
// this device's pages up.
bool declined(const std::filesystem::path& folder);

// The pages of an account folder that exist only on this device: those of
// its live store, of a store a decline set aside, and of any set-aside store
// the mark does not name (an earlier one); only the store a carry set aside
// holds pages that are also in the account. A store that cannot be read
// counts as holding pages (`unknown`). Forgetting the account and the list
// of accounts ask this, and tidying keeps what it counts.
struct LeftHere {
  std::int64_t pages = 0;
  bool unknown = false;
  std::vector<std::string> stores;  // the file names that hold them
  bool any() const { return pages > 0 || unknown; }
};
LeftHere left_here(const std::filesystem::path& folder);

// Names that run on this device even when the account keeps its notebooks online.
bool local(std::string_view name);

}  // namespace lumaro::window
