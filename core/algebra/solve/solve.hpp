// Exact equation solving in one target, identities and inequalities.
//
// An equation left = right enters as the polynomial form of left − right;
// solving finds the roots of its numerator up to degree two (exactly: rationals
// or quadratic surds) and drops every root at which a definedness condition
// vanishes. An inequality (or an equation under side conditions) is solved by
// an exact sign decomposition: every point where a numerator, denominator or
// condition can change sign is found, one rational inside each gap and each
// point itself is tested, and the passing pieces are merged into a union of
// intervals.
//
// Nothing here charges the budget itself: root finding, comparison and form
// arithmetic do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/algebra/exact.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/meaning.hpp"
#include "core/json/json.hpp"

namespace lumaro::algebra::solve {

// Whether a sign (-1, 0, +1) satisfies the relation operator "eq", "ne", "lt",
// "le", "gt" or "ge"; any other text is refused with "relation_required".
core::Result<bool> truth(std::string_view op, int sign);

// The JSON condition object of p compared with zero under `op`.
json::Value guard(const polynomial::Poly& p, std::string_view op);

// The solution set of form = 0 in `target`.
struct Solutions {
  std::string set;  // "finite", "empty" or "domain"
  std::vector<std::pair<exact::Exact, std::uint32_t>> values;
};
core::Result<Solutions> solutions(const polynomial::Form& form, std::string_view target, bool complex,
                                  Budget& budget);

// The solutions record of form = 0 in `target`: the set, each value with its
// multiplicity and LaTeX, and the form's conditions.
core::Result<json::Value> solve(const polynomial::Form& form, std::string_view target, bool complex,
                                Budget& budget);

// The difference left − right, whose numerator is zero exactly when the two
// sides agree wherever both are defined.
core::Result<polynomial::Form> identity_difference(const polynomial::Form& left, const polynomial::Form& right,
                                                   Budget& budget);

// The identity record: whether the two sides agree wherever both are defined.
core::Result<json::Value> identity(const polynomial::Form& left, const polynomial::Form& right, Budget& budget);

// The cases record of adding the term to both sides ("add_both_sides"),
// dividing both by it ("divide_both_sides") or multiplying both by it (any
// other name): one case per sign the term can take, the zero case keeping the
// relation as it was and a negative term reversing an order.
core::Result<json::Value> transform(const Meaning& relation, std::string_view operation, const scalar::Expr& term,
                                    Budget& budget);

// A relation form op 0, conjoined with the main one.
struct Assumption {
  polynomial::Form form;
  std::string op;
};

inline constexpr std::size_t kMaxCriticalPoints = 16;

// The real values of `target` where form op 0 and every assumption hold, as
// ascending disjoint intervals.
core::Result<std::vector<exact::Interval>> intervals(const polynomial::Form& form, std::string_view op,
                                                     std::string_view target,
                                                     const std::vector<Assumption>& assumptions, Budget& budget);

// The intervals record of form op 0 under the assumptions: the answer
// intervals, their LaTeX and the main form's conditions.
core::Result<json::Value> inequality(const polynomial::Form& form, std::string_view op, std::string_view target,
                                     const std::vector<Assumption>& assumptions, Budget& budget);

// The intervals' LaTeX joined by " \cup ", or "\varnothing".
std::string intervals_latex(const std::vector<exact::Interval>& intervals);

}  // namespace lumaro::algebra::solve
