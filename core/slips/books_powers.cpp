// The basic book's power rules ("part-not-raised", "power-of-negative",
// "coefficient-in-power") and the decimal point of a product of decimals
// ("decimal-point").
#include <utility>

#include "core/slips/books.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::books {

namespace {

using scalar::Expr;

// Works out e to the n when e is a number and the result stays in bound, else leaves the power
// written: for n = 3, 2 becomes 8 and x becomes x³.
Expr raised_number(std::int32_t n, const Expr& e) {
  if (std::optional<Rational> w = number(e)) {
    if (std::optional<Rational> p = pow(*w, n)) return num(*p);
  }
  return Expr::IntegerPower{e, n};
}

// Builds the two-factor product directly and not through product, so an e that is itself a product
// keeps its own node.
Expr coefficient_times(const Rational& v, const Expr& e) { return Expr::Multiply{{num(v), e}}; }

// A power base^n, n ≥ 2; the step ends after it whatever it finds.
void power_rules(const Expr& place, const Expr::IntegerPower& p, std::string_view letter, std::vector<Local>& out) {
  const std::int32_t n = p.exponent;
  // Exponents 0, 1 and below are left alone; with exponent 1 an unraised part would be no slip.
  if (n < 2) return;
  const Expr& base = *p.base;
  if (const auto* m = as<Expr::Multiply>(base)) {
    if (m->factors.size() < 2) return;
    // The coefficient has to be the first factor and a plain number node. A product that fails
    // this ends the search, since the fraction and negative-number cases cannot apply to it.
    const auto* c = as<Expr::Rational>(m->factors[0]);
    if (c == nullptr || unit_or_zero(c->value)) return;
    // The remaining factors are raised together as one base, in both lines. For (2x)³ the wrong
    // line is 2·x³ and the right one 8·x³, so they differ in the coefficient alone.
    const Expr r = product(std::vector<Expr>(m->factors.begin() + 1, m->factors.end()));
    const Expr rn = Expr::IntegerPower{r, n};
    Named values{{"raised", spell(r, 0)}, {"left", spell(num(c->value), 0)}, {"form", "product"}};
    out.push_back(local(Slip::part_not_raised, mul(num(c->value), rn, letter),
                        mul(raised_number(n, num(c->value)), rn, letter), false, std::move(values), place));
    return;
  }
  if (const auto* d = as<Expr::Divide>(base)) {
    // The right line raises both parts. For (2/3)² it is 4/9, and the two slips below are 4/3 with
    // the denominator forgotten and 2/9 with the numerator forgotten.
    const Expr right = Expr::Divide{raised_number(n, *d->numerator), raised_number(n, *d->denominator)};
    // A part that is no number counts as not unit, so a forgotten letter is reported as well. The
    // two checks are independent, and one fraction can give two findings.
    auto left_is_unit = [](const Expr& e) {
      std::optional<Rational> v = number(e);
      return v && unit_or_zero(*v);
    };
    if (!left_is_unit(*d->denominator)) {
      Named values{{"raised", spell(*d->numerator, 0)}, {"left", spell(*d->denominator, 0)}, {"form", "fraction"}};
      out.push_back(local(Slip::part_not_raised, Expr::Divide{raised_number(n, *d->numerator), *d->denominator}, right,
                          false, std::move(values), place));
    }
    if (!left_is_unit(*d->numerator)) {
      Named values{{"raised", spell(*d->denominator, 0)}, {"left", spell(*d->numerator, 0)}, {"form", "fraction"}};
      out.push_back(local(Slip::part_not_raised, Expr::Divide{*d->numerator, raised_number(n, *d->denominator)}, right,
                          false, std::move(values), place));
    }
    return;
  }
  // The slip is the right value with its sign turned, whatever the parity: (-2)² gives -4 for 4,
  // and (-2)³ gives 8 for -8. Parity is passed along for the wording.
  if (std::optional<Rational> v = negative_number(base)) {
    std::optional<Rational> c = pow(*v, n);
    if (!c) return;
    Named values{{"power", spell(place, 0)}, {"parity", n % 2 != 0 ? "odd" : "even"}};
    out.push_back(local(Slip::power_of_negative, num(c->neg()), num(*c), true, std::move(values), place));
  }
}

}  // namespace

// Multiplies one factor at a time through checked and gives nothing as soon as a partial product
// leaves the bound. An exponent of 0 or less yields 1, so this is no reciprocal for negative
// exponents; the callers in this file pass 2 or more.
std::optional<Rational> pow(const Rational& v, std::int32_t n) {
  // 0, 1 and -1 never leave the bound, so their powers are answered directly
  // rather than by up to two billion multiplications; any other value leaves it
  // within a few hundred steps.
  if (n <= 0) return Rational::one();
  if (v == Rational::zero() || v.is_one()) return v;
  if (v.abs().is_one()) return n % 2 == 0 ? v.abs() : v;
  Rational out = Rational::one();
  for (std::int32_t i = 0; i < n; ++i) {
    std::optional<Rational> next = checked(out.mul(v));
    if (!next) return std::nullopt;
    out = std::move(*next);
  }
  return out;
}

// Finds the smallest k from 0 to 6 for which r·10^k is whole. 0.25 goes to 2.5 and then 25, so k =
// 2; 1/3 never becomes whole and gives nothing.
std::optional<int> decimal_places(const Rational& r) {
  Rational scaled = r;
  for (int k = 0; k <= 6; ++k) {
    if (scaled.is_integer()) return k;
    // Six places are the limit, so the value is not scaled again after the last test.
    if (k == 6) break;
    std::optional<Rational> next = checked(scaled.mul(rat(10)));
    if (!next) return std::nullopt;
    scaled = std::move(*next);
  }
  return std::nullopt;
}

// Writes r with exactly k places, using the row's decimal mark. It gives nothing for negative
// values and for values that need more than k places. Trailing zeros are kept: 0.2 with k = 2 is
// scaled to 20 and written with the decimals 20.
std::optional<std::string> decimal(const Rational& r, int k, const notation::Notation& row) {
  Rational scaled = r;
  for (int i = 0; i < k; ++i) {
    std::optional<Rational> next = checked(scaled.mul(rat(10)));
    if (!next) return std::nullopt;
    scaled = std::move(*next);
  }
  if (!scaled.is_integer() || scaled.is_negative()) return std::nullopt;
  std::string digits = scaled.numerator();
  // Whole numbers are written without a decimal mark.
  if (k == 0) return digits;
  // At least one digit must stand before the mark. 0.05 with k = 2 scales to "5", is padded to
  // "005" and is cut after the first 0.
  const std::size_t width = static_cast<std::size_t>(k) + 1;
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  const std::size_t cut = digits.size() - static_cast<std::size_t>(k);
  return digits.substr(0, cut) + row.decimal + digits.substr(cut);
}

void powers(const Expr& place, std::string_view letter, std::vector<Local>& out) {
  if (const auto* p = as<Expr::IntegerPower>(place)) power_rules(place, *p, letter, out);
}

// Looks for v·base^n read as (v·base)^n, with exactly two factors and the number in front. The
// base is either the given letter or a positive number.
void coefficient_in_power(const Expr& place, std::string_view letter, std::vector<Local>& out) {
  const auto* m = as<Expr::Multiply>(place);
  if (m == nullptr || m->factors.size() != 2) return;
  const auto* v = as<Expr::Rational>(m->factors[0]);
  const auto* power = as<Expr::IntegerPower>(m->factors[1]);
  if (v == nullptr || unit_or_zero(v->value) || power == nullptr || power->exponent < 2) return;
  const Expr& base = *power->base;
  const std::int32_t n = power->exponent;
  Named values{{"product", spell(coefficient_times(v->value, base), 0)},
               {"power", spell(m->factors[1], 0)},
               {"base", spell(base, 0)}};
  // With the letter as base nothing can be worked out: 3x² is set against (3x)², and the place
  // itself serves as the right line.
  if (const auto* s = as<Expr::Symbol>(base); s && s->id == letter) {
    out.push_back(local(Slip::coefficient_in_power, Expr::IntegerPower{coefficient_times(v->value, base), n}, place,
                        false, std::move(values), place));
    return;
  }
  const auto* b = as<Expr::Rational>(base);
  // Another letter or a negated base is no number node and stops here, as do numbers that are zero
  // or below, and 1.
  if (b == nullptr || !(b->value > Rational::zero()) || b->value.is_one()) return;
  std::optional<Rational> p = checked(v->value.mul(b->value));
  std::optional<Rational> q = pow(b->value, n);
  if (!p || !q) return;
  // For 2·3² the wrong line is 6² and the right one 2·9. The wrong power stays written out, so the
  // misplaced coefficient remains visible.
  out.push_back(local(Slip::coefficient_in_power, Expr::IntegerPower{num(*p), n}, Expr::Multiply{{num(v->value), num(*q)}},
                      true, std::move(values), place));
}

// Shifts the point of a correct product by one to three places both ways. It needs two
// non-negative number factors, each with at most six decimal places.
void decimal_point(const Expr& place, const notation::Notation& row, std::vector<Local>& out) {
  const auto* m = as<Expr::Multiply>(place);
  if (m == nullptr || m->factors.size() != 2) return;
  const auto* a = as<Expr::Rational>(m->factors[0]);
  const auto* b = as<Expr::Rational>(m->factors[1]);
  if (a == nullptr || b == nullptr || a->value.is_negative() || b->value.is_negative()) return;
  std::optional<int> k1 = decimal_places(a->value);
  std::optional<int> k2 = decimal_places(b->value);
  std::optional<Rational> p = checked(a->value.mul(b->value));
  if (!k1 || !k2 || !p) return;
  // The places of the factors add up, and the product is written with that many: 0.3·0.2 has 1 + 1
  // = 2 places and the product 0.06.
  const int places = *k1 + *k2;
  // Two whole factors have no point to misplace, and shifting the point of zero changes nothing.
  if (places == 0 || *p == Rational::zero()) return;
  std::optional<std::string> sa = decimal(a->value, *k1, row);
  std::optional<std::string> sb = decimal(b->value, *k2, row);
  std::optional<std::string> sp = decimal(*p, places, row);
  if (!sa || !sb || !sp) return;
  const std::string factors = *sa + "·" + *sb;
  for (int f : {10, 100, 1000}) {
    for (bool times : {true, false}) {
      // For 0.06 the first two wrong values are 0.6 and 0.006. A shift that leaves the bound is
      // skipped without ending the loop.
      std::optional<Rational> w = checked(times ? p->mul(rat(f)) : p->div(rat(f)));
      if (!w) continue;
      Named values{{"factors", factors}, {"places", std::to_string(places)}, {"product", *sp}, {"place", factors}};
      out.push_back(Local{num(*w), place, std::nullopt, std::move(values), Slip::decimal_point});
    }
  }
}

}  // namespace lumaro::slips::books
