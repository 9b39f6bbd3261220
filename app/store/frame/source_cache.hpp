// The current source revision of recently edited notebooks, kept in memory so
// that a command does not read and parse the same revision's JSON again.
//
// Why no invalidation is needed: a source revision is never changed once
// written and its identifier is a random UUID, so the revision a notebook's
// head names is exactly the one kept under that identifier. A command looks
// its notebook up with the identifier the head row holds now; anything else
// the cache holds for that notebook is simply not used.
//
// What must never happen is a kept revision whose row is not stored: the frame
// takes the revision out before the command runs and puts the current one back
// only after the transaction has committed, so a command that rolls back
// leaves nothing behind (the next command reads the stored revision again).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/model/notebook.hpp"

namespace lumaro::store {

class SourceCache {
 public:
  // The kept revision of the notebook, moved out, when it is the one named;
  // none otherwise. Either way the notebook has no kept revision afterwards.
  std::optional<model::SourceRevision> take(std::string_view notebook_id, std::string_view revision_id) {
    const auto found = by_notebook_.find(notebook_id);
    if (found == by_notebook_.end()) return std::nullopt;
    std::optional<model::SourceRevision> out;
    if (found->second.id == revision_id) out = std::move(found->second);
    by_notebook_.erase(found);
    return out;
  }

  // Keeps the committed current revision of the notebook.
  void keep(std::string_view notebook_id, model::SourceRevision revision) {
    if (by_notebook_.size() >= kMaxNotebooks && !by_notebook_.contains(notebook_id)) by_notebook_.clear();
    by_notebook_.insert_or_assign(std::string(notebook_id), std::move(revision));
  }

 private:
  // A learner works in a few notebooks at a time; past this many the cache
  // starts afresh rather than grow with every notebook ever opened.
  static constexpr std::size_t kMaxNotebooks = 32;
  std::map<std::string, model::SourceRevision, std::less<>> by_notebook_;
};

}  // namespace lumaro::store
