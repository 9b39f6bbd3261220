/*
 * Creates the tables of schema version 3 and fills them for notebooks and math revisions that were
 * stored before it. In migrate the script opens the transaction and fill does the rest, up to the
 * version number and the commit; a failure on the way is answered after a rollback. The rows of a
 * single notebook come from initialize, which fill calls for each stored notebook and which can
 * also run inside a caller's transaction. Both look for what is already there before writing, so a
 * repeated run adds only what is missing.
 */
#include "app/store/frame/v3.hpp"

#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/editing.hpp"
#include "app/model/math.hpp"
#include "app/model/origin.hpp"
#include "app/store/ids.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::v3 {
namespace {

constexpr std::uint32_t kVersion = 3;

// Opens the transaction that the rest of the step runs in and commits.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS draft_versions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "parent_id TEXT,data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS current_drafts(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
    "draft_id TEXT NOT NULL REFERENCES draft_versions(id));"
    "CREATE TABLE IF NOT EXISTS question_draft_versions(id TEXT PRIMARY KEY,"
    "notebook_id TEXT NOT NULL REFERENCES notebooks(id),parent_id TEXT,data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS current_questions(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
    "draft_id TEXT NOT NULL REFERENCES question_draft_versions(id));"
    "CREATE TABLE IF NOT EXISTS math_input_origins(math_id TEXT PRIMARY KEY REFERENCES mathematics(id),"
    "notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS notebook_actions(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "parent_id TEXT,data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS editing_heads(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),head_id TEXT,"
    "redo TEXT NOT NULL DEFAULT '[]');"
    "CREATE TABLE IF NOT EXISTS math_results(math_id TEXT PRIMARY KEY REFERENCES mathematics(id),"
    "result_json TEXT NOT NULL,evaluation_json TEXT);"
    "CREATE TABLE IF NOT EXISTS paper_extents(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),"
    "width REAL NOT NULL,height REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS tutor_contexts(request_id TEXT PRIMARY KEY REFERENCES requests(id),"
    "data TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS message_metadata(message_id TEXT PRIMARY KEY REFERENCES messages(id),"
    "data TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS draft_versions_book ON draft_versions(notebook_id,ordinal);"
    "CREATE INDEX IF NOT EXISTS question_versions_book ON question_draft_versions(notebook_id,ordinal);"
    "CREATE INDEX IF NOT EXISTS actions_book ON notebook_actions(notebook_id,ordinal);";

constexpr std::string_view kNotebooks = "SELECT id FROM notebooks";
// The left join keeps a revision without a matching origin and fills the origin's columns with
// NULL, so the condition selects exactly the revisions still to be done.
constexpr std::string_view kWithoutOrigin =
    "SELECT m.id,m.notebook_id,m.data FROM mathematics m LEFT JOIN math_input_origins o ON o.math_id=m.id "
    "WHERE o.math_id IS NULL";
// Both the candidate and its source must belong to the notebook given; a link that crosses
// notebooks yields no row and counts as no trace.
constexpr std::string_view kCandidateSource =
    "SELECT c.source_id FROM candidates c JOIN sources s ON s.id=c.source_id AND s.notebook_id=c.notebook_id "
    "WHERE c.id=?1 AND c.notebook_id=?2";
// This and the version and head inserts below name no columns, so their values must follow the
// column order of the tables in kScript. A column added there makes them fail until they are
// changed too.
constexpr std::string_view kInsertOrigin = "INSERT INTO math_input_origins VALUES(?1,?2,?3)";

constexpr std::string_view kHasDraft = "SELECT EXISTS(SELECT 1 FROM current_drafts WHERE notebook_id=?1)";
constexpr std::string_view kOldDraft = "SELECT expression FROM drafts WHERE notebook_id=?1";
// The first version has no parent and the ordinal 0; the question draft below starts the same way.
constexpr std::string_view kInsertDraft = "INSERT INTO draft_versions VALUES(?1,?2,NULL,?3,0)";
constexpr std::string_view kInsertCurrentDraft = "INSERT INTO current_drafts VALUES(?1,?2)";
constexpr std::string_view kHasQuestion = "SELECT EXISTS(SELECT 1 FROM current_questions WHERE notebook_id=?1)";
constexpr std::string_view kInsertQuestion = "INSERT INTO question_draft_versions VALUES(?1,?2,NULL,?3,0)";
constexpr std::string_view kInsertCurrentQuestion = "INSERT INTO current_questions VALUES(?1,?2)";
// Only the notebook is given: head_id stays NULL and redo takes its default '[]', an editing head
// with nothing to redo. An existing head is ignored by the insert and keeps its history.
constexpr std::string_view kInsertHead = "INSERT OR IGNORE INTO editing_heads(notebook_id) VALUES(?1)";

// The paper holds every stroke of the notebook and is never smaller than the
// default sheet. json_extract stops the whole statement at a stroke whose text
// is not JSON, so such strokes are left out, by a statement of their own, when
// the notebook has any.
constexpr std::string_view kInsertExtent =
    "INSERT OR IGNORE INTO paper_extents SELECT ?1,"
    "CASE WHEN w>300.0 THEN w ELSE 300.0 END,CASE WHEN h>280.0 THEN h ELSE 280.0 END "
    "FROM (SELECT COALESCE(MAX(CAST(json_extract(data,'$.surface.width') AS DOUBLE PRECISION)),0) AS w,"
    "COALESCE(MAX(CAST(json_extract(data,'$.surface.height') AS DOUBLE PRECISION)),0) AS h "
    "FROM strokes WHERE notebook_id=?1) m";
constexpr std::string_view kHasUnreadableStroke =
    "SELECT EXISTS(SELECT 1 FROM strokes WHERE notebook_id=?1 AND NOT json_valid(data))";
// Differs from kInsertExtent only in the json_valid condition; the minimum size and the measuring
// must stay the same in both.
constexpr std::string_view kInsertExtentOfReadable =
    "INSERT OR IGNORE INTO paper_extents SELECT ?1,"
    "CASE WHEN w>300.0 THEN w ELSE 300.0 END,CASE WHEN h>280.0 THEN h ELSE 280.0 END "
    "FROM (SELECT COALESCE(MAX(CAST(json_extract(data,'$.surface.width') AS DOUBLE PRECISION)),0) AS w,"
    "COALESCE(MAX(CAST(json_extract(data,'$.surface.height') AS DOUBLE PRECISION)),0) AS h "
    "FROM strokes WHERE notebook_id=?1 AND json_valid(data)) m";

base::Result<bool> truth(const base::Row& row) { return row.get<bool>(0); }
base::Result<std::string> text(const base::Row& row) { return row.get<std::string>(0); }
// Reading as an optional keeps a NULL cell apart from a failure; with text a NULL would not come
// back as an ordinary value.
base::Result<std::optional<std::string>> optional_text(const base::Row& row) {
  return row.get<std::optional<std::string>>(0);
}

// The outcome is dropped on purpose: SQLite refuses a ROLLBACK when no transaction is open, and
// the caller already holds the failure that matters.
void roll_back(base::Connection& connection) { (void)connection.execute_batch("ROLLBACK;"); }

// The pre-version-3 draft text of a notebook; none, NULL or a cell that does
// not read as text (a stray blob) all start the notebook with an empty draft.
app::Result<std::string> old_draft_text(base::Connection& connection, std::string_view notebook_id) {
  auto found = connection.query_row(kOldDraft, base::Params(notebook_id), optional_text);
  if (found) return std::move(*found).value_or(std::string());
  const auto& kind = found.error().kind;
  // Only a missing row and an unreadable cell become an empty draft. Other failures, such as a
  // disk error, are answered, because taking them for an empty draft would lose text that is still
  // stored.
  if (std::holds_alternative<base::Error::NoRows>(kind) || std::holds_alternative<base::Error::Read>(kind))
    return std::string();
  return std::unexpected(model::AppError(std::move(found).error()));
}

// Width and height are measured separately: strokes on surfaces of 250 by 400 and 320 by 200 give
// a paper of 320 by 400. Without strokes the maxima are NULL, become 0 and end at 300 by 280. The
// aggregate always yields one row, so the notebook gets an extent even then. One that already
// exists is left as it is, even if a stroke is larger.
app::Status insert_extent(base::Connection& connection, std::string_view notebook_id) {
  const bool unreadable = LUMARO_TRY(connection.query_row(kHasUnreadableStroke, base::Params(notebook_id), truth));
  LUMARO_CHECK(connection.execute(unreadable ? kInsertExtentOfReadable : kInsertExtent, base::Params(notebook_id)));
  return {};
}

// A revision without an origin: its id, its notebook and its stored text, none
// when the text does not even read as text.
using Unattributed = std::tuple<std::string, std::string, std::optional<std::string>>;

// The three columns are not treated alike: a failure on either identifier is answered, while a
// text cell that fails to read becomes none, which traced_origin turns into an untraced origin.
base::Result<Unattributed> unattributed(const base::Row& row) {
  std::string id = LUMARO_TRY(row.get<std::string>(0));
  std::string notebook_id = LUMARO_TRY(row.get<std::string>(1));
  LUMARO_CHECK(base::RowIndex(2).index(row));
  auto data = row.get<std::string>(2);
  if (!data && !std::holds_alternative<base::Error::Read>(data.error().kind))
    return std::unexpected(std::move(data).error());
  return Unattributed{std::move(id), std::move(notebook_id),
                      data ? std::optional<std::string>(std::move(*data)) : std::nullopt};
}

// The origin of a revision stored without one. Only a candidate of the same
// notebook whose source is of the same notebook traces it back to ink; a
// revision that no longer reads cannot be traced at all.
app::Result<model::InputOrigin> traced_origin(base::Connection& connection, std::string_view notebook_id,
                                              const std::optional<std::string>& revision_text) {
  const model::InputOrigin untraced = model::InputOrigin::LegacyUnattributed{};
  if (!revision_text) return untraced;
  auto revision = json::from_text<model::MathRevision>(*revision_text);
  // A revision that reads but names no candidate ends here as well, since nothing links it to a
  // source.
  if (!revision || !revision->candidate_id) return untraced;
  const std::string& candidate = *revision->candidate_id;
  auto source = connection.query_row(kCandidateSource, {candidate, notebook_id}, optional_text);
  if (!source) {
    // No row means that the candidate or its source is gone or belongs to another notebook. That
    // is a lost trace and not an error; other failures stop the step.
    if (std::holds_alternative<base::Error::NoRows>(source.error().kind)) return untraced;
    return std::unexpected(model::AppError(std::move(source).error()));
  }
  if (!*source) return untraced;
  return model::InputOrigin(model::InputOrigin::Ink{std::move(**source), candidate, true});
}

// Everything after the table script, up to and including the commit.
app::Status fill(base::Connection& connection) {
  base::Statement notebooks = LUMARO_TRY(connection.prepare(kNotebooks));
  // The identifiers are collected before the first write, so that no query is still walking
  // through the table while initialize works. The flag true marks the drafts made here as coming
  // from the schema step.
  const std::vector<std::string> ids = LUMARO_TRY(base::collect(LUMARO_TRY(notebooks.query_map({}, text))));
  for (const std::string& id : ids) LUMARO_CHECK(initialize(connection, id, true));

  base::Statement missing = LUMARO_TRY(connection.prepare(kWithoutOrigin));
  // Collecting first matters more here: the query reads math_input_origins and the loop inserts
  // into it, and SQLite leaves open whether a running SELECT sees such rows.
  const auto revisions = LUMARO_TRY(base::collect(LUMARO_TRY(missing.query_map({}, unattributed))));
  for (const auto& [math_id, notebook_id, data] : revisions) {
    const model::InputOrigin origin = LUMARO_TRY(traced_origin(connection, notebook_id, data));
    const std::string origin_text = json::to_text(origin);
    LUMARO_CHECK(connection.execute(kInsertOrigin, {math_id, notebook_id, origin_text}));
  }

  const std::uint32_t version = LUMARO_TRY(
      connection.query_row("PRAGMA user_version", {}, [](const base::Row& row) { return row.get<std::uint32_t>(0); }));
  // The number is only ever raised: 2 becomes 3, while 4 would stay 4. SQLite keeps user_version
  // in the database itself, so a rollback takes it back together with the tables.
  if (version < kVersion) LUMARO_CHECK(connection.pragma_update(std::nullopt, "user_version", kVersion));
  // Comes last, so that the version and the rows it vouches for become durable together. If the
  // commit is refused, the failure reaches migrate, which rolls back.
  LUMARO_CHECK(connection.execute_batch("COMMIT;"));
  return {};
}

}  // namespace

// Needs a connection without an open transaction. SQLite refuses a BEGIN inside another one, and
// the rollback that follows would then undo the caller's own work.
app::Status migrate(base::Connection& connection) {
  // A failed script may have begun the transaction already; rolling back
  // leaves the connection usable whether it did or not.
  if (auto created = connection.execute_batch(kScript); !created) {
    roll_back(connection);
    return std::unexpected(model::AppError(std::move(created).error()));
  }
  if (auto filled = fill(connection); !filled) {
    // The first failure is already held in filled, so the rollback cannot replace it.
    roll_back(connection);
    return filled;
  }
  return {};
}

// Each part is tested or ignored on its own, so a notebook that has a draft but no question draft
// gets just the latter. On a failure the rows already written stay in the transaction, and the
// caller must roll it back.
app::Status initialize(base::Connection& connection, std::string_view notebook_id, bool by_schema_step) {
  // The test looks at the current head and not at the versions: what the notebook must have is a
  // draft that is named as current.
  if (!LUMARO_TRY(connection.query_row(kHasDraft, base::Params(notebook_id), truth))) {
    model::DraftVersion draft;
    draft.id = store::id();
    draft.notebook_id = std::string(notebook_id);
    draft.text = LUMARO_TRY(old_draft_text(connection, notebook_id));
    if (by_schema_step)
      draft.origin = model::InputOrigin::LegacyUnattributed{};
    else
      draft.origin = model::InputOrigin::Typed{};
    // The stored text repeats the identifier and the notebook held in the columns, so every member
    // has to be set before it is written.
    const std::string data = json::to_text(draft);
    LUMARO_CHECK(connection.execute(kInsertDraft, {draft.id, notebook_id, data}));
    // The version goes in before the head that references it; with foreign keys enforced, the
    // other order would be refused.
    LUMARO_CHECK(connection.execute(kInsertCurrentDraft, {notebook_id, draft.id}));
  }

  // Unlike the expression draft, the question draft has no older text to take over; beyond its two
  // identifiers it keeps the defaults of its type.
  if (!LUMARO_TRY(connection.query_row(kHasQuestion, base::Params(notebook_id), truth))) {
    model::QuestionDraftVersion question;
    question.id = store::id();
    question.notebook_id = std::string(notebook_id);
    const std::string data = json::to_text(question);
    LUMARO_CHECK(connection.execute(kInsertQuestion, {question.id, notebook_id, data}));
    LUMARO_CHECK(connection.execute(kInsertCurrentQuestion, {notebook_id, question.id}));
  }

  LUMARO_CHECK(connection.execute(kInsertHead, base::Params(notebook_id)));
  return insert_extent(connection, notebook_id);
}

// Reads from left to right and answers the first failure, so the second column is not read when
// the first one fails.
base::Result<std::pair<std::string, std::string>> two_texts(const base::Row& row) {
  std::string first = LUMARO_TRY(row.get<std::string>(0));
  std::string second = LUMARO_TRY(row.get<std::string>(1));
  return std::pair{std::move(first), std::move(second)};
}

}  // namespace lumaro::store::v3
