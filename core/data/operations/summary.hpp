// Descriptive summaries of one numeric column over the selected rows of a
// table: the exact values with their rows (`values`), then the sum, mean,
// extremes, range, both variances with their square roots, the three
// quartiles with the evidence of their interpolation and a box plot with
// fences, whiskers and outliers (`summary`).
//
// Every figure is an exact Number held to the 512-bit bound; only the decimal
// companion of a square root is approximate. Quantiles follow the convention
// "linear-interpolation-(n-1)p": h = (n - 1)p, interpolated linearly between
// the order statistics around h.
//
// Work is charged to the calculation's budget as data operations: one per
// selected row in `values`; n(floor(log2 n) + 1) for the sort, one per value
// for the sum and three per value for the squared deviations in `summary`.
// Quantiles and the box plot are not charged. The budget keeps every charge,
// also when the call fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/data/model/number.hpp"
#include "core/data/model/recipe.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/scaled.hpp"
#include "core/data/model/specification.hpp"
#include "core/data/model/table.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::data::operations {

using algebra::Budget;

inline constexpr std::string_view kConvention = "linear-interpolation-(n-1)p";
// At most this many outliers are listed in a box plot.
inline constexpr std::size_t kMaxOutliers = 256;

// The rows a recipe's filter kept, in table order, with the selection's
// counts record ("totalRows", "filterIncluded", "filterFalse",
// "filterUnknown"). The rows belong to the caller's table. A selection made
// from a Table names it, with each selected row's position in it (rows[i] is
// the row at positions[i]), and the operations then read the table's column
// slots; without one they look up each row's cell.
struct Selected {
  std::vector<const Row*> rows;
  json::Value counts = json::Value::object();
  const Table* table = nullptr;
  std::vector<std::uint32_t> positions;
};

// A selected row and the number its cell in the chosen column holds.
struct ValuePair {
  const Row* row = nullptr;
  Number value;
};

// What `values` gathers: the pairs in selection order and the column's counts
// record (the selection's, with "contributing", "missing" and "invalid").
struct ColumnValues {
  std::vector<ValuePair> pairs;
  json::Value counts;
  // Gathered from a table whose column has scaled numerators: those of the
  // pairs, in the pairs' order, over the column's common denominator.
  std::optional<Scaled> scaled;
  // The table the pairs' rows belong to, when they were gathered from one:
  // sorting then tells rows apart by its identity words.
  const Table* table = nullptr;
};

// "numeric_column_required" for a column that is not numeric (nothing
// charged); "invalid_cell" when a cell is neither numeric nor missing;
// "missing_policy_required" when cells are missing and the recipe does not
// exclude them. Invalid cells are reported before missing ones, after every
// row has been charged.
core::Result<ColumnValues> values(const Selected& selection, const Column& column, const Recipe& recipe,
                                  Budget& budget);

// The data operations charged for sorting n items: n(floor(log2 n) + 1),
// 0 for none.
std::uint64_t sort_cost(std::size_t n);

// Charges the sort and orders the pairs by number, equal numbers by the row's
// identity as a byte string.
core::Result<void> sorted(std::vector<ValuePair>& pairs, Budget& budget);
// The same for gathered values, their scaled numerators reordered with them.
core::Result<void> sorted(ColumnValues& gathered, Budget& budget);

struct Quantile {
  Number value;
  json::Value evidence;  // {"convention", "positions", "rowIds", "weights"}
};

// The quantile at p = numerator / denominator (0 <= p <= 1) of pairs already
// in the value order; nothing for no pairs.
core::Result<std::optional<Quantile>> quantile(std::span<const ValuePair> pairs, std::uint64_t numerator,
                                               std::uint64_t denominator);

// The summary object of the pairs (reordered into the value order), with the
// counts record embedded and the unit texts of `unit_label`.
core::Result<json::Value> summary(std::vector<ValuePair>& pairs, json::Value counts, std::string_view unit_label,
                                  Budget& budget);
// The same for gathered values (their pairs reordered likewise).
core::Result<json::Value> summary(ColumnValues& gathered, std::string_view unit_label, Budget& budget);

}  // namespace lumaro::data::operations
