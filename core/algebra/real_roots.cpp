#include "core/algebra/real_roots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/algebra/rewrite.hpp"
#include "core/result.hpp"

namespace lumaro::algebra::real_roots {
namespace {

int sign(const Rational& r) {
  const int s = sgn(r.value());
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

void trim(Coefficients& p) {
  while (!p.empty() && p.back() == Rational::zero()) p.pop_back();
}

Coefficients negated(const Coefficients& p) {
  Coefficients out;
  out.reserve(p.size());
  for (const Rational& c : p) out.push_back(c.neg());
  return out;
}

// Sign changes along a list of signs, zeros skipped.
std::uint32_t changes(const std::vector<int>& signs) {
  std::uint32_t n = 0;
  int last = 0;
  for (int s : signs) {
    if (s == 0) continue;
    if (last != 0 && s != last) ++n;
    last = s;
  }
  return n;
}

core::Result<Rational> midpoint(const Rational& a, const Rational& b) {
  const Rational sum = LUMARO_TRY(a.add(b));
  return sum.div(rational(2));
}

const mpz_class kDivisorBound("1000000000000");

// The same 256-bit bound that Rational holds every result to.
bool within_bound(const mpq_class& q) {
  return mpz_sizeinbase(q.get_num_mpz_t(), 2) <= 256 && mpz_sizeinbase(q.get_den_mpz_t(), 2) <= 256;
}

// Horner's rule on raw GMP fractions that reuse their storage, checking the
// bound after every operation as Rational does. Nothing when a step leaves the
// bound: the caller then repeats the work with Rational to report that step's
// own failure.
std::optional<mpq_class> fast_value(const Coefficients& p, const Rational& x) {
  mpq_class acc;
  for (auto it = p.rbegin(); it != p.rend(); ++it) {
    acc *= x.value();
    if (!within_bound(acc)) return std::nullopt;
    acc += it->value();
    if (!within_bound(acc)) return std::nullopt;
  }
  return acc;
}

}  // namespace

core::Result<Coefficients> of(const polynomial::Poly& p, std::string_view var) {
  Coefficients out = LUMARO_TRY(polynomial::Poly::coefficients(p, var));
  trim(out);
  return out;
}

core::Result<Rational> value_at(const Coefficients& p, const Rational& x, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  if (std::optional<mpq_class> fast = fast_value(p, x)) return Rational::bounded(std::move(*fast));
  Rational acc;
  for (auto it = p.rbegin(); it != p.rend(); ++it) acc = LUMARO_TRY(LUMARO_TRY(acc.mul(x)).add(*it));
  return acc;
}

core::Result<Coefficients> derivative(const Coefficients& p, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  Coefficients out;
  if (p.size() <= 1) return out;
  out.reserve(p.size() - 1);
  for (std::size_t k = 1; k < p.size(); ++k) out.push_back(LUMARO_TRY(p[k].mul(rational(static_cast<std::int64_t>(k)))));
  trim(out);
  return out;
}

core::Result<std::pair<Coefficients, Coefficients>> divide(const Coefficients& dividend, const Coefficients& divisor,
                                                           Budget& budget) {
  const std::size_t m = divisor.size();
  const std::size_t n = dividend.size();
  if (m == 0) return std::unexpected(error("undefined_expression", "Polynomial division by zero is undefined."));
  if (n < m) return std::pair{Coefficients{}, dividend};
  Coefficients r = dividend;
  Coefficients q(n - m + 1);
  for (std::size_t k = n - m + 1; k-- > 0;) {
    LUMARO_CHECK(budget.charge(1));
    Rational c = LUMARO_TRY(r[k + m - 1].div(divisor[m - 1]));
    if (c != Rational::zero()) {
      for (std::size_t t = 0; t < m; ++t) r[k + t] = LUMARO_TRY(r[k + t].sub(LUMARO_TRY(c.mul(divisor[t]))));
    }
    q[k] = std::move(c);
  }
  r.resize(m - 1);
  trim(q);
  trim(r);
  return std::pair{std::move(q), std::move(r)};
}

core::Result<Coefficients> quotient(const Coefficients& dividend, const Coefficients& divisor, Budget& budget) {
  return LUMARO_TRY(divide(dividend, divisor, budget)).first;
}

core::Result<Coefficients> monic(const Coefficients& p) {
  if (p.empty()) return p;
  const Rational lead = p.back();
  Coefficients out;
  out.reserve(p.size());
  for (const Rational& c : p) out.push_back(LUMARO_TRY(c.div(lead)));
  return out;
}

core::Result<Coefficients> gcd(const Coefficients& first, const Coefficients& second, Budget& budget) {
  Coefficients a = first;
  Coefficients b = second;
  while (!b.empty()) {
    auto [q, r] = LUMARO_TRY(divide(a, b, budget));
    a = std::move(b);
    b = std::move(r);
  }
  return monic(a);
}

core::Result<Coefficients> square_free(const Coefficients& p, Budget& budget) {
  if (p.size() <= 1) return p;
  const Coefficients g = LUMARO_TRY(gcd(p, LUMARO_TRY(derivative(p, budget)), budget));
  return monic(LUMARO_TRY(quotient(p, g, budget)));
}

core::Result<Coefficients> without(const Coefficients& p, const Coefficients& q, Budget& budget) {
  if (q.size() <= 1) return p;
  const Coefficients g = LUMARO_TRY(gcd(p, q, budget));
  if (g.size() >= 2) return quotient(p, g, budget);
  return p;
}

core::Result<std::vector<Coefficients>> sturm(const Coefficients& p, Budget& budget) {
  std::vector<Coefficients> seq;
  seq.push_back(p);
  seq.push_back(LUMARO_TRY(derivative(p, budget)));
  while (seq.back().size() >= 2) {
    auto [q, r] = LUMARO_TRY(divide(seq[seq.size() - 2], seq.back(), budget));
    if (r.empty()) break;
    seq.push_back(negated(r));
  }
  std::erase_if(seq, [](const Coefficients& c) { return c.empty(); });
  return seq;
}

core::Result<std::uint32_t> changes_at(const std::vector<Coefficients>& sequence, const Rational& x, Budget& budget) {
  std::vector<int> signs;
  signs.reserve(sequence.size());
  for (const Coefficients& p : sequence) signs.push_back(sign(LUMARO_TRY(value_at(p, x, budget))));
  return changes(signs);
}

core::Result<std::uint32_t> count(const Coefficients& p, Budget& budget) {
  if (p.size() <= 1) return 0u;
  const std::vector<Coefficients> seq = LUMARO_TRY(sturm(p, budget));
  std::vector<int> at_minus;
  std::vector<int> at_plus;
  for (const Coefficients& s : seq) {
    const int lead = sign(s.back());
    const bool even = (s.size() - 1) % 2 == 0;
    at_minus.push_back(even ? lead : -lead);
    at_plus.push_back(lead);
  }
  const std::uint32_t minus = changes(at_minus);
  const std::uint32_t plus = changes(at_plus);
  return minus > plus ? minus - plus : 0u;
}

std::optional<std::vector<mpz_class>> divisors(const mpz_class& n) {
  const mpz_class magnitude = abs(n);
  if (magnitude == 0 || magnitude > kDivisorBound) return std::nullopt;
  const std::uint64_t v = magnitude.get_ui();
  std::vector<mpz_class> small;
  std::vector<mpz_class> large;
  for (std::uint64_t i = 1; i * i <= v; ++i) {
    if (v % i != 0) continue;
    small.emplace_back(std::to_string(i));
    if (i * i != v) large.emplace_back(std::to_string(v / i));
  }
  small.insert(small.end(), large.rbegin(), large.rend());
  return small;
}

core::Result<std::optional<Rational>> rational_root(const Coefficients& p, Budget& budget) {
  if (p.size() <= 1) return std::optional<Rational>();
  if (p.front() == Rational::zero()) return std::optional<Rational>(Rational::zero());
  mpz_class l = 1;
  for (const Rational& c : p) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), c.value().get_den_mpz_t());
  auto scaled = [&l](const Rational& c) -> mpz_class { return c.value().get_num() * (l / c.value().get_den()); };
  const auto ps = divisors(scaled(p.front()));
  const auto qs = divisors(scaled(p.back()));
  if (!ps || !qs) return std::optional<Rational>();
  std::vector<std::pair<mpz_class, mpz_class>> candidates;
  for (const mpz_class& u : *ps) {
    for (const mpz_class& v : *qs) {
      mpz_class g;
      mpz_gcd(g.get_mpz_t(), u.get_mpz_t(), v.get_mpz_t());
      if (g == 1) candidates.emplace_back(u, v);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first * b.second < b.first * a.second; });
  if (candidates.size() > 400) candidates.resize(400);
  for (const auto& [u, v] : candidates) {
    // Both within 10^12 and coprime, so the fraction is in lowest terms and bounded.
    const Rational positive = LUMARO_TRY(Rational::bounded(mpq_class(u, v)));
    if (sign(LUMARO_TRY(value_at(p, positive, budget))) == 0) return std::optional<Rational>(positive);
    const Rational negative = positive.neg();
    if (sign(LUMARO_TRY(value_at(p, negative, budget))) == 0) return std::optional<Rational>(negative);
  }
  return std::optional<Rational>();
}

core::Result<std::optional<Rational>> near_root(const Coefficients& p, Budget& budget) {
  if (LUMARO_TRY(count(p, budget)) == 0) return std::optional<Rational>();
  const std::vector<Coefficients> seq = LUMARO_TRY(sturm(p, budget));
  const Rational& lead = p.back();
  Rational m;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    const Rational ratio = LUMARO_TRY(p[k].div(lead)).abs();
    if (ratio > m) m = ratio;
  }
  const Rational bound = LUMARO_TRY(m.add(Rational::one()));
  Rational lo = bound.neg();
  Rational hi = bound;
  for (;;) {
    const std::uint32_t at_lo = LUMARO_TRY(changes_at(seq, lo, budget));
    const std::uint32_t at_hi = LUMARO_TRY(changes_at(seq, hi, budget));
    if ((at_lo > at_hi ? at_lo - at_hi : 0u) < 2) break;
    Rational mid = LUMARO_TRY(midpoint(lo, hi));
    const std::uint32_t at_lo_again = LUMARO_TRY(changes_at(seq, lo, budget));
    const std::uint32_t at_mid = LUMARO_TRY(changes_at(seq, mid, budget));
    (at_mid < at_lo_again ? hi : lo) = std::move(mid);
  }
  const Rational epsilon = LUMARO_TRY(Rational::make("1", "1000000"));
  const Rational at_hi = LUMARO_TRY(value_at(p, hi, budget));
  if (at_hi == Rational::zero()) return std::optional<Rational>(hi);
  const int f = sign(at_hi);
  for (;;) {
    if (LUMARO_TRY(hi.sub(lo)) <= epsilon) return std::optional<Rational>(LUMARO_TRY(midpoint(lo, hi)));
    Rational mid = LUMARO_TRY(midpoint(lo, hi));
    const Rational v = LUMARO_TRY(value_at(p, mid, budget));
    if (v == Rational::zero()) return std::optional<Rational>(mid);
    (sign(v) == f ? hi : lo) = std::move(mid);
  }
}

std::string three_decimals(const Rational& x) {
  // %.3f rounds the double's exact binary value to nearest, ties to even.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.3f", x.approximate());
  std::string out = buffer;
  if (out == "-0.000") out = "0.000";
  return out;
}

}  // namespace lumaro::algebra::real_roots
