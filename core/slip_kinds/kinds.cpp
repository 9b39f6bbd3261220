/*
 * Gives each slip kind its stable text identifier, finds a kind again from that text, and turns a
 * candidate's named values into a JSON object. Both directions of the naming use one table indexed
 * by the enum's numeric value, so they cannot disagree.
 */
#include "core/slip_kinds/kinds.hpp"

#include <algorithm>
#include <array>

namespace lumaro::slips {

// The position in the table is the enumerator's value, so a new kind needs its text at the same
// position and a larger kSlipKinds. The table is static, which keeps the returned views valid
// after the call.
std::string_view id(Slip slip) {
  static constexpr std::array<std::string_view, kSlipKinds> kIds = {
    "minus-square",
    "add-first",
    "fractions-across",
    "exponents-multiplied",
    "minus-first-term",
    "moved-keeps-sign",
    "one-member",
    "proportion-in-line",
    "square-of-sum",
    "square-of-difference",
    "difference-as-square",
    "square-not-offset",
    "root-lost",
    "factor-signs",
    "term-not-multiplied",
    "term-inside-fraction",
    "one-term-divided",
    "term-cancelled",
    "minus-a-negative",
    "minus-times-minus",
    "difference-reversed",
    "coefficient-sign",
    "quotient-reversed",
    "coefficient-in-power",
    "part-not-raised",
    "power-of-negative",
    "unlike-terms",
    "product-of-ends",
    "decimal-point",
    "square-by-its-ends",
    "divided-by-unknown",
    "product-not-zero",
    "minus-lost",
    "exponents-divided",
    "exponents-added",
    "zero-power-zero",
    "negative-power-negative",
    "square-not-rooted",
    "root-of-sum",
    "simplified-one-part",
    "denominator-kept",
    "divisor-not-inverted",
    "sign-became-equals",
    "sign-not-turned",
    "lcm-as-product",
    "lcm-gcd-swapped",
    "division-as-product",
    "percent-as-whole",
    "common-factor-left",
    "negative-factor-signs",
    "cube-by-its-ends",
    "power-by-its-ends",
    "remainder-dropped",
    "formula-minus-b",
    "discriminant-sign",
    "inside-for-outside",
    "one-end-lost",
    "excluded-kept",
    "absolute-one-case",
    "absolute-one-side",
    "substitution-sign",
    "members-not-alike",
    "coordinates-swapped",
    "coordinate-sign",
    "intercept-on-x",
    "slope-upside-down",
    "slope-sign",
    "parabola-upside-down",
    "vertex-sign",
    "trig-swapped",
    "trig-value-swapped",
    "ratio-inverted",
    "times-for-divide",
    "angles-to-half-turn",
    "quotient-zero",
    "solution-lost",
    "period-not-divided",
    "angle-swapped",
  };
  const auto k = static_cast<std::size_t>(slip);
  // A number cast to Slip from outside the enum's range yields an empty text instead of reading
  // past the table.
  return k < kIds.size() ? kIds[k] : std::string_view();
}

std::optional<Slip> slip_of(std::string_view text) {
  // Searches through id() itself, so the table needs no reverse copy. The match is exact,
  // including letter case.
  for (std::size_t k = 0; k < kSlipKinds; ++k) {
    const auto slip = static_cast<Slip>(k);
    if (id(slip) == text) return slip;
  }
  return std::nullopt;
}

json::Value Candidate::values_json() const {
  std::vector<std::pair<std::string_view, const std::string*>> pairs;
  pairs.reserve(values.size());
  for (const auto& [name, text] : values) pairs.emplace_back(name, &text);
  // Only names are compared, and the sort must be stable so that equal names keep the order in
  // which they were added.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json::Value object = json::Value::object();
  // Assigning by key overwrites an earlier entry: b=1, a=2, a=3 sorts to a=2, a=3, b=1 and leaves
  // a=3, b=1.
  for (const auto& [name, text] : pairs) object[std::string(name)] = *text;
  return object;
}

}  // namespace lumaro::slips
