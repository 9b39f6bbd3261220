// The snapshots last read for runs (Store::read_foundation_snapshot and
// read_geometry_snapshot), kept while nothing is written to the store.
//
// A run writes nothing, and a learner asks many runs of one item in a row
// (primality, then the factorisation, then the divisors of one number), each
// of which would otherwise read the notebook's document, draft, ink, groups
// and topic contexts again. A snapshot depends on the store's contents and on
// a few members of the request (see snapshot_key in math_snapshot.cpp); the
// store's stamp moves with every write, so a snapshot kept under an equal
// stamp and an equal key is what reading it again would give. Only the fresh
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

// A few values kept by name while the store stays at one stamp: asked under
// another stamp, none is found, and keeping one under a new stamp lets the
// others go, since they are never asked for again. At most eight; the oldest
// goes first.
template <class T>
class KeptAtStamp {
 public:
  const T* find(const Store::Stamp& stamp, std::string_view key) const {
    if (!(stamp == stamp_)) return nullptr;
    for (const auto& [kept_key, value] : kept_)
      if (kept_key == key) return &value;
    return nullptr;
  }

  void keep(const Store::Stamp& stamp, std::string key, T value) {
    if (!(stamp == stamp_)) {
      kept_.clear();
      stamp_ = stamp;
    }
    if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
    kept_.emplace_back(std::move(key), std::move(value));
  }

 private:
  // A few items asked about in turn.
  static constexpr std::size_t kMaxKept = 8;
  Store::Stamp stamp_;
  std::vector<std::pair<std::string, T>> kept_;
};

// Shared with the runs that were handed them, which only read them: a kept
// snapshot is never changed (Store::run_read copies one before it lets go of
// it as a value).
class RunReads : public KeptAtStamp<std::shared_ptr<lumaro::foundation::Snapshot>> {};

}  // namespace lumaro::store
