// Real domains: exact subsets of the real line on which functions are declared.
//
// A domain is a union of intervals, minus finitely many excluded points, minus
// finitely many periodic families of points (offset + n * period for every
// integer n). Interval ends, excluded points, offsets and periods are function
// expressions, and function expressions hold domains (the cases of a piecewise
// function, applied and restricted nodes), so the two types are defined
// together: this header declares the domain records against a forward-declared
// Expr and pulls in the expression header at its end, so that either header
// alone gives both complete types.
//
// The records check nothing when built or read: an absent end may be closed, a
// lower end may exceed the upper one, lists may be longer than the engine
// allows. Whoever accepts a domain from a learner or a record validates it.
// Equality is structural and order-sensitive; copies are deep.
//
// JSON form: {"intervals":[...],"excludedPoints":[...],"periodicExclusions":[...]},
// every member always written (an absent interval end as null, an empty list as
// []). Readers take members in any order, skip unknown ones, let the two
// exclusion lists and the interval ends be left out, and also accept the
// positional form: a domain as an array of one to three lists, an interval as
// exactly four values, a periodic exclusion as exactly two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"
#include "core/json/box.hpp"

namespace lumaro::functions::expression {
struct Expr;
}

namespace lumaro::algebra {
class Budget;
}

namespace lumaro::functions::domain {

using expression::Expr;
using json::Box;

struct Interval {
  std::optional<Box<Expr>> lower;  // none: reaches minus infinity
  std::optional<Box<Expr>> upper;  // none: reaches plus infinity
  bool lower_closed = false;
  bool upper_closed = false;

  bool operator==(const Interval&) const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, Interval& into);
};

// The points offset + n * positive_period, n any integer.
struct PeriodicExclusion {
  Box<Expr> offset;
  Box<Expr> positive_period;

  bool operator==(const PeriodicExclusion&) const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, PeriodicExclusion& into);
};

// Empty lists throughout: the empty set.
struct RealDomain {
  std::vector<Interval> intervals;
  std::vector<Expr> excluded_points;
  std::vector<PeriodicExclusion> periodic_exclusions;

  // One interval, no exclusions; nothing about the ends is checked.
  static RealDomain interval(std::optional<Expr> lower, std::optional<Expr> upper, bool lower_closed,
                             bool upper_closed);
  // The whole real line: one interval without ends, both open.
  static RealDomain all();

  bool operator==(const RealDomain&) const;

  // The typed syntax: "R", "empty" (or "{}", "∅"), intervals such as
  // "[-pi/2,pi/2]" or "(-inf,0)" joined by "∪" or ";", a base followed by
  // exclusions "\{0, 1; period(pi/2,pi)}", or "R except 0, 1". Every value is
  // read by the notation parser and evaluated exactly at once; the result is
  // validated, never sorted or merged (domain_notation.cpp).
  static core::Result<RealDomain> parse(std::string_view text, algebra::Budget& budget);

  // Set operations, every end ordered by exact comparison; an undecided order
  // is refused, never guessed (sets.cpp).
  //
  // Intervals sorted by lower end (stable) and merged where they overlap or
  // join; consecutive repeated exclusions dropped; the result validated.
  core::Result<RealDomain> normalized(algebra::Budget& budget) const;
  // The common part, in normal form; the exclusions of both are kept.
  core::Result<RealDomain> intersection(const RealDomain& other, algebra::Budget& budget) const;
  // The excluded points turned into open ends of interval pieces (points
  // outside every interval vanish); refused when a periodic exclusion is
  // present, since it has no finite decomposition.
  core::Result<RealDomain> split_exclusions(algebra::Budget& budget) const;

  // Whether x lies in the domain, judged in doubles: every bound, point,
  // offset and period is evaluated numerically with the caller's visit
  // counter, and one that fails to evaluate counts against its interval side
  // and is skipped as an exclusion. Never fails (domain_approximate.cpp).
  bool contains_approximate_counted(std::uint64_t& visits, double x) const;

  // The rules every domain from outside must keep: at most 16 intervals, 32
  // excluded points and 16 periodic exclusions; open infinite ends; each value
  // at most 128 nodes and exactly evaluable without inputs; ends in an order
  // proven to enclose a nonempty set; periods proven positive
  // (domain_rules.cpp).
  core::Result<void> validate(algebra::Budget& budget) const;
  // Whether the two domains share no point: the intersection with its
  // excluded points split out has no interval left. An order that cannot be
  // settled fails, and so does a periodic exclusion on either side (sets.cpp).
  core::Result<bool> disjoint(const RealDomain& other, algebra::Budget& budget) const;

  // The display form: "\mathbb{R}", "\varnothing", or the intervals joined by
  // "\cup " followed by the exclusions. Written with the expressions' LaTeX
  // (core/functions/latex.cpp, since the two writers call each other).
  std::string latex() const;

  // Whether the exact value of `value` (a closed expression, evaluated here)
  // lies in this domain: true, false, or nothing when exact comparison cannot
  // settle it. Defined in domain_membership.cpp.
  core::Result<std::optional<bool>> contains(const Expr& value, algebra::Budget& budget) const;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, RealDomain& into);
};

}  // namespace lumaro::functions::domain

#include "core/functions/expression.hpp"  // IWYU pragma: export
