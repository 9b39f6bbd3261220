// The later-course book's shared readings and writers.
#include <algorithm>
#include <limits>
#include <utility>

#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slips/course.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::course {

namespace {

// Leaves slot unchanged and returns false when the exact sum cannot be formed.
bool add_to(Rational& slot, const Rational& v) {
  std::optional<Rational> next = checked(slot.add(v));
  if (!next) return false;
  slot = std::move(*next);
  return true;
}

}  // namespace

// Like addends accumulate in their slot, so 2x + 3y − x + 4 gives (1, 3, 4). The constant slot is
// tried only after both letters have failed to match at degree 1.
std::optional<Triple> linear(const scalar::Expr& e, std::string_view x, std::string_view y) {
  Triple out{};
  for (const scalar::Expr& t : terms(e)) {
    std::optional<Monomial> m1 = monomial(t, x);
    std::optional<Monomial> m2 = monomial(t, y);
    Rational* slot = nullptr;
    const Rational* c = nullptr;
    if (m1 && m1->degree == 1) {
      slot = &out[0];
      c = &m1->coefficient;
    } else if (m2 && m2->degree == 1) {
      slot = &out[1];
      c = &m2->coefficient;
    } else if (m1 && m1->degree == 0) {
      slot = &out[2];
      c = &m1->coefficient;
    } else {
      return std::nullopt;
    }
    if (!add_to(*slot, *c)) return std::nullopt;
  }
  return out;
}

// One difference that cannot be formed voids the whole triple, so callers never see a partly
// filled result.
std::optional<Triple> minus(const Triple& u, const Triple& v) {
  Triple out{};
  for (std::size_t i = 0; i < 3; ++i) {
    std::optional<Rational> d = checked(u[i].sub(v[i]));
    if (!d) return std::nullopt;
    out[i] = std::move(*d);
  }
  return out;
}

// Only addends that number() can read are tested for zero; one it cannot read is kept as it is.
scalar::Expr sum_of(std::vector<scalar::Expr> list) {
  std::vector<scalar::Expr> kept;
  for (scalar::Expr& e : list) {
    std::optional<Rational> v = number(e);
    if (v && *v == Rational::zero()) continue;
    kept.push_back(std::move(e));
  }
  return sum(std::move(kept));
}

scalar::Expr trinomial(const Rational& a, const Rational& b, const Rational& c, std::string_view x) {
  std::vector<scalar::Expr> list;
  if (a != Rational::zero()) list.push_back(term(a, 2, x));
  if (b != Rational::zero()) list.push_back(term(b, 1, x));
  if (c != Rational::zero()) list.push_back(term(c, 0, x));
  return sum_of(std::move(list));
}

// The first root is the smaller only when a is positive. For −x² + 4x − 3, d = 4 and the pair
// comes out as (−6/−2, −2/−2) = (3, 1), so a caller that needs order must make a positive first.
// With a = 0 the divisions fail and the result is none.
std::optional<std::pair<Rational, Rational>> two_roots(const Triple& cba) {
  const Rational& c = cba[0];
  const Rational& b = cba[1];
  const Rational& a = cba[2];
  std::optional<Rational> bb = checked(b.mul(b));
  std::optional<Rational> four_a = checked(rat(4).mul(a));
  if (!bb || !four_a) return std::nullopt;
  std::optional<Rational> four_ac = checked(four_a->mul(c));
  if (!four_ac) return std::nullopt;
  std::optional<Rational> d = checked(bb->sub(*four_ac));
  if (!d || *d == Rational::zero()) return std::nullopt;
  std::optional<Rational> s = d->sqrt_exact();
  if (!s) return std::nullopt;
  std::optional<Rational> two_a = checked(rat(2).mul(a));
  std::optional<Rational> low = checked(b.neg().sub(*s));
  std::optional<Rational> high = checked(b.neg().add(*s));
  if (!two_a || !low || !high) return std::nullopt;
  std::optional<Rational> r1 = checked(low->div(*two_a));
  std::optional<Rational> r2 = checked(high->div(*two_a));
  if (!r1 || !r2) return std::nullopt;
  return std::pair{std::move(*r1), std::move(*r2)};
}

// Expects r1 < r2 and does not check it. The line and its text are built separately from the same
// bounds, so a change to one must be made to the other.
std::pair<scalar::ScalarItem, std::string> between(bool inside, bool closed, const Rational& r1, const Rational& r2,
                                                   std::string_view key) {
  const std::string lo = closed ? "le" : "lt";
  const std::string hi = closed ? "ge" : "gt";
  const std::string s = closed ? "≤" : "<";
  const std::string big = closed ? "≥" : ">";
  const std::string t1 = spell(num(r1), 0);
  const std::string t2 = spell(num(r2), 0);
  const std::string n(slips::letter(key));
  const scalar::Expr x = scalar::Expr::Symbol{std::string(key)};
  if (inside) {
    // Both halves use lo because the first has its number on the left: 1 < x and x < 3.
    scalar::ScalarItem line = scalar::ScalarItem::Joined{
        "and", {scalar::Related{lo, num(r1), x}, scalar::Related{lo, x, num(r2)}}};
    return {std::move(line), t1 + s + n + s + t2};
  }
  scalar::ScalarItem line =
      scalar::ScalarItem::Joined{"or", {scalar::Related{lo, x, num(r1)}, scalar::Related{hi, x, num(r2)}}};
  return {std::move(line), n + s + t1 + " ∨ " + n + big + t2};
}

// The sign is dropped, so −12 gives 12, and zero gives 0. A fraction gives none.
std::optional<std::uint64_t> whole_size(const Rational& r) {
  if (!r.is_integer()) return std::nullopt;
  const std::string digits = r.abs().numerator();
  // The largest 64-bit value has 20 digits; anything longer cannot fit, and the loop settles the
  // rest.
  if (digits.size() > 20) return std::nullopt;
  std::uint64_t out = 0;
  for (char ch : digits) {
    const auto d = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. The test is exact:
    // out · 10 + d fits precisely when out is at most (max − d) / 10 rounded down.
    if (out > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    out = out * 10 + d;
  }
  return out;
}

scalar::Expr written_poly(const algebra::polynomial::Poly& poly, std::string_view letter) {
  using Entry = std::pair<const algebra::polynomial::Monomial*, const Rational*>;
  // The entries point into poly.terms rather than copying it, so poly has to outlive the sort and
  // the loop below.
  std::vector<Entry> entries;
  for (const auto& [monomial, coefficient] : poly.terms) entries.emplace_back(&monomial, &coefficient);
  // A monomial without the letter counts as power 0 and so sorts behind those that contain it.
  auto exponent = [&](const Entry& e) -> unsigned {
    for (const auto& [var, power] : *e.first)
      if (var == letter) return power;
    return 0;
  };
  // The map is in monomial order already, so a stable sort keeps it for ties.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& a, const Entry& b) { return exponent(a) > exponent(b); });
  std::vector<scalar::Expr> out;
  for (const Entry& e : entries) {
    const Rational& c = *e.second;
    std::vector<scalar::Expr> factors;
    // A coefficient of size 1 is left out beside letters, but kept for a bare constant, which
    // would otherwise have no factors at all.
    if (!(c.abs().is_one() && !e.first->empty())) factors.push_back(num(c.abs()));
    for (const auto& [var, power] : *e.first) {
      scalar::Expr symbol = scalar::Expr::Symbol{var};
      if (power == 1) {
        factors.push_back(std::move(symbol));
      } else {
        factors.push_back(scalar::Expr::IntegerPower{std::move(symbol), static_cast<std::int32_t>(power)});
      }
    }
    scalar::Expr t = product(std::move(factors));
    // The factors hold only the coefficient's size; the sign is put around the finished product,
    // so −3x² is the negation of 3x².
    out.push_back(c.is_negative() ? negate(std::move(t)) : std::move(t));
  }
  return sum(std::move(out));
}

}  // namespace lumaro::slips::course
