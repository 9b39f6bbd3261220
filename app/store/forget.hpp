// Forgetting a notebook: its header row and every row of every table that
// belongs to it, found from the schema itself so that a table added later is
// forgotten without anyone listing it here.
//
// A table belongs to notebooks when it has a `notebook_id` column, or when a
// chain of foreign keys leads from it to `notebooks` or to such a table. The
// chains are followed breadth-first, and the order in which tables are found
// gives the order of deletion: a table is emptied before every table its
// condition reads, so no condition reads rows already deleted. A table no chain
// reaches belongs to no notebook and keeps its rows.
//
// Table and column names come from the schema, not from constants, so every
// one of them enters SQL as a quoted identifier.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/error.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store::forget {

// One table and the SQL condition true for the rows of the notebook bound to ?1.
struct Belonging {
  std::string table;
  std::string condition;

  bool operator==(const Belonging&) const = default;
};

// The name between double quotes, with every double quote inside it doubled.
std::string quoted_name(std::string_view name);

// Every table that belongs to notebooks, in the order of deletion. Reads the
// schema only.
app::Result<std::vector<Belonging>> belongings(base::Connection& connection);

// Deletes the notebook's rows of every belonging, in order, then its header
// row, in one transaction with foreign keys checked at the commit. On failure
// nothing is deleted.
app::Status empty(base::Connection& connection, const std::vector<Belonging>& belongings,
                  std::string_view notebook_id);

}  // namespace lumaro::store::forget
