// The reads of the investigation topics' view states: read_integer_view,
// read_counting_view, read_sequence_view and read_probability_view; the
// saved probability runs: read_probability_run, list_probability_runs and
// the trial task's finish; and the topics' snapshots anchored at one item
// version.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

using ViewRead = app::Result<json::Value> (*)(base::Connection&, std::string_view);

// The notebook must exist; then the topic's view passes unchanged.
app::Result<json::Value> topic_view_of(base::Connection& connection, const json::Value& arguments, ViewRead read) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  LUMARO_CHECK(notebook(connection, notebook_id));
  return read(connection, notebook_id);
}

// Asks for 21 rows, one more than kRunPageSize, so that the extra row tells whether a further page
// exists without a count query. The two numbers must change together. The highest rowid comes
// first.
constexpr std::string_view kRunPage =
    "SELECT data FROM probability_runs WHERE notebook_id=?1 ORDER BY rowid DESC LIMIT 21 OFFSET ?2";
constexpr std::uint64_t kRunPageSize = 20;

// A whole-number "offset"; anything else starts at the first page.
app::Result<std::uint64_t> page_offset(const json::Value& arguments) {
  const auto found = arguments.is_object() ? arguments.find("offset") : arguments.end();
  if (found == arguments.end() || !found->is_number_integer()) return 0;
  // Unsigned values are tested first because reading one above the signed maximum as int64 would
  // turn it negative, and the request would silently land on the first page instead of being
  // refused.
  if (found->is_number_unsigned()) {
    const std::uint64_t offset = found->get<std::uint64_t>();
    // The query binds the offset as a signed 64-bit number, so 9223372036854775807 is the largest
    // one accepted.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(model::AppError("invalid_request", "Choose a valid history page."));
    return offset;
  }
  const std::int64_t offset = found->get<std::int64_t>();
  // A negative offset is not an error: -5 gives 0, the first page.
  return offset < 0 ? 0 : static_cast<std::uint64_t>(offset);
}

// A topic item's own context, once, with the group version it reads its
// values from. A context the table does not hold is left for the topic's
// reader to report, as for the items the document lists.
template <class C>
app::Status hold_topic_context(base::Connection& connection, lumaro::foundation::Snapshot& snapshot, Table table,
                               const std::string& id, std::vector<C>& held) {
  // The snapshot may already hold this context from the items the document lists. A second copy is
  // not added, and the group version it links to is not loaded here again.
  for (const C& context : held)
    if (context.id == id) return {};
  // The stored text is fetched apart from its decoding, so that a missing row can be told from a
  // record that does not read: the first leaves the snapshot as it is, the second fails the whole
  // read.
  app::Result<std::string> text = v3::object_text(connection, table, snapshot.notebook_id, id);
  if (!text) {
    if (text.error().code == "not_found") return {};
    return std::unexpected(std::move(text.error()));
  }
  C context = LUMARO_TRY(read_json<C>(*text));
  // Copied out before the move on the next line, which leaves `context` unfit to be read.
  const std::optional<lumaro::foundation::ScopeRef> linked = context.scalar_scope;
  held.push_back(std::move(context));
  if (linked) LUMARO_CHECK(connected::load_scope(connection, snapshot, *linked));
  return {};
}

// The anchored version itself, when the current document no longer lists it
// (an item removed from the document, or replaced by a newer version): every
// topic reads the version asked for, with its own context, as the data and
// function topics load theirs.
app::Status hold_anchored_item(base::Connection& connection, lumaro::foundation::Snapshot& snapshot,
                               const lumaro::foundation::Item& item) {
  // Compares version ids, not item ids. If the document lists version v9 of an item and v7 is
  // asked for, v7 is added beside v9, so the snapshot can hold two versions of one item and an
  // item id alone does not single one out.
  bool held = false;
  for (const lumaro::foundation::Item& known : snapshot.items) held = held || known.id == item.id;
  if (!held) snapshot.items.push_back(item);
  if (!item.context_version_id) return {};
  // The reference points into the caller's item, not into snapshot.items, so the push_back above
  // cannot leave it dangling.
  const std::string& id = *item.context_version_id;
  // The item's own family picks both the table and the list to fill, and the first match ends the
  // search. Which snapshot method was called plays no part.
  if (lumaro::foundation::counting::is_counting(item))
    return hold_topic_context(connection, snapshot, Table::CountingContexts, id, snapshot.counting.contexts);
  if (lumaro::foundation::probability::is_probability(item))
    return hold_topic_context(connection, snapshot, Table::ProbabilityContexts, id, snapshot.probability.contexts);
  if (lumaro::foundation::integers::is_integer(item))
    return hold_topic_context(connection, snapshot, Table::IntegerContexts, id, snapshot.integer);
  if (lumaro::foundation::sequences::is_sequence(item))
    return hold_topic_context(connection, snapshot, Table::SequenceContexts, id, snapshot.sequence);
  // An item of another family is still held in the snapshot, but no context is loaded for it here.
  return {};
}

}  // namespace

app::Result<json::Value> Store::probability_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, probability::view);
}

app::Result<json::Value> Store::probability_run(const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string run_id(LUMARO_TRY(text(arguments, "runId")));
  return probability::load_run(*connection_, notebook_id, run_id);
}

app::Result<json::Value> Store::probability_runs(const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  LUMARO_CHECK(notebook(*connection_, notebook_id));
  const std::uint64_t offset = LUMARO_TRY(page_offset(arguments));
  auto statement = LUMARO_TRY(connection_->prepare(kRunPage));
  // The cast keeps the value because page_offset refuses anything above the signed maximum.
  const std::vector<std::string> texts = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(
      {notebook_id, static_cast<std::int64_t>(offset)}, [](const base::Row& row) { return row.get<std::string>(0); }))));
  json::Value runs = json::Value::array();
  // Stops after 20 rows, so the 21st is never decoded and cannot fail this page. A record among
  // the first 20 that does not read fails the page as a whole.
  for (std::size_t i = 0; i < texts.size() && i < kRunPageSize; ++i)
    runs.push_back(LUMARO_TRY(read_own_record(texts[i], notebook_id)));
  json::Value page = json::Value::object();
  // At offset 40, 21 rows give nextOffset 60, while 20 rows or fewer give null. Offsets count from
  // the newest run, so a run stored between two requests with a higher rowid shifts the rows by
  // one, and the next page begins with the run that ended the last.
  page["nextOffset"] = texts.size() > kRunPageSize ? json::Value(offset + kRunPageSize) : json::Value(nullptr);
  page["runs"] = std::move(runs);
  return page;
}

app::Result<json::Value> Store::finish_probability_run(std::string_view notebook_id, std::string_view run_id,
                                                       const json::Value& result) {
  return probability::finish_run(*this, notebook_id, run_id, result);
}

app::Result<json::Value> Store::integer_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, integers::view);
}

app::Result<json::Value> Store::counting_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, counting::view);
}

app::Result<json::Value> Store::sequence_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, sequences::view);
}

// Builds the snapshot for one item version, or for the request as it stands when it has no text
// "versionId". `identity` is the message of the refusal, not an id. One transaction spans the
// item, the snapshot and the added context, so that they are read from the same state of the
// store.
app::Result<lumaro::foundation::Snapshot> Store::anchored_snapshot(const json::Value& arguments,
                                                                   std::string_view identity) {
  base::Transaction reading = LUMARO_TRY(connection_->transaction());
  json::Value anchored = arguments;
  std::optional<lumaro::foundation::Item> anchor;
  // Without a version the item id is not compared either, and nothing is added to the snapshot
  // afterwards.
  if (const std::string* version_id = json::text_member(arguments, "versionId")) {
    const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
    anchor = LUMARO_TRY(v3::object<lumaro::foundation::Item>(*connection_, Table::MathItems, notebook_id, *version_id));
    // A missing "itemId" is accepted, but one that is present must be text equal to the stored
    // version's item id. A version of item "a" asked for with itemId "b", or with the number 7, is
    // refused.
    if (const json::Value* item_id = json::member(arguments, "itemId");
        item_id != nullptr && !(item_id->is_string() && item_id->get_ref<const std::string&>() == anchor->item_id))
      return std::unexpected(model::AppError("invalid_request", std::string(identity)));
    // Replaces any "item" the caller sent, so foundation_snapshot works from the stored version's
    // own reference. The change is made in the copy, and `arguments` stays as it came.
    anchored["item"] = json::to_value(anchor->reference());
  }
  lumaro::foundation::Snapshot snapshot = LUMARO_TRY(foundation_snapshot(anchored));
  // Runs after the snapshot is built, because it adds just what that snapshot does not hold yet.
  if (anchor) LUMARO_CHECK(hold_anchored_item(*connection_, snapshot, *anchor));
  LUMARO_CHECK(reading.commit());
  return snapshot;
}

namespace {
constexpr std::string_view kIdentity = "The item identity differs from its version.";
}  // namespace

// This and the three methods below do not test the item's family: a version of another topic gives
// a snapshot too, with the context its own family calls for. The item_of_family tests are separate
// reads.
app::Result<lumaro::foundation::Snapshot> Store::probability_snapshot(const json::Value& arguments) {
  return anchored_snapshot(arguments, kIdentity);
}
app::Result<lumaro::foundation::Snapshot> Store::counting_snapshot(const json::Value& arguments) {
  return anchored_snapshot(arguments, kIdentity);
}
app::Result<lumaro::foundation::Snapshot> Store::integer_snapshot(const json::Value& arguments) {
  return anchored_snapshot(arguments, kIdentity);
}
app::Result<lumaro::foundation::Snapshot> Store::sequence_snapshot(const json::Value& arguments) {
  return anchored_snapshot(arguments, kIdentity);
}

// The family's version and the item's topic records are not looked at: the
// family id alone names the topic.
app::Result<bool> Store::item_of_family(const json::Value& arguments, std::string_view family) {
  // Both ids are required here, unlike in anchored_snapshot, where the version may be left out. A
  // version that cannot be loaded is an error, not the answer false.
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string version_id(LUMARO_TRY(text(arguments, "versionId")));
  const lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(*connection_, Table::MathItems, notebook_id, version_id));
  // An item without a meaning, without a family in it, or with a family id that is not text
  // belongs to no topic, so the answer is false rather than an error.
  if (!item.meaning) return false;
  const json::Value* found = json::member(*item.meaning, "family");
  const std::string* id = found != nullptr ? json::text_member(*found, "id") : nullptr;
  // The whole id is compared, suffix included: "sequence-v2" would not match "sequence-v1".
  return id != nullptr && *id == family;
}

app::Result<bool> Store::is_data_item(const json::Value& arguments) {
  return item_of_family(arguments, "data-investigation-v1");
}
app::Result<bool> Store::is_probability_item(const json::Value& arguments) {
  return item_of_family(arguments, "probability-investigation-v1");
}
app::Result<bool> Store::is_counting_item(const json::Value& arguments) {
  return item_of_family(arguments, "counting-investigation-v1");
}
app::Result<bool> Store::is_integer_item(const json::Value& arguments) {
  return item_of_family(arguments, "integer-investigation-v1");
}
// This id has no "investigation" part, unlike the other four, so it cannot be built from the
// topic's name by their pattern.
app::Result<bool> Store::is_sequence_item(const json::Value& arguments) {
  return item_of_family(arguments, "sequence-v1");
}

}  // namespace lumaro::store
