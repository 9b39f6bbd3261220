/*
 * Checks and stores a prepared edit of a notebook's mathematical document, and merges patches into
 * its math view state. `commit` hands the edit to commit_in_order with a StoreTarget, whose
 * overrides turn each callback into statements on one connection for one notebook; source
 * references are checked before the record carrying them is inserted. `set_view` loads the stored
 * state, works out which line a patch concerns, checks that line against the current document and
 * writes the merged state back whole. No transaction is opened here, so undoing the earlier
 * statements of a failed call is up to the caller's transaction.
 */
#include "app/store/document/math_document.hpp"

#include <cmath>
#include <string>
#include <unordered_set>

#include "app/base/connection.hpp"
#include "app/foundation/commit.hpp"
#include "app/model/notebook.hpp"
#include "app/pages/passage.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/projection_steps.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::store::foundation {
namespace {

// Applies to one list of references, not to a whole edit: a batch of three lines may carry sixty.
// The refusal text in checked_sources spells the number out, so the two must change together.
constexpr std::size_t kSourceLimit = 20;

// SQLite's 'now' is UTC and %f gives seconds with three decimals, so the texts have a fixed width
// and sort in time order.
constexpr std::string_view kNow = "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')";
// The first draft of a command takes the revision the command produces; each
// further one the next ordinal after the notebook's highest, so that the
// drafts of one edit keep their order.
constexpr std::string_view kInsertDraft =
    "INSERT INTO draft_versions VALUES(?1,?2,NULL,?3,MAX((SELECT revision FROM notebooks WHERE id=?2)+1,"
    "COALESCE((SELECT MAX(ordinal) FROM draft_versions WHERE notebook_id=?2)+1,0)))";
// The inner join gives no row for a notebook without a current source.
constexpr std::string_view kCurrentSource =
    "SELECT s.data FROM sources s JOIN notebooks n ON n.current_source_id=s.id WHERE n.id=?1";
constexpr std::string_view kMathView = "SELECT data FROM math_view_state WHERE notebook_id=?1";
// The conflict clause needs notebook_id to be unique in the table. It replaces the whole text, so
// the merged state must be bound here, never a bare patch.
constexpr std::string_view kWriteMathView =
    "INSERT INTO math_view_state VALUES(?1,?2) ON CONFLICT(notebook_id) DO UPDATE SET data=excluded.data";


base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

model::AppError invalid_request(std::string message) { return model::AppError("invalid_request", std::move(message)); }

// The "sources" member of a stored value that must carry a list of them.
app::Result<std::vector<json::Value>> sources_list(const json::Value& holder) {
  // A missing list is an error rather than an empty one, so a record that lacks it is not stored
  // unchecked. An empty array passes.
  if (!holder.is_object()) return std::unexpected(invalid_data());
  const auto found = holder.find("sources");
  if (found == holder.end() || !found->is_array()) return std::unexpected(invalid_data());
  return std::vector<json::Value>(found->begin(), found->end());
}

// Ink needs both its source revision and its draft version in this notebook, a page is left to
// validate_passages, and typed input needs its draft version. `current` tightens the ink and page
// cases and changes nothing for typed ones.
app::Status checked_reference(base::Connection& connection, std::string_view notebook_id, const json::Value& reference,
                              bool current) {
  // The tests stop at the first that fails, so a non-object, a missing `kind` and a `kind` that is
  // not text all end as null and share one refusal.
  const std::string* kind = reference.is_object() && reference.contains("kind") && reference["kind"].is_string()
                                ? &reference["kind"].get_ref<const std::string&>()
                                : nullptr;
  if (kind == nullptr || (*kind != "ink" && *kind != "page" && *kind != "typed"))
    return std::unexpected(invalid_request("Unknown source reference."));
  if (*kind == "ink") {
    const std::string revision_id(LUMARO_TRY(text(reference, "sourceRevisionId")));
    const model::SourceRevision revision =
        LUMARO_TRY(v3::object<model::SourceRevision>(connection, Table::Sources, notebook_id, revision_id));
    const std::string draft_id(LUMARO_TRY(text(reference, "draftVersionId")));
    // The draft's content is not used: the lookup is made for its failure when the id names no
    // draft of this notebook.
    LUMARO_CHECK(v3::object<json::Value>(connection, Table::DraftVersions, notebook_id, draft_id));
    if (current) {
      // A revision that still exists can be stale: a reference to A is refused once the notebook's
      // current source is B.
      const std::string stored = LUMARO_TRY(connection.query_row(kCurrentSource, notebook_id, text_cell));
      const model::SourceRevision now = LUMARO_TRY(read_json<model::SourceRevision>(stored));
      if (now.id != revision.id)
        return std::unexpected(model::AppError("stale_source", "Review the current ink before accepting."));
    }
    return {};
  }
  if (*kind == "page") {
    // `kind` tags the reference and is no part of the passage, so it is removed from a copy and
    // the caller's reference stays whole.
    json::Value passage = reference;
    passage.erase("kind");
    json::Result<::lumaro::pages::PagePassage> read = json::from_value<::lumaro::pages::PagePassage>(passage);
    if (!read) return std::unexpected(invalid_data());
    // Only success or failure matters here; the passage texts this call returns are dropped.
    LUMARO_CHECK(pages::validate_passages(connection, notebook_id, {std::move(*read)}, current));
    return {};
  }
  // Ink and page references have returned above, so this is the typed case.
  const std::string draft_id(LUMARO_TRY(text(reference, "draftVersionId")));
  LUMARO_CHECK(v3::object<json::Value>(connection, Table::DraftVersions, notebook_id, draft_id));
  return {};
}

// Lives for one `commit` call. It holds a reference to the connection and a view of the notebook
// id, so both must outlive it. The order of calls is commit_in_order's; the methods keep no state
// of their own between them.
class StoreTarget final : public lumaro::foundation::CommitTarget {
 public:
  StoreTarget(base::Connection& connection, std::string_view notebook_id)
      : db_(connection), notebook_id_(notebook_id) {}

  app::Result<std::optional<std::string>> current_document_id() override { return head(db_, notebook_id_); }
  app::Result<std::string> commit_time() override { return LUMARO_TRY(db_.query_row(kNow, {}, text_cell)); }

  app::Status insert_draft(const model::DraftVersion& draft) override {
    // With the notebook at revision 7 and a highest ordinal of 5, the first draft gets MAX(8, 6) =
    // 8 and the second MAX(8, 9) = 9. The COALESCE is needed for a notebook without drafts,
    // because SQLite's MAX of several arguments is NULL as soon as one of them is.
    LUMARO_CHECK(db_.execute_kept(kInsertDraft, {draft.id, notebook_id_, json::to_text(draft)}));
    return {};
  }
  app::Status check_sources(const std::vector<json::Value>& sources) override {
    return checked_sources(db_, notebook_id_, sources, true);
  }
  app::Status insert_batch(const Batch& batch) override {
    // Each line is checked against the limit on its own, and all lines pass before the batch row
    // is written. Review lines must rest on the current ink and active pages, hence `true`.
    for (const json::Value& line : batch.items)
      LUMARO_CHECK(checked_sources(db_, notebook_id_, LUMARO_TRY(sources_list(line)), true));
    return insert(db_, notebook_id_, batch.id, batch);
  }
  app::Status insert_context(const Context& context) override {
    // Unlike review lines, given values may rest on ink that is no longer current (`false`), but
    // their references must still name records of this notebook.
    for (const json::Value& given : context.given_values)
      LUMARO_CHECK(checked_sources(db_, notebook_id_, LUMARO_TRY(sources_list(given)), false));
    // The argument may be absent, but one that is present must carry its own `sources` list.
    if (context.evaluation_argument)
      LUMARO_CHECK(checked_sources(db_, notebook_id_, LUMARO_TRY(sources_list(*context.evaluation_argument)), false));
    return insert(db_, notebook_id_, context.id, context);
  }
  app::Status insert_item(const Item& item) override {
    LUMARO_CHECK(checked_sources(db_, notebook_id_, item.sources, false));
    return insert(db_, notebook_id_, item.id, item);
  }
  app::Status insert_evidence(const json::Value& record) override {
    // Evidence arrives as plain JSON, so the row's id is taken from the record itself, before
    // anything is written.
    const std::string id(LUMARO_TRY(text(record, "id")));
    LUMARO_CHECK(db_.execute_kept("INSERT INTO math_evidence VALUES(?1,?2,?3)", {id, notebook_id_, json::write(record)}));
    return {};
  }
  app::Status insert_step(const Step& step) override { return insert(db_, notebook_id_, step.id, step); }
  app::Status insert_document(const Document& document) override {
    return insert(db_, notebook_id_, document.id, document);
  }
  // Inserting a document does not make it current; until this call, `head` still gives the earlier
  // one.
  app::Status make_head(const std::string& document_id) override { return select(db_, notebook_id_, document_id); }

  app::Status commit_connected(const lumaro::foundation::connected::ConnectedPrepared& part) override {
    return connected::commit(db_, notebook_id_, part);
  }

  app::Status commit_logic(const lumaro::foundation::logic::LogicPrepared& part) override {
    return logic::commit(db_, notebook_id_, part);
  }
  // The other topic parts come from topic preparers that are not part of this
  // build, so an edit never carries one; should one arrive, it is refused
  // rather than dropped.
  app::Status commit_geometry(const lumaro::foundation::geometry::GeometryPrepared& part) override {
    return geometry::commit(db_, notebook_id_, part);
  }
  // A sequence context is kept whole as its compact text.
  app::Status commit_sequences(const lumaro::foundation::sequences::SequencePrepared& part) override {
    return sequences::insert(db_, notebook_id_, part.contexts);
  }
  // A topic context is kept whole as its compact text, at most 256 KiB.
  app::Status commit_integers(const lumaro::foundation::integers::IntegerPrepared& part) override {
    return integers::insert(db_, notebook_id_, part.contexts);
  }
  app::Status commit_counting(const std::vector<lumaro::foundation::counting::CountingContext>& part) override {
    return counting::insert(db_, notebook_id_, part);
  }
  app::Status commit_probability(const std::vector<lumaro::foundation::probability::ProbabilityContext>& part) override {
    return probability::insert(db_, notebook_id_, part);
  }
  app::Status commit_data(const lumaro::foundation::data::DataPrepared& part) override {
    return data::commit(db_, notebook_id_, part);
  }

  app::Status select_item(const std::string& item_id) override {
    // set_view accepts only an item the current document lists, so an item new in this edit can be
    // selected only after make_head. It also clears the algebra selection.
    LUMARO_CHECK(set_view(db_, notebook_id_, json::Value{{"selectedItemId", item_id}}));
    return {};
  }
  app::Status select_algebra(const json::Value& selection) override {
    // Has to follow any select_item of the same edit, which would set this selection back to null.
    LUMARO_CHECK(connected::set_view(db_, notebook_id_, json::Value{{"selection", selection}}));
    return {};
  }

 private:
  static app::Status empty(bool is_empty) {
    if (is_empty) return {};
    return std::unexpected(model::AppError("unknown_command", "This notebook command is unavailable."));
  }

  base::Connection& db_;
  std::string_view notebook_id_;
};

// ---- the math view ----

bool text_among(const json::Value& value, std::initializer_list<std::string_view> names) {
  // A value that is not text fails just like an unknown name; the comparison is exact, including
  // case.
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  for (std::string_view name : names)
    if (text == name) return true;
  return false;
}

// Checks one view member before set_view stores it. A key without a branch here falls through to
// success, so a key added to set_view's list also needs a branch to be checked at all.
app::Status checked_line_value(base::Connection& connection, std::string_view notebook_id, std::string_view key,
                               const json::Value& value) {
  if (key == "lens") {
    if (!text_among(value, {"graph", "forms", "working", "solutions", "difference"}))
      return std::unexpected(invalid_request("Choose an item view."));
  } else if (key == "scrollTop") {
    // The number test comes first so that get<double>() runs only on a number. Both ends are
    // allowed: 0 and 10,000,000 pass, -1 does not.
    const bool fits = value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() >= 0 &&
                      value.get<double>() <= 10'000'000.0;
    if (!fits) return std::unexpected(invalid_request("Invalid scroll position."));
  } else if (key == "workingDraft" || key == "workingTerm") {
    // The limit counts Unicode scalars, not bytes: 1024 letters of two bytes each pass although
    // they take 2048 bytes.
    if (!value.is_string() || core::utf8_scalar_count(value.get_ref<const std::string&>()) > 1024)
      return std::unexpected(invalid_request(key == "workingDraft" ? "A working draft holds at most 1024 characters."
                                                                   : "A rule argument holds at most 1024 characters."));
  } else if (key == "workingRelation") {
    if (!text_among(value, {"on", "graph", "solves", "implies", "comment", "through", "equivalent"}))
      return std::unexpected(invalid_request("Choose a working relationship."));
  } else if (key == "workingRule") {
    if (!text_among(value, {"", "multiply_both_sides", "add_both_sides"}))
      return std::unexpected(invalid_request("Choose a working rule."));
  } else if (key == "workingPremise") {
    // A premise names an item together with one of its versions. The version is loaded from this
    // notebook and must belong to that item, so item A paired with a version of item B is refused.
    // The current document need not list it, and null is refused rather than taken as clearing the
    // premise.
    json::Result<lumaro::foundation::ItemRef> premise = json::from_value<lumaro::foundation::ItemRef>(value);
    if (!premise || value.is_null()) return std::unexpected(invalid_data());
    const Item stored = LUMARO_TRY(v3::object<Item>(connection, Table::MathItems, notebook_id, premise->version_id));
    if (stored.item_id != premise->item_id)
      return std::unexpected(invalid_request("This premise belongs to another item."));
  }
  return {};
}

// Lines leave the document but their view members would stay under "items"
// for good: each write keeps only the lines the current document lists (none
// without a document). `document` is the current one when the caller has read
// it already.
app::Status prune_lines(base::Connection& connection, std::string_view notebook_id, json::Value& state,
                        std::optional<Document>& document) {
  // Without stored lines there is nothing to drop, and the document is not read at all.
  const auto lines = state.find("items");
  if (lines == state.end() || !lines->is_object() || lines->empty()) return {};
  if (!document) {
    if (const std::optional<std::string> id = LUMARO_TRY(head(connection, notebook_id)))
      document = LUMARO_TRY(v3::object<Document>(connection, Table::MathDocuments, notebook_id, *id));
  }
  // The set holds views into the document's own strings, so `document` must not change while the
  // set is in use.
  std::unordered_set<std::string_view> listed;
  if (document)
    for (const lumaro::foundation::ItemRef& ref : document->items) listed.insert(ref.item_id);
  // erase returns the entry after the removed one, so the loop steps on by itself only when it
  // keeps a line. With A, B and C stored and B unlisted, erasing B continues at C.
  for (auto line = lines->begin(); line != lines->end();) {
    if (listed.contains(line.key()))
      ++line;
    else
      line = lines->erase(line);
  }
  return {};
}

}  // namespace

app::Status insert_text(base::Connection& connection, Table table, std::string_view notebook_id, std::string_view id,
                        const std::string& text) {
  // A table name cannot be a bound parameter, so it is joined into the statement from the enum's
  // name, while the values are bound. Without a column list this fits only tables of exactly id,
  // notebook and text in that order; draft_versions, with five values, has its own statement.
  std::string sql = "INSERT INTO ";
  sql += table_name(table);
  sql += " VALUES(?1,?2,?3)";
  LUMARO_CHECK(connection.execute_kept(sql, {id, notebook_id, text}));
  return {};
}

// The overloads differ in the table they choose. `id` becomes the row's key and must be the
// record's own id, since document lists and references look records up by it.
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, const Item& record) {
  return insert_text(connection, Table::MathItems, notebook_id, id, record.to_text());
}
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id, const Step& record) {
  return insert_text(connection, Table::MathSteps, notebook_id, id, record.to_text());
}
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id,
                   const Batch& record) {
  return insert_text(connection, Table::MathReviewBatches, notebook_id, id, record.to_text());
}
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id,
                   const Context& record) {
  return insert_text(connection, Table::MathContexts, notebook_id, id, record.to_text());
}
app::Status insert(base::Connection& connection, std::string_view notebook_id, std::string_view id,
                   const Document& record) {
  // The text is made once, so remember_written gets exactly what the row holds, and it runs only
  // after the insert has succeeded.
  const std::string text = record.to_text();
  LUMARO_CHECK(insert_text(connection, Table::MathDocuments, notebook_id, id, text));
  // The receipt's projection and the next read of the notebook read this
  // version back at once; a long page's version is a long text to parse.
  remember_written(text, record);
  return {};
}

app::Status checked_sources(base::Connection& connection, std::string_view notebook_id,
                            const std::vector<json::Value>& references, bool current) {
  // Counted before any lookup, so an oversized list costs no queries. An empty list passes.
  if (references.size() > kSourceLimit) return std::unexpected(invalid_request("Use at most twenty source references."));
  for (const json::Value& reference : references)
    LUMARO_CHECK(checked_reference(connection, notebook_id, reference, current));
  return {};
}

app::Status commit(base::Connection& connection, std::string_view notebook_id, Prepared prepared) {
  // The target lives only on this stack frame, while `prepared` is moved on and used up.
  StoreTarget target(connection, notebook_id);
  return lumaro::foundation::commit_in_order(std::move(prepared), target);
}

// Builds references in the shape checked_reference accepts. Every origin that is neither ink nor
// pages, LegacyUnattributed included, becomes a single typed reference to the draft; for pages the
// draft id is not used.
std::vector<json::Value> origin_sources(std::string_view draft_version_id, const model::InputOrigin& origin) {
  std::vector<json::Value> sources;
  if (const auto* ink = std::get_if<model::InputOrigin::Ink>(&origin)) {
    json::Value reference = json::Value::object();
    // The member is always present, as null when the ink has no candidate.
    reference["candidateId"] = ink->candidate_id ? json::Value(*ink->candidate_id) : json::Value(nullptr);
    reference["draftVersionId"] = draft_version_id;
    reference["kind"] = "ink";
    reference["sourceRevisionId"] = ink->source_revision_id;
    sources.push_back(std::move(reference));
  } else if (const auto* pages = std::get_if<model::InputOrigin::Pages>(&origin)) {
    sources = passage_sources(pages->passages);
  } else {
    sources.push_back(json::Value{{"draftVersionId", draft_version_id}, {"kind", "typed"}});
  }
  return sources;
}

app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& patch) {
  // No row means nothing was saved yet and starts from an empty object. A stored value that is not
  // an object is refused instead of being overwritten.
  const std::optional<std::string> stored = LUMARO_TRY(optional_row(connection.query_row(kMathView, notebook_id, text_cell)));
  json::Value state = stored ? LUMARO_TRY(read_json_value(*stored)) : json::Value::object();
  if (!state.is_object()) return std::unexpected(invalid_data());

  const auto text_of = [](const json::Value& object, std::string_view key) -> std::optional<std::string> {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  // The patch's selection wins, then its `itemId`, then the stored selection. With A selected, a
  // patch of `itemId` B and a lens changes B's lens and leaves A selected; a patch of a lens alone
  // changes A's.
  std::optional<std::string> target = text_of(patch, "selectedItemId");
  if (!target) target = text_of(patch, "itemId");
  if (!target) target = text_of(state, "selectedItemId");
  // Tests for presence, not for text, so an explicit null also goes through the selection steps.
  const bool selects = patch.is_object() && patch.contains("selectedItemId");

  // Selecting a line takes the selection away from algebra and geometry and points logic at the
  // line. These writes come before the target is checked, so a refusal below relies on the caller
  // rolling back.
  if (selects) {
    LUMARO_CHECK(connected::set_view(connection, notebook_id, json::Value{{"selection", nullptr}}));
    LUMARO_CHECK(geometry::set_view(connection, notebook_id, json::Value{{"selection", nullptr}}));
    LUMARO_TRY(logic::set_view(connection, notebook_id,
                               json::Value{{"selection", json::Value{{"kind", "item"},
                                                                      {"itemId", target ? json::Value(*target) : json::Value()}}}}));
  }
  std::optional<Document> document;
  // Without a target there is no line to hold the patch's members, so they are passed over;
  // pruning and writing still happen.
  if (target) {
    const std::optional<std::string> document_id = LUMARO_TRY(head(connection, notebook_id));
    if (!document_id) return std::unexpected(invalid_request("Open a mathematical document first."));
    document = LUMARO_TRY(v3::object<Document>(connection, Table::MathDocuments, notebook_id, *document_id));
    // Matched by item id, not by version, so a line keeps its view settings when the item gets a
    // new version.
    const bool listed = std::any_of(document->items.begin(), document->items.end(),
                                    [&](const lumaro::foundation::ItemRef& ref) { return ref.item_id == *target; });
    if (!listed) return std::unexpected(invalid_request("Select an active mathematical item."));
    if (selects) state["selectedItemId"] = patch["selectedItemId"];
    if (!state.contains("items") || !state["items"].is_object()) state["items"] = json::Value::object();
    json::Value& line = state["items"][*target];
    if (!line.is_object()) line = json::Value::object();
    // Members of the patch outside this list are ignored, not refused.
    for (std::string_view key :
         {"lens", "scrollTop", "workingDraft", "workingRelation", "workingRule", "workingTerm", "workingPremise"}) {
      const auto found = patch.find(key);
      if (found == patch.end()) continue;
      // A refusal partway leaves just the local `state` changed, since the math view is written
      // only at the end.
      LUMARO_CHECK(checked_line_value(connection, notebook_id, key, *found));
      line[std::string(key)] = *found;
    }
  }
  // Runs after the merge and reuses the document read above. The line just changed stays, because
  // it was found to be listed.
  LUMARO_CHECK(prune_lines(connection, notebook_id, state, document));
  LUMARO_CHECK(connection.execute_kept(kWriteMathView, {notebook_id, json::write(state)}));
  return view_state::Saved::Written;
}

}  // namespace lumaro::store::foundation
