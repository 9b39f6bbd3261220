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
  if (!change.document) return {};
  Document& document = *change.document;
  const auto& groups = document.algebra_scopes;
  for (ItemRef& reference : document.items) {
    const auto held = std::find_if(before.items.begin(), before.items.end(), [&](const Item& i) {
      return i.item_id == reference.item_id && i.id == reference.version_id;
    });
    if (held == before.items.end() || !is_counting(*held)) continue;
    const Item& item = *held;
    const CountingContext* found = LUMARO_TRY(counting::context(before, item));
    if (!found->scalar_scope) continue;
    const ScopeRef& linked = *found->scalar_scope;
    if (std::find(groups.begin(), groups.end(), linked) != groups.end()) continue;
    const auto now = std::find_if(groups.begin(), groups.end(),
                                  [&](const ScopeRef& g) { return g.scope_id == linked.scope_id; });
    const bool rebinding = now != groups.end();
    if (!rebinding && item.interpretation_diagnostic && item.interpretation_diagnostic->code == "missing_dependency")
      continue;
    CountingContext next = *found;
    next.parent_id = found->id;
    next.id = id();
    if (rebinding) next.scalar_scope = *now;
    Item version = item;
    version.parent_version_id = item.id;
    version.id = id();
    version.context_version_id = next.id;
    if (!rebinding)
      version.interpretation_diagnostic =
          AppError("missing_dependency", "The counting's shared group was removed. Review its bindings.");
    reference = version.reference();
    change.items.push_back(std::move(version));
    change.counting.push_back(std::move(next));
  }
  return {};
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
