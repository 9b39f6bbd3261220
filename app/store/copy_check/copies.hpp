// The store's side of whole-store copies: the snapshot a copy carries, the
// measures shown before one is made, the check of an opened copy's rows (its
// connection defended, `defend`, and every row read as the store reads its
// kind, `rows_read`), and bringing a copy's notebooks in. The check of the
// notebooks themselves is copy_entry.hpp's; app/copy/open.cpp asks both.
//
// A snapshot is written with VACUUM INTO through a read-only connection of its
// own, so the live store goes on taking writes meanwhile; a watcher thread
// interrupts it within 20 ms of the caller's cancel. Without photographs, the
// pictures of pages already read and every import chunk lose their bytes in
// the snapshot (the rows stay, marked "leftOut").
//
// Restoring only adds: the notebooks of the copy that the live store lacks
// enter whole, with every row that belongs to them, in one transaction;
// notebooks the store already has are never touched. Which rows belong to a
// notebook is read from the live store's schema (a `notebook_id` column, or a
// chain of foreign keys that ends in one), never from the copy's, so nothing
// the copy names reaches SQL as a table or column.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
struct Error;
}

namespace lumaro::store {

// Where a snapshot is taken from: the open store's database file, read by a
// connection of the snapshot's own, or, when `through` is set, what that
// takes (the target, whether photographs go with it, the cancel flag) in its
// place: the snapshot made through the store's own connection, for a store no
// other connection can read.
struct SnapshotSource {
  using Through = std::function<app::Result<std::uint32_t>(const std::filesystem::path&, bool,
                                                           std::shared_ptr<const std::atomic<bool>>)>;
  std::filesystem::path path;
  Through through = {};
};

struct SnapshotCounts {
  std::int64_t notebooks = 0;
  std::int64_t photographs = 0;
};

struct CopySizes {
  std::int64_t notebook_count = 0;
  std::int64_t photograph_count = 0;
  std::int64_t bytes_with_photographs = 0;
  std::int64_t bytes_without_photographs = 0;
};

struct CopyComparison {
  std::vector<std::string> missing_ids;
  std::vector<std::string> kept_ids;
};

// The notebooks a restore brought in. `unconfirmed`: the disk refused to
// confirm the restore's commit, and the store, read afresh, holds them all
// the same.
struct CopyRestored {
  std::vector<std::string> entered;
  bool unconfirmed = false;
};

namespace copy {

// The assets a copy without photographs keeps no bytes of (an SQL condition
// over image_assets).
extern const std::string_view kLeftOut;

// The two tables a restore never brings in: the store's own.
inline constexpr std::string_view kOwnTables[] = {"account_values", "reading_links"};

// "copy_error" with the failure's text; a failure of the database layer in
// the learner's words where the disk is the cause: "storage_unwritable"
// "There is no room for the copy." for a want of room, "copy_error" "The
// disk could not be read or written. Nothing was changed." for a disk that
// failed.
model::AppError failure(const base::Error& error);
model::AppError failure(std::string_view text);

// A file of a copy that the file system did not take, with its system error:
// a full disk (or a spent quota) is "storage_unwritable" "There is no room for
// the copy.", any other failure "copy_error" with the system's words. Every
// road that writes a copy (made here, fetched from the online service, handed
// to a place the learner chose) answers its failures through this one.
model::AppError unkept(const std::error_code& error);

// Whether `key` is one the store writes as the own key (a text "id") of a row
// of `table`: a record identifier (validate_id), or for the pieces of a data
// original ("data_asset_chunks") their asset's identifier, a colon and the
// piece's offset.
bool key_fits(std::string_view table, std::string_view key);

// Whether every row of the database reads as the store reads its own: each
// cell of the storage class its column is declared with (or null), each text
// valid UTF-8, each record text (the columns "data", "result", "metadata",
// "redo", "result_json" and "evaluation_json") a JSON value the store's
// reader takes (no key repeated, as its records are read), and each head that
// names a version (a notebook's editing head and its current document)
// naming one of that notebook. False for a row the store would answer
// "invalid_data" for once it holds it.
app::Result<bool> rows_read(base::Connection& connection);

// Turns on SQLite's defensive mode on a connection to a file from elsewhere
// (no writable schema, no direct page writes) and switches its triggers and
// views off.
app::Status defend(base::Connection& connection);

struct ForeignKey {
  std::string parent;
  std::string from;
  std::string to;
};

// The shape of one database of the connection ("main" or "copy").
struct Shape {
  std::map<std::string, std::vector<std::string>, std::less<>> columns;
  std::map<std::string, std::vector<ForeignKey>, std::less<>> foreign_keys;

  // The condition, over the table's rows in the attached copy, that is true for
  // the rows of the notebooks whose ids the JSON list bound as ?1 holds; none
  // when the table leads to no notebook. `visited` grows as the search goes.
  std::optional<std::string> belongs(std::string_view table, std::vector<std::string>& visited) const;
};

app::Result<Shape> shape(base::Connection& connection, std::string_view schema);

// (table, condition) for every table of the live store but its own two, in
// ascending name order; "copy_error" for a table that belongs to no notebook.
app::Result<std::vector<std::pair<std::string, std::string>>> entering_rows(const Shape& live);

}  // namespace copy
}  // namespace lumaro::store
