/*
 * Carries a guide request from its streamed answer to its end and reads the result back. The
 * guide_attempts row and the requests row share one id: append and finish take that id alone and
 * write only while the status is "pending". The other functions go through read, which folds both
 * rows into one JSON object for a given notebook. guide_step_context picks a step and its cases
 * out of that object, and select_position runs it first, so a position is stored only for a step
 * the guide has.
 */
#include "app/store/requests/guide_attempts.hpp"

#include <string>
#include <utility>

#include "app/base/connection.hpp"
#include "app/model/tutor.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::guides {
namespace {

// The inner join gives no row for an attempt without a request, so read answers that case as a
// missing guide too. The cells are read by index, so the column order here must stay that of
// GuideRow.
constexpr std::string_view kGuide =
    "SELECT g.data,g.raw_response,g.result,r.status,r.metadata FROM guide_attempts g JOIN requests r ON r.id=g.id "
    "WHERE g.id=?1 AND g.notebook_id=?2";
constexpr std::string_view kStatus = "SELECT status FROM requests WHERE id=?1";
constexpr std::string_view kOwner = "SELECT notebook_id FROM requests WHERE id=?1";
constexpr std::string_view kWriteRaw = "UPDATE guide_attempts SET raw_response=?1 WHERE id=?2";
constexpr std::string_view kWriteResult = "UPDATE guide_attempts SET raw_response=?1,result=?2 WHERE id=?3";
// The role filter keeps finish from rewriting a message of another role that was stored under the
// same request.
constexpr std::string_view kTutorMessage =
    "SELECT id,data FROM messages WHERE request_id=?1 AND json_extract(data,'$.role')='tutor'";
constexpr std::string_view kWriteMessage = "UPDATE messages SET data=?1 WHERE id=?2";
constexpr std::string_view kWriteMetadata =
    "INSERT INTO message_metadata VALUES(?1,?2) ON CONFLICT(message_id) DO UPDATE SET data=excluded.data";
// The status is checked again here: the request ends once, whoever writes first.
constexpr std::string_view kEndRequest = "UPDATE requests SET status=?1,metadata=?2 WHERE id=?3 AND status='pending'";
// Never past the last revision (?2): a request that ends at it is kept all
// the same.
constexpr std::string_view kBumpNotebook =
    "UPDATE notebooks SET revision=CASE WHEN revision<?2 THEN revision+1 ELSE revision END,"
    "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1";
// A notebook has one position: selecting another step replaces the stored row.
constexpr std::string_view kWritePosition =
    "INSERT INTO guide_positions VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";

// The optional members are the columns where NULL is a normal state: no resolved guide, and no
// metadata written.
struct GuideRow {
  std::string data;
  std::string raw_response;
  std::optional<std::string> result;
  std::string status;
  std::optional<std::string> metadata;
};

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

// The pointer leads into `value`, so `value` must outlive it. A key that holds JSON null still
// gives a pointer; nullptr means no such key, or a value that is no object.
const json::Value* field(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// Answers a copy, which lets calls be nested over temporaries to walk a path: a missing link gives
// null, and looking inside null gives null again.
json::Value field_or_null(const json::Value& value, std::string_view key) {
  const json::Value* found = field(value, key);
  return found == nullptr ? json::Value(nullptr) : *found;
}

model::AppError unavailable() { return model::AppError("invalid_request", "This request is unavailable."); }

}  // namespace

// Lays the row's columns over the stored attempt object, so a key of the same name inside the
// stored data is replaced and the columns decide.
app::Result<json::Value> read(base::Connection& connection, std::string_view notebook_id, std::string_view guide_id) {
  const std::optional<GuideRow> row = LUMARO_TRY(optional_row(connection.query_row(
      kGuide, {std::string(guide_id), std::string(notebook_id)}, [](const base::Row& r) -> base::Result<GuideRow> {
        return GuideRow{LUMARO_TRY(r.get<std::string>(0)), LUMARO_TRY(r.get<std::string>(1)),
                        LUMARO_TRY(r.get<std::optional<std::string>>(2)), LUMARO_TRY(r.get<std::string>(3)),
                        LUMARO_TRY(r.get<std::optional<std::string>>(4))};
      })));
  if (!row) return std::unexpected(model::AppError("not_found", "This guide does not belong to the notebook."));
  json::Value attempt = LUMARO_TRY(read_json_value(row->data));
  // read_json_value accepts any JSON value, but the keys set below need an object.
  if (!attempt.is_object()) return std::unexpected(invalid_data());
  const json::Value metadata = row->metadata ? LUMARO_TRY(read_json_value(*row->metadata)) : json::Value(nullptr);
  attempt["rawResponse"] = row->raw_response;
  // The key is set even when there is no resolved guide, so callers can index "result" on the
  // const object without testing for it.
  attempt["result"] = row->result ? LUMARO_TRY(read_json_value(*row->result)) : json::Value(nullptr);
  attempt["status"] = row->status;
  // An interrupted request gets a fixed reason, whatever its metadata says.
  if (row->status == "interrupted") {
    attempt["terminalReason"] = "app_stopped";
  } else {
    attempt["terminalReason"] = field_or_null(metadata, "terminalReason");
  }
  attempt["diagnostic"] = field_or_null(metadata, "error");
  return attempt;
}

// The size is tested before the status, so an overlong answer is refused even for a request that
// has ended. The count is of characters, not bytes: 64,000 two-byte letters pass, one more
// character does not.
app::Status append(base::Connection& connection, std::string_view request_id, std::string_view raw_response) {
  if (core::utf8_scalar_count(raw_response) > kMaxGuideResponse)
    return std::unexpected(model::AppError("response_limit", "The guide response exceeds its size limit."));
  const std::optional<std::string> status =
      LUMARO_TRY(optional_row(connection.query_row_kept(kStatus, std::string(request_id), text_cell)));
  if (!status) return std::unexpected(unavailable());
  // A piece arriving after the end is a success without a write, so it cannot replace the answer
  // that finish stored.
  if (*status != "pending") return {};
  LUMARO_CHECK(connection.execute(kWriteRaw, {std::string(raw_response), std::string(request_id)}));
  return {};
}

// All writes share one transaction, and each early return after it opens drops it, which undoes
// the writes made so far. The status update comes after the message and its metadata, and its row
// count decides whether they stay.
app::Result<bool> finish(Store& store, std::string_view request_id, std::string_view raw_response,
                         const std::optional<json::Value>& resolved, std::string_view status,
                         const json::Value& metadata) {
  base::Connection& connection = store.connection();
  const std::string id(request_id);
  const std::optional<std::string> current = LUMARO_TRY(optional_row(connection.query_row(kStatus, id, text_cell)));
  if (!current) return std::unexpected(unavailable());
  // Spares an ended request the transaction; the guarded update further down is the test that
  // decides.
  if (*current != "pending") return false;
  const std::string notebook_id = LUMARO_TRY(connection.query_row(kOwner, id, text_cell));

  base::Transaction transaction = LUMARO_TRY(connection.transaction());
  // No resolved guide is stored as SQL NULL, while a resolved JSON null would be stored as the
  // text "null"; read answers JSON null for both.
  const std::optional<std::string> result_text =
      resolved ? std::optional<std::string>(json::write(*resolved)) : std::nullopt;
  LUMARO_CHECK(connection.execute(kWriteResult, {std::string(raw_response), result_text, id}));

  const auto read_message = [](const base::Row& row) -> base::Result<std::pair<std::string, std::string>> {
    return std::pair(LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)));
  };
  const std::optional<std::pair<std::string, std::string>> message_row =
      LUMARO_TRY(optional_row(connection.query_row(kTutorMessage, id, read_message)));
  if (!message_row) return std::unexpected(model::AppError("storage_error", "The guide's tutor message is missing."));
  model::TutorMessage message = LUMARO_TRY(read_json<model::TutorMessage>(message_row->second));
  // The message shows the guide's title when that is a text. Without one, the status "complete"
  // gives "The guide could not be prepared." and another status, such as "interrupted", gives
  // "Guide request ended."
  const json::Value* title = resolved ? field(*resolved, "title") : nullptr;
  if (title != nullptr && title->is_string()) {
    message.text = title->get<std::string>();
  } else {
    message.text = status == "complete" ? "The guide could not be prepared." : "Guide request ended.";
  }
  message.status = std::string(status);
  const json::Value* reason = field(metadata, "terminalReason");
  if (reason != nullptr && reason->is_string()) {
    message.terminal_reason = reason->get<std::string>();
  } else {
    // Clears a reason the stored message may already carry, so it agrees with the metadata written
    // below.
    message.terminal_reason.reset();
  }
  // Metadata that is no object is stored as {}, in which read then finds neither a reason nor an
  // error. The same text goes to the message metadata and to the request.
  const std::string metadata_text = json::write(metadata.is_object() ? metadata : json::Value::object());
  LUMARO_CHECK(connection.execute(kWriteMessage, {json::to_text(message), message_row->first}));
  LUMARO_CHECK(connection.execute(kWriteMetadata, {message_row->first, metadata_text}));
  const std::size_t ended = LUMARO_TRY(connection.execute(kEndRequest, {std::string(status), metadata_text, id}));
  if (ended == 0) return false;  // rolled back when the transaction is dropped
  LUMARO_CHECK(connection.execute(kBumpNotebook, {notebook_id, kLastRevision}));
  // The status was changed in the same transaction as the answer, the message and the revision, so
  // comparing this one column in the reopened store tells whether all of them were kept.
  LUMARO_CHECK(store.commit_settled(transaction, [&](base::Connection& reopened) -> app::Result<bool> {
    return LUMARO_TRY(reopened.query_row(kStatus, id, text_cell)) == status;
  }));
  return true;
}

// `steps`, `cases` and `step` point into `guide`, which therefore has to live until the context is
// built; what goes into the context is copied.
app::Result<json::Value> guide_step_context(base::Connection& connection, std::string_view notebook_id,
                                            std::string_view guide_id, std::string_view step_id,
                                            const json::Value& question_context) {
  const json::Value guide = LUMARO_TRY(read(connection, notebook_id, guide_id));
  const json::Value& result = guide["result"];
  const json::Value* steps = field(result, "steps");
  const json::Value* cases = field(result, "cases");
  // An unfinished guide arrives here with a null result, where both lookups give nullptr.
  if (steps == nullptr || !steps->is_array() || cases == nullptr || !cases->is_array())
    return std::unexpected(model::AppError("guide_unavailable", "This guide has no prepared steps."));
  const json::Value* step = nullptr;
  // The loop runs to the end, so of several steps with the same id the last is taken. A step
  // without an id compares as null and matches no text.
  for (const json::Value& candidate : *steps)
    if (json::equal(field_or_null(candidate, "id"), json::Value(std::string(step_id)))) step = &candidate;
  if (step == nullptr) return std::unexpected(model::AppError("not_found", "This step does not belong to the guide."));
  const json::Value case_ids = field_or_null(field_or_null(*step, "operation"), "caseIds");
  json::Value chosen = json::Value::array();
  // Walking the guide's cases rather than the step's list keeps the guide's order and adds a case
  // once even if it is named twice: cases a, b, c with caseIds [c, a, c] give a, c. Unknown ids
  // are passed over.
  for (const json::Value& guide_case : *cases) {
    const json::Value id = field_or_null(guide_case, "id");
    bool named = false;
    if (case_ids.is_array())
      for (const json::Value& wanted : case_ids) named = named || json::equal(wanted, id);
    if (named) chosen.push_back(guide_case);
  }
  const json::Value anchor = field_or_null(guide, "anchor");
  const json::Value profile_id = field_or_null(field_or_null(anchor, "profile"), "id");
  json::Value context = json::Value::object();
  context["cases"] = std::move(chosen);
  context["guideTitle"] = field_or_null(result, "title");
  // Only this profile hands on the anchor's revision; for another one the key is present but null.
  context["mathematicalRevisionId"] =
      profile_id == json::Value("polynomial-guide-v1") ? field_or_null(anchor, "mathRevisionId") : json::Value(nullptr);
  context["profile"] = field_or_null(result, "profile");
  context["questionContext"] = question_context;
  context["sourceOrigin"] = field_or_null(anchor, "sourceOrigin");
  context["step"] = *step;
  return context;
}

app::Status select_position(base::Connection& connection, std::string_view notebook_id, const json::Value& payload) {
  const std::string guide_id(LUMARO_TRY(store::text(payload, "guideId")));
  const std::string step_id(LUMARO_TRY(store::text(payload, "stepId")));
  json::Value asked = json::Value::object();
  asked["kind"] = "guideStep";
  asked["guideId"] = guide_id;
  asked["stepId"] = step_id;
  // Called for its checks alone: a missing guide, an unprepared one or an unknown step ends the
  // function here, and the context is dropped.
  LUMARO_TRY(guide_step_context(connection, notebook_id, guide_id, step_id, asked));
  const json::Value* open = field(payload, "open");
  // There is no default: a missing "open", or a value such as 1 or "true", is refused before
  // anything is written.
  if (open == nullptr || !open->is_boolean())
    return std::unexpected(model::AppError("invalid_request", "Choose whether the guide is open."));
  json::Value position = json::Value::object();
  position["guideId"] = guide_id;
  position["open"] = *open;
  position["stepId"] = step_id;
  LUMARO_CHECK(connection.execute(kWritePosition, {std::string(notebook_id), json::write(position)}));
  return {};
}

// Three revisions must agree: the current one, the expected one and the guide's anchor. With
// current m2, expected m2 and anchor m1 the guide is stale; so it is when the notebook has no
// current revision or the anchor names none.
app::Status check_apply(base::Connection& connection, std::string_view notebook_id, const json::Value& payload,
                        const std::optional<std::string>& current_math_id) {
  const std::string guide_id(LUMARO_TRY(store::text(payload, "guideId")));
  const json::Value guide = LUMARO_TRY(read(connection, notebook_id, guide_id));
  const std::string expected(LUMARO_TRY(store::text(payload, "expectedMathRevisionId")));
  const json::Value anchored = field_or_null(field_or_null(guide, "anchor"), "mathRevisionId");
  if (!current_math_id || *current_math_id != expected || !anchored.is_string() ||
      anchored.get_ref<const std::string&>() != expected)
    return std::unexpected(model::AppError(
        "stale_guide",
        "This guide belongs to earlier mathematics. Return to the notebook to request a guide for the current state."));
  return {};
}

}  // namespace lumaro::store::guides
