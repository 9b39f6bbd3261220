#include "app/foundation/recalculate.hpp"

#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/operations.hpp"
#include "app/foundation/probability/investigation.hpp"
#include "app/foundation/sequences/investigation.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation {
namespace {

// Every family of version 2 is an algebra group's line, whatever its id.
bool of_version_two(const Item& item) {
  if (!item.meaning) return false;
  const json::Value* named = json::member(*item.meaning, "family");
  const json::Value* version = named != nullptr ? json::member(*named, "version") : nullptr;
  return version != nullptr && version->is_number_integer() && *version == 2;
}

}  // namespace

app::Result<json::Value> recalculate(const Snapshot& snapshot, const Item& item, const json::Value& request,
                                     NumbersSources numbers) {
  algebra::Budget budget = algebra::Budget::default_();
  if (probability::is_probability(item)) return probability::operation(snapshot, request, budget);
  if (counting::is_counting(item)) return counting::operation(snapshot, request, budget);
  if (numbers == NumbersSources::Included && integers::is_integer(item))
    return integers::operation(snapshot, request, budget);
  if (sequences::is_sequence(item)) return sequences::operation(snapshot, request, budget);
  if (geometry::is_function(item)) return geometry::operations::operation(snapshot, request, budget);
  if (of_version_two(item)) return connected::operations::operation(snapshot, request, budget);
  return operations::operation(snapshot, request);
}

}  // namespace lumaro::foundation
