/*
 * Fetches stored records as text for one notebook at a time, and parses them to JSON where a
 * caller wants that. A table's enum value picks its ready-made statements, which the paged,
 * whole-table and by-id readers share. Database errors are passed on as they are, while text that
 * does not parse becomes the single invalid_data error. The id set at the end works in memory only
 * and lets lists of ids be compared without a query.
 */
#include "app/store/records.hpp"

#include <array>
#include <functional>
#include <limits>

#include "app/base/connection.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

// Indexed by the Table value, so the order here must be that of the enum. Two names swapped would
// send reads to the wrong table.
constexpr std::string_view kNames[] = {
    "strokes",
    "sources",
    "candidates",
    "mathematics",
    "messages",
    "draft_versions",
    "question_draft_versions",
    "notebook_actions",
    "image_assets",
    "page_versions",
    "page_collections",
    "page_review_state",
    "page_reading_versions",
    "page_extraction_jobs",
    "page_extraction_attempts",
    "math_items",
    "math_steps",
    "math_review_batches",
    "math_contexts",
    "math_documents",
    "data_source_dependencies",
    "probability_runs",
    "probability_contexts",
    "data_contexts",
    "data_versions",
    "logic_proof_versions",
    "counting_contexts",
    "geometry_constructions",
    "integer_contexts",
    "algebra_scope_versions",
    "algebra_system_versions",
    "sequence_contexts",
    "math_evidence",
    "page_markings",
    "logic_models",
    "logic_checks",
    "data_imports",
    "data_assets",
    "data_asset_chunks",
    "data_chunks",
};
constexpr std::size_t kTables = std::size(kNames);
// Catches a name added or dropped on one side only, provided DataChunks stays the last enum value.
// It cannot see a wrong order.
static_assert(kTables == static_cast<std::size_t>(Table::DataChunks) + 1);

// The statements of one table, written once from the table's name so that each
// is the same text on every call (and found in the statement cache).
struct Statements {
  std::string object;
  std::string cursor;
  std::string page;
  std::string all;
  std::string listed;
};

// The array is built on the first call and lives until the program ends, so the returned reference
// and its strings stay valid. Only names from kNames are joined into the SQL; notebook ids and
// record ids are bound as parameters.
const Statements& statements(Table table) {
  static const std::array<Statements, kTables> all = [] {
    std::array<Statements, kTables> made;
    for (std::size_t i = 0; i < kTables; ++i) {
      const std::string name(kNames[i]);
      // Strokes, evidence records and page markings carry no ordinal.
      const bool ordered = static_cast<Table>(i) != Table::Strokes && static_cast<Table>(i) != Table::MathEvidence &&
                           static_cast<Table>(i) != Table::PageMarkings && static_cast<Table>(i) != Table::LogicModels &&
                           static_cast<Table>(i) != Table::LogicChecks && static_cast<Table>(i) < Table::DataImports;
      made[i].object = "SELECT data FROM " + name + " WHERE notebook_id=?1 AND id=?2";
      // This text and the page statement are made for every table but name the ordinal column, so
      // paged_texts must be called only for tables that have one.
      made[i].cursor = "SELECT ordinal,rowid FROM " + name + " WHERE notebook_id=?1 AND id=?2";
      // A NULL ?2 gives the newest page. Otherwise rowid breaks ties: after ordinal 7, rowid 30,
      // the row 7/29 still comes, but 7/30 does not come twice. The limit must stay above
      // kHistoryPage, because the surplus row is how paged_texts learns that more exist.
      made[i].page = "SELECT data FROM " + name +
                     " WHERE notebook_id=?1 AND (?2 IS NULL OR ordinal<?2 OR (ordinal=?2 AND rowid<?3))"
                     " ORDER BY ordinal DESC,rowid DESC LIMIT 101";
      made[i].all = "SELECT data FROM " + name + " WHERE notebook_id=?1 ORDER BY " +
                    (ordered ? "ordinal,rowid" : "rowid");
      // One row per element of the JSON array ?2 with its position, NULL
      // where the notebook has no record of that identifier. Rows are placed
      // by position rather than sorted, which would copy every text once more.
      made[i].listed = "SELECT j.key,t.data FROM json_each(?2) j LEFT JOIN " + name +
                       " t ON t.notebook_id=?1 AND t.id=j.value";
    }
    return made;
  }();
  return all[static_cast<std::size_t>(table)];
}

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

struct Position {
  std::int64_t ordinal;
  std::int64_t rowid;
};

}  // namespace

std::string_view table_name(Table table) { return kNames[static_cast<std::size_t>(table)]; }

model::AppError invalid_data() { return model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)); }

app::Result<json::Value> read_json_value(std::string_view text) {
  json::Result<json::Value> value = json::parse(text);
  if (!value) return std::unexpected(invalid_data());
  return std::move(*value);
}

// Checks the identity written inside the text, not the row it came from. Without an expected id,
// the record must still carry an id of its own.
app::Result<json::Value> read_own_record(std::string_view text, std::string_view notebook_id,
                                         std::optional<std::string_view> id) {
  json::Value record = LUMARO_TRY(read_json_value(text));
  const std::string* notebook = json::text_member(record, "notebookId");
  const std::string* own = json::text_member(record, "id");
  if (notebook == nullptr || *notebook != notebook_id || own == nullptr || (id && *own != *id))
    return std::unexpected(invalid_data());
  return record;
}

// The statement must take the notebook id as its one parameter and give the text in its first
// column. No rows give an empty array; one unreadable text fails the whole call.
app::Result<json::Value> parsed_rows(base::Connection& connection, std::string_view sql,
                                     std::string_view notebook_id) {
  base::Statement statement = LUMARO_TRY(connection.prepare(sql));
  const std::vector<std::string> texts = LUMARO_TRY(base::collect(
      LUMARO_TRY(statement.query_map(notebook_id, [](const base::Row& row) { return row.get<std::string>(0); }))));
  json::Value out = json::Value::array();
  for (const std::string& text : texts) out.push_back(LUMARO_TRY(read_json_value(text)));
  return out;
}

// After a failure, out still holds the members written before the failing one, so it is not a
// usable export.
app::Status export_rows(base::Connection& connection, std::span<const ExportedRows> members,
                        std::string_view notebook_id, json::Value& out) {
  for (const ExportedRows& member : members)
    out[std::string(member.key)] = LUMARO_TRY(parsed_rows(connection, member.sql, notebook_id));
  return {};
}

// The cursor is the id of a record already shown, and the page holds the records just older than
// it, oldest first. To go further back, a caller passes the id of the page's first record.
app::Result<HistoryPage<std::string>> paged_texts(base::Connection& connection, Table table,
                                                  std::string_view notebook_id,
                                                  const std::optional<std::string>& cursor) {
  const Statements& sql = statements(table);
  std::optional<std::int64_t> ordinal;
  std::optional<std::int64_t> rowid;
  if (cursor) {
    auto position = connection.query_row_kept(sql.cursor, {notebook_id, *cursor}, [](const base::Row& row) -> base::Result<Position> {
      return Position{LUMARO_TRY(row.get<std::int64_t>(0)), LUMARO_TRY(row.get<std::int64_t>(1))};
    });
    if (!position) {
      // Only a missing row means a bad cursor, which includes the id of another notebook's record.
      // Other failures keep their database error.
      if (std::holds_alternative<base::Error::NoRows>(position.error().kind))
        return std::unexpected(model::AppError("invalid_request", "The history page is unavailable."));
      return std::unexpected(model::AppError(std::move(position).error()));
    }
    ordinal = position->ordinal;
    rowid = position->rowid;
  }
  // Without a cursor both optionals are empty and bind as NULL, which selects the newest page.
  base::Statement statement = LUMARO_TRY(connection.prepare_kept(sql.page));
  std::vector<std::string> texts =
      LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({notebook_id, ordinal, rowid}, text_cell))));
  HistoryPage<std::string> page;
  // Must be decided before the cut below, which removes the surplus row. That row is the oldest
  // one fetched, so the next page begins with it.
  page.has_more = texts.size() > kHistoryPage;
  if (page.has_more) texts.resize(kHistoryPage);
  // The rows arrive newest first and are turned round here: ordinals 9, 8, 7 become 7, 8, 9.
  page.records.assign(std::make_move_iterator(texts.rbegin()), std::make_move_iterator(texts.rend()));
  return page;
}

app::Result<std::vector<std::string>> all_texts(base::Connection& connection, Table table,
                                                std::string_view notebook_id) {
  base::Statement statement = LUMARO_TRY(connection.prepare(statements(table).all));
  return LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(notebook_id, text_cell))));
}

namespace v3 {

// A missing row and a row whose data is NULL both end in "not_found"; any other database failure
// is returned as itself.
app::Result<std::string> object_text(base::Connection& connection, Table table, std::string_view notebook_id,
                                     std::string_view id) {
  auto text = connection.query_row_kept(statements(table).object, {notebook_id, id},
                                   [](const base::Row& row) { return row.get<std::optional<std::string>>(0); });
  if (!text) {
    if (!std::holds_alternative<base::Error::NoRows>(text.error().kind))
      return std::unexpected(model::AppError(std::move(text).error()));
  } else if (*text) {
    return std::move(**text);
  }
  return std::unexpected(model::AppError("not_found", "This record does not belong to the notebook."));
}

// The answer has the length and order of ids, with nullopt where the notebook has no such record.
// For a, b, a with b unknown, positions 0 and 2 both get the text of a and position 1 stays empty.
app::Result<std::vector<std::optional<std::string>>> object_texts(base::Connection& connection, Table table,
                                                                  std::string_view notebook_id,
                                                                  const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<std::optional<std::string>>();
  // The whole list is bound as one parameter, so the statement's text does not depend on the
  // number of ids and the kept statement can be used again.
  const std::string list = json::write(json::Value(ids));
  // Kept: the views read their strokes, listed lines and steps this way every time.
  base::Statement statement = LUMARO_TRY(connection.prepare_kept(statements(table).listed));
  base::Rows rows = LUMARO_TRY(statement.query({notebook_id, list}));
  std::vector<std::optional<std::string>> texts(ids.size());
  std::vector<bool> placed(ids.size(), false);
  while (const base::Row* row = rows.next()) {
    const std::int64_t key = LUMARO_TRY(row->get<std::int64_t>(0));
    const auto at = static_cast<std::size_t>(key);
    // The range is tested before placed[at] is read. A second row for one position is an error, so
    // it cannot silently replace the first.
    if (key < 0 || at >= ids.size() || placed[at])
      return std::unexpected(model::AppError(base::Error::read("a listed record is out of place")));
    placed[at] = true;
    texts[at] = LUMARO_TRY(row->get<std::optional<std::string>>(1));
  }
  // The LEFT JOIN gives a row even for an unknown id, so a position without a row is a failed read
  // and must not pass for an absent record.
  for (const bool was : placed)
    if (!was) return std::unexpected(model::AppError(base::Error::read("a listed record is missing")));
  return texts;
}

}  // namespace v3

IdSet::IdSet(std::size_t count) {
  // At most half full, so that a probe ends soon at an empty slot.
  std::size_t size = 8;
  while (size < 2 * count) size *= 2;
  // The size is a power of two, so size - 1 works as a bit mask. For 10 ids it goes 8, 16, 32, and
  // the mask is 31. New slots are views with a null data pointer, the mark of an empty slot.
  slots_.resize(size);
  mask_ = size - 1;
}

std::size_t IdSet::home(std::string_view id) const { return std::hash<std::string_view>{}(id) & mask_; }

// Puts an id in the first free slot from its home on. It neither grows the table nor looks for
// duplicates, so the id must be new and a slot must be free, or the loop would not end.
void IdSet::place(std::string_view id) {
  std::size_t i = home(id);
  while (slots_[i].data() != nullptr) i = (i + 1) & mask_;
  slots_[i] = id;
}

// Returns true when the id was not held yet. The set keeps views, not copies, so the strings
// behind them must outlive it and stay unchanged.
bool IdSet::insert(std::string_view id) {
  // A view of an empty string may have no data pointer either; give it one so
  // that it is not taken for an empty slot.
  if (id.data() == nullptr) id = std::string_view("", 0);
  // With 8 slots the fourth id still fits (2 * 4 = 8) and the fifth doubles the table to 16. The
  // test comes before the search, so inserting an id already held can also grow it.
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<std::string_view> old = std::move(slots_);
    slots_.assign(old.size() * 2, std::string_view());
    mask_ = slots_.size() - 1;
    // The new mask changes the home slots, so each id is placed afresh. count_ stays as it is
    // because the same ids return.
    for (std::string_view kept : old) {
      if (kept.data() != nullptr) place(kept);
    }
  }
  // The first empty slot proves the id absent, since place and insert fill the first free slot on
  // this same path. The half-empty table guarantees that one is met.
  for (std::size_t i = home(id);; i = (i + 1) & mask_) {
    std::string_view& slot = slots_[i];
    if (slot.data() == nullptr) {
      slot = id;
      ++count_;
      return true;
    }
    if (slot == id) return false;
  }
}

bool IdSet::contains(std::string_view id) const {
  for (std::size_t i = home(id);; i = (i + 1) & mask_) {
    const std::string_view& slot = slots_[i];
    if (slot.data() == nullptr) return false;
    // Compares contents, so an empty id without a data pointer still finds the empty id that
    // insert stored.
    if (slot == id) return true;
  }
}

// Keeps the order and the repeats of ids: a, b, b, c against a held a gives b, b, c.
std::vector<std::string> not_held(const std::vector<std::string>& ids, const std::vector<std::string>& held) {
  // Sized for the whole list, so the inserts below never have to grow it.
  IdSet before(held.size());
  for (const std::string& id : held) before.insert(id);
  std::vector<std::string> missing;
  for (const std::string& id : ids) {
    if (!before.contains(id)) missing.push_back(id);
  }
  return missing;
}


}  // namespace lumaro::store
