// Keeping counting items connected: rebinding to a shared group's current
// version after an edit, and copying one exact value out of another item's
// operation result.
#include <algorithm>
#include <utility>

#include "app/foundation/counting/common.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/recalculate.hpp"
#include "app/foundation/topic.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/counting/inputs.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::counting {
namespace {

namespace engine = ::lumaro::counting;
using json::member;
using model::AppError;

}  // namespace

app::Status propagate(const Snapshot& before, Prepared& change) {
  return topic::follow_groups<CountingContext>(before, change, &is_counting, &counting::context, change.counting,
                                               "The counting's shared group was removed. Review its bindings.");
}

app::Result<std::string> copy_value(const Snapshot& snapshot, const json::Value& source) {
  static const json::Value kNull;
  const json::Value* named = member(source, "item");
  const Item* item = LUMARO_TRY(item_for(snapshot, json::Value{{"item", named != nullptr ? *named : kNull}}));
  const json::Value* arguments = member(source, "operationArguments");
  if (arguments == nullptr || !arguments->is_object()) return refused("Supply the source operation.");
  json::Value request = *arguments;
  request["item"] = json::to_value(item->reference());
  const json::Value response = LUMARO_TRY(recalculate(snapshot, *item, request, NumbersSources::Included));

  const std::string path(LUMARO_TRY(value(source, "resultValuePath")));
  if (path.size() < 8 || path.size() > 512 || path.compare(0, 8, "/result/") != 0)
    return refused("Choose a bounded result path.");
  const json::Value* chosen = topic::pointer(response, path);
  if (chosen == nullptr) return refused("The selected exact value is unavailable.");
  json::Value picked = *chosen;
  if (const std::string* status = json::text_member(picked, "status"); status != nullptr && *status == "exact") {
    const json::Value* inner = member(picked, "value");
    picked = inner != nullptr ? *inner : kNull;
  }
  if (picked.is_string()) return canonical(picked.get_ref<const std::string&>());
  json::Result<Rational> exact = json::from_value<Rational>(picked);
  if (!exact) return std::unexpected(topic::invalid_data());
  if (!exact->is_integer()) return refused("Choose an exact nonnegative integer.");
  return canonical(exact->numerator());
}

}  // namespace lumaro::foundation::counting
