/*
 * Shrinks a command's answer into a receipt that names stored records by identifier, and rebuilds
 * the answer when the same command comes in again. On the way in, compact_text and compact walk
 * the change set and swap heavy records for references. On the way back, replay matches the
 * identifier and payload hash against the commands table, and Expansion reads the referenced
 * records from their tables. The two directions share the underscore-prefixed member names, so a
 * change to one needs the matching change in the other. A referenced record that can't be read
 * fails the replay, so those rows must outlive the receipt.
 */
#include "app/store/frame/receipts.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/editing.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/json/members.hpp"

namespace lumaro::store {
namespace {

// Marks the form of a stored answer. replay takes a version of 2 as the reference form and treats
// anything else, including a missing marker, as the older form.
constexpr std::string_view kReceiptVersion = "_receiptVersion";
// compact_pages repeats these names in its skip list. A name added there but not here would be
// dropped from the receipt without a reference.
constexpr std::string_view kImageMembers[] = {"original", "preview", "thumbnail"};

constexpr std::string_view kStored = "SELECT notebook_id,payload_hash,result FROM commands WHERE id=?1";
// The cutoff is inclusive: with a cutoff of 40, a stroke at rowid 41 stays out of the replayed
// answer.
constexpr std::string_view kStrokesUpTo =
    "SELECT data FROM strokes WHERE notebook_id=?1 AND rowid<=?2 ORDER BY rowid";

// The member of an object, or null when it has none.
json::Value member_or_null(const json::Value& object, std::string_view key) {
  // Returns a copy, which the expansion needs: it erases or overwrites the member after reading
  // the identifier out of it.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? json::Value(nullptr) : *found;
}

// The member itself, or a null value when there is none: for looking into a
// member (a source revision with a long stroke list, say) without copying it.
const json::Value& member_ref(const json::Value& object, std::string_view key) {
  // The static null outlives the call, so the returned reference stays valid when nothing is
  // found, and lookups can be nested without a check between them. Otherwise the reference points
  // into the object and lasts only while that member does.
  static const json::Value kNull;
  if (!object.is_object()) return kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

// Gives null for a record that is missing, is no object or has no "id", so callers can pass an
// absent member straight in.
json::Value id_of(const json::Value& record) { return member_ref(record, "id"); }

// Builds a one-member object: the key "_versionId" with the identifier "d7" gives
// {"_versionId":"d7"}.
json::Value reference(std::string_view key, json::Value id) {
  json::Value ref = json::Value::object();
  ref[std::string(key)] = std::move(id);
  return ref;
}

// The change set of an answer: "admission"."changes" when the answer admitted
// something, else "changes"; null when there is none or it is not an object.
json::Value* change_set(json::Value& answer) {
  // The pointer leads into the answer itself, so edits through it change the answer. An
  // "admission" that is present but not an object gives null, even if there is a top-level
  // "changes" beside it.
  json::Value* holder = &answer;
  if (const auto admission = answer.find("admission"); admission != answer.end()) holder = &*admission;
  if (!holder->is_object()) return nullptr;
  const auto changes = holder->find("changes");
  if (changes == holder->end() || !changes->is_object()) return nullptr;
  return &*changes;
}

// A copy of an object without the named members. The receipt is built from
// copies of the light parts of the answer only: the records it replaces by
// references (strokes with their samples above all) are never copied.
json::Value copy_except(const json::Value& object, std::initializer_list<std::string_view> skipped) {
  json::Value copy = json::Value::object();
  auto& members = copy.get_ref<json::Value::object_t&>();
  // get_ref demands an object, so every caller has to check the type before calling.
  for (const auto& [key, value] : object.get_ref<const json::Value::object_t&>()) {
    if (std::find(skipped.begin(), skipped.end(), key) == skipped.end()) members.emplace(key, value);
  }
  return copy;
}

app::Result<json::Value> compact_pages(const json::Value& pages) {
  if (!pages.is_object()) return std::unexpected(invalid_data());
  json::Value out = copy_except(pages, {"entries", "review"});
  if (const auto entries = pages.find("entries"); entries != pages.end()) {
    if (entries->is_array()) {
      json::Value listed = json::Value::array();
      for (const json::Value& entry : *entries) {
        if (!entry.is_object()) return std::unexpected(invalid_data());
        json::Value kept = copy_except(entry, {"original", "preview", "thumbnail"});
        for (std::string_view key : kImageMembers) kept[std::string(key)] = reference("_assetId", id_of(member_ref(entry, key)));
        listed.push_back(std::move(kept));
      }
      out["entries"] = std::move(listed);
    } else {
      // A value that is no array is kept as it stands; the expansion likewise passes over entries
      // that are not an array.
      out["entries"] = *entries;
    }
  }
  out["review"] = reference("_reviewId", id_of(member_ref(pages, "review")));
  return out;
}

// Turns {"revision":{"id":"s1"},"addedStrokes":[{"id":"a"},{"id":"b"}]} into
// {"_sourceId":"s1","_strokeIds":["a","b"]}. Other members stay, and the identifiers keep the
// order of the strokes.
app::Result<json::Value> compact_source(const json::Value& source) {
  if (!source.is_object()) return std::unexpected(invalid_data());
  const auto added = source.find("addedStrokes");
  // An empty stroke list is accepted, a missing one is an error.
  if (added == source.end() || !added->is_array())
    return std::unexpected(model::AppError("invalid_request", "Missing stroke patch."));
  json::Value stroke_ids = json::Value::array();
  for (const json::Value& stroke : *added) stroke_ids.push_back(id_of(stroke));
  json::Value out = copy_except(source, {"revision", "addedStrokes"});
  out["_sourceId"] = id_of(member_ref(source, "revision"));
  out["_strokeIds"] = std::move(stroke_ids);
  return out;
}

app::Result<json::Value> compact_mathematics(const json::Value& mathematics) {
  if (!mathematics.is_object()) return std::unexpected(invalid_data());
  json::Value out = copy_except(mathematics, {"revision", "result", "evaluation"});
  out["_mathId"] = id_of(member_ref(mathematics, "revision"));
  // Only the fact that there was a result is kept. The result and its evaluation are looked up in
  // the math cache on replay, by the revision's identifier.
  out["_hasResult"] = member_ref(mathematics, "result").is_object();
  return out;
}

// Members outside the skip list, "mathDocument" among them, are copied whole. The caller must have
// checked that the changes are an object.
app::Result<json::Value> compact_changes(const json::Value& changes) {
  json::Value out = copy_except(changes, {"pages", "source", "draft", "questionDraft", "mathematics"});
  if (const auto pages = changes.find("pages"); pages != changes.end()) out["pages"] = LUMARO_TRY(compact_pages(*pages));
  if (const auto source = changes.find("source"); source != changes.end())
    out["source"] = LUMARO_TRY(compact_source(*source));
  for (std::string_view key : {std::string_view("draft"), std::string_view("questionDraft")}) {
    if (const auto draft = changes.find(key); draft != changes.end())
      out[std::string(key)] = reference("_versionId", id_of(*draft));
  }
  if (const auto math = changes.find("mathematics"); math != changes.end())
    out["mathematics"] = LUMARO_TRY(compact_mathematics(*math));
  return out;
}

// Expanding a receipt reads each referenced version back from its table,
// within the notebook of the stored command.
struct Expansion {
  // Held by reference, so an Expansion must not outlive the connection it was built with.
  base::Connection& connection;
  std::string notebook_id;

  // Reads the record as its model type and writes it back to JSON, so the answer has the members
  // that the type's conversion gives.
  template <class T>
  app::Result<json::Value> record(Table table, const std::string& id) {
    return json::to_value(LUMARO_TRY(v3::object<T>(connection, table, notebook_id, id)));
  }

  // Reads the stored JSON without going through a model type.
  app::Result<json::Value> plain(Table table, const std::string& id) {
    return v3::object<json::Value>(connection, table, notebook_id, id);
  }

  app::Status pages(json::Value& pages) {
    if (!pages.is_object()) return std::unexpected(invalid_data());
    if (const auto entries = pages.find("entries"); entries != pages.end() && entries->is_array()) {
      for (json::Value& entry : *entries) {
        if (!entry.is_object()) return std::unexpected(invalid_data());
        for (std::string_view key : kImageMembers) {
          const auto ref = entry.find(key);
          if (ref == entry.end()) continue;
          const json::Value asset_id = member_or_null(*ref, "_assetId");
          // The whole reference object gives way to the record. A reference without a string
          // identifier is left in place.
          if (asset_id.is_string()) *ref = LUMARO_TRY(plain(Table::ImageAssets, asset_id.get<std::string>()));
        }
      }
    }
    if (const auto review = pages.find("review"); review != pages.end()) {
      const json::Value review_id = member_or_null(*review, "_reviewId");
      if (review_id.is_string()) *review = LUMARO_TRY(plain(Table::PageReviewState, review_id.get<std::string>()));
    }
    return {};
  }

  app::Status source(json::Value& source) {
    if (!source.is_object()) return std::unexpected(invalid_data());
    const json::Value source_id = member_or_null(source, "_sourceId");
    const json::Value stroke_ids = member_or_null(source, "_strokeIds");
    // The references were copied above, so they can go now; left in, they would show up in the
    // replayed answer.
    source.erase("_sourceId");
    source.erase("_strokeIds");
    if (!stroke_ids.is_array()) return std::unexpected(invalid_data());
    // The whole list is checked before the first read, so a malformed identifier fails the replay
    // without touching the tables.
    for (const json::Value& id : stroke_ids) {
      if (!id.is_string()) return std::unexpected(invalid_data());
    }
    if (!source_id.is_string()) return std::unexpected(model::AppError("invalid_request", "Invalid source receipt."));
    source["revision"] = LUMARO_TRY(record<model::SourceRevision>(Table::Sources, source_id.get<std::string>()));
    // One read per identifier, in list order, which restores the order the strokes had in the
    // original answer.
    json::Value strokes = json::Value::array();
    for (const json::Value& id : stroke_ids)
      strokes.push_back(LUMARO_TRY(record<model::Stroke>(Table::Strokes, id.get<std::string>())));
    source["addedStrokes"] = std::move(strokes);
    return {};
  }

  template <class T>
  app::Status version(json::Value& member, Table table) {
    // Unlike a source or mathematics receipt, the draft's reference carries no other members, so
    // the record replaces it entirely.
    const json::Value version_id = member_or_null(member, "_versionId");
    if (!version_id.is_string()) return std::unexpected(model::AppError("invalid_request", "Invalid draft receipt."));
    member = LUMARO_TRY(record<T>(table, version_id.get<std::string>()));
    return {};
  }

  app::Status mathematics(json::Value& mathematics) {
    if (!mathematics.is_object()) return std::unexpected(invalid_data());
    const json::Value math_id = member_or_null(mathematics, "_mathId");
    const json::Value has_result = member_or_null(mathematics, "_hasResult");
    mathematics.erase("_mathId");
    mathematics.erase("_hasResult");
    // A missing identifier is allowed here and gives a null revision, where a source receipt would
    // be refused.
    mathematics["revision"] =
        math_id.is_string() ? LUMARO_TRY(record<model::MathRevision>(Table::Mathematics, math_id.get<std::string>()))
                            : json::Value(nullptr);
    json::Value result = nullptr;
    json::Value evaluation = nullptr;
    // If the cache no longer holds the result, the replay still succeeds, with null for both
    // result and evaluation. An evaluation is only given together with a result.
    if (has_result.is_boolean() && has_result.get<bool>() && math_id.is_string()) {
      const v3::CachedResult cached = LUMARO_TRY(v3::cached_result(connection, math_id.get_ref<const std::string&>()));
      if (cached.result) {
        result = json::to_value(*cached.result);
        if (cached.evaluation) evaluation = json::to_value(*cached.evaluation);
      }
    }
    mathematics["result"] = std::move(result);
    mathematics["evaluation"] = std::move(evaluation);
    return {};
  }

  app::Status expand(json::Value& answer) {
    // Works in place, so an error part way leaves the answer half expanded; replay then returns
    // the error and drops the answer.
    json::Value* changes = change_set(answer);
    if (changes == nullptr) return {};
    if (const auto pages_member = changes->find("pages"); pages_member != changes->end())
      LUMARO_CHECK(pages(*pages_member));
    if (const auto source_member = changes->find("source"); source_member != changes->end())
      LUMARO_CHECK(source(*source_member));
    if (const auto draft = changes->find("draft"); draft != changes->end())
      LUMARO_CHECK(version<model::DraftVersion>(*draft, Table::DraftVersions));
    if (const auto question = changes->find("questionDraft"); question != changes->end())
      LUMARO_CHECK(version<model::QuestionDraftVersion>(*question, Table::QuestionDraftVersions));
    if (const auto math = changes->find("mathematics"); math != changes->end()) LUMARO_CHECK(mathematics(*math));
    return {};
  }

  // The older form: the notebook's strokes up to a rowid stood for "strokes".
  app::Status strokes_up_to(json::Value& answer) {
    if (!answer.is_object()) return {};
    const auto cutoff_member = answer.find("_strokeCutoff");
    if (cutoff_member == answer.end()) return {};
    // A JSON integer within the signed 64-bit range, else none.
    const std::optional<std::int64_t> cutoff = json::int64_of(&*cutoff_member);
    // Erased before the value is judged, so an unusable cutoff still leaves no marker behind; the
    // answer then gets no strokes added. The iterator is invalid from here on.
    answer.erase(cutoff_member);
    if (!cutoff) return {};
    base::Statement statement = LUMARO_TRY(connection.prepare(kStrokesUpTo));
    const std::vector<std::string> texts = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(
        {notebook_id, *cutoff}, [](const base::Row& row) { return row.get<std::string>(0); }))));
    json::Value strokes = json::Value::array();
    for (const std::string& text : texts) strokes.push_back(LUMARO_TRY(read_json_value(text)));
    answer["strokes"] = std::move(strokes);
    return {};
  }
};

// The fields follow the column order of the stored-command query. The notebook may be null in the
// table.
struct StoredCommand {
  std::optional<std::string> notebook_id;
  std::string payload_hash;
  std::string result;
};

bool is_receipt_version_two(const json::Value& answer) {
  if (!answer.is_object()) return false;
  const auto version = answer.find(kReceiptVersion);
  if (version == answer.end()) return false;
  // The type is tested before the conversion, which would throw on a string. A version written as
  // 2.0 is a float and doesn't count.
  return (version->is_number_unsigned() || version->is_number_integer()) && version->get<std::int64_t>() == 2;
}

}  // namespace

namespace v3 {

app::Result<json::Value> compact(const json::Value& result) {
  if (!result.is_object()) return std::unexpected(invalid_data());
  const auto admission = result.find("admission");
  // Must pick the same holder as change_set, since compact_text looks up its place in the receipt
  // through that function.
  const json::Value& holder = admission != result.end() ? *admission : result;
  const json::Value* changes = nullptr;
  if (holder.is_object()) {
    const auto found = holder.find("changes");
    if (found != holder.end() && found->is_object()) changes = &*found;
  }
  json::Value receipt;
  if (changes == nullptr) {
    // With no change set the whole answer is copied and just gains the version marker.
    receipt = result;
  } else if (admission != result.end()) {
    receipt = copy_except(result, {"admission"});
    json::Value admitted = copy_except(holder, {"changes"});
    admitted["changes"] = LUMARO_TRY(compact_changes(*changes));
    receipt["admission"] = std::move(admitted);
  } else {
    receipt = copy_except(result, {"changes"});
    receipt["changes"] = LUMARO_TRY(compact_changes(*changes));
  }
  receipt[std::string(kReceiptVersion)] = 2;
  return receipt;
}

// Takes the answer by mutable reference because it lends the "mathDocument" projection to the
// receipt instead of copying it. The projection is put back on the error paths too, so the caller
// finds its answer as it was.
app::Result<std::string> compact_text(json::Value& result) {
  json::Value* changes = change_set(result);
  // The empty iterator stands in when there is no change set; the next test checks for that first
  // and never compares it.
  const auto document = changes != nullptr ? changes->find("mathDocument") : json::Value::iterator();
  if (changes == nullptr || document == changes->end()) return json::write(LUMARO_TRY(compact(result)));
  // Moved out, the projection leaves a null in its place, which the receipt
  // copies; the projection then takes that place in the receipt.
  json::Value lent = std::move(*document);
  app::Result<json::Value> receipt = compact(result);
  json::Value* kept = receipt ? change_set(*receipt) : nullptr;
  const auto place = kept != nullptr ? kept->find("mathDocument") : json::Value::iterator();
  if (kept == nullptr || place == kept->end()) {
    *document = std::move(lent);
    if (!receipt) return std::unexpected(std::move(receipt.error()));
    return std::unexpected(invalid_data());
  }
  *place = std::move(lent);
  // The text has to be written while the projection sits in the receipt; moved back earlier, it
  // would be stored as null.
  std::string text = json::write(*receipt);
  *document = std::move(*place);
  return text;
}

}  // namespace v3

app::Result<bool> command_stored(base::Connection& connection, std::string_view command_id,
                                 std::string_view payload_hash) {
  // False covers both an unknown identifier and one stored with another payload hash; replay tells
  // the two apart.
  return LUMARO_TRY(connection.query_row("SELECT EXISTS(SELECT 1 FROM commands WHERE id=?1 AND payload_hash=?2)",
                                         {command_id, payload_hash},
                                         [](const base::Row& row) { return row.get<bool>(0); }));
}

// Has three outcomes: no value for an identifier not yet stored, a conflict error for one stored
// with a different hash, and the rebuilt answer for a match.
app::Result<std::optional<json::Value>> replay(base::Connection& connection, std::string_view kind,
                                               const json::Value& arguments) {
  const std::string_view command_id = LUMARO_TRY(text(arguments, "commandId"));
  LUMARO_CHECK(validate_id(command_id));
  const std::optional<StoredCommand> stored = LUMARO_TRY(optional_row(
      connection.query_row_kept(kStored, command_id, [](const base::Row& row) -> base::Result<StoredCommand> {
        return StoredCommand{LUMARO_TRY(row.get<std::optional<std::string>>(0)), LUMARO_TRY(row.get<std::string>(1)),
                             LUMARO_TRY(row.get<std::string>(2))};
      })));
  if (!stored) return std::nullopt;

  // Hashed only once a row is found, so a new command skips this work. The comparison comes before
  // the stored answer is parsed, so a conflicting command never gets another command's result.
  const std::string payload_hash = LUMARO_TRY(hash(kind, arguments));
  if (payload_hash != stored->payload_hash)
    return std::unexpected(
        model::AppError("command_conflict", "This command identity has already been used for different content."));

  json::Value answer = LUMARO_TRY(read_json_value(stored->result));
  Expansion expansion{connection, stored->notebook_id.value_or(std::string())};
  if (is_receipt_version_two(answer)) {
    // The marker belongs to the stored form and must not reach the caller.
    answer.erase(std::string(kReceiptVersion));
    LUMARO_CHECK(expansion.expand(answer));
  } else {
    LUMARO_CHECK(expansion.strokes_up_to(answer));
  }
  return std::optional<json::Value>(std::move(answer));
}

}  // namespace lumaro::store
