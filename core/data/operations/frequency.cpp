// The frequency table is an ordered map keyed by the value key, so its
// entries start in the byte order of their keys and are then sorted stably by
// value; the histogram walks its at most 64 bins linearly for each value.
#include "core/data/operations/frequency.hpp"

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

struct Entry {
  CellValue value;
  std::uint64_t count = 0;
  std::vector<const std::string*> ids;  // the first 256 rows' identities
};

void admit(Entry& entry, const Row& row) {
  ++entry.count;
  if (entry.ids.size() < kBinRowIds) entry.ids.push_back(&row.id);
}

json::Value identities(const std::vector<const std::string*>& ids) {
  json::Value out = json::Value::array();
  for (const std::string* id : ids) out.push_back(*id);
  return out;
}

// count / total, or null when nothing contributed.
json::Value share(std::uint64_t count, std::uint64_t total) {
  if (total == 0) return nullptr;
  return Number::lowest(static_cast<std::int64_t>(count), static_cast<std::int64_t>(total)).json_value();
}

std::unexpected<MathError> unreadable_edges() { return refusal("invalid_bins", "Supply rational bin edges."); }

core::Result<std::vector<Number>> edges_of(const json::Value& arguments) {
  const json::Value& given = argument(arguments, "edges");
  if (!given.is_array()) return unreadable_edges();
  std::vector<Number> edges;
  edges.reserve(given.size());
  for (const json::Value& element : given) {
    auto edge = json::from_value<Number>(element);
    if (!edge) return unreadable_edges();
    edges.push_back(std::move(*edge));
  }
  bool increasing = edges.size() >= 2 && edges.size() <= kMaxEdges;
  for (std::size_t i = 1; increasing && i < edges.size(); ++i) increasing = edges[i - 1] < edges[i];
  if (!increasing) return refusal("invalid_bins", "Choose 2\u201365 strictly increasing edges.");
  return edges;
}

}  // namespace

core::Result<json::Value> frequency(const Selected& selection, const Column& column, const Recipe& recipe,
                                    const json::Value& arguments, Budget& budget) {
  if (column.kind == ColumnKind::Text)
    return refusal("typed_column_required", "Review this column as numeric, categorical or Boolean.");
  std::map<std::string, Entry, std::less<>> table;
  if (column.kind == ColumnKind::Categorical)
    for (const Level& level : column.categoryLevels) {
      CellValue value = CellValue::categorical(level.id);
      std::string value_key = key(value);
      table.try_emplace(std::move(value_key), Entry{std::move(value), 0, {}});
    }
  if (column.kind == ColumnKind::Boolean)
    for (const bool truth : {false, true}) {
      CellValue value = CellValue::boolean(truth);
      std::string value_key = key(value);
      table.try_emplace(std::move(value_key), Entry{std::move(value), 0, {}});
    }

  std::uint64_t missing = 0, invalid = 0, contributing = 0;
  for (const Row* row : selection.rows) {
    LUMARO_CHECK(budget.data_visit(1));
    const CellValue& value = value_in(*row, column.id);
    if (std::holds_alternative<CellValue::Missing>(value)) {
      ++missing;
    } else if (std::holds_alternative<CellValue::Invalid>(value)) {
      ++invalid;
    } else {
      ++contributing;
      std::string value_key = key(value);
      auto found = table.find(value_key);
      if (found == table.end()) found = table.emplace(std::move(value_key), Entry{value, 0, {}}).first;
      admit(found->second, *row);
    }
  }
  if (invalid > 0) return refusal("invalid_cell", "Correct or explicitly exclude invalid values.");
  if (missing > 0 && !recipe.excludes_missing())
    return refusal("missing_policy_required", "Choose a missing-value policy.");

  std::vector<std::pair<const std::string*, const Entry*>> order;
  order.reserve(table.size());
  for (const auto& [value_key, entry] : table) order.emplace_back(&value_key, &entry);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return compare(a.second->value, b.second->value) == std::partial_ordering::less;
  });

  const std::uint64_t offset = whole(arguments, "offset").value_or(0);
  const std::uint64_t count = std::min<std::uint64_t>(whole(arguments, "count").value_or(kFrequencyPage), kFrequencyPage);
  json::Value bins = json::Value::array();
  for (std::uint64_t i = offset; i < order.size() && i - offset < count; ++i) {
    const Entry& entry = *order[i].second;
    json::Value bin = json::Value::object();
    bin["count"] = entry.count;
    bin["frequency"] = share(entry.count, contributing);
    bin["key"] = *order[i].first;
    bin["memberCount"] = entry.count;
    bin["rowIds"] = identities(entry.ids);
    bin["value"] = json::to_value(entry.value);
    bins.push_back(std::move(bin));
  }

  json::Value counts = selection.counts;
  counts["contributing"] = contributing;
  counts["invalid"] = invalid;
  counts["missing"] = missing;
  json::Value out = json::Value::object();
  out["bins"] = std::move(bins);
  out["counts"] = std::move(counts);
  out["offset"] = offset;
  out["totalBins"] = order.size();
  return out;
}

core::Result<json::Value> histogram(const Selected& selection, const Column& column, const Recipe& recipe,
                                    const json::Value& arguments, Budget& budget) {
  ColumnValues gathered = LUMARO_TRY(values(selection, column, recipe, budget));
  const std::vector<Number> edges = LUMARO_TRY(edges_of(arguments));
  const std::size_t bins_count = edges.size() - 1;
  std::vector<Entry> bins(bins_count);
  for (const ValuePair& pair : gathered.pairs) {
    LUMARO_CHECK(budget.data_visit(edges.size()));
    const Number& x = pair.value;
    std::size_t bin = bins_count;
    if (!(x < edges.front())) {
      for (std::size_t i = 0; i < bins_count; ++i)
        if (x < edges[i + 1]) {
          bin = i;
          break;
        }
      if (bin == bins_count && x == edges.back()) bin = bins_count - 1;
    }
    if (bin == bins_count)
      return refusal("uncovered_observation", "Histogram edges do not cover row " + pair.row->id + ".");
    admit(bins[bin], *pair.row);
  }

  const std::uint64_t n = gathered.pairs.size();
  json::Value out_bins = json::Value::array();
  for (std::size_t i = 0; i < bins_count; ++i) {
    const Number width = LUMARO_TRY(edges[i + 1].sub(edges[i]));
    json::Value bin = json::Value::object();
    bin["count"] = bins[i].count;
    bin["memberCount"] = bins[i].count;
    bin["lower"] = edges[i].json_value();
    bin["upper"] = edges[i + 1].json_value();
    bin["upperClosed"] = i + 1 == bins_count;
    bin["rowIds"] = identities(bins[i].ids);
    if (n > 0) {
      const Number frequency = Number::lowest(static_cast<std::int64_t>(bins[i].count), static_cast<std::int64_t>(n));
      const Number density = LUMARO_TRY(frequency.div(width));
      bin["frequency"] = frequency.json_value();
      bin["density"] = density.json_value();
    } else {
      bin["frequency"] = nullptr;
      bin["density"] = nullptr;
    }
    out_bins.push_back(std::move(bin));
  }
  json::Value out = json::Value::object();
  out["bins"] = std::move(out_bins);
  out["counts"] = std::move(gathered.counts);
  return out;
}

}  // namespace lumaro::data::operations
