/*
 * Explains a letter-free calculation move by move, explains one term written as two, and sorts
 * expressions by the bracket they open. The calculation feeds each result of next back into it,
 * tidies the signs and compares the spelled text with the target after every move. The split walks
 * the term lists of both expressions to the first difference and, for a quadratic, may put the
 * links of two_numbers in front of its own. Both answer a finished chain or none, so a caller
 * never sees a partial one.
 */
#include "core/steps/priority.hpp"

#include <set>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/steps/next.hpp"
#include "core/steps/two_numbers.hpp"

namespace lumaro::steps {

namespace {

bool mentions_symbol(const Expr& e) {
  std::set<std::string> ids;
  e.symbols(ids);
  return !ids.empty();
}

// A negation losing its minus, anything else gaining one.
Expr negated(Expr e) {
  if (auto* n = std::get_if<Expr::Negate>(&e)) {
    Expr inner = std::move(*n->value);
    return inner;
  }
  return Expr::Negate{std::move(e)};
}

}  // namespace

std::optional<Opening> opening(const Expr& e) {
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    const Expr& v = *n->value;
    if (std::holds_alternative<Expr::Add>(v)) return Opening{Opening::Kind::Minus, {}, v, {}};
    if (std::holds_alternative<Expr::Multiply>(v)) {
      // The minus goes into the outside factor, so -(2·(x + 1)) opens as -2 times x + 1. A negated
      // product of two sums has no such factor and gives none.
      std::optional<Opening> inner = opening(v);
      if (inner && inner->kind == Opening::Kind::Times) {
        inner->factor = negated(std::move(inner->factor));
        return inner;
      }
    }
    return std::nullopt;
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    std::vector<const Expr*> sums;
    std::vector<Expr> others;
    for (const Expr& f : m->factors) {
      if (std::holds_alternative<Expr::Add>(f)) {
        sums.push_back(&f);
      } else {
        // A sum hidden inside another factor would leave a second bracket in the factor outside,
        // so the whole product is refused. Otherwise 2·x·(x + 1) gives the factor 2·x and the sum
        // x + 1.
        if (slips::has_sum(f)) return std::nullopt;
        others.push_back(f);
      }
    }
    if (sums.size() == 1 && !others.empty())
      return Opening{Opening::Kind::Times, slips::product(std::move(others)), *sums[0], {}};
    if (sums.size() == 2 && others.empty()) return Opening{Opening::Kind::Both, {}, *sums[0], *sums[1]};
    return std::nullopt;
  }
  if (const auto* q = std::get_if<Expr::Divide>(&e)) {
    if (std::holds_alternative<Expr::Add>(*q->numerator) && slips::number(*q->denominator))
      return Opening{Opening::Kind::Over, *q->denominator, *q->numerator, {}};
    return std::nullopt;
  }
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) {
    if (p->exponent == 2 && std::holds_alternative<Expr::Add>(*p->base))
      return Opening{Opening::Kind::Square, {}, *p->base, {}};
  }
  return std::nullopt;
}

std::optional<std::pair<Expr, Expr>> outside(const Expr& e) {
  std::optional<Opening> o = opening(e);
  if (!o) return std::nullopt;
  if (o->kind == Opening::Kind::Minus) return std::pair{slips::num(slips::rat(-1)), std::move(o->sum)};
  if (o->kind == Opening::Kind::Times) return std::pair{std::move(o->factor), std::move(o->sum)};
  return std::nullopt;
}

Expr settled(const Expr& e) {
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    // The inside is settled first, so stacked signs fold from within: -(-(3)) becomes -(-3) and
    // then 3. Products, quotients, powers and roots are returned as they stand.
    Expr s = settled(*n->value);
    if (const std::optional<Rational> v = atom(s)) return literal(v->neg());
    return negated(std::move(s));
  }
  if (const auto* a = std::get_if<Expr::Add>(&e)) {
    std::vector<Expr> terms;
    terms.reserve(a->terms.size());
    for (const Expr& t : a->terms) terms.push_back(settled(t));
    return slips::sum(std::move(terms));
  }
  return e;
}

std::size_t operations(const Expr& e) {
  auto list = [](const std::vector<Expr>& xs) {
    // A list of n operands holds n - 1 operations, plus those inside the operands: 2 + 3·4 counts
    // one for the sum and one for the product. A minus sign in front adds nothing.
    std::size_t n = xs.empty() ? 0 : xs.size() - 1;
    for (const Expr& x : xs) n += operations(x);
    return n;
  };
  if (const auto* a = std::get_if<Expr::Add>(&e)) return list(a->terms);
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) return list(m->factors);
  if (const auto* q = std::get_if<Expr::Divide>(&e)) return 1 + operations(*q->numerator) + operations(*q->denominator);
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return 1 + operations(*p->base);
  if (const auto* r = std::get_if<Expr::Root>(&e)) return 1 + operations(*r->radicand);
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return operations(*n->value);
  return 0;
}

std::optional<Expr> root_of(const Expr& e, std::string_view letter) {
  const std::optional<slips::Monomial> m = slips::monomial(e, letter);
  // An odd degree or a negative coefficient has no root of this form. With both checks passed,
  // 9·x^4 gives 3·x^2.
  if (!m || m->degree % 2 != 0 || m->coefficient.is_negative()) return std::nullopt;
  const std::optional<std::string> top = square_root(m->coefficient.numerator());
  const std::optional<std::string> bottom = top ? square_root(m->coefficient.denominator()) : std::nullopt;
  if (!bottom) return std::nullopt;
  core::Result<Rational> r = Rational::make(*top, *bottom);
  if (!r) return std::nullopt;
  return slips::term(*r, m->degree / 2, letter);
}

std::optional<Chain> priority(const Expr& from, const Expr& to, const Frame& frame) {
  if (mentions_symbol(from) || mentions_symbol(to)) return std::nullopt;
  // A single operation has no intermediate line to show. The frame must carry a notation, as it is
  // dereferenced next without a check.
  if (operations(from) < 2) return std::nullopt;
  const notation::Notation& notation = *frame.notation;
  const std::optional<std::string> target = say(settled(to), 0, notation);
  if (!target) return std::nullopt;
  Chain chain{"priority", "priority", {}, std::nullopt};
  Expr current = from;
  while (chain.links.size() < 6) {
    std::optional<Done> d = next(current);
    if (!d) return std::nullopt;
    // The result is settled just as the target was, because the two are compared as text and a
    // leftover double sign would hide a match. From 2 + 3·4 to 14 the lines are 2 + 12 and 14,
    // giving two links; had the target been 2 + 12, the chain would end after the first.
    current = settled(d->whole);
    const std::optional<std::string> w = say(current, 0, notation);
    if (!w) return std::nullopt;
    std::optional<std::string> part_from = say(d->from, 0, notation);
    std::optional<std::string> part_to = part_from ? say(d->to, 0, notation) : std::nullopt;
    if (!part_to) return std::nullopt;
    Part p;
    p.from = std::move(*part_from);
    p.to = std::move(*part_to);
    p.made = std::move(d->to);
    chain.links.push_back(link(std::string(d->does), {}, {std::move(p)}, frame.line(*w)));
    if (*w == *target) return chain;
  }
  // Six moves without meeting the target give none, which also bounds the loop.
  return std::nullopt;
}

std::optional<Chain> split(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter) {
  const std::vector<Expr> a = slips::terms(from);
  const std::vector<Expr> b = slips::terms(to);
  if (b.size() != a.size() + 1 || !same(from, to)) return std::nullopt;
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The first differing position marks the term that was replaced. From x^2 + 5·x + 6 to x^2 +
    // 2·x + 3·x + 6 it is 1, and the pair 2·x + 3·x must equal 5·x. Reading b[i + 1] stays in
    // range because b has exactly one term more than a.
    if (slips::canon(a[i]) != slips::canon(b[i])) {
      at = i;
      break;
    }
  }
  if (!at) return std::nullopt;
  const std::size_t i = *at;
  const Expr pair = slips::sum({b[i], b[i + 1]});
  if (!same(a[i], pair)) return std::nullopt;
  const std::string line = frame.line(slips::spell(to, 0));
  Part p;
  p.from = slips::spell(a[i], 1);
  p.to = slips::spell(pair, 0);
  p.made = pair;

  Chain chain{"split", "part", {}, std::nullopt};
  std::string_view does = "part";
  if (const std::optional<slips::Quadratic> q = slips::quadratic(from, letter)) {
    const std::optional<slips::Monomial> m1 = slips::monomial(b[i], letter);
    const std::optional<slips::Monomial> m2 = slips::monomial(b[i + 1], letter);
    if (m1 && m2 && m1->degree == 1 && m2->degree == 1) {
      std::optional<TwoNumbers> found = two_numbers(from, *q);
      const std::optional<std::int64_t> c1 = int64(m1->coefficient);
      const std::optional<std::int64_t> c2 = int64(m2->coefficient);
      // The search links are used only if the learner's pair is the one the search finds, in
      // either order. For x^2 + 5·x + 6 it finds 2 and 3, so 3·x + 2·x also matches, while x + 4·x
      // is still a valid split but keeps the plain "part" link.
      if (found && c1 && c2 &&
          ((found->m == *c1 && found->n == *c2) || (found->m == *c2 && found->n == *c1))) {
        chain.links = std::move(found->links);
        chain.rule = "two-numbers";
        does = "part-with";
      }
    }
  }
  chain.links.push_back(link(std::string(does), {{"term", slips::spell(a[i], 1)}}, {std::move(p)}, line));
  return chain;
}

}  // namespace lumaro::steps
