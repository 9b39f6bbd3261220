// The Numbers, counting, probability and sequence records after an edit of a notebook's
// sources: inputs whose sources are gone lose their values, and items linked
// to a shared group follow the group versions the document lists.
//
// The topics keep their inputs in a context record of their own table and
// propagate the same way, so one algorithm serves them all, told apart by a
// small table of what differs. A sequence's parameters carry no sources, so
// only the following of groups applies to it.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/integers/review.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/probability/review.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/sequences/review.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/reconcile.hpp"
#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

using lumaro::foundation::Document;
using lumaro::foundation::Item;
using lumaro::foundation::Prepared;
using lumaro::foundation::Snapshot;

// 256 × 1,024, compared with the byte length of a record's text. The comparison is strict, so a
// record of exactly 262,144 bytes is still written.
constexpr std::size_t kMaxTopicRecordBytes = 262'144;

// What tells the two topics apart.
template <class ContextT>
struct Topic {
  // Compared with the id in an item's meaning for the cheap first look in `follow`; `is_topic`
  // decides once items are in hand.
  std::string_view family;
  // Holds the topic's contexts only; items of every topic go to `Table::MathItems`.
  Table table;
  std::string_view missing_context;  // an item without a context version, when its inputs are checked
  std::string_view absent_context;   // the same, when the document's items are loaded to follow their groups
  std::string_view too_large;        // a record over 256 KiB
  std::string_view foreign;          // a context of another notebook
  bool (*is_topic)(const Item&);
  // Reads the snapshot and leaves new items, contexts and the document in `Prepared`; it gets no
  // connection, so writing the rows is left to `follow`.
  app::Status (*propagate)(const Snapshot&, Prepared&);
  // An accessor rather than a member pointer, because the list lies at a different depth: nested
  // for integers and sequences, directly in `Prepared` for counting and probability.
  std::vector<ContextT>& (*contexts)(Prepared&);
};

std::vector<lumaro::foundation::integers::IntegerContext>& integer_contexts(Prepared& prepared) {
  return prepared.integer.contexts;
}
std::vector<lumaro::foundation::counting::CountingContext>& counting_contexts(Prepared& prepared) {
  return prepared.counting;
}
std::vector<lumaro::foundation::probability::ProbabilityContext>& probability_contexts(Prepared& prepared) {
  return prepared.probability;
}
std::vector<lumaro::foundation::sequences::SequenceContext>& sequence_contexts(Prepared& prepared) {
  return prepared.sequence.contexts;
}

// Initialized by position. The four messages after the table share one type, so swapping two of
// them would compile and only show as the wrong error text.
const Topic<lumaro::foundation::integers::IntegerContext> kIntegers{
    "integer-investigation-v1",
    Table::IntegerContexts,
    "Missing Numbers context.",
    "The integer context is absent.",
    "Keep each integer record within 256 KiB.",
    "The integer context belongs to another notebook.",
    &lumaro::foundation::integers::is_integer,
    &lumaro::foundation::integers::review::propagate,
    &integer_contexts};

const Topic<lumaro::foundation::counting::CountingContext> kCounting{
    "counting-investigation-v1",
    Table::CountingContexts,
    "Missing Counting context.",
    "The counting context is absent.",
    "Keep each counting record within 256 KiB.",
    "The counting context belongs to another notebook.",
    &lumaro::foundation::counting::is_counting,
    &lumaro::foundation::counting::propagate,
    &counting_contexts};

const Topic<lumaro::foundation::probability::ProbabilityContext> kProbability{
    "probability-investigation-v1",
    Table::ProbabilityContexts,
    "Missing Probability context.",
    "The probability context is absent.",
    "Keep each probability record within 256 KiB.",
    "The probability context belongs to another notebook.",
    &lumaro::foundation::probability::is_probability,
    &lumaro::foundation::probability::propagate,
    &probability_contexts};

// The two context messages are the same here; the first is read only by `values`, which no
// sequence entry point calls.
const Topic<lumaro::foundation::sequences::SequenceContext> kSequences{
    "sequence-v1",
    Table::SequenceContexts,
    "The sequence context is absent.",
    "The sequence context is absent.",
    "Keep each sequence record within 256 KiB.",
    "The sequence context belongs to another notebook.",
    &lumaro::foundation::sequences::is_sequence,
    &lumaro::foundation::sequences::propagate,
    &sequence_contexts};

model::AppError refused(std::string_view message) { return model::AppError("invalid_request", std::string(message)); }

// Contexts are checked and written one by one. If the third is refused, the first two are already
// inserted, and undoing them is left to the caller's transaction. An empty list succeeds without a
// write.
template <class ContextT>
app::Status insert_contexts(const Topic<ContextT>& topic, base::Connection& connection, std::string_view notebook_id,
                            const std::vector<ContextT>& contexts) {
  for (const ContextT& context : contexts) {
    // The id inside the record must agree with the notebook the row is filed under.
    if (context.notebook_id != notebook_id) return std::unexpected(refused(topic.foreign));
    const std::string text = context.to_text();
    if (text.size() > kMaxTopicRecordBytes) return std::unexpected(refused(topic.too_large));
    LUMARO_CHECK(foundation::insert_text(connection, topic.table, notebook_id, context.id, text));
  }
  return {};
}

// Items share the byte limit and its message with contexts, but are not checked for their notebook
// here.
template <class ContextT>
app::Status insert_item(const Topic<ContextT>& topic, base::Connection& connection, std::string_view notebook_id,
                        const Item& item) {
  const std::string text = item.to_text();
  if (text.size() > kMaxTopicRecordBytes) return std::unexpected(refused(topic.too_large));
  return foundation::insert_text(connection, Table::MathItems, notebook_id, item.id, text);
}

// The family id an item's meaning names, empty for none.
std::string family_of(const Item& item) {
  // {"family": {"id": "sequence-v1"}} gives "sequence-v1". A missing meaning, family or id gives
  // the empty string, which equals no topic's family.
  if (!item.meaning) return {};
  const json::Value* family = json::member(*item.meaning, "family");
  const std::string* id = family != nullptr ? json::text_member(*family, "id") : nullptr;
  return id != nullptr ? *id : std::string();
}

// Clears the inputs of one item whose sources have all gone. When something was cleared, it writes
// a new context and a new item version, updates `item` in place to the new version and answers
// true. On false, `item` is unchanged.
template <class ContextT>
app::Result<bool> values(const Topic<ContextT>& topic, base::Connection& connection, std::string_view notebook_id,
                         Item& item, foundation::SourceCheck& sources) {
  // Must come before the context check, so that items of other topics are passed over instead of
  // refused for lacking a context.
  if (!topic.is_topic(item)) return false;
  if (!item.context_version_id) return std::unexpected(refused(topic.missing_context));
  const std::string text = LUMARO_TRY(v3::object_text(connection, topic.table, notebook_id, *item.context_version_id));
  ContextT context = LUMARO_TRY(read_json<ContextT>(text));
  bool cleared = false;
  for (auto& input : context.bindings) {
    // An input that lists no sources does not depend on any, so it keeps its value.
    if (input.sources.empty()) continue;
    // One valid source is enough. With three sources of which the first is gone and the second
    // valid, the input stands and the third is not looked at. A failing check ends the whole call
    // with its error.
    bool stands = false;
    for (const json::Value& reference : input.sources)
      if (LUMARO_TRY(sources.valid(reference))) {
        stands = true;
        break;
      }
    if (stands) continue;
    // The value came only from writing that is gone: the input is asked for again.
    input.binding = decltype(input.binding){};
    // Without this the dead sources would remain, and the next check would clear the same input
    // again and write another version for nothing.
    input.sources.clear();
    cleared = true;
  }
  // Leaving here keeps an edit that cleared nothing from adding versions.
  if (!cleared) return false;
  // Each parent takes the old id before that id is replaced. Context c1 and item i1 become c2 with
  // parent c1 and i2 with parent i1, and i2 names c2.
  context.parent_id = context.id;
  context.id = store::id();
  item.parent_version_id = item.id;
  item.id = store::id();
  item.context_version_id = context.id;
  // `item` already carries its new ids at this point, so after an error from either insert the
  // caller must not go on using it.
  LUMARO_CHECK(insert_contexts(topic, connection, notebook_id, std::vector<ContextT>{context}));
  LUMARO_CHECK(insert_item(topic, connection, notebook_id, item));
  return true;
}

// Brings the topic's items up to the group versions the document lists. It first looks for one
// item of the topic, and only then loads the snapshot, propagates, writes the results and replaces
// `document`.
template <class ContextT>
app::Result<bool> follow(const Topic<ContextT>& topic, base::Connection& connection, std::string_view notebook_id,
                         Document& document) {
  if (document.items.empty()) return false;
  bool holds = false;
  for (const lumaro::foundation::ItemRef& reference : document.items) {
    // A load error is not passed on here: such an item merely does not count as one of the topic,
    // and the search goes on.
    app::Result<Item> item = v3::object<Item>(connection, Table::MathItems, notebook_id, reference.version_id);
    if (item && family_of(*item) == topic.family) {
      holds = true;
      break;
    }
  }
  // Spares documents without this topic the loading of a whole snapshot.
  if (!holds) return false;

  const Snapshot snapshot = LUMARO_TRY(foundation::topic_snapshot(connection, notebook_id, document));
  // An item of the topic that names no context has nothing to follow its
  // group with: the edit is refused rather than leaving it behind.
  for (const Item& item : snapshot.items)
    if (topic.is_topic(item) && !item.context_version_id) return std::unexpected(refused(topic.absent_context));
  Prepared prepared;
  // Propagation works on a copy, so an error in it or in the inserts below leaves the caller's
  // `document` as it was.
  prepared.document = document;
  LUMARO_CHECK(topic.propagate(snapshot, prepared));
  for (const Item& item : prepared.items) LUMARO_CHECK(insert_item(topic, connection, notebook_id, item));
  LUMARO_CHECK(insert_contexts(topic, connection, notebook_id, topic.contexts(prepared)));
  // Reached only after every insert succeeded. The optional is dereferenced unchecked, so
  // `propagate` must leave a document in it.
  document = std::move(*prepared.document);
  // Only the document was moved out, so the item list is still intact to be asked. False means no
  // item got a new version.
  return !prepared.items.empty();
}

}  // namespace

// Each topic's entry points, under the names its callers use, only forward to
// the one reconciliation above with the topic's tables.
namespace integers {

app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id, Document& document) {
  return follow(kIntegers, connection, notebook_id, document);
}
// On true, `item` holds the new version's id, and listing that version in the document is left to
// the caller.
app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id, Item& item,
                                   foundation::SourceCheck& sources) {
  return values(kIntegers, connection, notebook_id, item, sources);
}
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::integers::IntegerContext>& contexts) {
  return insert_contexts(kIntegers, connection, notebook_id, contexts);
}

}  // namespace integers

namespace counting {

// Touches only the topic's own rows and the document, so each topic in a mixed document needs its
// own `reconcile` call.
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id, Document& document) {
  return follow(kCounting, connection, notebook_id, document);
}
app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id, Item& item,
                                   foundation::SourceCheck& sources) {
  return values(kCounting, connection, notebook_id, item, sources);
}
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::counting::CountingContext>& contexts) {
  return insert_contexts(kCounting, connection, notebook_id, contexts);
}

}  // namespace counting

namespace probability {

app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id, Document& document) {
  return follow(kProbability, connection, notebook_id, document);
}
// Validity is asked of the caller's `sources`, which is passed by reference and can therefore
// serve several items.
app::Result<bool> reconcile_values(base::Connection& connection, std::string_view notebook_id, Item& item,
                                   foundation::SourceCheck& sources) {
  return values(kProbability, connection, notebook_id, item, sources);
}
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::probability::ProbabilityContext>& contexts) {
  return insert_contexts(kProbability, connection, notebook_id, contexts);
}

}  // namespace probability

namespace sequences {

// `document` is replaced on success, so another topic's call on the same object afterwards starts
// from the versions listed here.
app::Result<bool> reconcile(base::Connection& connection, std::string_view notebook_id, Document& document) {
  return follow(kSequences, connection, notebook_id, document);
}
// Writes contexts only; the item versions that name them have to be written separately.
app::Status insert(base::Connection& connection, std::string_view notebook_id,
                   const std::vector<lumaro::foundation::sequences::SequenceContext>& contexts) {
  return insert_contexts(kSequences, connection, notebook_id, contexts);
}

}  // namespace sequences
}  // namespace lumaro::store
