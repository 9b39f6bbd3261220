// The rows of a dataset held column by column for the calculations.
//
// A Table is built once from a dataset description and its rows (one pass over
// every row's cells) and then answers, for each column of the description, a
// contiguous run of slots in row order: the kind of the cell's value, a copy
// of its number, the position of its category among the column's declared
// levels, and the value itself; and, when the column's numbers are short
// enough, each number as a machine integer over one common denominator (and
// then, for a column of numbers, missing and invalid cells alone, those
// integers and the kinds once more in two arrays of their own). The
// calculations walk those runs instead of looking up a cell in every row's
// map, so a column of ten thousand cells is read from a few hundred kilobytes
// of consecutive memory.
//
// The table refers to the description and the rows it was built from, which
// must outlive it and stay unchanged. A row without a cell in a column holds a
// blank missing value there, as the calculations read such a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/data/model/cell_value.hpp"
#include "core/data/model/number.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"

namespace lumaro::data::model {

// The kinds of a slot, in the order of CellValue's alternatives.
enum class SlotKind : std::uint8_t { Numeric, Categorical, Boolean, Text, Missing, Invalid };

struct Slot {
  Number number;                       // the value of a numeric cell, zero otherwise
  std::int64_t scaled = 0;             // number times the column's common denominator, when it has one
  const CellValue* value = nullptr;    // the cell's value
  std::int32_t level = -1;             // a category's position among the declared levels; -1 if undeclared
  SlotKind kind = SlotKind::Missing;
  bool truth = false;                  // the value of a Boolean cell
};

// A numeric column's scaled numerators in a compact form, for the walks that
// read nothing else: each row's numerator (0 for a cell without a number) and
// kind, in row order, and the least and greatest numerator of its numbers (0
// for none). Only a column whose every cell is a number, missing or invalid
// has one.
struct ScaledColumn {
  std::vector<std::int64_t> numerators;
  std::vector<SlotKind> kinds;
  std::int64_t low = 0, high = 0;
};

class Table {
 public:
  Table(const Specification& specification, std::span<const Row> rows);

  const Specification& specification() const { return *specification_; }
  std::span<const Row> rows() const { return rows_; }

  // The slots of a column of this table's description (by address), in row
  // order; nullptr for any other column.
  const std::vector<Slot>* slots(const Column& column) const {
    const Column* first = specification_->columns.data();
    if (&column < first || &column >= first + columns_.size()) return nullptr;
    return &columns_[static_cast<std::size_t>(&column - first)];
  }

  // The common denominator of a column's numbers when every number of the
  // column has a scaled form over it (see core/data/model/scaled.hpp:
  // at most 2^40, the scaled numerators, in the slots, at most 2^50 in
  // magnitude); 0 otherwise, and for any column not of this table.
  std::int64_t scaled_denominator(const Column& column) const {
    const Column* first = specification_->columns.data();
    if (&column < first || &column >= first + columns_.size()) return 0;
    return denominators_[static_cast<std::size_t>(&column - first)];
  }

  // The compact scaled form of a numeric column of this table's description
  // (see ScaledColumn); nullptr when it has none, and for any other column.
  // A word per row, in row order, that orders the rows as the bytes of
  // their identities do wherever two words differ: the eight bytes after the
  // part every row's identity shares, zero past its end. Rows whose words are
  // equal are compared by their identities. Sorting the rows by identity
  // reads these words instead of the rows, which lie far apart in memory.
  std::span<const std::uint64_t> id_keys() const { return id_keys_; }

  const ScaledColumn* scaled_column(const Column& column) const {
    const Column* first = specification_->columns.data();
    if (&column < first || &column >= first + columns_.size()) return nullptr;
    const std::optional<ScaledColumn>& compact = compact_[static_cast<std::size_t>(&column - first)];
    return compact ? &*compact : nullptr;
  }

 private:
  const Specification* specification_;
  std::span<const Row> rows_;
  std::vector<std::vector<Slot>> columns_;
  std::vector<std::int64_t> denominators_;
  std::vector<std::optional<ScaledColumn>> compact_;
  std::vector<std::uint64_t> id_keys_;
};

}  // namespace lumaro::data::model

namespace lumaro::data {
using model::ScaledColumn;
using model::Slot;
using model::SlotKind;
using model::Table;
}  // namespace lumaro::data
