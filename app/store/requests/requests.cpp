/*
 * Takes tutor and recognition requests from admission to their ending in the notebook database.
 * The tutor and guide commands work out question, mathematics and context, then share admit_tutor,
 * which stores the request with a question message and an empty pending answer; recognize_source
 * stores a request of its own. An answer grows through append_tutor and is closed by finish, while
 * candidate_prepared completes a recognition with its candidate. Both endings require a request
 * that is still pending. Admission writes through the connection of its Application and opens no
 * transaction, whereas the two endings open their own.
 */
#include "app/store/requests/requests.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/base/connection.hpp"
#include "app/base/text.hpp"
#include "app/digest/digest.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/records/logic/records.hpp"
#include "app/model/editing.hpp"
#include "core/support/utf8.hpp"
#include "app/model/question_context.hpp"
#include "app/model/tutor.hpp"
#include "app/store/frame/apply.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/requests/guide_reads.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::requests {
namespace {

// No notebook appears in the condition: one open answer in any notebook holds back the next tutor
// request, while recognition below is held back per notebook.
constexpr std::string_view kTutorPending =
    "SELECT EXISTS(SELECT 1 FROM requests WHERE kind='tutor' AND status='pending')";
constexpr std::string_view kRecognitionPending =
    "SELECT EXISTS(SELECT 1 FROM requests WHERE notebook_id=?1 AND kind='recognition' AND status='pending')";
// The status is fixed to 'pending', the state both endings look for. source_hash is null for tutor
// requests and set for recognition.
constexpr std::string_view kInsertRequest =
    "INSERT INTO requests(id,notebook_id,kind,source_id,math_id,source_hash,status) VALUES(?1,?2,?3,?4,?5,?6,'pending')";
constexpr std::string_view kInsertContext = "INSERT INTO tutor_contexts VALUES(?1,?2)";
constexpr std::string_view kInsertMessage = "INSERT INTO messages VALUES(?1,?2,?3,?4,?5,?6)";
constexpr std::string_view kInsertMessageContext = "INSERT INTO guide_message_contexts VALUES(?1,?2,?3)";
constexpr std::string_view kMessageMetadata = "SELECT data FROM message_metadata WHERE message_id=?1";
constexpr std::string_view kMessageRequest = "SELECT request_id FROM messages WHERE id=?1 AND notebook_id=?2";
// The answer is kept under the same request_id, so the role has to pick out the question.
constexpr std::string_view kUserQuestion =
    "SELECT json_extract(data,'$.text') FROM messages WHERE request_id=?1 AND json_extract(data,'$.role')='user'";
constexpr std::string_view kStatus = "SELECT status FROM requests WHERE id=?1";
constexpr std::string_view kIds = "SELECT notebook_id,source_id,math_id FROM requests WHERE id=?1";
constexpr std::string_view kKind = "SELECT kind FROM requests WHERE id=?1";
constexpr std::string_view kContext = "SELECT data FROM tutor_contexts WHERE request_id=?1";
// Ordinals grow with the notebook revision, so the highest one among the user's messages belongs
// to the latest question.
constexpr std::string_view kPreviousMath =
    "SELECT math_id FROM messages WHERE notebook_id=?1 AND json_extract(data,'$.role')='user' "
    "ORDER BY ordinal DESC LIMIT 1";
// Finds an earlier reading of the same strokes: a completed request of the same notebook with an
// equal source_hash, and through its source the newest candidate. A null hash, as tutor requests
// have, equals nothing in SQL and so matches nothing.
constexpr std::string_view kCachedLatex =
    "SELECT json_extract(c.data,'$.latex') FROM requests r JOIN requests old ON r.source_hash=old.source_hash "
    "AND r.notebook_id=old.notebook_id AND old.status='complete' JOIN candidates c ON c.source_id=old.source_id "
    "AND c.notebook_id=old.notebook_id WHERE r.id=?1 ORDER BY c.ordinal DESC LIMIT 1";
// A guide attempt carries the id of its request, so the request id alone tells whether it ran a
// guide.
constexpr std::string_view kIsGuide = "SELECT EXISTS(SELECT 1 FROM guide_attempts WHERE id=?1)";
constexpr std::string_view kTutorMessage =
    "SELECT id,data FROM messages WHERE request_id=?1 AND json_extract(data,'$.role')='tutor'";
constexpr std::string_view kWriteMessage = "UPDATE messages SET data=?1 WHERE id=?2";
// A message has one metadata row; writing it again replaces the data instead of failing on the
// conflict.
constexpr std::string_view kWriteMetadata =
    "INSERT INTO message_metadata VALUES(?1,?2) ON CONFLICT(message_id) DO UPDATE SET data=excluded.data";
// The pending condition lets the first ending win: a later one updates zero rows, which finish
// reads as already ended.
constexpr std::string_view kEndRequest = "UPDATE requests SET status=?1,metadata=?2 WHERE id=?3 AND status='pending'";
// Never past the last revision (?2): a request that ends at it is kept all
// the same.
constexpr std::string_view kBumpNotebook =
    "UPDATE notebooks SET revision=CASE WHEN revision<?2 THEN revision+1 ELSE revision END,"
    "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1";
constexpr std::string_view kInsertCandidate = "INSERT INTO candidates VALUES(?1,?2,?3,?4,?5)";
constexpr std::string_view kCandidateStored = "SELECT EXISTS(SELECT 1 FROM candidates WHERE id=?1)";
constexpr std::string_view kCompleteRequest = "UPDATE requests SET status='complete',metadata=?1 WHERE id=?2";
// Sets the revision it is given, without the ceiling kBumpNotebook has, so candidate_prepared
// tests the limit before using it.
constexpr std::string_view kAdvanceNotebook =
    "UPDATE notebooks SET revision=?1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?2";

// The limits themselves still pass: 1000 strokes are accepted, 1001 are refused.
constexpr std::size_t kMaxStrokes = 1000;
constexpr std::size_t kMaxRecognitionSamples = 100000;
// Bytes of the written stroke array, 2 * 1024 * 1024. It is tested apart from the two counts,
// which say nothing about how long each number is written.
constexpr std::size_t kMaxStrokeJson = 2097152;

// The reasons finish keeps as given. It replaces another string by protocol_incomplete, so what it
// stores as a reason stays within this list.
constexpr std::array<std::string_view, 9> kTerminalReasons = {
    "stop",        "length",          "filtered",          "app_stopped",         "network_error",
    "user_canceled", "response_limit", "protocol_incomplete", "provider_interrupted"};
// The statuses finish accepts. "pending" is left out, so an ending cannot put a request back in
// progress.
constexpr std::array<std::string_view, 5> kTerminalStatuses = {"complete", "failed", "canceled", "incomplete",
                                                               "interrupted"};

model::AppError refusal(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }
model::AppError pending() {
  return model::AppError("request_pending", "A response is already in progress. Wait or stop it before requesting another.");
}
model::AppError unavailable() { return refusal("This request is unavailable."); }

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }
// For columns that may be NULL, which then read as none.
base::Result<std::optional<std::string>> optional_text_cell(const base::Row& row) {
  return row.get<std::optional<std::string>>(0);
}
base::Result<std::int64_t> integer_cell(const base::Row& row) { return row.get<std::int64_t>(0); }

// Replaces the decoder's own error by invalid_data, so callers see the same error whatever part of
// the JSON did not fit T.
template <class T>
app::Result<T> decode(const json::Value& value) {
  json::Result<T> record = json::from_value<T>(value);
  if (!record) return std::unexpected(invalid_data());
  return std::move(*record);
}

// Answers null both for an absent key and for a value that is no object, so lookups can be
// chained. A key that holds JSON null gives a real pointer, a difference the revision checks
// depend on. The pointer reaches into `value` and must not outlive it.
const json::Value* member(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// The mathematics a request is about: the selection's revision while the
// notebook keeps its mathematics as one expression, none once it has a document.
std::optional<std::string> selected_math(const Application& app) {
  if (app.before.document_revision_id) return std::nullopt;
  return app.before.math_revision_id;
}

// None becomes JSON null, so a notebook without mathematics can be compared with an explicit null
// in a payload.
json::Value optional_json(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

// The four tutor and guide commands call this before they read or write anything else, so a
// command refused here leaves no rows.
app::Status refuse_pending_tutor(base::Connection& db) {
  if (LUMARO_TRY(db.query_row(kTutorPending, {}, integer_cell)) != 0) return std::unexpected(pending());
  return {};
}

// Counts the characters of the written JSON, keys and quotes included, the same measure
// admit_tutor holds against kMaxContext.
std::size_t context_length(const json::Value& context) { return core::utf8_scalar_count(json::write(context)); }

// The rows of an admitted tutor request: the request, its context and the
// question with its pending answer.
// What a guide adds to its tutor request: the attempt row, whose anchor must
// still match what the notebook holds.
struct GuideAdmission {
  bool start = true;  // start_guide; false: retry_guide
  // The draft version the guide was asked from. A retry takes it over from the earlier guide, and
  // it stays empty when that one had none.
  std::optional<std::string> draft_id;
  // The guide being tried again; empty for a new guide.
  std::optional<std::string> retry_of;
};

// Declared ahead because admit_tutor calls it. It also inserts the attempt row, so the call is a
// part of admission and not just a test.
app::Status check_anchor(Application& app, const json::Value& context, const GuideAdmission& guide,
                         const std::optional<std::string>& math_id, const std::string& request_id,
                         const std::string& question);

// Shared last step of the tutor and guide commands. Rows go in the order request, guide attempt,
// context, then each message before its context, because later rows refer to earlier ones. Some
// refusals come after the first insert and no transaction is opened here, so on an error the
// caller has to roll back.
app::Status admit_tutor(Application& app, std::string_view request_id, const std::string& question,
                        const std::optional<std::string>& math_id, const json::Value& context,
                        const std::optional<std::string>& continuation_of,
                        const std::optional<GuideAdmission>& guide = std::nullopt) {
  base::Connection& db = app.connection;
  // The length is taken from the trimmed text, so a question of blanks counts as 0 and is refused.
  // The message below still stores the question untrimmed.
  const std::string_view trimmed = base::trim_white_space(question);
  const std::size_t length = core::utf8_scalar_count(trimmed);
  if (length == 0 || length > kMaxQuestion) return std::unexpected(refusal("Ask a question between 1 and 6000 characters."));
  const std::string context_text = json::write(context);
  if (core::utf8_scalar_count(context_text) > kMaxContext)
    return std::unexpected(model::AppError("context_limit", "This question needs a smaller mathematical context."));
  const std::string& notebook_id = app.mutation.notebook_id;
  std::string source_id;
  if (guide) {
    // A guide belongs to the source its anchor was captured from, which need not be the notebook's
    // present one.
    const json::Value* anchor = member(context, "guideAnchor");
    const json::Value* named = anchor == nullptr ? nullptr : member(*anchor, "sourceRevisionId");
    if (named == nullptr || !named->is_string()) return std::unexpected(invalid_data());
    // The text itself is not used. The read is here so that an id the lookup cannot find for this
    // notebook stops the admission before a request names it.
    LUMARO_TRY(v3::object_text(db, Table::Sources, notebook_id, named->get_ref<const std::string&>()));
    source_id = named->get<std::string>();
  } else {
    source_id = LUMARO_TRY(v3::source_id(db, notebook_id));
  }
  LUMARO_CHECK(db.execute(kInsertRequest, {std::string(request_id), notebook_id, "tutor", source_id, math_id,
                                           std::nullopt}));
  // Has to follow the request insert: the attempt row it writes references the request by id.
  if (guide) LUMARO_CHECK(check_anchor(app, context, *guide, math_id, std::string(request_id), question));
  LUMARO_CHECK(db.execute(kInsertContext, {std::string(request_id), context_text}));

  std::optional<lumaro::guides::QuestionContext> question_context;
  std::optional<std::string> question_context_text;
  // The question's context is kept twice: decoded inside each message, and as the given JSON in
  // guide_message_contexts. Decoding it here refuses a malformed one before a message is written.
  if (const json::Value* given = member(context, "questionContext")) {
    question_context = LUMARO_TRY(decode<lumaro::guides::QuestionContext>(*given));
    question_context_text = json::write(*given);
  }
  // A question's two messages are numbered from twice its revision, which
  // only a revision up to half the last one leaves a whole number.
  if (app.new_revision < 0 || app.new_revision > (kLastRevision - 1) / 2)
    return std::unexpected(refusal("Notebook revision limit reached."));
  // The first pass writes the question, complete at once. The second writes the empty answer that
  // append_tutor fills and finish closes.
  for (int index = 0; index < 2; ++index) {
    model::TutorMessage message;
    message.id = store::id();
    message.math_revision_id = math_id;
    message.role = index == 0 ? "user" : "tutor";
    message.text = index == 0 ? question : std::string();
    message.status = index == 0 ? "complete" : "pending";
    message.request_id = std::string(request_id);
    message.continuation_of = continuation_of;
    // The guide's id is the request's id. Its presence on a message is what makes continue_tutor
    // refuse to continue it.
    if (guide) message.guide_id = std::string(request_id);
    message.question_context = question_context;
    // Question and answer get neighbouring numbers that no other revision uses: revision 7 gives
    // 14 and 15, revision 8 gives 16 and 17. Were the last revision 9, the check above would allow
    // up to 4, whose messages take 8 and 9.
    const std::int64_t ordinal = app.new_revision * 2 + index;
    LUMARO_CHECK(db.execute(kInsertMessage, {message.id, notebook_id, math_id, std::string(request_id),
                                             json::to_text(message), ordinal}));
    if (question_context_text)
      LUMARO_CHECK(db.execute(kInsertMessageContext, {message.id, notebook_id, *question_context_text}));
  }
  app.changed = true;
  app.request_id = std::string(request_id);
  return {};
}

// raw_response and result are left to their column defaults, an empty text and NULL.
constexpr std::string_view kInsertAttempt = "INSERT INTO guide_attempts(id,notebook_id,data) VALUES(?1,?2,?3)";

// Whether `value` holds `key` with exactly `expected`; an absent member never does.
bool holds(const json::Value& value, std::string_view key, const json::Value& expected) {
  const json::Value* found = member(value, key);
  return found != nullptr && json::equal(*found, expected);
}

// A logic guide is about one saved proof version under its signature: the
// captured proof and signature must be those versions as stored.
app::Status check_logic_anchor(Application& app, const std::string& proof_version_id, const json::Value& snapshot) {
  namespace logic = lumaro::foundation::logic;
  const std::string& notebook_id = app.mutation.notebook_id;
  const logic::Proof proof =
      LUMARO_TRY(v3::object<logic::Proof>(app.connection, Table::LogicProofVersions, notebook_id, proof_version_id));
  // The signature is found through the stored proof and not through the snapshot, so a snapshot
  // cannot pair the proof with another signature.
  const logic::LogicContext signature = LUMARO_TRY(
      v3::object<logic::LogicContext>(app.connection, Table::MathContexts, notebook_id, proof.context_version_id));
  // The stored records are written back to JSON for the comparison. A member missing from the
  // snapshot fails like one that differs.
  if (!holds(snapshot, "proof", proof.to_value()) || !holds(snapshot, "context", signature.to_value()))
    return std::unexpected(refusal("The guide anchor must match the saved argument and signature."));
  return {};
}

// A scalar guide is about one interpreted item version in its own context: the
// captured item and context must be those versions as stored, and a new guide
// must be asked about exactly that item in that context.
app::Status check_scalar_anchor(Application& app, const std::string& item_version_id, const json::Value& snapshot,
                                const json::Value* question_context, bool start) {
  const std::string& notebook_id = app.mutation.notebook_id;
  const lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(app.connection, Table::MathItems, notebook_id, item_version_id));
  // Without a context version there is nothing to hold the captured context against.
  if (!item.context_version_id) return std::unexpected(refusal("An interpreted item is required."));
  const model::AppError changed = refusal("The guide anchor must match saved mathematics.");
  const std::string stored =
      LUMARO_TRY(v3::object_text(app.connection, Table::MathContexts, notebook_id, *item.context_version_id));
  // A context that is not a scalar one (a logic signature) is not what a
  // scalar guide captured.
  const json::Result<lumaro::foundation::Context> context = lumaro::foundation::Context::from_text(stored);
  if (!context || !holds(snapshot, "item", item.to_value()) || !holds(snapshot, "context", context->to_value()))
    return std::unexpected(changed);
  // A retry repeats a guide asked earlier, so the question's own context is compared for a new
  // guide only.
  if (!start) return {};
  const lumaro::guides::QuestionContext expected(
      std::in_place_type<lumaro::guides::QuestionContext::Item>,
      lumaro::guides::QuestionContext::Item{.item_ref = item.reference(), .context_version_id = context->id});
  bool same = false;
  if (question_context != nullptr) {
    // A context that does not decode counts as a different one and gets the same refusal as a
    // missing one.
    const json::Result<lumaro::guides::QuestionContext> asked =
        json::from_value<lumaro::guides::QuestionContext>(*question_context);
    same = asked && *asked == expected;
  }
  if (!same)
    return std::unexpected(refusal("The guide must use this question's item and context."));
  return {};
}

// Tests the shape of the anchor first, so the later code can follow its members without checks,
// then the content by profile. The attempt row is written last, once the anchor has passed.
app::Status check_anchor(Application& app, const json::Value& context, const GuideAdmission& guide,
                         const std::optional<std::string>& math_id, const std::string& request_id,
                         const std::string& question) {
  const json::Value* anchor = member(context, "guideAnchor");
  if (anchor == nullptr || !anchor->is_object()) return std::unexpected(invalid_data());
  const json::Value* profile = member(*anchor, "profile");
  const json::Value* profile_id = profile == nullptr ? nullptr : member(*profile, "id");
  const json::Value* anchored_math = member(*anchor, "mathRevisionId");
  if (profile_id == nullptr || !profile_id->is_string() || anchored_math == nullptr || !anchored_math->is_string() ||
      member(*anchor, "sourceRevisionId") == nullptr || member(*anchor, "snapshot") == nullptr)
    return std::unexpected(invalid_data());
  const std::string& profile_name = profile_id->get_ref<const std::string&>();
  const std::string& anchored_id = anchored_math->get_ref<const std::string&>();
  const json::Value& snapshot = *member(*anchor, "snapshot");
  // What mathRevisionId names depends on the profile: a proof version for logic, an item version
  // for scalar algebra, and a revision of the notebook's mathematics for a polynomial guide, where
  // it must equal the request's own math_id.
  if (profile_name == "logic-classical-v1") {
    LUMARO_CHECK(check_logic_anchor(app, anchored_id, snapshot));
  } else if (profile_name == "scalar-algebra-v1") {
    LUMARO_CHECK(check_scalar_anchor(app, anchored_id, snapshot, member(context, "questionContext"), guide.start));
  } else if (profile_name == "polynomial-guide-v1" && (!math_id || *math_id != anchored_id)) {
    return std::unexpected(refusal("The guide anchor changed before admission."));
  }
  json::Value attempt = json::Value::object();
  attempt["id"] = request_id;
  attempt["notebookId"] = app.mutation.notebook_id;
  attempt["anchor"] = *anchor;
  attempt["question"] = question;
  // This member and retryOf are written as null when empty, so a stored attempt has both keys in
  // either case.
  attempt["questionDraftVersionId"] = optional_json(guide.draft_id);
  attempt["retryOf"] = optional_json(guide.retry_of);
  LUMARO_CHECK(app.connection.execute(kInsertAttempt, {request_id, app.mutation.notebook_id, json::write(attempt)}));
  return {};
}

// A context that is absent or no object becomes an empty object, so members can be set on it. The
// result is a copy: what continue_tutor adds does not reach app.inputs.
json::Value request_context(const Application& app) {
  if (app.inputs.request_context && app.inputs.request_context->is_object()) return *app.inputs.request_context;
  return json::Value::object();
}

}  // namespace

// Walks back from the end one character at a time and returns the tail. For "aé", 3 bytes long, a
// count of 1 moves the start from 3 to 1 and gives "é". A count beyond the length gives the whole
// text, and 0 gives an empty one.
std::string last_scalars(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  std::size_t taken = 0;
  while (start > 0 && taken < count) {
    // start - 1 is the last byte of the character before. Going to that character's first byte
    // keeps the cut from falling inside it.
    start = core::utf8_char_start(text, start - 1);
    ++taken;
  }
  return std::string(text.substr(start));
}

// ---- admission ----------------------------------------------------------------

app::Status ask_tutor(Application& app) {
  base::Connection& db = app.connection;
  const std::string request_id = store::id();
  LUMARO_CHECK(refuse_pending_tutor(db));
  const json::Value& payload = app.mutation.payload;
  const std::string& notebook_id = app.mutation.notebook_id;
  json::Value context = request_context(app);
  std::optional<std::string> math_id = selected_math(app);
  std::string question;

  const json::Value* draft_id = member(payload, "questionDraftVersionId");
  if (draft_id != nullptr && draft_id->is_string()) {
    const std::string& version_id = draft_id->get_ref<const std::string&>();
    const model::QuestionDraftVersion version =
        LUMARO_TRY(v3::object<model::QuestionDraftVersion>(db, Table::QuestionDraftVersions, notebook_id, version_id));
    const lumaro::guides::QuestionContext asked = LUMARO_TRY(guides::question_context(db, notebook_id, version_id));
    // Empty for a question about the notebook as a whole, which is then held against the selected
    // mathematics. Otherwise the step decides which revision the request is about.
    const std::optional<json::Value> step = LUMARO_TRY(guides::step_context(db, notebook_id, asked));
    const json::Value* given_math = member(payload, "mathRevisionId");
    if (!step) {
      // With no mathematics this is null: an explicit null for mathRevisionId passes, while
      // leaving the member out is refused. The context's mathematicalRevisionId may be left out,
      // but when present it has to agree.
      const json::Value expected = optional_json(math_id);
      const json::Value* kept = member(context, "mathematicalRevisionId");
      if (given_math == nullptr || !json::equal(*given_math, expected) || (kept != nullptr && !json::equal(*kept, expected)))
        return std::unexpected(model::AppError("stale_math_revision",
                                               "The mathematical context changed. Send the question with its current context."));
    } else {
      // The step's revision replaces the notebook's selection, and a step that names none makes
      // the request about none. The context must also repeat the draft's question context, because
      // admit_tutor stores the one found there with both messages.
      const json::Value* step_math = member(*step, "mathematicalRevisionId");
      math_id = step_math != nullptr && step_math->is_string() ? std::optional(step_math->get<std::string>()) : std::nullopt;
      const json::Value* kept = member(context, "questionContext");
      if (given_math == nullptr || !json::equal(*given_math, optional_json(math_id)) || kept == nullptr ||
          !json::equal(*kept, json::to_value(asked)))
        return std::unexpected(model::AppError("stale_math_revision", "This question's step context changed."));
    }
    const model::QuestionDraftVersion current = LUMARO_TRY(v3::question(db, notebook_id));
    // When the draft asked is still the current question, an empty one with a default context
    // takes its place. If the notebook has moved on to another draft, that one is left as it is.
    if (current.id == version.id)
      LUMARO_TRY(v3::new_question_with_context(db, notebook_id, "", app.new_revision,
                                               lumaro::guides::QuestionContext{}));
    question = version.text;
  } else {
    // Without a draft the text comes straight from the payload, and math_id stays the notebook's
    // selection.
    question = std::string(LUMARO_TRY(store::text(payload, "question")));
  }
  std::optional<std::string> continuation;
  // An optional messageId links both new messages to an earlier one through continuation_of.
  if (const json::Value* message = member(payload, "messageId"); message != nullptr && message->is_string())
    continuation = message->get<std::string>();
  return admit_tutor(app, request_id, question, math_id, context, continuation);
}

// Sends the same question again together with the tail of the unfinished answer. The continuation
// becomes a message of its own; the incomplete one is not changed.
app::Status continue_tutor(Application& app) {
  base::Connection& db = app.connection;
  const std::string request_id = store::id();
  LUMARO_CHECK(refuse_pending_tutor(db));
  const std::string& notebook_id = app.mutation.notebook_id;
  const std::string message_id(LUMARO_TRY(store::text(app.mutation.payload, "messageId")));
  const model::TutorMessage message =
      LUMARO_TRY(v3::object<model::TutorMessage>(db, Table::Messages, notebook_id, message_id));
  // Tested before the status, so an incomplete guide answer gets the hint to request a new
  // attempt.
  if (message.guide_id)
    return std::unexpected(refusal("Request a new guide attempt instead of continuing a structured response."));
  if (message.role != "tutor" || message.status != "incomplete")
    return std::unexpected(refusal("Only an incomplete answer can be continued."));
  // A message without a metadata row passes. The row matters for one case: after a filtered ending
  // the same question is not sent again.
  const std::optional<std::string> metadata =
      LUMARO_TRY(optional_row(db.query_row(kMessageMetadata, message_id, text_cell)));
  if (metadata) {
    const json::Value read = LUMARO_TRY(read_json_value(*metadata));
    const json::Value* reason = member(read, "terminalReason");
    if (reason != nullptr && reason->is_string() && reason->get_ref<const std::string&>() == "filtered")
      return std::unexpected(refusal("Edit the question before asking again."));
  }
  // The question is found through the request the answer belongs to. admit_tutor stores the
  // question anew under each request, so continuing a continuation finds the same text again.
  const std::string asked_in = LUMARO_TRY(db.query_row(kMessageRequest, {message_id, notebook_id}, text_cell));
  const std::string question = LUMARO_TRY(db.query_row(kUserQuestion, asked_in, text_cell));
  json::Value context = request_context(app);
  context["continuationOf"] = message_id;
  // The end of the text is what the next answer has to join on to, so the limit cuts from the
  // front.
  context["partialText"] = last_scalars(message.text, kPartialText);
  // The mathematics is the notebook's present selection, which can differ from the revision the
  // continued message was about.
  return admit_tutor(app, request_id, question, selected_math(app), context, message_id);
}

// Starts a guide from a saved draft version; unlike ask_tutor it takes no question text from the
// payload. The request context has to carry the guideAnchor, which admit_tutor and check_anchor
// test.
app::Status start_guide(Application& app) {
  base::Connection& db = app.connection;
  const std::string request_id = store::id();
  LUMARO_CHECK(refuse_pending_tutor(db));
  const json::Value& payload = app.mutation.payload;
  const std::string& notebook_id = app.mutation.notebook_id;
  const json::Value context = request_context(app);
  std::optional<std::string> math_id = selected_math(app);

  const json::Value* draft_id = member(payload, "questionDraftVersionId");
  if (draft_id == nullptr || !draft_id->is_string())
    return std::unexpected(refusal("Save the question before requesting a guide."));
  const std::string& version_id = draft_id->get_ref<const std::string&>();
  const model::QuestionDraftVersion version =
      LUMARO_TRY(v3::object<model::QuestionDraftVersion>(db, Table::QuestionDraftVersions, notebook_id, version_id));
  const lumaro::guides::QuestionContext asked = LUMARO_TRY(guides::question_context(db, notebook_id, version_id));
  const json::Value asked_json = json::to_value(asked);
  // A context without a kind gives null here, which equals none of the refused names.
  const json::Value kind = asked_json.is_object() && asked_json.contains("kind") ? asked_json["kind"] : json::Value();
  static constexpr std::string_view kRefused[] = {"sourceReading", "geometryObject", "workingStep", "guideStep"};
  // Refused by kind before step_context looks anything up, so the answer does not depend on
  // whether the thing the question names still exists.
  for (const std::string_view refused : kRefused)
    if (kind == json::Value(std::string(refused)))
      return std::unexpected(refusal("Return this question to current mathematics before requesting a guide."));
  const std::optional<json::Value> step = LUMARO_TRY(guides::step_context(db, notebook_id, asked));
  const json::Value* given_math = member(payload, "mathRevisionId");
  if (!step) {
    const json::Value expected = optional_json(math_id);
    const json::Value* kept = member(context, "mathematicalRevisionId");
    // A null mathematicalRevisionId in the context counts as not given here, whereas ask_tutor
    // compares it like any other value.
    if (given_math == nullptr || !json::equal(*given_math, expected) ||
        (kept != nullptr && !kept->is_null() && !json::equal(*kept, expected)))
      return std::unexpected(model::AppError("stale_math_revision",
                                             "The mathematical context changed. Send the question with its current context."));
  } else {
    const json::Value* step_math = member(*step, "mathematicalRevisionId");
    math_id = step_math != nullptr && step_math->is_string() ? std::optional(step_math->get<std::string>()) : std::nullopt;
    if (given_math == nullptr || !json::equal(*given_math, optional_json(math_id)))
      return std::unexpected(model::AppError("stale_math_revision", "This question's step context changed."));
  }
  const json::Value* anchor = member(context, "guideAnchor");
  const json::Value* profile = anchor == nullptr ? nullptr : member(*anchor, "profile");
  const json::Value* profile_id = profile == nullptr ? nullptr : member(*profile, "id");
  // check_anchor tests the same match again later. Testing it here comes before the draft is
  // replaced, and the refusal tells the user what to do.
  if (profile_id != nullptr && *profile_id == json::Value("polynomial-guide-v1")) {
    const json::Value* anchored = member(*anchor, "mathRevisionId");
    if (!math_id || anchored == nullptr || !json::equal(*anchored, json::Value(*math_id)))
      return std::unexpected(refusal("Accept mathematics before requesting a guide."));
  }
  const model::QuestionDraftVersion current = LUMARO_TRY(v3::question(db, notebook_id));
  // version was read beforehand, so replacing the current draft does not alter the text handed to
  // admit_tutor.
  if (current.id == version.id)
    LUMARO_TRY(v3::new_question_with_context(db, notebook_id, "", app.new_revision, lumaro::guides::QuestionContext{}));
  return admit_tutor(app, request_id, version.text, math_id, context, std::nullopt,
                     GuideAdmission{.start = true, .draft_id = version_id, .retry_of = std::nullopt});
}

// Runs a guide that is no longer pending again as a new request. Question and draft come from the
// stored guide, while the context, anchor included, comes with the command.
app::Status retry_guide(Application& app) {
  base::Connection& db = app.connection;
  const std::string request_id = store::id();
  LUMARO_CHECK(refuse_pending_tutor(db));
  const std::string& notebook_id = app.mutation.notebook_id;
  const std::string guide_id(LUMARO_TRY(store::text(app.mutation.payload, "guideId")));
  const json::Value guide = LUMARO_TRY(guides::read(db, notebook_id, guide_id));
  if (guide["status"] == json::Value("pending")) return std::unexpected(refusal("Stop the active guide before retrying."));
  const json::Value* question = member(guide, "question");
  if (question == nullptr || !question->is_string()) return std::unexpected(invalid_data());
  const json::Value* draft = member(guide, "questionDraftVersionId");
  std::optional<std::string> draft_id;
  if (draft != nullptr && draft->is_string()) draft_id = draft->get<std::string>();
  // The stored anchor serves to find the mathematics only. For a polynomial guide, check_anchor
  // then refuses a request context whose anchor names another revision.
  const json::Value anchor = guide.contains("anchor") ? guide["anchor"] : json::Value();
  std::optional<std::string> math_id;
  const json::Value* anchored = member(anchor, "mathRevisionId");
  const json::Value* profile = member(anchor, "profile");
  // Only a polynomial guide's anchor names a revision of the notebook's
  // mathematics. The others name the item, proof or group version they were
  // captured from, which is no revision: their retry, like their start, is
  // about none.
  const bool revision = profile != nullptr && member(*profile, "id") != nullptr &&
                        *member(*profile, "id") == json::Value("polynomial-guide-v1");
  // A logic guide, anchored at a proof version, thus leaves math_id empty, and the new request's
  // math_id column is NULL.
  if (anchored != nullptr && anchored->is_string() && revision) math_id = anchored->get<std::string>();
  return admit_tutor(app, request_id, question->get<std::string>(), math_id, request_context(app), std::nullopt,
                     GuideAdmission{.start = false, .draft_id = draft_id, .retry_of = guide_id});
}

app::Status set_guide_view(Application& app) {
  base::Connection& db = app.connection;
  const std::string& notebook_id = app.mutation.notebook_id;
  // The position is read before and after the selection, so choosing the position already held is
  // reported as no change.
  const json::Value before = LUMARO_TRY(guides::position(db, notebook_id));
  LUMARO_CHECK(guides::select_position(db, notebook_id, app.mutation.payload));
  const json::Value after = LUMARO_TRY(guides::position(db, notebook_id));
  app.changed = !json::equal(before, after);
  return {};
}

// Admits a recognition of the notebook's active strokes. The strokes are not copied into the
// request: it keeps the id of their source and a hash of their JSON.
app::Status recognize_source(Application& app) {
  base::Connection& db = app.connection;
  const std::string request_id = store::id();
  const std::string& notebook_id = app.mutation.notebook_id;
  if (LUMARO_TRY(db.query_row(kRecognitionPending, notebook_id, integer_cell)) != 0) return std::unexpected(pending());
  const model::SourceRevision source = LUMARO_TRY(v3::source(db, notebook_id));
  const std::vector<std::optional<std::string>> texts =
      LUMARO_TRY(v3::object_texts(db, Table::Strokes, notebook_id, source.active_stroke_ids));
  json::Value strokes = json::Value::array();
  std::size_t samples = 0;
  for (const std::optional<std::string>& text : texts) {
    // An id without a stored stroke is passed over, so the test for an empty drawing comes after
    // the loop and looks at what was found.
    if (!text) continue;
    const model::Stroke stroke = LUMARO_TRY(read_json<model::Stroke>(*text));
    samples += stroke.samples.size();
    strokes.push_back(json::to_value(stroke));
  }
  if (strokes.empty()) return std::unexpected(refusal("Write an expression before interpreting it."));
  // Shared by the two tests below. The counts are tested first, so a drawing with too many strokes
  // or samples is refused before it is written out as JSON.
  const model::AppError too_large("recognition_limit",
                                  "Your writing is saved. Select a smaller expression for recognition.");
  if (strokes.size() > kMaxStrokes || samples > kMaxRecognitionSamples) return std::unexpected(too_large);
  const std::string written = json::write(strokes);
  if (written.size() > kMaxStrokeJson) return std::unexpected(too_large);
  // Recognition holds the context to the tutor's limit but keeps no row of it.
  if (context_length(request_context(app)) > kMaxContext)
    return std::unexpected(model::AppError("context_limit", "This question needs a smaller mathematical context."));
  // The hash is taken from the same text that was measured. Equal strokes in equal order give the
  // equal hash cached_latex joins on; one changed sample gives another.
  LUMARO_CHECK(db.execute(kInsertRequest, {request_id, notebook_id, "recognition", source.id, selected_math(app),
                                           digest::sha256_hex(written)}));
  app.changed = true;
  app.request_id = request_id;
  return {};
}

// ---- reads ---------------------------------------------------------------------

app::Result<std::string> status(base::Connection& db, std::string_view request_id) {
  // An unknown id is told apart from a failed query: the first becomes a refusal, the second keeps
  // its own error.
  std::optional<std::string> found = LUMARO_TRY(optional_row(db.query_row(kStatus, request_id, text_cell)));
  if (!found) return std::unexpected(unavailable());
  return std::move(*found);
}

app::Result<Ids> ids(base::Connection& db, std::string_view request_id) {
  const auto read = [](const base::Row& row) -> base::Result<Ids> {
    Ids ids;
    ids.notebook_id = LUMARO_TRY(row.get<std::string>(0));
    // Source and mathematics may be NULL, so a caller has to test them; candidate_prepared refuses
    // a request without a source.
    ids.source_id = LUMARO_TRY(row.get<std::optional<std::string>>(1));
    ids.math_id = LUMARO_TRY(row.get<std::optional<std::string>>(2));
    return ids;
  };
  std::optional<Ids> found = LUMARO_TRY(optional_row(db.query_row(kIds, request_id, read)));
  if (!found) return std::unexpected(unavailable());
  return std::move(*found);
}

app::Result<json::Value> context(base::Connection& db, std::string_view request_id) {
  const std::optional<std::string> found = LUMARO_TRY(optional_row(db.query_row(kContext, request_id, text_cell)));
  // Recognition requests have no context row, so a missing one answers JSON null and not an error.
  if (!found) return json::Value(nullptr);
  return read_json_value(*found);
}

app::Result<std::string> question(base::Connection& db, std::string_view request_id) {
  // A missing question is an error here, since admit_tutor stores one with each tutor request.
  base::Result<std::string> found = db.query_row(kUserQuestion, request_id, text_cell);
  if (!found) return std::unexpected(model::AppError(std::move(found).error()));
  return std::move(*found);
}

app::Result<std::optional<std::string>> previous_question_math(base::Connection& db, std::string_view notebook_id) {
  // The outer optional says whether there is a question, the inner one whether it had mathematics.
  // Both empty cases come back as none, so the caller cannot tell a first question from one about
  // no mathematics.
  const std::optional<std::optional<std::string>> found =
      LUMARO_TRY(optional_row(db.query_row(kPreviousMath, notebook_id, optional_text_cell)));
  if (!found) return std::optional<std::string>();
  return *found;
}

app::Result<std::optional<std::string>> cached_latex(base::Connection& db, std::string_view request_id) {
  // No matching request and a candidate without latex both come back as none.
  const std::optional<std::optional<std::string>> found =
      LUMARO_TRY(optional_row(db.query_row(kCachedLatex, request_id, optional_text_cell)));
  if (!found) return std::optional<std::string>();
  return *found;
}

app::Result<bool> is_guide(base::Connection& db, std::string_view request_id) {
  // EXISTS gives a row with 0 for an id it does not find, so an unknown request answers false and
  // not an error.
  return LUMARO_TRY(db.query_row(kIsGuide, request_id, integer_cell)) != 0;
}

// ---- streaming and endings ----------------------------------------------------

app::Result<bool> append_tutor(base::Connection& db, std::string_view request_id, std::string_view piece) {
  const auto read = [](const base::Row& row) -> base::Result<std::pair<std::string, std::string>> {
    return std::pair(LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)));
  };
  // A request without a tutor message is an error here; finish accepts one, because recognition
  // requests end there too.
  base::Result<std::pair<std::string, std::string>> row = db.query_row(kTutorMessage, request_id, read);
  if (!row) return std::unexpected(model::AppError(std::move(row).error()));
  model::TutorMessage message = LUMARO_TRY(read_json<model::TutorMessage>(row->second));
  if (message.status != "pending" && message.status != "streaming") return false;
  // Measured in bytes, and a piece is taken whole or not at all. With a limit of 10 and 8 bytes
  // stored, a piece of 2 fits and a piece of 3 is refused, leaving the stored text as it was.
  if (message.text.size() + piece.size() > kMaxTutorText)
    return std::unexpected(model::AppError("response_limit", "The tutor response is too long."));
  message.text.append(piece);
  // The first piece moves the message from pending to streaming. The request row stays pending
  // until its ending.
  message.status = "streaming";
  LUMARO_CHECK(db.execute(kWriteMessage, {json::to_text(message), row->first}));
  return true;
}

// Ends a request of either kind together with its answer, if it has one. True means this call
// ended it, false that it had ended before.
app::Result<bool> finish(Store& store, std::string_view request_id, std::string_view status_text,
                         json::Value metadata) {
  base::Connection& db = store.connection();
  if (std::find(kTerminalStatuses.begin(), kTerminalStatuses.end(), status_text) == kTerminalStatuses.end())
    return std::unexpected(refusal("Choose a terminal request status."));
  // Metadata of another type becomes an empty object, so the lookups below work and the request
  // row stores an object.
  if (!metadata.is_object()) metadata = json::Value::object();
  if (const auto reason = metadata.find("terminalReason"); reason != metadata.end() && reason->is_string()) {
    const std::string& given = reason->get_ref<const std::string&>();
    // Replaced inside the metadata itself, so the request row and the message below get the same
    // reason.
    if (std::find(kTerminalReasons.begin(), kTerminalReasons.end(), given) == kTerminalReasons.end())
      *reason = "protocol_incomplete";
  }
  // An early way out. kEndRequest tests for pending again inside the transaction, which catches an
  // ending that arrives between the two.
  if (LUMARO_TRY(status(db, request_id)) != "pending") return false;
  const Ids owner = LUMARO_TRY(ids(db, request_id));

  base::Transaction transaction = LUMARO_TRY(db.transaction());
  std::string ending(status_text);
  const auto read = [](const base::Row& row) -> base::Result<std::pair<std::string, std::string>> {
    return std::pair(LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)));
  };
  // A recognition request has no tutor message and skips the block below; its row is still ended.
  const std::optional<std::pair<std::string, std::string>> row =
      LUMARO_TRY(optional_row(db.query_row(kTutorMessage, request_id, read)));
  if (row) {
    model::TutorMessage message = LUMARO_TRY(read_json<model::TutorMessage>(row->second));
    // An answer that is already closed keeps its status and reason, and only the request is ended.
    if (message.status == "pending" || message.status == "streaming") {
      // A failure after some visible text is kept as incomplete, the status continue_tutor
      // accepts. With "x = 2" received, failed becomes incomplete; with nothing or blanks it stays
      // failed.
      if (ending == "failed" && !base::trim_white_space(message.text).empty()) ending = "incomplete";
      message.status = ending;
      // A given reason wins over the default for the status. failed and incomplete share
      // network_error, so the change above makes no difference to it. A default goes to the
      // message and its metadata row, not into the request's metadata.
      const auto reason = metadata.find("terminalReason");
      if (reason != metadata.end() && reason->is_string()) {
        message.terminal_reason = reason->get<std::string>();
      } else if (status_text == "canceled") {
        message.terminal_reason = "user_canceled";
      } else if (status_text == "complete") {
        message.terminal_reason = "stop";
      } else if (status_text == "interrupted") {
        message.terminal_reason = "app_stopped";
      } else {
        message.terminal_reason = "network_error";
      }
      // {terminalReason, transport}, the transport as its record writes it.
      std::string kept = "{\"terminalReason\":";
      kept += json::write(optional_json(message.terminal_reason));
      kept += ",\"transport\":";
      // Stays null unless the metadata has an error object with a transport member.
      std::string transport = "null";
      if (const auto error = metadata.find("error"); error != metadata.end() && error->is_object()) {
        if (const auto given = error->find("transport"); given != error->end())
          transport = json::to_text(LUMARO_TRY(decode<model::TransportDetails>(*given)));
      }
      kept += transport;
      kept += "}";
      LUMARO_CHECK(db.execute(kWriteMetadata, {row->first, kept}));
      LUMARO_CHECK(db.execute(kWriteMessage, {json::to_text(message), row->first}));
    }
  }
  // Takes `ending` and not status_text, so the request agrees with a message that was turned from
  // failed to incomplete.
  const std::size_t ended = LUMARO_TRY(db.execute(kEndRequest, {ending, json::write(metadata), request_id}));
  if (ended == 0) return false;  // the transaction rolls back when dropped
  LUMARO_CHECK(db.execute(kBumpNotebook, {owner.notebook_id, kLastRevision}));
  // The callback tells from the stored status whether this ending is in the database. It reads
  // through the connection it is handed, not through db.
  LUMARO_CHECK(store.commit_settled(transaction, [&](base::Connection& reopened) -> app::Result<bool> {
    return LUMARO_TRY(reopened.query_row(kStatus, request_id, text_cell)) == ending;
  }));
  return true;
}

// Completes a recognition by storing its candidate and ending the request in one transaction. An
// `error` is kept with the candidate and does not fail the request, which ends as complete either
// way.
app::Result<model::Candidate> candidate_prepared(Store& store, std::string_view request_id,
                                                 std::string_view latex, json::Value metadata,
                                                 const std::optional<std::string>& error, bool reviewed) {
  base::Connection& db = store.connection();
  // A tutor request has to end through finish, which also closes its message, so the kind is
  // tested first.
  base::Result<std::string> kind = db.query_row(kKind, request_id, text_cell);
  if (!kind) return std::unexpected(model::AppError(std::move(kind).error()));
  if (*kind != "recognition") return std::unexpected(refusal("Only recognition produces an interpretation."));
  const Ids owner = LUMARO_TRY(ids(db, request_id));
  // After an earlier ending, such as a cancel, the late result is refused and no candidate is
  // stored.
  if (LUMARO_TRY(status(db, request_id)) != "pending")
    return std::unexpected(model::AppError("canceled", "The recognition request is no longer active."));
  if (!owner.source_id) return std::unexpected(refusal("Recognition has no source revision."));
  // Read for two things: the source the notebook has now, and the revision the candidate's number
  // is counted from.
  const v3::MathContext context = LUMARO_TRY(v3::math_context(db, owner.notebook_id, std::nullopt));

  model::Candidate candidate;
  candidate.id = store::id();
  candidate.source_revision_id = *owner.source_id;
  candidate.latex = std::string(latex);
  candidate.error = error;
  // The order decides. A source replaced since the request makes the candidate stale whatever the
  // review found, and without a review even an error leaves it unreviewed. With the same source, a
  // review and an error it is invalid.
  if (context.source.id != *owner.source_id)
    candidate.status = "stale";
  else if (!reviewed)
    candidate.status = "unreviewed";
  else
    candidate.status = error ? "invalid" : "valid";

  base::Transaction transaction = LUMARO_TRY(db.transaction());
  const std::int64_t revision = static_cast<std::int64_t>(context.notebook.revision);
  // finish still ends a request at the last revision, but a candidate needs a new number and is
  // refused there.
  if (revision < 0 || revision >= kLastRevision)
    return std::unexpected(refusal("Notebook revision limit reached."));
  // One number serves as the candidate's ordinal and the notebook's new revision: from revision 41
  // both become 42.
  const std::int64_t next = revision + 1;
  LUMARO_CHECK(db.execute(kInsertCandidate, {candidate.id, owner.notebook_id, *owner.source_id,
                                             json::to_text(candidate), next}));
  LUMARO_CHECK(db.execute(kCompleteRequest, {json::write(metadata), request_id}));
  LUMARO_CHECK(db.execute(kAdvanceNotebook, {next, owner.notebook_id}));
  // The candidate's id was made in this call, so finding it stored shows that this very
  // transaction went through.
  LUMARO_CHECK(store.commit_settled(transaction, [&](base::Connection& reopened) -> app::Result<bool> {
    return LUMARO_TRY(
        reopened.query_row(kCandidateStored, candidate.id, [](const base::Row& row) { return row.get<bool>(0); }));
  }));
  return candidate;
}

}  // namespace lumaro::store::requests
