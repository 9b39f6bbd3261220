// A peer's solution set of an equation line, read back and checked by the
// engine: the peer's verdict on two lines is never taken, its sets are.
//
// The peer writes each real member as three exact texts [p, q, d], the value
// p + q·√d (p and q fractions "p/q", d a positive integer; q "0" for a
// rational member). The set is the line's solution set over the reals when
// its members are distinct, the line is defined and holds at each (weighed
// exactly, a surd as the root of its quadratic), and the line has no other
// real root: its square-free numerator, without the roots its conditions
// forbid, has as many distinct real roots as the set has members (a Sturm
// count). A peer that shifts, drops or adds a root, or answers one set for
// every line, fails here whatever verdict its sets would give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/algebra/exact.hpp"
#include "core/json/json.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::bench {

// The member a peer wrote as [p, q, d]; nothing when it is written otherwise.
std::optional<algebra::exact::Exact> surd_of(const json::Value& member);

// The members of a set written as a list of [p, q, d]; nothing when one of
// them is written otherwise.
std::optional<std::vector<algebra::exact::Exact>> members_of(const json::Value& set);

// "" when `members` is the solution set over the reals of `line`, an equation
// in its one letter; else what is wrong with it ("the line does not hold at
// x = 5/2", "the line has 2 real solutions, not 1", "x = 3 twice").
std::string solution_set_fault(const scalar::ScalarItem& line, const std::vector<algebra::exact::Exact>& members);

// Whether two checked sets hold the same members.
bool same_members(const std::vector<algebra::exact::Exact>& a, const std::vector<algebra::exact::Exact>& b);

// A set as the reader sees it: "{-3/2 + \sqrt{17}/2, ...}", in the engine's
// notation of exact values.
std::string set_text(const std::vector<algebra::exact::Exact>& members);

}  // namespace lumaro::bench
