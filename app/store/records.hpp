// Reading stored records back.
//
// Nearly every table of the store holds rows (id, notebook_id, data[, ordinal])
// whose `data` is a record's compact JSON text and whose `ordinal` is the
// notebook revision that wrote it. These are the shared ways to read such rows:
// one text into one record, one record of a notebook by id, one page of a
// notebook's history, every record of a notebook, and lists of those.
//
// Invariants:
//  - a record is looked up together with its notebook, so a record of another
//    notebook is reported exactly like a missing one ("not_found");
//  - rows are collected completely before any text is parsed, so no statement
//    stays open while JSON is read;
//  - a list is answered whole or not at all: the first failure is the answer;
//  - table names reach SQL only from the Table enumeration below, never from
//    text a caller was given.
// Nothing here writes or opens a transaction; callers hold the store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/base/error.hpp"
#include "app/model/editing.hpp"
#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "core/json/record.hpp"
#include "core/workbench/math_result.hpp"

namespace lumaro::base {
class Connection;
}
namespace lumaro::foundation {
struct Document;
struct Item;
struct Step;
}  // namespace lumaro::foundation

namespace lumaro::store {

// The tables whose rows are records of one notebook.
enum class Table : std::uint8_t {
  Strokes,
  Sources,
  Candidates,
  Mathematics,
  Messages,
  DraftVersions,
  QuestionDraftVersions,
  NotebookActions,
  ImageAssets,
  PageVersions,
  PageCollections,
  PageReviewState,
  PageReadingVersions,
  PageExtractionJobs,
  PageExtractionAttempts,
  MathItems,
  MathSteps,
  MathReviewBatches,
  MathContexts,
  MathDocuments,
  DataSourceDependencies,
  ProbabilityRuns,
  ProbabilityContexts,
  DataContexts,
  DataVersions,
  LogicProofVersions,
  CountingContexts,
  GeometryConstructions,
  IntegerContexts,
  AlgebraScopeVersions,
  AlgebraSystemVersions,
  SequenceContexts,
  MathEvidence,
  PageMarkings,
  LogicModels,
  LogicChecks,
  DataImports,
  DataAssets,
  DataAssetChunks,
  DataChunks,
};

std::string_view table_name(Table table);

// "invalid_data", "The notebook command or stored record is invalid."
model::AppError invalid_data();

// A stored text read as a plain JSON value: a repeated key keeps its last value.
app::Result<json::Value> read_json_value(std::string_view text);

// A record kept as a free JSON value (a probability run, a data upload) read
// as one: an object naming, as "notebookId", the notebook its row belongs to
// and, as "id", a text that is `id` when one is given. Anything else is
// "invalid_data", so that no read hands the page a value that is no record.
app::Result<json::Value> read_own_record(std::string_view text, std::string_view notebook_id,
                                         std::optional<std::string_view> id = std::nullopt);

// The first column of every row `sql` answers for the notebook (bound as ?1),
// each text read as a JSON value, in the statement's order: how the export
// copies what a table keeps.
app::Result<json::Value> parsed_rows(base::Connection& connection, std::string_view sql,
                                     std::string_view notebook_id);

// One member of the export: its key and the statement of its rows.
struct ExportedRows {
  std::string_view key;
  std::string_view sql;
};

// Sets each member's key of `out` to its `parsed_rows`, in order; the first
// failure ends it.
app::Status export_rows(base::Connection& connection, std::span<const ExportedRows> members,
                        std::string_view notebook_id, json::Value& out);

// Math revisions, their results and evaluations, expression draft versions,
// source revisions, the actions of the editing history and the versions of
// the mathematical document (documents, items, working steps) never change
// once stored, and every view, receipt and snapshot reads the same texts
// again (a history page, the current revision and source, its cached result,
// the action at the editing head, the
// document with its listed items and its steps). These are read through a
// small memo of the texts that read well last: a text read before answers a
// copy of the record it gave, any other text is read as usual, so the answer
// is always what reading that very text gives.
template <class T>
inline constexpr bool kRemembered =
    std::is_same_v<T, model::MathRevision> || std::is_same_v<T, MathResult> || std::is_same_v<T, model::Evaluation> ||
    std::is_same_v<T, model::NotebookAction> || std::is_same_v<T, model::DraftVersion> ||
    std::is_same_v<T, model::SourceRevision> ||
    std::is_same_v<T, ::lumaro::foundation::Document> || std::is_same_v<T, ::lumaro::foundation::Item> ||
    std::is_same_v<T, ::lumaro::foundation::Step>;

template <class T>
  requires kRemembered<T>
app::Result<T> read_remembered(std::string_view text);

// As read_remembered, but the memo's own record, shared and never changed: no
// copy is made, for reads that only look at the record.
template <class T>
  requires kRemembered<T>
app::Result<std::shared_ptr<const T>> shared_remembered(std::string_view text);

// Keeps a record the store has just written as `text` (json::to_text of that
// very record), so that the receipt and the next view, which read the text
// back, find it without parsing it. Reading a text our writer made from a
// record gives that record again, with one exception it checks for: a double
// that is not finite is written as null, which does not read back, so such a
// record is not kept and its text fails to read as before.
template <class T>
  requires kRemembered<T>
void remember_written(std::string_view text, const T& record);

// One stored text as one record (or as a plain JSON value). A typed record
// refuses a repeated key; anything but white space after the value fails.
template <class T>
app::Result<T> read_json(std::string_view text) {
  if constexpr (std::is_same_v<T, json::Value>) {
    return read_json_value(text);
  } else if constexpr (kRemembered<T>) {
    return read_remembered<T>(text);
  } else {
    json::Result<T> record = json::from_text<T>(text);
    if (!record) return std::unexpected(invalid_data());
    return std::move(*record);
  }
}

// A query that may find nothing: none for no row, else the row or the failure.
template <class T>
app::Result<std::optional<T>> optional_row(base::Result<T> found) {
  if (found) return std::optional<T>(std::move(*found));
  if (std::holds_alternative<base::Error::NoRows>(found.error().kind)) return std::optional<T>();
  return std::unexpected(model::AppError(std::move(found).error()));
}

// A list of stored texts, in order; the first failure fails the list.
template <class T>
app::Result<std::vector<T>> read_all(const std::vector<std::string>& texts) {
  std::vector<T> records;
  records.reserve(texts.size());
  for (const std::string& text : texts) records.push_back(LUMARO_TRY(read_json<T>(text)));
  return records;
}

// One page of a notebook's history: at most 100 records, oldest first, and
// whether older records exist before the first of them.
template <class T>
struct HistoryPage {
  std::vector<T> records;
  bool has_more = false;
};

inline constexpr std::size_t kHistoryPage = 100;

// The texts behind `paged`. The cursor names the oldest record the caller
// already shows; the page holds the records before it in (ordinal, insertion)
// order, so records that share an ordinal are neither skipped nor repeated.
// A cursor that names no record of the notebook in the table:
// "invalid_request", "The history page is unavailable.".
app::Result<HistoryPage<std::string>> paged_texts(base::Connection& connection, Table table,
                                                  std::string_view notebook_id,
                                                  const std::optional<std::string>& cursor);

template <class T>
app::Result<HistoryPage<T>> paged(base::Connection& connection, Table table, std::string_view notebook_id,
                                  const std::optional<std::string>& cursor) {
  HistoryPage<std::string> texts = LUMARO_TRY(paged_texts(connection, table, notebook_id, cursor));
  return HistoryPage<T>{LUMARO_TRY(read_all<T>(texts.records)), texts.has_more};
}

// Every stored text of a notebook in a table, in (ordinal, insertion) order;
// strokes, which have no ordinal, in insertion order.
app::Result<std::vector<std::string>> all_texts(base::Connection& connection, Table table,
                                                std::string_view notebook_id);

template <class T>
app::Result<std::vector<T>> all_data(base::Connection& connection, Table table, std::string_view notebook_id) {
  return read_all<T>(LUMARO_TRY(all_texts(connection, table, notebook_id)));
}

namespace v3 {

// The stored text of one record of a notebook; none of that notebook in the
// table (or a NULL text): "not_found", "This record does not belong to the
// notebook.".
app::Result<std::string> object_text(base::Connection& connection, Table table, std::string_view notebook_id,
                                     std::string_view id);

template <class T>
app::Result<T> object(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id) {
  const std::string text = LUMARO_TRY(object_text(connection, table, notebook_id, id));
  return read_json<T>(text);
}

// The stored texts of the records named by `ids`, in the order of `ids`, read
// in one statement; none (a record of no such id in this notebook) for each
// identifier that `object_text` would refuse.
app::Result<std::vector<std::optional<std::string>>> object_texts(base::Connection& connection, Table table,
                                                                  std::string_view notebook_id,
                                                                  const std::vector<std::string>& ids);

// One record per identifier, in the order of the identifiers; the first
// identifier that fails (as `object` would) is the answer.
template <class T>
app::Result<std::vector<T>> objects(base::Connection& connection, Table table, std::string_view notebook_id,
                                    const std::vector<std::string>& ids) {
  const std::vector<std::optional<std::string>> texts = LUMARO_TRY(object_texts(connection, table, notebook_id, ids));
  std::vector<T> records;
  records.reserve(texts.size());
  for (const std::optional<std::string>& text : texts) {
    if (!text) return std::unexpected(model::AppError("not_found", "This record does not belong to the notebook."));
    records.push_back(LUMARO_TRY(read_json<T>(*text)));
  }
  return records;
}

}  // namespace v3

// A set of identifiers viewed where they are stored (the strings must outlive
// it), for the membership tests over a page's strokes that every ink edit
// makes: open addressing in one allocation, where a node-based set allocates
// once per identifier and a sorted list compares each many times.
class IdSet {
 public:
  // Room for `count` identifiers without growing.
  explicit IdSet(std::size_t count);
  // False when the identifier was already in the set.
  bool insert(std::string_view id);
  bool contains(std::string_view id) const;

 private:
  std::size_t home(std::string_view id) const;
  void place(std::string_view id);

  std::vector<std::string_view> slots_;  // an empty slot has no data pointer
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

// The identifiers of `ids` that `held` does not contain, in the order of `ids`.
std::vector<std::string> not_held(const std::vector<std::string>& ids, const std::vector<std::string>& held);

}  // namespace lumaro::store
