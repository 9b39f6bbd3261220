// Validation of a construction: one pass over the list for the bounds, then a
// depth-first search for cycles.
//
// The search runs from each object in list order with a fresh path and one
// finished set shared by every start, so each object is searched through once
// and a cycle is reported from the earliest object that leads into it, with
// the whole path from that start (objects leading into the cycle included).
// Its depth is bounded by the 64 objects the first check allows.
#include "core/geometry/validate.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/functions/validate.hpp"
#include "core/scalar/text.hpp"
#include "core/support/result.hpp"

namespace lumaro::geometry {
namespace {

using Identities = std::set<std::string, std::less<>>;

bool label_fits(std::string_view label) {
  // No character takes more than four bytes (an undecodable byte counts as
  // one character), so a longer text needs no decoding to be refused.
  if (label.empty() || label.size() > 4 * kMaxLabelCharacters) return false;
  return scalar::text::decode(label).size() <= kMaxLabelCharacters;
}

MathError cycle(const std::vector<std::string_view>& path, std::string_view again) {
  std::string message = "Construction cycle: ";
  for (const std::string_view id : path) {
    message.append(id);
    message.append(" \u2192 ");
  }
  message.append(again);
  message.push_back('.');
  return algebra::error("definition_cycle", message);
}

core::Result<void> visit(const Object& object, std::span<const Object> construction,
                         std::vector<std::string_view>& path, Identities& finished, algebra::Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  if (finished.contains(object.id)) return {};
  for (const std::string_view on_path : path)
    if (on_path == object.id) return std::unexpected(cycle(path, object.id));
  path.push_back(object.id);
  for (const std::string_view id : object.constructor.dependencies()) {
    // A reference to no object is resolution's business.
    if (const Object* next = find_object(construction, id)) LUMARO_CHECK(visit(*next, construction, path, finished, budget));
  }
  path.pop_back();
  finished.insert(object.id);
  return {};
}

}  // namespace

core::Result<void> validate(std::span<const Object> construction, algebra::Budget& budget) {
  if (construction.size() > kMaxObjects)
    return std::unexpected(algebra::error("geometry_limit", "A construction admits at most 64 objects."));
  Identities seen;
  for (const Object& object : construction) {
    LUMARO_CHECK(budget.charge(1));
    const bool id_fits = !object.id.empty() && object.id.size() <= kMaxIdBytes;
    if (!id_fits || !label_fits(object.label) || seen.contains(object.id))
      return std::unexpected(
          algebra::error("invalid_geometry", "Use unique object identities and nonempty labels up to 80 characters."));
    seen.insert(object.id);
    for (const Expr* expression : object.constructor.expressions())
      LUMARO_CHECK(functions::expression::validate(*expression, kMaxExpressionNodes));
  }
  Identities finished;
  for (const Object& object : construction) {
    std::vector<std::string_view> path;
    LUMARO_CHECK(visit(object, construction, path, finished, budget));
  }
  return {};
}

}  // namespace lumaro::geometry
