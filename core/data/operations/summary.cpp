// Summaries are computed on the sorted pairs in one pass per figure; every
// arithmetic step of the general path goes through Number, which holds each
// intermediate to the 512-bit bound, so a pathological table ends in
// "arithmetic_limit" instead of growing without bound. Values with a scaled
// form, or whose sums over their common denominator are far enough inside the
// bound that the general path could not meet it, are summed as integers
// instead, with one reduction per figure.
#include "core/data/operations/summary.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <variant>
#include <vector>
#include <string>
#include <utility>

#include <gmpxx.h>

#include "core/data/model/approximate_order.hpp"
#include "core/data/model/common_sums.hpp"
#include "core/data/model/scaled.hpp"
#include "core/data/operations/common.hpp"
#include "core/support/result.hpp"

namespace lumaro::data::operations {
namespace {

using model::CommonSums;
using model::scale;
using model::stable_order;
using model::wide_integer;

Number count_of(std::size_t n) { return Number::int_(static_cast<std::int64_t>(n)); }

json::Value quantile_evidence(std::optional<Quantile>& q) { return q ? std::move(q->evidence) : json::Value(); }

}  // namespace

std::uint64_t sort_cost(std::size_t n) {
  const std::uint64_t items = n;
  return items * static_cast<std::uint64_t>(std::bit_width(std::max<std::uint64_t>(items, 1)));
}

core::Result<ColumnValues> values(const Selected& selection, const Column& column, const Recipe& recipe,
                                  Budget& budget) {
  if (column.kind != ColumnKind::Numeric) return refusal("numeric_column_required", "Choose a numeric column.");
  ColumnValues out;
  out.pairs.reserve(selection.rows.size());
  std::uint64_t missing = 0, invalid = 0;
  if (const std::vector<Slot>* slots = column_slots(selection, column)) {
    out.table = selection.table;
    const std::int64_t denominator = selection.table->scaled_denominator(column);
    if (denominator != 0) {
      out.scaled.emplace();
      out.scaled->denominator = denominator;
      out.scaled->numerators.reserve(selection.rows.size());
    }
    // Every row is charged before any is read: reading refuses nothing, so
    // the charges meet what one charge per row read would.
    LUMARO_CHECK(budget.data_visit_each(selection.rows.size(), 1));
    for (std::size_t i = 0; i < selection.rows.size(); ++i) {
      const Slot& slot = (*slots)[selection.positions[i]];
      if (slot.kind == SlotKind::Numeric) {
        out.pairs.push_back(ValuePair{selection.rows[i], slot.number});
        if (out.scaled) out.scaled->push(slot.scaled);
      } else if (slot.kind == SlotKind::Missing)
        ++missing;
      else
        ++invalid;
    }
  } else {
    LUMARO_CHECK(budget.data_visit_each(selection.rows.size(), 1));
    for (const Row* row : selection.rows) {
      const CellValue& value = value_in(*row, column.id);
      if (const auto* number = std::get_if<CellValue::Numeric>(&value))
        out.pairs.push_back(ValuePair{row, number->value});
      else if (std::holds_alternative<CellValue::Missing>(value))
        ++missing;
      else
        ++invalid;
    }
  }
  if (auto usable = values_usable(column, invalid, missing, recipe); !usable) return std::unexpected(usable.error());
  out.counts = selection.counts;
  out.counts["contributing"] = out.pairs.size();
  out.counts["missing"] = missing;
  out.counts["invalid"] = invalid;
  return out;
}

namespace {

// The first 16 bytes of a text in byte order, as two big-endian words (zero
// past its end): comparing them compares those bytes.
std::pair<std::uint64_t, std::uint64_t> prefix(std::string_view text) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 16));
  std::uint64_t high = 0, low = 0;
  for (int i = 0; i < 8; ++i) high = high << 8 | bytes[i];
  for (int i = 8; i < 16; ++i) low = low << 8 | bytes[i];
  return {high, low};
}

// Orders each run of equal values in `order` (places whose values `same`
// says are equal) by the rows' identities, their first 16 bytes held in the
// key and the rest read only when those agree, and last by the selection
// position, which makes the order the stable one.
template <class Same>
void break_ties(std::vector<std::uint32_t>& order, const std::vector<ValuePair>& pairs, const Table* table,
                const Same& same) {
  struct Tie {
    std::uint64_t high, low;
    std::uint32_t index;
  };
  const auto before = [&](const Tie& a, const Tie& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const int order_of_ids = pairs[a.index].row->id.compare(pairs[b.index].row->id);
    if (order_of_ids != 0) return order_of_ids < 0;
    return a.index < b.index;
  };
  std::size_t tied = 0;
  for (std::size_t i = 1; i < order.size(); ++i) tied += same(order[i], order[i - 1]) ? 1 : 0;
  if (tied == 0) return;
  // The key of the pair at `i`: its row's identity word in the table, else
  // the first 16 bytes of its identity. When many values share theirs,
  // every pair's key is taken in one pass through the pairs in their order
  // (the table's) rather than in the value order, which would jump about
  // the pairs and the rows.
  const Row* const first_row = table != nullptr ? table->rows().data() : nullptr;
  const auto key_at = [&](std::uint32_t i) {
    if (table != nullptr) return Tie{table->id_keys()[static_cast<std::size_t>(pairs[i].row - first_row)], 0, i};
    const auto [high, low] = prefix(pairs[i].row->id);
    return Tie{high, low, i};
  };
  std::vector<Tie> keys;
  if (tied > order.size() / 8) {
    keys.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) keys[i] = key_at(static_cast<std::uint32_t>(i));
  }
  const auto key_of = [&](std::uint32_t i) { return keys.empty() ? key_at(i) : keys[i]; };
  std::vector<Tie> ties;
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    while (end < order.size() && same(order[end], order[start])) ++end;
    if (end - start > 1) {
      ties.clear();
      for (std::size_t i = start; i < end; ++i) ties.push_back(key_of(order[i]));
      std::sort(ties.begin(), ties.end(), before);
      for (std::size_t i = start; i < end; ++i) order[i] = ties[i - start].index;
    }
    start = end;
  }
}

// The pairs in the given order.
void reorder(std::vector<ValuePair>& pairs, const std::vector<std::uint32_t>& order) {
  std::vector<ValuePair> ordered;
  ordered.reserve(pairs.size());
  for (const std::uint32_t i : order) ordered.push_back(std::move(pairs[i]));
  pairs = std::move(ordered);
}

// Two passes. Short values of small denominators are first sorted on their
// exact order keys (see OrderKeys), others on the nearest double of their
// numbers: rounding never reverses an order, so different doubles are in the
// right order already, and each run of equal doubles is sorted on the exact
// number. Each run of equal values is then ordered by the rows.
void sort_by_approximation(std::vector<ValuePair>& pairs, const Table* table) {
  if (const std::optional<model::OrderKeys> keys =
          model::order_keys(pairs.size(), [&](std::size_t i) -> const Number& { return pairs[i].value; })) {
    std::vector<std::uint32_t> order = stable_order(*keys);
    const std::vector<std::int64_t>& k = keys->keys;
    break_ties(order, pairs, table, [&](std::uint32_t a, std::uint32_t b) { return k[a] == k[b]; });
    reorder(pairs, order);
    return;
  }
  std::vector<double> approximations;
  approximations.reserve(pairs.size());
  for (const ValuePair& pair : pairs) approximations.push_back(pair.value.approximate());
  std::vector<std::uint32_t> order = model::approximate_order(approximations);
  // Within each run of equal doubles the exact values first (a stable sort
  // keeps the positions' order among equal ones), then the rows.
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    while (end < order.size() && approximations[order[end]] == approximations[order[start]]) ++end;
    if (end - start > 1)
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                       order.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](std::uint32_t a, std::uint32_t b) { return pairs[a].value < pairs[b].value; });
    start = end;
  }
  break_ties(order, pairs, table,
             [&](std::uint32_t a, std::uint32_t b) { return pairs[a].value == pairs[b].value; });
  reorder(pairs, order);
}

// The same order for values with a scaled form: a stable order of the scaled
// numerators, then each run of equal values ordered by the rows' identities
// and positions. The numerators are reordered with their pairs.
void sort_scaled(std::vector<ValuePair>& pairs, Scaled& scaled, const Table* table) {
  std::vector<std::uint32_t> order = stable_order(scaled);
  const std::vector<std::int64_t>& a = scaled.numerators;
  break_ties(order, pairs, table, [&](std::uint32_t x, std::uint32_t y) { return a[x] == a[y]; });
  std::vector<std::int64_t> numerators;
  numerators.reserve(pairs.size());
  for (const std::uint32_t i : order) numerators.push_back(a[i]);
  reorder(pairs, order);
  scaled.numerators = std::move(numerators);
}

std::optional<Scaled> scaled_values(const std::vector<ValuePair>& pairs) {
  return scale(pairs.size(), [&](std::size_t i) -> const Number& { return pairs[i].value; });
}

// The sums of the values over their common denominator when the fraction
// arithmetic of the general path could not have met the 512-bit limit on the
// way: then both give the same figures and the same refusals. With L the
// common denominator, A the sum of the scaled values and W the widest, every
// partial sum is some T / L with |T| at most the sum of magnitudes M, each
// deviation from the mean (n x L - A) / (n L) with a numerator of at most
// E = n W + M, and every partial sum of squared deviations a numerator of at
// most n E^2 over a denominator dividing (n L)^2: the limit holds for all of
// them when it holds for n E^2 and (n L)^2. Nothing when a value is held in a
// GMP fraction or those bounds pass the limit.
std::optional<CommonSums> sums_within_limit(const std::vector<ValuePair>& pairs) {
  std::optional<CommonSums> sums = model::common_sums(
      pairs.size(), [&](std::size_t i) -> const Number& { return pairs[i].value; }, model::kArithmeticBits / 2);
  if (!sums) return std::nullopt;
  const mpz_class count(static_cast<unsigned long>(sums->count));
  const mpz_class widest_deviation = count * sums->widest + sums->magnitudes;
  const mpz_class whole = count * sums->denominator;
  if (model::bit_length(count * widest_deviation * widest_deviation) > model::kArithmeticBits ||
      model::bit_length(whole * whole) > model::kArithmeticBits)
    return std::nullopt;
  return sums;
}

}  // namespace

core::Result<void> sorted(std::vector<ValuePair>& pairs, Budget& budget) {
  LUMARO_CHECK(budget.data_visit(sort_cost(pairs.size())));
  if (std::optional<Scaled> scaled = scaled_values(pairs))
    sort_scaled(pairs, *scaled, nullptr);
  else
    sort_by_approximation(pairs, nullptr);
  return {};
}

core::Result<void> sorted(ColumnValues& gathered, Budget& budget) {
  LUMARO_CHECK(budget.data_visit(sort_cost(gathered.pairs.size())));
  if (!gathered.scaled) gathered.scaled = scaled_values(gathered.pairs);
  if (gathered.scaled)
    sort_scaled(gathered.pairs, *gathered.scaled, gathered.table);
  else
    sort_by_approximation(gathered.pairs, gathered.table);
  return {};
}

core::Result<std::optional<Quantile>> quantile(std::span<const ValuePair> pairs, std::uint64_t numerator,
                                               std::uint64_t denominator) {
  if (pairs.empty()) return std::nullopt;
  const unsigned __int128 t = static_cast<unsigned __int128>(numerator) * (pairs.size() - 1);
  const auto g = static_cast<std::size_t>(t / denominator);
  const auto r = static_cast<std::uint64_t>(t % denominator);
  const Number f = LUMARO_TRY(Number::normalised(mpz_class(static_cast<unsigned long>(r)),
                                                 mpz_class(static_cast<unsigned long>(denominator))));
  Quantile q;
  const std::size_t upper = r == 0 ? g : g + 1;
  if (r == 0) {
    q.value = pairs[g].value;
  } else {
    const Number gap = LUMARO_TRY(pairs[upper].value.sub(pairs[g].value));
    const Number step = LUMARO_TRY(f.mul(gap));
    q.value = LUMARO_TRY(pairs[g].value.add(step));
  }
  const Number lower_weight = LUMARO_TRY(Number::int_(1).sub(f));
  q.evidence = json::Value::object();
  q.evidence["convention"] = kConvention;
  q.evidence["positions"] = json::Value::array({g, upper});
  q.evidence["rowIds"] = json::Value::array({pairs[g].row->id, pairs[upper].row->id});
  q.evidence["weights"] = json::Value::array({lower_weight.json_value(), f.json_value()});
  return q;
}

namespace {

core::Result<json::Value> summary_of(std::vector<ValuePair>& pairs, json::Value counts, std::string_view unit_label,
                                     std::optional<Scaled> scaled, const Table* table, Budget& budget);

}  // namespace

core::Result<json::Value> summary(std::vector<ValuePair>& pairs, json::Value counts, std::string_view unit_label,
                                  Budget& budget) {
  std::optional<Scaled> scaled = scaled_values(pairs);
  return summary_of(pairs, std::move(counts), unit_label, std::move(scaled), nullptr, budget);
}

core::Result<json::Value> summary(ColumnValues& gathered, std::string_view unit_label, Budget& budget) {
  std::optional<Scaled> scaled = std::move(gathered.scaled);
  if (!scaled) scaled = scaled_values(gathered.pairs);
  gathered.scaled.reset();
  return summary_of(gathered.pairs, std::move(gathered.counts), unit_label, std::move(scaled), gathered.table, budget);
}

namespace {

core::Result<json::Value> summary_of(std::vector<ValuePair>& pairs, json::Value counts, std::string_view unit_label,
                                     std::optional<Scaled> scaled, const Table* table, Budget& budget) {
  // Values with a scaled form are summed as integers: within its bounds no
  // partial sum, deviation or square comes near the 512-bit limit, so the
  // exact figures are those of the fraction arithmetic below, charged alike.
  LUMARO_CHECK(budget.data_visit(sort_cost(pairs.size())));
  if (scaled)
    sort_scaled(pairs, *scaled, table);
  else
    sort_by_approximation(pairs, table);
  const std::size_t n = pairs.size();
  // Without a scaled form, short values whose sums over their common
  // denominator stay far enough inside the limit are summed over it.
  const std::optional<CommonSums> common = scaled ? std::nullopt : sums_within_limit(pairs);
  Number sum;
  __int128 scaled_sum = 0;
  if (common) {
    LUMARO_CHECK(budget.data_visit_each(n, 1));
    sum = LUMARO_TRY(Number::normalised(common->sum, common->denominator));
  } else if (scaled) {
    for (const std::int64_t a : scaled->numerators) {
      LUMARO_CHECK(budget.data_visit(1));
      scaled_sum += a;
    }
    sum = LUMARO_TRY(Number::normalised(wide_integer(scaled_sum), mpz_class(static_cast<long>(scaled->denominator))));
  } else {
    for (const ValuePair& pair : pairs) {
      LUMARO_CHECK(budget.data_visit(1));
      sum = LUMARO_TRY(sum.add(pair.value));
    }
  }

  json::Value out = json::Value::object();
  out["convention"] = kConvention;
  out["counts"] = std::move(counts);
  out["n"] = n;
  out["sum"] = sum.json_value();
  out["unitLabel"] = unit_label;
  out["varianceUnit"] = unit_label.empty() ? std::string() : "(" + std::string(unit_label) + ")\u00b2";
  for (const char* member : {"boxPlot", "iqr", "maximum", "mean", "median", "minimum", "q1", "q3", "range",
                             "standardDeviationN", "standardDeviationSample", "varianceN", "varianceSample"})
    out[member] = nullptr;
  if (n == 0) {
    out["quantileEvidence"] = {{"median", nullptr}, {"q1", nullptr}, {"q3", nullptr}};
    return out;
  }

  const Number mean = LUMARO_TRY(sum.div(count_of(n)));
  Number squares;
  if (common) {
    // As below with the common denominator L: (nQ - A^2) / (n L^2).
    LUMARO_CHECK(budget.data_visit_each(n, 3));
    const mpz_class count(static_cast<unsigned long>(n));
    squares = LUMARO_TRY(Number::normalised(count * common->squares - common->sum * common->sum,
                                            count * common->denominator * common->denominator));
  } else if (scaled) {
    // The sum of (x - mean)^2 is (nQ - A^2) / (n D^2) for the scaled sum A,
    // the scaled sum of squares Q and the common denominator D.
    __int128 scaled_squares = 0;
    for (const std::int64_t a : scaled->numerators) {
      LUMARO_CHECK(budget.data_visit(3));
      scaled_squares += static_cast<__int128>(a) * a;
    }
    const mpz_class count(static_cast<unsigned long>(n));
    const mpz_class total = wide_integer(scaled_sum);
    const mpz_class denominator(static_cast<long>(scaled->denominator));
    squares = LUMARO_TRY(
        Number::normalised(count * wide_integer(scaled_squares) - total * total, count * denominator * denominator));
  } else {
    for (const ValuePair& pair : pairs) {
      LUMARO_CHECK(budget.data_visit(3));
      const Number deviation = LUMARO_TRY(pair.value.sub(mean));
      const Number square = LUMARO_TRY(deviation.mul(deviation));
      squares = LUMARO_TRY(squares.add(square));
    }
  }
  const Number variance_n = LUMARO_TRY(squares.div(count_of(n)));
  std::optional<Number> variance_sample;
  if (n >= 2) variance_sample = LUMARO_TRY(squares.div(count_of(n - 1)));

  std::optional<Quantile> q1 = LUMARO_TRY(quantile(pairs, 1, 4));
  std::optional<Quantile> median = LUMARO_TRY(quantile(pairs, 1, 2));
  std::optional<Quantile> q3 = LUMARO_TRY(quantile(pairs, 3, 4));

  const Number iqr = LUMARO_TRY(q3->value.sub(q1->value));
  const Number tripled = LUMARO_TRY(iqr.mul(Number::int_(3)));
  const Number step = LUMARO_TRY(tripled.div(Number::int_(2)));
  const Number lower_fence = LUMARO_TRY(q1->value.sub(step));
  const Number upper_fence = LUMARO_TRY(q3->value.add(step));
  // The pairs are in value order: those within the fences are one run,
  // found by two binary searches (a fence is seldom a short value, and each
  // comparison with it is a fraction's), the outliers the pairs before and
  // after it.
  const auto inside_from = std::partition_point(pairs.begin(), pairs.end(),
                                                [&](const ValuePair& pair) { return pair.value < lower_fence; });
  const auto inside_to = std::partition_point(inside_from, pairs.end(),
                                              [&](const ValuePair& pair) { return !(upper_fence < pair.value); });
  const ValuePair* lower_whisker = inside_from != inside_to ? &*inside_from : nullptr;
  const ValuePair* upper_whisker = inside_from != inside_to ? &*(inside_to - 1) : nullptr;
  json::Value outliers = json::Value::array();
  const auto outlier_count = static_cast<std::uint64_t>((inside_from - pairs.begin()) + (pairs.end() - inside_to));
  const auto list = [&](auto from, auto to) {
    for (auto pair = from; pair != to && outliers.size() < kMaxOutliers; ++pair)
      outliers.push_back({{"rowId", pair->row->id}, {"value", pair->value.json_value()}});
  };
  list(pairs.begin(), inside_from);
  list(inside_to, pairs.end());
  json::Value box = json::Value::object();
  box["lowerFence"] = lower_fence.json_value();
  box["upperFence"] = upper_fence.json_value();
  box["lowerWhisker"] = lower_whisker ? lower_whisker->value.json_value() : json::Value();
  box["upperWhisker"] = upper_whisker ? upper_whisker->value.json_value() : json::Value();
  box["outliers"] = std::move(outliers);
  box["outlierCount"] = outlier_count;

  const Number& minimum = pairs.front().value;
  const Number& maximum = pairs.back().value;
  const Number range = LUMARO_TRY(maximum.sub(minimum));

  out["boxPlot"] = std::move(box);
  out["iqr"] = iqr.json_value();
  out["maximum"] = maximum.json_value();
  out["mean"] = mean.json_value();
  out["median"] = median->value.json_value();
  out["minimum"] = minimum.json_value();
  out["q1"] = q1->value.json_value();
  out["q3"] = q3->value.json_value();
  out["range"] = range.json_value();
  out["standardDeviationN"] = variance_n.square_root();
  if (variance_sample) out["standardDeviationSample"] = variance_sample->square_root();
  out["varianceN"] = variance_n.json_value();
  if (variance_sample) out["varianceSample"] = variance_sample->json_value();
  out["quantileEvidence"] = {{"median", quantile_evidence(median)},
                             {"q1", quantile_evidence(q1)},
                             {"q3", quantile_evidence(q3)}};
  return out;
}

}  // namespace
}  // namespace lumaro::data::operations
