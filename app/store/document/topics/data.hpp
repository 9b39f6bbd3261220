// The data investigation tables of the notebook database (schema step 14 and
// the storage total), and the store's verbs over them.
//
// Originals, their chunks, uploads, dataset versions, row chunks, dataset
// contexts and source dependencies are rows keyed by id and owned by a
// notebook; the data view state is one row per notebook. Step 14 creates the
// eight tables and seven indexes. `data_usage` holds each notebook's data
// storage in bytes of stored text, kept by every write of the four counted
// tables (originals, their chunks, row chunks and uploads), all of which are
// made here; it is made, and filled from what those tables hold, at any
// opening that finds it missing (the schema version is not raised for it).
// The 256 MiB bound of each new record is then one lookup, however much the
// notebook holds.
//
// Every data record but an upload and its original is write-once: writing the
// same text again under its id is harmless and writes nothing; other contents
// under a used id, or the id used by another notebook, are refused. All verbs
// run inside the caller's command transaction on the store's one connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/data/model/row.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::data {

inline constexpr std::uint64_t kStorageLimit = 268'435'456;

// Schema step 14, and the storage total; called by the store's opening only.
app::Status migrate(base::Connection& connection);
app::Status migrate_usage(base::Connection& connection);

// The notebook's data topic view state as stored; {"generation": 0, "items": {}}
// when it has none.
app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id);

// Saves a "set_data_view" payload, or the view patch of a data edit: a newer
// `generation`, optionally a `reviewDraft`, and an `itemView` patch of the
// data item `itemId` of the current document (skipped without an `itemId`).
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& update);

// The tables a data record is written into.
enum class Records { Assets, AssetChunks, Imports, Versions, Chunks, Contexts, SourceDependencies };

// The key of a piece of an original: its asset's identifier, a colon and the
// piece's offset in decimal ("<asset id>:<offset>"), as every piece this store
// writes is keyed; and whether a key is one of that form, its asset's
// identifier a record identifier and its offset written without a sign or a
// leading zero.
std::string piece_key(std::string_view asset_id, std::uint64_t offset);
bool is_piece_key(std::string_view key);

// The immutable, idempotent write of one record's compact text under `id`.
app::Status insert(base::Connection& connection, Records table, std::string_view notebook_id, std::string_view id,
                   std::string_view text);

// The bytes of data the notebook stores in the counted tables (originals,
// their chunks, row chunks and uploads), and the change of that total by a
// write of one of those tables (inserts here do it themselves).
app::Result<std::uint64_t> usage(base::Connection& connection, std::string_view notebook_id);
bool counted(Records table);
app::Status add_usage(base::Connection& connection, std::string_view notebook_id, std::int64_t bytes);

// Row chunks as parsed from the store, kept across commands so that every
// command on a table does not read and parse all of its rows again.
//
// Why nothing kept can go stale: a chunk's identity is the digest of its
// notebook and the text of its rows, and a chunk is never rewritten with other
// contents under its identity, so an identity names the same rows for ever.
// That holds for a chunk read inside a transaction that later rolls back too:
// the rows kept are the only rows that identity can ever name again, and they
// are reached only through a dataset version read from the store that lists
// them. Forgetting a notebook (the only deletion of row chunks) drops its
// entries all the same, so that nothing of it stays in memory.
//
// Bounded by the length of the chunks' stored texts, least recently used
// first out. The rows are shared with the snapshots that read them, never
// copied. Safe to share between threads: the store's connection is used by
// one command at a time, but a lock is cheap beside a chunk's parse.
class ChunkCache {
 public:
  using Rows = std::shared_ptr<const std::vector<lumaro::data::Row>>;

  // A table of a few MiB of stored rows, with the chunks of its versions
  // being edited and branched, stays whole; the parsed rows take more room
  // than their text, so the bound stays far below the 256 MiB a notebook may
  // store.
  static constexpr std::size_t kDefaultBound = 16U << 20U;

  explicit ChunkCache(std::size_t bound = kDefaultBound) : bound_(bound) {}

  // The rows of the notebook's chunk, when kept; null otherwise.
  Rows find(std::string_view notebook_id, std::string_view chunk_id);
  // Keeps the rows of a chunk whose stored text is `text_length` bytes long;
  // one longer than the whole bound is not kept.
  void keep(std::string_view notebook_id, std::string_view chunk_id, Rows rows, std::size_t text_length);
  // Drops every chunk of the notebook.
  void forget(std::string_view notebook_id);
  // The stored text length of the chunks kept, summed.
  std::size_t held() const;

 private:
  struct Entry {
    std::string notebook_id;
    std::string chunk_id;
    Rows rows;
    std::size_t length = 0;
  };
  using Order = std::list<Entry>;  // most recently used first
  using Chunks = std::map<std::string, Order::iterator, std::less<>>;

  mutable std::mutex mutex_;
  std::size_t bound_;
  std::size_t held_ = 0;
  Order order_;
  std::map<std::string, Chunks, std::less<>> by_notebook_;
};

// Reads the item version `reference` names into the snapshot, and for a data
// item its context and dataset version (and the version's rows when asked,
// taken from `chunks` when kept there, and kept there once parsed).
app::Status load(base::Connection& connection, lumaro::foundation::Snapshot& snapshot, const lumaro::foundation::ItemRef& reference,
                 bool rows, ChunkCache* chunks = nullptr);

// Adds what a command's payload names to the snapshot: the contexts and
// versions of the data items already there, the rows of the items named by
// `item`, `replaceItem` and `sourceData.item`, and the upload `importId` names
// with its original bytes (gathered through `memo`). Rows come through
// `chunks` (see ChunkCache).
struct OriginalMemo;
app::Status augment(base::Connection& connection, lumaro::foundation::Snapshot& snapshot, const json::Value& payload,
                    OriginalMemo& memo, ChunkCache& chunks);

// Writes the data part of a prepared edit: the view patch, new originals and
// their chunks, row chunks, dataset versions with their source dependencies,
// then dataset contexts.
app::Status commit(base::Connection& connection, std::string_view notebook_id,
                   const lumaro::foundation::data::DataPrepared& part);

// The four upload commands ("begin_data_import", "write_data_import_chunk",
// "finish_data_import", "discard_data_import"), inside the command's
// transaction. A finish leaves the original it sealed in `memo` when given.
// `listed_bytes` is the piece's `bytes` as `byte_list_text` wrote it, when
// the caller already did; the piece's stored text then takes it as it is.
struct OriginalMemo;
app::Status import_change(base::Connection& connection, std::string_view notebook_id, std::string_view kind,
                          const json::Value& payload, OriginalMemo* memo = nullptr,
                          std::string_view listed_bytes = {});

// The JSON text of a list of bytes (integers 0 to 255), as the JSON writer
// writes it; none for any other value.
std::optional<std::string> byte_list_text(const json::Value& list);

// The bytes of a stored original, gathered from its pieces in order of offset;
// a sealed one must match its recorded length and SHA-256.
app::Result<std::string> original(base::Connection& connection, std::string_view notebook_id,
                                  std::string_view asset_id);

// The original last read for a page, with the stored texts of its asset and
// upload records it was gathered under. Pieces are write-once and only a
// discard (which rewrites the upload) removes them, so while both texts are
// unchanged the bytes, already proved against the sealed digest, are too.
struct OriginalMemo {
  std::string notebook_id;
  std::string asset_id;
  std::string asset_text;
  std::optional<std::string> import_text;
  std::shared_ptr<const std::string> bytes;
};

// `original`, gathered and proved once per stored state rather than once per
// page read.
app::Result<std::shared_ptr<const std::string>> remembered_original(base::Connection& connection,
                                                                    std::string_view notebook_id,
                                                                    std::string_view asset_id, OriginalMemo& memo);

}  // namespace lumaro::store::data
