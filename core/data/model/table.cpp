// The column-wise slots of a table, filled column by column.
#include "core/data/model/table.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/data/model/scaled.hpp"

namespace lumaro::data::model {
namespace {

// Turns rows of cell maps into one run of slots per column, then adds integer forms of the numbers
// where they have one. Slots come first, as the later steps read only them: one pass finds the
// common denominator, a second writes the numerators back, and a third may copy them into the
// compact arrays. columns_, denominators_ and compact_ share the description's column positions,
// by which the accessors index them. A row without a cell points at one static blank value, so a
// slot's value pointer is never null.
const CellValue& blank() {
  static const CellValue absent = CellValue::missing(kBlank);
  return absent;
}

Slot slot_of(const Column& column, const CellValue& value) {
  Slot slot;
  slot.value = &value;
  // The cast holds only while SlotKind lists its kinds in the order of CellValue's alternatives.
  slot.kind = static_cast<SlotKind>(value.index());
  if (const auto* number = std::get_if<CellValue::Numeric>(&value)) {
    slot.number = number->value;
  } else if (const auto* category = std::get_if<CellValue::Categorical>(&value)) {
    // A category that matches no declared level keeps the level -1.
    for (std::size_t i = 0; i < column.categoryLevels.size(); ++i)
      if (column.categoryLevels[i].id == category->value) {
        slot.level = static_cast<std::int32_t>(i);
        break;
      }
  } else if (const auto* truth = std::get_if<CellValue::Boolean>(&value)) {
    slot.truth = truth->value;
  }
  return slot;
}

}  // namespace

Table::Table(const Specification& specification, std::span<const Row> rows)
    : specification_(&specification), rows_(rows) {
  // The length of the part every identity shares, then each identity's next
  // eight bytes as a big-endian word.
  std::size_t shared = rows.empty() ? 0 : rows.front().id.size();
  // shared can only shrink, and the min keeps the comparison within the shorter identity. For
  // "row-01" and "row-02" it ends at 5, so the keys begin with the bytes of "1" and "2".
  for (const Row& row : rows) {
    const std::string_view first = rows.front().id, id = row.id;
    shared = static_cast<std::size_t>(
        std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(std::min(shared, id.size())), id.begin())
            .first -
        first.begin());
  }
  id_keys_.reserve(rows.size());
  for (const Row& row : rows) {
    std::uint64_t key = 0;
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended over the bytes
    // already in the key.
    for (std::size_t i = 0; i < 8; ++i)
      key = key << 8 | (shared + i < row.id.size() ? static_cast<unsigned char>(row.id[shared + i]) : 0U);
    id_keys_.push_back(key);
  }

  columns_.reserve(specification.columns.size());
  compact_.resize(specification.columns.size());
  for (const Column& column : specification.columns) {
    std::vector<Slot>& slots = columns_.emplace_back();
    slots.reserve(rows.size());
    for (const Row& row : rows) {
      const auto cell = row.cells.find(std::string_view(column.id));
      slots.push_back(slot_of(column, cell == row.cells.end() ? blank() : cell->second.value));
    }
    // The scaled numerators, once the common denominator of all is known.
    Scaler scaler(slots.size());
    // One number without a scaled form leaves the whole column without one, recorded as
    // denominator 0. A column with no numbers at all still succeeds, with denominator 1.
    bool scalable = true;
    for (const Slot& slot : slots)
      if (slot.kind == SlotKind::Numeric && !scaler.add(slot.number)) {
        scalable = false;
        break;
      }
    std::optional<Scaled> scaled;
    if (scalable) scaled = std::move(scaler).finish();
    denominators_.push_back(scaled ? scaled->denominator : 0);
    if (scaled) {
      // Written only now because a later denominator can multiply earlier numerators: 1/2,
      // missing, 3/10 starts with 1 over 2 and ends with 5 and 3 over 10. next moves on numeric
      // slots alone, as the scaler was given no others.
      std::size_t next = 0;
      for (Slot& slot : slots)
        if (slot.kind == SlotKind::Numeric) slot.scaled = scaled->numerators[next++];
    }
    const bool plain = std::all_of(slots.begin(), slots.end(), [](const Slot& slot) {
      return slot.kind == SlotKind::Numeric || slot.kind == SlotKind::Missing || slot.kind == SlotKind::Invalid;
    });
    if (scaled && column.kind == ColumnKind::Numeric && plain) {
      ScaledColumn& compact = compact_[columns_.size() - 1].emplace();
      compact.numerators.reserve(slots.size());
      compact.kinds.reserve(slots.size());
      for (const Slot& slot : slots) {
        // A 0 here may be a real zero or a cell without a number; kinds tells which.
        compact.numerators.push_back(slot.kind == SlotKind::Numeric ? slot.scaled : 0);
        compact.kinds.push_back(slot.kind);
      }
      // The bounds cover the numbers only, so a placeholder 0 can lie outside them: 5, 0, 3 with
      // the middle cell missing has low 3 and high 5.
      compact.low = scaled->low;
      compact.high = scaled->high;
    }
  }
}

}  // namespace lumaro::data::model
