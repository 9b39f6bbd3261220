/*
 * Checks the operation name and the specification, resolves it with the given values, picks a node
 * and passes it to the function for that operation. A bad name, specification or nodeId ends in an
 * error, while a failed resolution comes back as an ordinary count record with a diagnostic in it.
 */
#include "core/counting/calculate.hpp"

#include <array>
#include <algorithm>

#include "core/counting/counts.hpp"
#include "core/counting/resolve.hpp"
#include "core/counting/traversal.hpp"
#include "core/counting/views.hpp"
#include "core/support/result.hpp"

namespace lumaro::counting {

core::Result<json::Value> calculate(const Specification& spec, const json::Value& values, std::string_view operation,
                                    const json::Value& arguments, algebra::Budget& budget) {
  static constexpr std::array<std::string_view, 5> kOperations = {
      "counting_tree", "counting_count", "counting_outcomes", "check_counting_claim", "counting_order_groups"};
  if (std::find(kOperations.begin(), kOperations.end(), operation) == kOperations.end())
    return std::unexpected(MathError{"invalid_counting", "Choose a registered counting operation."});
  LUMARO_CHECK(spec.validate());
  auto resolved = resolve(spec, values);
  if (!resolved) return diagnostic(std::move(resolved).error());
  const Resolved& root = *resolved;
  const Resolved* node = &root;
  if (arguments.is_object()) {
    const auto it = arguments.find("nodeId");
    // A nodeId that is not a string is passed over and the root is used.
    if (it != arguments.end() && it->is_string()) {
      node = root.find(it->get_ref<const std::string&>());
      if (node == nullptr) return std::unexpected(MathError{"invalid_counting", "Choose a node of this captured model."});
    }
  }
  if (operation == "counting_tree") return views::tree(*node, arguments, budget);
  if (operation == "counting_count") return count(*node, budget);
  if (operation == "counting_outcomes") return traversal::window(*node, arguments, budget);
  // Takes the root even when nodeId names another node.
  if (operation == "check_counting_claim") return views::claim(root, arguments, budget);
  // Only counting_order_groups can get this far, because the list at the top lets no other name
  // through.
  return views::groups(*node, arguments, budget);
}

}  // namespace lumaro::counting
