// What a copy's notebooks must be before they enter the live store (see
// copy_entry.hpp).
#include "app/store/copy_entry.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/view.hpp"
#include "app/store/copies.hpp"
#include "app/store/forget.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::copy {
namespace {

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// The keys of a live table that no two of its rows share: its primary key and
// the columns of each unique index that is neither partial nor over an
// expression.
app::Result<std::vector<std::vector<std::string>>> unique_keys(base::Connection& connection, const std::string& table) {
  // Each entry is one key, as its column names in key order.
  std::vector<std::vector<std::string>> out;
  bool primary_indexed = false;
  // A partial index is left out because it keeps only some rows apart, so two rows equal in its
  // columns may both be allowed.
  base::Statement indexes = LUMARO_TRY(
      connection.prepare("SELECT name,origin FROM pragma_index_list(?1,'main') WHERE \"unique\"=1 AND partial=0"));
  base::Statement columns =
      LUMARO_TRY(connection.prepare("SELECT name FROM pragma_index_info(?1,'main') ORDER BY seqno"));
  std::vector<std::pair<std::string, std::string>> listed;
  {
    base::Rows rows = LUMARO_TRY(indexes.query({table}));
    while (const base::Row* row = rows.next())
      listed.emplace_back(LUMARO_TRY(row->get<std::string>(0)), LUMARO_TRY(row->get<std::string>(1)));
  }
  // The index names were gathered first; the one prepared columns statement is then run again for
  // each.
  for (const auto& [index, origin] : listed) {
    if (origin == "pk") primary_indexed = true;
    std::vector<std::string> key;
    bool plain = true;
    base::Rows rows = LUMARO_TRY(columns.query({index}));
    while (const base::Row* row = rows.next()) {
      // SQLite gives a null name for an index part that is an expression. One such part drops the
      // whole index, since the columns left over would make a stricter key than the real one.
      std::optional<std::string> name = LUMARO_TRY(row->get<std::optional<std::string>>(0));
      if (name)
        key.push_back(std::move(*name));
      else
        plain = false;
    }
    if (plain && !key.empty()) out.push_back(std::move(key));
  }
  // A rowid table keyed by an INTEGER PRIMARY KEY has no index for it.
  if (!primary_indexed) {
    // Here pk is a column's place in the primary key counted from 1, and 0 for a column outside
    // it.
    base::Statement primary =
        LUMARO_TRY(connection.prepare("SELECT name FROM pragma_table_info(?1,'main') WHERE pk>0 ORDER BY pk"));
    std::vector<std::string> key = LUMARO_TRY(base::collect(LUMARO_TRY(primary.query_map({table}, text_cell))));
    if (!key.empty()) out.push_back(std::move(key));
  }
  return out;
}

}  // namespace

// For each unique key of each table in the plan, one query asks whether an entering row of the
// copy equals a live row in all the key's columns. An error in the questions is answered as an
// error, never as false.
app::Result<bool> clashes(Store& store, const std::filesystem::path& copy, const std::vector<std::string>& entering) {
  if (entering.empty()) return false;
  base::Connection& db = store.connection();
  LUMARO_CHECK(db.execute("ATTACH DATABASE ?1 AS copy", {copy.string()}));
  // The questions run inside a lambda so that every way out of it, a clash found early or a failed
  // statement, still passes through the emptying and the DETACH below.
  const app::Result<bool> found = [&]() -> app::Result<bool> {
    const Shape live = LUMARO_TRY(shape(db, "main"));
    const Shape theirs = LUMARO_TRY(shape(db, "copy"));
    const auto plan = LUMARO_TRY(entering_rows(live));
    // The temporary table outlives the call on this connection, so it is emptied before use as
    // well as after. It is filled before any condition of the plan runs.
    LUMARO_CHECK(db.execute_batch(
        "CREATE TEMP TABLE IF NOT EXISTS copy_entering(id TEXT PRIMARY KEY); DELETE FROM temp.copy_entering;"));
    // An identifier given twice breaks the table's primary key, and the call then answers that
    // error.
    for (const std::string& id : entering)
      LUMARO_CHECK(db.execute("INSERT INTO temp.copy_entering(id) VALUES (?1)", {id}));
    for (const auto& [table, condition] : plan) {
      const auto copied = theirs.columns.find(table);
      // A table the copy does not have brings in no rows.
      if (copied == theirs.columns.end()) continue;
      const std::string name = forget::quoted_name(table);
      for (const std::vector<std::string>& key : LUMARO_TRY(unique_keys(db, table))) {
        // A key column the copy lacks takes its default in every entering
        // row: the insert itself is left to meet such a key.
        std::string same;
        // A key (a, b) becomes m.a=c.a AND m.b=c.b, with the names quoted. A null on either side
        // makes the comparison not true, which agrees with SQLite's unique indexes, where nulls
        // never collide.
        for (const std::string& column : key) {
          if (std::find(copied->second.begin(), copied->second.end(), column) == copied->second.end()) {
            same.clear();
            break;
          }
          if (!same.empty()) same += " AND ";
          same += "m." + forget::quoted_name(column) + "=c." + forget::quoted_name(column);
        }
        if (same.empty()) continue;
        const std::string sql = "SELECT EXISTS(SELECT 1 FROM copy." + name + " AS c WHERE (" + condition +
                                ") AND EXISTS(SELECT 1 FROM main." + name + " AS m WHERE " + same + "))";
        const bool held = LUMARO_TRY(db.query_row(sql, {}, [](const base::Row& row) { return row.get<bool>(0); }));
        if (held) return true;
      }
    }
    return false;
  }();
  (void)db.execute_batch("DELETE FROM temp.copy_entering;");
  // A failed detach is answered in place of the result: while the name copy stays attached, the
  // next ATTACH under it would fail.
  LUMARO_CHECK(db.execute_batch("DETACH DATABASE copy;"));
  return found;
}

// Calls the store's own readers one after another and returns at the first that fails. What they
// answer is dropped, except for the offsets and ordinals that lead to the next page.
app::Status read_as_shown(Store& store, std::string_view notebook_id) {
  base::Connection& db = store.connection();
  const std::string id(notebook_id);
  // Runs a query whose only parameter is the notebook, and gathers its first column into a list
  // before any reader is called for an entry.
  const auto texts = [&](std::string_view sql) -> app::Result<std::vector<std::string>> {
    base::Statement statement = LUMARO_TRY(db.prepare(sql));
    return LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({id}, text_cell))));
  };
  LUMARO_CHECK(store.view(id, std::nullopt, std::nullopt));
  LUMARO_CHECK(store.export_notebook(id));
  // The current document's items and working steps, as the page lists them.
  constexpr std::string_view kCurrent =
      "SELECT document_id FROM math_document_heads WHERE notebook_id=?1 AND document_id IS NOT NULL";
  for (const std::string& document : LUMARO_TRY(texts(kCurrent)))
    for (const char* list : {"list_math_items", "list_working_steps"})
      LUMARO_CHECK(store.foundation_read(list, json::Value{{"notebookId", id}, {"documentId", document}}));
  // Every page of the runs, as the history is paged through; then each run.
  for (json::Value offset = 0; !offset.is_null();) {
    const json::Value page = LUMARO_TRY(store.probability_runs(json::Value{{"notebookId", id}, {"offset", offset}}));
    offset = page.at("nextOffset");
  }
  for (const std::string& run :
       LUMARO_TRY(texts("SELECT id FROM probability_runs WHERE notebook_id=?1 ORDER BY rowid")))
    LUMARO_CHECK(store.probability_run(json::Value{{"notebookId", id}, {"runId", run}}));
  for (const std::string& upload : LUMARO_TRY(texts("SELECT id FROM data_imports WHERE notebook_id=?1 ORDER BY rowid")))
    LUMARO_CHECK(store.data_read("read_data_import", json::Value{{"notebookId", id}, {"importId", upload}}));
  LUMARO_CHECK(store.page_read("list_page_imports", json::Value{{"notebookId", id}}));
  for (const std::string& page :
       LUMARO_TRY(texts("SELECT DISTINCT page_id FROM page_versions WHERE notebook_id=?1 ORDER BY page_id"))) {
    // The first request carries no beforeOrdinal and so starts the listing. If it answers
    // nextOrdinal 41, the next request asks with beforeOrdinal 41, and so on until null; the
    // arguments are made anew for each page_id.
    json::Value args{{"notebookId", id}, {"pageId", page}};
    for (;;) {
      const json::Value listed = LUMARO_TRY(store.page_read("list_page_versions", args));
      const json::Value& next = listed.at("nextOrdinal");
      if (next.is_null()) break;
      args["beforeOrdinal"] = next;
    }
  }
  return {};
}

}  // namespace lumaro::store::copy
