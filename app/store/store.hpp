// Store: the notebook store of one data folder.
//
// A Store owns the folder's one SQLite connection ("notebooks.sqlite3") and an
// exclusive advisory lock on "notebook.lock" for its whole life, so one process
// (and one Store within it) works on a folder at a time. A Store exists only
// once the database has been brought to the current schema and the work a
// previous run left unfinished has been marked interrupted; there is no
// half-open Store. Dropping it closes the connection and releases the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "app/page_images/page_images.hpp"
#include "app/store/archive.hpp"
#include "app/store/copy_check/copies.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/pages/page_jobs.hpp"
#include "app/store/pages/markings.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
class Transaction;
}
namespace lumaro::notation {
struct Notation;
}
namespace lumaro::model {
struct Notebook;
struct NotebookView;
}

namespace lumaro::store {

class SourceCache;
class DocumentCache;
class RunReads;
class WriteLedger;
namespace data {
struct OriginalMemo;
class ChunkCache;
}

// The folder beside the database where marking runs keep their throw-away
// stores, one folder each, each locked by its own store while its run lasts.
// Opening the store sweeps the folders whose lock nobody holds: those of runs
// that were killed before they could remove their own.
inline constexpr std::string_view kScratchFolder = "marking";

// Marks the answer of a write that is in the store although the disk could
// not confirm its commit: "durability" "unconfirmed", with the warning.
void mark_unconfirmed(json::Value& answer);

// How a store keeps what it writes. The learner's store waits for the disk at
// every commit; a throw-away store (a marking run's scratch store, deleted when
// the run ends) does not, since nothing in it outlives the run.
enum class Durability : std::uint8_t { Kept, ThrowAway };

// An open file descriptor holding an exclusive flock; closing it releases the lock.
class LockFile {
 public:
  LockFile() = default;
  explicit LockFile(int fd) : fd_(fd) {}
  LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

 private:
  int fd_ = -1;
};

// What the service prepared for a notebook command before taking the store.
struct ApplyInputs {
  // The context gathered for a request kind; absent reads as an empty object.
  std::optional<json::Value> request_context;
  // The mathematics prepared for a command that changes the accepted
  // mathematics, or for an undo or redo that brings back an uncached revision.
  std::optional<v3::PreparedMath> math;
  // The prepared edit of the mathematical document, for a document edit.
  std::optional<lumaro::foundation::Prepared> edit;
  // The page image prepared for finish_page_import.
  std::optional<page_images::PreparedImage> page_image;
};

class Store {
 public:
  // Prepares the folder, takes its lock, opens the database and makes it ready.
  static app::Result<Store> open_in(const std::filesystem::path& folder, Durability durability = Durability::Kept);

  // A fresh throw-away store starts as a copy of the database the first one
  // of this process was brought to (see store.cpp), kept serialized (SQLite's
  // own form of a whole database file). `image` is such a database, made by
  // this very program's schema steps, whose bytes stay valid for the rest of
  // the process: while none is kept, it is kept instead (not copied), so that
  // even the process's first fresh throw-away store runs no schema step. Once
  // one is kept, later calls do nothing.
  static void offer_fresh_image(std::string_view image);
  // The image kept so far; none before the first fresh throw-away store.
  static std::optional<std::string> kept_fresh_image();

  // Brings the just-opened database to the current schema and marks unfinished
  // work interrupted. On failure the connection is released and the lock
  // stays the caller's.
  // `fresh_copy`: the database is a copy of the kept fresh image, which is
  // already all of that.
  static app::Result<Store> ready(std::unique_ptr<base::Connection> connection, LockFile&& lock,
                                  std::filesystem::path path, Durability durability = Durability::Kept,
                                  bool fresh_copy = false);

  // Opens the learner's store at `path`, whose folder `lock` holds, for
  // reading only (see wants_room); on failure the lock stays the caller's.
  static app::Result<Store> open_for_reading(std::filesystem::path path, LockFile&& lock);

  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  ~Store();

  const std::filesystem::path& path() const { return path_; }
  base::Connection& connection() { return *connection_; }

  // Whether the store is open for reading only: the learner's store is so
  // opened when the disk has no room for the writes its opening makes (the
  // log's copy into the database above all), and every write is refused
  // "storage_unwritable" until write_again succeeds.
  bool wants_room() const { return wants_room_; }
  // Whether a write was refused for want of room on a disk that filled up
  // while the store was open for writing: the store still tries every write
  // (each is refused "storage_unwritable" while the disk stays full), and
  // write_again looks for room.
  bool room_refused() const { return room_refused_; }
  // Whether the store's disk has no block or no inode left.
  bool disk_full() const;
  // Notes whether one of the failures SQLite reported since the count of
  // device failures stood at `faults` (base::device_failures) was a write
  // refused for want of room; answers whether the store waits for room, read
  // only or refused.
  bool note_refusals(std::uint64_t faults);
  // Notes a write refused "storage_unwritable" (a file the store could not
  // make, which SQLite never saw, among them) as refused for want of room
  // when the disk has none left or `refused_room` says the disk refused it
  // for want of room; answers as note_refusals.
  bool note_unwritable(bool refused_room = false);
  // Notes that a write was committed since the store's connection had made
  // `commits` (base::Connection::written_commits) and no failure SQLite
  // reported since the count of device failures stood at `faults` was a
  // refusal for want of room: the disk had room for it, and a store whose
  // write was refused for want of room stops waiting. Answers as
  // note_refusals.
  bool note_written(std::uint64_t commits, std::uint64_t faults);
  // The writes the store's connection has committed (see note_written).
  std::uint64_t written_commits() const;
  // Makes the writes of the opening again, on a connection opened afresh;
  // the store writes again once they are made. While the disk still has no
  // room the store is read as before and the answer is "storage_unwritable"
  // "The notebook store cannot currently be written."; any other failure of
  // the opening is answered as it is. A store whose write was refused for
  // want of room stops waiting once the disk has room again, and answers the
  // same while it has none. Nothing for a store that writes.
  app::Status write_again();

  // Whether the store, read afresh, holds a write (see settle_commit).
  using KeptCheck = std::function<app::Result<bool>(base::Connection&)>;

  // Commits `transaction`, a write on this store's connection that the edit
  // pipeline does not commit. When the disk refuses the commit, the answer
  // follows what the store holds once read afresh (settle_commit): true when
  // `kept` finds the write there (in place, the disk unsure that it is kept),
  // the commit's failure when not (the write is then gone for good). False
  // for a commit the disk confirmed.
  app::Result<bool> commit_settled(base::Transaction& transaction, const KeptCheck& kept);

  // The state of the stored contents. Two equal stamps mean that nothing was
  // written in between: every write to the store goes through its connection
  // (the folder's lock keeps other processes out, and the process's other
  // connections to it only read), and each store opened has a serial of its
  // own, so a store opened again never repeats an earlier one's stamp.
  struct Stamp {
    std::uint64_t store = 0;
    std::int64_t changes = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stamp() const;
  // The state of what is stored of one notebook: two equal stamps of it mean
  // that no row of that notebook, nor any row that belongs to no notebook, was
  // written in between (see write_ledger.hpp); writes to other notebooks
  // leave it as it was. Compared only with the same notebook's.
  Stamp stamp_of(std::string_view notebook_id) const;

  // Applies one notebook command (`command` is its kind, `arguments` the
  // object the page sent) in one transaction and answers its result: the
  // stored answer again for a command identifier already applied, the new
  // notebook's view for create_notebook, a receipt of what changed otherwise.
  // On failure nothing of the command stays.
  app::Result<json::Value> apply_full(std::string_view command, json::Value arguments, ApplyInputs inputs = {});

  // apply_full with the command's prepared mathematics, if any.
  app::Result<json::Value> apply_prepared(std::string_view command, json::Value arguments,
                                          std::optional<v3::PreparedMath> prepared);

  // What an edit of the notebook's mathematical document reads (see
  // document/math_snapshot.cpp), and the application of the edit prepared from it.
  app::Result<lumaro::foundation::Snapshot> foundation_snapshot(const json::Value& arguments);
  // The foundation snapshot read in one read transaction of its own, for a
  // run, which holds none and writes nothing: one consistent state of the
  // store. Asked again with the same request members while nothing was
  // written, it answers a copy of the snapshot it read (document/run_reads.hpp).
  // `read_key`, when given, receives the text that names the snapshot among
  // the kept reads when it is one of them (left empty otherwise): while the
  // stamp stays the same, a read under an equal text gives an equal snapshot.
  app::Result<lumaro::foundation::Snapshot> read_foundation_snapshot(const json::Value& arguments,
                                                                     std::string* read_key = nullptr);
  // The same for a functions and geometry run: geometry_snapshot, kept as
  // above.
  app::Result<lumaro::foundation::Snapshot> read_geometry_snapshot(const json::Value& arguments,
                                                                   std::string* read_key = nullptr);
  // The same two reads, handed over shared instead of copied: a kept
  // snapshot is shared with every run handed it, which only reads it.
  app::Result<std::shared_ptr<const lumaro::foundation::Snapshot>> shared_foundation_snapshot(
      const json::Value& arguments, std::string* read_key = nullptr);
  app::Result<std::shared_ptr<const lumaro::foundation::Snapshot>> shared_geometry_snapshot(
      const json::Value& arguments, std::string* read_key = nullptr);
  // The foundation snapshot anchored at the item version args "versionId"
  // names (when it is a text), with every construction, function and group
  // version that the document's constructions and the arguments' "item" and
  // "constructionRef" reach.
  app::Result<lumaro::foundation::Snapshot> geometry_snapshot(const json::Value& arguments);
  // What a document edit reads: the foundation snapshot with every
  // construction, function and group version the document's constructions
  // and function items reach, and, for an edit of a function or a
  // construction (`geometry_edit`), those the arguments name too.
  app::Result<lumaro::foundation::Snapshot> edit_snapshot(const json::Value& arguments, bool geometry_edit);
  // Whether the item version args "versionId" of the notebook args
  // "notebookId" is a real-function item.
  app::Result<bool> is_function_item(const json::Value& arguments);
  app::Result<json::Value> apply_foundation(std::string_view command, json::Value arguments,
                                            lumaro::foundation::Prepared prepared);

  // The reads of the mathematical document: read_math_item (the item view,
  // before its capability), list_math_items, read_working_step and
  // list_working_steps (see document/document_reads.hpp).
  app::Result<json::Value> foundation_read(std::string_view name, const json::Value& arguments);
  // read_algebra_scope and read_algebra_system: one exact group or system
  // version with its context and lines; read_math_item of a group's line: the
  // line with its group (see document/connected_reads.cpp).
  app::Result<json::Value> connected_read(std::string_view name, const json::Value& arguments);
  // The saved view state of one investigation topic for args "notebookId",
  // {"generation": 0, "items": {}} when none was saved; an unknown notebook:
  // "not_found", "This notebook is unavailable." (see
  // document/topic_reads.cpp).
  app::Result<json::Value> integer_view(const json::Value& arguments);
  app::Result<json::Value> counting_view(const json::Value& arguments);
  app::Result<json::Value> sequence_view(const json::Value& arguments);
  app::Result<json::Value> probability_view(const json::Value& arguments);
  // The saved probability trial runs (see document/topic_reads.cpp):
  // read_probability_run answers the record of args "notebookId" and "runId"
  // as stored; list_probability_runs one page of 20 records, newest first,
  // from args "offset", as {"nextOffset", "runs"}.
  app::Result<json::Value> probability_run(const json::Value& arguments);
  app::Result<json::Value> probability_runs(const json::Value& arguments);
  // Writes the trial task's terminal record into its pending run and answers
  // the record after the call; a run no longer pending is answered unchanged.
  app::Result<json::Value> finish_probability_run(std::string_view notebook_id, std::string_view run_id,
                                                  const json::Value& result);
  // The data topic (see document/data_reads.cpp): the snapshot anchored at the
  // item version args "versionId" names (its "itemId", when given, must be
  // that version's: "Item and version do not match."), and the reads
  // read_data_view, read_data_import, read_data_original (one page of at most
  // 65,536 bytes of a proved original from args "offset") and
  // read_data_cell_origin (one cell of a captured dataset, with its origin).
  app::Result<lumaro::foundation::Snapshot> data_snapshot(const json::Value& arguments);
  // The same snapshot for the other investigation topics, whose identity
  // refusal reads "The item identity differs from its version." (see
  // document/topic_reads.cpp).
  app::Result<lumaro::foundation::Snapshot> probability_snapshot(const json::Value& arguments);
  app::Result<lumaro::foundation::Snapshot> counting_snapshot(const json::Value& arguments);
  app::Result<lumaro::foundation::Snapshot> integer_snapshot(const json::Value& arguments);
  app::Result<lumaro::foundation::Snapshot> sequence_snapshot(const json::Value& arguments);
  // Whether the item version args "versionId" of the notebook args
  // "notebookId" belongs to the topic: its meaning's family id is the topic's.
  app::Result<bool> is_data_item(const json::Value& arguments);
  app::Result<bool> is_probability_item(const json::Value& arguments);
  app::Result<bool> is_counting_item(const json::Value& arguments);
  app::Result<bool> is_integer_item(const json::Value& arguments);
  app::Result<bool> is_sequence_item(const json::Value& arguments);
  app::Result<json::Value> data_read(std::string_view name, const json::Value& arguments);
  // The logic reads (see document/logic_reads.cpp): the foundation snapshot
  // with the proof version the payload's "proofRef" names; read_logic_proof,
  // read_logic_model and list_logic_models; whether an item version is a logic
  // formula and the read of one with its capabilities; the facts of a tutor
  // question about a saved proof or one of its lines; and the keeping of a
  // logic computation's answer as one idempotent command.
  app::Result<lumaro::foundation::Snapshot> logic_snapshot(const json::Value& arguments);
  app::Result<json::Value> logic_read(std::string_view command, const json::Value& arguments);
  app::Result<bool> is_logic_item(const json::Value& arguments);
  app::Result<json::Value> logic_item_read(const json::Value& arguments);
  app::Result<json::Value> logic_question(std::string_view notebook_id, const lumaro::foundation::ProofRef& reference,
                                          const std::optional<std::string>& step_id);
  app::Result<json::Value> logic_result(std::string_view command, const json::Value& arguments, json::Value answer);
  // Whether the item version args "versionId" of the notebook args
  // "notebookId" is a line of connected algebra; a sent args "itemId" must be
  // the version's own.
  app::Result<bool> is_connected_item(const json::Value& arguments);

  // The contexts a computation on a notebook's mathematics starts from (see
  // math/math_context.hpp).
  app::Result<v3::MathContext> math_context(std::string_view notebook_id,
                                            std::optional<std::string_view> selected_id = std::nullopt);
  app::Result<v3::MathContext> command_math_context(std::string_view command, const json::Value& arguments);
  app::Result<std::optional<v3::MathContext>> editing_math_context(std::string_view command,
                                                                   std::string_view notebook_id);

  // The result cache of mathematics revisions: the first row stored for a
  // revision stays; none when nothing is cached for it.
  app::Status cache_result(std::string_view math_id, const MathResult& result,
                           const std::optional<model::Evaluation>& evaluation);
  app::Result<std::optional<v3::CachedPair>> cached_math_result(std::string_view math_id);

  // The stored answer of a command identifier already applied (expanded from
  // its receipt), none for a new one; the same identifier with other content
  // is "command_conflict".
  app::Result<std::optional<json::Value>> replay(std::string_view command, const json::Value& arguments);

  // The notebook view with the message and revision pages before the cursors.
  app::Result<model::NotebookView> view(std::string_view notebook_id, const std::optional<std::string>& message_cursor,
                                        const std::optional<std::string>& revision_cursor);

  // Every notebook, most recently updated first (ties by identifier); a
  // notebook whose header row cannot be read is left out.
  app::Result<std::vector<model::Notebook>> list();

  // One page of notebook summaries, newest first, `limit` kept within 1..200,
  // continuing after the notebook with `before_updated_at` and `before_id`
  // (without the identifier, after every notebook of that time). A notebook
  // whose summary cannot be read keeps its row, which carries "error".
  app::Result<json::Value> summaries(std::uint64_t limit, const std::optional<std::string>& before_updated_at,
                                     const std::optional<std::string>& before_id = std::nullopt);

  // The oldest pending tutor request of the whole store as {"requestId",
  // "notebookId", "title", "status"}, or null when none is pending.
  app::Result<json::Value> global_tutor_activity();

  // The notation row of the notebook a command's payload names by its
  // "notebookId": "invalid_request", "Name the notebook." without a text
  // there; "not_found" for a notebook that does not exist.
  app::Result<const ::lumaro::notation::Notation*> notation_of(const json::Value& payload);

  // The page-import staging commands (begin, write chunk, stop, resume,
  // discard), each in one transaction.
  app::Result<json::Value> page_stage(std::string_view command, const json::Value& arguments);
  // The staged original of a finish_page_import command, whole and checked.
  app::Result<page_images::Bytes> page_import_bytes(const json::Value& arguments);
  // Applies finish_page_import with the image prepared for it.
  app::Result<json::Value> apply_page_prepared(std::string_view command, json::Value arguments,
                                               page_images::PreparedImage image);
  // The page reads: read_page_asset, read_page_reading, list_page_imports,
  // list_page_versions.
  app::Result<json::Value> page_read(std::string_view command, const json::Value& arguments);

  // The page extraction queue (pages/page_jobs.hpp). Admission of "extract_pages"
  // (`available`: whether a page reader can be used), in one transaction and
  // idempotent by command identifier.
  app::Result<json::Value> admit_page_extraction(const json::Value& arguments, bool available);
  // The job's next queued attempt, marked 'pending'; none when the job is no
  // longer 'pending' or has nothing left (which ends it).
  app::Result<std::optional<NextPageAttempt>> next_page_attempt(std::string_view job_id);
  // Records an attempt's outcome; on failure nothing of it stays, so the same
  // outcome can be handed in again. Answers whether the disk could not
  // confirm it (kept all the same).
  app::Result<bool> finish_page_attempt(std::string_view attempt_id, const PageOutcome& outcome);
  // Ends an active job with `status`; a job already ended is left alone.
  // Answers whether the disk could not confirm the end (kept all the same).
  app::Result<bool> cancel_page_job(std::string_view notebook_id, std::string_view job_id, std::string_view status);
  // After a held outcome was saved again: the rest of the job is canceled and
  // the job 'interrupted', in one transaction. Answers whether the disk could
  // not confirm it (kept all the same).
  app::Result<bool> end_page_job_recovery(std::string_view job_id);
  // list_page_extractions.
  app::Result<json::Value> page_extractions(const json::Value& arguments);

  // The page markings (pages/markings.hpp). Keeping one is a notebook
  // command of its own, idempotent by command identifier and checked against
  // the notebook's revision; `marking` is set with the members the store owns.
  app::Result<json::Value> keep_marking(std::string_view command, const json::Value& arguments,
                                        json::Value& marking);
  // read_page_marking: a kept marking, or null when the page has none.
  app::Result<json::Value> page_marking(const json::Value& arguments);
  // The checks of write_page, mark_page and amend_page_marking, made before
  // the marking work; each only reads.
  app::Status written_page(const json::Value& arguments);
  app::Result<MarkingSource> marking_source(const json::Value& arguments);
  app::Result<json::Value> amendable_marking(const json::Value& arguments);
  // list_page_markings: the brief of each notebook's first page.
  app::Result<json::Value> page_marking_summaries();

  // One page of the expression draft history (list_draft_versions).
  app::Result<json::Value> draft_versions(std::string_view notebook_id, const std::optional<std::string>& cursor);

  // The notebook's manifest ("export_notebook", see export.cpp); a notebook
  // that does not exist: "not_found".
  app::Result<json::Value> export_notebook(std::string_view notebook_id);

  // The export archive's read view of one notebook (see archive.hpp): a
  // read-only connection of its own whose read transaction starts here.
  app::Result<ExportSnapshot> export_snapshot(std::string_view notebook_id,
                                              std::shared_ptr<const std::atomic<bool>> cancel);
  // The same view of a store read only for want of room, which no other
  // connection can read (see snapshot_here): taken from a snapshot of the
  // store made at `spare` (a file not yet there, on a disk with room), which
  // the view reads; `keep` is held by the view and dropped after it, so that
  // the caller's clearing of `spare` follows the view's end.
  app::Result<ExportSnapshot> export_snapshot_at(std::string_view notebook_id,
                                                 std::shared_ptr<const std::atomic<bool>> cancel,
                                                 const std::filesystem::path& spare, std::shared_ptr<void> keep);

  // ---- whole-store copies (see copies.hpp) ----
  // Opens a store unpacked from a copy that came from elsewhere: as open_in,
  // but SQLite's defensive mode is on and the schema is not trusted, so
  // nothing the file holds can run as the store's own SQL.
  static app::Result<Store> open_untrusted(const std::filesystem::path& folder);
  SnapshotSource snapshot_source() const { return SnapshotSource{path_}; }
  static app::Result<std::uint32_t> snapshot_from(const SnapshotSource& source, const std::filesystem::path& target,
                                                  bool with_photographs,
                                                  std::shared_ptr<const std::atomic<bool>> cancel);
  static app::Result<std::uint32_t> snapshot_into(const std::filesystem::path& source,
                                                  const std::filesystem::path& target, bool with_photographs,
                                                  std::shared_ptr<const std::atomic<bool>> cancel);
  // The same snapshot taken through the store's own connection, which the
  // caller holds for as long as it is taken. A store read only for want of
  // room is so copied: its connection holds the database to itself (its log
  // index is in its own memory), so no other connection can read it.
  app::Result<std::uint32_t> snapshot_here(const std::filesystem::path& target, bool with_photographs,
                                           std::shared_ptr<const std::atomic<bool>> cancel);
  static app::Result<SnapshotCounts> snapshot_counts(const std::filesystem::path& snapshot);
  app::Result<CopySizes> copy_sizes();
  app::Result<CopyComparison> copy_compare(const std::filesystem::path& copy);
  app::Result<CopyRestored> copy_restore(const std::filesystem::path& copy);

  // Forgets the notebook the arguments name by "notebookId" with every row
  // that belongs to it (see forget.hpp) and answers {"deleted": id}; refused
  // with "page_busy" while a page extraction may still save into it.
  app::Result<json::Value> forget_notebook(const json::Value& arguments);

 private:
  Store(std::filesystem::path path, std::unique_ptr<base::Connection> connection, std::unique_ptr<WriteLedger> writes,
        LockFile lock, Durability durability);

  // After a command whose commit failed at the disk, when SQLite may still
  // have written it whole into the log (base::Connection::commit_unsettled;
  // false otherwise, and for a throw-away store): the connection is opened
  // again, so that the store reads what its files hold, as the next start
  // would, and `kept` tells whether the command is in it. When it is not, a
  // write that changes nothing follows, so that no later opening can read it
  // back from the log. Answers whether it is in; the failure of opening the
  // store again otherwise.
  app::Result<bool> settle_commit(const std::function<app::Result<bool>(base::Connection&)>& kept);
  // Forgets what was counted, kept or read through the connection before it
  // was opened again.
  void start_afresh();
  // Opens the connection afresh for reading only (a store that wants room).
  app::Status read_afresh();
  // A snapshot of the store (as snapshot_into) through `reader`.
  static app::Result<std::uint32_t> snapshot_through(base::Connection& reader, const std::filesystem::path& target,
                                                     bool with_photographs,
                                                     std::shared_ptr<const std::atomic<bool>> cancel);

  // The foundation snapshot with its "item" set to the version args
  // "versionId" names; a sent args "itemId" of another item is refused with
  // `identity`.
  app::Result<lumaro::foundation::Snapshot> anchored_snapshot(const json::Value& arguments, std::string_view identity);
  app::Result<bool> item_of_family(const json::Value& arguments, std::string_view family);
  // Lets go of the snapshots kept for runs of notebooks written since.
  void let_go_of_moved_runs();
  app::Result<std::shared_ptr<lumaro::foundation::Snapshot>> run_read(const json::Value& arguments, bool geometry,
                                                                      std::string* read_key);

  std::filesystem::path path_;
  std::uint64_t serial_;
  // Declared before the connection: it counts the connection's writes until
  // the connection has closed.
  std::unique_ptr<WriteLedger> writes_;
  std::unique_ptr<base::Connection> connection_;
  std::unique_ptr<SourceCache> sources_;  // see frame/source_cache.hpp
  std::unique_ptr<DocumentCache> documents_;  // see document/document_cache.hpp
  std::unique_ptr<data::OriginalMemo> originals_;  // see document/topics/data.hpp
  std::unique_ptr<data::ChunkCache> chunks_;       // see document/topics/data.hpp
  std::unique_ptr<RunReads> run_reads_;            // see document/run_reads.hpp
  Durability durability_;
  bool wants_room_ = false;
  bool room_refused_ = false;
  // The disk's free blocks and inodes when a write was last refused for want
  // of room (see room_refused).
  std::optional<std::pair<std::uint64_t, std::uint64_t>> room_when_refused_;
  void refused_for_room();
  LockFile lock_;  // declared last: released after the connection has closed
};

}  // namespace lumaro::store
