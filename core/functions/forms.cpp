// Recognition of the function shapes the analysis knows in closed form.
//
// Each recogniser walks the expression's structure and evaluates every
// coefficient at once. A failure anywhere (an evaluation refused, a spent
// budget, an undecided sign) is swallowed into "no answer": recognition is a
// question the caller may ask of anything, and a refusal here only means the
// caller must fall back to its own general path.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/functions/compare.hpp"
#include "core/functions/evaluate.hpp"
#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {
namespace forms {

using expression::Order;

// The value of an evaluation, or nothing when it fails.
std::optional<Expr> value(Expr e, algebra::Budget& budget) {
  core::Result<Expr> got = ev(std::move(e), budget);
  if (!got) return std::nullopt;
  return std::move(*got);
}

bool is_input(const Expr& e, std::string_view input) {
  const auto* s = std::get_if<Expr::Symbol>(&e);
  return s != nullptr && s->id == input;
}

// A constant operand of a sum or product and the other operand.
struct Split {
  // The evaluated constant, ready to be copied into new nodes.
  Expr c;
  // Points into the expression given to constant_operand, so a Split must not outlive that tree.
  const Expr* other;
};

// The operand u is tried first, so when both are constant, c comes from u and v is left as the
// other. When neither is constant, as in x * x, there is no split.
std::optional<Split> constant_operand(const Expr& u, const Expr& v, std::string_view input, algebra::Budget& budget) {
  if (auto c = constant(u, input, budget)) return Split{std::move(*c), &v};
  if (auto c = constant(v, input, budget)) return Split{std::move(*c), &u};
  return std::nullopt;
}

// Three coefficients, each put through `f` and evaluated, the first failure
// giving nothing.
template <typename F>
std::optional<Quadratic> each(const Quadratic& q, F f, algebra::Budget& budget) {
  // Each coefficient is copied before it goes to f, so q stays intact when a later one fails.
  auto c0 = value(f(Expr(q.c0)), budget);
  if (!c0) return std::nullopt;
  auto c1 = value(f(Expr(q.c1)), budget);
  if (!c1) return std::nullopt;
  auto c2 = value(f(Expr(q.c2)), budget);
  if (!c2) return std::nullopt;
  return Quadratic{std::move(*c0), std::move(*c1), std::move(*c2)};
}

// Collects each c_i * c_j under the power i + j. For (x + 1)(x + 2) the coefficients are 1, 1, 0
// and 2, 1, 0, which gives c0 = 1*2 = 2, c1 = 1*1 + 1*2 = 3 and c2 = 1*1 = 1.
std::optional<Quadratic> product(const Quadratic& p, const Quadratic& q, algebra::Budget& budget) {
  Expr r[3] = {Expr::zero(), Expr::zero(), Expr::zero()};
  const Expr* ps[3] = {&p.c0, &p.c1, &p.c2};
  const Expr* qs[3] = {&q.c0, &q.c1, &q.c2};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      auto t = value(Expr::times(Expr(*ps[i]), Expr(*qs[j])), budget);
      if (!t) return std::nullopt;
      if (i + j > 2) {
        // Powers three and four have no slot in a Quadratic, so such a term must evaluate to an
        // exact zero. The product of x and x^2 stops here at i = 1, j = 2.
        if (!is_rational_zero(*t)) return std::nullopt;
        continue;
      }
      // The slot is moved from and then refilled. If the sum fails the function returns, so an
      // emptied slot is never read.
      auto sum = value(Expr::plus(std::move(r[i + j]), std::move(*t)), budget);
      if (!sum) return std::nullopt;
      r[i + j] = std::move(*sum);
    }
  }
  return Quadratic{std::move(r[0]), std::move(r[1]), std::move(r[2])};
}

// outer * g(inner_scale x + inner_shift) with outer the evaluated rational one.
std::optional<Form> inner(std::string family, const Expr& argument, std::optional<Expr> base, std::string_view input,
                          algebra::Budget& budget) {
  // The argument of g must itself be a line in the input: exp(2x + 3) gives inner scale 2 and
  // inner shift 3, while exp(x^2) gives nothing.
  auto line = linear(argument, input, budget);
  if (!line) return std::nullopt;
  auto one = value(Expr::one(), budget);
  if (!one) return std::nullopt;
  return Form{std::move(family), std::move(*one), std::move(line->slope), std::move(line->intercept), Expr::zero(),
              std::move(base)};
}

// The form with its outer scale and shift each put through `f`.
template <typename F>
std::optional<Form> outer(std::optional<Form> form, F f, algebra::Budget& budget) {
  // Taking an optional lets classify pass its recursive result straight in. One f for both parts
  // is right only if f distributes over the sum, as negation, scaling and division do: -(A g + D)
  // = (-A) g + (-D).
  if (!form) return std::nullopt;
  auto scale = value(f(std::move(form->outer_scale)), budget);
  if (!scale) return std::nullopt;
  auto shift = value(f(std::move(form->outer_shift)), budget);
  if (!shift) return std::nullopt;
  form->outer_scale = std::move(*scale);
  form->outer_shift = std::move(*shift);
  return form;
}

}  // namespace forms

// Tests the node's shape, not its value: a sum node that would come to zero, or an approximate
// zero, does not count. Coefficients should therefore be evaluated before they are tested.
bool is_rational_zero(const Expr& e) {
  const auto* r = std::get_if<Expr::Rational>(&e);
  return r != nullptr && r->value.is_zero();
}

// Evaluates with empty bindings, so parameter values have to be substituted beforehand, as inverse
// does before it calls classify.
core::Result<Expr> ev(Expr expression, algebra::Budget& budget) {
  return expression::evaluate(expression, expression::Bindings{}, budget);
}

std::optional<Expr> constant(const Expr& expression, std::string_view input, algebra::Budget& budget) {
  // Looks only at which symbols occur, so x + (-x) is not constant here, although linear still
  // reduces it to slope 0 and intercept 0.
  if (expression.symbols().contains(std::string(input))) return std::nullopt;
  return forms::value(Expr(expression), budget);
}

// Builds slope and intercept from the leaves upwards, evaluating at each step. For 3 * (x + 2) the
// sum gives slope 1 and intercept 2, and the factor turns them into 3 and 6.
std::optional<Line> linear(const Expr& e, std::string_view input, algebra::Budget& budget) {
  using forms::value;
  // A subtree without the input becomes a pure intercept whatever functions it contains, so x +
  // log(2) can still be a line.
  if (auto c = constant(e, input, budget)) return Line{Expr::zero(), std::move(*c)};
  // Scales a line by mapping slope and intercept alike, which suits negation and a constant factor
  // or divisor but not an added constant.
  const auto both = [&](auto f, const Line& l) -> std::optional<Line> {
    auto a = value(f(Expr(l.slope)), budget);
    if (!a) return std::nullopt;
    auto b = value(f(Expr(l.intercept)), budget);
    if (!b) return std::nullopt;
    return Line{std::move(*a), std::move(*b)};
  };
  if (forms::is_input(e, input)) return Line{Expr::one(), Expr::zero()};
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto l = linear(*n->value, input, budget);
    if (!l) return std::nullopt;
    return both([](Expr x) { return Expr::negative(std::move(x)); }, *l);
  }
  if (const auto* s = std::get_if<Expr::Add>(&e)) {
    auto l = linear(*s->left, input, budget);
    if (!l) return std::nullopt;
    auto r = linear(*s->right, input, budget);
    if (!r) return std::nullopt;
    auto a = value(Expr::plus(std::move(l->slope), std::move(r->slope)), budget);
    if (!a) return std::nullopt;
    auto b = value(Expr::plus(std::move(l->intercept), std::move(r->intercept)), budget);
    if (!b) return std::nullopt;
    return Line{std::move(*a), std::move(*b)};
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    // One factor must be free of the input. With the input in both, as in x * x, this gives
    // nothing and classify goes on to try quadratic.
    auto split = forms::constant_operand(*m->left, *m->right, input, budget);
    if (!split) return std::nullopt;
    auto l = linear(*split->other, input, budget);
    if (!l) return std::nullopt;
    return both([&](Expr x) { return Expr::times(Expr(split->c), std::move(x)); }, *l);
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    // The input may stand only in the numerator: x / 4 is a line, 4 / x is not.
    auto c = constant(*d->right, input, budget);
    if (!c) return std::nullopt;
    auto l = linear(*d->left, input, budget);
    if (!l) return std::nullopt;
    return both([&](Expr x) { return Expr::over(std::move(x), Expr(*c)); }, *l);
  }
  return std::nullopt;
}

// Constants and lines pass too, with c2 = 0, so a caller that needs a true square must test c2, as
// classify does.
std::optional<Quadratic> quadratic(const Expr& e, std::string_view input, algebra::Budget& budget) {
  // Charged on each call, so the depth and branching of the recursion count against the budget
  // even where nothing is evaluated.
  if (!budget.charge(1)) return std::nullopt;
  if (auto c = constant(e, input, budget)) return Quadratic{std::move(*c), Expr::zero(), Expr::zero()};
  if (forms::is_input(e, input)) return Quadratic{Expr::zero(), Expr::one(), Expr::zero()};
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto p = quadratic(*n->value, input, budget);
    if (!p) return std::nullopt;
    return forms::each(*p, [](Expr x) { return Expr::negative(std::move(x)); }, budget);
  }
  if (const auto* s = std::get_if<Expr::Add>(&e)) {
    auto p = quadratic(*s->left, input, budget);
    if (!p) return std::nullopt;
    auto q = quadratic(*s->right, input, budget);
    if (!q) return std::nullopt;
    auto c0 = forms::value(Expr::plus(std::move(p->c0), std::move(q->c0)), budget);
    if (!c0) return std::nullopt;
    auto c1 = forms::value(Expr::plus(std::move(p->c1), std::move(q->c1)), budget);
    if (!c1) return std::nullopt;
    auto c2 = forms::value(Expr::plus(std::move(p->c2), std::move(q->c2)), budget);
    if (!c2) return std::nullopt;
    return Quadratic{std::move(*c0), std::move(*c1), std::move(*c2)};
  }
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    auto c = constant(*d->right, input, budget);
    if (!c) return std::nullopt;
    auto p = quadratic(*d->left, input, budget);
    if (!p) return std::nullopt;
    return forms::each(*p, [&](Expr x) { return Expr::over(std::move(x), Expr(*c)); }, budget);
  }
  if (const auto* w = std::get_if<Expr::IntegerPower>(&e)) {
    if (w->exponent != 2) return std::nullopt;
    // The square is expanded as a product, so the base is walked twice and product decides whether
    // the degree still fits: (x + 1)^2 passes, (x^2)^2 does not.
    return quadratic(Expr::times(Expr(*w->base), Expr(*w->base)), input, budget);
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    auto p = quadratic(*m->left, input, budget);
    if (!p) return std::nullopt;
    auto q = quadratic(*m->right, input, budget);
    if (!q) return std::nullopt;
    return forms::product(*p, *q, budget);
  }
  return std::nullopt;
}

// Rewrites e as one numerator over one denominator without evaluating or cancelling either. Since
// x * x^2 is accepted factor by factor, both may have a degree above two.
std::optional<RationalParts> rational_parts(const Expr& e, std::string_view input, algebra::Budget& budget) {
  if (!budget.charge(1)) return std::nullopt;
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto p = rational_parts(*n->value, input, budget);
    if (!p) return std::nullopt;
    return RationalParts{Expr::negative(std::move(p->numerator)), std::move(p->denominator)};
  }
  const Expr* u = nullptr;
  const Expr* v = nullptr;
  if (const auto* s = std::get_if<Expr::Add>(&e)) u = &*s->left, v = &*s->right;
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) u = &*m->left, v = &*m->right;
  if (const auto* d = std::get_if<Expr::Divide>(&e)) u = &*d->left, v = &*d->right;
  if (u == nullptr) {
    // Used only as a test that the leaf is a polynomial of degree at most two or a constant; the
    // coefficients are dropped and the leaf is kept as written. A leaf such as sin(x) fails here.
    if (!quadratic(e, input, budget)) return std::nullopt;
    return RationalParts{Expr(e), Expr::one()};
  }
  auto left = rational_parts(*u, input, budget);
  if (!left) return std::nullopt;
  auto right = rational_parts(*v, input, budget);
  if (!right) return std::nullopt;
  Expr& p = left->numerator;
  Expr& q = left->denominator;
  Expr& r = right->numerator;
  Expr& s = right->denominator;
  // Uses p/q + r/s = (p s + r q)/(q s). Braced initialisers are evaluated left to right, so q and
  // s are copied into the numerator before the denominator moves them away.
  if (std::holds_alternative<Expr::Add>(e))
    return RationalParts{Expr::plus(Expr::times(Expr(p), Expr(s)), Expr::times(Expr(r), Expr(q))),
                         Expr::times(std::move(q), std::move(s))};
  if (std::holds_alternative<Expr::Multiply>(e))
    return RationalParts{Expr::times(std::move(p), std::move(r)), Expr::times(std::move(q), std::move(s))};
  // Division multiplies by the reciprocal, so the divisor's denominator moves into the numerator:
  // 1 / (1 / x) becomes x over 1. The parts give the value, not where e is defined.
  return RationalParts{Expr::times(std::move(p), std::move(s)), Expr::times(std::move(q), std::move(r))};
}

// Peels constants off from the outside until a known g with a linear argument is left, then
// rebuilds the outer scale and shift on the way back. 3 * exp(2x + 1) + 5 ends as A = 3, B = 2, C
// = 1, D = 5.
std::optional<Form> classify(const Expr& expression, std::string_view input, algebra::Budget& budget) {
  using forms::value;
  // Restrictions are stripped and their domains do not enter the Form, so the caller has to keep
  // track of the domain itself.
  const Expr* e = &expression;
  while (const auto* r = std::get_if<Expr::Restricted>(e)) e = &*r->value;
  if (const auto* a = std::get_if<Expr::Applied>(e)) {
    // An application is reduced by putting its input in place of the bound symbol, and the
    // resulting body is classified afresh.
    expression::Bindings replacement;
    replacement.emplace(a->binding, Expr(*a->input));
    return classify(a->body->substitute(replacement), input, budget);
  }
  // Tried before the structural cases so that sums and products of lines are not taken apart. A
  // constant lands here too, with an outer scale of zero.
  if (auto line = linear(*e, input, budget))
    return Form{"linear", std::move(line->slope), Expr::one(), Expr::zero(), std::move(line->intercept),
                std::nullopt};
  // Completes the square with h = c1 / (2 c2) and k = c0 - c2 h^2, which needs c2 to be nonzero.
  // For 2x^2 + 12x + 5, h = 12 / 4 = 3 and k = 5 - 2*9 = -13, so the form is 2 (x + 3)^2 - 13.
  if (auto q = quadratic(*e, input, budget); q && !is_rational_zero(q->c2)) {
    auto h = value(Expr::over(Expr(q->c1), Expr::times(Expr::rational(2, 1), Expr(q->c2))), budget);
    if (!h) return std::nullopt;
    auto k = value(Expr::plus(Expr(q->c0), Expr::negative(Expr::times(Expr(q->c2), Expr::pow(Expr(*h), 2)))),
                   budget);
    if (!k) return std::nullopt;
    return Form{"square", std::move(q->c2), Expr::one(), std::move(*h), std::move(*k), std::nullopt};
  }
  if (const auto* call = std::get_if<Expr::ElementaryCall>(e); call && call->function == "sqrt") {
    // Over the reals sqrt(u^2) is |u|. This must come before the general call case, which would
    // refuse u^2 because it is not linear.
    if (const auto* square = std::get_if<Expr::IntegerPower>(&*call->argument); square && square->exponent == 2)
      return classify(Expr::call("abs", Expr(*square->base)), input, budget);
  }
  if (const auto* n = std::get_if<Expr::Negate>(e))
    return forms::outer(classify(*n->value, input, budget), [](Expr x) { return Expr::negative(std::move(x)); },
                        budget);
  if (const auto* s = std::get_if<Expr::Add>(e)) {
    auto split = forms::constant_operand(*s->left, *s->right, input, budget);
    if (!split) return std::nullopt;
    auto form = classify(*split->other, input, budget);
    if (!form) return std::nullopt;
    // An added constant moves only the outer shift and leaves the scale alone, so this case does
    // not go through outer.
    auto shift = value(Expr::plus(std::move(form->outer_shift), std::move(split->c)), budget);
    if (!shift) return std::nullopt;
    form->outer_shift = std::move(*shift);
    return form;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(e)) {
    auto split = forms::constant_operand(*m->left, *m->right, input, budget);
    if (!split) return std::nullopt;
    return forms::outer(classify(*split->other, input, budget),
                        [&](Expr x) { return Expr::times(std::move(x), Expr(split->c)); }, budget);
  }
  if (const auto* d = std::get_if<Expr::Divide>(e)) {
    auto c = constant(*d->right, input, budget);
    if (!c) return std::nullopt;
    return forms::outer(classify(*d->left, input, budget),
                        [&](Expr x) { return Expr::over(std::move(x), Expr(*c)); }, budget);
  }
  if (const auto* w = std::get_if<Expr::IntegerPower>(e)) {
    if (w->exponent != 2) return std::nullopt;
    return forms::inner("square", *w->base, std::nullopt, input, budget);
  }
  if (const auto* p = std::get_if<Expr::PositiveRealPower>(e)) {
    auto c = constant(*p->base, input, budget);
    if (!c) return std::nullopt;
    // A real power needs a base proven greater than zero; a failed or undecided comparison refuses
    // just like a negative base.
    const core::Result<expression::Order> sign = expression::compare(*c, Expr::zero(), budget);
    if (!sign || *sign != expression::Order::greater) return std::nullopt;
    return forms::inner("power", *p->exponent, std::move(*c), input, budget);
  }
  // The function's own name becomes the family, so a user of the Form must expect names it has no
  // rule for, as undone does with its final refusal.
  if (const auto* call = std::get_if<Expr::ElementaryCall>(e))
    return forms::inner(call->function, *call->argument, std::nullopt, input, budget);
  return std::nullopt;
}

}  // namespace lumaro::functions::properties
