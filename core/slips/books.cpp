// The basic book's hit record, shared helpers, node dispatch and the rules of
// brackets, like terms and binomial products. Fractions and negative numbers
// live in books_signs.cpp, powers and decimal points in books_powers.cpp.
#include "core/slips/books.hpp"

#include <map>
#include <utility>

#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::books {

namespace {

using scalar::Expr;

// A negation counts whatever it holds; a term whose minus sits in its coefficient, such as (-2)·x,
// is caught only by the monomial test.
bool reads_negative(const Expr& e, std::string_view letter) {
  if (as<Expr::Negate>(e) != nullptr) return true;
  if (const auto* r = as<Expr::Rational>(e)) return r->value.is_negative();
  std::optional<Monomial> m = monomial(e, letter);
  return m && m->coefficient.is_negative();
}

}  // namespace

Local local(Slip slip, Expr wrong, Expr right, bool keep_parts, Named values, const Expr& place) {
  std::optional<Parts> parts;
  // The parts copy both expressions, so they must be filled before `wrong` and `right` are moved
  // into the hit.
  if (keep_parts) parts = Parts{{wrong}, {right}};
  values.emplace_back("place", spell(place, 0));
  return Local{std::move(wrong), std::move(right), std::move(parts), std::move(values), slip};
}

Expr mul(const Expr& a, const Expr& b, std::string_view letter) {
  std::optional<Monomial> ma = monomial(a, letter);
  std::optional<Monomial> mb = monomial(b, letter);
  if (ma && mb) {
    // Added in 64 bits, because the sum of two 32-bit degrees can overflow their own type; a total
    // above INT32_MAX falls through to the unmerged product.
    const std::int64_t degree = std::int64_t{ma->degree} + mb->degree;
    std::optional<Rational> c = checked(ma->coefficient.mul(mb->coefficient));
    if (c && degree <= INT32_MAX) return term(*c, static_cast<std::int32_t>(degree), letter);
  }
  return times(a, b, letter);
}

Expr collected(std::vector<Expr> addends, std::string_view letter) {
  std::map<std::int32_t, Rational> by_degree;
  for (const Expr& t : addends) {
    std::optional<Monomial> m = monomial(t, letter);
    // The loop only reads the addends, so the fallback sum still gets them whole. One addend that
    // is no monomial ends the gathering for all of them.
    if (!m) return sum(std::move(addends));
    // A degree met for the first time starts from a default Rational, which has to be zero for the
    // total to be right.
    Rational& slot = by_degree[m->degree];
    std::optional<Rational> added = checked(slot.add(m->coefficient));
    if (!added) return sum(std::move(addends));
    slot = std::move(*added);
  }
  std::vector<Expr> out;
  // The map sorts degrees upwards, so it is walked backwards: 3, 2x, -2x and x² give x²+3, with
  // the cancelled degree 1 left out.
  for (auto it = by_degree.rbegin(); it != by_degree.rend(); ++it) {
    if (it->second == Rational::zero()) continue;
    out.push_back(term(it->second, it->first, letter));
  }
  return sum(std::move(out));
}

std::string product_written(const Expr& a, const Expr& b) {
  std::string right = spell(b, 0);
  const auto* r = as<Expr::Rational>(b);
  // At level 0 a negative number is spelled without brackets, so they are added here: 2 and -3
  // give "2·(-3)".
  if (as<Expr::Negate>(b) != nullptr || (r != nullptr && r->value.is_negative())) right = "(" + right + ")";
  return spell(a, 0) + "·" + right;
}

// Also false when the difference cannot be formed, so a false result does not prove a ≥ b.
bool less(const Rational& a, const Rational& b) {
  std::optional<Rational> d = checked(a.sub(b));
  return d && d->is_negative();
}

std::optional<Rational> negative_number(const Expr& e) {
  if (const auto* r = as<Expr::Rational>(e)) {
    if (r->value.is_negative()) return r->value;
    return std::nullopt;
  }
  if (const auto* n = as<Expr::Negate>(e)) {
    // A negated zero or a negated negative literal gives none. So does -(3 ÷ 4), the shape num
    // builds for -3/4, because a quotient is no rational literal.
    if (const auto* r = as<Expr::Rational>(*n->value); r && r->value > Rational::zero()) return r->value.neg();
  }
  return std::nullopt;
}

bool unit_or_zero(const Rational& v) { return v == Rational::zero() || v.abs().is_one(); }

// --- term-not-multiplied ----------------------------------------------------

void bracket(const Expr& place, std::string_view letter, std::vector<Local>& out) {
  const auto* negation = as<Expr::Negate>(place);
  // The minus of a negated product is set aside here and joins k below, so -(2(x+3)) is expanded
  // with k = -2.
  const Expr& t = negation != nullptr ? *negation->value : place;
  const auto* p = as<Expr::Multiply>(t);
  if (p == nullptr || p->factors.size() < 2) return;
  const auto* s = as<Expr::Add>(p->factors.back());
  if (s == nullptr || s->terms.size() < 2) return;
  std::vector<Expr> outside(p->factors.begin(), p->factors.end() - 1);
  for (const Expr& f : outside)
    if (has_sum(f)) return;
  Expr k = product(std::move(outside));
  if (negation != nullptr) k = negate(std::move(k));
  // With k = 1 the slip would equal the right result; 0 and -1 are passed over as well.
  if (std::optional<Rational> v = number(k); v && unit_or_zero(*v)) return;
  std::vector<Expr> done;
  for (const Expr& term : s->terms) done.push_back(mul(k, term, letter));
  const Expr right = sum(done);
  // One hit for each term, leaving just that term unmultiplied: 2(x+3) expands to 2x+6 and gives
  // the slips x+6 and 2x+3.
  for (std::size_t i = 0; i < s->terms.size(); ++i) {
    std::vector<Expr> wrong = done;
    wrong[i] = s->terms[i];
    Named values{{"k", spell(k, 0)}, {"left", spell(s->terms[i], 0)}, {"form", "bracket"}};
    out.push_back(local(Slip::term_not_multiplied, sum(std::move(wrong)), right, false, std::move(values), place));
  }
}

// --- unlike-terms -----------------------------------------------------------

void unlike_terms(const Expr::Add& s, std::string_view letter, std::vector<Local>& out) {
  const std::vector<Expr>& t = s.terms;
  // Only neighbours are paired. Writing i + 1 on the left keeps the unsigned bound from wrapping
  // round on an empty sum.
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    std::optional<Monomial> a = monomial(t[i], letter);
    std::optional<Monomial> b = monomial(t[i + 1], letter);
    if (!a || !b) continue;
    // Terms of equal degree are truly alike, so adding them is no slip; constants are left out
    // too.
    if (a->degree <= 0 || b->degree <= 0 || a->degree == b->degree) continue;
    std::optional<Rational> c = checked(a->coefficient.add(b->coefficient));
    if (!c || *c == Rational::zero()) continue;
    // The terms around the pair keep their places and the merged term takes the higher degree:
    // 3x²+2x+1 gives 5x²+1.
    std::vector<Expr> wrong(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i));
    wrong.push_back(term(*c, std::max(a->degree, b->degree), letter));
    wrong.insert(wrong.end(), t.begin() + static_cast<std::ptrdiff_t>(i + 2), t.end());
    // The parameter `letter` hides the function of the same name, so the call has to be qualified.
    Named values{{"first", spell(t[i], 0)}, {"second", spell(t[i + 1], 0)}, {"unknown", std::string(slips::letter(letter))}};
    out.push_back(local(Slip::unlike_terms, sum(std::move(wrong)), Expr(s), false, std::move(values),
                        Expr::Add{{t[i], t[i + 1]}}));
  }
}

// --- product-of-ends and minus-times-minus of binomials ---------------------

void binomials(const Expr& place, std::string_view letter, std::vector<Local>& out) {
  const auto* p = as<Expr::Multiply>(place);
  if (p == nullptr || p->factors.size() != 2) return;
  const auto* first = as<Expr::Add>(p->factors[0]);
  const auto* second = as<Expr::Add>(p->factors[1]);
  if (first == nullptr || second == nullptr || first->terms.size() != 2 || second->terms.size() != 2) return;
  const Expr& a = first->terms[0];
  const Expr& b = first->terms[1];
  const Expr& c = second->terms[0];
  const Expr& d = second->terms[1];
  const Expr ac = mul(a, c, letter);
  const Expr ad = mul(a, d, letter);
  const Expr bc = mul(b, c, letter);
  const Expr bd = mul(b, d, letter);
  const Expr full = collected({ac, ad, bc, bd}, letter);
  // When the middle products cancel, the ends alone are already right, as in (x+2)(x-2) = x²-4.
  // Otherwise (x+2)(x+3) gives the slip x²+6 against x²+5x+6.
  if (!zero(collected({ad, bc}, letter))) {
    Named values{{"firsts", product_written(a, c)}, {"lasts", product_written(b, d)}};
    out.push_back(local(Slip::product_of_ends, collected({ac, bd}, letter), full, false, std::move(values), place));
  }
  // For (x-2)(x-3) the last product 6 goes in negated, giving x²-5x-6 against x²-5x+6. A zero
  // product is skipped, since turning its sign changes nothing.
  if (reads_negative(b, letter) && reads_negative(d, letter) && !zero(bd)) {
    Named values{{"a", spell(b, 0)}, {"b", spell(d, 0)}, {"product", spell(bd, 0)}, {"op", "times"}};
    out.push_back(
        local(Slip::minus_times_minus, collected({ac, ad, bc, negate(bd)}, letter), full, false, std::move(values), place));
  }
}

// --- dispatch -----------------------------------------------------------------

void here(const Expr& place, std::string_view letter, const notation::Notation& row, std::vector<Local>& out) {
  // 1: a bracket as the last factor of a product, maybe negated.
  {
    const auto* negation = as<Expr::Negate>(place);
    const Expr& t = negation != nullptr ? *negation->value : place;
    if (const auto* p = as<Expr::Multiply>(t); p && p->factors.size() >= 2) {
      if (const auto* s = as<Expr::Add>(p->factors.back()); s && s->terms.size() >= 2) bracket(place, letter, out);
    }
  }
  // 2: a quotient of a sum.
  if (const auto* d = as<Expr::Divide>(place)) {
    if (const auto* s = as<Expr::Add>(*d->numerator); s && s->terms.size() >= 2) fraction(place, letter, out);
  }
  // 3: a sum.
  if (const auto* s = as<Expr::Add>(place); s && !s->terms.empty()) negatives(place, out);
  // 4: two negative numbers multiplied or divided.
  const auto* product_place = as<Expr::Multiply>(place);
  if ((product_place != nullptr && product_place->factors.size() == 2) || as<Expr::Divide>(place) != nullptr)
    negative_numbers(place, out);
  // 5: a power, and nothing after it.
  if (as<Expr::IntegerPower>(place) != nullptr) {
    powers(place, letter, out);
    return;
  }
  // Sums end here, which is why stage 7 stands before 6: the stages below take products only.
  if (product_place == nullptr) {
    // 7: like terms of a sum.
    if (const auto* s = as<Expr::Add>(place); s && !letter.empty()) unlike_terms(*s, letter, out);
    return;
  }
  // 6: a coefficient pulled into a power.
  coefficient_in_power(place, letter, out);
  // 8: two factors: binomials, else decimals.
  if (product_place->factors.size() != 2) return;
  // Only the first factor is tested, so (x+1)·2 goes to binomials, which returns without a hit,
  // and does not reach the decimals.
  if (as<Expr::Add>(product_place->factors[0]) != nullptr) {
    binomials(place, letter, out);
    return;
  }
  decimal_point(place, row, out);
}

namespace whole {

// The smaller root comes first as long as s is not negative. For x²-5x+6, b = -5 and s = 1 give
// (5-1)/2 = 2 and (5+1)/2 = 3.
std::optional<std::pair<Rational, Rational>> root_pair(const Rational& b, const Rational& s) {
  const Rational minus_b = b.neg();
  std::optional<Rational> low = checked(minus_b.sub(s));
  std::optional<Rational> high = checked(minus_b.add(s));
  if (!low || !high) return std::nullopt;
  low = checked(low->div(rat(2)));
  high = checked(high->div(rat(2)));
  if (!low || !high) return std::nullopt;
  return std::pair{std::move(*low), std::move(*high)};
}

Expr root_factor(const Expr& e, const Rational& r) {
  if (r == Rational::zero()) return e;
  // Going through num keeps a minus outside the literal: for e = x, r = 2 adds -(2) and r = -3
  // adds a plain 3.
  return sum({e, num(r.neg())});
}

}  // namespace whole

}  // namespace lumaro::slips::books
