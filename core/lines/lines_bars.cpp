/*
 * Splits the number line at rational points so that, inside each piece, every bar around the
 * letter can be read with a fixed sign. Control enters at compare, which sends two expressions to
 * expression_lines, where bar-free rewrites are compared as formulas, and two equations or two
 * inequations to relations, where truth is weighed at exact values. Both paths begin with bar_cuts
 * and depend on ascending lists without repeats, which insert builds and case_bounds and inside
 * read. A line that cannot be cut exactly ends as Unavailable, while errors travel up through
 * Result, and one Budget is passed by reference through all the steps.
 */
#include "core/lines/lines_bars.hpp"

#include <set>

#include "core/algebra/exact.hpp"
#include "core/algebra/form.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::lines::bars {
namespace {

using exact::Exact;
using polynomial::Form;
using polynomial::Poly;
using scalar::Expr;
using scalar::ScalarItem;

// Tested once both lines are gathered, so it limits relations to sampling at most 33 cases; it
// does not shorten the gathering itself.
constexpr std::size_t kMaxPoints = 32;

MathError not_weighed() {
  return error("absolute_unavailable", "A line with bars is weighed when it holds sums, products, quotients and powers.");
}

// Separates bars that make cases from bars around constants such as |-3|, whose sign does not
// depend on the letter.
bool mentions_letter(const Expr& e) {
  std::set<std::string> names;
  e.symbols(names);
  return !names.empty();
}

int sign_of(const Rational& r) {
  const int s = r.sign();
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

// An absent bound stays absent, which is how an open end of the line reaches Exact::between.
std::optional<Exact> as_exact(const std::optional<Rational>& r) {
  if (!r) return std::nullopt;
  return Exact::of(*r);
}

core::Result<Shown> witness_at(const ScalarItem& first, const ScalarItem& second, std::string_view letter,
                               const Rational& value, Budget& budget) {
  return at(first, second, letter, value, budget);
}

// The bounds of case k of n cuts: below the first, between two, above the last.
std::pair<std::optional<Rational>, std::optional<Rational>> case_bounds(const std::vector<Rational>& cuts,
                                                                        std::size_t k) {
  // With cuts {-1, 2}, k = 0 gives (none, -1), k = 1 gives (-1, 2) and k = 2 gives (2, none).
  // Without cuts, k = 0 is the whole line. k must not exceed cuts.size().
  std::optional<Rational> lower;
  std::optional<Rational> upper;
  if (k > 0) lower = cuts[k - 1];
  if (k < cuts.size()) upper = cuts[k];
  return {lower, upper};
}

// Adds to `working` the cut points of the line unbarred in each case of its
// bar cuts that fall strictly inside that case. False when some case's line
// cannot be cut exactly at rationals.
core::Result<bool> gather(const ScalarItem& item, std::string_view letter, std::vector<Rational>& shared,
                          Budget& budget) {
  const std::optional<std::vector<Rational>> cuts = LUMARO_TRY(bar_cuts(item, letter, budget));
  if (!cuts) return false;
  // New points go into a copy because the loop below takes its case bounds from `cuts`, which must
  // not shift while points are added.
  std::vector<Rational> working = *cuts;
  for (std::size_t k = 0; k <= cuts->size(); ++k) {
    const auto [lower, upper] = case_bounds(*cuts, k);
    const Rational sample = LUMARO_TRY(inside(lower, upper, budget));
    const ScalarItem plain = LUMARO_TRY(unbarred(item, letter, sample, budget));
    const Set set = LUMARO_TRY(Set::of(plain, budget));
    std::vector<Exact> points;
    if (!LUMARO_TRY(Set::cuts(set, letter, points, budget))) return false;
    for (const Exact& point : points) {
      // The lists hold only rationals, so x·|x| = 2, whose cut above 0 is the square root of 2,
      // ends here. This comes before the bounds test, so such a point ends the gathering even when
      // it lies outside the case.
      const auto* r = std::get_if<Rational>(&point.value);
      if (r == nullptr) return false;
      // The unbarred line stands for the barred one only inside its case. For |x| = 2x + 3 the cut
      // is 0: below it, -x = 2x + 3 gives -1, which is kept; above it, x = 2x + 3 gives -3, which
      // is dropped. A point equal to a bound is already in `working`.
      if ((lower && *r <= *lower) || (upper && *r >= *upper)) continue;
      LUMARO_CHECK(insert(working, *r));
    }
  }
  // The shared list is touched only after every case has been cut, so a false answer leaves it as
  // it was.
  for (const Rational& r : working) LUMARO_CHECK(insert(shared, r));
  return true;
}

// The points of both lines go into one list, so that neither line changes truth inside a case and
// one sample speaks for all of it. Gathering comes first, so a line that cannot be cut is
// Unavailable even where a trial value would tell the two apart.
core::Result<Compared> relations(const ScalarItem& first, const ScalarItem& second, const std::string& letter,
                                 Budget& budget) {
  std::vector<Rational> shared;
  if (!LUMARO_TRY(gather(first, letter, shared, budget))) return Compared::unavailable("absolute_unavailable");
  if (!LUMARO_TRY(gather(second, letter, shared, budget))) return Compared::unavailable("absolute_unavailable");
  if (shared.size() > kMaxPoints) return Compared::unavailable("computation_limit");

  auto differ = [&](const Rational& v) -> core::Result<bool> {
    return LUMARO_TRY(holds_at(first, letter, v, budget)) != LUMARO_TRY(holds_at(second, letter, v, budget));
  };
  // Trial values come before the samples, so the witness is one of them whenever one separates the
  // lines.
  for (long trial : kTrialValues) {
    const Rational v = rational(trial);
    if (LUMARO_TRY(differ(v))) return Compared::differs(LUMARO_TRY(witness_at(first, second, letter, v, budget)));
  }
  // For points {-2, 1, 4} this weighs a sample in each of four cases and then the upper bound of
  // the first three, so each point is weighed once. The points need their own test because a
  // strict and a non-strict inequality can differ there alone.
  for (std::size_t k = 0; k <= shared.size(); ++k) {
    const auto [lower, upper] = case_bounds(shared, k);
    const Rational sample = LUMARO_TRY(inside(lower, upper, budget));
    if (LUMARO_TRY(differ(sample)))
      return Compared::differs(LUMARO_TRY(witness_at(first, second, letter, sample, budget)));
    if (upper && LUMARO_TRY(differ(*upper)))
      return Compared::differs(LUMARO_TRY(witness_at(first, second, letter, *upper, budget)));
  }
  return Compared::same();
}

// Only the bars' zeros are needed as cuts here, since `expressions` compares the unbarred lines as
// formulas and not through their truth. At a cut the bar's content is zero and equals its
// negation, so the loop visits only the open cases.
core::Result<Compared> expression_lines(const ScalarItem& first, const ScalarItem& second,
                                        const std::string& letter, const notation::Notation& row,
                                        Budget& budget) {
  const std::optional<std::vector<Rational>> a = LUMARO_TRY(bar_cuts(first, letter, budget));
  if (!a) return Compared::unavailable("absolute_unavailable");
  const std::optional<std::vector<Rational>> b = LUMARO_TRY(bar_cuts(second, letter, budget));
  if (!b) return Compared::unavailable("absolute_unavailable");
  // Cuts of both lines are merged so that one sample fixes the signs of the bars in both.
  std::vector<Rational> cuts = *a;
  for (const Rational& r : *b) LUMARO_CHECK(insert(cuts, r));

  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const auto [lower, upper] = case_bounds(cuts, k);
    const Rational sample = LUMARO_TRY(inside(lower, upper, budget));
    const ScalarItem plain_first = LUMARO_TRY(unbarred(first, letter, sample, budget));
    const ScalarItem plain_second = LUMARO_TRY(unbarred(second, letter, sample, budget));
    const Compared verdict = LUMARO_TRY(expressions(plain_first, plain_second, row, budget));
    if (std::holds_alternative<Compared::Same>(verdict)) continue;
    // The witness is taken again from the barred lines at this case's sample, because the unbarred
    // pair stands for them only inside the case. For |x| beside x, the case below 0 compares -x
    // with x and ends here.
    if (std::holds_alternative<Compared::Differs>(verdict))
      return Compared::differs(LUMARO_TRY(witness_at(first, second, letter, sample, budget)));
    return verdict;
  }
  return Compared::same();
}

}  // namespace

// The search stops at the outermost bar: if its content has no letter, no bar nested in it can
// have one either.
bool barred_expr(const Expr& expr) {
  if (const auto* bar = std::get_if<Expr::Absolute>(&expr)) return mentions_letter(*bar->value);
  for (const Expr& child : children(expr))
    if (barred_expr(child)) return true;
  return false;
}

// On false, `into` may already hold contents found earlier, so a caller must discard it. A bar
// around a constant adds nothing and is no obstacle.
bool contents(const Expr& expr, std::vector<Expr>& into) {
  if (const auto* bar = std::get_if<Expr::Absolute>(&expr)) {
    if (barred_expr(*bar->value)) return false;
    if (mentions_letter(*bar->value)) into.push_back(*bar->value);
    return true;
  }
  for (const Expr& child : children(expr))
    if (!contents(child, into)) return false;
  return true;
}

core::Result<std::optional<std::vector<Rational>>> bar_cuts(const ScalarItem& item, std::string_view letter,
                                                             Budget& budget) {
  using Answer = std::optional<std::vector<Rational>>;
  std::vector<Expr> inner;
  for (const Expr& e : item.expressions())
    if (!contents(e, inner)) return Answer();
  std::vector<Rational> cuts;
  for (const Expr& content : inner) {
    const Form form = LUMARO_TRY(Form::from_expr(content, budget));
    // A condition or a letter in the denominator would let the content change sign at a point that
    // is not a zero of the numerator.
    if (!form.conditions.empty() || Poly::degree(form.denominator, letter) != 0 ||
        Poly::degree(form.numerator, letter) > 2)
      return Answer();
    const auto roots = LUMARO_TRY(Exact::roots(form.numerator, letter, false, budget));
    // Multiplicity is ignored: a double zero, as in |(x - 1)²|, changes no sign, and cutting there
    // merely adds a case.
    for (const auto& [root, multiplicity] : roots) {
      const auto* r = std::get_if<Rational>(&root.value);
      if (r == nullptr) return Answer();
      LUMARO_CHECK(insert(cuts, *r));
    }
  }
  // A line without bars around the letter gives an empty list, not an absent one, and is then
  // treated as a single case.
  return Answer(std::move(cuts));
}

// Putting 1 into {-2, 4} passes -2, since 1 - (-2) is positive, and stops before 4, since 1 - 4 is
// negative. The loop must be left right after the insertion, which invalidates its iterator.
core::Result<void> insert(std::vector<Rational>& cuts, const Rational& value) {
  for (auto it = cuts.begin(); it != cuts.end(); ++it) {
    const int s = sign_of(LUMARO_TRY(value.sub(*it)));
    if (s == 0) return {};
    if (s < 0) {
      cuts.insert(it, value);
      return {};
    }
  }
  cuts.push_back(value);
  return {};
}

// Bounds taken from neighbouring cuts are always distinct, because insert drops repeats, so there
// is room between them.
core::Result<Rational> inside(const std::optional<Rational>& lower, const std::optional<Rational>& upper,
                              Budget& budget) {
  return Exact::between(as_exact(lower), as_exact(upper), budget);
}

// Three outcomes must be kept apart: a number, no value at this point (a zero denominator, say),
// and an error for another letter or a kind of node that is not weighed. A missing value in any
// part passes up to the whole.
core::Result<std::optional<Rational>> evaluate(const Expr& expr, std::string_view letter, const Rational& value,
                                               Budget& budget) {
  using Value = std::optional<Rational>;
  LUMARO_CHECK(budget.charge(1));
  if (const auto* r = std::get_if<Expr::Rational>(&expr)) return Value(r->value);
  if (const auto* s = std::get_if<Expr::Symbol>(&expr)) {
    if (s->id == letter) return Value(value);
    return std::unexpected(not_weighed());
  }
  if (const auto* n = std::get_if<Expr::Negate>(&expr)) {
    const Value v = LUMARO_TRY(evaluate(*n->value, letter, value, budget));
    if (!v) return v;
    return Value(v->neg());
  }
  if (const auto* a = std::get_if<Expr::Add>(&expr)) {
    Rational sum;
    for (const Expr& term : a->terms) {
      const Value v = LUMARO_TRY(evaluate(term, letter, value, budget));
      if (!v) return v;
      sum = LUMARO_TRY(sum.add(*v));
    }
    return Value(std::move(sum));
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&expr)) {
    Rational product = Rational::one();
    for (const Expr& factor : m->factors) {
      const Value v = LUMARO_TRY(evaluate(factor, letter, value, budget));
      // A zero factor does not hide a missing value: 0·(1/x) has none at x = 0.
      if (!v) return v;
      product = LUMARO_TRY(product.mul(*v));
    }
    return Value(std::move(product));
  }
  if (const auto* d = std::get_if<Expr::Divide>(&expr)) {
    const Value n = LUMARO_TRY(evaluate(*d->numerator, letter, value, budget));
    if (!n) return n;
    const Value q = LUMARO_TRY(evaluate(*d->denominator, letter, value, budget));
    if (!q || sign_of(*q) == 0) return Value();
    return Value(LUMARO_TRY(n->div(*q)));
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&expr)) {
    const Value base = LUMARO_TRY(evaluate(*p->base, letter, value, budget));
    if (!base) return base;
    // Zero to the power zero or to a negative power counts as having no value, so x⁰ has none at 0
    // but is 1 at 5, where the loop below does not run.
    if (sign_of(*base) == 0 && p->exponent <= 0) return Value();
    Rational out = Rational::one();
    // The exponent is widened before its sign is turned, since the lowest value of a narrower
    // signed type has no positive counterpart in that type.
    const std::int64_t times = p->exponent < 0 ? -static_cast<std::int64_t>(p->exponent) : p->exponent;
    for (std::int64_t k = 0; k < times; ++k) {
      // Each multiplication is charged, so a huge exponent runs into the budget. For 2 to the
      // power -3 the loop builds 8, and the division after it gives 1/8.
      LUMARO_CHECK(budget.charge(1));
      out = LUMARO_TRY(out.mul(*base));
    }
    if (p->exponent < 0) out = LUMARO_TRY(Rational::one().div(out));
    return Value(std::move(out));
  }
  if (const auto* bar = std::get_if<Expr::Absolute>(&expr)) {
    const Value v = LUMARO_TRY(evaluate(*bar->value, letter, value, budget));
    if (!v) return v;
    return Value(v->abs());
  }
  return std::unexpected(not_weighed());
}

core::Result<bool> holds_at(const ScalarItem& item, std::string_view letter, const Rational& value, Budget& budget) {
  auto relation = [&](std::string_view op, const Expr& left, const Expr& right) -> core::Result<bool> {
    const std::optional<Rational> l = LUMARO_TRY(evaluate(left, letter, value, budget));
    const std::optional<Rational> r = LUMARO_TRY(evaluate(right, letter, value, budget));
    // A side without a value makes any relation false, "≠" included, so two lines undefined at the
    // same point agree there.
    if (!l || !r) return false;
    return truth(sign_of(LUMARO_TRY(l->sub(*r))), op);
  };
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) return relation(r->operator_, r->left, r->right);
  if (const auto* j = std::get_if<ScalarItem::Joined>(&item)) {
    // Any joiner other than "and" is read as "or". Either way the first deciding relation ends the
    // loop, and later ones are not evaluated.
    const bool conjunctive = j->joiner == "and";
    for (const scalar::Related& r : j->relations) {
      const bool h = LUMARO_TRY(relation(r.operator_, r.left, r.right));
      if (conjunctive && !h) return false;
      if (!conjunctive && h) return true;
    }
    return conjunctive;
  }
  return std::unexpected(error("check_unavailable", "Only relations hold or do not."));
}

core::Result<ScalarItem> unbarred(const ScalarItem& item, std::string_view letter, const Rational& sample,
                                  Budget& budget) {
  // The rewriting callback can only return an expression, so the first failure is kept here and
  // reported after the mapping, when the partly rewritten line is discarded.
  std::optional<MathError> failure;
  auto rewrite = [&](const Expr& node) -> std::optional<Expr> {
    const auto* bar = std::get_if<Expr::Absolute>(&node);
    if (bar == nullptr || !mentions_letter(*bar->value)) return std::nullopt;
    auto v = evaluate(*bar->value, letter, sample, budget);
    if (!v || !*v) {
      if (!failure) failure = v ? error("absolute_unavailable", "A bar holds a value that has none here.") : v.error();
      return *bar->value;
    }
    // For |x - 2|, sample 0 gives -2 and so the negation of x - 2, while sample 5 gives 3 and so x
    // - 2 itself. The sample must lie strictly inside a case for this choice to hold throughout
    // it.
    if ((*v)->is_negative()) return Expr::Negate{*bar->value};
    return *bar->value;
  };
  auto map = [&](const Expr& e) { return map_expr(e, rewrite); };
  ScalarItem out = std::visit(
      [&](const auto& node) -> ScalarItem {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, ScalarItem::Expression>) {
          return ScalarItem::Expression{map(node.value)};
        } else if constexpr (std::is_same_v<T, ScalarItem::Relation>) {
          Expr left = map(node.left);
          return ScalarItem::Relation{node.operator_, std::move(left), map(node.right)};
        } else if constexpr (std::is_same_v<T, ScalarItem::Joined>) {
          ScalarItem::Joined joined{node.joiner, {}};
          for (const scalar::Related& r : node.relations) {
            Expr left = map(r.left);
            joined.relations.push_back(scalar::Related{r.operator_, std::move(left), map(r.right)});
          }
          return joined;
        } else {
          return node;
        }
      },
      static_cast<const ScalarItem::Base&>(item));
  if (failure) return std::unexpected(std::move(*failure));
  return out;
}

core::Result<Compared> compare(const ScalarItem& first, const ScalarItem& second, const notation::Notation& row,
                               Budget& budget) {
  const std::vector<std::string> names = letters(first, second);
  // A comparison needs exactly one letter, present in both lines; otherwise neither the cuts nor
  // the samples would have a single variable to refer to.
  if (names.size() > 1 || !same_letters(first, second)) return Compared::unavailable("needs_context");
  if (names.empty()) return Compared::unavailable("check_unavailable");
  const std::string& letter = names.front();

  const int a = line_kind(first);
  const int b = line_kind(second);
  if (a == 0 && b == 0) return expression_lines(first, second, letter, row, budget);
  // Kinds must match: 1 is a single equation, 2 a relation or joined line with something other
  // than an equation in it. Equations joined together are kind 3 and fall to the last return.
  if ((a == 1 && b == 1) || (a == 2 && b == 2)) return relations(first, second, letter, budget);
  if ((a == 1 && b == 2) || (a == 2 && b == 1)) return Compared::unavailable("relation_unavailable");
  return Compared::unavailable("check_unavailable");
}

}  // namespace lumaro::algebra::lines::bars
