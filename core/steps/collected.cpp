/*
 * Gathers and cancels the terms of a sum. groups reads each term as a polynomial of one monomial
 * and adds up those that share it, and collected turns the result into a chain once both members
 * prove equal. cancelled uses no polynomials: it strikes out equal canonical terms and pairs what
 * is left with opposites.
 */
#include "core/steps/collected.hpp"

#include <algorithm>
#include <limits>

#include "core/budget/budget.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::steps {

// Two monomials multiply by coefficient and degree, 2x·3x giving 6x^2, and a failure on that route
// is final. The polynomial route runs just when one of them is not a monomial in the letter.
std::optional<Expr> mul_terms(const Expr& a, const Expr& b, std::string_view letter) {
  const std::optional<slips::Monomial> ma = slips::monomial(a, letter);
  const std::optional<slips::Monomial> mb = ma ? slips::monomial(b, letter) : std::nullopt;
  if (mb) {
    core::Result<Rational> c = ma->coefficient.mul(mb->coefficient);
    if (!c) return std::nullopt;
    std::int32_t degree = 0;
    if (__builtin_add_overflow(ma->degree, mb->degree, &degree)) return std::nullopt;
    return slips::term(*c, degree, letter);
  }
  std::optional<Poly> pa = poly(a);
  std::optional<Poly> pb = pa ? poly(b) : std::nullopt;
  if (!pb) return std::nullopt;
  auto budget = algebra::Budget::default_();
  core::Result<Poly> p = Poly::mul(*pa, *pb, budget);
  if (!p) return std::nullopt;
  return mono(*p, letter);
}

namespace {

// A zero reading has no monomial, so it takes the empty one and is gathered with the constants.
// The result may point into the reading, which must outlive it.
const algebra::polynomial::Monomial& key_of(const Poly& reading) {
  static const algebra::polynomial::Monomial constant;
  return reading.terms.empty() ? constant : reading.terms.begin()->first;
}

}  // namespace

std::vector<Part> groups(const Expr& e, std::string_view letter) {
  const std::vector<Expr> ts = slips::terms(e);
  std::vector<std::optional<Poly>> readings;
  readings.reserve(ts.size());
  for (const Expr& t : ts) {
    std::optional<Poly> r = slips::has_sum(t) ? std::nullopt : poly(t);
    if (r && r->terms.size() > 1) r.reset();
    readings.push_back(std::move(r));
  }
  std::vector<bool> used(ts.size(), false);
  std::vector<Part> parts;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (!readings[i] || used[i]) continue;
    used[i] = true;
    std::vector<Expr> group{ts[i]};
    Poly total = *readings[i];
    auto budget = algebra::Budget::default_();
    for (std::size_t j = i + 1; j < ts.size(); ++j) {
      // The key comes from the group's first term and not from the total, which can pass through
      // zero and lose its monomial: in x-x+2x the total is empty when 2x arrives.
      if (!readings[j] || used[j] || key_of(*readings[j]) != key_of(*readings[i])) continue;
      core::Result<Poly> added = Poly::add(total, *readings[j], budget);
      // A term that could not be added stays unused, so it can still open a group of its own
      // later.
      if (!added) continue;
      total = std::move(*added);
      group.push_back(ts[j]);
      used[j] = true;
    }
    if (group.size() < 2) continue;
    std::optional<Expr> c = mono(total, letter);
    if (!c) continue;
    Part p = part(join(spelled(group)), *c);
    p.took = std::move(group);
    parts.push_back(std::move(p));
  }
  return parts;
}

std::optional<Chain> collected(const Expr& from, const Expr& to, const Frame& frame, std::string_view letter) {
  std::vector<Part> parts = groups(from, letter);
  // The line shown is the written `to`, so its equality with `from` has to be proved first.
  if (parts.empty() || !same(from, to)) return std::nullopt;
  Chain chain{"collected", "like-terms", {}, std::nullopt};
  chain.links.push_back(link("collect", {}, std::move(parts), frame.line(slips::spell(to, 0))));
  return chain;
}

namespace {

std::vector<Expr> cancellable(const Expr& e) {
  std::vector<Expr> out;
  for (const Expr& t : slips::terms(slips::flat(e))) {
    const std::optional<Rational> value = slips::number(t);
    if (value && *value == Rational::zero()) continue;
    out.push_back(slips::canon(t));
  }
  return out;
}

}  // namespace

std::optional<std::vector<Part>> cancelled(const Expr& from, const Expr& to) {
  std::vector<Expr> left = cancellable(from);
  // Each term of `to` uses up one equal term of `from`, so duplicates count. From x+3-3 to x, the
  // x is struck out and 3 and -3 remain, giving one part that ends in 0.
  for (const Expr& t : cancellable(to)) {
    auto it = std::find(left.begin(), left.end(), t);
    if (it == left.end()) return std::nullopt;
    left.erase(it);
  }
  std::vector<Part> parts;
  while (!left.empty()) {
    Expr x = std::move(left.front());
    left.erase(left.begin());
    // Put in canonical form like the stored terms, or the search by equality could miss the
    // partner.
    const Expr opposite = slips::canon(std::holds_alternative<Expr::Negate>(x)
                                           ? Expr(*std::get<Expr::Negate>(x).value)
                                           : Expr(Expr::Negate{x}));
    auto it = std::find(left.begin(), left.end(), opposite);
    if (it == left.end()) return std::nullopt;
    Expr partner = std::move(*it);
    left.erase(it);
    parts.push_back(part(join(spelled({x, partner})), slips::num(Rational::zero())));
  }
  return parts;
}

}  // namespace lumaro::steps
