/*
 * Moves data items between a notebook snapshot and self-contained JSON cases, and makes the
 * records that a new dataset version is stored as. A guide case is the plain capture with more
 * members added, and restore reads those same member names back, so a renamed key has to change on
 * both sides. The other two functions serve acceptance: manifest fills the caller's chunk maps and
 * answers the new version with its context, while save_original adds an asset to the prepared
 * change or reuses a sealed import.
 */
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/capture.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/versions.hpp"
#include "core/data/model/validate_rows.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {

// Follows the links from item to context to dataset version, and a failure at any of them ends the
// capture. The snapshot may have no document, in which case documentId is null.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& request) {
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
  json::Value out = json::Value::object();
  out["context"] = json::to_value(*held);
  out["dataset"] = json::to_value(*dataset);
  out["documentId"] = snapshot.document ? json::Value(snapshot.document->id) : json::Value(nullptr);
  out["item"] = item->to_value();
  out["profile"] = profile();
  out["sourceRevisionId"] = snapshot.source_revision_id;
  return out;
}

app::Result<json::Value> guide_capture(const Snapshot& snapshot, const json::Value& request) {
  json::Value out = LUMARO_TRY(capture(snapshot, request));
  json::Value chunks = json::Value::object();
  // Takes the row chunks the snapshot holds without filtering them by this item's version, keyed
  // by chunk id so that restore can put them back under the same ids.
  for (const auto& [chunk, rows] : snapshot.data.rows) chunks[chunk] = json::to_value(*rows);
  out["localChunks"] = std::move(chunks);
  const json::Value* recipe = json::member(request, "recipe");
  out["recipe"] = recipe != nullptr ? *recipe : json::Value::object();
  // The two members differ: model receives the captured probability item, while modelMapping keeps
  // the request's own object unchanged.
  if (const json::Value* model = json::member(request, "model"); model != nullptr && model->is_object()) {
    const json::Value* named = json::member(*model, "item");
    json::Value asked = json::Value::object();
    asked["item"] = named != nullptr ? *named : json::Value(nullptr);
    out["model"] = LUMARO_TRY(probability::capture(snapshot, asked));
    out["modelMapping"] = *model;
  }
  // Resolved again because capture answered only JSON, and the calculations below need the typed
  // rows and specification.
  const Item* item = LUMARO_TRY(item_for(snapshot, request));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));
  const std::vector<lumaro::data::Row> table = LUMARO_TRY(rows(snapshot, *held));
  const lumaro::data::Specification checked = LUMARO_TRY(specification(*item));
  const auto calculated = [&](std::string_view operation, const json::Value& arguments) -> app::Result<json::Value> {
    // Each calculation starts with a fresh budget, so the work spent on the row excerpt does not
    // reduce what the quality report may use.
    algebra::Budget budget = algebra::Budget::default_();
    core::Result<json::Value> result = lumaro::data::operations::calculate(checked, table, operation, arguments, budget);
    if (!result) return std::unexpected(model::math_error(std::move(result).error()));
    return std::move(*result);
  };
  // The excerpt follows the recipe as stored in the case, so an absent one has already become an
  // empty object. The quality report takes no arguments and therefore does not depend on the
  // recipe.
  const json::Value listed =
      LUMARO_TRY(calculated("data_rows", json::Value{{"count", 32}, {"maxRowBytes", 32768}, {"preview", true},
                                                     {"recipe", out["recipe"]}}));
  const json::Value* excerpt = json::member(listed, "rows");
  out["rowExcerpt"] = excerpt != nullptr ? *excerpt : json::Value(nullptr);
  out["quality"] = LUMARO_TRY(calculated("data_quality", json::Value::object()));
  return out;
}

app::Result<Snapshot> restore(const json::Value& guide_case) {
  // An absent member reads as null, so the checks below treat a missing key and an explicit null
  // alike.
  const auto read = [&](std::string_view key) -> const json::Value& {
    static const json::Value kNull;
    const json::Value* found = json::member(guide_case, key);
    return found != nullptr ? *found : kNull;
  };
  json::Result<Item> item = json::from_value<Item>(read("item"));
  json::Result<DataContext> held = json::from_value<DataContext>(read("context"));
  json::Result<DataVersion> dataset = json::from_value<DataVersion>(read("dataset"));
  if (!item || !held || !dataset || read("item").is_null() || read("context").is_null() ||
      read("dataset").is_null())
    return std::unexpected(invalid_data());
  const json::Value& revision = read("sourceRevisionId");
  const json::Value& chunks = read("localChunks");
  if (!revision.is_string() || !chunks.is_object()) return std::unexpected(invalid_data());
  Snapshot snapshot;
  // Each chunk goes back under its saved key, because the dataset version refers to its rows by
  // those ids.
  for (const auto& [chunk, listed] : chunks.items()) {
    if (!listed.is_array()) return std::unexpected(invalid_data());
    json::Result<std::vector<lumaro::data::Row>> rows = json::from_value<std::vector<lumaro::data::Row>>(listed);
    if (!rows) return std::unexpected(invalid_data());
    snapshot.data.rows.emplace(chunk, std::make_shared<const std::vector<lumaro::data::Row>>(std::move(*rows)));
  }
  // The notebook id is copied from the item here because the item is moved into the snapshot a few
  // lines below.
  snapshot.notebook_id = item->notebook_id;
  snapshot.draft.id = "captured";
  snapshot.draft.notebook_id = item->notebook_id;
  snapshot.draft.origin = model::InputOrigin(model::InputOrigin::Typed{});
  snapshot.items.push_back(std::move(*item));
  snapshot.data.contexts.push_back(std::move(*held));
  snapshot.data.versions.push_back(std::move(*dataset));
  snapshot.source_revision_id = revision.get<std::string>();
  if (const json::Value& model = read("model"); model.is_object()) {
    Snapshot probability = LUMARO_TRY(probability::restore(model));
    // The model's items and contexts are appended after the data item, while its connected and
    // probability parts replace the empty ones. The data part of the snapshot is left as filled
    // above.
    for (const Item& one : probability.items) snapshot.items.push_back(one);
    for (const Context& one : probability.contexts) snapshot.contexts.push_back(one);
    snapshot.connected = std::move(probability.connected);
    snapshot.probability = std::move(probability.probability);
  }
  return snapshot;
}

app::Result<Manifest> manifest(std::string_view notebook_id, const lumaro::data::Specification& specification,
                               std::vector<lumaro::data::Row> rows, const DataVersion* previous, RowChunks& chunks,
                               RowTexts& texts, bool branch, std::vector<json::Value> sources) {
  // Checked before the loop so that a refused table leaves the caller's chunks and texts
  // untouched.
  if (core::Result<void> valid = lumaro::data::model::validate_rows(specification, rows); !valid)
    return std::unexpected(model::math_error(std::move(valid).error()));
  Manifest out;
  DataVersion& made = out.version;
  const std::span<lumaro::data::Row> all(rows);
  // The last chunk takes what remains: 300 rows give chunks of 128, 128 and 44. An empty table
  // gives no chunks and a row count of 0.
  for (std::size_t at = 0; at < all.size(); at += kChunkRows) {
    const std::span<lumaro::data::Row> run = all.subspan(at, std::min(kChunkRows, all.size() - at));
    // The rows' list is written once: for the identity and for the store.
    std::string listed = rows_text(run);
    // The id follows from the notebook id and the rows' text, so two equal runs in a notebook get
    // the same id. The version then lists that id twice, while the rows and their text are stored
    // once.
    std::string chunk = chunk_id_of_text(notebook_id, listed);
    if (!chunks.contains(chunk)) {
      // The rows are this call's own and not read again past here.
      chunks.emplace(chunk, std::make_shared<const std::vector<lumaro::data::Row>>(std::make_move_iterator(run.begin()),
                                                                                  std::make_move_iterator(run.end())));
      texts.emplace(chunk, std::move(listed));
    }
    made.chunks.push_back(std::move(chunk));
  }
  made.id = id();
  made.notebook_id = std::string(notebook_id);
  // A revision keeps the dataset id of the previous version, while a first version or a branch
  // gets a new one. The parent link is set whenever there is a previous version, so a branch still
  // points to where it left off.
  made.dataset_id = previous != nullptr && !branch ? previous->dataset_id : id();
  if (previous != nullptr) made.parent_id = previous->id;
  made.schema_hash = digest::sha256_hex(lumaro::data::model::specification_text(specification));
  // Still the full count after the loop: the rows were moved out one by one, which empties the
  // elements but does not shorten the vector.
  made.row_count = rows.size();
  made.sources = std::move(sources);

  DataContext& reading = out.context;
  reading.id = id();
  reading.notebook_id = std::string(notebook_id);
  // Needs the version's id, so the version has to be filled in before its context.
  reading.dataset_version_id = made.id;
  reading.profile = profile();
  return out;
}

app::Result<std::string> save_original(const Snapshot& snapshot, const json::Value& payload, Prepared& prepared) {
  // With an import present its asset id is answered and nothing is added to the prepared change.
  // An import that is not yet sealed is refused.
  if (snapshot.data.import_record) {
    const std::string* status = json::text_member(*snapshot.data.import_record, "status");
    if (status == nullptr || *status != "sealed")
      return std::unexpected(model::AppError("invalid_request", "Seal the original import before acceptance."));
    return std::string(LUMARO_TRY(value(*snapshot.data.import_record, "assetId")));
  }
  std::string_view text;
  const json::Value* draft = json::member(payload, "fromDraft");
  // A true fromDraft takes precedence over a given text. With neither, the text stays empty and
  // the asset has a byte length of 0 and no chunks.
  if (draft != nullptr && draft->is_boolean() && draft->get<bool>()) {
    text = snapshot.draft.text;
  } else if (const json::Value* given = json::member(payload, "text"); given != nullptr && given->is_string()) {
    text = given->get_ref<const std::string&>();
  }
  std::string asset = id();
  prepared.data.assets.push_back(json::Value{{"byteLength", text.size()},
                                             {"id", asset},
                                             {"name", "Typed table"},
                                             {"notebookId", snapshot.notebook_id},
                                             {"sha256", digest::sha256_hex(text)},
                                             {"status", "sealed"}});
  // The cut is by bytes, and each chunk's offset is also part of its id. A text of 150000 bytes
  // gives offsets 0, 65536 and 131072, the last chunk holding 18928 bytes.
  for (std::size_t at = 0; at < text.size(); at += kAssetChunkBytes) {
    const std::string_view run = text.substr(at, kAssetChunkBytes);
    json::Value bytes = json::Value::array();
    auto& list = bytes.get_ref<json::Value::array_t&>();
    list.reserve(run.size());
    // The cast keeps bytes above 127 positive where char is signed: 0xC3 is stored as 195, not
    // -61. A character split between two chunks is harmless because the chunks hold numbers, not
    // text.
    for (const char c : run) list.emplace_back(static_cast<unsigned char>(c));
    prepared.data.asset_chunks.push_back(json::Value{{"assetId", asset},
                                                     {"bytes", std::move(bytes)},
                                                     {"id", asset + ":" + std::to_string(at)},
                                                     {"notebookId", snapshot.notebook_id},
                                                     {"offset", at}});
  }
  return asset;
}

}  // namespace lumaro::foundation::data
