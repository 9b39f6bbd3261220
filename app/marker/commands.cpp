/*
 * Builds the table once, on the first call, and hands every caller the same shared, unchangeable
 * copy.
 */
#include "app/marker/commands.hpp"

#include "app/marker/book.hpp"
#include "app/marker/run.hpp"

namespace lumaro::service::marker {

std::shared_ptr<const arms::Table> commands() {
  static const std::shared_ptr<const arms::Table> table = std::make_shared<const arms::Table>(
      arms::built_in()->with("mark_lines", {.async = mark_lines}).with("book_work", {.async = book::book_work}));
  return table;
}

}  // namespace lumaro::service::marker
