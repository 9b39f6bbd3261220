// Turning the references that document records hold into the records they name.
//
// A document lists item versions, a working step names its premises and its
// evidence, a context its assumptions. Every read that answers the page or
// builds a context resolves such lists the same way: the references are taken
// in order, the first one that fails to resolve fails the whole list with its
// error and the rest are not read; there is never a partial list. An empty
// list resolves to an empty list without any read. Lists that only filter
// (keeping what matches) never fail.
//
// An item reference resolves by its version id alone: the stored version's
// item id is not compared here (the member lookups of algebra groups and the
// filters compare both).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"
#include "core/support/result.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::foundation {

// The one resolution rule: `resolve_one(reference)` for each reference in
// order, the first failure being the answer.
template <class Ref, class Resolve>
auto resolved(const std::vector<Ref>& references, Resolve resolve_one)
    -> app::Result<std::vector<typename decltype(resolve_one(references.front()))::value_type>> {
  using Record = typename decltype(resolve_one(references.front()))::value_type;
  std::vector<Record> records;
  records.reserve(references.size());
  for (const Ref& reference : references) records.push_back(LUMARO_TRY(resolve_one(reference)));
  return records;
}

// One item version by the reference's version id ("not_found" for a version
// the notebook does not hold, "invalid_data" for one that does not read).
app::Result<lumaro::foundation::Item> item_version(base::Connection& connection, std::string_view notebook_id,
                                                   std::string_view version_id);

// The item versions the references name, in their order.
app::Result<std::vector<lumaro::foundation::Item>> item_versions(
    base::Connection& connection, std::string_view notebook_id,
    const std::vector<lumaro::foundation::ItemRef>& references);

// The evidence records (any JSON values) with these ids, in their order.
app::Result<std::vector<json::Value>> evidence_records(base::Connection& connection, std::string_view notebook_id,
                                                       const std::vector<std::string>& ids);

}  // namespace lumaro::store::foundation
