/*
 * Creates the probability tables and keeps trial runs and view state in them. A run starts in
 * admit, which checks the captured item and recipe and writes a pending request row and a pending
 * run row under one id. It ends either in finish_run with a result or in recover, which marks runs
 * left pending as interrupted. View patches take a separate path, where validate_view and set_view
 * hand the key table and topic description to the shared topic_view code. admit opens no
 * transaction, while recover and finish_run each open their own.
 */
#include "app/store/document/topics/probability.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/model/question_context.hpp"
#include "app/store/document/topics/topic_view.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "app/store/schema_version.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/probability/trials.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::probability {
namespace {

constexpr std::uint32_t kVersion = 13;

// Plain CREATE statements: below version 13 none of these tables may exist yet.
// A run's id is its request's id, so the unique index and the primary key both
// refuse a second run for one request.
constexpr std::string_view kScript =
    "BEGIN IMMEDIATE; CREATE TABLE probability_contexts(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES "
    "notebooks(id),data TEXT NOT NULL); CREATE INDEX probability_contexts_book ON probability_contexts(notebook_id); "
    "CREATE TABLE probability_view_state(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),data TEXT NOT NULL); "
    "CREATE TABLE probability_runs(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),request_id "
    "TEXT NOT NULL,data TEXT NOT NULL); CREATE UNIQUE INDEX probability_run_request ON "
    "probability_runs(notebook_id,request_id); PRAGMA user_version=13; COMMIT;";

// json_extract fails the whole query on a single malformed record, whatever its
// status; the CASE keeps it from ever seeing one (SQLite evaluates a CASE's
// branches only when chosen).
constexpr std::string_view kPendingRuns =
    "SELECT id,data FROM probability_runs "
    "WHERE CASE WHEN json_valid(data) THEN json_extract(data,'$.status') END='pending'";
constexpr std::string_view kRewriteRun = "UPDATE probability_runs SET data=?1 WHERE id=?2";
constexpr std::string_view kInterruptRequest = "UPDATE requests SET status='interrupted' WHERE id=?1";
constexpr std::string_view kRun = "SELECT data FROM probability_runs WHERE notebook_id=?1 AND id=?2";
constexpr std::string_view kRuns = "SELECT data FROM probability_runs WHERE notebook_id=?1 ORDER BY rowid";
constexpr std::string_view kInsertRequest =
    "INSERT INTO requests(id,notebook_id,kind,status,metadata) VALUES(?1,?2,'probability','pending',?3)";
// ?1 fills both id and request_id, which is what lets recover and finish_run use a run's id to
// update its request row.
constexpr std::string_view kInsertRun = "INSERT INTO probability_runs VALUES(?1,?2,?1,?3)";
constexpr std::string_view kFinishRun = "UPDATE probability_runs SET data=?1 WHERE id=?2 AND notebook_id=?3";
constexpr std::string_view kRunData = "SELECT data FROM probability_runs WHERE id=?1 AND notebook_id=?2";
constexpr std::string_view kFinishRequest = "UPDATE requests SET status=?1,metadata=?2 WHERE id=?3";

constexpr std::size_t kMaxRecipeBytes = 32'768;
constexpr std::size_t kMaxRunBytes = 262'144;

model::AppError refused(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }

// Gives a missing key the same form as an explicit null, so lookups can be compared without
// pointer checks. The reference points into the given object or at one shared null, so the object
// must outlive it.
const json::Value& or_null(const json::Value& object, std::string_view key) {
  static const json::Value kNull;
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : kNull;
}

bool record_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  for (const char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

struct PendingRun {
  std::string id;
  std::string data;
};

base::Result<PendingRun> read_run(const base::Row& row) {
  return PendingRun{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1))};
}

}  // namespace

app::Status migrate(base::Connection& connection) { return migrate_with(connection, kVersion, kScript); }

// Closes runs that were left pending, changing only status and terminalReason so that the recipe
// and item reference stay readable. It takes the pending runs of all notebooks, so it has to run
// before new ones are admitted: a run really in progress would be closed too, and finish_run would
// then ignore its result.
app::Status recover(base::Connection& connection) {
  // One transaction: an opening that fails half-way keeps no rewritten run, and
  // the next opening finds the same pending runs again.
  auto transaction = LUMARO_TRY(connection.transaction(base::Connection::Begin::Immediate));
  // Every row is read before any is changed.
  auto statement = LUMARO_TRY(connection.prepare(kPendingRuns));
  const std::vector<PendingRun> runs = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map({}, read_run))));
  for (const PendingRun& run : runs) {
    // A record the reader refuses is left alone rather than failing every
    // opening from now on; its request is still closed by the opening's sweep
    // of pending requests, and no runner will ever finish it.
    auto record = json::parse(run.data);
    if (!record || !record->is_object()) continue;
    (*record)["status"] = "interrupted";
    (*record)["terminalReason"] = "appStopped";
    const std::string text = json::write(*record);
    LUMARO_CHECK(connection.execute(kRewriteRun, {text, run.id}));
    LUMARO_CHECK(connection.execute(kInterruptRequest, run.id));
  }
  LUMARO_CHECK(transaction.commit());
  return {};
}

// The query matches notebook and id together, so a run of another notebook gives the same empty
// result as an unknown id. load_run turns that into not_found; this form suits callers to whom
// absence is no error.
app::Result<std::optional<json::Value>> find_run(base::Connection& connection, std::string_view notebook_id,
                                                 std::string_view run_id) {
  const std::optional<std::string> text = LUMARO_TRY(optional_row(connection.query_row(
      kRun, {std::string(notebook_id), std::string(run_id)}, [](const base::Row& row) { return row.get<std::string>(0); })));
  if (!text) return std::optional<json::Value>();
  return std::optional<json::Value>(LUMARO_TRY(read_own_record(*text, notebook_id, run_id)));
}

app::Result<json::Value> load_run(base::Connection& connection, std::string_view notebook_id, std::string_view run_id) {
  std::optional<json::Value> run = LUMARO_TRY(find_run(connection, notebook_id, run_id));
  if (!run) return std::unexpected(model::AppError("not_found", "This record does not belong to the notebook."));
  return std::move(*run);
}

app::Result<std::vector<json::Value>> list_runs(base::Connection& connection, std::string_view notebook_id) {
  auto statement = LUMARO_TRY(connection.prepare(kRuns));
  const std::vector<std::string> texts = LUMARO_TRY(base::collect(LUMARO_TRY(
      statement.query_map({std::string(notebook_id)}, [](const base::Row& row) { return row.get<std::string>(0); }))));
  std::vector<json::Value> runs;
  runs.reserve(texts.size());
  for (const std::string& text : texts) runs.push_back(LUMARO_TRY(read_own_record(text, notebook_id)));
  return runs;
}

// Checks the payload before the first insert, so a refused one writes nothing. The two inserts are
// not wrapped in a transaction here: the caller must hold one, or a failed second insert would
// leave a pending request with no run.
app::Result<std::string> admit(base::Connection& connection, std::string_view notebook_id, const json::Value& payload) {
  const std::string request_id(LUMARO_TRY(text(payload, "requestId")));
  if (!record_id(request_id)) return std::unexpected(refused("The record identifier is invalid."));
  json::Result<lumaro::foundation::ItemRef> named = json::from_value<lumaro::foundation::ItemRef>(or_null(payload, "item"));
  if (!named) return std::unexpected(invalid_data());
  const lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, named->version_id));
  const json::Value& context_id = or_null(payload, "contextId");
  // The reference must equal the stored item's own, the item must be a probability item, and
  // contextId must be the context version that item was stored with. This keeps a run from pairing
  // an item with a context it does not belong to.
  if (!(item.reference() == *named) || !lumaro::foundation::probability::is_probability(item) ||
      !context_id.is_string() || context_id.get_ref<const std::string&>() != item.context_version_id.value_or(""))
    return std::unexpected(refused("Capture the Probability item and its own context."));

  const json::Value& recipe = or_null(payload, "recipe");
  if (core::Result<void> valid = ::lumaro::probability::trials::validate_recipe(recipe); !valid)
    return std::unexpected(model::math_error(std::move(valid.error())));
  if (json::write(recipe).size() > kMaxRecipeBytes) return std::unexpected(refused("Keep a trial recipe within 32 KiB."));

  const json::Value& continued = or_null(payload, "continueRunId");
  // Only a string asks for a continuation; with an absent or null value the run starts on its own
  // and null is recorded.
  if (continued.is_string()) {
    const json::Value earlier = LUMARO_TRY(read_json_value(LUMARO_TRY(
        v3::object_text(connection, Table::ProbabilityRuns, notebook_id, continued.get_ref<const std::string&>()))));
    const json::Value& before = or_null(earlier, "recipe");
    // A continuation must go on with the same experiment where the earlier one stopped: if that
    // run's result has endIndex 500, the new recipe needs startIndex 500 and the same seed, given
    // and measurements. The result is added by finish_run, so the end index comes from a finished
    // run. Other recipe fields are not compared here.
    const bool same =
        json::equal(or_null(earlier, "itemRef"), json::to_value(*named)) &&
        json::equal(or_null(earlier, "contextId"), context_id) &&
        json::equal(or_null(or_null(earlier, "result"), "endIndex"), or_null(recipe, "startIndex")) &&
        json::equal(or_null(before, "seed"), or_null(recipe, "seed")) &&
        json::equal(or_null(before, "given"), or_null(recipe, "given")) &&
        json::equal(or_null(before, "measurements"), or_null(recipe, "measurements"));
    if (!same) return std::unexpected(refused("Continue the previous captured model, measurements, seed and end index."));
  }

  // The captured inputs are copied into the record so that a later continuation can be compared
  // with them. The status "pending" is the value that both recover and finish_run look for.
  json::Value record = json::Value::object();
  record["contextId"] = context_id;
  record["continueRunId"] = continued;
  record["id"] = request_id;
  record["itemRef"] = json::to_value(*named);
  record["notebookId"] = std::string(notebook_id);
  record["recipe"] = recipe;
  record["requestId"] = request_id;
  record["sampler"] = "finite-probability-sampler-v1";
  record["status"] = "pending";
  record["version"] = 1;
  const std::string metadata = json::write(json::Value{{"runId", request_id}});
  LUMARO_CHECK(connection.execute(kInsertRequest, {request_id, std::string(notebook_id), metadata}));
  LUMARO_CHECK(connection.execute(kInsertRun, {request_id, std::string(notebook_id), json::write(record)}));
  return request_id;
}

// Moves a pending run to its final state and closes its request in the same transaction, so the
// two statuses cannot part ways after a crash. It takes the Store rather than a connection because
// the commit goes through commit_settled.
app::Result<json::Value> finish_run(Store& store, std::string_view notebook_id, std::string_view run_id,
                                    const json::Value& result) {
  base::Connection& connection = store.connection();
  // A deferred SQLite transaction takes its write lock at the first write, so a call for a run
  // that is already finished only reads.
  auto transaction = LUMARO_TRY(connection.transaction(base::Connection::Begin::Deferred));
  json::Value record = LUMARO_TRY(load_run(connection, notebook_id, run_id));
  const std::string* status = json::text_member(record, "status");
  // The first result stands: a repeated call gets the stored record back and changes nothing. A
  // result that arrives after recover marked the run as interrupted is ignored in the same way.
  if (status == nullptr || *status != "pending") return record;
  record["status"] = or_null(result, "status");
  record["result"] = result;
  const std::string text = json::write(record);
  // Measured with the result included and before the update, so an oversized result leaves the run
  // pending and its request unchanged.
  if (text.size() > kMaxRunBytes) return std::unexpected(refused("The terminal trial record exceeds 256 KiB."));
  LUMARO_CHECK(connection.execute(kFinishRun, {text, std::string(run_id), std::string(notebook_id)}));
  const json::Value& reported = or_null(record, "status");
  // The request row needs a text status: a result reporting, for example, "completed" passes that
  // on, while one without a text status closes the request as "interrupted".
  const std::string request_status = reported.is_string() ? reported.get<std::string>() : std::string("interrupted");
  const std::string metadata =
      json::write(json::Value{{"runId", std::string(run_id)}, {"stoppingReason", or_null(result, "stoppingReason")}});
  LUMARO_CHECK(connection.execute(kFinishRequest, {request_status, metadata, std::string(run_id)}));
  // The callback answers from a reopened connection whether the commit took hold. It compares the
  // stored text with the exact text written here, so a missing row or a record that is still
  // pending gives false.
  LUMARO_CHECK(store.commit_settled(transaction, [&](base::Connection& reopened) -> app::Result<bool> {
    const std::optional<std::string> kept =
        LUMARO_TRY(optional_row(reopened.query_row(kRunData, {std::string(run_id), std::string(notebook_id)},
                                                   [](const base::Row& row) { return row.get<std::string>(0); })));
    return kept == text;
  }));
  return record;
}

app::Result<json::Value> view(base::Connection& connection, std::string_view notebook_id) {
  return view_state::read_topic(connection, "SELECT data FROM probability_view_state WHERE notebook_id=?1", notebook_id);
}

namespace {

using topic_view::Key;
using topic_view::Rule;

constexpr std::string_view kLenses[] = {"model", "space", "events", "trials", "working", "connections", "distribution"};
constexpr std::string_view kComparisons[] = {"working", "reasoning"};
constexpr std::string_view kSpaceModes[] = {"tree", "mass", "table", "groups"};
constexpr std::string_view kBounded = "Use a bounded selection.";
constexpr std::string_view kTyped = "Supply a typed view selection.";

// In ascending byte order of their names, the order a patch is checked in.
constexpr Key kKeys[] = {
    {"calculations", Rule::Calculations, "Retain at most four calculation requests."},
    {"claimDraft", Rule::Draft, ""},
    {"compare", Rule::Flag, "Choose a comparison state."},
    {"comparisonView", Rule::Choice, "Compare with Reasoning or Working.", kComparisons},
    {"eventId", Rule::Bounded, kBounded},
    {"given", Rule::Typed, kTyped},
    {"groupRank", Rule::Bounded, kBounded},
    {"inputs", Rule::Inputs, "Supply selected input IDs."},
    {"leftEventId", Rule::Bounded, kBounded},
    {"lens", Rule::Choice, "Choose a Probability view.", kLenses},
    {"memberOffset", Rule::Bounded, kBounded},
    {"nodeId", Rule::Bounded, kBounded},
    {"offset", Rule::Bounded, kBounded},
    {"operationDraft", Rule::Draft, ""},
    {"path", Rule::Typed, kTyped},
    {"prefix", Rule::Prefix, "Choose a bounded prefix."},
    {"rightEventId", Rule::Bounded, kBounded},
    {"runId", Rule::Bounded, kBounded},
    {"scrollTop", Rule::ScrollTop, "Choose a valid scroll offset."},
    {"selection", Rule::Selection, ""},
    {"spaceMode", Rule::Choice, "Choose an outcome view.", kSpaceModes},
    {"trialRecipe", Rule::Typed, kTyped},
    {"valueDraft", Rule::Draft, ""},
    {"variableId", Rule::Bounded, kBounded},
};

bool reads_as_selection(const json::Value& value) {
  return json::from_value<guides::ProbabilitySelection>(value).has_value();
}

constexpr topic_view::Keys kPatch{kKeys, "Supply a Probability view patch.", "Unknown Probability view field.", 131'072,
                                  reads_as_selection};

// Tells topic_view::set_view what is particular to this topic: where to write, how to read and
// check, which items belong and how refusals are worded. draft_bound is 128 × 1024 = 131,072, the
// figure the two draft messages name, so they must change together.
constexpr topic_view::Topic kTopic{
    .write =
        "INSERT INTO probability_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data",
    .view = view,
    .validate = validate_view,
    .belongs = lumaro::foundation::probability::is_probability,
    .draft_bound = 131'072,
    .review_too_large = "Keep the review draft within 128 KiB.",
    .item_too_large = "Keep each probability view draft within 128 KiB.",
    .no_document = "Choose an accepted probability.",
    .not_active = "Choose an active probability.",
    .wrong_item = "Choose a Probability item.",
    .not_a_patch = "Supply a Probability view patch.",
    .state_too_large = "The probability view state exceeds 512 KiB.",
};

}  // namespace

// Also handed to topic_view::set_view through kTopic, so a patch checked on its own and one being
// saved are held to the same key table.
app::Status validate_view(const json::Value& patch) { return topic_view::check_keys(patch, kPatch); }

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload) {
  return topic_view::set_view(connection, notebook_id, payload, kTopic);
}

}  // namespace lumaro::store::probability
