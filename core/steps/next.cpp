/*
 * Finds a single arithmetic move in an expression and rebuilds the expression around it. The entry
 * picks a worker by the outermost node, and the worker calls the entry again on an operand that is
 * not yet a number, so the recursion goes down to where plain numbers meet. On the way back the
 * workers wrap the new piece in their own node: whole grows to the full expression, while from, to
 * and does normally keep describing the small spot. A failure at any depth ends the move, and no
 * sibling operand is tried instead.
 */
#include "core/steps/next.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/notation/notation.hpp"
#include "core/slips/build.hpp"
#include "core/steps/chain.hpp"

namespace lumaro::steps {

namespace {

// Needs at least two operands. For 5 - 3 + 4, held as the terms 5, -3 and 4, the move goes from 5
// - 3 to 2 as "subtract", and whole becomes 2 + 4 with the later operands in their old order.
std::optional<Done> combine(const std::vector<Expr>& operands, bool is_sum) {
  const std::optional<Rational> a1 = atom(operands[0]);
  const std::optional<Rational> a2 = atom(operands[1]);
  if (!a1 || !a2) return std::nullopt;
  core::Result<Rational> value = is_sum ? a1->add(*a2) : a1->mul(*a2);
  if (!value) return std::nullopt;
  Done done;
  done.from = is_sum ? slips::sum({operands[0], operands[1]}) : slips::product({operands[0], operands[1]});
  done.to = literal(*value);
  std::vector<Expr> rest{done.to};
  rest.insert(rest.end(), operands.begin() + 2, operands.end());
  done.whole = is_sum ? slips::sum(std::move(rest)) : slips::product(std::move(rest));
  done.does = is_sum ? (a2->is_negative() ? "subtract" : "add") : "times";
  return done;
}

std::optional<Done> operands_next(const std::vector<Expr>& operands, bool is_sum) {
  if (operands.size() < 2) return std::nullopt;
  std::optional<std::size_t> chosen;
  // The kind of operand counts before its position. In 2^3 + 4·(1 + 2) this pass picks the second
  // term for its bracket, although the power stands further left. When all three passes find
  // nothing, the operands are all numbers and the first two are combined.
  for (std::size_t i = 0; i < operands.size() && !chosen; ++i)
    if (has_bracket(operands[i])) chosen = i;
  for (std::size_t i = 0; i < operands.size() && !chosen; ++i)
    if (has_power(operands[i])) chosen = i;
  for (std::size_t i = 0; i < operands.size() && !chosen; ++i)
    if (!atom(operands[i])) chosen = i;
  if (!chosen) return combine(operands, is_sum);
  std::optional<Done> d = next(operands[*chosen]);
  if (!d) return std::nullopt;
  std::vector<Expr> whole = operands;
  whole[*chosen] = std::move(d->whole);
  d->whole = is_sum ? slips::sum(std::move(whole)) : slips::product(std::move(whole));
  return d;
}

std::optional<Done> quotient_next(const Expr& e, const Expr::Divide& q) {
  const std::optional<Rational> n = atom(*q.numerator);
  // The numerator becomes a number before the denominator is touched: (1 + 5)/(4 - 1) goes to 6/(4
  // - 1), then 6/3, then 2.
  if (!n) {
    std::optional<Done> d = next(*q.numerator);
    if (!d) return std::nullopt;
    d->whole = Expr::Divide{std::move(d->whole), *q.denominator};
    return d;
  }
  const std::optional<Rational> v = atom(*q.denominator);
  if (!v) {
    std::optional<Done> d = next(*q.denominator);
    if (!d) return std::nullopt;
    d->whole = Expr::Divide{*q.numerator, std::move(d->whole)};
    return d;
  }
  core::Result<Rational> value = n->div(*v);
  // The decimal serves only as a test and is thrown away: 7/4 passes, while 1/3 has no finite
  // decimal and stops the move.
  if (!value || !decimal(*value, notation::Notation::portuguese())) return std::nullopt;
  return Done{e, literal(*value), literal(*value), "divide"};
}

std::optional<Done> power_next(const Expr& e, const Expr::IntegerPower& p) {
  if (p.exponent < 0) return std::nullopt;
  const std::optional<Rational> base = atom(*p.base);
  if (!base) {
    std::optional<Done> d = next(*p.base);
    if (!d) return std::nullopt;
    d->whole = Expr::IntegerPower{std::move(d->whole), p.exponent};
    return d;
  }
  Rational acc = Rational::one();
  for (std::int32_t i = 0; i < p.exponent; ++i) {
    core::Result<Rational> m = acc.mul(*base);
    if (!m) return std::nullopt;
    acc = std::move(*m);
  }
  return Done{e, literal(acc), literal(acc), "power"};
}

std::optional<Done> root_next(const Expr& e, const Expr::Root& r) {
  const std::optional<Rational> value = atom(*r.radicand);
  if (!value) {
    std::optional<Done> d = next(*r.radicand);
    if (!d) return std::nullopt;
    d->whole = Expr::Root{std::move(d->whole)};
    return d;
  }
  if (value->is_negative()) return std::nullopt;
  // Both parts must be perfect squares: 9/4 gives 3/2, while 2/9 gives none.
  std::optional<std::string> top = square_root(value->numerator());
  std::optional<std::string> bottom = top ? square_root(value->denominator()) : std::nullopt;
  if (!bottom) return std::nullopt;
  core::Result<Rational> root = Rational::make(*top, *bottom);
  if (!root) return std::nullopt;
  return Done{e, literal(*root), literal(*root), "root"};
}

std::optional<Done> negation_next(const Expr& e, const Expr::Negate& n) {
  std::optional<Done> d = next(*n.value);
  if (!d) return std::nullopt;
  if (const std::optional<Rational> v = atom(d->whole)) {
    // A negated power is reported with its minus, so -(3^2) goes to -9 as one piece. Other
    // operations keep their own from and to: -(2 - 5) reports 2 - 5 giving -3, and only whole
    // takes the sign change, to 3.
    if (std::holds_alternative<Expr::IntegerPower>(*n.value)) {
      Expr value = literal(v->neg());
      return Done{e, value, value, d->does};
    }
    d->whole = literal(v->neg());
    return d;
  }
  if (auto* inner = std::get_if<Expr::Negate>(&d->whole)) {
    // The operand is moved to a local first because inner points into d->whole, which the
    // assignment overwrites.
    Expr operand = std::move(*inner->value);
    d->whole = std::move(operand);
  } else {
    d->whole = Expr::Negate{std::move(d->whole)};
  }
  return d;
}

}  // namespace

std::optional<Done> next(const Expr& e) {
  if (const auto* a = std::get_if<Expr::Add>(&e)) return operands_next(a->terms, true);
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) return operands_next(m->factors, false);
  if (const auto* q = std::get_if<Expr::Divide>(&e)) return quotient_next(e, *q);
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return power_next(e, *p);
  if (const auto* r = std::get_if<Expr::Root>(&e)) return root_next(e, *r);
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return negation_next(e, *n);
  return std::nullopt;
}

bool has_bracket(const Expr& e) {
  if (std::holds_alternative<Expr::Add>(e)) return true;
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return has_bracket(*n->value);
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    for (const Expr& f : m->factors)
      if (has_bracket(f)) return true;
    return false;
  }
  if (const auto* q = std::get_if<Expr::Divide>(&e)) return has_bracket(*q->numerator) || has_bracket(*q->denominator);
  if (const auto* p = std::get_if<Expr::IntegerPower>(&e)) return has_bracket(*p->base);
  if (const auto* r = std::get_if<Expr::Root>(&e)) return has_bracket(*r->radicand);
  return false;
}

bool has_power(const Expr& e) {
  // Sums can stay unentered because operands_next looks for brackets first, so an operand with a
  // reachable sum is already chosen by then.
  if (std::holds_alternative<Expr::IntegerPower>(e) || std::holds_alternative<Expr::Root>(e)) return true;
  if (const auto* n = std::get_if<Expr::Negate>(&e)) return has_power(*n->value);
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    for (const Expr& f : m->factors)
      if (has_power(f)) return true;
    return false;
  }
  if (const auto* q = std::get_if<Expr::Divide>(&e)) return has_power(*q->numerator) || has_power(*q->denominator);
  return false;
}

std::optional<std::string> square_root(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, since unsigned arithmetic would wrap silently.
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  // The floating-point root is only a guess, and the integer comparison below decides: 50 gives
  // the guess 7, but 49 is not 50. Near 2^64 the guess can round up to 2^32, whose square would
  // wrap to 0, hence the bound on r.
  const double root = std::round(std::sqrt(static_cast<double>(n)));
  std::uint64_t r = 0;
  if (root >= 18446744073709551615.0)
    r = std::numeric_limits<std::uint64_t>::max();
  else if (root > 0)
    r = static_cast<std::uint64_t>(root);
  // n < 2^64, so an exact root is below 2^32 and its square cannot wrap.
  if (r > 0xFFFFFFFFull || r * r != n) return std::nullopt;
  return std::to_string(r);
}

}  // namespace lumaro::steps
