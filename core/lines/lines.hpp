// Lines of a learner's working read as solution sets, and compared.
//
// A relation line (one relation, or relations joined by "and"/"or") is the set
// of values of its one letter that satisfy it. Two such lines are compared by
// exact sampling: every point where either line's truth can change (the roots
// of numerators, denominators and definedness conditions, at most degree two)
// is found exactly, both lines are weighed at each point and at one rational
// inside each gap, and where they disagree a value is named that the learner
// can check (a small integer when one separates them, else a rational sample,
// else a quadratic surd).
//
// Evaluating a line at given values of its letters (sides, member, holds_at)
// substitutes the values and reads the result through the kernel's polynomial
// forms; a side with no value there ("undefined_expression") is simply absent.
//
// The floating-point fallbacks at the end serve lines whose values have no
// exact form (π, e, logarithms, sines of angles that are no notable angle,
// fractional powers): real_of evaluates an expression made only of numbers and
// functions as a double; any letter, call or derivative, any non-finite value
// and any magnitude of 10^12 or more gives no value. Odd roots of negative
// numbers stay real (real_power).
//
// Everything here is pure; searches and expansions charge the caller's budget.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/algebra/real_value.hpp"
#include "core/budget/budget.hpp"
#include "core/algebra/exact.hpp"
#include "core/algebra/form.hpp"
#include "core/json/json.hpp"
#include "core/workbench/math_result.hpp"
#include "core/notation/notation.hpp"
#include "core/numbers/rational.hpp"
#include "core/json/box.hpp"
#include "core/scalar/expr.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::algebra::lines {

// Values given to letters (symbol ids), in ascending id order.
using Values = std::map<std::string, Rational>;

// One relation of a line: left − right as a form, and the operator.
struct Part {
  polynomial::Form form;
  std::string operator_;  // "eq", "ne", "lt", "le", "gt" or "ge"
  friend bool operator==(const Part&, const Part&) = default;
};

// The solution set of a relation line. A conjunctive set holds where every
// part holds, otherwise where some part holds; so no parts is everywhere when
// conjunctive and nowhere otherwise.
struct Set {
  std::vector<Part> parts;
  bool conjunctive = true;

  // One part per relation, in order; "check_unavailable" for an expression or
  // a function definition.
  static core::Result<Set> of(const scalar::ScalarItem& item, Budget& budget);
  // Adds the exact roots in `letter` of every numerator, denominator and
  // condition to `cuts` (ascending, no repeats); false at the first polynomial
  // of degree above two, keeping what was added.
  static core::Result<bool> cuts(const Set& set, std::string_view letter, std::vector<exact::Exact>& cuts,
                                 Budget& budget);
  static core::Result<bool> holds(const Set& set, const exact::Exact& value, std::string_view letter,
                                  Budget& budget);
  // Whether every part is defined at `value`: no condition and no denominator
  // vanishes there.
  static core::Result<bool> defined(const std::vector<Part>& parts, const exact::Exact& value,
                                    std::string_view letter, Budget& budget);

  friend bool operator==(const Set&, const Set&) = default;
};

// One relation weighed at given values. A side is absent where it has no
// rational value there; then the relation does not hold.
struct Member {
  std::string operator_;
  std::optional<Rational> left;
  std::optional<Rational> right;
  bool holds = false;

  json::Value json_value() const;
  friend bool operator==(const Member&, const Member&) = default;
};

// A whole line weighed at given values.
struct Sides {
  std::vector<Member> relations;       // inequations and joined lines
  std::optional<std::string> joiner;   // a joined line's joiner
  std::optional<std::string> notation; // an expression whose value keeps a surd; an approximate value
  std::optional<Rational> left;        // a single relation
  std::optional<Rational> right;
  std::optional<Rational> value;       // left − right, or an expression's value
  bool defined = false;
  std::optional<bool> holds;

  // {"left", "right", "defined", "notation"?, and when holds is known "holds",
  // "relations", "joiner"?}; absent rationals as null.
  json::Value json_value() const;
  friend bool operator==(const Sides&, const Sides&) = default;
};

// The witness of a difference between two lines. `first` is true when the
// shown value satisfies the first line and not the second.
namespace shown {
// Exact values at which both lines are weighed.
struct At {
  std::vector<std::pair<std::string, Rational>> values;
  Sides first_sides;
  Sides second_sides;
  friend bool operator==(const At&, const At&) = default;
};
// A quadratic surd (or a rational read from a floating root) of one letter.
struct Surd {
  std::string letter;
  std::string notation;
  exact::Exact value;
  bool first = false;
  friend bool operator==(const Surd&, const Surd&) = default;
};
// A real root known only approximately, written with three decimals.
struct Near {
  std::string letter;
  std::string near;
  bool first = false;
  friend bool operator==(const Near&, const Near&) = default;
};
// A member of a periodic family, perhaps within an interval.
struct Periodic {
  std::string letter;
  std::string value;
  std::optional<std::string> interval;
  bool first = false;
  friend bool operator==(const Periodic&, const Periodic&) = default;
};
}  // namespace shown

struct Shown : std::variant<shown::At, shown::Surd, shown::Near, shown::Periodic> {
  using Base = std::variant<shown::At, shown::Surd, shown::Near, shown::Periodic>;
  using Base::Base;
  using At = shown::At;
  using Surd = shown::Surd;
  using Near = shown::Near;
  using Periodic = shown::Periodic;
};

// The outcome of comparing two lines.
namespace compared {
struct Same {
  friend bool operator==(const Same&, const Same&) = default;
};
struct Differs {
  json::Box<Shown> witness;
  friend bool operator==(const Differs&, const Differs&) = default;
};
// No verdict; `code` is static snake_case text ("needs_context",
// "check_unavailable", "relation_unavailable", "degree_unavailable",
// "root_unavailable", "computation_limit", "absolute_unavailable",
// "missing_definition", "undefined_expression").
struct Unavailable {
  std::string_view code;
  friend bool operator==(const Unavailable&, const Unavailable&) = default;
};
}  // namespace compared

struct Compared : std::variant<compared::Same, compared::Differs, compared::Unavailable> {
  using Base = std::variant<compared::Same, compared::Differs, compared::Unavailable>;
  using Base::Base;
  using Same = compared::Same;
  using Differs = compared::Differs;
  using Unavailable = compared::Unavailable;

  static Compared same() { return Same{}; }
  static Compared differs(Shown witness) { return Differs{json::Box<Shown>(std::move(witness))}; }
  static Compared unavailable(std::string_view code) { return Unavailable{code}; }
};

// Whether a form (any part of a set) keeps a square root in its numerator, its
// denominator or a condition.
bool keeps_surd(const polynomial::Form& form);
bool keeps_surd(const Set& set);

// The two lines' solution sets in their one letter, compared by exact
// sampling; a difference comes with an At or a Surd witness.
core::Result<Compared> sets(const scalar::ScalarItem& first, const scalar::ScalarItem& second, Budget& budget);

// A line weighed at given values of its letters.
core::Result<Sides> sides(const scalar::ScalarItem& item, const Values& values, Budget& budget);
core::Result<Sides> sides_at(const scalar::ScalarItem& item, const Values& values, Budget& budget);
core::Result<Member> member(std::string_view op, const scalar::Expr& left, const scalar::Expr& right,
                            const Values& values, Budget& budget);
// The rational value of an expression at the values; none where it has none
// or does not reduce to a number.
core::Result<std::optional<Rational>> worth(const scalar::Expr& expr, const Values& values, Budget& budget);
// The form of an expression at the values; none where it has no value.
core::Result<std::optional<polynomial::Form>> exact(const scalar::Expr& expr, const Values& values,
                                                    Budget& budget);
// Whether an ordering (negative, zero, positive) of left − right satisfies the
// operator; any text but the five others reads as "ge".
bool truth(int ordering, std::string_view op);
// Whether the line holds at the values: its relations hold, or an equation or
// expression is worth zero there.
core::Result<bool> holds_at(const scalar::ScalarItem& item, const Values& values, Budget& budget);

// The letters the two lines mention, in ascending order.
std::vector<std::string> letters(const scalar::ScalarItem& first, const scalar::ScalarItem& second);
bool same_letters(const scalar::ScalarItem& first, const scalar::ScalarItem& second);

// An exact value as LaTeX: a quadratic root in simplest radical form, such as
// -\frac{1}{2} + \frac{\sqrt{5}}{2}.
core::Result<std::string> notation(const exact::Exact& value);

// The sixteen values tried, in this order, wherever a comparison looks for a
// witness by substitution.
inline constexpr long kTrialValues[16] = {0, 1, -1, 2, -2, 5, -5, 3, -3, 4, -4, 6, -6, 7, -7, 10};

// ---- Comparing lines, answers and systems ----

// The kind of a line for comparison: 0 an expression, 1 one equation, 2 an
// inequation or a joined line with some relation other than "eq", 3 a
// function definition or a joined line of equations.
int line_kind(const scalar::ScalarItem& item);

// Two lines compared by the comparison that fits their kinds: bars first, then
// expressions with expressions, equations with equations and inequations with
// inequations; in one real letter, an equation (or equations joined by "or")
// with equations joined by "and" to inequations "≠" as two sets. The refusals "root_unavailable", "computation_limit",
// "missing_definition" and "undefined_expression" become Unavailable; every
// other failure ("canceled" among them) stays an error.
core::Result<Compared> compare_lines_in(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                        const std::optional<std::string>& target, Domain domain,
                                        const notation::Notation& row, Budget& budget);
// The same in the Portuguese notation.
core::Result<Compared> compare_lines(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                     const std::optional<std::string>& target, Domain domain, Budget& budget);
// A learner's answer against its line: an answer x = value to a linear
// inequation in one letter is weighed as a set, everything else as two lines.
core::Result<Compared> compare_answer_in(const scalar::ScalarItem& line, const scalar::ScalarItem& answer,
                                         const std::optional<std::string>& target, Domain domain,
                                         const notation::Notation& row, Budget& budget);
// Two periodic answers compared within an interval of angles; none when no
// interval comparison applies (the caller then compares the lines as they are).
namespace periodic {
struct Within;
}
std::optional<Compared> compare_in_interval(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                           const periodic::Within& within, const notation::Notation& row,
                                           Budget& budget);
// The integer letters of the periodic families a line names.
std::vector<std::string> family_letters(const scalar::ScalarItem& item);
// The four refusals that only mean "no verdict" turned into Unavailable.
core::Result<Compared> open_where_refused(core::Result<Compared> answer);

// The reading of a pair of linear equations in two letters.
namespace system {
struct NotLinear {
  friend bool operator==(const NotLinear&, const NotLinear&) = default;
};
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
struct Many {
  friend bool operator==(const Many&, const Many&) = default;
};
struct One {
  Values values;
  friend bool operator==(const One&, const One&) = default;
};
}  // namespace system

struct System : std::variant<system::NotLinear, system::Empty, system::Many, system::One> {
  using Base = std::variant<system::NotLinear, system::Empty, system::Many, system::One>;
  using Base::Base;
  using NotLinear = system::NotLinear;
  using Empty = system::Empty;
  using Many = system::Many;
  using One = system::One;
};

// Two equations joined by "and" in exactly two letters, each of degree at most
// one in both, solved exactly; every other shape is NotLinear.
core::Result<System> system_solution(const scalar::ScalarItem& item, Budget& budget);
// Whether the solvers here can solve the line (under a budget of its own).
bool solvable(const scalar::ScalarItem& item);

// ---- Floating-point fallbacks ----

// Whether the expression holds sen, cos or tg of an angle with a number of
// degrees, at any depth.
bool numeric_trig(const scalar::Expr& expr);

// "\approx " and the value with at most four decimals in the row's decimal
// mark (a comma written "{,}"): \approx 1{,}4142.
std::string approximately(const notation::Notation& row, double value);

// The trial assignments of values to letters: sixteen that shift the trial
// values along the letters, then for two or three letters every combination of
// 1, −1 and 2.
std::vector<Values> assignments(const std::vector<std::string>& letters);

// Two expression lines weighed in floating point at the trial assignments of
// their letters (opaque trigonometric letters left out).
core::Result<Compared> reals(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                             const scalar::Expr& first_expr, const scalar::Expr& second_expr,
                             const notation::Notation& row, Budget& budget);

// The floating root of an expression in one letter that behaves as a linear
// fraction (a·x + b)/(1 + c·x) or (a·x + b)/(x + c) on its samples.
std::optional<double> real_root(const scalar::Expr& expr, std::string_view letter, Budget& budget);

// ---- Solving equation lines ----

// The solutions of form = 0 in one letter: every admissible value, or the
// distinct exact roots at which no condition vanishes.
namespace solved {
struct Every {
  friend bool operator==(const Every&, const Every&) = default;
};
struct Roots {
  std::vector<exact::Exact> values;
  friend bool operator==(const Roots&, const Roots&) = default;
};
}  // namespace solved

struct Solutions : std::variant<solved::Every, solved::Roots> {
  using Base = std::variant<solved::Every, solved::Roots>;
  using Base::Base;
  using Every = solved::Every;
  using Roots = solved::Roots;
};

// Two equation lines compared by proportional numerators, exact roots up to
// degree two, counted real roots up to degree twelve, linear lines with surd
// coefficients, or floating roots for lines with real numbers.
core::Result<Compared> equations(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                 const std::optional<std::string>& target, Domain domain,
                                 const notation::Notation& row, Budget& budget);
// Two expression lines: equal forms, or a trial assignment where they differ.
core::Result<Compared> expressions(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                   const notation::Notation& row, Budget& budget);
// Two equations of degree up to twelve compared by Sturm counts of their
// square-free numerators and of their common factor.
core::Result<Compared> by_counts(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                 const polynomial::Form& first_form, const polynomial::Form& second_form,
                                 std::string_view letter, Domain domain, Budget& budget);
core::Result<Solutions> solutions(const polynomial::Form& form, std::string_view letter, Domain domain,
                                     Budget& budget);
// Whether q is a constant multiple of p, term by term.
core::Result<bool> proportional(const polynomial::Poly& p, const polynomial::Poly& q);
// Whether clearing the form's denominators would gain a root its conditions
// forbid: the numerator shares a factor with some condition.
core::Result<bool> loses_a_root(const polynomial::Form& form, std::string_view letter, Budget& budget);
// Both lines weighed at letter = value (no values for the empty letter).
core::Result<Shown> at(const scalar::ScalarItem& first, const scalar::ScalarItem& second, std::string_view letter,
                       const Rational& value, Budget& budget);

}  // namespace lumaro::algebra::lines
