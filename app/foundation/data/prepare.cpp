/*
 * Turns a data edit into a Prepared value holding the new document and whatever must be stored
 * with it. prepare checks that the edit started from the current document, materializes a new one
 * and resolves the target item. accept then builds a table from the payload, while the other item
 * edits start from the rows already held; both routes end in close, which makes the manifest, the
 * new item version and the document's entry for it. A working step leaves this path early, reruns
 * its analysis and files a step instead. An Edit carries the shared state by reference, and close
 * moves that state out, so close has to come last.
 */
#include "app/foundation/data/common.hpp"
#include "app/foundation/data/prepare.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "app/foundation/data/candidate.hpp"
#include "app/foundation/data/capture.hpp"
#include "app/foundation/data/operation.hpp"
#include "app/foundation/data/empirical.hpp"
#include "app/foundation/data/read.hpp"
#include "app/foundation/probability/review.hpp"
#include "app/foundation/step.hpp"
#include "app/foundation/versions.hpp"
#include "core/budget/budget.hpp"
#include "core/data/model/text.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::data {
namespace {

using lumaro::data::Row;
using lumaro::data::Specification;
using json::member;

// The refusal in close repeats this number in its text.
constexpr std::size_t kMaxItems = 100;

// Just the JSON value true counts: a missing value, 1 or the text "true" reads as false.
bool is_true(const json::Value* value) { return value != nullptr && value->is_boolean() && value->get<bool>(); }

// A missing value or one that is not a string matches nothing, not even an empty text.
bool text_is(const json::Value* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// What an edit works on once its item is found.
struct Edit {
  // The view and the references borrow from prepare's arguments and locals, so an Edit must not
  // outlive that call.
  std::string_view action;
  const json::Value& payload;
  const Snapshot& snapshot;
  // The edit steps fill these two in place, and close moves both out.
  Prepared& prepared;
  Document& document;
  const Item* item = nullptr;  // none: a new dataset
  // The sources the new item version will carry. They start as those of the edited item, and
  // accept may replace or clear them.
  std::vector<json::Value> item_sources;
};

// The sources of the open review batch's lines, joined, a repeat of the
// source just before dropped.
std::vector<json::Value> reading_sources(const Snapshot& snapshot) {
  // Only neighbours are compared, across line borders too: A, A, B, A comes out as A, B, A.
  std::vector<json::Value> out;
  if (!snapshot.batch) return out;
  for (const json::Value& line : snapshot.batch->items) {
    const json::Value* sources = member(line, "sources");
    if (sources == nullptr || !sources->is_array()) continue;
    for (const json::Value& source : *sources)
      if (out.empty() || !json::equal(out.back(), source)) out.push_back(source);
  }
  return out;
}

// The common end of every item edit. It empties the Edit it is given, so it can be called once per
// edit, with nothing read from the Edit afterwards.
app::Result<Prepared> close(Edit& edit, const Specification& specification, std::vector<Row> rows,
                            std::vector<json::Value> version_sources) {
  const Snapshot& snapshot = edit.snapshot;
  const DataContext* previous_context = nullptr;
  const DataVersion* previous = nullptr;
  // For a new dataset both pointers stay null, and the manifest is made without a previous
  // version.
  if (edit.item != nullptr) {
    previous_context = LUMARO_TRY(data::context(snapshot, *edit.item));
    previous = LUMARO_TRY(version(snapshot, *previous_context));
  }
  const bool branch = edit.action == "branch_data";
  Manifest made = LUMARO_TRY(manifest(snapshot.notebook_id, specification, std::move(rows), previous,
                                      edit.prepared.data.rows, edit.prepared.data.row_texts, branch,
                                      std::move(version_sources)));
  // The manifest is given the previous version but not the previous context, so the link to that
  // context and its inactive value sources are carried over here.
  if (edit.item != nullptr) {
    made.context.parent_id = edit.item->context_version_id;
    made.context.inactive_value_sources = previous_context->inactive_value_sources;
  }

  Item item;
  item.id = id();
  item.notebook_id = snapshot.notebook_id;
  // An edit keeps the item's identity, while a new dataset or a branch gets a fresh one. Editing
  // version V1 of item A gives a new version of A with parent V1; branching from V1 gives a new
  // item whose parent is still V1.
  item.item_id = edit.item == nullptr || branch ? id() : edit.item->item_id;
  if (edit.item != nullptr) item.parent_version_id = edit.item->id;
  item.authored_text = specification.name;
  item.sources = std::move(edit.item_sources);
  // A branch stays in the scope of the item it came from; just a new dataset opens another.
  item.scope_id = edit.item != nullptr ? edit.item->scope_id : id();
  item.meaning = json::Value{{"family", family()}, {"payload", json::to_value(specification)}};
  item.context_version_id = made.context.id;

  std::vector<ItemRef>& listed = edit.document.items;
  // The older version of the same item leaves the list, and the new one joins at the end. A branch
  // removes nothing, so the original stays listed beside it.
  if (!branch) std::erase_if(listed, [&](const ItemRef& held) { return held.item_id == item.item_id; });
  // Counted after the removal: with 100 items listed, an edit drops to 99 and fits, while a branch
  // or a new dataset is refused.
  if (listed.size() >= kMaxItems) return std::unexpected(invalid_request("Keep at most 100 active items."));
  listed.push_back(item.reference());

  // The reference above and this id are read before the item is moved away on the next line.
  edit.prepared.selected_item_id = item.item_id;
  edit.prepared.items.push_back(std::move(item));
  edit.prepared.data.contexts.push_back(std::move(made.context));
  edit.prepared.data.versions.push_back(std::move(made.version));
  edit.prepared.document = std::move(edit.document);
  return std::move(edit.prepared);
}

app::Result<Prepared> accept(Edit& edit) {
  const json::Value& payload = edit.payload;
  const Snapshot& snapshot = edit.snapshot;
  // Checked before the table is built, so an unconfirmed mapping costs no parsing.
  if (!is_true(member(payload, "mappingConfirmed")))
    return std::unexpected(invalid_request("Confirm the column meanings and observation unit."));
  Candidate table = LUMARO_TRY(candidate(snapshot, payload, never));
  // The text is trimmed first, so a unit made of spaces counts as missing.
  if (lumaro::data::model::trim(table.specification.observationUnit).empty())
    return std::unexpected(invalid_request("State what one row represents."));
  if (is_true(member(payload, "fromDraft"))) {
    // The reading is taken from the snapshot, so the payload must name the draft that the snapshot
    // holds. A missing baseDraftId is refused as stale too.
    if (!text_is(member(payload, "baseDraftId"), snapshot.draft.id))
      return std::unexpected(model::AppError("stale_draft", "Review the current source reading."));
    edit.item_sources = reading_sources(snapshot);
    // Recorded now because the item's sources may be cleared further down; the check then still
    // covers the sources that were read.
    edit.prepared.source_checks.push_back(edit.item_sources);
  }
  // Decides where the sources go for a new table without a trial source: a definition keeps them
  // on the item, any other role puts them on each cell.
  const bool definition = text_is(member(payload, "sourceRole"), "definition");
  std::vector<json::Value> version_sources;
  if (table.trial_source) {
    // The version cites the trial source alone and no original text is saved. The rows get fresh
    // ids.
    version_sources.push_back(*table.trial_source);
    for (Row& row : table.rows) row.id = id();
  } else if (edit.item == nullptr) {
    // The original is saved first because the version, each row and each cell cite its asset id.
    const std::string asset = LUMARO_TRY(save_original(snapshot, payload, edit.prepared));
    version_sources.push_back(asset_source(asset));
    const json::Value* header = member(payload, "header");
    // A header setting that is missing or not a boolean counts as true.
    const bool headed = header == nullptr || !header->is_boolean() || header->get<bool>();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      Row& row = table.rows[i];
      // Records are counted from 0 and a header takes record 0. The first data row is therefore
      // record 1 under a header and record 0 without one.
      const std::size_t record = headed ? i + 1 : i;
      row.id = id();
      row.origin["record"] = record;
      row.origin["assetId"] = asset;
      for (auto& [column, cell] : row.cells) {
        cell.origin["assetId"] = asset;
        cell.origin["record"] = record;
        cell.origin["sourceId"] = asset;
        if (!definition) cell.requiredSources = edit.item_sources;
      }
    }
  } else {
    // Replacing the table of an existing item keeps the sources of the version it held, and the
    // row ids stay as the candidate gave them.
    const DataContext* held = LUMARO_TRY(data::context(snapshot, *edit.item));
    version_sources = LUMARO_TRY(version(snapshot, *held))->sources;
  }
  // Must follow the loop above, which copies these sources into the cells before they leave the
  // item.
  if (!definition) edit.item_sources.clear();
  return close(edit, table.specification, std::move(table.rows), std::move(version_sources));
}

// A data analysis kept as a working step: the analysis is run again on the
// exact item version and context the payload names, and its whole record is
// the step's evidence, so the step can be read back at the observations and
// recipe it was made from after later edits of the item.
app::Result<Prepared> working_step(const Snapshot& snapshot, const json::Value& payload, Document document,
                                   Prepared prepared) {
  // Asked before the analysis runs, so a full document is refused without spending the work.
  LUMARO_CHECK(step_limit(document, 1, invalid_request("Keep at most 100 Working steps.")));
  const Item* item = LUMARO_TRY(item_for(snapshot, payload));
  algebra::Budget budget = algebra::Budget::default_();
  json::Value record = LUMARO_TRY(operation(snapshot, payload, budget));
  const DataContext* held = LUMARO_TRY(data::context(snapshot, *item));

  Step step;
  step.premises = {item->reference()};
  // The result is copied into the conclusion here, since the whole record is moved away when the
  // step is filed.
  const json::Value* result = member(record, "result");
  step.conclusion = json::Value{{"kind", "result"}, {"value", result != nullptr ? *result : json::Value()}};
  step.context_version_id = held->id;
  step.relation = "dataAnalysis";
  const json::Value* asked = member(payload, "operation");
  step.rule = json::Value{{"operation", asked != nullptr ? *asked : json::Value()}, {"version", 1}};
  // The back() calls below read the step and the evidence this call adds, and the document it
  // receives is moved out only afterwards.
  file_step(snapshot, payload, std::move(step), std::move(record), document, prepared);
  // The whole evidence record, its id and notebook included, is the step's
  // data part.
  prepared.steps.back().data = prepared.evidence.back();
  prepared.document = std::move(document);
  return prepared;
}

}  // namespace

app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, const Snapshot& snapshot) {
  // Static, so that payload can refer to it when the arguments hold none; lookups then go on from
  // a null value.
  static const json::Value kNull;
  const json::Value* given = member(arguments, "payload");
  const json::Value& payload = given != nullptr ? *given : kNull;

  Prepared prepared;
  const std::optional<std::string> current =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  prepared.base_document_id = current;
  const json::Value* base = member(payload, "baseDocumentId");
  // With a current document the payload must name its id. Without one, the base must be absent or
  // null, so an edit begun on a document that is gone is refused.
  const bool same = current ? text_is(base, *current) : (base == nullptr || base->is_null());
  if (!same) return std::unexpected(model::AppError("stale_document", "Review the current document before editing data."));

  Document document = LUMARO_TRY(materialize(snapshot, prepared));
  // Set after materialize, so the new id and the parent link replace whatever ids the returned
  // document had.
  document.id = id();
  document.parent_id = current;

  // Leaves before the current-version check below, because a step is tied to the exact item
  // version it names rather than to the one now listed.
  if (action == "append_working_step") return working_step(snapshot, payload, std::move(document), std::move(prepared));

  Edit edit{action, payload, snapshot, prepared, document};
  const json::Value* target = member(payload, "item");
  // A target that is null or absent leaves the edit without an item: accept_data then makes a new
  // dataset, and the other edits refuse.
  if (target == nullptr) target = member(payload, "replaceItem");
  if (target != nullptr && !target->is_null()) {
    const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", *target}}));
    const ItemRef reference = item->reference();
    // The document must list this exact reference. Finding the item in the snapshot is not enough,
    // since that alone does not show it is the current version.
    if (!snapshot.document || std::find(snapshot.document->items.begin(), snapshot.document->items.end(), reference) ==
                                  snapshot.document->items.end())
      return std::unexpected(model::AppError("stale_item", "Use the current dataset version."));
    if (const json::Value* seen = member(payload, "contextId")) {
      // A context id that is not a string is compared as an empty text.
      const std::string text = seen->is_string() ? seen->get<std::string>() : std::string();
      if (!item->context_version_id || *item->context_version_id != text)
        return std::unexpected(model::AppError("stale_context", "Use the current data context."));
    }
    edit.item = item;
    edit.item_sources = item->sources;
  }

  const bool known = action == "accept_data" || action == "branch_data" || action == "edit_data_rows" ||
                     action == "append_data_import";
  // Tested before the missing item, so an unknown action is reported as unknown rather than as
  // lacking an item.
  if (!known) return std::unexpected(invalid_request("Unknown Data change."));
  if (action == "accept_data") return accept(edit);
  if (edit.item == nullptr) return std::unexpected(invalid_request("Choose a Data item."));

  const DataContext* held = LUMARO_TRY(data::context(snapshot, *edit.item));
  const DataVersion* dataset = LUMARO_TRY(version(snapshot, *held));
  // A copy, because appending an import may change the list while the held version must stay as it
  // was.
  std::vector<json::Value> sources = dataset->sources;
  const Specification checked = LUMARO_TRY(specification(*edit.item));
  std::vector<Row> table = LUMARO_TRY(rows(snapshot, *held));
  // branch_data matches neither line, so its rows and sources reach close unchanged under a new
  // item identity.
  if (action == "edit_data_rows") LUMARO_CHECK(edit_rows(payload, checked, dataset->id, table));
  if (action == "append_data_import") LUMARO_CHECK(append_rows(snapshot, payload, checked, table, sources, prepared));
  return close(edit, checked, std::move(table), std::move(sources));
}

namespace {

// A probability proposal's "sourceData" is estimated here. It is lent from
// this source because every build that edits a notebook links the data edits.
const probability::LentEstimate kEmpiricalEstimate{
    [](const Snapshot& snapshot, const json::Value& source) { return empirical(snapshot, source); }};

}  // namespace

}  // namespace lumaro::foundation::data
