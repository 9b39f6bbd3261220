/*
 * Answers the read-only questions about guides: the notebook's position, short summaries for a
 * page of messages, the context of a draft question, and the rows for the export. Summaries are
 * built in two stages, first the guide ids behind the messages and then one row per guide, without
 * loading the raw answer or parsing the whole result here. step_context asks the foundation layer
 * first and turns to guide_step_context only for a guide step that it left unanswered.
 */
#include "app/store/requests/guide_reads.hpp"

#include <variant>

#include "app/base/connection.hpp"
#include "app/store/document/question_context.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::guides {
namespace {

constexpr std::string_view kPosition = "SELECT data FROM guide_positions WHERE notebook_id=?1";
// The guide attempt behind each tutor message of the JSON array ?1, in array
// order; messages no guide produced give no row.
constexpr std::string_view kGuidesOfMessages =
    "SELECT g.id FROM json_each(?1) j JOIN messages m ON m.id=j.value AND m.notebook_id=?2 "
    "JOIN guide_attempts g ON g.id=m.request_id WHERE json_extract(m.data,'$.role')='tutor' ORDER BY j.key";
// SQLite takes the two members out of the result, so a long guide is not carried over for its
// title. For a guide without a result both cells are NULL. The last two columns are read by
// position, as cells 3 and 4.
constexpr std::string_view kSummary =
    "SELECT g.data,r.status,r.metadata,json_extract(g.result,'$.title'),json_extract(g.result,'$.status') "
    "FROM guide_attempts g JOIN requests r ON r.id=g.id WHERE g.id=?1 AND g.notebook_id=?2";
constexpr std::string_view kQuestionContext =
    "SELECT data FROM question_contexts WHERE notebook_id=?1 AND draft_id=?2";

// json() embeds a stored text as nested JSON; without it json_object would write it as one quoted
// string. A NULL result comes out as null. Ordering by rowid keeps the lists in a stable order.
constexpr ExportedRows kExported[] = {
    {"guides",
     "SELECT json_object('attempt',json(data),'rawResponse',raw_response,'result',json(result)) FROM guide_attempts "
     "WHERE notebook_id=?1 ORDER BY rowid"},
    {"guidePositions", "SELECT data FROM guide_positions WHERE notebook_id=?1"},
    {"questionContexts",
     "SELECT json_object('draftId',draft_id,'context',json(data)) FROM question_contexts WHERE notebook_id=?1 "
     "ORDER BY rowid"},
    {"guideMessageContexts",
     "SELECT json_object('messageId',message_id,'context',json(data)) FROM guide_message_contexts WHERE "
     "notebook_id=?1 ORDER BY rowid"},
};

base::Result<std::string> text(const base::Row& row) { return row.get<std::string>(0); }

// The last two members stay raw SQL values because json_extract may answer a type other than text,
// which must not fail the row.
struct SummaryRow {
  std::string attempt;
  std::string status;
  std::optional<std::string> metadata;
  base::Value title;
  base::Value check_status;
};

// json_extract answers a JSON text or number as its SQL value; anything but
// text there is not a title or a status.
json::Value text_or_null(const base::Value& value) {
  if (const auto* t = std::get_if<base::Value::Text>(&value.kind)) return t->value;
  return nullptr;
}

// Returns a copy, so the answer stays valid after `object` is gone.
json::Value member_or_null(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? json::Value(nullptr) : *found;
}

}  // namespace

// A notebook with no stored position answers JSON null, which is a success and not a failure.
app::Result<json::Value> position(base::Connection& connection, std::string_view notebook_id) {
  const std::optional<std::string> data = LUMARO_TRY(optional_row(connection.query_row_kept(kPosition, notebook_id, text)));
  if (!data) return json::Value(nullptr);
  return read_json_value(*data);
}

// The list follows the order of `message_ids` and may be shorter, since messages without a guide
// add nothing. An unreadable attempt or metadata text fails the whole list.
app::Result<json::Value> summaries(base::Connection& connection, std::string_view notebook_id,
                                   const std::vector<std::string>& message_ids) {
  json::Value list = json::Value::array();
  if (message_ids.empty()) return list;
  // One statement finds the guides of the whole page; most messages have none.
  const std::string listed = json::write(json::Value(message_ids));
  base::Statement guides = LUMARO_TRY(connection.prepare_kept(kGuidesOfMessages));
  // The ids are collected in full before the loop runs its own query for each guide.
  const std::vector<std::string> guide_ids =
      LUMARO_TRY(base::collect(LUMARO_TRY(guides.query_map({listed, notebook_id}, text))));
  for (const std::string& guide_id : guide_ids) {
    const std::optional<SummaryRow> row = LUMARO_TRY(optional_row(connection.query_row_kept(
        kSummary, {guide_id, notebook_id}, [](const base::Row& r) -> base::Result<SummaryRow> {
          return SummaryRow{LUMARO_TRY(r.get<std::string>(0)), LUMARO_TRY(r.get<std::string>(1)),
                            LUMARO_TRY(r.get<std::optional<std::string>>(2)), r.values.at(3), r.values.at(4)};
        })));
    // A guide that belongs to another notebook, or has no request, is left out instead of failing
    // the page.
    if (!row) continue;
    const json::Value attempt = LUMARO_TRY(read_json_value(row->attempt));
    const json::Value metadata = row->metadata ? LUMARO_TRY(read_json_value(*row->metadata)) : json::Value(nullptr);
    const json::Value anchor = member_or_null(attempt, "anchor");
    json::Value summary = json::Value::object();
    summary["id"] = guide_id;
    summary["title"] = text_or_null(row->title);
    summary["status"] = row->status;
    summary["checkStatus"] = text_or_null(row->check_status);
    // A missing anchor, a missing revision and a revision that is no text all end as null, so the
    // key holds a text or null.
    const json::Value revision = member_or_null(anchor, "mathRevisionId");
    summary["mathRevisionId"] = revision.is_string() ? revision : json::Value(nullptr);
    summary["diagnostic"] = member_or_null(metadata, "error");
    list.push_back(std::move(summary));
  }
  return list;
}

// A draft with no stored row gets the default context; a stored text that does not read is a
// failure and does not fall back to it.
app::Result<lumaro::guides::QuestionContext> question_context(base::Connection& connection,
                                                              std::string_view notebook_id,
                                                              std::string_view draft_id) {
  const std::optional<std::string> data =
      LUMARO_TRY(optional_row(connection.query_row_kept(kQuestionContext, {notebook_id, draft_id}, text)));
  if (!data) return lumaro::guides::QuestionContext();
  return read_json<lumaro::guides::QuestionContext>(*data);
}

app::Result<std::optional<json::Value>> step_context(base::Connection& connection, std::string_view notebook_id,
                                                     const lumaro::guides::QuestionContext& context) {
  std::optional<json::Value> facts = LUMARO_TRY(foundation::question_context(connection, notebook_id, context));
  // Both answers end here: facts that were found, and none for a context that is not a guide step.
  // Past this line the variant holds a GuideStep, which the std::get below relies on.
  if (facts || !std::holds_alternative<lumaro::guides::QuestionContext::GuideStep>(context)) return facts;
  // A guide step's context comes from its resolved guide.
  const auto& step = std::get<lumaro::guides::QuestionContext::GuideStep>(context);
  // The context is also passed on in its JSON form, which comes back under "questionContext". A
  // missing guide or step is an error here, not an empty answer.
  return guide_step_context(connection, notebook_id, step.guide_id, step.step_id, json::to_value(context));
}

// The rows are added to `out` in the order of kExported, so a failure can leave the earlier keys
// already set.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out) {
  return export_rows(connection, kExported, notebook_id, out);
}

}  // namespace lumaro::store::guides
