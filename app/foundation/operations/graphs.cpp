/*
 * Pools the symbol ids of both lines in one ordered set and picks from it the lowest id for each
 * axis by its ending, so the two letters may come from different lines, as x from x = 3 and y from
 * y = 2.
 */
#include "app/foundation/operations/graphs.hpp"

#include <set>
#include <string_view>

namespace lumaro::foundation::operations {

namespace {

bool ends_in(std::string_view id, std::string_view suffix) { return id.size() >= 2 && id.ends_with(suffix); }

}  // namespace

std::optional<std::pair<std::string, std::string>> plane_letters(const scalar::ScalarItem& first,
                                                                 const scalar::ScalarItem& second) {
  std::set<std::string> ids;
  for (const scalar::ScalarItem* item : {&first, &second})
    for (const scalar::Expr& e : item->expressions()) e.symbols(ids);
  const std::string* x = nullptr;
  const std::string* y = nullptr;
  for (const std::string& id : ids)
    if (x == nullptr && ends_in(id, ":x")) x = &id;
  for (const std::string& id : ids)
    if (y == nullptr && ends_in(id, ":y")) y = &id;
  if (x == nullptr || y == nullptr) return std::nullopt;
  // Copies the texts, since both pointers lead into the local set.
  return std::pair{*x, *y};
}

}  // namespace lumaro::foundation::operations
