// Ranking, outcome codes, filtered scans and outcome windows.
//
// Outcomes of a primitive are sequences of member indices in lexicographic rank
// order; products are ranked in mixed radix (last part fastest), tagged unions
// block by block, constrained nodes by the base ranks of their accepted
// outcomes. Unranking never counts beyond rank + 1, so every big-number step is
// about as wide as the rank. A filtered scan walks a constrained node's base in
// rank order under the candidate and work limits and, instead of failing when
// the work runs out, stops and says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/counting/inputs.hpp"
#include "core/counting/resolve.hpp"

namespace lumaro::counting::traversal {

// The largest total of compact row text one page holds.
inline constexpr std::size_t kWindowBytes = 184'320;

// The outcome of a primitive at a rank, or none past the last outcome.
core::Result<std::optional<Outcome>> unrank_primitive(const Primitive& p, BigUint rank, algebra::Budget& budget);
// The outcome value: one member value per position.
json::Value encode(const Primitive& p, std::span<const Index> outcome);
// The member indices of an outcome value (form, at most 128 positions, pool
// order for unordered primitives; not the length or the repetition rules).
core::Result<Outcome> decode(const Primitive& p, const json::Value& value);
// The page size under "count": 32 unless a nonnegative JSON integer is given.
core::Result<std::uint64_t> rows(const json::Value& request, std::uint64_t maximum);
// The decimal text under `key`; anything but a string reads as "0".
core::Result<BigUint> offset(const json::Value& request, std::string_view key);

struct Scan {
  std::vector<json::Value> rows;  // {"outcome", "rank"} per kept accepted outcome
  std::string reason = "workLimit";
  BigUint next;
  std::uint64_t matched = 0;
  std::uint64_t scanned = 0;
  bool exhausted = false;
};

// Walks a constrained node's base from `start`. With `keep`, accepted outcomes
// become rows and the scan stops once `target` are accepted; with `bounded`,
// rows accumulate under kWindowBytes, otherwise only the latest is held.
core::Result<Scan> scan(const Resolved& node, BigUint start, bool keep, std::uint64_t target, bool bounded,
                        algebra::Budget& budget);

// The outcome value of any node at a rank, or none.
core::Result<std::optional<json::Value>> unrank(const Resolved& node, BigUint rank, algebra::Budget& budget);
// Whether an outcome value is an outcome of the node; fails when the value is
// not shaped like one.
core::Result<bool> member(const Resolved& node, const json::Value& value, algebra::Budget& budget);

// One page of a node's outcomes ("counting_outcomes").
core::Result<json::Value> window(const Resolved& node, const json::Value& request, algebra::Budget& budget);

}  // namespace lumaro::counting::traversal
