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

const mpz_class kDivisorBound("1000000000000");

// The same 256-bit bound that Rational holds every result to.
constexpr std::size_t kBoundBits = 256;

bool within_bound(const mpq_class& q) {
  return mpz_sizeinbase(q.get_num_mpz_t(), 2) <= kBoundBits && mpz_sizeinbase(q.get_den_mpz_t(), 2) <= kBoundBits;
}

// (a + b) / 2, each of the two steps held to Rational's bound.
core::Result<Rational> midpoint(const Rational& a, const Rational& b) {
  mpq_class sum;
  mpq_add(sum.get_mpq_t(), a.value().get_mpq_t(), b.value().get_mpq_t());
  if (!within_bound(sum)) return std::unexpected(Rational::bounded(std::move(sum)).error());
  mpq_div_2exp(sum.get_mpq_t(), sum.get_mpq_t(), 1);
  return Rational::bounded(std::move(sum));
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

// Fractions already within the bound, as coefficients without trailing zeros.
Coefficients to_coefficients(std::vector<mpq_class> raw) {
  while (!raw.empty() && sgn(raw.back()) == 0) raw.pop_back();
  Coefficients out;
  out.reserve(raw.size());
  for (mpq_class& c : raw) out.push_back(*Rational::bounded(std::move(c)));
  return out;
}

// A polynomial as L·p with integer coefficients, L > 0 the least common
// multiple of its denominators, for evaluating signs without a common-factor
// step at every operation.
struct Scaled {
  mpz_class scale;
  std::vector<mpz_class> integers;  // constant term first
  std::size_t scale_bits = 0;
};

Scaled scaled(const Coefficients& p) {
  Scaled out;
  out.integers.reserve(p.size());
  out.scale = 1;
  for (const Rational& c : p) mpz_lcm(out.scale.get_mpz_t(), out.scale.get_mpz_t(), c.value().get_den_mpz_t());
  for (const Rational& c : p) out.integers.push_back(c.value().get_num() * (out.scale / c.value().get_den()));
  out.scale_bits = mpz_sizeinbase(out.scale.get_mpz_t(), 2);
  return out;
}

// The sign of p(a/b) (b > 0) by Horner's rule on integers: after t steps the
// running value is N / (L·b^t). Every value Rational's Horner rule passes
// through equals one of these fractions, and a fraction in lowest terms is no
// larger than any other writing of it, so when every N and L·b^t stays within
// the bound so do Rational's values. Nothing when that is not shown: the
// caller then evaluates with fractions, which also reports the failure.
std::optional<int> fast_sign(const Scaled& p, const mpz_class& a, const mpz_class& b) {
  if (p.scale_bits > kBoundBits) return std::nullopt;
  const std::size_t b_bits = mpz_sizeinbase(b.get_mpz_t(), 2);
  const bool b_one = b == 1;
  mpz_class n;
  mpz_class power = 1;  // b^t
  mpz_class term;
  std::size_t t = 0;
  for (auto it = p.integers.rbegin(); it != p.integers.rend(); ++it) {
    if (it != p.integers.rbegin()) {
      n *= a;  // the running value times x, over L·b^(t+1)
      ++t;
      if (!b_one) power *= b;
      if (p.scale_bits + t * b_bits > kBoundBits) return std::nullopt;
      if (mpz_sizeinbase(n.get_mpz_t(), 2) > kBoundBits) return std::nullopt;
    }
    if (b_one) {
      n += *it;
    } else {
      mpz_mul(term.get_mpz_t(), it->get_mpz_t(), power.get_mpz_t());
      n += term;
    }
    if (mpz_sizeinbase(n.get_mpz_t(), 2) > kBoundBits) return std::nullopt;
  }
  return sgn(n) < 0 ? -1 : (sgn(n) > 0 ? 1 : 0);
}

// Long division by integers (pseudo-division). With the dividend as R / Dr
// and the divisor as V / Dv over integers, after j steps the working
// remainder is R(j) / (Dr·l^j), l the divisor's leading integer, and
// R(j+1) = l·R(j) - top·V; the quotient's entry is top·Dv / (Dr·l^(j+1)) and
// each product Rational arithmetic forms is top·V[t] / (Dr·l^(j+1)). These
// are writings of the values that arithmetic passes through, and a fraction
// in lowest terms is no larger than any writing of it, so when every one of
// them stays within the bound, Rational arithmetic meets no failure and ends
// with the same quotient and remainder, reduced here once at the end. Nothing
// when that is not shown; nothing is charged.
std::optional<std::pair<Coefficients, Coefficients>> divide_by_integers(const Coefficients& dividend,
                                                                        const Coefficients& divisor) {
  const Scaled r_form = scaled(dividend);
  const Scaled v_form = scaled(divisor);
  if (r_form.scale_bits > kBoundBits || v_form.scale_bits > kBoundBits) return std::nullopt;
  const std::size_t m = divisor.size();
  const std::size_t n = dividend.size();
  const auto fits = [](const mpz_class& z) { return mpz_sizeinbase(z.get_mpz_t(), 2) <= kBoundBits; };
  std::vector<mpz_class> r = r_form.integers;
  const std::vector<mpz_class>& v = v_form.integers;
  const mpz_class& lead = v[m - 1];
  mpz_class denominator = r_form.scale;  // Dr·l^j
  std::vector<mpq_class> q(n - m + 1);
  mpz_class top;
  mpz_class product;
  for (std::size_t k = n - m + 1; k-- > 0;) {
    top = r[k + m - 1];
    denominator *= lead;
    if (!fits(denominator)) return std::nullopt;
    mpz_class& numerator = q[k].get_num();
    numerator = top * v_form.scale;
    if (!fits(numerator)) return std::nullopt;
    q[k].get_den() = denominator;
    for (std::size_t i = 0; i < k; ++i) {
      r[i] *= lead;
      if (!fits(r[i])) return std::nullopt;
    }
    for (std::size_t t = 0; t < m; ++t) {
      mpz_mul(product.get_mpz_t(), top.get_mpz_t(), v[t].get_mpz_t());
      if (!fits(product)) return std::nullopt;
      r[k + t] *= lead;
      r[k + t] -= product;
      if (!fits(r[k + t])) return std::nullopt;
    }
  }
  std::vector<mpq_class> remainder(m - 1);
  for (std::size_t i = 0; i + 1 < m; ++i) {
    remainder[i].get_num() = std::move(r[i]);
    remainder[i].get_den() = denominator;
    remainder[i].canonicalize();
  }
  for (mpq_class& c : q) c.canonicalize();
  return std::pair{to_coefficients(std::move(q)), to_coefficients(std::move(remainder))};
}

// Horner's rule as Rational arithmetic does it, on raw fractions when every
// step stays within the bound.
core::Result<Rational> evaluate(const Coefficients& p, const Rational& x) {
  if (std::optional<mpq_class> fast = fast_value(p, x)) return Rational::bounded(std::move(*fast));
  Rational acc;
  for (auto it = p.rbegin(); it != p.rend(); ++it) acc = LUMARO_TRY(LUMARO_TRY(acc.mul(x)).add(*it));
  return acc;
}

// The sign of p(x), charged as value_at: by integers when the bound is shown
// to hold, else as Rational arithmetic evaluates it.
core::Result<int> sign_at(const Coefficients& p, const Scaled& form, const Rational& x, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  if (std::optional<int> s = fast_sign(form, x.value().get_num(), x.value().get_den())) return *s;
  return sign(LUMARO_TRY(evaluate(p, x)));
}

// A Sturm sequence with the integer form of each member, evaluated for signs.
struct Prepared {
  const std::vector<Coefficients>& sequence;
  std::vector<Scaled> forms;

  explicit Prepared(const std::vector<Coefficients>& seq) : sequence(seq) {
    forms.reserve(seq.size());
    for (const Coefficients& p : seq) forms.push_back(scaled(p));
  }

  // The sign changes at x, charging one unit per member as changes_at does.
  core::Result<std::uint32_t> changes_at(const Rational& x, Budget& budget) const {
    std::vector<int> signs;
    signs.reserve(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) signs.push_back(LUMARO_TRY(sign_at(sequence[i], forms[i], x, budget)));
    return changes(signs);
  }
};

// The distinct real roots counted from a Sturm sequence's leading terms.
std::uint32_t count_of(const std::vector<Coefficients>& seq) {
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

}  // namespace

core::Result<Coefficients> of(const polynomial::Poly& p, std::string_view var) {
  Coefficients out = LUMARO_TRY(polynomial::Poly::coefficients(p, var));
  trim(out);
  return out;
}

core::Result<Rational> value_at(const Coefficients& p, const Rational& x, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  return evaluate(p, x);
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
  if (std::optional<std::pair<Coefficients, Coefficients>> fast = divide_by_integers(dividend, divisor)) {
    for (std::size_t k = n - m + 1; k-- > 0;) LUMARO_CHECK(budget.charge(1));
    return std::move(*fast);
  }
  // Raw GMP fractions whose storage is reused, with Rational's bound tested
  // after every quotient, product and difference, so that the first result
  // outside it fails exactly where Rational arithmetic would.
  std::vector<mpq_class> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = dividend[i].value();
  std::vector<mpq_class> q(n - m + 1);
  const mpq_class& lead = divisor[m - 1].value();
  mpq_class c;
  mpq_class product;
  for (std::size_t k = n - m + 1; k-- > 0;) {
    LUMARO_CHECK(budget.charge(1));
    mpq_div(c.get_mpq_t(), r[k + m - 1].get_mpq_t(), lead.get_mpq_t());
    if (!within_bound(c)) return std::unexpected(Rational::bounded(c).error());
    if (sgn(c) != 0) {
      for (std::size_t t = 0; t < m; ++t) {
        mpq_mul(product.get_mpq_t(), c.get_mpq_t(), divisor[t].value().get_mpq_t());
        if (!within_bound(product)) return std::unexpected(Rational::bounded(product).error());
        mpq_sub(r[k + t].get_mpq_t(), r[k + t].get_mpq_t(), product.get_mpq_t());
        if (!within_bound(r[k + t])) return std::unexpected(Rational::bounded(r[k + t]).error());
      }
    }
    q[k].swap(c);
  }
  r.resize(m - 1);
  return std::pair{to_coefficients(std::move(q)), to_coefficients(std::move(r))};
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
  return count_of(LUMARO_TRY(sturm(p, budget)));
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
  // The root count and the isolation both stand on the Sturm sequence. It is
  // built once; the second building is charged as if it ran again, so the
  // work counted is the same as counting first and building afresh.
  if (p.size() <= 1) return std::optional<Rational>();
  const std::uint64_t before = budget.work;
  const std::vector<Coefficients> seq = LUMARO_TRY(sturm(p, budget));
  if (count_of(seq) == 0) return std::optional<Rational>();
  LUMARO_CHECK(budget.charge(budget.work - before));
  const Prepared prepared(seq);
  const std::uint64_t members = seq.size();

  const Rational& lead = p.back();
  Rational m;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    const Rational ratio = LUMARO_TRY(p[k].div(lead)).abs();
    if (ratio > m) m = ratio;
  }
  const Rational bound = LUMARO_TRY(m.add(Rational::one()));
  Rational lo = bound.neg();
  Rational hi = bound;
  // Each step looks at the changes at lo and hi, then at lo again and at the
  // midpoint. A point keeps its changes, so only the midpoint is evaluated;
  // the evaluations known already are charged as made.
  std::uint32_t changes_lo = LUMARO_TRY(prepared.changes_at(lo, budget));
  std::uint32_t changes_hi = LUMARO_TRY(prepared.changes_at(hi, budget));
  for (;;) {
    if ((changes_lo > changes_hi ? changes_lo - changes_hi : 0u) < 2) break;
    Rational mid = LUMARO_TRY(midpoint(lo, hi));
    LUMARO_CHECK(budget.charge(members));  // lo again
    const std::uint32_t changes_mid = LUMARO_TRY(prepared.changes_at(mid, budget));
    if (changes_mid < changes_lo) {
      hi = std::move(mid);
      changes_hi = changes_mid;
    } else {
      lo = std::move(mid);
      changes_lo = changes_mid;
    }
    LUMARO_CHECK(budget.charge(2 * members));  // lo and hi at the next step
  }
  // Narrowing needs only the sign of p at each point.
  static const Rational epsilon = *Rational::make("1", "1000000");
  const Scaled form = scaled(p);
  const int f = LUMARO_TRY(sign_at(p, form, hi, budget));
  if (f == 0) return std::optional<Rational>(hi);
  for (;;) {
    if (LUMARO_TRY(hi.sub(lo)) <= epsilon) return std::optional<Rational>(LUMARO_TRY(midpoint(lo, hi)));
    Rational mid = LUMARO_TRY(midpoint(lo, hi));
    const int v = LUMARO_TRY(sign_at(p, form, mid, budget));
    if (v == 0) return std::optional<Rational>(mid);
    (v == f ? hi : lo) = std::move(mid);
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
