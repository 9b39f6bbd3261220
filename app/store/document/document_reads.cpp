#include "app/store/document/document_reads.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/store/document/document_cache.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/document/projection_steps.hpp"
#include "app/store/document/references.hpp"
#include "app/store/ids.hpp"
#include "app/store/records.hpp"
#include "app/store/store.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::foundation {
namespace {

using lumaro::foundation::Context;
using lumaro::foundation::Document;
using lumaro::foundation::Item;
using lumaro::foundation::ItemRef;
using lumaro::foundation::Step;

constexpr std::size_t kPage = 50;
constexpr std::uint64_t kLastCursor = 100;

using json::member;
using json::text_member;

json::Value reference_value(const ItemRef& reference) {
  return json::Value{{"itemId", reference.item_id}, {"versionId", reference.version_id}};
}

// The item version a step's conclusion names by a text "ref"."versionId", if
// it names one.
const std::string* concluded_version(const Step& step) {
  const json::Value* ref = member(step.conclusion, "ref");
  return ref != nullptr ? text_member(*ref, "versionId") : nullptr;
}

}  // namespace

// What judging item references needs of one document version and is fixed by
// that version's records: its listed references, a link per working step (the
// version its conclusion names and the step's premises), the steps indexed by
// that version, whether they form a cycle, and the versions already judged
// current. The store keeps one per notebook (see DocumentCache::currency) and
// carries it to the next version when that version lists everything this one
// lists, in the same order, with more after it, as each line given to a page
// does: only what was added is then read and indexed, instead of every step of
// the page at every read.
//
// What carrying keeps is what a fresh index would find: the records are never
// changed once written and each is found by its own identifier. A version
// judged current stays current while nothing but references and steps are
// added, unless an added step concludes a version met on the way, which was
// then itself judged current: such a step forgets every version judged
// current. A cycle needs an edge into a version an added step concludes, so the
// steps stay acyclic while no premise names one of those versions. An index
// with a step that could not be read is not kept for the next read.
class CurrencyIndex {
 public:
  struct Link {
    bool concludes = false;  // the conclusion "ref" names a text "versionId"
    std::string version;
    // The "ref" is exactly {"itemId", "versionId"}, both text, as json::equal
    // compares it with a reference's object; `item_id` is its "itemId".
    bool plain = false;
    std::string item_id;
    std::vector<ItemRef> premises;
  };

  CurrencyIndex() = default;
  // The keys below view the index's own records.
  CurrencyIndex(const CurrencyIndex&) = delete;
  CurrencyIndex& operator=(const CurrencyIndex&) = delete;

  // Made for `document`: carried on when it only adds to the version this
  // index was made for, else made again.
  void bring_to(base::Connection& db, std::string_view notebook_id, const Document& document,
                const DocumentRead* known) {
    if (made_ && document_id_ == document.id) return;
    if (!made_ || !leads_to(document)) clear();
    extend(db, notebook_id, document, known);
    document_id_ = document.id;
    made_ = true;
  }

  // Listed versions are looked up by item id and version id together.
  bool listed(const ItemRef& reference) const {
    const auto [first, last] = listed_.equal_range(reference.version_id);
    return std::any_of(first, last, [&](const auto& entry) { return entry.second == reference.item_id; });
  }

  const std::vector<std::size_t>* concluding(std::string_view version) const {
    const auto found = concluding_.find(version);
    return found == concluding_.end() ? nullptr : &found->second;
  }
  const Link& link(std::size_t at) const { return links_[at]; }
  std::size_t steps() const { return links_.size(); }
  const std::vector<std::pair<std::size_t, model::AppError>>& unreadable() const { return unreadable_; }

  // Whether no version reaches itself through the premises of the steps that
  // conclude it (counting every step whose conclusion names the version, so a
  // doubt only ever stops the remembering). A step that cannot be read leaves
  // the question open (false): the walks then judge path by path.
  bool acyclic() {
    if (!acyclic_) acyclic_ = unreadable_.empty() && !has_cycle();
    return *acyclic_;
  }

  bool settled(const std::string& version) const { return settled_.contains(version); }
  void settle(const std::string& version) { settled_.insert(version); }

  const bool* awaits_review(const std::string& version) const {
    const auto found = review_.find(version);
    return found == review_.end() ? nullptr : &found->second;
  }
  void keep_review(const std::string& version, bool awaits) { review_.emplace(version, awaits); }

 private:
  bool leads_to(const Document& document) const {
    if (document.items.size() < items_.size() || document.working_step_ids.size() < step_ids_.size()) return false;
    return std::equal(items_.begin(), items_.end(), document.items.begin(),
                      [](const ItemRef& a, const ItemRef& b) {
                        return a.version_id == b.version_id && a.item_id == b.item_id;
                      }) &&
           std::equal(step_ids_.begin(), step_ids_.end(), document.working_step_ids.begin());
  }

  void clear() {
    made_ = false;
    document_id_.clear();
    listed_.clear();
    concluding_.clear();
    premised_.clear();
    items_.clear();
    step_ids_.clear();
    links_.clear();
    unreadable_.clear();
    acyclic_.reset();
    settled_.clear();
    // The review marks belong to item versions, not to the document.
  }

  static Link link_of(const Step& step) {
    Link link;
    if (const json::Value* ref = member(step.conclusion, "ref")) {
      if (const std::string* version = text_member(*ref, "versionId")) {
        link.concludes = true;
        link.version = *version;
        const std::string* item_id = text_member(*ref, "itemId");
        link.plain = ref->is_object() && ref->size() == 2 && item_id != nullptr;
        if (link.plain) link.item_id = *item_id;
      }
    }
    link.premises = step.premises;
    return link;
  }

  // What `document` lists after what this index holds; a step the last read
  // holds is taken from it, the others read.
  void extend(base::Connection& db, std::string_view notebook_id, const Document& document, const DocumentRead* known) {
    for (std::size_t i = items_.size(); i < document.items.size(); ++i) {
      const ItemRef& added = items_.emplace_back(document.items[i]);
      listed_.emplace(added.version_id, added.item_id);
    }
    const std::size_t first = links_.size();
    bool forget = false;
    for (std::size_t i = first; i < document.working_step_ids.size(); ++i) {
      const std::string& id = step_ids_.emplace_back(document.working_step_ids[i]);
      const Step* kept = known != nullptr ? known->step(id) : nullptr;
      std::optional<Step> read;
      if (kept == nullptr) {
        app::Result<Step> stored = v3::object<Step>(db, Table::MathSteps, notebook_id, id);
        if (!stored) {
          unreadable_.emplace_back(i, std::move(stored.error()));
          links_.emplace_back();
          continue;
        }
        read = std::move(*stored);
        kept = &*read;
      }
      const Link& link = links_.emplace_back(link_of(*kept));
      if (link.concludes) {
        concluding_[link.version].push_back(i);
        if (settled_.contains(link.version)) forget = true;
      }
      for (const ItemRef& premise : link.premises) premised_.insert(premise.version_id);
    }
    if (forget) settled_.clear();
    if (!unreadable_.empty()) {
      acyclic_ = false;
    } else if (acyclic_ && *acyclic_) {
      for (std::size_t i = first; i < links_.size(); ++i)
        if (links_[i].concludes && premised_.contains(links_[i].version)) acyclic_.reset();
    } else {
      acyclic_.reset();
    }
  }

  bool has_cycle() const {
    enum class Mark : unsigned char { open, done };
    std::unordered_map<std::string_view, Mark> marks;
    // An explicit stack: a chain of lines may be as long as the document.
    struct Frame {
      std::string_view version;
      std::vector<std::string_view> next;
      std::size_t at = 0;
    };
    const auto premises_of = [&](std::string_view version) {
      std::vector<std::string_view> next;
      const auto concluding = concluding_.find(version);
      if (concluding == concluding_.end()) return next;
      for (std::size_t i : concluding->second)
        for (const ItemRef& premise : links_[i].premises) next.push_back(premise.version_id);
      return next;
    };
    for (const auto& [start, steps] : concluding_) {
      if (marks.contains(start)) continue;
      std::vector<Frame> stack;
      stack.push_back(Frame{start, premises_of(start)});
      marks[start] = Mark::open;
      while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.at == top.next.size()) {
          marks[top.version] = Mark::done;
          stack.pop_back();
          continue;
        }
        const std::string_view version = top.next[top.at++];
        const auto seen = marks.find(version);
        if (seen != marks.end()) {
          if (seen->second == Mark::open) return true;
          continue;
        }
        marks[version] = Mark::open;
        stack.push_back(Frame{version, premises_of(version)});
      }
    }
    return false;
  }

  bool made_ = false;
  std::string document_id_;
  // Stable storage: the maps' keys view these.
  std::deque<ItemRef> items_;
  std::vector<std::string> step_ids_;
  std::deque<Link> links_;  // one per step in document order; empty for one that could not be read
  // Version id to item id of every listed reference.
  std::unordered_multimap<std::string_view, std::string_view> listed_;
  // The readable steps by the version their conclusion names.
  std::unordered_map<std::string_view, std::vector<std::size_t>> concluding_;
  // Every version some step names as a premise.
  std::unordered_set<std::string_view> premised_;
  std::vector<std::pair<std::size_t, model::AppError>> unreadable_;
  std::optional<bool> acyclic_;
  // Versions judged current while the steps were acyclic.
  std::unordered_set<std::string> settled_;
  // Whether a version was kept for a source review, for those read.
  std::unordered_map<std::string, bool> review_;
};

namespace {

// Judges item references against one document version, reading each working
// step and each item version it needs at most once.
//
// The steps are indexed by the version their conclusion names (in `index`,
// see CurrencyIndex), so a walk looks only at the steps that conclude the
// version in hand instead of at every step of the document for every version
// on its way. When the document's steps form no cycle, a version's answer
// does not depend on the path it was reached by, so fresh walks (`current`)
// remember each answer: a long chain of lines, or premises shared by many
// steps, is judged once.
//
// Steps and item versions that the notebook's last document read already
// holds (`known`, may be null) are taken from it instead of from the store:
// a record is never changed once written, so the one kept under an id is the
// one stored under it.
class Currency {
 public:
  Currency(base::Connection& connection, std::string_view notebook_id, const Document& document,
           const DocumentRead* known, CurrencyIndex& index)
      : db_(connection), notebook_id_(notebook_id), document_(document), known_(known), index_(index) {}

  // With a fresh path set.
  app::Result<bool> current(const ItemRef& reference) {
    std::unordered_set<std::string> path;
    remember_ = acyclic();
    const app::Result<bool> judged = walk(reference, path);
    remember_ = false;
    return judged;
  }

  // True when every premise is current, each judged with a fresh path set; a
  // failed check counts as not current.
  bool premises_current(const std::vector<ItemRef>& premises) {
    for (const ItemRef& premise : premises) {
      const app::Result<bool> judged = current(premise);
      if (!judged || !*judged) return false;
    }
    return true;
  }

  app::Result<bool> walk(const ItemRef& reference, std::unordered_set<std::string>& path) {
    if (!index().listed(reference)) return false;
    if (remember_) {
      if (index_.settled(reference.version_id)) return true;
      if (const auto known = answers_.find(reference.version_id); known != answers_.end()) return known->second;
    }
    if (!path.insert(reference.version_id).second) return false;
    const bool judged = LUMARO_TRY(judge(reference, path));
    if (judged) path.erase(reference.version_id);
    if (remember_) {
      answers_.emplace(reference.version_id, judged);
      if (judged) index_.settle(reference.version_id);
    }
    return judged;
  }

 private:
  CurrencyIndex& index() {
    index_.bring_to(db_, notebook_id_, document_, known_);
    return index_;
  }

  bool acyclic() { return index().acyclic(); }

  // The steps in document order that conclude `reference`, each premise
  // walked in turn; a step that cannot be read, met in that order, is the
  // answer.
  app::Result<bool> judge(const ItemRef& reference, std::unordered_set<std::string>& path) {
    if (LUMARO_TRY(awaits_review(reference.version_id))) return false;
    const CurrencyIndex& index = this->index();
    const std::vector<std::size_t>* concluding = index.concluding(reference.version_id);
    const std::vector<std::size_t> none;
    const std::vector<std::size_t>& candidates = concluding == nullptr ? none : *concluding;
    const auto& unreadable = index.unreadable();
    for (std::size_t c = 0;; ++c) {
      // The next unreadable step before the next candidate answers first.
      const std::size_t next = c < candidates.size() ? candidates[c] : index.steps();
      if (!unreadable.empty() && unreadable.front().first < next) return std::unexpected(unreadable.front().second);
      if (c == candidates.size()) break;
      const CurrencyIndex::Link& link = index.link(next);
      if (!link.plain || link.item_id != reference.item_id) continue;
      for (const ItemRef& premise : link.premises)
        if (!LUMARO_TRY(walk(premise, path))) return false;
    }
    return true;
  }

  // Whether the version was kept for a source review, read once.
  app::Result<bool> awaits_review(const std::string& version_id) {
    if (const bool* kept = index_.awaits_review(version_id)) return *kept;
    auto found = review_failures_.find(version_id);
    if (found != review_failures_.end()) return std::unexpected(found->second);
    app::Result<bool> awaits = [&]() -> app::Result<bool> {
      const auto awaiting = [](const Item& item) {
        return item.interpretation_diagnostic && item.interpretation_diagnostic->code == "source_review_required";
      };
      if (const Item* kept = known_ != nullptr ? known_->item(version_id) : nullptr) return awaiting(*kept);
      return awaiting(LUMARO_TRY(item_version(db_, notebook_id_, version_id)));
    }();
    if (awaits)
      index_.keep_review(version_id, *awaits);
    else
      review_failures_.emplace(version_id, awaits.error());
    return awaits;
  }

  base::Connection& db_;
  std::string_view notebook_id_;
  const Document& document_;
  const DocumentRead* known_;
  CurrencyIndex& index_;
  bool remember_ = false;
  std::unordered_map<std::string, bool> answers_;
  std::unordered_map<std::string, model::AppError> review_failures_;
};

// The notebook's current document: the last read's own when that read is of
// it (looked at there rather than copied, as a read of every line of a page
// would copy a document as long as the page), else read. Empty without one.
class CurrentDocument {
 public:
  const Document* get() const { return read_ ? &*read_ : kept_; }

  static app::Result<CurrentDocument> of(base::Connection& db, std::string_view notebook_id, const DocumentRead* known) {
    CurrentDocument current;
    const std::optional<std::string> id = LUMARO_TRY(head(db, notebook_id));
    if (!id) return current;
    if (known != nullptr && known->document.id == *id) {
      current.kept_ = &known->document;
      return current;
    }
    current.read_ = LUMARO_TRY(v3::object<Document>(db, Table::MathDocuments, notebook_id, *id));
    return current;
  }

 private:
  std::optional<Document> read_;
  const Document* kept_ = nullptr;
};

// Every element of `inputs`[key] (an array) must match some reference of
// `listed` by its "id" (the version) and `identity` (the lasting id).
template <class Ref>
bool inputs_listed(const json::Value& inputs, std::string_view key, std::string_view identity,
                   const std::vector<Ref>& listed, std::string Ref::*lasting) {
  const json::Value* given = member(inputs, key);
  if (given == nullptr || !given->is_array()) return false;
  return std::all_of(given->begin(), given->end(), [&](const json::Value& input) {
    const std::string* version = text_member(input, "id");
    const std::string* id = text_member(input, identity);
    return version != nullptr && id != nullptr && std::any_of(listed.begin(), listed.end(), [&](const Ref& ref) {
             return ref.version_id == *version && ref.*lasting == *id;
           });
  });
}

// Whether a step's algebra still stands in the current document (none: not).
bool algebra_current_in(const json::Value& algebra, const Document* current) {
  if (current == nullptr) return false;
  const std::string* family = text_member(algebra, "family");
  if (family != nullptr && *family == "functions-geometry") {
    const json::Value* inputs = member(algebra, "inputs");
    if (inputs == nullptr) return false;
    return inputs_listed(*inputs, "items", "itemId", current->items, &ItemRef::item_id) &&
           inputs_listed(*inputs, "constructions", "constructionId", current->constructions,
                         &lumaro::foundation::ConstructionRef::construction_id) &&
           inputs_listed(*inputs, "scopes", "scopeId", current->algebra_scopes,
                         &lumaro::foundation::ScopeRef::scope_id);
  }
  const json::Value* scope = member(algebra, "scope");
  if (scope == nullptr) return false;
  return std::any_of(current->algebra_scopes.begin(), current->algebra_scopes.end(),
                     [&](const lumaro::foundation::ScopeRef& ref) {
                       return json::equal(*scope, json::Value{{"scopeId", ref.scope_id}, {"versionId", ref.version_id}});
                     });
}

// The page's first index: a JSON whole number without sign, fraction or
// exponent; anything else starts at 0.
std::uint64_t cursor_of(const json::Value& arguments) {
  const json::Value* cursor = member(arguments, "cursor");
  if (cursor == nullptr) return 0;
  if (cursor->is_number_unsigned()) return cursor->get<std::uint64_t>();
  if (cursor->is_number_integer() && cursor->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(cursor->get<std::int64_t>());
  return 0;
}

// The entries of a page and what follows it.
struct Page {
  std::size_t first = 0;
  std::size_t end = 0;
  json::Value next;
};

app::Result<Page> page_of(const json::Value& arguments, std::size_t length) {
  const std::uint64_t cursor = cursor_of(arguments);
  if (cursor > kLastCursor) return std::unexpected(model::AppError("invalid_request", "Invalid metadata page."));
  Page page;
  page.first = std::min<std::size_t>(cursor, length);
  page.end = std::min<std::size_t>(cursor + kPage, length);
  page.next = cursor + kPage < length ? json::Value(cursor + kPage) : json::Value(nullptr);
  return page;
}

app::Result<json::Value> read_item(base::Connection& db, std::string_view notebook_id, const json::Value& arguments,
                                   const DocumentRead* known, CurrencyIndex& index) {
  const std::string_view version_id = LUMARO_TRY(text(arguments, "versionId"));
  const Item* kept = known != nullptr ? known->item(version_id) : nullptr;
  const Item item = kept != nullptr ? *kept : LUMARO_TRY(item_version(db, notebook_id, version_id));
  std::optional<Context> context;
  // A line kept as text beside a logic argument shares the argument's logic
  // context, which is answered as stored: it has no assumptions to read.
  std::optional<json::Value> logic_context;
  if (item.context_version_id) {
    json::Value stored = LUMARO_TRY(v3::object<json::Value>(db, Table::MathContexts, notebook_id, *item.context_version_id));
    if (lumaro::foundation::topic::topic_context(stored)) {
      logic_context = std::move(stored);
    } else {
      json::Result<Context> read = json::from_value<Context>(stored);
      if (!read) return std::unexpected(invalid_data());
      context = std::move(*read);
    }
  }
  const CurrentDocument current_document = LUMARO_TRY(CurrentDocument::of(db, notebook_id, known));
  const Document* document = current_document.get();

  json::Value assumptions = json::Value::array();
  if (context)
    for (const Item& assumed : LUMARO_TRY(item_versions(db, notebook_id, context->assumptions)))
      assumptions.push_back(assumed.to_value());
  bool current = false;
  if (document != nullptr)
    current = LUMARO_TRY(Currency(db, notebook_id, *document, known, index).current(item.reference()));

  json::Value out = json::Value::object();
  out["assumptions"] = std::move(assumptions);
  out["context"] = context ? context->to_value() : logic_context ? std::move(*logic_context) : json::Value(nullptr);
  out["dependenciesCurrent"] = current;
  out["item"] = item.to_value();
  return out;
}

app::Result<json::Value> read_step(base::Connection& db, std::string_view notebook_id, const json::Value& arguments,
                                   const DocumentRead* known, CurrencyIndex& index) {
  const std::string_view step_id = LUMARO_TRY(text(arguments, "stepId"));
  const Step step = LUMARO_TRY(v3::object<Step>(db, Table::MathSteps, notebook_id, step_id));
  json::Value evidence = json::Value(LUMARO_TRY(evidence_records(db, notebook_id, step.evidence_ids)));
  json::Value conclusion(nullptr);
  if (const std::string* version = concluded_version(step))
    conclusion = LUMARO_TRY(item_version(db, notebook_id, *version)).to_value();
  else if (const json::Value* value = member(step.conclusion, "value"))
    conclusion = *value;

  // Premises are judged against the notebook's current document, whichever
  // document listed the step.
  const CurrentDocument current_document = LUMARO_TRY(CurrentDocument::of(db, notebook_id, known));
  const Document* document = current_document.get();
  bool current = false;
  if (step.algebra && !algebra_current_in(*step.algebra, document))
    current = false;
  else if (step.premises.empty())
    current = true;
  else if (document != nullptr)
    current = Currency(db, notebook_id, *document, known, index).premises_current(step.premises);

  json::Value out = json::Value::object();
  out["conclusion"] = std::move(conclusion);
  out["evidence"] = std::move(evidence);
  out["premisesCurrent"] = current;
  out["step"] = step.to_value();
  return out;
}

app::Result<json::Value> list_items(base::Connection& db, std::string_view notebook_id, const Document& document,
                                    const Page& page) {
  const std::vector<ItemRef> listed(document.items.begin() + static_cast<std::ptrdiff_t>(page.first),
                                    document.items.begin() + static_cast<std::ptrdiff_t>(page.end));
  return json::Value(LUMARO_TRY(item_summaries(db, notebook_id, listed, {}, kPage)));
}

// Steps are judged against the listed document version, not the current one,
// and without the algebra test.
app::Result<json::Value> list_steps(base::Connection& db, std::string_view notebook_id, const Document& document,
                                    const Page& page, const DocumentRead* known) {
  CurrencyIndex index;
  Currency currency(db, notebook_id, document, known, index);
  json::Value items = json::Value::array();
  for (std::size_t i = page.first; i < page.end; ++i) {
    const std::string& id = document.working_step_ids[i];
    const Step step = LUMARO_TRY(v3::object<Step>(db, Table::MathSteps, notebook_id, id));
    json::Value conclusion(nullptr);
    if (const std::string* version = concluded_version(step)) {
      const Item item = LUMARO_TRY(item_version(db, notebook_id, *version));
      conclusion = json::Value{{"authoredText", item.authored_text}, {"ref", reference_value(item.reference())}};
    } else if (const json::Value* value = member(step.conclusion, "value")) {
      conclusion = *value;
    }
    json::Value premises = json::Value::array();
    for (const ItemRef& premise : step.premises) premises.push_back(reference_value(premise));

    json::Value summary = json::Value::object();
    summary["conclusion"] = std::move(conclusion);
    summary["id"] = id;
    summary["premises"] = std::move(premises);
    summary["premisesCurrent"] = currency.premises_current(step.premises);
    summary["relation"] = step.relation;
    items.push_back(std::move(summary));
  }
  return items;
}

app::Result<json::Value> list(base::Connection& db, std::string_view notebook_id, bool steps,
                              const json::Value& arguments, const DocumentRead* known) {
  const std::string_view document_id = LUMARO_TRY(text(arguments, "documentId"));
  const Document document = LUMARO_TRY(v3::object<Document>(db, Table::MathDocuments, notebook_id, document_id));
  const Page page = LUMARO_TRY(page_of(arguments, steps ? document.working_step_ids.size() : document.items.size()));
  json::Value out = json::Value::object();
  out["documentId"] = document.id;
  out["items"] = steps ? LUMARO_TRY(list_steps(db, notebook_id, document, page, known))
                       : LUMARO_TRY(list_items(db, notebook_id, document, page));
  out["nextCursor"] = page.next;
  return out;
}

}  // namespace

app::Result<bool> dependencies_current(base::Connection& connection, std::string_view notebook_id,
                                       const Document& document, const ItemRef& reference,
                                       std::unordered_set<std::string>& visiting) {
  CurrencyIndex index;
  return Currency(connection, notebook_id, document, nullptr, index).walk(reference, visiting);
}

bool algebra_current(const json::Value& algebra, const std::optional<Document>& current) {
  return algebra_current_in(algebra, current ? &*current : nullptr);
}

app::Result<json::Value> read(base::Connection& connection, std::string_view name, const json::Value& arguments,
                              DocumentCache* cache) {
  const std::string_view notebook_id = LUMARO_TRY(text(arguments, "notebookId"));
  const std::shared_ptr<const DocumentRead> last = cache != nullptr ? cache->last(notebook_id) : nullptr;
  const DocumentRead* known = last.get();
  if (name == "read_math_item" || name == "read_working_step") {
    // The reads of one notebook judge its current document one version after
    // another: the index is carried from each to the next.
    std::shared_ptr<CurrencyIndex> carried;
    if (cache != nullptr) {
      std::shared_ptr<CurrencyIndex>& slot = cache->currency(notebook_id);
      if (slot == nullptr) slot = std::make_shared<CurrencyIndex>();
      carried = slot;
    }
    CurrencyIndex fresh;
    CurrencyIndex& index = carried != nullptr ? *carried : fresh;
    app::Result<json::Value> answer = name == "read_math_item"
                                          ? read_item(connection, notebook_id, arguments, known, index)
                                          : read_step(connection, notebook_id, arguments, known, index);
    // A step that could not be read is read again next time.
    if (carried != nullptr && !carried->unreadable().empty()) cache->currency(notebook_id) = nullptr;
    return answer;
  }
  if (name == "list_math_items") return list(connection, notebook_id, false, arguments, known);
  if (name == "list_working_steps") return list(connection, notebook_id, true, arguments, known);
  return std::unexpected(model::AppError("invalid_request", "Unknown mathematical read."));
}

}  // namespace lumaro::store::foundation

namespace lumaro::store {

app::Result<json::Value> Store::foundation_read(std::string_view name, const json::Value& arguments) {
  return foundation::read(*connection_, name, arguments, documents_.get());
}

}  // namespace lumaro::store
