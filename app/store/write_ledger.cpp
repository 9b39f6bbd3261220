// The store's writes counted by notebook (see write_ledger.hpp).
#include "app/store/write_ledger.hpp"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "app/base/connection.hpp"
#include "app/base/row.hpp"
#include "core/support/result.hpp"

// The pre-update hook is in the library Debian builds, but sqlite3.h declares
// it only for a build that asks for it, which this one does not (the header is
// shared with every other source): the declarations as SQLite gives them.
extern "C" {
void* sqlite3_preupdate_hook(sqlite3* db,
                             void (*callback)(void* context, sqlite3* db, int op, const char* schema,
                                              const char* table, sqlite3_int64 key, sqlite3_int64 new_key),
                             void* context);
int sqlite3_preupdate_old(sqlite3* db, int column, sqlite3_value** value);
int sqlite3_preupdate_new(sqlite3* db, int column, sqlite3_value** value);
int sqlite3_preupdate_count(sqlite3* db);
}

namespace lumaro::store {
namespace {

// Every main table's column that names the notebook a row belongs to.
constexpr std::string_view kNotebookColumns =
    "SELECT m.name,c.cid FROM sqlite_schema m JOIN pragma_table_info(m.name) c "
    "WHERE m.type='table' AND c.name=(CASE m.name WHEN 'notebooks' THEN 'id' ELSE 'notebook_id' END)";

}  // namespace

app::Result<std::unique_ptr<WriteLedger>> WriteLedger::watch(base::Connection& connection) {
  std::unique_ptr<WriteLedger> ledger(new WriteLedger());
  base::Statement columns = LUMARO_TRY(connection.prepare(kNotebookColumns));
  base::Rows rows = LUMARO_TRY(columns.query());
  while (const base::Row* row = rows.next())
    ledger->columns_.insert_or_assign(LUMARO_TRY(row->get<std::string>(0)),
                                      static_cast<int>(LUMARO_TRY(row->get<std::int64_t>(1))));
  sqlite3_preupdate_hook(connection.handle(), &WriteLedger::on_change, ledger.get());
  return ledger;
}

std::uint64_t WriteLedger::writes_of(std::string_view notebook_id) const {
  return every_ + by_notebook_[slot(notebook_id)];
}

std::size_t WriteLedger::slot(std::string_view notebook_id) {
  // FNV-1a: the identifiers are random, any spread will do.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : notebook_id) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash % kCounts);
}

void WriteLedger::on_change(void* ledger, sqlite3* db, int op, const char* schema, const char* table, long long,
                            long long) {
  if (std::strcmp(schema, "main") != 0) {
    ++static_cast<WriteLedger*>(ledger)->every_;
    return;
  }
  static_cast<WriteLedger*>(ledger)->count(db, op, table);
}

void WriteLedger::count(sqlite3* db, int op, const char* table) {
  const auto found = columns_.find(std::string_view(table));
  if (found == columns_.end() || found->second >= sqlite3_preupdate_count(db)) {
    ++every_;
    return;
  }
  const auto count_value = [&](int (*read)(sqlite3*, int, sqlite3_value**)) {
    sqlite3_value* value = nullptr;
    if (read(db, found->second, &value) != SQLITE_OK || value == nullptr || sqlite3_value_type(value) != SQLITE_TEXT) {
      ++every_;
      return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int bytes = sqlite3_value_bytes(value);
    if (text == nullptr || bytes < 0) {
      ++every_;
      return;
    }
    ++by_notebook_[slot(std::string_view(text, static_cast<std::size_t>(bytes)))];
  };
  // A change reads both: the row may move from one notebook to another. (A
  // blob written in place comes as a deletion, with the row's values.)
  if (op != SQLITE_INSERT) count_value(&sqlite3_preupdate_old);
  if (op != SQLITE_DELETE) count_value(&sqlite3_preupdate_new);
}

}  // namespace lumaro::store
