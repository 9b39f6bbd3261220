// Building what an edit of a notebook's mathematical document reads.
//
// The Snapshot is made for every command from the notebook's current
// document head (the records the head lists are taken from the store's
// document cache when they were read before, see document_cache.hpp): the
// items the document lists (in its order) with the contexts of its scalar
// items, its working steps, the expression draft, the
// review batch the command names or the one cut from the selected page
// passages or else from the current draft, and, while the notebook has no
// document yet, the typed mathematics that becomes its first item. Nothing is written; the snapshot is the caller's value.
//
// The contexts of the document's counting, integer and sequence items are read from
// their own tables, and the algebra groups and systems the document lists or
// the command names from theirs. The geometry snapshot adds the plane
// constructions and what they and the named function reach. The other topic
// parts (logic proofs and the other investigation contexts) are left empty:
// no topic preparer in this build reads them.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/edit/review.hpp"
#include "app/model/math.hpp"
#include "app/pages/passage.hpp"
#include "app/store/document/document_cache.hpp"
#include "app/store/document/topics/probability.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/math_document.hpp"
#include "app/store/document/projection_steps.hpp"
#include "app/store/document/reconcile.hpp"
#include "app/store/document/run_reads.hpp"
#include "app/store/document/topics/connected.hpp"
#include "app/store/document/topics/data.hpp"
#include "app/store/document/topics/geometry.hpp"
#include "app/store/document/topics/logic.hpp"
#include "app/store/frame/heads.hpp"
#include "app/store/frame/notation.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/pages/page_commands.hpp"
#include "app/store/records.hpp"
#include "app/store/requests/guide_attempts.hpp"
#include "app/store/store.hpp"
#include "core/json/json.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

using lumaro::foundation::Snapshot;

// The notebook's own row, once for a snapshot: its current mathematics, its
// notation and the identifier of its current ink. A source row's id is its
// record's id, so the record, which lists every active stroke, is not read:
// on a page of handwriting it is the longest text the snapshot would read.
// With it, in the same statement (each statement is a good part of a run's
// read), the document head (null without one, as documents.cpp's `head`
// reads it) and, unless the request names a draft, the current draft's text
// (null without one: the draft is then read as v3::draft reads it, for the
// same failure).
constexpr std::string_view kNotebookRow =
    "SELECT n.current_math_id,n.notation,s.id,(SELECT document_id FROM math_document_heads WHERE notebook_id=?1) "
    "FROM notebooks n LEFT JOIN sources s ON s.id=n.current_source_id WHERE n.id=?1";
constexpr std::string_view kNotebookRowAndDraft =
    "SELECT n.current_math_id,n.notation,s.id,(SELECT document_id FROM math_document_heads WHERE notebook_id=?1),"
    "(SELECT d.data FROM draft_versions d JOIN current_drafts h ON h.draft_id=d.id WHERE h.notebook_id=?1) "
    "FROM notebooks n LEFT JOIN sources s ON s.id=n.current_source_id WHERE n.id=?1";
constexpr std::string_view kOriginDraft =
    "SELECT d.data FROM draft_versions d JOIN mathematics m ON m.id=?1 WHERE d.notebook_id=?2 AND d.ordinal<=m.ordinal "
    "AND json_extract(d.data,'$.text')=?3 AND json(json_extract(d.data,'$.origin'))=json(?4) "
    "ORDER BY d.ordinal DESC,d.rowid DESC LIMIT 1";

constexpr std::size_t kMaxReviewItems = 32;

base::Result<std::string> text_cell(const base::Row& row) { return row.get<std::string>(0); }

using json::member;
using json::text_member;

// A line whose topic keeps its contexts in a table of its own: they are read
// into the snapshot's lists of that topic (a logic argument's are among the
// document's contexts, and are not scalar ones).
bool of_topic_family(const lumaro::foundation::Item& item) {
  const lumaro::foundation::topic::Family* family = lumaro::foundation::topic::family_of(item);
  return family != nullptr && family->shared_context_kind.empty();
}

// A topic item's context, once, into `held`; a context the table does not
// hold is left for the topic's reader to report.
template <class C>
app::Status read_topic_context(base::Connection& db, std::string_view notebook_id, Table table, const std::string& id,
                               std::vector<C>& held) {
  for (const C& context : held)
    if (context.id == id) return {};
  app::Result<std::string> text = v3::object_text(db, table, notebook_id, id);
  if (!text) {
    if (text.error().code == "not_found") return {};
    return std::unexpected(std::move(text.error()));
  }
  held.push_back(LUMARO_TRY(read_json<C>(*text)));
  return {};
}

// What was read for another version of the notebook's document, to take the
// records the new version shares with it from. When nothing but this holds
// that read and its lists any more (no snapshot, no kept groups), its items
// and contexts are moved out rather than copied, and the rest of it is
// dropped with little left to free; otherwise they are copied.
class EarlierRead {
 public:
  explicit EarlierRead(std::shared_ptr<const DocumentRead> read) : read_(std::move(read)) {
    if (read_ == nullptr || read_.use_count() != 1) return;
    // Every read is made by read_document as a DocumentRead of its own (not a
    // const object), and this is now its only holder.
    DocumentRead& own = *std::const_pointer_cast<DocumentRead>(read_);
    if (own.items.alone()) {
      items_ = &own.items.edit();
      items_taken_.assign(items_->size(), false);
    }
    if (own.contexts.alone()) {
      contexts_ = &own.contexts.edit();
      contexts_taken_.assign(contexts_->size(), false);
    }
    if (own.steps.alone()) {
      steps_ = &own.steps.edit();
      steps_taken_.assign(steps_->size(), false);
    }
  }

  std::optional<lumaro::foundation::Item> item(std::string_view version_id) {
    return take(read_ != nullptr ? &read_->items_by_id : nullptr, read_ != nullptr ? &read_->items : nullptr, items_,
                items_taken_, version_id);
  }
  std::optional<lumaro::foundation::Context> context(std::string_view id) {
    return take(read_ != nullptr ? &read_->contexts_by_id : nullptr, read_ != nullptr ? &read_->contexts : nullptr,
                contexts_, contexts_taken_, id);
  }
  std::optional<lumaro::foundation::Step> step(std::string_view id) {
    return take(read_ != nullptr ? &read_->steps_by_id : nullptr, read_ != nullptr ? &read_->steps : nullptr, steps_,
                steps_taken_, id);
  }

 private:
  // The record under `id`: moved out of `owned` when the list is this read's
  // alone, else copied. A record already moved out is no longer held here:
  // the caller copies it from where it went (several scalar items share one
  // context).
  template <class T>
  static std::optional<T> take(const DocumentRead::Index* index, const lumaro::foundation::SharedList<T>* shared,
                               std::vector<T>* owned, std::vector<bool>& taken, std::string_view id) {
    if (index == nullptr) return std::nullopt;
    const auto found = index->find(id);
    if (found == index->end()) return std::nullopt;
    const std::size_t at = found->second;
    if (owned == nullptr) return (*shared)[at];
    if (taken[at]) return std::nullopt;
    taken[at] = true;
    return std::move((*owned)[at]);
  }

  std::shared_ptr<const DocumentRead> read_;
  std::vector<lumaro::foundation::Item>* items_ = nullptr;
  std::vector<lumaro::foundation::Context>* contexts_ = nullptr;
  std::vector<lumaro::foundation::Step>* steps_ = nullptr;
  std::vector<bool> items_taken_;
  std::vector<bool> contexts_taken_;
  std::vector<bool> steps_taken_;
};

// The read of the version before, when the new version lists every item
// version and working step it listed, in the same order, with more after them
// (as a line given to a page makes it), nothing else holds that read or its
// lists any more, and none of its items is of a topic family (those contexts
// are read again for each version): its lists and indices are then taken
// whole, moved rather than record by record, and only what the new version
// adds is read. What they hold is what reading the new version's first
// records in order gives, since the records are the same.
class Continued {
 public:
  static std::optional<Continued> of(std::shared_ptr<const DocumentRead>& before,
                                     const lumaro::foundation::Document& document) {
    if (before == nullptr || before.use_count() != 1 || before->topic_items) return std::nullopt;
    const DocumentRead& read = *before;
    if (!read.items.alone() || !read.contexts.alone() || !read.steps.alone() || !read.counting.empty() ||
        !read.probability.empty() || !read.integer.empty() || !read.sequence.empty())
      return std::nullopt;
    const auto& items = read.document.items;
    const auto& steps = read.document.working_step_ids;
    if (items.size() != read.items.size() || steps.size() != read.steps.size() ||
        document.items.size() < items.size() || document.working_step_ids.size() < steps.size())
      return std::nullopt;
    const auto same_version = [](const lumaro::foundation::ItemRef& a, const lumaro::foundation::ItemRef& b) {
      return a.version_id == b.version_id;
    };
    if (!std::equal(items.begin(), items.end(), document.items.begin(), same_version) ||
        !std::equal(steps.begin(), steps.end(), document.working_step_ids.begin()))
      return std::nullopt;
    Continued continued;
    continued.before_ = std::move(before);
    return continued;
  }

  // The version before's item references, listed first by the new one.
  std::size_t items() const { return before_->document.items.size(); }

  // Its lists, into a snapshot that holds none of the document yet.
  void start(Snapshot& snapshot) {
    // Every read is made by read_document as a DocumentRead of its own (not a
    // const object), and this is now its only holder.
    DocumentRead& own = *std::const_pointer_cast<DocumentRead>(before_);
    contexts_ = own.contexts.size();
    steps_ = own.steps.size();
    snapshot.items = std::move(own.items);
    snapshot.contexts = std::move(own.contexts);
    snapshot.steps = std::move(own.steps);
  }

  // Its indices, with the records the new version added after them.
  void index(DocumentRead& read) {
    DocumentRead& own = *std::const_pointer_cast<DocumentRead>(before_);
    read.items_by_id = std::move(own.items_by_id);
    read.contexts_by_id = std::move(own.contexts_by_id);
    read.steps_by_id = std::move(own.steps_by_id);
    read.index(items(), contexts_, steps_);
  }

 private:
  Continued() = default;

  std::shared_ptr<const DocumentRead> before_;
  std::size_t contexts_ = 0;
  std::size_t steps_ = 0;
};

// A copy of the record `id` that this read has listed already.
template <class T>
std::optional<T> listed_already(const lumaro::foundation::SharedList<T>& listed, std::string_view id) {
  for (const T& record : listed)
    if (record.id == id) return record;
  return std::nullopt;
}

// Every item the snapshot's document lists from its `first`, with the
// contexts of its items; those records that `earlier` holds are taken from
// it. `topic_items` is set when one of them is of a topic family.
app::Status read_items(base::Connection& db, std::string_view notebook_id, Snapshot& snapshot, EarlierRead& earlier,
                       std::size_t first = 0, bool* topic_items = nullptr) {
  const std::vector<lumaro::foundation::ItemRef>& refs = snapshot.document->items;
  // Grown once rather than moved through every doubling (each line adds an
  // item, so the list is as long as the document); a list carried on from the
  // version before grows as a vector does, not by exactly its new items each
  // time (every line would move them all).
  if (first == 0 && !refs.empty()) snapshot.items.reserve(snapshot.items.size() + refs.size());
  for (std::size_t at = first; at < refs.size(); ++at) {
    const lumaro::foundation::ItemRef& ref = refs[at];
    std::optional<lumaro::foundation::Item> known = earlier.item(ref.version_id);
    if (!known) known = listed_already(snapshot.items, ref.version_id);
    lumaro::foundation::Item item =
        known ? std::move(*known)
              : LUMARO_TRY(v3::object<lumaro::foundation::Item>(db, Table::MathItems, notebook_id, ref.version_id));
    // Each topic recognises its items by their family alone, one of those
    // `of_topic_family` knows: the family is looked up once for all of them.
    const bool of_topic = of_topic_family(item);
    if (of_topic && topic_items != nullptr) *topic_items = true;
    if (item.context_version_id && !of_topic) {
      std::optional<lumaro::foundation::Context> held = earlier.context(*item.context_version_id);
      if (!held) held = listed_already(snapshot.contexts, *item.context_version_id);
      if (held) {
        snapshot.contexts.push_back(std::move(*held));
      } else {
        const json::Value stored =
            LUMARO_TRY(v3::object<json::Value>(db, Table::MathContexts, notebook_id, *item.context_version_id));
        if (!lumaro::foundation::topic::topic_context(stored)) {
          json::Result<lumaro::foundation::Context> context = json::from_value<lumaro::foundation::Context>(stored);
          if (!context) return std::unexpected(invalid_data());
          snapshot.contexts.push_back(std::move(*context));
        }
      }
    }
    if (item.context_version_id && of_topic) {
      const std::string& id = *item.context_version_id;
      if (lumaro::foundation::counting::is_counting(item))
        LUMARO_CHECK(read_topic_context(db, notebook_id, Table::CountingContexts, id, snapshot.counting.contexts));
      if (lumaro::foundation::probability::is_probability(item))
        LUMARO_CHECK(
            read_topic_context(db, notebook_id, Table::ProbabilityContexts, id, snapshot.probability.contexts));
      if (lumaro::foundation::integers::is_integer(item))
        LUMARO_CHECK(read_topic_context(db, notebook_id, Table::IntegerContexts, id, snapshot.integer));
      if (lumaro::foundation::sequences::is_sequence(item))
        LUMARO_CHECK(read_topic_context(db, notebook_id, Table::SequenceContexts, id, snapshot.sequence));
    }
    snapshot.items.push_back(std::move(item));
  }
  return {};
}

// The notebook's current document (its head `head`, none without one) and
// what it lists, into a snapshot that holds none of it yet: from what the
// cache kept for this very document version, or read and then kept.
app::Status read_document(base::Connection& db, DocumentCache& cache, std::string_view notebook_id,
                          const std::optional<std::string>& head, Snapshot& snapshot,
                          std::optional<std::string>& read_head) {
  if (!head) return {};
  read_head = *head;
  if (const std::shared_ptr<const DocumentRead> kept = cache.find(notebook_id, *head)) {
    snapshot.document = kept->document;
    snapshot.items = kept->items;
    snapshot.contexts = kept->contexts;
    snapshot.steps = kept->steps;
    snapshot.counting.contexts = kept->counting;
    snapshot.probability.contexts = kept->probability;
    snapshot.integer = kept->integer;
    snapshot.sequence = kept->sequence;
    return {};
  }
  snapshot.document = LUMARO_TRY(v3::object<lumaro::foundation::Document>(db, Table::MathDocuments, notebook_id, *head));
  // The read kept for the notebook is replaced by this one below; a failure
  // on the way leaves none kept, which only means reading again next time.
  std::shared_ptr<const DocumentRead> before = cache.release(notebook_id);
  std::optional<Continued> continued = Continued::of(before, *snapshot.document);
  EarlierRead earlier(continued ? nullptr : std::move(before));
  bool topic_items = false;
  std::size_t first_step = 0;
  if (continued) {
    continued->start(snapshot);
    first_step = snapshot.steps.size();
    LUMARO_CHECK(read_items(db, notebook_id, snapshot, earlier, continued->items(), &topic_items));
  } else {
    LUMARO_CHECK(read_items(db, notebook_id, snapshot, earlier, 0, &topic_items));
  }
  const std::vector<std::string>& step_ids = snapshot.document->working_step_ids;
  if (first_step == 0 && !step_ids.empty()) snapshot.steps.reserve(snapshot.steps.size() + step_ids.size());
  for (std::size_t at = first_step; at < step_ids.size(); ++at) {
    const std::string& step_id = step_ids[at];
    std::optional<lumaro::foundation::Step> known = earlier.step(step_id);
    // A step listed twice was moved out at its first place: copied from there.
    if (!known) known = listed_already(snapshot.steps, step_id);
    snapshot.steps.push_back(known ? std::move(*known)
                                   : LUMARO_TRY(v3::object<lumaro::foundation::Step>(
                                         db, Table::MathSteps, notebook_id, step_id)));
  }
  auto read = std::make_shared<DocumentRead>(DocumentRead{*snapshot.document, snapshot.items, snapshot.contexts,
                                                          snapshot.steps, snapshot.counting.contexts,
                                                          snapshot.probability.contexts,
                                                          snapshot.integer, snapshot.sequence});
  read->topic_items = topic_items;
  if (continued)
    continued->index(*read);
  else
    read->index();
  cache.keep(notebook_id, *head, std::move(read));
  return {};
}

// The groups and systems the document lists, with their contexts and
// member lines: from what the cache kept for this document version when the
// snapshot still holds exactly what reading that version gave (its lists
// shared with the kept read, no group loaded yet), or read, and then kept
// when it was read onto exactly that.
app::Status read_groups(base::Connection& db, DocumentCache& cache, const std::optional<std::string>& head,
                        Snapshot& snapshot) {
  if (!snapshot.document) return {};
  const std::shared_ptr<const DocumentRead> read = head ? cache.find(snapshot.notebook_id, *head) : nullptr;
  const bool as_read = read != nullptr && snapshot.items.shares(read->items) &&
                       snapshot.contexts.shares(read->contexts) && snapshot.connected.scopes.empty() &&
                       snapshot.connected.systems.empty();
  if (!as_read) return connected::augment_listed(db, snapshot);
  if (const std::shared_ptr<const GroupsRead> kept = cache.groups(snapshot.notebook_id, *head, *read)) {
    snapshot.items = kept->items;
    snapshot.contexts = kept->contexts;
    snapshot.connected = kept->connected;
    return {};
  }
  LUMARO_CHECK(connected::augment_listed(db, snapshot));
  cache.keep_groups(snapshot.notebook_id, *head, *read,
                    std::make_shared<const GroupsRead>(GroupsRead{snapshot.items, snapshot.contexts, snapshot.connected}));
  return {};
}

// The line a one-line review replaces takes the replaced item's scope,
// sources and context.
app::Status attach_replacement(base::Connection& db, std::string_view notebook_id, const json::Value& replace,
                               Snapshot& snapshot) {
  const std::string version_id(LUMARO_TRY(text(replace, "versionId")));
  const lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(db, Table::MathItems, notebook_id, version_id));
  // A Numbers line is replaced by its own proposal, not by a reviewed line.
  if (lumaro::foundation::integers::is_integer(item)) return {};
  const std::string* item_id = text_member(replace, "itemId");
  const lumaro::foundation::ItemRef reference = item.reference();
  const bool current = item_id != nullptr && *item_id == item.item_id && snapshot.document &&
                       std::find(snapshot.document->items.begin(), snapshot.document->items.end(), reference) !=
                           snapshot.document->items.end();
  if (!current) return std::unexpected(model::AppError("stale_item", "Choose a current item to review."));
  if (snapshot.batch->items.size() != 1)
    return std::unexpected(model::AppError("invalid_request", "Review one replacement item at a time."));
  json::Value& line = snapshot.batch->items.front();
  line["replaceItem"] = replace;
  line["scopeId"] = item.scope_id;
  line["sources"] = json::Value(item.sources);
  if (item.context_version_id)
    line["previousContext"] =
        LUMARO_TRY(v3::object<json::Value>(db, Table::MathContexts, notebook_id, *item.context_version_id));
  return {};
}

app::Status read_origin(base::Connection& db, std::string_view notebook_id, std::string_view math_id,
                        Snapshot& snapshot) {
  model::MathRevision revision = LUMARO_TRY(v3::object<model::MathRevision>(db, Table::Mathematics, notebook_id, math_id));
  const model::InputOrigin origin =
      LUMARO_TRY(v3::origin(db, math_id)).value_or(model::InputOrigin(model::InputOrigin::LegacyUnattributed{}));
  const std::string text = revision.accepted_input.value_or(revision.expression);
  const std::optional<std::string> found = LUMARO_TRY(
      optional_row(db.query_row(kOriginDraft, {math_id, notebook_id, text, json::to_text(origin)}, text_cell)));
  lumaro::foundation::Seed seed{.revision = std::move(revision)};
  if (found) {
    const model::DraftVersion draft = LUMARO_TRY(read_json<model::DraftVersion>(*found));
    seed.sources = foundation::origin_sources(draft.id, draft.origin);
  } else {
    model::DraftVersion draft;
    draft.id = id();
    draft.notebook_id = std::string(notebook_id);
    draft.text = text;
    draft.origin = origin;
    seed.sources = foundation::origin_sources(draft.id, draft.origin);
    seed.draft = std::move(draft);
  }
  snapshot.mathematics = std::move(seed);
  return {};
}

// One review over page passages: each passage is cut into lines on its own,
// so every line keeps exactly the passage it was read from as its source.
// The limit is on the lines of all passages together; the readings themselves
// stay saved whatever is refused here.
app::Result<lumaro::foundation::Batch> passage_batch(base::Connection& db, const std::string& notebook_id,
                                                     const std::optional<std::string>& document_id,
                                                     const json::Value& listed) {
  json::Result<std::vector<lumaro::pages::PagePassage>> read =
      json::from_value<std::vector<lumaro::pages::PagePassage>>(listed);
  if (!read) return std::unexpected(invalid_data());
  const std::vector<lumaro::pages::PagePassage>& passages = *read;
  const std::vector<std::string> texts = LUMARO_TRY(pages::validate_passages(db, notebook_id, passages, true));
  lumaro::foundation::Batch collected =
      LUMARO_TRY(lumaro::foundation::batch(notebook_id, document_id, std::nullopt, "", {}));
  for (std::size_t at = 0; at < passages.size(); ++at) {
    lumaro::foundation::Batch one = LUMARO_TRY(lumaro::foundation::batch(
        notebook_id, collected.base_document_id, std::nullopt, texts[at], foundation::passage_sources({passages[at]})));
    for (json::Value& line : one.items) collected.items.push_back(std::move(line));
  }
  if (collected.items.size() > kMaxReviewItems)
    return std::unexpected(
        model::AppError("review_limit", "Select at most 32 items per review. The complete reading stays saved."));
  return collected;
}

// The members of a request that foundation_snapshot and the topic parts it
// calls look up, besides "notebookId", in ascending byte order: a member the
// read comes to consult belongs here, or a repeated run would be given what
// another request read. The geometry read also looks up "constructionRef",
// and the item its arguments' "versionId" and "itemId" name.
constexpr std::string_view kReadMembers[] = {"batchId",  "draftVersionId", "importId",    "inputs",     "item",
                                             "mode",     "name",           "passages",    "replaceItem", "runId",
                                             "scope",    "sourceData",     "specification", "system"};
constexpr std::string_view kGeometryMembers[] = {"constructionRef"};
constexpr std::string_view kAnchorMembers[] = {"itemId", "versionId"};
static_assert(std::ranges::is_sorted(kReadMembers) && std::ranges::is_sorted(kAnchorMembers));

// What a snapshot read depends on besides the store: the notebook, and the
// members above of the arguments and of the object the read takes them
// from. None when the request names no notebook or cannot be written (the
// read reports that).
std::optional<std::string> snapshot_key(const json::Value& arguments, bool geometry) {
  const std::string* notebook_id = text_member(arguments, "notebookId");
  if (notebook_id == nullptr) return std::nullopt;
  const json::Value* in_payload = member(arguments, "payload");
  const json::Value& payload = in_payload != nullptr ? *in_payload : arguments;
  std::string key;
  try {
    json::write_string(key, *notebook_id);
    key.push_back(geometry ? 'g' : 'f');
    if (geometry) json::write_members(key, arguments, kAnchorMembers);
    key.push_back(in_payload != nullptr ? 'p' : 'a');
    json::write_members(key, payload, kReadMembers);
    if (geometry) json::write_members(key, payload, kGeometryMembers);
  } catch (...) {
    return std::nullopt;
  }
  return key;
}

// The notebook a key of snapshot_key names: the JSON string it begins with.
std::optional<std::string> notebook_of_key(std::string_view key) {
  if (key.empty() || key.front() != '"') return std::nullopt;
  for (std::size_t at = 1; at < key.size(); ++at) {
    if (key[at] == '\\') {
      ++at;
    } else if (key[at] == '"') {
      json::Result<json::Value> read = json::parse(key.substr(0, at + 1));
      if (!read || !read->is_string()) return std::nullopt;
      return read->get<std::string>();
    }
  }
  return std::nullopt;
}

// A command that applies a case of a saved counting or probability guide
// reads that case: the topic whose profile made the guide keeps it with the
// reference as the command gave it. A guide of another profile is left to its
// own topic.
app::Status read_guide_case(base::Connection& db, Snapshot& snapshot, const json::Value& payload) {
  const json::Value* reference = member(payload, "guideCase");
  if (reference == nullptr || reference->is_null()) return {};
  const std::string guide_id(LUMARO_TRY(store::text(*reference, "guideId")));
  const json::Value guide = LUMARO_TRY(guides::read(db, snapshot.notebook_id, guide_id));
  const auto field = [](const json::Value& value, std::string_view key) {
    const json::Value* found = member(value, key);
    return found != nullptr ? *found : json::Value(nullptr);
  };
  const json::Value profile = field(field(field(guide, "anchor"), "profile"), "id");
  std::optional<json::Value>* kept = nullptr;
  if (profile == json::Value("finite-counting-v1")) kept = &snapshot.counting.guide_case;
  if (profile == json::Value("finite-probability-v1")) kept = &snapshot.probability.guide_case;
  if (kept == nullptr) return {};
  const model::AppError unknown("invalid_request", "Choose a captured guide case.");
  const json::Value result = field(guide, "result");
  const json::Value* cases = member(result, "cases");
  if (cases == nullptr || !cases->is_array()) return std::unexpected(unknown);
  const json::Value wanted = field(*reference, "caseId");
  for (const json::Value& guide_case : *cases) {
    if (!json::equal(field(guide_case, "id"), wanted)) continue;
    json::Value chosen = json::Value::object();
    chosen["guideCase"] = *reference;
    chosen["snapshot"] = field(guide_case, "snapshot");
    *kept = std::move(chosen);
    return {};
  }
  return std::unexpected(unknown);
}

}  // namespace

app::Result<bool> Store::is_function_item(const json::Value& arguments) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string version_id(LUMARO_TRY(text(arguments, "versionId")));
  const lumaro::foundation::Item item =
      LUMARO_TRY(v3::object<lumaro::foundation::Item>(*connection_, Table::MathItems, notebook_id, version_id));
  return lumaro::foundation::geometry::is_function(item);
}

app::Result<Snapshot> Store::geometry_snapshot(const json::Value& arguments) {
  // One read transaction for every record the snapshot reads: one consistent
  // state, and one file lock instead of one for each statement.
  base::Transaction reading = LUMARO_TRY(connection_->transaction());
  json::Value anchored = arguments;
  if (const std::string* version_id = text_member(arguments, "versionId")) {
    const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
    const lumaro::foundation::Item item =
        LUMARO_TRY(v3::object<lumaro::foundation::Item>(*connection_, Table::MathItems, notebook_id, *version_id));
    if (const json::Value* item_id = member(arguments, "itemId");
        item_id != nullptr && !(item_id->is_string() && item_id->get_ref<const std::string&>() == item.item_id))
      return std::unexpected(model::AppError("invalid_request", "The item identity differs from its version."));
    anchored["item"] = json::to_value(item.reference());
  }
  Snapshot snapshot = LUMARO_TRY(foundation_snapshot(anchored));
  const json::Value* in_payload = member(anchored, "payload");
  LUMARO_CHECK(geometry::augment(*connection_, snapshot, in_payload != nullptr ? *in_payload : anchored));
  LUMARO_CHECK(reading.commit());
  return snapshot;
}

app::Result<Snapshot> Store::edit_snapshot(const json::Value& arguments, bool geometry_edit) {
  if (geometry_edit) return geometry_snapshot(arguments);
  base::Transaction reading = LUMARO_TRY(connection_->transaction());
  Snapshot snapshot = LUMARO_TRY(foundation_snapshot(arguments));
  LUMARO_CHECK(geometry::augment(*connection_, snapshot, json::Value()));
  LUMARO_CHECK(reading.commit());
  return snapshot;
}

namespace {

// The snapshot itself when no one else holds it (a read the store did not
// keep), else a copy of it.
Snapshot taken(std::shared_ptr<Snapshot> read) {
  if (read.use_count() == 1) return std::move(*read);
  return *read;
}

}  // namespace

app::Result<Snapshot> Store::read_foundation_snapshot(const json::Value& arguments, std::string* read_key) {
  return taken(LUMARO_TRY(run_read(arguments, false, read_key)));
}

app::Result<Snapshot> Store::read_geometry_snapshot(const json::Value& arguments, std::string* read_key) {
  return taken(LUMARO_TRY(run_read(arguments, true, read_key)));
}

app::Result<std::shared_ptr<const Snapshot>> Store::shared_foundation_snapshot(const json::Value& arguments,
                                                                               std::string* read_key) {
  return LUMARO_TRY(run_read(arguments, false, read_key));
}

app::Result<std::shared_ptr<const Snapshot>> Store::shared_geometry_snapshot(const json::Value& arguments,
                                                                             std::string* read_key) {
  return LUMARO_TRY(run_read(arguments, true, read_key));
}

void Store::let_go_of_moved_runs() {
  run_reads_->let_go_of_moved([this](const std::string& key) {
    std::optional<std::string> notebook = notebook_of_key(key);
    // No store's stamp has serial 0: a key that names no notebook goes.
    return notebook ? stamp_of(*notebook) : Stamp{};
  });
}

app::Result<std::shared_ptr<Snapshot>> Store::run_read(const json::Value& arguments, bool geometry,
                                                       std::string* read_key) {
  if (read_key != nullptr) read_key->clear();
  std::optional<std::string> key = snapshot_key(arguments, geometry);
  // Without a notebook there is no key, and nothing is kept.
  const std::string* notebook_id = text_member(arguments, "notebookId");
  const Stamp before = notebook_id != nullptr ? stamp_of(*notebook_id) : stamp();
  if (key)
    if (const std::shared_ptr<Snapshot>* kept = run_reads_->find(before, *key)) {
      if (read_key != nullptr) *read_key = *key;
      return *kept;
    }
  app::Result<Snapshot> snapshot = [&]() -> app::Result<Snapshot> {
    if (geometry) return geometry_snapshot(arguments);
    // One file lock for every record the snapshot reads, instead of one for
    // each statement.
    base::Transaction reading = LUMARO_TRY(connection_->transaction());
    app::Result<Snapshot> read = foundation_snapshot(arguments);
    if (read) LUMARO_CHECK(reading.commit());
    return read;
  }();
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  auto shared = std::make_shared<Snapshot>(std::move(*snapshot));
  // A table's rows or an import's bytes are large, and read again only by the
  // data topic's runs, which take a snapshot of their own.
  if (key && stamp_of(*notebook_id) == before && shared->data.rows.empty() && !shared->data.original) {
    if (read_key != nullptr) *read_key = *key;
    run_reads_->keep(before, std::move(*key), shared);
  }
  return shared;
}

app::Result<Snapshot> Store::foundation_snapshot(const json::Value& arguments) {
  base::Connection& db = *connection_;
  Snapshot snapshot;
  snapshot.notebook_id = std::string(LUMARO_TRY(text(arguments, "notebookId")));
  const std::string& notebook_id = snapshot.notebook_id;
  const json::Value* in_payload = member(arguments, "payload");
  const json::Value& payload = in_payload != nullptr ? *in_payload : arguments;

  const std::string* draft_id = text_member(payload, "draftVersionId");
  struct NotebookRow {
    std::optional<std::string> math_id;
    std::string notation;
    std::optional<std::string> source_id;
    std::optional<std::string> head;
    std::optional<std::string> draft;
  };
  const bool with_draft = draft_id == nullptr;
  const std::optional<NotebookRow> row = LUMARO_TRY(optional_row(db.query_row_kept(
      with_draft ? kNotebookRowAndDraft : kNotebookRow, notebook_id,
      [with_draft](const base::Row& found) -> base::Result<NotebookRow> {
        NotebookRow read{LUMARO_TRY(found.get<std::optional<std::string>>(0)), LUMARO_TRY(found.get<std::string>(1)),
                         LUMARO_TRY(found.get<std::optional<std::string>>(2)),
                         LUMARO_TRY(found.get<std::optional<std::string>>(3)), std::nullopt};
        if (with_draft) read.draft = LUMARO_TRY(found.get<std::optional<std::string>>(4));
        return read;
      })));
  if (!row) return std::unexpected(model::AppError("not_found", "This notebook is unavailable."));
  const std::optional<std::optional<std::string>> math_id = row->math_id;

  std::optional<std::string> head;
  LUMARO_CHECK(read_document(db, *documents_, notebook_id, row->head, snapshot, head));

  if (draft_id != nullptr)
    snapshot.draft = LUMARO_TRY(v3::object<model::DraftVersion>(db, Table::DraftVersions, notebook_id, *draft_id));
  else if (row->draft)
    snapshot.draft = LUMARO_TRY(read_json<model::DraftVersion>(*row->draft));
  else
    snapshot.draft = LUMARO_TRY(v3::draft(db, notebook_id));

  const std::optional<std::string> document_id =
      snapshot.document ? std::optional<std::string>(snapshot.document->id) : std::nullopt;
  if (const std::string* batch_id = text_member(payload, "batchId")) {
    snapshot.batch = LUMARO_TRY(v3::object<lumaro::foundation::Batch>(db, Table::MathReviewBatches, notebook_id, *batch_id));
  } else if (const json::Value* passages = member(payload, "passages"); passages != nullptr && passages->is_array()) {
    snapshot.batch = LUMARO_TRY(passage_batch(db, notebook_id, document_id, *passages));
  } else {
    snapshot.batch = LUMARO_TRY(lumaro::foundation::batch(notebook_id, document_id, snapshot.draft.id, snapshot.draft.text,
                                                          foundation::origin_sources(snapshot.draft.id, snapshot.draft.origin)));
  }

  if (const json::Value* replace = member(payload, "replaceItem");
      replace != nullptr && !member(payload, "mode") && !member(payload, "specification") && !member(payload, "inputs") &&
      !member(payload, "name"))
    LUMARO_CHECK(attach_replacement(db, notebook_id, *replace, snapshot));

  if (!snapshot.document && *math_id) LUMARO_CHECK(read_origin(db, notebook_id, **math_id, snapshot));

  // A command about a saved trial run (keeping it as a working step) reads it.
  if (const std::string* run_id = text_member(payload, "runId"))
    if (std::optional<json::Value> run = LUMARO_TRY(probability::find_run(db, notebook_id, *run_id)))
      snapshot.probability.runs.push_back(std::move(*run));

  // The current ink; without its row, v3::source_id gives what it gives then.
  snapshot.source_revision_id = row->source_id ? *row->source_id : LUMARO_TRY(v3::source_id(db, notebook_id));
  snapshot.notation = row->notation;
  LUMARO_CHECK(logic::augment(db, snapshot, nullptr));
  LUMARO_CHECK(read_groups(db, *documents_, head, snapshot));
  LUMARO_CHECK(connected::augment_named(db, snapshot, payload));
  // A Numbers, counting or probability item keeps reading the group version it was last
  // bound to, even once the document no longer lists that group.
  // (load_scope adds groups, contexts and items, never a topic's contexts: the
  // lists are walked where they stand, each scope copied before it is loaded.)
  const auto load_scopes = [&](const auto& held) -> app::Status {
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (!held[i].scalar_scope) continue;
      const lumaro::foundation::ScopeRef linked = *held[i].scalar_scope;
      LUMARO_CHECK(connected::load_scope(db, snapshot, linked));
    }
    return {};
  };
  LUMARO_CHECK(load_scopes(snapshot.integer));
  LUMARO_CHECK(load_scopes(snapshot.counting.contexts));
  LUMARO_CHECK(load_scopes(snapshot.probability.contexts));
  // A sequence reads its values from the group version its context names,
  // also after that version has left the document.
  for (std::size_t i = 0; i < snapshot.sequence.size(); ++i) {
    if (!snapshot.sequence[i].scalar_scope) continue;
    const lumaro::foundation::ScopeRef linked = *snapshot.sequence[i].scalar_scope;
    if (app::Status loaded = connected::load_scope(db, snapshot, linked); !loaded && loaded.error().code != "not_found")
      return std::unexpected(std::move(loaded.error()));
  }
  LUMARO_CHECK(data::augment(db, snapshot, payload, *originals_, *chunks_));
  LUMARO_CHECK(read_guide_case(db, snapshot, payload));
  return snapshot;
}

app::Result<Snapshot> foundation::topic_snapshot(base::Connection& db, std::string_view notebook_id,
                                                const lumaro::foundation::Document& document) {
  Snapshot snapshot;
  snapshot.notebook_id = std::string(notebook_id);
  snapshot.document = document;
  snapshot.draft = LUMARO_TRY(v3::draft(db, notebook_id));
  snapshot.source_revision_id = LUMARO_TRY(v3::source_id(db, notebook_id));
  snapshot.notation = LUMARO_TRY(notation::of(db, notebook_id));
  EarlierRead none(nullptr);
  LUMARO_CHECK(read_items(db, notebook_id, snapshot, none));
  return snapshot;
}

app::Result<json::Value> Store::apply_foundation(std::string_view command, json::Value arguments,
                                                 lumaro::foundation::Prepared prepared) {
  ApplyInputs inputs;
  inputs.edit = std::move(prepared);
  return apply_full(command, std::move(arguments), std::move(inputs));
}

}  // namespace lumaro::store
