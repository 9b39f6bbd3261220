/*
 * Stores the data topic of a notebook: its tables, its saved view, its immutable records and the
 * byte total that limits them. An edit runs in two halves: augment fills a snapshot with the
 * items, contexts, versions and rows a payload refers to, and commit later writes the prepared
 * records. Every record goes through insert, which accepts an identical repeat, refuses a changed
 * one and keeps the total in step. Parsed row chunks are shared through ChunkCache, a
 * mutex-guarded cache that evicts the least recently used entry first.
 */
#include "app/store/document/topics/data.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/records/data/records.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/schema_version.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::data {
namespace {

using lumaro::foundation::ItemRef;
using lumaro::foundation::Snapshot;
using lumaro::foundation::data::DataContext;
using lumaro::foundation::data::DataVersion;

// Has to equal the user_version literal at the end of the script.
constexpr std::uint32_t kVersion = 14;

// One statement per line; the seven notebook indexes share the line before the
// version. Plain CREATE statements: below version 14 none of these may exist yet.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;\n"
    "CREATE TABLE data_assets(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_asset_chunks(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_imports(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_chunks(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_source_dependencies(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE TABLE data_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL);\n"
    "CREATE INDEX data_assets_book ON data_assets(notebook_id);"
    "CREATE INDEX data_asset_chunks_book ON data_asset_chunks(notebook_id);"
    "CREATE INDEX data_imports_book ON data_imports(notebook_id);"
    "CREATE INDEX data_versions_book ON data_versions(notebook_id);"
    "CREATE INDEX data_chunks_book ON data_chunks(notebook_id);"
    "CREATE INDEX data_contexts_book ON data_contexts(notebook_id);"
    "CREATE INDEX data_sources_book ON data_source_dependencies(notebook_id);\n"
    "PRAGMA user_version=14;COMMIT;";

// Storage is counted in bytes of the stored text (length() of a TEXT counts
// characters). The data writes below keep the total as rows come, change and
// go (a store holds no triggers: a copy of it must run no code of its own);
// the INSERT fills it from the rows already there.
constexpr std::string_view kHasUsage = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='data_usage'";
// The cast to BLOB makes length() count bytes: a two-byte character such as é adds 2, not 1. UNION
// ALL keeps rows with equal text, which UNION would merge and so count once. The four tables must
// be the ones counted() names. A notebook without such rows gets no usage row, which usage() reads
// as 0.
constexpr std::string_view kUsageScript =
    "BEGIN IMMEDIATE;\n"
    "CREATE TABLE data_usage(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),bytes INTEGER NOT NULL);\n"
    "INSERT INTO data_usage SELECT notebook_id,sum(length(CAST(data AS BLOB))) FROM (SELECT notebook_id,data FROM "
    "data_assets UNION ALL SELECT notebook_id,data FROM data_asset_chunks UNION ALL SELECT notebook_id,data FROM "
    "data_chunks UNION ALL SELECT notebook_id,data FROM data_imports) GROUP BY notebook_id;\n"
    "COMMIT;";
// The bound value is a difference, not a new total: 100 bytes held and 50 bound give 150. The
// first write for a notebook creates its row.
constexpr std::string_view kAddUsage =
    "INSERT INTO data_usage VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET bytes=bytes+excluded.bytes";

constexpr std::string_view kUsage = "SELECT bytes FROM data_usage WHERE notebook_id=?1";
constexpr std::string_view kWriteView =
    "INSERT INTO data_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";

// The position is the numeric value of the Records enumerator, by which statements() indexes, so
// both orders must change together. The names are joined into SQL text and therefore have to
// remain constants.
constexpr std::array<std::string_view, 7> kTableNames = {"data_assets",   "data_asset_chunks", "data_imports",
                                                         "data_versions", "data_chunks",       "data_contexts",
                                                         "data_source_dependencies"};

struct Statements {
  std::string find;
  std::string insert;
};

// The seven pairs are built once, on the first call, under the language's thread-safe
// initialisation of local statics. The returned reference stays valid afterwards, so callers may
// hold it.
const Statements& statements(Records table) {
  static const std::array<Statements, kTableNames.size()> all = [] {
    std::array<Statements, kTableNames.size()> made;
    for (std::size_t i = 0; i < kTableNames.size(); ++i) {
      const std::string name(kTableNames[i]);
      made[i].find = "SELECT notebook_id,data FROM " + name + " WHERE id=?1";
      made[i].insert = "INSERT INTO " + name + " VALUES(?1,?2,?3)";
    }
    return made;
  }();
  return all[static_cast<std::size_t>(table)];
}

model::AppError refused(std::string message) { return model::AppError("invalid_request", std::move(message)); }

// The column numbers follow the find statement: 0 is notebook_id and 1 is data. A column that
// cannot be read as text ends the read with that column's error.
base::Result<std::pair<std::string, std::string>> owner_and_text(const base::Row& row) {
  base::Result<std::string> owner = row.get<std::string>(0);
  if (!owner) return std::unexpected(std::move(owner).error());
  base::Result<std::string> text = row.get<std::string>(1);
  if (!text) return std::unexpected(std::move(text).error());
  return std::pair{std::move(*owner), std::move(*text)};
}

bool is_data_item(const lumaro::foundation::Item& item) { return lumaro::foundation::data::is_data(item); }

// A value that is not a reference is reported as invalid data; the detail of the JSON error is
// dropped.
app::Result<ItemRef> reference_of(const json::Value& value) {
  json::Result<ItemRef> read = json::from_value<ItemRef>(value);
  if (!read) return std::unexpected(invalid_data());
  return std::move(*read);
}

// The item views accept these keys, whatever their values.
constexpr std::string_view kViewKeys[] = {
    "calculations", "claimDraft", "columnId",  "comparisonView", "compare",   "edgesDraft",
    "editDraft",    "groupColumnId", "lens",   "membership",     "model",     "offset",
    "recipe",       "scrollTop",  "selection", "sort",           "yColumnId"};

// 262'144 is 256 * 1024 and bounds one incoming update as written JSON; 524'288 is 512 * 1024 and
// bounds the merged state. Both figures also appear in the refusal texts of set_view.
constexpr std::size_t kUpdateLimit = 262'144;
constexpr std::size_t kStateLimit = 524'288;

// A chunk's stored text: {"id","notebookId","rows"} with every object's keys
// in byte order; `rows` is the JSON list of its rows.
std::string chunk_text(std::string_view id, std::string_view notebook_id, std::string_view rows) {
  // For id c1, notebook n1 and rows [] the result is {"id":"c1","notebookId":"n1","rows":[]}. The
  // form must stay byte for byte the same, because insert() compares whole texts and would refuse
  // a stored chunk that is written differently. The rows go in as they are, so they must already
  // be valid JSON.
  std::string text;
  text.reserve(rows.size() + id.size() + notebook_id.size() + 32);
  text += "{\"id\":";
  json::write_string(text, id);
  text += ",\"notebookId\":";
  json::write_string(text, notebook_id);
  text += ",\"rows\":";
  text += rows;
  text += '}';
  return text;
}

// Compares by JSON value and keeps the first occurrence, so A, B, A leaves A, B. The scan is
// linear in the number of distinct sources.
void add_unique(std::vector<json::Value>& list, const json::Value& value) {
  for (const json::Value& held : list)
    if (json::equal(held, value)) return;
  list.push_back(value);
}

// The required sources of the cells of stored rows (JSON values), in row
// order, each row's cells in ascending order of column id.
app::Status gather_sources(const json::Value& rows, std::vector<json::Value>& into) {
  // Rows without an object of cells are invalid, whereas a cell without requiredSources merely
  // adds nothing. On failure the sources gathered so far stay in the output list.
  if (!rows.is_array()) return std::unexpected(invalid_data());
  for (const json::Value& row : rows) {
    const json::Value* cells = json::member(row, "cells");
    if (cells == nullptr || !cells->is_object()) return std::unexpected(invalid_data());
    for (const auto& [column, cell] : cells->items()) {
      const json::Value* required = json::member(cell, "requiredSources");
      if (required == nullptr) continue;
      if (!required->is_array()) return std::unexpected(invalid_data());
      for (const json::Value& source : *required) add_unique(into, source);
    }
  }
  return {};
}

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

// This step has no version number. It looks for the table itself, so it can be called on every
// opening and does its work only while data_usage is absent.
app::Status migrate_usage(base::Connection& connection) {
  const std::int64_t present =
      LUMARO_TRY(connection.query_row(kHasUsage, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }));
  if (present != 0) return {};
  if (auto made = connection.execute_batch(kUsageScript); !made) {
    // Leave no transaction open behind a failed step.
    (void)connection.execute_batch("ROLLBACK;");
    // The error comes from the failed script; the outcome of the rollback is ignored so that it
    // cannot replace the cause.
    return std::unexpected(model::AppError(std::move(made).error()));
  }
  return {};
}

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM data_view_state WHERE notebook_id=?1", notebook_id);
}

// Merges an update into a local copy of the state and writes it once, at the end, so every refusal
// on the way leaves the stored view as it was. No transaction is opened here; the read and the
// write are joined only if the caller has opened one.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& update) {
  json::Value state = LUMARO_TRY(view(connection, notebook_id));
  if (!state.is_object()) return std::unexpected(invalid_data());
  const json::Value* generation = json::member(update, "generation");
  const std::optional<std::uint64_t> next = view_state::whole_number(generation);
  if (!next) return std::unexpected(refused("Qualify the saved view with a generation."));
  const std::optional<std::uint64_t> stored = view_state::whole_number(json::member(state, "generation"));
  // Generations must rise: with 5 stored, 5 and 4 are dropped and 6 goes on. A state without a
  // generation counts as 0, so the first accepted one is 1. A dropped update is a success and not
  // an error, and it is dropped before its size is looked at.
  if (*next <= stored.value_or(0)) return view_state::Saved::Dropped;
  if (json::write(update).size() > kUpdateLimit)
    return std::unexpected(refused("Keep view drafts within 256 KiB; use an import for larger tables."));
  if (const json::Value* draft = json::member(update, "reviewDraft")) state["reviewDraft"] = *draft;

  const std::string* item_id = json::text_member(update, "itemId");
  const json::Value* patch = json::member(update, "itemView");
  // Both members are needed to touch an item view. With only one of them the item part is skipped,
  // while the generation and any review draft are still saved.
  if (item_id != nullptr && patch != nullptr) {
    const std::optional<std::string> head = LUMARO_TRY(foundation::head(connection, notebook_id));
    if (!head) return std::unexpected(refused("Open a document."));
    const lumaro::foundation::Document document =
        LUMARO_TRY(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *head));
    // The update names the lasting item id, and the current document decides which version of that
    // item is read. An item the document no longer lists is refused even if its versions are still
    // stored.
    const auto listed = std::find_if(document.items.begin(), document.items.end(),
                                     [&](const ItemRef& ref) { return ref.item_id == *item_id; });
    if (listed == document.items.end()) return std::unexpected(refused("Choose an active Data item."));
    const lumaro::foundation::Item item =
        LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, listed->version_id));
    if (!is_data_item(item)) return std::unexpected(refused("Choose a Data view."));
    if (!patch->is_object()) return std::unexpected(refused("Supply a view patch."));
    json::Value& items = state["items"];
    if (!items.is_object()) items = json::Value::object();
    // Starts from the saved entry, so fields the patch omits survive: lens "a" and offset 0,
    // patched with offset 50, keep the lens. A saved entry that is not an object is replaced by an
    // empty one.
    json::Value entry = items.contains(*item_id) && items[*item_id].is_object() ? items[*item_id] : json::Value::object();
    for (const auto& [name, value] : patch->items()) {
      // One unknown name refuses the whole update; the fields merged before it exist only in the
      // local entry.
      if (std::find(std::begin(kViewKeys), std::end(kViewKeys), name) == std::end(kViewKeys))
        return std::unexpected(refused("Unknown Data view field."));
      entry[name] = value;
    }
    items[*item_id] = std::move(entry);
  }
  // Set before the size check, so the bytes measured are those of the state that will be written.
  state["generation"] = *generation;
  if (json::write(state).size() > kStateLimit) return std::unexpected(refused("Data view state exceeds 512 KiB."));
  LUMARO_CHECK(view_state::write(connection, kWriteView, notebook_id, state));
  return view_state::Saved::Written;
}

// A notebook without a row has used nothing. The test for a positive number comes before the
// conversion to unsigned, where a negative total would turn into a huge one.
app::Result<std::uint64_t> usage(base::Connection& connection, std::string_view notebook_id) {
  const std::optional<std::int64_t> bytes = LUMARO_TRY(optional_row(
      connection.query_row_kept(kUsage, notebook_id, [](const base::Row& row) { return row.get<std::int64_t>(0); })));
  return bytes && *bytes > 0 ? static_cast<std::uint64_t>(*bytes) : 0;
}

// Adds one immutable record, or does nothing if the same record is already there. The row and the
// usage total are two separate statements, so they stand or fall together only inside a
// transaction of the caller.
app::Status insert(base::Connection& connection, Records table, std::string_view notebook_id, std::string_view id,
                   std::string_view text) {
  const Statements& sql = statements(table);
  // The lookup is by id alone, since id is the primary key across all notebooks. The same id in
  // another notebook is therefore refused here, before the INSERT could fail on it.
  const std::optional<std::pair<std::string, std::string>> held =
      LUMARO_TRY(optional_row(connection.query_row_kept(sql.find, id, owner_and_text)));
  if (held) {
    if (held->first == notebook_id && held->second == text) return {};
    return std::unexpected(refused("The immutable record identity already has different contents."));
  }
  const std::uint64_t used = LUMARO_TRY(usage(connection, notebook_id));
  // Reaching the limit exactly is allowed: with 255 MiB used, a text of 1 MiB fits and one byte
  // more does not. The test applies to every table, so a version or context can be refused too,
  // although its own bytes are never added to the total.
  if (used + text.size() > kStorageLimit)
    return std::unexpected(model::AppError("data_storage_limit", "Data storage in this notebook exceeds 256 MiB."));
  LUMARO_CHECK(connection.execute_kept(sql.insert, {id, notebook_id, text}));
  // size() counts bytes, the same measure that the usage script takes from existing rows. An
  // identical repeat has returned earlier and is not counted twice.
  if (counted(table)) LUMARO_CHECK(add_usage(connection, notebook_id, static_cast<std::int64_t>(text.size())));
  return {};
}

// Must agree with the tables summed in kUsageScript; otherwise a total built from old rows and one
// kept by insert() would differ for the same contents.
bool counted(Records table) {
  return table == Records::Assets || table == Records::AssetChunks || table == Records::Chunks ||
         table == Records::Imports;
}

// Zero returns early and so creates no row. A negative number lowers the total.
app::Status add_usage(base::Connection& connection, std::string_view notebook_id, std::int64_t bytes) {
  if (bytes == 0) return {};
  LUMARO_CHECK(connection.execute_kept(kAddUsage, {notebook_id, bytes}));
  return {};
}

// A hit counts as use and moves the entry to the front. splice relinks the list node without
// invalidating iterators, so the positions stored in the index stay good. The rows come back as a
// shared pointer, which keeps them alive for the caller after an eviction.
ChunkCache::Rows ChunkCache::find(std::string_view notebook_id, std::string_view chunk_id) {
  const std::lock_guard lock(mutex_);
  const auto book = by_notebook_.find(notebook_id);
  if (book == by_notebook_.end()) return nullptr;
  const auto found = book->second.find(chunk_id);
  if (found == book->second.end()) return nullptr;
  order_.splice(order_.begin(), order_, found->second);
  return found->second->rows;
}

void ChunkCache::keep(std::string_view notebook_id, std::string_view chunk_id, Rows rows, std::size_t text_length) {
  // A text larger than the whole bound is not kept; making room for it would empty the cache in
  // vain.
  if (text_length > bound_) return;
  const std::lock_guard lock(mutex_);
  // A chunk already held keeps its first rows. A second list entry for the same id would be
  // counted again and have no index entry pointing to it.
  if (const auto book = by_notebook_.find(notebook_id); book != by_notebook_.end() && book->second.contains(chunk_id))
    return;
  // Drops entries from the back until the new one fits. With a bound of 100, 90 held and a last
  // entry of 30, a text of 20 removes that entry, leaving 60, and ends at 80.
  while (!order_.empty() && held_ + text_length > bound_) {
    const Entry& oldest = order_.back();
    held_ -= oldest.length;
    // Each list entry has exactly one index entry, which is why the lookup is used without a test.
    // The reference to the oldest entry points into the list, so pop_back has to come last.
    const auto book = by_notebook_.find(oldest.notebook_id);
    book->second.erase(oldest.chunk_id);
    if (book->second.empty()) by_notebook_.erase(book);
    order_.pop_back();
  }
  order_.push_front(Entry{std::string(notebook_id), std::string(chunk_id), std::move(rows), text_length});
  // Looked up only now, because the eviction above may have erased this very notebook's map along
  // with its last chunk.
  auto book = by_notebook_.find(notebook_id);
  if (book == by_notebook_.end()) book = by_notebook_.emplace(std::string(notebook_id), Chunks()).first;
  book->second.emplace(std::string(chunk_id), order_.begin());
  held_ += text_length;
}

void ChunkCache::forget(std::string_view notebook_id) {
  const std::lock_guard lock(mutex_);
  const auto book = by_notebook_.find(notebook_id);
  if (book == by_notebook_.end()) return;
  for (const auto& [chunk, at] : book->second) {
    // The length is read before the erase, which ends the life of the entry. Erasing a list node
    // leaves the iterators of the other chunks valid.
    held_ -= at->length;
    order_.erase(at);
  }
  by_notebook_.erase(book);
}

// The sum is of stored text lengths, the measure of the bound, and not the memory taken by the
// parsed rows.
std::size_t ChunkCache::held() const {
  const std::lock_guard lock(mutex_);
  return held_;
}

// Follows one reference from item to context to dataset version and, if rows is set, to the
// version's chunks. Parts already in the snapshot are reused, so repeated calls add no duplicates.
// A failure part way leaves the parts added before it in the snapshot.
app::Status load(base::Connection& connection, Snapshot& snapshot, const ItemRef& reference, bool rows,
                 ChunkCache* chunks) {
  const std::string& notebook_id = snapshot.notebook_id;
  lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, reference.version_id));
  // The record is found by version id alone, so a reference that pairs it with another item's id
  // has to be caught here.
  if (item.id != reference.version_id || item.item_id != reference.item_id)
    return std::unexpected(refused("Item and version do not match."));
  // Items of the other topics are theirs to bring in: a command never finds
  // through the data topic an item its own document no longer lists.
  if (!is_data_item(item)) return {};
  const bool held = std::any_of(snapshot.items.begin(), snapshot.items.end(),
                                [&](const lumaro::foundation::Item& known) { return known.id == item.id; });
  if (!held) snapshot.items.push_back(item);
  if (!item.context_version_id) return std::unexpected(refused("Missing data context."));

  auto& part = snapshot.data;
  const auto context_at = std::find_if(part.contexts.begin(), part.contexts.end(),
                                       [&](const DataContext& known) { return known.id == *item.context_version_id; });
  std::string version_id;
  if (context_at != part.contexts.end()) {
    version_id = context_at->dataset_version_id;
  } else {
    DataContext context =
        LUMARO_TRY(v3::object<DataContext>(connection, Table::DataContexts, notebook_id, *item.context_version_id));
    version_id = context.dataset_version_id;
    part.contexts.push_back(std::move(context));
  }
  const auto version_at = std::find_if(part.versions.begin(), part.versions.end(),
                                       [&](const DataVersion& known) { return known.id == version_id; });
  // Works on a separate DataVersion, and a newly read one joins the snapshot only after its rows
  // have loaded. The versions list is not changed in between, so version_at is still valid at the
  // end.
  DataVersion version = version_at != part.versions.end()
                            ? *version_at
                            : LUMARO_TRY(v3::object<DataVersion>(connection, Table::DataVersions, notebook_id, version_id));
  if (rows) {
    for (const std::string& chunk : version.chunks) {
      // Chunks are keyed by id, so one shared by two versions is loaded once.
      if (part.rows.contains(chunk)) continue;
      if (chunks != nullptr)
        if (ChunkCache::Rows kept = chunks->find(notebook_id, chunk)) {
          part.rows.emplace(chunk, std::move(kept));
          continue;
        }
      const std::string text = LUMARO_TRY(v3::object_text(connection, Table::DataChunks, notebook_id, chunk));
      const json::Value stored = LUMARO_TRY(read_json<json::Value>(text));
      const json::Value* listed = json::member(stored, "rows");
      if (listed == nullptr) return std::unexpected(invalid_data());
      json::Result<std::vector<lumaro::data::Row>> read = json::from_value<std::vector<lumaro::data::Row>>(*listed);
      if (!read) return std::unexpected(invalid_data());
      // The cache and the snapshot share this one parsed list; it is const because neither may
      // change it under the other.
      auto parsed = std::make_shared<const std::vector<lumaro::data::Row>>(std::move(*read));
      if (chunks != nullptr) chunks->keep(notebook_id, chunk, parsed, text.size());
      part.rows.emplace(chunk, std::move(parsed));
    }
  }
  if (version_at == part.versions.end()) part.versions.push_back(std::move(version));
  return {};
}

// Completes a snapshot for a command. The data items already in it get their context and version
// without rows; the items the payload names get their rows as well.
app::Status augment(base::Connection& connection, Snapshot& snapshot, const json::Value& payload, OriginalMemo& memo,
                    ChunkCache& chunks) {
  // The references are gathered first because load() may append to snapshot.items, which would
  // invalidate a loop running over that list.
  std::vector<ItemRef> own;
  for (const lumaro::foundation::Item& item : snapshot.items)
    if (is_data_item(item)) own.push_back(item.reference());
  for (const ItemRef& reference : own) LUMARO_CHECK(load(connection, snapshot, reference, false));

  if (const json::Value* source = json::member(payload, "sourceData")) {
    // An item that is missing or not an object is passed over; an object that does not read as a
    // reference is an error.
    if (const json::Value* item = json::member(*source, "item"); item != nullptr && item->is_object())
      LUMARO_CHECK(load(connection, snapshot, LUMARO_TRY(reference_of(*item)), true, &chunks));
  }
  for (std::string_view key : {"item", "replaceItem"}) {
    const json::Value* given = json::member(payload, key);
    if (given == nullptr || given->is_null()) continue;
    const ItemRef reference = LUMARO_TRY(reference_of(*given));
    // Only a data item of this notebook is the data topic's to bring in; any
    // other reference is left to its own topic and to the edit's own checks.
    // A version the snapshot already holds is that stored record: when it is
    // of another topic, it need not be read again to be left alone.
    const auto held = std::find_if(snapshot.items.begin(), snapshot.items.end(),
                                   [&](const lumaro::foundation::Item& known) { return known.id == reference.version_id; });
    if (held != snapshot.items.end() && !is_data_item(*held)) continue;
    app::Result<lumaro::foundation::Item> stored = v3::object<lumaro::foundation::Item>(
        connection, Table::MathItems, snapshot.notebook_id, reference.version_id);
    if (!stored) {
      // Only a record that was not found is passed over; any other error ends the command.
      if (stored.error().code == "not_found") continue;
      return std::unexpected(std::move(stored).error());
    }
    if (!is_data_item(*stored)) continue;
    LUMARO_CHECK(load(connection, snapshot, reference, true, &chunks));
  }
  if (const std::string* import_id = json::text_member(payload, "importId")) {
    json::Value record = LUMARO_TRY(v3::object<json::Value>(connection, Table::DataImports, snapshot.notebook_id, *import_id));
    const std::string* status = json::text_member(record, "status");
    // Checked before the original is fetched, so a discarded import costs no read of its asset. A
    // record without a status is accepted.
    if (status != nullptr && *status == "discarded") return std::unexpected(refused("This import was discarded."));
    // Held as a string of its own, so it does not depend on the record that is moved into the
    // snapshot below.
    const std::string asset(LUMARO_TRY(text(record, "assetId")));
    snapshot.data.original = *LUMARO_TRY(remembered_original(connection, snapshot.notebook_id, asset, memo));
    snapshot.data.import_record = std::move(record);
  }
  return {};
}

// Writes in order of dependence: row chunks before the versions that list them, and versions
// before the contexts that name them. No transaction is opened here, so undoing the earlier writes
// after a failure is up to the caller. Repeating a commit with the same contents passes, since
// insert() accepts identical records.
app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::data::DataPrepared& part) {
  // A view dropped for its old generation is not an error, so the records are still written.
  if (part.view) LUMARO_CHECK(set_view(connection, notebook_id, *part.view));
  for (const json::Value& asset : part.assets) {
    const std::string id(LUMARO_TRY(text(asset, "id")));
    LUMARO_CHECK(insert(connection, Records::Assets, notebook_id, id, json::write(asset)));
  }
  for (const json::Value& chunk : part.asset_chunks) {
    const std::string id(LUMARO_TRY(text(chunk, "id")));
    LUMARO_CHECK(insert(connection, Records::AssetChunks, notebook_id, id, json::write(chunk)));
  }
  for (const auto& [id, rows] : part.rows) {
    // The list written when the chunk's identity was made, else its rows.
    const auto written = part.row_texts.find(id);
    // Filled only when no written text exists for the chunk, which spares serialising the rows a
    // second time.
    std::string own;
    if (written == part.row_texts.end()) own = lumaro::foundation::data::rows_text(*rows);
    const std::string text = chunk_text(id, notebook_id, written != part.row_texts.end() ? written->second : own);
    LUMARO_CHECK(insert(connection, Records::Chunks, notebook_id, id, text));
  }

  for (const DataVersion& version : part.versions) {
    if (version.notebook_id != notebook_id) return std::unexpected(refused("Foreign dataset."));
    std::vector<json::Value> sources;
    // The chunks the edit brings are the rows just written; the others are
    // read back from the store.
    std::vector<std::string> stored;
    // Keeps the version's chunk order, on which the reading below relies.
    for (const std::string& chunk : version.chunks)
      if (!part.rows.contains(chunk)) stored.push_back(chunk);
    const std::vector<std::optional<std::string>> texts =
        LUMARO_TRY(v3::object_texts(connection, Table::DataChunks, notebook_id, stored));
    // All chunks are checked before the version is inserted, so a version naming an absent chunk
    // is not written.
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (!texts[i]) return std::unexpected(model::AppError("not_found", "This record does not belong to the notebook."));
    LUMARO_CHECK(insert(connection, Records::Versions, notebook_id, version.id, json::to_text(version)));
    // Steps through texts only for chunks read from the store. With chunks a, b, c and b new,
    // texts holds a and c: a takes index 0, b leaves the counter alone and c takes index 1.
    std::size_t next = 0;
    for (const std::string& chunk : version.chunks) {
      if (const auto made = part.rows.find(chunk); made != part.rows.end()) {
        for (const lumaro::data::Row& row : *made->second)
          for (const auto& [column, cell] : row.cells)
            for (const json::Value& source : cell.requiredSources) add_unique(sources, source);
        continue;
      }
      const json::Value record = LUMARO_TRY(read_json<json::Value>(*texts[next++]));
      const json::Value* rows = json::member(record, "rows");
      if (rows == nullptr) return std::unexpected(invalid_data());
      LUMARO_CHECK(gather_sources(*rows, sources));
    }
    // The dependency record takes the version's id, so there is one for each version. Its sources
    // stand in first-seen order, which must be repeatable: another order would give another text,
    // and insert() would refuse it.
    std::string text = "{\"id\":";
    json::write_string(text, version.id);
    text += ",\"notebookId\":";
    json::write_string(text, notebook_id);
    text += ",\"sources\":";
    json::write(text, json::Value(sources));
    text += "}";
    LUMARO_CHECK(insert(connection, Records::SourceDependencies, notebook_id, version.id, text));
  }

  for (const DataContext& context : part.contexts) {
    if (context.notebook_id != notebook_id) return std::unexpected(refused("Foreign dataset context."));
    // The text read is discarded; the call is there so that a failure to read the version in this
    // notebook stops the context from being written.
    LUMARO_CHECK(v3::object_text(connection, Table::DataVersions, notebook_id, context.dataset_version_id));
    LUMARO_CHECK(insert(connection, Records::Contexts, notebook_id, context.id, json::to_text(context)));
  }
  return {};
}

}  // namespace lumaro::store::data
