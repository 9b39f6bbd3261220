// Periodic families of angles: the general solutions of trigonometric lines.
//
// A learner solving sen(x) = 1/2 writes x = π/6 + 2kπ ∨ x = 5π/6 + 2kπ, or
// x = 30 + 360k in degrees, or solves the equation itself. This module reads
// such lines into families {offset + k·period : k ∈ ℤ}, compares two lines by
// the residues of their families, restricts answers to an interval, writes
// families back as lines, and proposes the wrong lines of three angle slips.
//
// Units: every angle, offset and period is an exact Rational in half-turns (v
// stands for v·π radians, v·180 degrees); a line written in degrees is still
// held in half-turns, only Families::degrees remembers the writing. A period of
// zero stands for a single value.
//
// Nothing here reports an error to the learner: a line that is not of this
// kind reads as none, false or an empty list, and the callers fall back to the
// general comparisons of lines. Only Family::new_ and reduced pass on the
// 256-bit bound failure of Rational.
//
// Symbols are named by their ids ("s:x"); a letter (the integer of a family)
// is a symbol whose name (the text after the last ":") is "k", "n" or "m".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::algebra::lines::periodic {

using scalar::Expr;
using scalar::ScalarItem;

namespace detail {
// `next` applied to the value of `r`, or the failure of `r`.
template <class F>
core::Result<Rational> then(core::Result<Rational> r, F&& next) {
  if (!r) return r;
  return next(*r);
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Families and their arithmetic

// The set {(offset + k·period)·π : k ∈ ℤ}. Made by new_, period >= 0 and, when
// the period is not zero, 0 <= offset < period.
struct Family {
  Rational offset;
  Rational period;

  // The normal form: |period|, and the offset reduced into [0, period) when
  // the period is not zero.
  static core::Result<Family> new_(const Rational& offset, const Rational& period);

  friend bool operator==(const Family&, const Family&) = default;
};

// What a whole line reads into: its families in the order of its relations
// (repeats kept), and whether it was written in degrees.
struct Families {
  std::vector<Family> list;
  bool degrees = false;
};

// value − ⌊value / period⌋·period, for a period that is not zero.
core::Result<Rational> reduced(const Rational& value, const Rational& period);

// The linear form constant + pi·π + unknown·x + letter·k + pi_letter·k·π.
struct Lin {
  Rational constant;
  Rational pi;
  Rational unknown;
  Rational letter;
  Rational pi_letter;

  bool is_constant() const;
  bool is_zero() const;

  // The product of two forms, accepted only when one is constant or when one
  // is a multiple of π and the other a multiple of the letter.
  static std::optional<Lin> times(const Lin& a, const Lin& b);
  // `op` applied to the five coefficients in order; none at the first failure.
  static std::optional<Lin> map(const Lin& form, const std::function<core::Result<Rational>(const Rational&)>& op);

  friend bool operator==(const Lin&, const Lin&) = default;
};

// The linear reading of an expression in the unknown, π and the letter; none
// for anything outside that shape.
std::optional<Lin> lin(const Expr& expr, std::string_view unknown, std::optional<std::string_view> letter);

// The relation left = right read as unknown = offset + letter·period, in
// degrees or in radians; none when it is not of that shape.
std::optional<Family> of_relation(const Expr& left, const Expr& right, std::string_view unknown,
                                  std::optional<std::string_view> letter, bool degrees);

// The families without those that repeat an earlier one (single values are
// never dropped).
std::vector<Family> distinct(const std::vector<Family>& families);
// distinct, then two families half a period apart merged into one.
std::vector<Family> tidy(const std::vector<Family>& families);

// The id of the line's integer letter: the first, in byte order, of its
// symbols named "k", "n" or "m".
std::optional<std::string> parameter_of(const ScalarItem& item);
// Whether the expression holds the constant π anywhere.
bool holds_pi(const Expr& expr);
// The direct sub-expressions of a node (the angle of a trig call, the point of
// a derivative included).
std::vector<std::reference_wrapper<const Expr>> children(const Expr& expr);
// n/1.
Rational rational(std::int64_t n);

// An angle in half-turns written as an expression: 1/6 as π/6 (radians) or
// 30 (degrees).
Expr turns_expr(const Rational& value, bool degrees);
// letter × period: k·π, 2·k·π, k·π/3, or 360·k in degrees.
Expr period_expr(const Rational& period, std::string_view letter, bool degrees);
// unknown = offset + letter × period.
scalar::Related family_relation(std::string_view unknown, const Family& family, std::string_view letter,
                                bool degrees);
// One relation per family, joined by "or" unless there is exactly one.
ScalarItem families_line(std::string_view unknown, const std::vector<Family>& families, std::string_view letter,
                         bool degrees);

// ---------------------------------------------------------------------------
// Trigonometric equations and whole lines

// What solving one equation P(f(a·x + b·π)) = 0 found: the function, a, b, an
// angle of the argument where f takes `value`, and that exact value.
struct Solved {
  std::string function;
  Rational coefficient;
  Rational shift;
  Rational angle;
  Expr value;
};

// One sine, cosine or tangent call: the function's name and its argument.
using TrigCall = std::pair<std::string, Expr>;

// Whether the unknown stands only inside arguments of sen, cos or tg calls;
// the calls whose argument holds it are appended to `calls`.
bool functions_of(const Expr& expr, std::string_view unknown, std::vector<TrigCall>& calls);
// Whether two arguments are the same: equal trees, or a difference whose
// polynomial form has no terms.
bool same_argument(const Expr& a, const Expr& b, Budget& budget);
// `expr` rebuilt top-down; `replace` is offered each node first and its
// answer, when it gives one, takes the node's place.
Expr swapped(const Expr& expr, const std::function<std::optional<Expr>(const Expr&)>& replace);
// Whether the expression mentions the symbol `id`.
bool holds(const Expr& expr, std::string_view id);

// The exact values the solver knows for a function, each with an angle (in
// half-turns) where the function takes it; the zero of the function first.
const std::vector<std::pair<Expr, Rational>>& known(std::string_view function);
// Solves one equation of the shape above by the table of known values.
std::optional<Solved> solved(const Expr& left, const Expr& right, std::string_view unknown, Budget& budget);
// The families of the argument where the function takes the value of angle α:
// tg [{α, 1}], sen [{α, 2}, {1 − α, 2}], cos [{α, 2}, {−α, 2}]; not normalised.
std::optional<std::vector<Family>> raw_families(std::string_view function, const Rational& angle);
// The families of the unknown that solve one trigonometric equation.
std::optional<std::vector<Family>> of_equation(const Expr& left, const Expr& right, std::string_view unknown,
                                               Budget& budget);

// A whole line read as families, with whether it is periodic (names an
// integer letter or was solved as a trigonometric equation).
struct LineFamilies {
  Families families;
  bool periodic = false;
};
std::optional<LineFamilies> families_of(const ScalarItem& item, std::string_view unknown, Budget& budget);

// Whether an equation is a trigonometric equation this module solves.
bool solvable(const scalar::Related& relation, std::string_view unknown, Budget& budget);
// The line's integer letter when the line reads as periodic families in one
// unknown: a list of that one id, or empty.
std::vector<std::string> parameters(const ScalarItem& item);
// The one unknown of two lines (their symbols other than integer letters).
std::optional<std::string> unknown_of(const ScalarItem& first, const ScalarItem& second);
// Whether the line can take part in a periodic reading at all: it names an
// integer letter or holds a sine, cosine or tangent call. A pair of lines of
// which neither can is never rewritten by as_letters nor read by compare
// (both answer none for it, spending nothing from the budget), so callers
// skip both for such pairs.
bool may_be_periodic(const ScalarItem& item);
// The two lines with their common trigonometric call replaced by one symbol,
// "trig:", the function, a space and the LaTeX of the argument.
std::optional<std::pair<ScalarItem, ScalarItem>> as_letters(const ScalarItem& first, const ScalarItem& second,
                                                            Budget& budget);

// ---------------------------------------------------------------------------
// Comparing periodic answers; intervals of angles

// An interval of angles with finite ends, low <= high, in half-turns.
struct Within {
  Rational low;
  Rational high;
  bool low_closed = false;
  bool high_closed = false;
  bool degrees = false;

  // The interval in a row's notation: "[0, 2\pi]", "]0, \pi[" in Portuguese,
  // "(0, \pi)" in English.
  std::string latex(const notation::Notation& row) const;

  friend bool operator==(const Within&, const Within&) = default;
};

// An interval a learner wrote ("x \in [0, 2\pi]", "]0;180^\circ["); none when
// the text is not such an interval.
std::optional<Within> within_of(std::string_view text);

// One angle as LaTeX: "\frac{\pi}{6}", "-\frac{2\pi}{3}", "0", or "30^\circ".
std::string angle_latex(const Rational& value, bool degrees);

// Values keyed by their LaTeX (Rational::latex): equal values, equal keys.
using Residues = std::map<std::string, Rational>;

// The members of the families that lie in the interval (single values are
// kept wherever they lie); none past 720 members.
std::optional<Residues> restricted(const std::vector<Family>& families, const Within& within);
// The residues of the periodic families modulo `period`, and the single
// values; none past 720 residues.
std::optional<std::pair<Residues, Residues>> residues(const std::vector<Family>& families, const Rational& period);
// The smallest value of `map` whose key `other` lacks.
std::optional<Rational> least(const Residues& map, const Residues& other);
// The greatest common divisor of the absolute values; gcd(a, 0) = |a|.
mpz_class gcd(const mpz_class& a, const mpz_class& b);

// Whether two lines describe the same set of angles, with a Periodic witness
// when they do not; none when the lines are not periodic answers in one
// unknown.
std::optional<Compared> compare(const ScalarItem& first, const ScalarItem& second, Budget& budget);
// The same within an interval: only the members inside it count.
std::optional<Compared> compare_within(const ScalarItem& first, const ScalarItem& second, const Within& within,
                                       const notation::Notation& row, Budget& budget);

// ---------------------------------------------------------------------------
// Angle slips

// The wrong line one slip makes of a trigonometric line, with the correct
// line and the named values of the slip's message.
struct AngleSlip {
  slips::Named values;
  ScalarItem slipped;
  ScalarItem correct;
  slips::Slip slip;
};

// The wrong lines of a lost family of solutions, a period not divided by the
// coefficient of the unknown, and the angle of the paired exact value, made
// from the line before the learner's; empty when none applies.
std::vector<AngleSlip> angle_slips(const ScalarItem& line, std::string_view unknown, Budget& budget);

}  // namespace lumaro::algebra::lines::periodic
