// The notebook's manifest: everything the store keeps for one notebook except
// the bytes of its images, as one JSON object ("export_notebook").
//
// The store core adds the notebook row, its draft expression and its typed
// records, each read as its record and written back in canonical form; then
// each store module adds its own members. Nothing is written, and the whole
// object is built before it is answered, so a failure answers only the error.
// The caller holds the store, so no command commits while the export reads.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "app/model/tutor.hpp"
#include "app/store/document/math_export.hpp"
#include "app/store/export.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/pages/page_export.hpp"
#include "app/store/copy_check/plain_json.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/records.hpp"
#include "app/store/schema.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

constexpr std::string_view kDraftExpression = "SELECT expression FROM drafts WHERE notebook_id=?1";

// Each stored text read as its record and, given `out`, written back at
// once, so that only the answer grows with the notebook: all of a table's
// records read first and then written held every record beside its written
// form, and the reading memo kept texts that an export reads only once (a
// notebook of ink holds a source revision a stroke, each listing every stroke
// then on the page).
template <class T>
app::Status typed_array(base::Connection& connection, Table table, std::string_view notebook_id, json::Value* out) {
  const std::vector<std::string> texts = LUMARO_TRY(all_texts(connection, table, notebook_id));
  if (out != nullptr) {
    *out = json::Value::array();
    out->get_ref<json::Value::array_t&>().reserve(texts.size());
  }
  for (const std::string& text : texts) {
    if constexpr (std::is_same_v<T, model::SourceRevision>) {
      // A source lists every stroke then on the page: written as the store
      // writes one, it is written back from its text at once, as its record
      // would write it.
      static thread_local PlainSource plain;
      if (plain_source(text, plain)) {
        if (out == nullptr) continue;
        json::Value strokes = json::Value::array();
        strokes.get_ref<json::Value::array_t&>().reserve(plain.active_stroke_ids.size());
        for (const std::string_view stroke : plain.active_stroke_ids) strokes.push_back(std::string(stroke));
        out->push_back(json::Value{{"id", std::string(plain.id)},
                                   {"parentId", plain.parent_id ? json::Value(std::string(*plain.parent_id)) : json::Value()},
                                   {"activeStrokeIds", std::move(strokes)}});
        continue;
      }
    }
    json::Result<T> record = json::from_text<T>(text);
    if (!record) return std::unexpected(invalid_data());
    if (out != nullptr) out->push_back(json::to_value(*record));
  }
  return {};
}

}  // namespace

app::Status read_export(base::Connection& db, std::string_view notebook_id, json::Value* out) {
  const model::Notebook header = LUMARO_TRY(notebook(db, notebook_id));
  const std::string draft_expression =
      LUMARO_TRY(optional_row(db.query_row(kDraftExpression, notebook_id, [](const base::Row& row) {
        return row.get<std::optional<std::string>>(0);
      }))).value_or(std::nullopt).value_or(std::string());
  json::Value scratch = json::Value::object();
  json::Value& into = out != nullptr ? *out : scratch;
  // The member each of the core's tables is answered under, when answered.
  const auto member = [&](const char* name) { return out != nullptr ? &into[name] : nullptr; };
  if (out != nullptr) {
    into["schemaVersion"] = kSchemaVersion;
    into["notebook"] = json::to_value(header);
    into["draftExpression"] = draft_expression;
  }
  LUMARO_CHECK(typed_array<model::Stroke>(db, Table::Strokes, notebook_id, member("strokes")));
  LUMARO_CHECK(typed_array<model::SourceRevision>(db, Table::Sources, notebook_id, member("sourceRevisions")));
  LUMARO_CHECK(typed_array<model::Candidate>(db, Table::Candidates, notebook_id, member("candidates")));
  LUMARO_CHECK(typed_array<model::MathRevision>(db, Table::Mathematics, notebook_id, member("mathRevisions")));
  LUMARO_CHECK(typed_array<model::TutorMessage>(db, Table::Messages, notebook_id, member("messages")));

  LUMARO_CHECK(v3::extend_export(db, notebook_id, into));
  LUMARO_CHECK(pages::extend_export(db, notebook_id, into));
  LUMARO_CHECK(guides::extend_export(db, notebook_id, into));
  LUMARO_CHECK(foundation::extend_export(db, notebook_id, into));
  return {};
}

app::Result<json::Value> Store::export_notebook(std::string_view notebook_id) {
  json::Value out = json::Value::object();
  LUMARO_CHECK(read_export(*connection_, notebook_id, &out));
  return out;
}

}  // namespace lumaro::store
