/*
 * Sends a calculation request to the topic that owns the item, and fetches one value out of such a
 * result for reuse elsewhere. Topics register their calculations in a list sorted by rank, which
 * is searched first; functions, algebra group lines and finally the general operations take what
 * no topic claims. Copying a value runs the source calculation again and does not rely on a result
 * supplied by the caller.
 */
#include "app/foundation/topic/recalculate.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/foundation/connected/operations/operation.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation {
namespace {

// Every family of version 2 is an algebra group's line, whatever its id.
bool of_version_two(const Item& item) {
  // A missing meaning, family or version means false. The version must be stored as an integer, so
  // 2.0 does not count.
  if (!item.meaning) return false;
  const json::Value* named = json::member(*item.meaning, "family");
  const json::Value* version = named != nullptr ? json::member(*named, "version") : nullptr;
  return version != nullptr && version->is_number_integer() && *version == 2;
}

// Filled while the program starts, in rank order, and only read afterwards.
std::vector<topic::Calculation>& lent() {
  // Created on the first call, so a registration made during start-up finds the list ready
  // whichever source file is initialized first.
  static std::vector<topic::Calculation> calculations;
  return calculations;
}

}  // namespace

topic::LentCalculation::LentCalculation(const Calculation& calculation) {
  std::vector<Calculation>& calculations = lent();
  // Inserts before the first entry of higher rank: a new rank 2 among 1, 2, 3 goes between the 2
  // and the 3. Equal ranks therefore keep the order in which they registered.
  const auto later = std::find_if(calculations.begin(), calculations.end(),
                                  [&](const Calculation& held) { return held.rank > calculation.rank; });
  calculations.insert(later, calculation);
}

app::Result<json::Value> recalculate(const Snapshot& snapshot, const Item& item, const json::Value& request,
                                     NumbersSources numbers) {
  algebra::Budget budget = algebra::Budget::default_();
  // The first owner decides, and its error is returned without trying the next, so rank matters
  // where two calculations could own one item.
  for (const topic::Calculation& calculation : lent()) {
    // With number sources excluded, such an item is not refused here but falls through to the
    // later choices.
    if (calculation.rank == topic::Rank::Numbers && numbers == NumbersSources::Excluded) continue;
    if (calculation.owns(item)) return calculation.run(snapshot, request, budget);
  }
  if (geometry::is_function(item)) return geometry::operations::operation(snapshot, request, budget);
  if (of_version_two(item)) return connected::operations::operation(snapshot, request, budget);
  return operations::operation(snapshot, request);
}

app::Result<json::Value> topic::copied_result(const Snapshot& snapshot, const json::Value& source) {
  static const json::Value kNull;
  const auto refused = [](const char* message) { return std::unexpected(model::AppError("invalid_request", message)); };
  const json::Value* named = json::member(source, "item");
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", named != nullptr ? *named : kNull}}));
  const json::Value* arguments = json::member(source, "operationArguments");
  if (arguments == nullptr || !arguments->is_object()) return refused("Supply the source operation.");
  json::Value request = *arguments;
  // Set after the copy, so an "item" inside the supplied arguments cannot direct the calculation
  // to something other than the item resolved above.
  request["item"] = json::to_value(item->reference());
  const json::Value response = LUMARO_TRY(recalculate(snapshot, *item, request, NumbersSources::Included));

  const std::string path(LUMARO_TRY(value(source, "resultValuePath")));
  // The prefix is 8 characters long and keeps the choice inside the result: "/result/value"
  // passes, while "/result" or a path to another part of the response is refused.
  if (path.size() < 8 || path.size() > 512 || path.compare(0, 8, "/result/") != 0)
    return refused("Choose a bounded result path.");
  const json::Value* chosen = pointer(response, path);
  if (chosen == nullptr) return refused("The selected exact value is unavailable.");
  json::Value picked = *chosen;
  // An exact result is unwrapped to its bare value: status "exact" with value 5 gives 5. Without a
  // "value" it gives null, and anything with another status is copied whole.
  if (const std::string* status = json::text_member(picked, "status"); status != nullptr && *status == "exact") {
    const json::Value* inner = json::member(picked, "value");
    picked = inner != nullptr ? *inner : kNull;
  }
  return picked;
}

}  // namespace lumaro::foundation
