// Proving and opening a copy that reached this device.
//
// A copy is trusted with nothing until it is proved: its first entry is
// "copia.json" (at most 1 MiB), of a format and store schema this build reads,
// the archive holds exactly the entries it lists, each of its listed length
// and SHA-256, and it names the signed-in account. The account named is the
// copy's own word for it: it keeps a copy of one account from being taken in
// by another by mistake, and is no proof of where the copy came from, so the
// unpacked database is handled as a file from elsewhere throughout: it is
// checked whole, refused when it holds triggers or views, and opened only
// with SQLite's defensive mode and an untrusted schema.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/copy/format.hpp"
#include "app/copy/make.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::copy {

struct Refused {
  // Export: the file is an export of one notebook (made by this application's
  // export), not a copy of the notebooks; it is told for what it is, never
  // called broken.
  enum class Kind { Newer, Broken, OtherAccount, Export };
  Kind kind = Kind::Broken;
  std::string shown;  // the other account's shown name

  // {"ok": false, "refused": "newer" | "broken" | "account" | "export"[, "shown"]}.
  json::Value answer() const;
};

struct Opened {
  Work work;  // holds "notebooks.sqlite3"
  First first;
  json::Value learning;
  json::Value readings;
};

// Proves the copy; changes no file. A read of the file that this device
// fails (its opening refused, an I/O error) is the store's failure
// ("storage_error"), never a refusal: it says nothing of the copy.
app::Result<std::expected<First, Refused>> read(const std::filesystem::path& path, std::string_view account_id);

// Proves the copy and unpacks it into a work folder made in `folder`; the
// device's failures to read the copy as read answers them.
app::Result<std::expected<Opened, Refused>> open(const std::filesystem::path& path, std::string_view account_id,
                                                 const std::filesystem::path& folder);

// How many unpacked stores this process has read through with every check
// (a store already found whole is not read through again).
std::uint64_t stores_checked();

// Whether the file is a copy archive whose first entry lists exactly the
// entries it holds, each of its listed length (no digest is computed): a copy
// cut short or still being written does not.
bool names_itself_whole(const std::filesystem::path& path);

// Whether the file is an export of one notebook: an archive whose first entry
// is the export's own. Reads the archive's directory alone, proving nothing.
bool is_export(const std::filesystem::path& path);

// The first entry alone, found by name, proving nothing.
app::Result<First> first_of(const std::filesystem::path& path);

}  // namespace lumaro::copy
