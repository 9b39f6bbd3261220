// What a copy's notebooks must be before they enter the live store (see
// copy_entry.hpp).
#include "app/store/copy_entry.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/view.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::copy {
namespace {

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

}  // namespace

app::Status read_as_shown(Store& store, std::string_view notebook_id) {
  base::Connection& db = store.connection();
  const std::string id(notebook_id);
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
