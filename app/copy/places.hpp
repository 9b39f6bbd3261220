// Where copies are made and received, handing a made copy out, and the record
// of the last copy kept ("copies.json" of the account's folder).
//
// Every folder a copy lives in is owner-only and this user's own, every copy
// file is created 0600 and never through a link, and received copies are
// bounded in size and swept once they are a day old, like made ones, or as
// soon as the process that received them is gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/copy/format.hpp"
#include "app/model/error.hpp"

namespace lumaro::copy {

// The largest received copy: 16 GiB.
inline constexpr std::uint64_t kReceivedLimit = std::uint64_t{16} << 30;
// Made-copy folders and received copies older than this are swept.
inline constexpr std::int64_t kSweepSeconds = 86400;

// "copy_error" with the failure's text; a system error as every copy's file
// failures are answered (store::copy::unkept: a full disk is the want of room).
model::AppError failure(std::string_view text);
model::AppError failure(const std::error_code& error);

// A made-copy folder, held (locked) by the command that makes its copy for as
// long as the making runs. A made-copy folder that holds no copy and that no
// one holds is what a making killed midway left, and a sweep removes it.
class MadeFolder {
 public:
  MadeFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
  MadeFolder(MadeFolder&& other) noexcept;
  MadeFolder& operator=(MadeFolder&& other) noexcept;
  ~MadeFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_ = -1;
};

// A fresh, empty, owner-only folder for one copy to be made, under
// place / "lumaro-copias" (made and flushed into its parent), after sweeping
// the folders there older than a day and those that making killed midway left
// without a copy.
app::Result<MadeFolder> made_folder_in(const std::filesystem::path& place);
app::Result<MadeFolder> made_folder();

// The canonical path of a copy made here that the page wants handed out: a
// regular file with the extension "lumaro" directly inside a made-copy folder.
app::Result<std::filesystem::path> made_file_in(const std::filesystem::path& place, const std::filesystem::path& path);
app::Result<std::filesystem::path> made_file(const std::filesystem::path& path);

// folder / ("lumaro-copia-recebida-" + id + ".lumaro") for an id of 1 to 64
// ASCII letters, digits and "-"; "invalid_request" otherwise.
app::Result<std::filesystem::path> received_in(const std::filesystem::path& folder, std::string_view id);
app::Result<std::filesystem::path> received_path(std::string_view id);

// Copies a file opened with the application into the place under a fresh id;
// answers (id, the file's name for showing).
app::Result<std::pair<std::string, std::string>> receive_from_in(const std::filesystem::path& place,
                                                                 const std::filesystem::path& path,
                                                                 std::uint64_t limit = kReceivedLimit);
app::Result<std::pair<std::string, std::string>> receive_from(const std::filesystem::path& path);

// The name of a file opened with the application, for showing: its last
// component with bytes that are not UTF-8 as the replacement character, or
// "Lumaro-copy.lumaro" when it has none.
std::string shown_name(const std::filesystem::path& path);

struct Written {
  std::uint64_t length;
};
struct WrongOffset {
  std::uint64_t length;
};
struct TooLarge {
  std::uint64_t length;
};
using ReceivedPart = std::variant<Written, WrongOffset, TooLarge>;

// Appends one part at `offset` when that is the received copy's length (a
// part at offset 0 starts it afresh); a part that would take it past `limit`
// is refused and nothing is written.
app::Result<ReceivedPart> receive_part(const std::filesystem::path& folder, std::string_view id, std::uint64_t offset,
                                       std::string_view bytes, std::uint64_t limit = kReceivedLimit);

// Removes the received copies of the folder last changed more than a day
// before, and those that no running process holds (this one holds the copies
// it received until it restores them or ends).
void sweep_received(const std::filesystem::path& folder);

// Removes a received copy and lets go of it.
void forget_received(const std::filesystem::path& path);

// What killed copy commands leave in the copies place: the work folders that
// no running command owns, in the place itself (where copies are opened) and
// in every made-copy folder, and the made-copy folders without a copy that no
// running making holds.
void sweep_leftovers(const std::filesystem::path& place);

Copies copies_read(const std::filesystem::path& account_folder);
app::Status copies_write(const std::filesystem::path& account_folder, const Copies& copies);

}  // namespace lumaro::copy
