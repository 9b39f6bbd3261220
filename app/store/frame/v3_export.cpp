// The version-3 tables of one notebook as members of its export.
//
// Stored texts go into the export as parsed JSON values, never as text, so the
// export is one JSON document. Rows the database builds as JSON itself
// (requests, tutor contexts, message metadata) arrive as one text per row and
// are parsed like the stored records; a stored text that is not JSON makes the
// database's `json` function fail, and the export with it.
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/editing.hpp"
#include "app/model/notebook.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/v3.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::v3 {
namespace {

// Rowid order makes the array's order repeatable; without it SQLite may return the rows in
// whatever order its query plan finds them.
constexpr std::string_view kDraftVersions = "SELECT data FROM draft_versions WHERE notebook_id=?1 ORDER BY rowid";
constexpr std::string_view kQuestionVersions =
    "SELECT data FROM question_draft_versions WHERE notebook_id=?1 ORDER BY rowid";
constexpr std::string_view kActions = "SELECT data FROM notebook_actions WHERE notebook_id=?1 ORDER BY rowid";
// The identifier is selected beside the record because origins() writes both into each entry. It
// reads the columns by position, so math_id must stay first.
constexpr std::string_view kOrigins = "SELECT math_id,data FROM math_input_origins WHERE notebook_id=?1 ORDER BY rowid";
// The notebook filter goes through mathematics, matching each result to the revision it belongs
// to. results() reads the three columns by position.
constexpr std::string_view kResults =
    "SELECT r.math_id,r.result_json,r.evaluation_json FROM math_results r JOIN mathematics m ON m.id=r.math_id "
    "WHERE m.notebook_id=?1";
// The inner json() embeds the stored text as a JSON value. Without it json_object would treat the
// text as a plain string, so {"a":1} would come out as "{\"a\":1}". A NULL source_id or math_id
// becomes a JSON null.
constexpr std::string_view kRequests =
    "SELECT json_object('id',id,'kind',kind,'sourceRevisionId',source_id,'mathRevisionId',math_id,'status',status,"
    "'metadata',json(metadata)) FROM requests WHERE notebook_id=?1 ORDER BY rowid";
// A context is tied to its notebook only through its request, hence the join.
constexpr std::string_view kTutorContexts =
    "SELECT json_object('requestId',c.request_id,'context',json(c.data)) FROM tutor_contexts c "
    "JOIN requests r ON r.id=c.request_id WHERE r.notebook_id=?1";
// Message metadata reaches the notebook through its message in the same way.
constexpr std::string_view kMessageMetadata =
    "SELECT json_object('messageId',m.message_id,'metadata',json(m.data)) FROM message_metadata m "
    "JOIN messages t ON t.id=m.message_id WHERE t.notebook_id=?1";

struct Result3 {
  std::string id;
  std::string result;
  // Empty when the column is SQL NULL, which the export writes as a JSON null.
  std::optional<std::string> evaluation;
};

// Collects the rows first and parses each record afterwards. The first text that fails to parse
// ends the function with its error, and the entries built so far are dropped.
app::Result<json::Value> origins(base::Connection& connection, std::string_view notebook_id) {
  base::Statement statement = LUMARO_TRY(connection.prepare(kOrigins));
  const auto rows = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(notebook_id, two_texts))));
  json::Value out = json::Value::array();
  for (const auto& [math_id, data] : rows) {
    json::Value entry = json::Value::object();
    entry["mathRevisionId"] = math_id;
    entry["origin"] = LUMARO_TRY(read_json_value(data));
    out.push_back(std::move(entry));
  }
  return out;
}

// Works like origins(), but with two JSON texts per row, the second of which may be absent.
app::Result<json::Value> results(base::Connection& connection, std::string_view notebook_id) {
  base::Statement statement = LUMARO_TRY(connection.prepare(kResults));
  // The lambda's return type is spelled out because it gives back either a whole row or the error
  // of the column that could not be read.
  const std::vector<Result3> rows = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map(notebook_id, [](const base::Row& row) -> base::Result<Result3> {
        return Result3{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)),
                       LUMARO_TRY(row.get<std::optional<std::string>>(2))};
      }))));
  json::Value out = json::Value::array();
  for (const Result3& row : rows) {
    json::Value entry = json::Value::object();
    entry["mathRevisionId"] = row.id;
    entry["result"] = LUMARO_TRY(read_json_value(row.result));
    // A missing evaluation is written as null rather than left out, so each entry has the same
    // three members.
    entry["evaluation"] = row.evaluation ? LUMARO_TRY(read_json_value(*row.evaluation)) : json::Value(nullptr);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

// Adds its members to `out` one after another and returns at the first error, leaving those
// already written in place; after a failure `out` is incomplete. It opens no transaction itself,
// so a caller that needs one consistent state across these reads has to hold one.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out) {
  out["draftVersions"] = LUMARO_TRY(parsed_rows(connection, kDraftVersions, notebook_id));
  out["questionDraftVersions"] = LUMARO_TRY(parsed_rows(connection, kQuestionVersions, notebook_id));
  out["actions"] = LUMARO_TRY(parsed_rows(connection, kActions, notebook_id));
  out["mathInputOrigins"] = LUMARO_TRY(origins(connection, notebook_id));

  out["currentDraft"] = json::to_value(LUMARO_TRY(draft(connection, notebook_id)));
  out["currentQuestionDraft"] = json::to_value(LUMARO_TRY(question(connection, notebook_id)));
  out["editing"] = json::to_value(LUMARO_TRY(editing(connection, notebook_id)));

  const Head current = LUMARO_TRY(head(connection, notebook_id));
  // No head action means the history stands before its first action, either because nothing was
  // recorded or because undo went past an action without a parent.
  out["actionHead"] = current.action_id ? json::Value(*current.action_id) : json::Value(nullptr);
  json::Value frames = json::Value::array();
  // The stored order is kept because it carries meaning: redo_edit takes the last frame first, so
  // the last element is the next action to redo.
  for (const model::RedoFrame& frame : current.redo) frames.push_back(json::to_value(frame));
  out["redoFrames"] = std::move(frames);

  out["paperExtent"] = json::to_value(LUMARO_TRY(paper_extent(connection, notebook_id)));
  out["mathResults"] = LUMARO_TRY(results(connection, notebook_id));
  out["requests"] = LUMARO_TRY(parsed_rows(connection, kRequests, notebook_id));
  out["tutorContexts"] = LUMARO_TRY(parsed_rows(connection, kTutorContexts, notebook_id));
  out["messageMetadata"] = LUMARO_TRY(parsed_rows(connection, kMessageMetadata, notebook_id));
  return {};
}

}  // namespace lumaro::store::v3
