// The frequency table of categories and truth values is an ordered map keyed
// by the value key, so its entries start in the byte order of their keys and
// are then sorted stably by value; numbers, whose keys differ exactly when
// their values do, are sorted by value directly and grouped into runs of equal
// values. Numbers with scaled numerators of a narrow range are not sorted at
// all: they are counted in a table over the range, whose walk in order gives
// every distinct value its place, and only the page's entries are made. The
// histogram finds each value's bin by a binary search of its at most 65 edges.
#include "core/data/operations/frequency.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/data/model/approximate_order.hpp"
#include "core/data/model/cell_value.hpp"
#include "core/data/model/scaled.hpp"
#include "core/data/operations/arguments.hpp"
#include "core/data/operations/common.hpp"
#include "core/data/operations/filter.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::operations {
namespace {

using model::stable_order;

// A distinct value with its rows (a histogram bin leaves the value out).
struct Entry {
  const CellValue* value = nullptr;
  std::uint64_t count = 0;
  std::vector<const std::string*> ids;  // the first 256 rows' identities
};

// The positions of `numbers` in the order of their values, equal values in
// position order; `starts` is set to whether each place of that order holds
// the first of its value. Short values of small denominators are sorted on
// their exact order keys, which also tell them apart; others on their nearest
// doubles first (rounding never reverses an order), and only runs of equal
// doubles compare the exact numbers.
std::vector<std::uint32_t> by_value(const std::vector<const Number*>& numbers, std::vector<bool>& starts) {
  starts.assign(numbers.size(), false);
  if (const std::optional<model::OrderKeys> exact =
          model::order_keys(numbers.size(), [&](std::size_t i) -> const Number& { return *numbers[i]; })) {
    std::vector<std::uint32_t> order = stable_order(*exact);
    const std::vector<std::int64_t>& k = exact->keys;
    for (std::size_t i = 0; i < order.size(); ++i) starts[i] = i == 0 || k[order[i]] != k[order[i - 1]];
    return order;
  }
  std::vector<double> approximations;
  approximations.reserve(numbers.size());
  for (const Number* number : numbers) approximations.push_back(number->approximate());
  std::vector<std::uint32_t> keys = model::approximate_order(approximations);
  for (std::size_t start = 0; start < keys.size();) {
    std::size_t end = start + 1;
    while (end < keys.size() && approximations[keys[end]] == approximations[keys[start]]) ++end;
    bool equal = true;
    for (std::size_t i = start + 1; equal && i < end; ++i) equal = *numbers[keys[i]] == *numbers[keys[start]];
    starts[start] = true;
    if (!equal) {
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(start), keys.begin() + static_cast<std::ptrdiff_t>(end),
                [&](std::uint32_t a, std::uint32_t b) {
                  if (*numbers[a] < *numbers[b]) return true;
                  if (*numbers[b] < *numbers[a]) return false;
                  return a < b;
                });
      for (std::size_t i = start + 1; i < end; ++i) starts[i] = !(*numbers[keys[i]] == *numbers[keys[i - 1]]);
    }
    start = end;
  }
  return keys;
}

// The value key of a categorical or Boolean value, written into `out`.
void key_into(std::string& out, const CellValue& value) {
  if (const auto* category = std::get_if<CellValue::Categorical>(&value)) {
    out.assign("c:");
    out.append(category->value);
  } else {
    out.assign(std::get<CellValue::Boolean>(value).value ? "b:true" : "b:false");
  }
}

void admit(Entry& entry, const Row& row) {
  ++entry.count;
  if (entry.ids.size() < kBinRowIds) entry.ids.push_back(&row.id);
}

json::Value identities(const std::vector<const std::string*>& ids) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(ids.size());
  // The rows of a bin lie anywhere in the table, seldom in the cache: each
  // identity is asked for a few places ahead, so that the reads overlap
  // instead of waiting on memory one after another.
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < ids.size() && i < kAhead; ++i) __builtin_prefetch(ids[i]);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i + kAhead < ids.size()) __builtin_prefetch(ids[i + kAhead]);
    elements.emplace_back(*ids[i]);
  }
  return out;
}

// A bin's value as the record writer writes it; a number's written directly.
json::Value written_value(const CellValue& value) {
  const auto* number = std::get_if<CellValue::Numeric>(&value);
  if (number == nullptr) return json::to_value(value);
  json::Value out = json::Value::object();
  auto& members = out.get_ref<json::Value::object_t&>();
  members.emplace_hint(members.end(), "kind", value.kind());
  members.emplace_hint(members.end(), "value", number->value.json_value());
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

// The edges times a common multiple L of their denominators and the values'
// common denominator D, followed by L / D (the factor of the values'
// numerators), when every edge is short, L is within 2^40 and every integer
// fits in 62 bits; empty otherwise.
std::vector<std::int64_t> common_edges(const std::optional<Scaled>& scaled, const std::vector<Number>& edges) {
  if (!scaled) return {};
  constexpr __int128 kBound = std::int64_t{1} << 62;
  std::int64_t common = scaled->denominator;
  for (const Number& edge : edges) {
    if (!edge.is_short() || edge.short_denominator() > model::kScaledDenominator) return {};
    const std::int64_t q = edge.short_denominator();
    if (common % q != 0) common = common / std::gcd(common, q) * q;  // both at most 2^40
    if (common > model::kScaledDenominator) return {};
  }
  const std::int64_t factor = common / scaled->denominator;
  const __int128 widest = std::max<__int128>(-static_cast<__int128>(scaled->low), scaled->high);
  if (widest * factor > kBound) return {};
  std::vector<std::int64_t> out;
  out.reserve(edges.size() + 1);
  for (const Number& edge : edges) {
    const __int128 e = static_cast<__int128>(edge.short_numerator()) * (common / edge.short_denominator());
    if (e > kBound || e < -kBound) return {};
    out.push_back(static_cast<std::int64_t>(e));
  }
  out.push_back(factor);
  return out;
}

// The held cells of a numeric column of a table whose column has scaled
// numerators: their places in the selection and their numerators, with the
// missing and invalid cells counted, every row charged.
core::Result<void> gather_scaled(const Selected& selection, const std::vector<Slot>& slots, Budget& budget,
                                 std::vector<std::uint32_t>& kept, Scaled& scaled, std::uint64_t& missing,
                                 std::uint64_t& invalid, bool& foreign) {
  const std::size_t n = selection.rows.size();
  kept.resize(n);
  scaled.numerators.resize(n);
  std::size_t held = 0;
  std::int64_t low = 0, high = 0;
  // Every row is charged before any is read, one charge per row: reading
  // refuses nothing, so the refusal, probe questions and clock readings are
  // those of a charge made as each row is read.
  LUMARO_CHECK(budget.data_visit_each(n, 1));
  for (std::size_t i = 0; i < n; ++i) {
    const Slot& slot = slots[selection.positions[i]];
    if (slot.kind == SlotKind::Numeric) {
      const std::int64_t a = slot.scaled;
      if (held == 0 || a < low) low = a;
      if (held == 0 || a > high) high = a;
      kept[held] = static_cast<std::uint32_t>(i);
      scaled.numerators[held] = a;
      ++held;
    } else if (slot.kind == SlotKind::Missing) {
      ++missing;
    } else if (slot.kind == SlotKind::Invalid) {
      ++invalid;
    } else {
      kept[held] = static_cast<std::uint32_t>(i);
      scaled.numerators[held] = 0;
      ++held;
      foreign = true;
    }
  }
  kept.resize(held);
  scaled.numerators.resize(held);
  scaled.low = low;
  scaled.high = high;
  return {};
}


// Whether numerators spanning `range` integers are few enough to be counted
// in a table of that size: the counting sort's own bound.
std::uint64_t narrow_range(std::size_t values) { return 4 * static_cast<std::uint64_t>(values) + 4096; }

// The entries of the page [offset, offset + count) of a frequency table of
// scaled numbers of a narrow range, given `tally`, the count of each numerator
// over the range from the least: the walk of the range in order gives each
// distinct value its place; the page's entries are made with their counts and
// `tally` then holds the place + 1 of each value's entry on the page (0 off
// it). Answers the number of entries of the whole table and the page's values
// as offsets from the least, [first, last] (first > last for an empty page).
struct NarrowPage {
  std::uint64_t distinct = 0;
  std::size_t first = 1, last = 0;
};

NarrowPage place_page(std::vector<std::uint32_t>& tally, std::uint64_t offset, std::uint64_t count,
                      std::vector<Entry>& entries) {
  NarrowPage page;
  page.first = tally.size();
  entries.reserve(std::min<std::uint64_t>(count, tally.size()));
  for (std::size_t v = 0; v < tally.size(); ++v) {
    const std::uint32_t c = tally[v];
    if (c == 0) continue;
    if (page.distinct >= offset && page.distinct - offset < count) {
      entries.push_back(Entry{nullptr, c, {}});
      entries.back().ids.reserve(std::min<std::size_t>(c, kBinRowIds));
      tally[v] = static_cast<std::uint32_t>(entries.size());
      page.first = std::min(page.first, v);
      page.last = v;
    } else {
      tally[v] = 0;
    }
    ++page.distinct;
  }
  return page;
}

// The rows still to list on a page: each entry's first 256.
std::uint64_t unlisted_rows(const std::vector<Entry>& entries) {
  std::uint64_t out = 0;
  for (const Entry& entry : entries) out += std::min<std::uint64_t>(entry.count, kBinRowIds);
  return out;
}

// The place + 1 of the entry on the page of the value at offset `v` from the
// least; 0 when it has none there or its entry lists all the rows it lists.
[[gnu::always_inline]] inline std::uint32_t listing(const std::vector<Entry>& entries,
                                                    const std::vector<std::uint32_t>& places, const NarrowPage& page,
                                                    std::size_t v) {
  if (v < page.first || v > page.last) return 0;
  const std::uint32_t place = places[v];
  return place != 0 && entries[place - 1].ids.size() < kBinRowIds ? place : 0;
}

// Lists a row in its entry; the entry's first row gives it its value.
void list_row(Entry& entry, const Row& row, const CellValue* value, std::uint64_t& unlisted) {
  if (entry.ids.empty()) entry.value = value;
  entry.ids.push_back(&row.id);
  --unlisted;
}

// The page's entries of the frequency table of the scaled numbers of the
// held cells at `kept` in the selection, of a narrow range (one pass counts
// them, one lists the page's rows in selection order, the stable order of
// equal values); answers the number of entries of the whole table.
std::uint64_t narrow_entries(const Selected& selection, const std::vector<Slot>& slots,
                             const std::vector<std::uint32_t>& kept, const Scaled& scaled, std::uint64_t offset,
                             std::uint64_t count, std::vector<Entry>& entries) {
  const std::vector<std::int64_t>& a = scaled.numerators;
  const std::int64_t low = scaled.low;
  std::vector<std::uint32_t> tally(static_cast<std::size_t>(scaled.high - low) + 1, 0);
  for (const std::int64_t x : a) ++tally[static_cast<std::size_t>(x - low)];
  const NarrowPage page = place_page(tally, offset, count, entries);
  std::uint64_t unlisted = unlisted_rows(entries);
  for (std::size_t j = 0; j < a.size() && unlisted > 0; ++j) {
    const std::uint32_t place = listing(entries, tally, page, static_cast<std::size_t>(a[j] - low));
    if (place == 0) continue;
    const std::uint32_t at = kept[j];
    list_row(entries[place - 1], *selection.rows[at], slots[selection.positions[at]].value, unlisted);
  }
  return page.distinct;
}

// The written page of a frequency table: the entries from the one at
// `first_entry` in the table (of `total` entries) are at hand.
json::Value written_page(const Selected& selection, const std::vector<Entry>& entries, std::uint64_t first_entry,
                         std::uint64_t total, std::uint64_t offset, std::uint64_t count, std::uint64_t contributing,
                         std::uint64_t missing, std::uint64_t invalid) {
  json::Value bins = json::Value::array();
  if (offset < total) bins.get_ref<json::Value::array_t&>().reserve(std::min<std::uint64_t>(total - offset, count));
  for (std::uint64_t i = offset; i < total && i - offset < count; ++i) {
    const Entry& entry = entries[i - first_entry];
    // The members in their byte order, each placed at the end.
    json::Value bin = json::Value::object();
    auto& members = bin.get_ref<json::Value::object_t&>();
    members.emplace_hint(members.end(), "count", entry.count);
    members.emplace_hint(members.end(), "frequency", share(entry.count, contributing));
    const auto* number = std::get_if<CellValue::Numeric>(entry.value);
    std::string value_key;
    json::Value value;
    if (number != nullptr && number->value.is_short()) {
      // The key and the written value from one writing of the numerator and
      // the denominator.
      const Number& x = number->value;
      std::string numerator = std::to_string(x.short_numerator());
      std::string denominator = std::to_string(x.short_denominator());
      value_key.reserve(3 + numerator.size() + denominator.size());
      value_key.append("n:").append(numerator);
      if (x.short_denominator() != 1) value_key.append("/").append(denominator);
      json::Value written = json::Value::object();
      auto& parts = written.get_ref<json::Value::object_t&>();
      parts.emplace_hint(parts.end(), "denominator", std::move(denominator));
      parts.emplace_hint(parts.end(), "numerator", std::move(numerator));
      value = json::Value::object();
      auto& value_members = value.get_ref<json::Value::object_t&>();
      value_members.emplace_hint(value_members.end(), "kind", entry.value->kind());
      value_members.emplace_hint(value_members.end(), "value", std::move(written));
    } else {
      value_key = key(*entry.value);
      value = written_value(*entry.value);
    }
    members.emplace_hint(members.end(), "key", std::move(value_key));
    members.emplace_hint(members.end(), "memberCount", entry.count);
    members.emplace_hint(members.end(), "rowIds", identities(entry.ids));
    members.emplace_hint(members.end(), "value", std::move(value));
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
  out["totalBins"] = total;
  return out;
}

// The first offset and the size of the page that `arguments` ask for.
std::pair<std::uint64_t, std::uint64_t> page_of(const json::Value& arguments) {
  const std::uint64_t offset = whole(arguments, "offset").value_or(0);
  const std::uint64_t count = std::min<std::uint64_t>(whole(arguments, "count").value_or(kFrequencyPage), kFrequencyPage);
  return {offset, count};
}

std::unexpected<MathError> invalid_values() {
  return refusal("invalid_cell", "Correct or explicitly exclude invalid values.");
}

std::unexpected<MathError> missing_policy() {
  return refusal("missing_policy_required", "Choose a missing-value policy.");
}

// The frequency table of a table's numeric column in its compact scaled form
// whose numerators span a narrow range: every selected row is charged, then
// each read once to be counted by its numerator and once more for the rows of
// the page, and nothing else of the table is read but the page's values.
core::Result<json::Value> compact_frequency(const Selected& selection, const ScaledColumn& compact,
                                            const std::vector<Slot>& slots, const Recipe& recipe,
                                            const json::Value& arguments, Budget& budget) {
  const std::size_t n = selection.rows.size();
  LUMARO_CHECK(budget.data_visit_each(n, 1));
  const std::int64_t low = compact.low;
  std::vector<std::uint32_t> tally(static_cast<std::size_t>(compact.high - low) + 1, 0);
  const std::int64_t* const a = compact.numerators.data();
  const SlotKind* const kinds = compact.kinds.data();
  const std::uint32_t* const positions = selection.positions.data();
  std::uint64_t held = 0, missing = 0, invalid = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = positions[i];
    if (kinds[p] == SlotKind::Numeric) {
      ++tally[static_cast<std::size_t>(a[p] - low)];
      ++held;
    } else if (kinds[p] == SlotKind::Missing) {
      ++missing;
    } else {
      ++invalid;
    }
  }
  if (invalid > 0) return invalid_values();
  if (missing > 0 && !recipe.excludes_missing()) return missing_policy();

  const auto [offset, count] = page_of(arguments);
  std::vector<Entry> entries;
  const NarrowPage page = place_page(tally, offset, count, entries);
  std::uint64_t unlisted = unlisted_rows(entries);
  for (std::size_t i = 0; i < n && unlisted > 0; ++i) {
    const std::uint32_t p = positions[i];
    if (kinds[p] != SlotKind::Numeric) continue;
    const std::uint32_t place = listing(entries, tally, page, static_cast<std::size_t>(a[p] - low));
    if (place != 0) list_row(entries[place - 1], *selection.rows[i], slots[p].value, unlisted);
  }
  return written_page(selection, entries, offset, page.distinct, offset, count, held, missing, invalid);
}

}  // namespace

core::Result<json::Value> frequency(const Selected& selection, const Column& column, const Recipe& recipe,
                                    const json::Value& arguments, Budget& budget) {
  if (column.kind == ColumnKind::Text)
    return refusal("typed_column_required", "Review this column as numeric, categorical or Boolean.");
  std::vector<CellValue> declared;
  for (const Level& level : column.categoryLevels)
    if (column.kind == ColumnKind::Categorical) declared.push_back(CellValue::categorical(level.id));
  if (column.kind == ColumnKind::Boolean) declared = {CellValue::boolean(false), CellValue::boolean(true)};

  // A numeric column of a table: the selection's places of the held values,
  // and their scaled form while they have one.
  const std::vector<Slot>* slots = column_slots(selection, column);
  const bool numeric_slots = slots != nullptr && column.kind == ColumnKind::Numeric;
  if (const ScaledColumn* compact = numeric_slots ? selection.table->scaled_column(column) : nullptr;
      compact != nullptr && static_cast<std::uint64_t>(compact->high - compact->low) < narrow_range(selection.rows.size()))
    return compact_frequency(selection, *compact, *slots, recipe, arguments, budget);

  std::uint64_t missing = 0, invalid = 0;
  std::vector<const Row*> rows;
  std::vector<const CellValue*> held;
  std::vector<std::uint32_t> kept;
  // The table's scaled numerators when its column has them, else the
  // scaled form of the selected numbers made here.
  const std::int64_t denominator = numeric_slots ? selection.table->scaled_denominator(column) : 0;
  Scaled from_table;
  from_table.denominator = denominator;
  Scaler scaler(numeric_slots && denominator == 0 ? selection.rows.size() : 0);
  bool foreign = false;  // a held value that is no number
  if (numeric_slots && denominator != 0) {
    LUMARO_CHECK(gather_scaled(selection, *slots, budget, kept, from_table, missing, invalid, foreign));
  } else if (numeric_slots) {
    // Here and below every row is charged before any is read (reading
    // refuses nothing), as in gather_scaled.
    kept.reserve(selection.rows.size());
    LUMARO_CHECK(budget.data_visit_each(selection.rows.size(), 1));
    for (std::size_t i = 0; i < selection.rows.size(); ++i) {
      const Slot& slot = (*slots)[selection.positions[i]];
      if (slot.kind == SlotKind::Missing) {
        ++missing;
      } else if (slot.kind == SlotKind::Invalid) {
        ++invalid;
      } else {
        kept.push_back(static_cast<std::uint32_t>(i));
        if (slot.kind != SlotKind::Numeric)
          foreign = true;
        else
          scaler.add(slot.number);
      }
    }
  } else if (slots != nullptr) {
    LUMARO_CHECK(budget.data_visit_each(selection.rows.size(), 1));
    for (std::size_t i = 0; i < selection.rows.size(); ++i) {
      const Slot& slot = (*slots)[selection.positions[i]];
      if (slot.kind == SlotKind::Missing) {
        ++missing;
      } else if (slot.kind == SlotKind::Invalid) {
        ++invalid;
      } else {
        rows.push_back(selection.rows[i]);
        held.push_back(slot.value);
      }
    }
  } else {
    LUMARO_CHECK(budget.data_visit_each(selection.rows.size(), 1));
    for (const Row* row : selection.rows) {
      const CellValue& value = value_in(*row, column.id);
      if (std::holds_alternative<CellValue::Missing>(value)) {
        ++missing;
      } else if (std::holds_alternative<CellValue::Invalid>(value)) {
        ++invalid;
      } else {
        rows.push_back(row);
        held.push_back(&value);
      }
    }
  }
  if (invalid > 0) return invalid_values();
  if (missing > 0 && !recipe.excludes_missing()) return missing_policy();

  const auto [offset, count] = page_of(arguments);
  // Whether the entry at this place in the table is on the page: numbers,
  // whose entries are made in table order, keep row identities only there.
  const auto on_page = [&](std::size_t place) { return place >= offset && place - offset < count; };

  // The entries in table order: by value. Numbers are kept apart by value
  // (distinct numbers have distinct keys); categories and truth values by
  // their keys, whose byte order already is the order of their values.
  std::vector<Entry> entries;
  // The place in the table of entries[0]: numbers of a narrow range keep the
  // page's entries alone.
  std::uint64_t first_entry = 0;
  std::uint64_t total_entries = 0;
  std::optional<Scaled> scaled;
  if (numeric_slots && !foreign) scaled = denominator != 0 ? std::move(from_table) : std::move(scaler).finish();
  const std::uint64_t range =
      scaled && !scaled->numerators.empty() ? static_cast<std::uint64_t>(scaled->high - scaled->low) + 1 : 0;
  const bool narrow = scaled && range != 0 && range <= narrow_range(scaled->numerators.size());
  if (narrow) {
    total_entries = narrow_entries(selection, *slots, kept, *scaled, offset, count, entries);
    first_entry = offset;
  } else if (scaled) {
    // Numbers with a scaled form are ordered and told apart by their scaled
    // integers: the same order, equal values in position order. Only the
    // page's entries are made; a row's place in the selection is looked up
    // only for the rows of those entries.
    const std::vector<std::uint32_t> order = stable_order(*scaled);
    const std::vector<std::int64_t>& a = scaled->numerators;
    std::int64_t last = 0;
    bool page = false;  // whether the last value is on the page
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t at = order[i];
      const std::int64_t numerator = a[at];
      if (i == 0 || numerator != last) {
        page = on_page(total_entries++);
        if (page) entries.push_back(Entry{(*slots)[selection.positions[kept[at]]].value, 0, {}});
        last = numerator;
      }
      if (page) admit(entries.back(), *selection.rows[kept[at]]);
    }
    first_entry = offset;
  } else if (column.kind == ColumnKind::Numeric) {
    // The numbers of a table's slots are read from the slots; others (and
    // a held value that is no number) from the cells.
    const bool from_slots = numeric_slots && !foreign;
    if (!from_slots)
      for (const std::uint32_t place : kept) {
        rows.push_back(selection.rows[place]);
        held.push_back((*slots)[selection.positions[place]].value);
      }
    std::vector<const Number*> numbers;
    numbers.reserve(from_slots ? kept.size() : held.size());
    if (from_slots)
      for (const std::uint32_t place : kept) numbers.push_back(&(*slots)[selection.positions[place]].number);
    else
      for (const CellValue* value : held) numbers.push_back(&std::get<CellValue::Numeric>(*value).value);
    std::vector<bool> starts;
    const std::vector<std::uint32_t> order = by_value(numbers, starts);
    // Numbers of many denominators are mostly distinct: only the page's
    // entries are made.
    bool page = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::uint32_t at = order[i];
      if (starts[i]) {
        page = on_page(total_entries++);
        if (page)
          entries.push_back(Entry{from_slots ? (*slots)[selection.positions[kept[at]]].value : held[at], 0, {}});
      }
      if (page) admit(entries.back(), from_slots ? *selection.rows[kept[at]] : *rows[at]);
    }
    first_entry = offset;
  } else {
    std::map<std::string, Entry, std::less<>> table;
    std::string value_key;
    for (const CellValue& value : declared) {
      key_into(value_key, value);
      table.try_emplace(value_key, Entry{&value, 0, {}});
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
      key_into(value_key, *held[i]);
      auto found = table.find(value_key);
      if (found == table.end()) found = table.emplace(value_key, Entry{held[i], 0, {}}).first;
      admit(found->second, *rows[i]);
    }
    for (auto& [entry_key, entry] : table) entries.push_back(std::move(entry));
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return compare(*a.value, *b.value) == std::partial_ordering::less;
    });
  }

  if (column.kind != ColumnKind::Numeric) total_entries = entries.size();

  const std::uint64_t contributing = numeric_slots ? kept.size() : held.size();
  return written_page(selection, entries, first_entry, total_entries, offset, count, contributing, missing, invalid);
}

namespace {

// The cells of a histogram's column, gathered as `values` gathers them (the
// same charges, refusals and counts). From a table no number is copied: the
// places in the selection of the held cells are kept (and, when the column
// has scaled numerators, those numerators), and the numbers are read from the
// table's slots where they are binned.
struct HistogramValues {
  std::vector<ValuePair> pairs;
  std::vector<std::uint32_t> kept;  // from a table: the held cells' places
  std::optional<Scaled> scaled;
  json::Value counts;
};

core::Result<HistogramValues> histogram_values(const Selected& selection, const Column& column, const Recipe& recipe,
                                               Budget& budget) {
  const std::vector<Slot>* slots = column.kind == ColumnKind::Numeric ? column_slots(selection, column) : nullptr;
  HistogramValues out;
  if (slots == nullptr) {
    ColumnValues gathered = LUMARO_TRY(values(selection, column, recipe, budget));
    out.pairs = std::move(gathered.pairs);
    out.scaled = std::move(gathered.scaled);
    out.counts = std::move(gathered.counts);
    return out;
  }
  const std::int64_t denominator = selection.table->scaled_denominator(column);
  const std::size_t n = selection.rows.size();
  LUMARO_CHECK(budget.data_visit_each(n, 1));
  out.kept.resize(n);
  std::size_t held = 0;
  std::uint64_t missing = 0, invalid = 0;
  if (denominator == 0) {
    for (std::size_t i = 0; i < n; ++i) {
      const SlotKind kind = (*slots)[selection.positions[i]].kind;
      if (kind == SlotKind::Numeric)
        out.kept[held++] = static_cast<std::uint32_t>(i);
      else if (kind == SlotKind::Missing)
        ++missing;
      else
        ++invalid;
    }
  } else {
    out.scaled.emplace();
    Scaled& scaled = *out.scaled;
    scaled.denominator = denominator;
    scaled.numerators.resize(n);
    std::int64_t low = 0, high = 0;
    // The column's compact form, when it has one, holds all this walk reads
    // in a sixth of the slots' room.
    const ScaledColumn* compact = selection.table->scaled_column(column);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t p = selection.positions[i];
      const SlotKind kind = compact != nullptr ? compact->kinds[p] : (*slots)[p].kind;
      if (kind == SlotKind::Numeric) {
        const std::int64_t a = compact != nullptr ? compact->numerators[p] : (*slots)[p].scaled;
        if (held == 0 || a < low) low = a;
        if (held == 0 || a > high) high = a;
        out.kept[held] = static_cast<std::uint32_t>(i);
        scaled.numerators[held] = a;
        ++held;
      } else if (kind == SlotKind::Missing) {
        ++missing;
      } else {
        ++invalid;
      }
    }
    scaled.numerators.resize(held);
    scaled.low = low;
    scaled.high = high;
  }
  out.kept.resize(held);
  if (auto usable = values_usable(column, invalid, missing, recipe); !usable) return std::unexpected(usable.error());
  out.counts = selection.counts;
  out.counts["contributing"] = held;
  out.counts["missing"] = missing;
  out.counts["invalid"] = invalid;
  return out;
}

}  // namespace

core::Result<json::Value> histogram(const Selected& selection, const Column& column, const Recipe& recipe,
                                    const json::Value& arguments, Budget& budget) {
  HistogramValues gathered = LUMARO_TRY(histogram_values(selection, column, recipe, budget));
  const std::vector<Number> edges = LUMARO_TRY(edges_of(arguments));
  const std::size_t bins_count = edges.size() - 1;
  std::vector<Entry> bins(bins_count);
  // Values with scaled numerators and short edges compare as integers over
  // one denominator: each value's bin is the count of upper edges at or below
  // it, without a branch per edge.
  const std::vector<std::int64_t> over = common_edges(gathered.scaled, edges);
  const std::int64_t value_factor = over.empty() ? 0 : over.back();
  std::uint64_t n = 0;
  if (value_factor != 0 && !gathered.kept.empty()) {
    // Every bin is found first, up to the first value no bin covers; then
    // the rows up to and with that one are charged, as one charge per row
    // binned would charge them, and only then is it refused.
    const std::vector<std::int64_t>& numerators = gathered.scaled->numerators;
    const std::size_t m = numerators.size();
    std::vector<std::uint8_t> bin_of(m);
    std::size_t uncovered = m;
    for (std::size_t j = 0; j < m; ++j) {
      const std::int64_t v = numerators[j] * value_factor;
      std::size_t bin = bins_count;
      if (v >= over[0]) {
        std::size_t below = 0;
        for (std::size_t k = 1; k <= bins_count; ++k) below += over[k] <= v ? 1 : 0;
        bin = below < bins_count || v == over[bins_count] ? std::min(below, bins_count - 1) : bins_count;
      }
      if (bin == bins_count) {
        uncovered = j;
        break;
      }
      bin_of[j] = static_cast<std::uint8_t>(bin);
    }
    LUMARO_CHECK(budget.data_visit_each(uncovered < m ? uncovered + 1 : m, edges.size()));
    if (uncovered < m)
      return refusal("uncovered_observation",
                     "Histogram edges do not cover row " + selection.rows[gathered.kept[uncovered]]->id + ".");
    for (std::size_t j = 0; j < m; ++j) admit(bins[bin_of[j]], *selection.rows[gathered.kept[j]]);
    n = m;
  } else {
    // Short edges are compared with short values by cross-multiplication,
    // all of them without a branch: a binary search's branches on values in
    // no order are mispredicted at every other step. The products are taken
    // in 64-bit words when every factor is below 2^31 (as a learner's
    // fractions are), in 128-bit words otherwise.
    constexpr std::int64_t kNarrow = std::int64_t{1} << 31;
    const auto narrow = [](std::int64_t p, std::int64_t q) { return p < kNarrow && p > -kNarrow && q < kNarrow; };
    const bool short_edges =
        std::all_of(edges.begin(), edges.end(), [](const Number& edge) { return edge.is_short(); });
    bool narrow_edges = short_edges;
    std::vector<std::int64_t> edge_numerators, edge_denominators;
    if (short_edges) {
      edge_numerators.reserve(edges.size());
      edge_denominators.reserve(edges.size());
      for (const Number& edge : edges) {
        edge_numerators.push_back(edge.short_numerator());
        edge_denominators.push_back(edge.short_denominator());
        narrow_edges = narrow_edges && narrow(edge.short_numerator(), edge.short_denominator());
      }
    }
    // The bin of x; bins_count when no bin covers it.
    const auto bin_of = [&](const Number& x) {
      std::size_t bin = bins_count;
      if (short_edges && x.is_short()) {
        std::size_t below = 0;
        bool covered = false;
        const std::int64_t p = x.short_numerator(), q = x.short_denominator();
        if (narrow_edges && narrow(p, q)) {
          const std::int64_t* const en = edge_numerators.data();
          const std::int64_t* const ed = edge_denominators.data();
          covered = en[0] * q <= p * ed[0];
          for (std::size_t k = 1; k <= bins_count; ++k) below += en[k] * q <= p * ed[k] ? 1 : 0;
        } else {
          const auto at_or_below = [&](std::size_t k) {
            return static_cast<__int128>(edge_numerators[k]) * q <= static_cast<__int128>(p) * edge_denominators[k];
          };
          covered = at_or_below(0);
          if (covered)
            for (std::size_t k = 1; k <= bins_count; ++k) below += at_or_below(k) ? 1 : 0;
        }
        if (covered) bin = below < bins_count || x == edges.back() ? std::min(below, bins_count - 1) : bins_count;
      } else if (!(x < edges.front())) {
        // The first upper edge above x (the edges increase strictly).
        const auto above = std::upper_bound(edges.begin() + 1, edges.end(), x,
                                            [](const Number& value, const Number& edge) { return value < edge; });
        if (above != edges.end()) bin = static_cast<std::size_t>(above - edges.begin()) - 1;
        if (bin == bins_count && x == edges.back()) bin = bins_count - 1;
      }
      return bin;
    };
    // Each value charged, binned and its row listed, up to the first value
    // no bin covers, which is refused.
    const auto bin_each = [&](std::size_t m, const auto& row_at, const auto& number_at) -> core::Result<void> {
      for (std::size_t j = 0; j < m; ++j) {
        LUMARO_CHECK(budget.data_visit(edges.size()));
        const Row& row = row_at(j);
        const std::size_t bin = bin_of(number_at(j));
        if (bin == bins_count)
          return refusal("uncovered_observation", "Histogram edges do not cover row " + row.id + ".");
        admit(bins[bin], row);
      }
      return {};
    };
    // The numbers of a table are read in its slots, where they lie.
    if (!gathered.kept.empty()) {
      const std::vector<Slot>& slots = *column_slots(selection, column);
      const std::vector<std::uint32_t>& kept = gathered.kept;
      LUMARO_CHECK(bin_each(
          kept.size(), [&](std::size_t j) -> const Row& { return *selection.rows[kept[j]]; },
          [&](std::size_t j) -> const Number& { return slots[selection.positions[kept[j]]].number; }));
      n = kept.size();
    } else {
      const std::vector<ValuePair>& pairs = gathered.pairs;
      LUMARO_CHECK(bin_each(
          pairs.size(), [&](std::size_t j) -> const Row& { return *pairs[j].row; },
          [&](std::size_t j) -> const Number& { return pairs[j].value; }));
      n = pairs.size();
    }
  }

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
