// Forgetting a notebook ("delete_page").
//
// Invariants:
//  - Nothing is deleted while a page extraction of the notebook may still save
//    into it (a job 'pending', or 'save-failed' and waiting to be saved again).
//  - Either every row of the notebook goes, or none does: one transaction, with
//    foreign keys checked only at its commit, since the tables are emptied
//    children first but rows of one notebook may point at each other in either
//    direction (the header points at its current source and mathematics).
//  - SQLite's secure deletion is on while the rows go, so their content is
//    overwritten in the file, and is put back afterwards to what it was; the
//    write-ahead log, which still holds the deleted pages, is cut to nothing.
//  - The schema is read anew every time: nothing of it is held between calls.
#include "app/store/forget.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "app/base/connection.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace forget {
namespace {

constexpr std::string_view kTables =
    "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND name<>'notebooks' "
    "ORDER BY name";
// The table-valued forms of PRAGMA table_info and PRAGMA foreign_key_list: the
// table name is bound, so one compiled statement serves every table.
constexpr std::string_view kColumns = "SELECT name FROM pragma_table_info(?1)";
constexpr std::string_view kForeignKeys = "SELECT \"table\",\"from\",\"to\" FROM pragma_foreign_key_list(?1)";
constexpr std::string_view kOwnColumn = "notebook_id";
constexpr std::string_view kOwnCondition = "notebook_id=?1";
constexpr std::string_view kHeaderDelete = "DELETE FROM notebooks WHERE id=?1";

struct ForeignKey {
  std::string parent;
  std::string from;
  std::optional<std::string> to;
};

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

base::Result<ForeignKey> foreign_key(const base::Row& row) {
  return ForeignKey{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)),
                    LUMARO_TRY(row.get<std::optional<std::string>>(2))};
}

app::Result<std::vector<std::string>> table_names(base::Connection& connection) {
  base::Statement statement = LUMARO_TRY(connection.prepare(kTables));
  return LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, text_cell))));
}

app::Result<std::vector<std::string>> column_names(base::Connection& connection, std::string_view table) {
  base::Statement statement = LUMARO_TRY(connection.prepare(kColumns));
  return LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(table, text_cell))));
}

const Belonging* known_as(const std::vector<Belonging>& known, std::string_view table) {
  const auto it = std::find_if(known.begin(), known.end(), [&](const Belonging& b) { return b.table == table; });
  return it == known.end() ? nullptr : &*it;
}

// The condition the first foreign key that leads somewhere gives the table,
// judged against what was known when the pass began.
app::Result<std::optional<std::string>> condition(base::Connection& connection, std::string_view table,
                                                  const std::vector<Belonging>& known) {
  base::Statement statement = LUMARO_TRY(connection.prepare(kForeignKeys));
  const std::vector<ForeignKey> keys =
      LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(table, foreign_key))));
  for (const ForeignKey& key : keys) {
    if (key.parent == "notebooks") return quoted_name(key.from) + "=?1";
    const Belonging* parent = known_as(known, key.parent);
    if (parent == nullptr || !key.to) continue;
    return quoted_name(key.from) + " IN (SELECT " + quoted_name(*key.to) + " FROM " + quoted_name(parent->table) + " WHERE " +
           parent->condition + ")";
  }
  return std::optional<std::string>();
}

}  // namespace

std::string quoted_name(std::string_view name) {
  constexpr std::string_view kQuote = "\"";
  std::string out(kQuote);
  for (const char c : name) {
    if (c == kQuote.front()) out += kQuote;
    out += c;
  }
  out += kQuote;
  return out;
}

app::Result<std::vector<Belonging>> belongings(base::Connection& connection) {
  std::vector<Belonging> known;
  std::vector<std::string> pending;
  for (std::string& table : LUMARO_TRY(table_names(connection))) {
    const std::vector<std::string> columns = LUMARO_TRY(column_names(connection, table));
    if (std::find(columns.begin(), columns.end(), kOwnColumn) != columns.end())
      known.push_back({std::move(table), std::string(kOwnCondition)});
    else
      pending.push_back(std::move(table));
  }

  // Each pass finds the tables one foreign key further from the notebook; a
  // pass that finds nothing leaves the rest, which lead to no notebook.
  while (!pending.empty()) {
    std::vector<Belonging> found;
    std::vector<std::string> still;
    for (std::string& table : pending) {
      std::optional<std::string> reached = LUMARO_TRY(condition(connection, table, known));
      if (reached)
        found.push_back({std::move(table), std::move(*reached)});
      else
        still.push_back(std::move(table));
    }
    if (found.empty()) break;
    // Later finds read earlier ones in their conditions: they go first.
    known.insert(known.begin(), std::make_move_iterator(found.rbegin()), std::make_move_iterator(found.rend()));
    pending = std::move(still);
  }
  return known;
}

app::Status empty(base::Connection& connection, const std::vector<Belonging>& belongings,
                  std::string_view notebook_id) {
  // Dropping the transaction before its commit rolls everything back.
  base::Transaction transaction = LUMARO_TRY(connection.transaction(base::Connection::Begin::Deferred));
  LUMARO_CHECK(connection.execute_batch("PRAGMA defer_foreign_keys=ON"));
  for (const Belonging& belonging : belongings)
    LUMARO_CHECK(connection.execute("DELETE FROM " + quoted_name(belonging.table) + " WHERE " + belonging.condition,
                                    notebook_id));
  LUMARO_CHECK(connection.execute(kHeaderDelete, notebook_id));
  LUMARO_CHECK(transaction.commit());
  return {};
}

}  // namespace forget

namespace {

constexpr std::string_view kBusy =
    "SELECT EXISTS(SELECT 1 FROM page_extraction_jobs WHERE notebook_id=?1 AND status IN ('pending','save-failed'))";
constexpr std::string_view kNotebookThere = "SELECT EXISTS(SELECT 1 FROM notebooks WHERE id=?1)";

base::Result<std::int64_t> integer_cell(const base::Row& row) { return row.get<std::int64_t>(0); }

// The statement that sets secure deletion back to a value PRAGMA secure_delete
// answered. SQLite reads any number given to it as on or off, so its third
// mode, 2, is set back by its name.
std::string secure_delete(std::int64_t value) {
  return value == 2 ? "PRAGMA secure_delete=FAST" : "PRAGMA secure_delete=" + std::to_string(value);
}

}  // namespace

app::Result<json::Value> Store::forget_notebook(const json::Value& arguments) {
  base::Connection& db = *connection_;
  const std::string id(LUMARO_TRY(text(arguments, "notebookId")));
  LUMARO_CHECK(notebook(db, id));
  if (LUMARO_TRY(db.query_row(kBusy, id, integer_cell)) != 0)
    return std::unexpected(model::AppError("page_busy", "This page is being read."));
  const std::vector<forget::Belonging> belongings = LUMARO_TRY(forget::belongings(db));

  const std::int64_t secure = LUMARO_TRY(db.query_row("PRAGMA secure_delete", {}, integer_cell));
  LUMARO_CHECK(db.execute_batch("PRAGMA secure_delete=ON"));
  const app::Status emptied = forget::empty(db, belongings, id);
  // Put back whatever happened: a store left deleting securely would pay for
  // it on every later write.
  LUMARO_CHECK(db.execute_batch(secure_delete(secure)));
  bool unconfirmed = false;
  if (!emptied) {
    // A commit the disk refused may still be in the store's files whole: the
    // notebook is forgotten when its row is gone.
    const app::Result<bool> kept = settle_commit([&](base::Connection& reopened) -> app::Result<bool> {
      return !LUMARO_TRY(reopened.query_row(kNotebookThere, id, [](const base::Row& row) { return row.get<bool>(0); }));
    });
    if (!kept || !*kept) return std::unexpected(emptied.error());
    unconfirmed = true;
  }
  // Its row chunks are gone from the store; they leave memory with them.
  chunks_->forget(id);

  // The log still holds the deleted pages as they were; an unfinished
  // checkpoint (a reader holds it) leaves them to the next one.
  (void)db.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)");
  json::Value answer = json::Value::object();
  answer["deleted"] = id;
  if (unconfirmed) mark_unconfirmed(answer);
  return answer;
}

}  // namespace lumaro::store
