/*
 * Lays an edit's new records over a copy of a snapshot, replacing records by id and appending
 * contexts.
 */
#include "app/foundation/geometry/merge.hpp"

#include <algorithm>

namespace lumaro::foundation::geometry {
namespace {

// Removes every version with the new one's id, then appends the new one.
template <class T>
void replace_by_id(std::vector<T>& versions, const std::vector<T>& added) {
  // Versions [a, b, c] with b added become [a, c, b]. If two added records share an id, the later
  // one removes the earlier, so the last one stays.
  for (const T& record : added) {
    std::erase_if(versions, [&](const T& old) { return old.id == record.id; });
    versions.push_back(record);
  }
}

}  // namespace

Snapshot merge(const Snapshot& snapshot, const Prepared& prepared) {
  Snapshot merged = snapshot;
  if (prepared.document) merged.document = prepared.document;
  replace_by_id(merged.items.edit(), prepared.items);
  merged.contexts.edit().insert(merged.contexts.end(), prepared.contexts.begin(), prepared.contexts.end());
  replace_by_id(merged.connected.scopes, prepared.connected.scopes);
  replace_by_id(merged.geometry.constructions, prepared.geometry.constructions);
  return merged;
}

}  // namespace lumaro::foundation::geometry
