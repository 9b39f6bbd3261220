#include "core/algebra/polynomial.hpp"

#include <array>

#include "core/support/result.hpp"

namespace lumaro::algebra::polynomial {
namespace {

using scalar::Expr;

constexpr std::string_view kSurd = "surd:";

MathError limits() {
  return error("computation_limit", "Polynomial arithmetic admits eight variables, degree twelve and 256 terms.");
}

MathError needs_context() {
  return error("needs_context", "Give values to the remaining parameters or choose a symbolic operation.");
}

unsigned total_degree(const Monomial& m) {
  unsigned sum = 0;
  for (const auto& [name, e] : m) sum += e;
  return sum;
}

// More than kMaxVariables distinct names over all monomials. Stops counting as
// soon as the bound is passed.
bool too_many_variables(const Poly& poly) {
  std::array<std::string_view, Poly::kMaxVariables + 1> seen;
  std::size_t count = 0;
  for (const auto& [monomial, c] : poly.terms) {
    for (const auto& [name, e] : monomial) {
      bool known = false;
      for (std::size_t i = 0; i < count && !known; ++i) known = seen[i] == name;
      if (known) continue;
      if (count == Poly::kMaxVariables) return true;
      seen[count++] = name;
    }
  }
  return false;
}

// Whether every monomial is a power of `var` alone: what coefficients() asks,
// without copying the coefficients out.
bool only_in(const Poly& poly, std::string_view var) {
  for (const auto& [m, c] : poly.terms)
    for (const auto& [name, e] : m)
      if (name != var) return false;
  return true;
}

// The monomial x^e alone (the empty monomial for e = 0).
Monomial power_of(std::string_view var, std::uint16_t e) {
  if (e == 0) return {};
  return {{std::string(var), e}};
}

}  // namespace

bool is_surd(std::string_view name) { return name.starts_with(kSurd); }

std::optional<Rational> surd_prime(std::string_view name) {
  if (!is_surd(name)) return std::nullopt;
  auto value = Rational::make(name.substr(kSurd.size()), "1");
  if (!value) return std::nullopt;
  return std::move(*value);
}

Poly Poly::one() { return constant(Rational::one()); }

Poly Poly::symbol(std::string name) {
  Poly p;
  p.terms.emplace(Monomial{{std::move(name), 1}}, Rational::one());
  return p;
}

Poly Poly::constant(const Rational& value) {
  Poly p;
  if (value != Rational::zero()) p.terms.emplace(Monomial{}, value);
  return p;
}

core::Result<void> Poly::put(Poly& poly, const Monomial& monomial, const Rational& coefficient, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  auto it = poly.terms.find(monomial);
  if (it == poly.terms.end()) {
    if (coefficient == Rational::zero()) return {};
    it = poly.terms.emplace(monomial, coefficient).first;
  } else {
    Rational sum = LUMARO_TRY(it->second.add(coefficient));
    if (sum == Rational::zero()) {
      poly.terms.erase(it);
      return {};
    }
    it->second = std::move(sum);
  }
  // The limits held before this term was stored, so only it can break them.
  if (poly.terms.size() > kMaxTerms) return std::unexpected(limits());
  if (!monomial.empty() && too_many_variables(poly)) return std::unexpected(limits());
  if (total_degree(monomial) > kMaxDegree) return std::unexpected(limits());
  return {};
}

core::Result<Poly> Poly::add(const Poly& a, const Poly& b, Budget& budget) {
  Poly sum = a;
  for (const auto& [m, c] : b.terms) LUMARO_CHECK(put(sum, m, c, budget));
  return sum;
}

Poly Poly::neg(const Poly& a) {
  Poly out = a;
  for (auto& [m, c] : out.terms) c = c.neg();
  return out;
}

core::Result<Poly> Poly::sub(const Poly& a, const Poly& b, Budget& budget) { return add(a, neg(b), budget); }

core::Result<Poly> Poly::mul(const Poly& a, const Poly& b, Budget& budget) {
  Poly out;
  Monomial product;
  for (const auto& [m1, c1] : a.terms) {
    for (const auto& [m2, c2] : b.terms) {
      LUMARO_CHECK(budget.charge(1));
      Rational coefficient = LUMARO_TRY(c1.mul(c2));
      // Both monomials are sorted by name, so a merge keeps the product sorted.
      product.clear();
      auto i = m1.begin();
      auto j = m2.begin();
      auto emit = [&](const std::string& name, unsigned e) -> core::Result<void> {
        if (auto prime = surd_prime(name)) {
          for (unsigned pair = 0; pair < e / 2; ++pair) coefficient = LUMARO_TRY(coefficient.mul(*prime));
          if (e % 2 == 1) product.emplace_back(name, 1);
          return {};
        }
        // Above the 16-bit field the degree limit refuses the term anyway.
        if (e > kMaxDegree) return std::unexpected(limits());
        product.emplace_back(name, static_cast<std::uint16_t>(e));
        return {};
      };
      while (i != m1.end() || j != m2.end()) {
        if (j == m2.end() || (i != m1.end() && i->first < j->first)) {
          LUMARO_CHECK(emit(i->first, i->second));
          ++i;
        } else if (i == m1.end() || j->first < i->first) {
          LUMARO_CHECK(emit(j->first, j->second));
          ++j;
        } else {
          LUMARO_CHECK(emit(i->first, unsigned{i->second} + j->second));
          ++i;
          ++j;
        }
      }
      LUMARO_CHECK(put(out, product, coefficient, budget));
    }
  }
  return out;
}

core::Result<Poly> Poly::scale(const Poly& a, const Rational& factor, Budget& budget) {
  if (factor == Rational::zero()) return Poly{};
  return mul(a, constant(factor), budget);
}

core::Result<Poly> Poly::power(const Poly& a, std::uint32_t exponent, Budget& budget) {
  Poly result = one();
  Poly base = a;
  std::uint32_t e = exponent;
  while (e != 0) {
    LUMARO_CHECK(budget.charge(0));
    if (e % 2 == 1) result = LUMARO_TRY(mul(result, base, budget));
    if (e < 2) break;
    base = LUMARO_TRY(mul(base, base, budget));
    e /= 2;
  }
  return result;
}

std::uint16_t Poly::degree(const Poly& a, std::string_view var) {
  std::uint16_t d = 0;
  for (const auto& [m, c] : a.terms)
    for (const auto& [name, e] : m)
      if (name == var && e > d) d = e;
  return d;
}

core::Result<std::vector<Rational>> Poly::coefficients(const Poly& a, std::string_view var) {
  for (const auto& [m, c] : a.terms)
    for (const auto& [name, e] : m)
      if (name != var) return std::unexpected(needs_context());
  std::vector<Rational> out(std::size_t{degree(a, var)} + 1);
  for (const auto& [m, c] : a.terms) out[m.empty() ? 0 : m.front().second] = c;
  return out;
}

std::pair<std::uint16_t, Rational> Poly::leading(const Poly& a, std::string_view var) {
  const std::uint16_t d = degree(a, var);
  auto it = a.terms.find(power_of(var, d));
  return {d, it == a.terms.end() ? Rational::zero() : it->second};
}

core::Result<std::pair<Poly, Poly>> Poly::div_rem(const Poly& dividend, const Poly& divisor, std::string_view var,
                                                  Budget& budget) {
  if (!only_in(dividend, var) || !only_in(divisor, var)) return std::unexpected(needs_context());
  if (divisor.is_zero()) return std::unexpected(error("undefined_expression", "Polynomial division by zero is undefined."));
  Poly q;
  Poly r = dividend;
  const auto [l, c] = leading(divisor, var);
  while (!r.is_zero()) {
    // r has only powers of `var`, so its last term in monomial order is the
    // leading one; it is read in place rather than copied.
    const auto& [top, lead] = *std::prev(r.terms.end());
    const std::uint16_t d = top.empty() ? 0 : top.front().second;
    if (d < l) break;
    LUMARO_CHECK(budget.charge(1));
    // t := (a / c) var^(d - l); q := q + t; r := r - t * divisor. Both sums are
    // made in place, with the charges of the sum, product and sum they stand
    // for: the divisor has only `var`, so every product term is var^k times
    // a coefficient and the product itself stays within the limits.
    const std::uint16_t shift = static_cast<std::uint16_t>(d - l);
    const Rational factor = LUMARO_TRY(lead.div(c));
    LUMARO_CHECK(put(q, power_of(var, shift), factor, budget));
    for (const auto& [m, coefficient] : divisor.terms) {
      LUMARO_CHECK(budget.charge(2));
      const std::uint16_t e = static_cast<std::uint16_t>((m.empty() ? 0 : m.front().second) + shift);
      LUMARO_CHECK(put(r, power_of(var, e), LUMARO_TRY(factor.mul(coefficient)).neg(), budget));
    }
  }
  return std::pair{std::move(q), std::move(r)};
}

core::Result<Poly> Poly::gcd(const Poly& a0, const Poly& b0, std::string_view var, Budget& budget) {
  Poly a = a0;
  Poly b = b0;
  while (!b.is_zero()) {
    auto [q, r] = LUMARO_TRY(div_rem(a, b, var, budget));
    a = std::move(b);
    b = std::move(r);
  }
  if (a.is_zero()) return one();
  const Rational inverse = LUMARO_TRY(Rational::one().div(leading(a, var).second));
  return scale(a, inverse, budget);
}

core::Result<Rational> Poly::eval(const Poly& a, std::string_view var, const Rational& value, Budget& budget) {
  const std::vector<Rational> cs = LUMARO_TRY(coefficients(a, var));
  Rational acc;
  for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
    LUMARO_CHECK(budget.charge(2));
    acc = LUMARO_TRY(LUMARO_TRY(acc.mul(value)).add(*it));
  }
  return acc;
}

Expr Poly::expr(const Poly& a) {
  std::vector<Expr> terms;
  terms.reserve(a.terms.size());
  for (auto it = a.terms.rbegin(); it != a.terms.rend(); ++it) {
    const auto& [monomial, coefficient] = *it;
    std::vector<Expr> factors;
    factors.reserve(monomial.size() + 1);
    if (!(coefficient.is_one() && !monomial.empty())) factors.push_back(Expr::Rational{coefficient});
    for (const auto& [name, e] : monomial) {
      Expr base = Expr::Symbol{name};
      if (auto prime = surd_prime(name)) base = Expr::Root{Expr(Expr::Rational{*prime})};
      factors.push_back(e == 1 ? std::move(base) : Expr(Expr::IntegerPower{std::move(base), e}));
    }
    if (factors.size() == 1) {
      terms.push_back(std::move(factors.front()));
    } else {
      terms.push_back(Expr::Multiply{std::move(factors)});
    }
  }
  if (terms.empty()) return Expr::Rational{};
  if (terms.size() == 1) return std::move(terms.front());
  return Expr::Add{std::move(terms)};
}

std::optional<Rational> Poly::scalar(const Poly& a) {
  for (const auto& [m, c] : a.terms)
    if (!m.empty()) return std::nullopt;
  if (a.terms.empty()) return Rational::zero();
  return a.terms.begin()->second;
}

bool Poly::has_root(const Poly& a) {
  for (const auto& [m, c] : a.terms)
    for (const auto& [name, e] : m)
      if (is_surd(name)) return true;
  return false;
}

ExponentMap Poly::common_monomial(const Poly& a) {
  ExponentMap common;
  if (a.terms.empty()) return common;
  for (const auto& [name, e] : a.terms.begin()->first) common.emplace(name, e);
  for (const auto& [m, c] : a.terms) {
    for (auto it = common.begin(); it != common.end();) {
      std::uint16_t other = 0;
      for (const auto& [name, e] : m)
        if (name == it->first) other = e;
      it->second = std::min(it->second, other);
      it = it->second == 0 ? common.erase(it) : std::next(it);
    }
  }
  return common;
}

Poly Poly::divide_monomial(const Poly& a, const ExponentMap& by) {
  Poly out;
  for (const auto& [m, c] : a.terms) {
    Monomial reduced;
    reduced.reserve(m.size());
    for (const auto& [name, e] : m) {
      auto it = by.find(name);
      const std::uint16_t minus = it == by.end() ? 0 : it->second;
      if (e != minus) reduced.emplace_back(name, static_cast<std::uint16_t>(e - minus));
    }
    out.terms.emplace(std::move(reduced), c);
  }
  return out;
}

Poly Poly::coefficient_polynomial(const Poly& a, std::string_view var, std::uint16_t power) {
  Poly out;
  for (const auto& [m, c] : a.terms) {
    std::uint16_t e = 0;
    Monomial rest;
    rest.reserve(m.size());
    for (const auto& [name, exponent] : m) {
      if (name == var) {
        e = exponent;
      } else {
        rest.emplace_back(name, exponent);
      }
    }
    if (e == power) out.terms.emplace(std::move(rest), c);
  }
  return out;
}

}  // namespace lumaro::algebra::polynomial
