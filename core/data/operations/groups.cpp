// Groups are an ordered map from value key to the group's rows, so the page
// is a walk in key order; only the groups of the page are summarised.
#include "core/data/operations/groups.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/data/model/cell_value.hpp"
#include "core/data/operations/arguments.hpp"
#include "core/data/operations/common.hpp"
#include "core/data/operations/filter.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::operations {
namespace {

// One value's rows, borrowed from the selection rather than copied. When positions is filled,
// positions[i] belongs to rows[i], so the two are always appended together.
struct Group {
  CellValue value;
  std::vector<const Row*> rows;
  std::vector<std::uint32_t> positions;  // the rows' positions, when the selection has them
};

// The key is built before value is moved into the group. A key that is already present keeps its
// group, so declaring a level id twice still gives one entry.
void declare(std::map<std::string, Group, std::less<>>& groups, CellValue value) {
  std::string group_key = key(value);
  groups.try_emplace(std::move(group_key), Group{std::move(value), {}});
}

}  // namespace

// Works in two passes: every selected row is first assigned to a group, then the page is cut from
// the finished map. Paging cannot start earlier, because a later row may add a key that sorts
// before those already seen.
core::Result<json::Value> group_summary(const Specification& specification, const Selected& selection,
                                        const Recipe& recipe, const json::Value& arguments, Budget& budget) {
  const Column* grouping = LUMARO_TRY(column_argument(specification, arguments, "groupColumnId"));
  const Column* measured = LUMARO_TRY(column_argument(specification, arguments, "columnId"));
  if (grouping->kind != ColumnKind::Categorical && grouping->kind != ColumnKind::Boolean)
    return refusal("categorical_column_required", "Choose a categorical or Boolean grouping column.");
  const json::Value& policy = argument(arguments, "includeMissingGroup");
  // The policy has no default: an absent or non-Boolean value is refused even if no row lacks a
  // key.
  if (!policy.is_boolean())
    return refusal("group_policy_required", "Choose whether to include a missing-key group.");
  const bool include_missing = policy.get<bool>();

  std::map<std::string, Group, std::less<>> groups;
  // Declared levels enter the map before any row is read, so a level that no row holds is still
  // listed, with 0 rows.
  for (const Level& level : grouping->categoryLevels) declare(groups, CellValue::categorical(level.id));
  if (grouping->kind == ColumnKind::Boolean) {
    declare(groups, CellValue::boolean(false));
    declare(groups, CellValue::boolean(true));
  }
  std::uint64_t excluded = 0;
  // Finds the group of a value or creates it on first sight. The reference stays good while
  // further groups are added, since std::map does not move its elements.
  const auto place = [&](const CellValue& value) -> Group& {
    std::string group_key = key(value);
    auto found = groups.find(group_key);
    if (found == groups.end()) found = groups.emplace(std::move(group_key), Group{value, {}, {}}).first;
    return found->second;
  };
  const std::vector<Slot>* slots = column_slots(selection, *grouping);
  // Both columns need slots, because the grouping column is read through them here and the
  // measured column is later gathered from a part that carries table and positions only in this
  // mode.
  const bool by_position = slots != nullptr && column_slots(selection, *measured) != nullptr;
  if (by_position) {
    // The declared groups by level and truth value, found once: a row's slot
    // then names its group without building its key.
    std::vector<Group*> by_level;
    // Entry i belongs to categoryLevels[i], so slot.level indexes this vector directly. The
    // pointers survive later insertions by place.
    for (const Level& level : grouping->categoryLevels) by_level.push_back(&place(CellValue::categorical(level.id)));
    Group* by_truth[2] = {nullptr, nullptr};
    if (grouping->kind == ColumnKind::Boolean) {
      by_truth[0] = &place(CellValue::boolean(false));
      by_truth[1] = &place(CellValue::boolean(true));
    }
    for (std::size_t i = 0; i < selection.rows.size(); ++i) {
      LUMARO_CHECK(budget.data_visit(1));
      const Slot& slot = (*slots)[selection.positions[i]];
      if (slot.kind == SlotKind::Invalid) return refusal("invalid_group", "Correct or exclude invalid group keys.");
      // With the policy on, a missing key falls through to place, which creates its group at the
      // first such row; without such a row there is no missing group.
      if (slot.kind == SlotKind::Missing && !include_missing) {
        ++excluded;
        continue;
      }
      Group* group = nullptr;
      // A negative level has no entry in by_level, so that slot takes the slower route through
      // place, which builds the key from its value.
      if (slot.kind == SlotKind::Categorical && slot.level >= 0)
        group = by_level[static_cast<std::size_t>(slot.level)];
      else if (slot.kind == SlotKind::Boolean && by_truth[0] != nullptr)
        group = by_truth[slot.truth ? 1 : 0];
      else
        group = &place(*slot.value);
      group->rows.push_back(selection.rows[i]);
      group->positions.push_back(selection.positions[i]);
    }
  } else {
    for (const Row* row : selection.rows) {
      LUMARO_CHECK(budget.data_visit(1));
      const CellValue& value = value_in(*row, grouping->id);
      if (std::holds_alternative<CellValue::Invalid>(value))
        return refusal("invalid_group", "Correct or exclude invalid group keys.");
      if (std::holds_alternative<CellValue::Missing>(value) && !include_missing) {
        ++excluded;
        continue;
      }
      place(value).rows.push_back(row);
    }
  }

  const std::uint64_t offset = whole(arguments, "offset").value_or(0);
  json::Value page = json::Value::array();
  auto group = groups.begin();
  // Map iterators cannot jump, so the offset is walked. With 3 groups and offset 5 the walk stops
  // at the end and the page is empty, while totalGroups still says 3.
  for (std::uint64_t skipped = 0; group != groups.end() && skipped < offset; ++skipped) ++group;
  for (; group != groups.end() && page.size() < kGroupPage; ++group) {
    const auto& [group_key, members] = *group;
    Selected part;
    part.rows = members.rows;
    if (by_position) {
      part.table = selection.table;
      part.positions = members.positions;
    }
    // Each group is passed on as a selection of its own, so a group of 12 rows reports 12 total
    // and 12 included, whatever the outer filter dropped.
    part.counts = {{"totalRows", members.rows.size()},
                   {"filterIncluded", members.rows.size()},
                   {"filterFalse", 0},
                   {"filterUnknown", 0}};
    // A failure here ends the whole call, not just this entry. Groups outside the page cannot
    // cause one, as their measured cells are not gathered.
    ColumnValues gathered = LUMARO_TRY(values(part, *measured, recipe, budget));
    json::Value described = LUMARO_TRY(summary(gathered, measured->unitLabel, budget));
    json::Value ids = json::Value::array();
    for (std::size_t i = 0; i < members.rows.size() && i < kGroupRowIds; ++i) ids.push_back(members.rows[i]->id);
    json::Value entry = json::Value::object();
    entry["key"] = group_key;
    entry["value"] = json::to_value(members.value);
    entry["rows"] = members.rows.size();
    entry["rowIds"] = std::move(ids);
    entry["summary"] = std::move(described);
    page.push_back(std::move(entry));
  }

  json::Value out = json::Value::object();
  out["counts"] = selection.counts;
  out["excludedMissingKeys"] = excluded;
  out["totalGroups"] = groups.size();
  out["groups"] = std::move(page);
  return out;
}

// Sorts each row into one of four cases by which of its two cells is present. The offset counts
// complete pairs, not rows.
core::Result<json::Value> pairs(const Specification& specification, const Selected& selection, const Recipe& recipe,
                                const json::Value& arguments, Budget& budget) {
  const Column* x_column = LUMARO_TRY(column_argument(specification, arguments, "xColumnId"));
  const Column* y_column = LUMARO_TRY(column_argument(specification, arguments, "yColumnId"));
  if (x_column->kind != ColumnKind::Numeric || y_column->kind != ColumnKind::Numeric)
    return refusal("numeric_column_required", "Select two numeric columns.");

  const std::uint64_t offset = whole(arguments, "offset").value_or(0);
  json::Value points = json::Value::array();
  std::uint64_t complete = 0, x_only = 0, y_only = 0, both = 0;
  for (const Row* row : selection.rows) {
    LUMARO_CHECK(budget.data_visit(2));
    const CellValue& x = value_in(*row, x_column->id);
    const CellValue& y = value_in(*row, y_column->id);
    const auto* x_number = std::get_if<CellValue::Numeric>(&x);
    const auto* y_number = std::get_if<CellValue::Numeric>(&y);
    const bool x_missing = std::holds_alternative<CellValue::Missing>(x);
    const bool y_missing = std::holds_alternative<CellValue::Missing>(y);
    if (x_number && y_number) {
      // Before the increment, complete is the zero-based index of this pair: with offset 2 the
      // third complete pair is the first one stored. Counting goes on after the page is full.
      if (complete >= offset && points.size() < kPointPage)
        points.push_back({{"rowId", row->id}, {"x", x_number->value.json_value()}, {"y", y_number->value.json_value()}});
      ++complete;
    } else if (x_number && y_missing) {
      // The counter names the side that is missing: x = 3 with no y raises y_only, reported as
      // missingYOnly.
      ++y_only;
    } else if (x_missing && y_number) {
      ++x_only;
    } else if (x_missing && y_missing) {
      ++both;
    } else {
      // Reached when a cell is neither a number nor missing. It refuses the whole request under
      // either missing policy, even if the row lies outside the page.
      return refusal("invalid_cell", "Correct or exclude invalid pair values.");
    }
  }
  // Tested after the loop, so an invalid cell anywhere is reported ahead of an unset policy.
  if (x_only + y_only + both > 0 && !recipe.excludes_missing())
    return refusal("missing_policy_required", "Choose whether to exclude incomplete pairs.");

  json::Value counts = selection.counts;
  // The four counts add up to the selected rows: 8 rows might give 5 complete, 1 without x, 2
  // without y and 0 without both.
  counts["contributing"] = complete;
  counts["missingXOnly"] = x_only;
  counts["missingYOnly"] = y_only;
  counts["bothMissing"] = both;
  json::Value out = json::Value::object();
  out["counts"] = std::move(counts);
  out["xColumnId"] = x_column->id;
  out["yColumnId"] = y_column->id;
  out["points"] = std::move(points);
  out["offset"] = offset;
  return out;
}

}  // namespace lumaro::data::operations
