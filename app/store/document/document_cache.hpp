// The records a notebook's current document lists, as last read, kept in
// memory so that the many commands asked of one unchanged document (a marking
// run asks several questions of every line it gives) do not read and parse
// every item, context and working step of the document again.
//
// Why no invalidation is needed: a document version, an item version, a
// context version and a working step are never changed once written, and each
// is found by an identifier of its own (a random UUID), so what a document
// version lists, and every record it lists, is fixed by that version's
// identifier. A snapshot looks its notebook up with the head the notebook
// holds now; anything else kept for that notebook is simply not used. A head
// read inside a transaction that later rolls back names records that the
// rollback removed, but its identifier is never the head again afterwards
// (a prepared edit that is applied again writes the same records under the
// same identifiers), so nothing wrong is ever read back.
//
// A document version that is not the one kept is read with the records it
// shares with the kept one taken from it (they are the same immutable
// records), and only the others read from the store.
//
// The part kept is exactly what reading the document gives a snapshot that
// started empty: the document, its items in order, the contexts of its scalar
// items, its working steps, and the contexts of its counting, probability, integer
// and sequence items; and, once a snapshot read them, the groups and systems
// the document lists (GroupsRead).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/records/connected/parts.hpp"
#include "app/foundation/shared_list.hpp"
#include "app/foundation/snapshot.hpp"

namespace lumaro::store::foundation {
class CurrencyIndex;  // document_reads.cpp
}

namespace lumaro::store {

struct DocumentRead {
  lumaro::foundation::Document document;
  // Shared with the snapshots started from this read (see shared_list.hpp).
  lumaro::foundation::SharedList<lumaro::foundation::Item> items;
  lumaro::foundation::SharedList<lumaro::foundation::Context> contexts;
  lumaro::foundation::SharedList<lumaro::foundation::Step> steps;
  std::vector<lumaro::foundation::counting::CountingContext> counting;
  std::vector<lumaro::foundation::probability::ProbabilityContext> probability;
  std::vector<lumaro::foundation::integers::IntegerContext> integer;
  std::vector<lumaro::foundation::sequences::SequenceContext> sequence;
  // Whether an item above is of a topic family (its context is kept in that
  // topic's own tables).
  bool topic_items = false;

  // The records above by their identifiers, so that the read of the next
  // document version (which mostly lists the same records) takes them from
  // here instead of from the store.
  const lumaro::foundation::Item* item(std::string_view version_id) const { return find(items_by_id, items, version_id); }
  const lumaro::foundation::Context* context(std::string_view id) const {
    return find(contexts_by_id, contexts, id);
  }
  const lumaro::foundation::Step* step(std::string_view id) const { return find(steps_by_id, steps, id); }

  // Fills the indices once the lists are final, from the given places on
  // (those before them already indexed); the first place of an identifier
  // listed twice is the one kept.
  void index(std::size_t first_item = 0, std::size_t first_context = 0, std::size_t first_step = 0) {
    for (std::size_t i = first_item; i < items.size(); ++i) items_by_id.emplace(items[i].id, i);
    for (std::size_t i = first_context; i < contexts.size(); ++i) contexts_by_id.emplace(contexts[i].id, i);
    for (std::size_t i = first_step; i < steps.size(); ++i) steps_by_id.emplace(steps[i].id, i);
  }

  // Places in the lists above, by identifier (filled by `index`).
  using Index = std::map<std::string, std::size_t, std::less<>>;
  Index items_by_id = {};
  Index contexts_by_id = {};
  Index steps_by_id = {};

  template <class T>
  static const T* find(const Index& index, const lumaro::foundation::SharedList<T>& list, std::string_view id) {
    const auto found = index.find(id);
    return found == index.end() ? nullptr : &list[found->second];
  }
};

// What reading the groups and systems a document version lists (their
// contexts and member lines with them) made of a snapshot that held exactly
// that version's read: the lists as they were afterwards. It is fixed by the
// document version for the same reason as the read itself, and taken only by
// a snapshot that still shares its lists with that read (nothing was added
// to them since), so it is what reading them again would give.
struct GroupsRead {
  lumaro::foundation::SharedList<lumaro::foundation::Item> items;
  lumaro::foundation::SharedList<lumaro::foundation::Context> contexts;
  lumaro::foundation::connected::ConnectedSnapshot connected;
};

class DocumentCache {
 public:
  // What was read for the notebook's document `head`, when that is what is kept.
  std::shared_ptr<const DocumentRead> find(std::string_view notebook_id, std::string_view head) const {
    const auto found = by_notebook_.find(notebook_id);
    if (found == by_notebook_.end() || found->second.head != head) return nullptr;
    return found->second.read;
  }
  // What was last read for any document version of the notebook.
  std::shared_ptr<const DocumentRead> last(std::string_view notebook_id) const {
    const auto found = by_notebook_.find(notebook_id);
    return found == by_notebook_.end() ? nullptr : found->second.read;
  }

  // What was last read for the notebook, no longer kept here (nor the groups
  // read beside it): the read of the next version takes its records from it,
  // moving those that nothing else holds any more.
  std::shared_ptr<const DocumentRead> release(std::string_view notebook_id) {
    const auto found = by_notebook_.find(notebook_id);
    if (found == by_notebook_.end()) return nullptr;
    std::shared_ptr<const DocumentRead> read = std::move(found->second.read);
    by_notebook_.erase(found);
    return read;
  }

  void keep(std::string_view notebook_id, std::string head, std::shared_ptr<const DocumentRead> read) {
    if (by_notebook_.size() >= kMaxNotebooks && !by_notebook_.contains(notebook_id)) by_notebook_.clear();
    by_notebook_.insert_or_assign(std::string(notebook_id), Kept{std::move(head), std::move(read), nullptr});
  }

  // The groups read for the kept `read` of the notebook's document `head`.
  std::shared_ptr<const GroupsRead> groups(std::string_view notebook_id, std::string_view head,
                                           const DocumentRead& read) const {
    const auto found = by_notebook_.find(notebook_id);
    if (found == by_notebook_.end() || found->second.head != head || found->second.read.get() != &read) return nullptr;
    return found->second.groups;
  }
  // Kept beside `read` while that is the notebook's kept read of `head`.
  void keep_groups(std::string_view notebook_id, std::string_view head, const DocumentRead& read,
                   std::shared_ptr<const GroupsRead> groups) {
    const auto found = by_notebook_.find(notebook_id);
    if (found == by_notebook_.end() || found->second.head != head || found->second.read.get() != &read) return;
    found->second.groups = std::move(groups);
  }

  // What judging the notebook's current document kept from the last read that
  // judged it (null before any), for the next to carry on from: it names the
  // document version it was made for and is made again for another.
  std::shared_ptr<foundation::CurrencyIndex>& currency(std::string_view notebook_id) {
    auto found = currency_.find(notebook_id);
    if (found == currency_.end()) {
      if (currency_.size() >= kMaxNotebooks) currency_.clear();
      found = currency_.emplace(std::string(notebook_id), nullptr).first;
    }
    return found->second;
  }

 private:
  struct Kept {
    std::string head;
    std::shared_ptr<const DocumentRead> read;
    std::shared_ptr<const GroupsRead> groups;  // null until a snapshot of `head` read them
  };

  // A learner works in a few notebooks at a time; past this many the cache
  // starts afresh rather than grow with every notebook ever opened.
  static constexpr std::size_t kMaxNotebooks = 16;
  std::map<std::string, Kept, std::less<>> by_notebook_;
  std::map<std::string, std::shared_ptr<foundation::CurrencyIndex>, std::less<>> currency_;
};

}  // namespace lumaro::store
