// Keeping a notebook's mathematical document in step with its ink and pages.
//
// Every line of the document remembers where it came from (its "sources": ink
// strokes of a source revision, passages of page readings, typed drafts). When
// the learner erases ink or removes pages, the command that did so also runs
// this reconciliation, inside its own transaction, so that the change of the
// sources and the change of the document are kept or lost together:
//  - a line whose sources are all gone leaves the document;
//  - a line that lost some of them gets a new version marked
//    "source_review_required" (which calculation refuses) and keeps its sources;
//  - given values and evaluation arguments read from vanished sources are
//    dropped from the line's context, in a new context version;
//  - algebra groups follow the new item versions (store::connected);
//  - when anything changed, a new document version becomes current, and a
//    view's selection that names what it no longer lists is dropped.
// After "clear_thought" (cleared) everything leaves the document.
//
// Nothing is ever changed in place: each new version names the one it
// replaces, and is stored before anything that refers to it. A reconciliation
// that finds nothing to do writes nothing, so running it twice is harmless.
#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/model/notebook.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/foundation.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/reconcile.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/data_reconcile.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/ids.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::foundation {
namespace {

using lumaro::foundation::ItemRef;

constexpr std::string_view kCurrentSource =
    "SELECT s.data FROM sources s JOIN notebooks n ON n.current_source_id=s.id WHERE n.id=?1";

constexpr std::string_view kReviewCode = "source_review_required";
constexpr std::string_view kReviewMessage = "Part of the source was removed. Review this item again before calculating.";

using json::member;
using json::text_member;

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

}  // namespace

app::Result<SourceCheck> SourceCheck::current(base::Connection& connection, std::string_view notebook_id) {
  SourceCheck check(connection, notebook_id);
  const ::lumaro::pages::PageCollection collection = LUMARO_TRY(pages::current_collection(connection, notebook_id));
  for (const ::lumaro::pages::PageEntry& entry : collection.entries) check.page_versions_.insert(entry.page_version_id);
  const std::string stored = LUMARO_TRY(connection.query_row(kCurrentSource, notebook_id, text_cell));
  const model::SourceRevision now = LUMARO_TRY(read_json<model::SourceRevision>(stored));
  check.active_strokes_.insert(now.active_stroke_ids.begin(), now.active_stroke_ids.end());
  return check;
}

app::Result<bool> SourceCheck::valid(const json::Value& reference) {
  const std::string* kind = text_member(reference, "kind");
  if (kind == nullptr || (*kind != "ink" && *kind != "page")) return true;
  if (*kind == "page") {
    const std::string* page_version = text_member(reference, "pageVersionId");
    return page_version != nullptr && page_versions_.contains(*page_version);
  }
  const std::string* named = text_member(reference, "sourceRevisionId");
  const std::string revision_id = named != nullptr ? *named : std::string();
  auto known = revisions_.find(revision_id);
  if (known == revisions_.end()) {
    // A revision that is gone or does not read only makes the reference
    // invalid; a failing database is still a failure.
    app::Result<model::SourceRevision> revision =
        v3::object<model::SourceRevision>(connection_, Table::Sources, notebook_id_, revision_id);
    bool shares = false;
    if (revision) {
      shares = std::any_of(revision->active_stroke_ids.begin(), revision->active_stroke_ids.end(),
                           [&](const std::string& stroke) { return active_strokes_.contains(stroke); });
    } else if (revision.error().code != "not_found" && revision.error().code != "invalid_data") {
      return std::unexpected(std::move(revision).error());
    }
    known = revisions_.emplace(revision_id, shares).first;
  }
  return known->second;
}

app::Result<std::size_t> SourceCheck::count_valid(const std::vector<json::Value>& references) {
  std::size_t count = 0;
  for (const json::Value& reference : references)
    if (LUMARO_TRY(valid(reference))) ++count;
  return count;
}

app::Result<bool> SourceCheck::keeps(const json::Value& holder) {
  const json::Value* sources = member(holder, "sources");
  if (sources == nullptr || !sources->is_array() || sources->empty()) return true;
  for (const json::Value& reference : *sources)
    if (!LUMARO_TRY(valid(reference))) return false;
  return true;
}

app::Result<bool> SourceCheck::filter_given_values(std::vector<json::Value>& given_values) {
  std::vector<json::Value> kept;
  kept.reserve(given_values.size());
  for (json::Value& value : given_values)
    if (LUMARO_TRY(keeps(value))) kept.push_back(std::move(value));
  const bool dropped = kept.size() != given_values.size();
  given_values = std::move(kept);
  return dropped;
}

namespace {

// One line of the document through the reconciliation: its version as loaded,
// then each new version made in this pass.
struct Line {
  lumaro::foundation::Item item;
  bool remade = false;

  // A new version of the line: fresh id, the version it replaces as parent.
  lumaro::foundation::Item& next() {
    item.parent_version_id = item.id;
    item.id = store::id();
    remade = true;
    return item;
  }
};

// The line's own context (not a topic's): given values and an evaluation
// argument taken from vanished sources leave it. A line of a topic family
// keeps its inputs in its topic's context, which its topic's own pass
// follows; so does a line kept as text that names a topic's context (one
// beside a logic argument names the argument's): neither has a scalar context.
app::Result<bool> reconcile_context(base::Connection& connection, std::string_view notebook_id, Line& line,
                                    SourceCheck& sources) {
  if (!line.item.context_version_id || lumaro::foundation::topic::family_of(line.item) != nullptr) return false;
  const json::Value stored =
      LUMARO_TRY(v3::object<json::Value>(connection, Table::MathContexts, notebook_id, *line.item.context_version_id));
  if (lumaro::foundation::topic::topic_context(stored)) return false;
  json::Result<lumaro::foundation::Context> read = lumaro::foundation::Context::from_value(stored);
  if (!read) return std::unexpected(invalid_data());
  lumaro::foundation::Context context = std::move(*read);
  bool changed = LUMARO_TRY(sources.filter_given_values(context.given_values));
  if (context.evaluation_argument && !LUMARO_TRY(sources.keeps(*context.evaluation_argument))) {
    context.evaluation_argument.reset();
    changed = true;
  }
  if (!changed) return false;
  context.parent_id = context.id;
  context.id = store::id();
  LUMARO_CHECK(insert(connection, notebook_id, context.id, context));
  lumaro::foundation::Item& item = line.next();
  item.context_version_id = context.id;
  LUMARO_CHECK(insert(connection, notebook_id, item.id, item));
  return true;
}

}  // namespace

app::Status reconcile(base::Connection& connection, std::string_view notebook_id, bool cleared) {
  const std::optional<std::string> head_id = LUMARO_TRY(head(connection, notebook_id));
  if (!head_id) return {};
  const lumaro::foundation::Document current =
      LUMARO_TRY(v3::object<lumaro::foundation::Document>(connection, Table::MathDocuments, notebook_id, *head_id));
  SourceCheck sources = LUMARO_TRY(SourceCheck::current(connection, notebook_id));

  lumaro::foundation::Document next = current;
  next.items.clear();
  bool changed = false;
  for (const ItemRef& ref : current.items) {
    Line line{LUMARO_TRY(
        v3::object<lumaro::foundation::Item>(connection, Table::MathItems, notebook_id, ref.version_id))};
    const std::size_t valid = LUMARO_TRY(sources.count_valid(line.item.sources));
    if (cleared || (!line.item.sources.empty() && valid == 0)) {
      changed = true;
      continue;
    }
    const bool marked = line.item.interpretation_diagnostic && line.item.interpretation_diagnostic->code == kReviewCode;
    if (valid < line.item.sources.size() && !marked) {
      lumaro::foundation::Item& item = line.next();
      item.interpretation_diagnostic = model::AppError(kReviewCode, std::string(kReviewMessage));
      LUMARO_CHECK(insert(connection, notebook_id, item.id, item));
    }
    LUMARO_CHECK(reconcile_context(connection, notebook_id, line, sources));
    if (LUMARO_TRY(integers::reconcile_values(connection, notebook_id, line.item, sources))) line.remade = true;
    if (LUMARO_TRY(counting::reconcile_values(connection, notebook_id, line.item, sources))) line.remade = true;
    if (LUMARO_TRY(probability::reconcile_values(connection, notebook_id, line.item, sources))) line.remade = true;
    if (LUMARO_TRY(data::reconcile_values(connection, notebook_id, line.item, sources))) line.remade = true;
    changed = changed || line.remade;
    next.items.push_back(line.item.reference());
  }

  if (LUMARO_TRY(connected::reconcile(connection, notebook_id, next, cleared, sources))) changed = true;
  if (LUMARO_TRY(geometry::reconcile(connection, notebook_id, next, cleared))) changed = true;
  if (LUMARO_TRY(integers::reconcile(connection, notebook_id, next))) changed = true;
  if (LUMARO_TRY(counting::reconcile(connection, notebook_id, next))) changed = true;
  if (LUMARO_TRY(probability::reconcile(connection, notebook_id, next))) changed = true;
  if (LUMARO_TRY(sequences::reconcile(connection, notebook_id, next))) changed = true;
  if (!changed) return {};

  next.parent_id = current.id;
  next.id = store::id();
  if (cleared) {
    next.working_step_ids.clear();
    next.proofs.clear();
  }
  LUMARO_CHECK(insert(connection, notebook_id, next.id, next));
  LUMARO_CHECK(select(connection, notebook_id, next.id));
  // The views' selections follow: one naming a group, construction, line or
  // system that left is dropped, or redo would restore it to a document that
  // no longer lists it. Only these two views select what the document lists;
  // a topic's view keeps its state by item, and a line that left is not
  // named by it again.
  LUMARO_CHECK(connected::drop_stale_selection(connection, notebook_id));
  return geometry::drop_stale_selection(connection, notebook_id);
}

}  // namespace lumaro::store::foundation
