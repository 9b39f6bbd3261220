// The store's logic reads and the keeping of logic results.
//
// read_logic_proof answers one saved proof version with its signature, lines,
// the items it uses, whether they are still current, its latest check, the
// rule catalogue and the logic view state; read_logic_model one saved model;
// list_logic_models a page of 50 models, newest first, without their
// interpretations. A logic item is read with its capabilities, optionally in
// the context of a saved proof.
//
// logic_result keeps what a logic computation produced as one idempotent
// notebook command: the model it found, the saved model, the evidence of the
// computation and the proof check, with the command's row, in one transaction.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>

#include "app/base/connection.hpp"
#include "app/foundation/logic/catalogue.hpp"
#include "app/foundation/logic/checker.hpp"
#include "app/store/document/document_reads.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/frame/receipts.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"

namespace lumaro::store {
namespace {

namespace fl = lumaro::foundation::logic;
using lumaro::foundation::Item;
using lumaro::foundation::ItemRef;
using lumaro::foundation::ProofRef;
using lumaro::foundation::Snapshot;
using lumaro::foundation::Step;

// The LIMIT is one more than kPage: the extra row is never returned, it only shows that a further
// page exists. Changing one number means changing the other. Descending rowid puts the rows
// inserted last first.
constexpr std::string_view kModels =
    "SELECT data FROM logic_models WHERE notebook_id=?1 ORDER BY rowid DESC LIMIT 51 OFFSET ?2";
// UTC time with milliseconds, taken from SQLite rather than from the process clock.
constexpr std::string_view kCommitTime = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";
// No column names are given, so the bound values must keep the table's own order: command id,
// notebook id, payload hash, answer text.
constexpr std::string_view kInsertCommand = "INSERT INTO commands VALUES(?1,?2,?3,?4)";
constexpr std::size_t kPage = 50;
// Leaves room for one more page below the largest signed 64-bit value. A cursor at this bound can
// still be bound as the OFFSET, and adding kPage gives exactly that largest value instead of
// overflowing.
constexpr std::uint64_t kCursorBound = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - 50;

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

// Both the proof id and the version id must match, so another version of the same proof is not
// taken for it. The pointer leads into the snapshot and holds only while that snapshot lives
// unchanged; null means no match.
const fl::Proof* proof_in(const Snapshot& snapshot, const ProofRef& reference) {
  for (const fl::Proof& proof : snapshot.logic.proofs)
    if (proof.proof_id == reference.proof_id && proof.id == reference.version_id) return &proof;
  return nullptr;
}

// An absent reference and one that does not parse give the same invalid_data error, so callers
// need not tell them apart.
app::Result<ProofRef> proof_ref(const json::Value& args) {
  const json::Value* given = json::member(args, "proofRef");
  if (given == nullptr) return std::unexpected(invalid_data());
  json::Result<ProofRef> reference = json::from_value<ProofRef>(*given);
  if (!reference) return std::unexpected(invalid_data());
  return std::move(*reference);
}

// A conclusion without a reference, or with one that does not parse, gives nothing rather than an
// error, so one such line does not fail the reading of the whole proof.
std::optional<ItemRef> conclusion_ref(const Step& step) {
  const json::Value* ref = json::member(step.conclusion, "ref");
  if (ref == nullptr) return std::nullopt;
  json::Result<ItemRef> read = json::from_value<ItemRef>(*ref);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// Never fails: an absent cursor, a negative one or a value of another kind starts at the first
// page, and a number that is too large is cut to kCursorBound. So -1 gives 0 and 50 gives 50.
std::uint64_t cursor_of(const json::Value& args) {
  const json::Value* cursor = json::member(args, "cursor");
  if (cursor == nullptr) return 0;
  if (cursor->is_number_unsigned()) return std::min(cursor->get<std::uint64_t>(), kCursorBound);
  if (cursor->is_number_integer() && cursor->get<std::int64_t>() >= 0)
    return std::min(static_cast<std::uint64_t>(cursor->get<std::int64_t>()), kCursorBound);
  return 0;
}

// Returns a copy, with JSON null for an absent member, so the records built below carry the key
// even when there is no value for it.
json::Value or_null(const json::Value& object, std::string_view key) {
  const json::Value* found = json::member(object, key);
  return found != nullptr ? *found : json::Value();
}

}  // namespace

// Builds the general snapshot first and then adds the logic records to it. When the arguments hold
// a payload, the proof reference is taken from there and the top level is not consulted; augment
// gets a null pointer when there is none.
app::Result<Snapshot> Store::logic_snapshot(const json::Value& arguments) {
  Snapshot snapshot = LUMARO_TRY(foundation_snapshot(arguments));
  const json::Value* in_payload = json::member(arguments, "payload");
  const json::Value& payload = in_payload != nullptr ? *in_payload : arguments;
  LUMARO_CHECK(logic::augment(*connection_, snapshot, json::member(payload, "proofRef")));
  return snapshot;
}

// Two command names have their own branch; any other command reaching this method is answered as a
// proof read. The notebook is looked up first, so an unknown one fails before any branch runs.
app::Result<json::Value> Store::logic_read(std::string_view command, const json::Value& arguments) {
  base::Connection& db = *connection_;
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  LUMARO_TRY(store::notebook(db, notebook_id));

  if (command == "list_logic_models") {
    const std::uint64_t cursor = cursor_of(arguments);
    base::Statement statement = LUMARO_TRY(db.prepare(kModels));
    std::vector<std::string> texts = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(
        {notebook_id, static_cast<std::int64_t>(cursor)}, [](const base::Row& row) { return row.get<std::string>(0); }))));
    json::Value items = json::Value::array();
    // Stops after kPage rows, so the 51st is counted below but not parsed.
    for (std::size_t i = 0; i < texts.size() && i < kPage; ++i) {
      json::Value model = LUMARO_TRY(read_json_value(texts[i]));
      // One stored row that is not an object fails the whole page rather than being skipped.
      if (!model.is_object()) return std::unexpected(invalid_data());
      model.erase("interpretation");
      items.push_back(std::move(model));
    }
    // With cursor 50 and 51 rows read, the next cursor is 100; with 50 rows or fewer it is null
    // and the list has ended. The cursor is an offset from the newest model, so a model saved
    // between two reads shifts the rows by one and the next page repeats the last entry of the one
    // before.
    return json::Value{{"items", std::move(items)},
                       {"nextCursor", texts.size() > kPage ? json::Value(cursor + kPage) : json::Value()}};
  }
  if (command == "read_logic_model") {
    const std::string version_id(LUMARO_TRY(text(arguments, "versionId")));
    return v3::object<json::Value>(db, Table::LogicModels, notebook_id, version_id);
  }

  // The proof, context and step pointers taken below all lead into this snapshot, so it must stay
  // alive and unchanged until the answer is built.
  const Snapshot snapshot = LUMARO_TRY(logic_snapshot(arguments));
  const ProofRef reference = LUMARO_TRY(proof_ref(arguments));
  const fl::Proof* proof = proof_in(snapshot, reference);
  if (proof == nullptr) return std::unexpected(invalid_request("This proof is unavailable."));
  // Stays null when no held context has the proof's context version; the answer then carries a
  // null context instead of failing.
  const fl::LogicContext* context = nullptr;
  for (const fl::LogicContext& held : snapshot.logic.contexts)
    if (held.id == proof->context_version_id) {
      context = &held;
      break;
    }
  // The proof tree supplies only the ids of its lines. The steps are picked by walking the
  // snapshot, so they come out in snapshot order, not in the order of the tree, and an id without
  // a step is passed over.
  const std::vector<std::string> lines = fl::step_ids(proof->root);
  std::vector<const Step*> steps;
  for (const Step& step : snapshot.steps)
    if (std::find(lines.begin(), lines.end(), step.id) != lines.end()) steps.push_back(&step);
  // Gathers what the proof mentions: its premises and goal, the items in its tree, and the
  // premises and conclusion of each line. Duplicates do no harm, because the list is only
  // searched: an item named by three lines is still added once, when the walk over the snapshot
  // reaches it.
  std::vector<ItemRef> references = proof->premises;
  if (proof->goal) references.push_back(*proof->goal);
  // The temporary list lives until the loop ends, so its elements can be moved from.
  for (ItemRef& assumed : fl::item_refs(proof->root)) references.push_back(std::move(assumed));
  for (const Step* step : steps) {
    references.insert(references.end(), step->premises.begin(), step->premises.end());
    if (std::optional<ItemRef> concluded = conclusion_ref(*step)) references.push_back(std::move(*concluded));
  }
  json::Value items = json::Value::array();
  for (const Item& item : snapshot.items)
    if (std::find(references.begin(), references.end(), item.reference()) != references.end())
      items.push_back(item.to_value());
  json::Value step_values = json::Value::array();
  for (const Step* step : steps) step_values.push_back(step->to_value());

  // Becomes true only if the notebook has a current document, that document lists this very proof
  // reference, and the premises and the goal are all current in it. A proof the document no longer
  // lists is still answered, but with false.
  bool current = false;
  if (const std::optional<std::string> head = LUMARO_TRY(foundation::head(db, notebook_id))) {
    const lumaro::foundation::Document document =
        LUMARO_TRY(v3::object<lumaro::foundation::Document>(db, Table::MathDocuments, notebook_id, *head));
    if (std::find(document.proofs.begin(), document.proofs.end(), proof->reference()) != document.proofs.end()) {
      current = true;
      std::vector<ItemRef> rests_on = proof->premises;
      if (proof->goal) rests_on.push_back(*proof->goal);
      for (const ItemRef& dependency : rests_on) {
        // A new set for each dependency, so what one walk records cannot affect the answer for the
        // next.
        std::unordered_set<std::string> visiting;
        if (!LUMARO_TRY(foundation::dependencies_current(db, notebook_id, document, dependency, visiting))) {
          current = false;
          break;
        }
      }
    }
  }
  // Looked up by the id of this proof version, so a check kept for another version is not shown
  // here. Null in the answer when there is none.
  std::optional<json::Value> check = LUMARO_TRY(logic::latest_check(db, notebook_id, proof->id));
  return json::Value{{"proof", proof->to_value()},
                     {"context", context != nullptr ? context->to_value() : json::Value()},
                     {"steps", std::move(step_values)},
                     {"items", std::move(items)},
                     {"dependenciesCurrent", current},
                     {"check", check ? std::move(*check) : json::Value()},
                     {"definitions", fl::definitions()},
                     {"viewState", LUMARO_TRY(logic::view(db, notebook_id))}};
}

// Decided by the family id in the item's meaning. An item without a meaning, a family or a textual
// id is simply not a logic item; only a failed read of the arguments or of the item itself is an
// error.
app::Result<bool> Store::is_logic_item(const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string version_id(LUMARO_TRY(text(arguments, "versionId")));
  const Item item = LUMARO_TRY(v3::object<Item>(*connection_, Table::MathItems, notebook_id, version_id));
  if (!item.meaning) return false;
  const json::Value* family = json::member(*item.meaning, "family");
  const std::string* id = family != nullptr ? json::text_member(*family, "id") : nullptr;
  return id != nullptr && *id == "logic-v1";
}

// The item is first judged on its own, against its own context. A given proof reference then adds
// two things: the item must belong to that proof, and a scope mismatch found on its own is
// resolved by the proof's scope.
app::Result<json::Value> Store::logic_item_read(const json::Value& arguments) {
  base::Connection& db = *connection_;
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string version_id(LUMARO_TRY(text(arguments, "versionId")));
  const Item item = LUMARO_TRY(v3::object<Item>(db, Table::MathItems, notebook_id, version_id));
  if (!item.context_version_id) return std::unexpected(invalid_request("The formula has no context."));
  const fl::LogicContext context =
      LUMARO_TRY(v3::object<fl::LogicContext>(db, Table::MathContexts, notebook_id, *item.context_version_id));
  json::Value capabilities = fl::capabilities(item, context);
  const json::Value* diagnostic = json::member(capabilities, "diagnostic");
  const std::string* code = diagnostic != nullptr ? json::text_member(*diagnostic, "code") : nullptr;
  // The one diagnostic that depends on whether a proof is given. Any other diagnostic passes
  // through both branches below unchanged.
  const bool scope_mismatch = code != nullptr && *code == "scope_mismatch";
  if (json::member(arguments, "proofRef") != nullptr) {
    const Snapshot snapshot = LUMARO_TRY(logic_snapshot(arguments));
    const ProofRef reference = LUMARO_TRY(proof_ref(arguments));
    const fl::Proof* proof = proof_in(snapshot, reference);
    if (proof == nullptr) return std::unexpected(invalid_request("This proof is unavailable."));
    // Converted before the membership test because its root supplies the scope put into the
    // answer; a proof that cannot be converted fails the read here.
    const lumaro::logic::kernel::ProofInput input = LUMARO_TRY(fl::to_core(snapshot, *proof));
    const ItemRef r = item.reference();
    const std::vector<ItemRef> assumed = fl::item_refs(proof->root);
    // An item belongs if the proof tree refers to it, or if it is a premise or the goal. Failing
    // that, the loop below also accepts the conclusion of one of the proof's lines; the premises
    // of single lines are not searched.
    bool belongs = std::find(assumed.begin(), assumed.end(), r) != assumed.end() ||
                   std::find(proof->premises.begin(), proof->premises.end(), r) != proof->premises.end() ||
                   (proof->goal && *proof->goal == r);
    if (!belongs) {
      // The conclusion's reference is compared as JSON without being parsed, so a malformed one
      // just does not match.
      const json::Value wanted = json::to_value(r);
      for (const std::string& line : fl::step_ids(proof->root)) {
        for (const Step& step : snapshot.steps) {
          if (step.id != line) continue;
          const json::Value* ref = json::member(step.conclusion, "ref");
          if (ref != nullptr && json::equal(*ref, wanted)) belongs = true;
        }
      }
    }
    if (!belongs) return std::unexpected(invalid_request("This item is outside the requested proof."));
    // Inside a proof that contains the item the mismatch no longer stands, so the status,
    // diagnostic and views set for the item alone are replaced together; replacing only some would
    // leave them contradicting each other.
    if (scope_mismatch) {
      capabilities["status"] = "ready";
      capabilities["diagnostic"] = nullptr;
      capabilities["availableViews"] = json::Value::array({"meaning", "working"});
    }
    capabilities["proofContext"] = json::Value{{"proofRef", json::to_value(reference)}, {"scope", json::to_value(input.root)}};
  } else if (scope_mismatch) {
    // Without a proof only the diagnostic changes, telling the reader what to open; the status
    // stays as computed.
    capabilities["diagnostic"] = json::Value{
        {"code", "proof_context_required"}, {"message", "Needs proof context: open this formula from its saved proof."}};
  }
  return json::Value{{"item", item.to_value()},
                     {"context", context.to_value()},
                     {"capabilities", std::move(capabilities)},
                     {"assumptions", json::Value::array()},
                     {"dependenciesCurrent", true}};
}

app::Result<json::Value> Store::logic_question(std::string_view notebook_id, const ProofRef& reference,
                                               const std::optional<std::string>& step_id) {
  return logic::question(*connection_, notebook_id, reference, step_id);
}

// A repeated command is answered from its stored row before anything is written, so it creates no
// second set of records. Otherwise the records go in first, each adding its references to the
// answer, and the command row goes in last because it stores the finished answer.
app::Result<json::Value> Store::logic_result(std::string_view command, const json::Value& arguments, json::Value answer) {
  base::Connection& db = *connection_;
  if (std::optional<json::Value> replayed = LUMARO_TRY(store::replay(db, command, arguments)))
    return std::move(*replayed);
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string command_id(LUMARO_TRY(text(arguments, "commandId")));
  LUMARO_CHECK(validate_id(command_id));
  // Stored with the command row and used again after the commit, where the command id and this
  // hash together identify the row.
  const std::string payload_hash = LUMARO_TRY(hash(command, arguments));

  base::Transaction transaction = LUMARO_TRY(db.transaction());
  LUMARO_TRY(store::notebook(db, notebook_id));
  // Members are assigned by key further down, which needs an object. An answer of another kind
  // counts as empty, and its missing parts are recorded as null.
  if (!answer.is_object()) answer = json::Value::object();
  // Queries the time on each call, so the evidence and the check of one command may differ
  // slightly in createdAt.
  const auto clock = [&]() -> app::Result<std::string> {
    return LUMARO_TRY(db.query_row(kCommitTime, {}, [](const base::Row& row) { return row.get<std::string>(0); }));
  };
  // Draws two separate ids: "id" names this version and "modelId" the model it belongs to. With a
  // null parent, each record made here begins a new model rather than a further version of an
  // existing one.
  const auto model_record = [&](json::Value context_version, json::Value interpretation) {
    return json::Value{{"id", store::id()},
                       {"notebookId", notebook_id},
                       {"modelId", store::id()},
                       {"parentVersionId", nullptr},
                       {"contextVersionId", std::move(context_version)},
                       {"interpretation", std::move(interpretation)}};
  };

  std::optional<json::Value> model_ref;
  json::Value result = or_null(answer, "result");
  // A null model counts as none found, so no row is written for it.
  if (const json::Value* found = json::member(result, "model"); found != nullptr && !found->is_null()) {
    json::Value record = model_record(or_null(answer, "contextVersionId"), *found);
    LUMARO_CHECK(logic::insert(db, Table::LogicModels, notebook_id, record["id"].get<std::string>(), record));
    model_ref = json::Value{{"modelId", record["modelId"]}, {"versionId", record["id"]}};
    answer["result"]["modelRef"] = *model_ref;
    // result is a copy, so it must be taken again after the reference was added to the answer.
    // Without this the evidence and the check would store a result that does not name its saved
    // model.
    result = answer["result"];
  }
  if (command == "save_logic_model") {
    // Built from the arguments, not from the computed answer. The record then replaces the answer
    // as a whole, and this command writes neither evidence nor a check.
    json::Value record = model_record(or_null(arguments, "contextVersionId"), or_null(arguments, "interpretation"));
    LUMARO_CHECK(logic::insert(db, Table::LogicModels, notebook_id, record["id"].get<std::string>(), record));
    answer = std::move(record);
  } else {
    // A command with a proof reference records that as its input, any other its item. When no
    // operation is named, the evidence is recorded as check_proof version 1.
    const json::Value* operation = json::member(arguments, "operation");
    const json::Value* proof = json::member(arguments, "proofRef");
    json::Value evidence{{"id", store::id()},
                         {"notebookId", notebook_id},
                         {"inputVersions", proof != nullptr ? *proof : or_null(arguments, "item")},
                         {"contextVersionId", or_null(answer, "contextVersionId")},
                         {"profile", json::Value{{"id", "logic-classical-v1"}, {"version", 1}}},
                         {"operation", operation != nullptr ? *operation
                                                            : json::Value{{"id", "check_proof"}, {"version", 1}}},
                         {"method", "logic-classical-v1.1"},
                         {"outcome", or_null(answer, "outcome")},
                         {"result", result},
                         {"diagnostic", or_null(answer, "diagnostic")},
                         {"createdAt", LUMARO_TRY(clock())}};
    // Kept apart because the check record below lists this id as its evidence.
    const std::string evidence_id = evidence["id"].get<std::string>();
    LUMARO_CHECK(logic::insert(db, Table::MathEvidence, notebook_id, evidence_id, evidence));
    answer["evidence"] = evidence;
    if (command == "check_logic_proof") {
      // The outcome inside the result takes precedence for the check, with the answer's own as the
      // fallback. The evidence above records the answer's outcome, so the two records can differ.
      const json::Value* outcome = json::member(result, "outcome");
      json::Value check{{"id", store::id()},
                        {"notebookId", notebook_id},
                        {"proof", or_null(arguments, "proofRef")},
                        {"checkerVersion", "logic-classical-v1.1"},
                        {"goalStepId", or_null(result, "goalStepId")},
                        {"outcome", outcome != nullptr ? *outcome : or_null(answer, "outcome")},
                        {"evidenceIds", json::Value::array({evidence_id})},
                        {"dependencyVersions", or_null(answer, "dependencyVersions")},
                        {"createdAt", LUMARO_TRY(clock())},
                        {"result", result},
                        {"diagnostic", or_null(answer, "diagnostic")}};
      LUMARO_CHECK(logic::insert(db, Table::LogicChecks, notebook_id, check["id"].get<std::string>(), check));
      answer["check"] = std::move(check);
    }
  }
  answer["notebookId"] = notebook_id;
  // Set after the branches because save_logic_model replaces the whole answer, which would drop a
  // reference added earlier.
  if (model_ref) answer["modelRef"] = *model_ref;
  // The answer is written out as text here, so anything it should keep must be added before this
  // line.
  LUMARO_CHECK(db.execute_kept(kInsertCommand, {command_id, notebook_id, payload_hash, json::write(answer)}));
  // A commit the disk refused is settled by whether the command is stored.
  const bool unconfirmed = LUMARO_TRY(commit_settled(
      transaction, [&](base::Connection& reopened) { return command_stored(reopened, command_id, payload_hash); }));
  // Marks only the answer being returned. The stored row was written earlier and does not carry
  // the mark.
  if (unconfirmed) mark_unconfirmed(answer);
  return answer;
}

}  // namespace lumaro::store
