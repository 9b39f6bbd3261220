// "probability_order_groups": the order groups of an ordered root draw (its
// outcomes grouped by their unordered content, as the counting engine lists
// them) with the exact probability of every group and listed outcome.
//
// A uniform law without a condition needs no scan: a group's probability is
// its multiplicity over the number of outcomes. Otherwise one scan adds every
// outcome's mass in the condition to its group, found by sorting the
// outcome's positions; groups off the current page are passed over.
#include <algorithm>
#include <map>
#include <string>

#include "core/counting/calculate.hpp"
#include "core/counting/traversal.hpp"
#include "core/probability/operations.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::operations {
namespace {

std::unexpected<MathError> refuse_groups(std::string_view message) { return std::unexpected(invalid(message)); }

// The pointer leads into the object itself, so rows changed through it change the result in place.
// Null stands alike for a non-object, an absent member and a member that is not an array.
json::Value* array_at(json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace

// The counting engine first lists the groups, then the rows of its answer get their probabilities
// in place. The listing, the scan and the condition tests all draw on the one budget passed in,
// and a failure in any of them ends the call without a partial result.
core::Result<json::Value> groups(const engine::Engine& engine, const model::EventExpr& given,
                                 const Rational& given_mass, const json::Value& request, algebra::Budget& budget) {
  const model::Specification& spec = engine.specification();
  const auto* counted = std::get_if<model::Space::Counting>(&spec.space);
  if (counted == nullptr) return refuse_groups("Select an ordered Counting draw.");
  const auto* root = std::get_if<counting::Choice::Draw>(&counted->specification.root);
  if (root == nullptr || root->order != "ordered")
    return refuse_groups("Grouping selects an unconstrained ordered root draw.");
  json::Value result =
      LUMARO_TRY(counting::calculate(counted->specification, engine.values(), "counting_order_groups", request, budget));

  json::Value* group_rows = array_at(result, "groups");
  // Both tests are needed. Under a condition some orders of a group may fall outside it, so the
  // multiplicity no longer gives the group's share even when the law is uniform.
  const bool counted_way =
      std::holds_alternative<model::Law::Uniform>(spec.law) && std::holds_alternative<model::EventExpr::Whole>(given);
  if (counted_way) {
    const std::string total = counting::decimal(engine.cardinality());
    if (group_rows != nullptr) {
      for (json::Value& row : *group_rows) {
        const json::Value* multiplicity = row.is_object() && row.contains("multiplicity") ? &row["multiplicity"] : nullptr;
        const json::Value* value = multiplicity != nullptr && multiplicity->is_object() && multiplicity->contains("value")
                                       ? &(*multiplicity)["value"]
                                       : nullptr;
        if (value == nullptr || !value->is_string())
          return std::unexpected(MathError{"computation_limit", "Group multiplicity is unavailable."});
        // A multiplicity of 6 among 120 outcomes gives 6/120, which is 1/20. Both numbers pass as
        // decimal text, so counts beyond 64 bits keep every digit.
        row["probability"] = LUMARO_TRY(Rational::make(value->get_ref<const std::string&>(), total)).json_value();
      }
    }
  } else {
    // The scan turns outcomes into positions of a draw and back, which needs the resolved
    // primitive. The counted way above does without it.
    const counting::Resolved* resolved = engine.resolved();
    if (resolved == nullptr || resolved->kind != counting::Resolved::Kind::Primitive)
      return refuse_groups("Select a primitive draw.");
    const counting::Primitive& draw = resolved->primitive;
    std::map<std::string, Rational, std::less<>> table;
    // Every listed group enters the table before the scan, for two reasons: the scan can tell
    // listed groups from others by lookup alone, and the unchecked lookup after the scan finds
    // each row's key.
    if (group_rows != nullptr)
      for (const json::Value& row : *group_rows)
        table.emplace(key(row.is_object() && row.contains("outcome") ? row["outcome"] : json::Value()), Rational());
    LUMARO_CHECK(engine.each(budget, [&](const json::Value& outcome, const Rational& mass) -> core::Result<void> {
      // An outcome outside the condition returns success, not failure, so that the scan goes on to
      // the next one.
      if (!LUMARO_TRY(engine.event(given, outcome, budget))) return {};
      counting::Outcome positions = LUMARO_TRY(counting::traversal::decode(draw, outcome));
      // Positions (2, 0, 1) and (1, 2, 0) both become (0, 1, 2), so all orders of one content
      // reach the same key. This relies on a row's outcome being written in ascending position
      // order too.
      std::sort(positions.begin(), positions.end());
      const auto found = table.find(key(counting::traversal::encode(draw, positions)));
      if (found != table.end()) found->second = LUMARO_TRY(found->second.add(mass));
      return {};
    }));
    if (group_rows != nullptr)
      for (json::Value& row : *group_rows) {
        const Rational& mass = table.find(key(row.contains("outcome") ? row["outcome"] : json::Value()))->second;
        // A group mass of 1/12 under a condition of mass 1/4 gives 1/3.
        row["probability"] = LUMARO_TRY(mass.div(given_mass)).json_value();
      }
  }

  for (const std::string_view listing : {std::string_view("projection"), std::string_view("members")}) {
    if (!result.contains(listing)) {
      // An absent listing is written as null so that the result has both members in every case.
      result[std::string(listing)] = nullptr;
      continue;
    }
    json::Value* rows = array_at(result, listing);
    if (rows == nullptr) continue;
    for (json::Value& row : *rows) {
      static const json::Value kNull;
      // Both arms are lvalues, so the reference binds without a copy, and the static null outlives
      // it. The outcome is read only before the row gains its new members.
      const json::Value& outcome = row.is_object() && row.contains("outcome") ? row["outcome"] : kNull;
      const Rational mass = LUMARO_TRY(engine.mass(outcome));
      const bool inside = LUMARO_TRY(engine.event(given, outcome, budget));
      // The mass stays unconditional while the probability follows the condition: with mass 1/20
      // and a condition of mass 1/4, an outcome inside gets 1/5 and one outside gets 0.
      const Rational probability = inside ? LUMARO_TRY(mass.div(given_mass)) : Rational::zero();
      row["mass"] = mass.json_value();
      row["probability"] = probability.json_value();
    }
  }
  result["status"] = "exact";
  return result;
}

}  // namespace lumaro::probability::operations
