// The snapshots last read for runs (Store::read_foundation_snapshot and
// read_geometry_snapshot), kept while nothing is written to the store.
//
// A run writes nothing, and a learner asks many runs of one item in a row
// (primality, then the factorisation, then the divisors of one number), each
// of which would otherwise read the notebook's document, draft, ink, groups
// and topic contexts again. A snapshot depends on the store's contents and on
// a few members of the request (see snapshot_key in math_snapshot.cpp),
// among them its notebook; the notebook's stamp (Store::stamp_of) moves with
// every write that could change what is read of it, so a snapshot kept under
// an equal stamp and an equal key is what reading it again would give. Only the fresh
// identifiers a read makes (the review batch cut from the current draft and
// its lines' scopes, a first item's draft) are the same again on a repeat:
// no run reads them, and nothing but a run takes these snapshots.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/store/store.hpp"

namespace lumaro::store {

// A few values kept by name, each with the stamp of the store it was made at
// (Store::stamp_of the notebook its name names): asked under another stamp, a
// value is not found. A value kept again under its name takes the old one's
// place. At most eight; the oldest goes first, so that values kept under a
// stamp since moved on go as new ones come.
template <class T>
class KeptAtStamp {
 public:
  const T* find(const Store::Stamp& stamp, std::string_view key) const {
    for (const Kept& kept : kept_)
      if (kept.key == key) return kept.stamp == stamp ? &kept.value : nullptr;
    return nullptr;
  }

  // Lets go of the values kept under a stamp that `current(key)` no longer
  // gives for their names: they would never be found again.
  template <class Current>
  void let_go_of_moved(Current current) {
    std::erase_if(kept_, [&](const Kept& kept) { return !(current(kept.key) == kept.stamp); });
  }

  void keep(const Store::Stamp& stamp, std::string key, T value) {
    for (auto at = kept_.begin(); at != kept_.end(); ++at)
      if (at->key == key) {
        kept_.erase(at);
        break;
      }
    if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
    kept_.push_back(Kept{stamp, std::move(key), std::move(value)});
  }

 private:
  // A few items asked about in turn.
  static constexpr std::size_t kMaxKept = 8;
  struct Kept {
    Store::Stamp stamp;
    std::string key;
    T value;
  };
  std::vector<Kept> kept_;
};

// Shared with the runs that were handed them, which only read them: a kept
// snapshot is never changed (Store::run_read copies one before it lets go of
// it as a value).
class RunReads : public KeptAtStamp<std::shared_ptr<lumaro::foundation::Snapshot>> {};

}  // namespace lumaro::store
