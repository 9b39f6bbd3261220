/*
 * Element by element and optional comparison through json::equal; lists of different length
 * differ, and so do an absent value and a stored JSON null.
 */
#include "app/foundation/kept_values.hpp"

#include <algorithm>

namespace lumaro::foundation {

bool same_values(const std::vector<json::Value>& a, const std::vector<json::Value>& b) {
  return std::ranges::equal(a, b, [](const json::Value& x, const json::Value& y) { return json::equal(x, y); });
}

bool same_value(const std::optional<json::Value>& a, const std::optional<json::Value>& b) {
  return a.has_value() == b.has_value() && (!a || json::equal(*a, *b));
}

}  // namespace lumaro::foundation
