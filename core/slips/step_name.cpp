/*
 * Names the step between two lines by comparing, on the one side that changed, how many addends
 * and bracketed sums it has before and after. The sides are flattened first and told apart by
 * their canonical forms, so a difference that the canonical form removes is no change. The tests
 * then run in a fixed order and the first match wins. The monomial helpers are consulted only when
 * the bracket count stays the same.
 */
#include "core/slips/step_name.hpp"

#include <vector>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"

namespace lumaro::slips {

namespace {

// The flattened sides of an expression or an equation; none for any other line.
std::optional<std::vector<Expr>> sides(const ScalarItem& item) {
  ScalarItem f = flat_item(item);
  if (auto* e = std::get_if<ScalarItem::Expression>(&f)) return std::vector<Expr>{flat(e->value)};
  if (auto* r = std::get_if<ScalarItem::Relation>(&f); r && r->operator_ == "eq")
    return std::vector<Expr>{flat(r->left), flat(r->right)};
  return std::nullopt;
}

// The addends that hold no sum and read as monomials in the letter.
std::vector<Monomial> monomial_terms(const Expr& side, std::string_view letter) {
  std::vector<Monomial> out;
  for (const Expr& t : terms(side)) {
    if (has_sum(t)) continue;
    if (std::optional<Monomial> m = monomial(t, letter)) out.push_back(std::move(*m));
  }
  return out;
}

// Collecting needs like terms to start from: 2x + 3x + 1 has degrees 1, 1 and 0 and passes, x + 1
// does not.
bool two_of_one_degree(const std::vector<Monomial>& ms) {
  for (std::size_t i = 0; i < ms.size(); ++i)
    for (std::size_t j = i + 1; j < ms.size(); ++j)
      if (ms[i].degree == ms[j].degree) return true;
  return false;
}

// Looks for a like pair in the new side that adds up to a term of the old one: from x² + 5x + 6 to
// x² + 2x + 3x + 6, the pair 2 and 3 gives 5, which the old side holds at degree 1.
bool split_from(const std::vector<Monomial>& before, const std::vector<Monomial>& after) {
  for (std::size_t i = 0; i < after.size(); ++i) {
    for (std::size_t j = i + 1; j < after.size(); ++j) {
      if (after[i].degree != after[j].degree) continue;
      core::Result<Rational> total = after[i].coefficient.add(after[j].coefficient);
      // A pair with no exact total is passed over, and later pairs still get their turn.
      if (!total) continue;
      for (const Monomial& m : before)
        if (m.degree == after[i].degree && m.coefficient == *total) return true;
    }
  }
  return false;
}

}  // namespace

std::string_view name(StepName step) {
  switch (step) {
    case StepName::factorised:
      return "factorised";
    case StepName::expanded:
      return "expanded";
    case StepName::collected:
      return "collected";
    case StepName::split:
      return "split";
  }
  return "";
}

json::Value json_value(StepName step) { return std::string(name(step)); }

std::optional<StepName> step_name(const ScalarItem& before, const ScalarItem& after, std::string_view letter) {
  std::optional<std::vector<Expr>> old_sides = sides(before);
  std::optional<std::vector<Expr>> new_sides = sides(after);
  // An expression has one side and an equation two, so a step from one kind to the other gets no
  // name.
  if (!old_sides || !new_sides || old_sides->size() != new_sides->size()) return std::nullopt;
  std::optional<std::size_t> changed;
  for (std::size_t i = 0; i < old_sides->size(); ++i) {
    // Sides are compared by position, so an equation whose two different sides trade places counts
    // as changed twice and gets no name.
    if (canon((*old_sides)[i]) == canon((*new_sides)[i])) continue;
    if (changed) return std::nullopt;
    changed = i;
  }
  if (!changed) return std::nullopt;
  const Expr& v = (*old_sides)[*changed];
  const Expr& w = (*new_sides)[*changed];
  if (!has(v, letter) && !has(w, letter)) return std::nullopt;
  const std::size_t f = terms(v).size();
  const std::size_t j = terms(w).size();
  const std::size_t h = bracketed(v);
  const std::size_t i = bracketed(w);
  if (j < f && i > h) return StepName::factorised;
  // Covers products that the counts above miss. It stands before the collected test, so a side
  // that became one product is never called collected.
  if (one_product(w) && !one_product(v)) return StepName::factorised;
  if (j > f && i < h) return StepName::expanded;
  if (j < f && i == h && two_of_one_degree(monomial_terms(v, letter))) return StepName::collected;
  if (j == f + 1 && i == h && split_from(monomial_terms(v, letter), monomial_terms(w, letter))) return StepName::split;
  return std::nullopt;
}

}  // namespace lumaro::slips
