#include "core/algebra/real_roots.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::real_roots {
namespace {

using trees::q;

Coefficients cs(std::vector<long> values) {
  Coefficients out;
  for (long v : values) out.push_back(q(v));
  return out;
}

template <class T>
T ok(core::Result<T> r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? std::move(*r) : T{};
}

TEST(RealRoots, SturmCounts) {
  Budget b = Budget::default_();
  EXPECT_EQ(ok(count(cs({-2, 0, 1}), b)), 2u);
  EXPECT_EQ(ok(count(cs({2, -3, 0, 1}), b)), 2u);  // (x - 1)^2 (x + 2)
  EXPECT_EQ(ok(count(cs({1, 0, 1}), b)), 0u);
  EXPECT_EQ(ok(count(cs({7}), b)), 0u);
  EXPECT_EQ(ok(count({}, b)), 0u);
  // (x^2 - 2)(x^2 - 3)(x - 1)(x + 5)... a degree-12 product of distinct linear factors.
  Coefficients p = cs({1});
  for (long r = -6; r <= 6; ++r) {
    if (r == 0) continue;
    Coefficients next(p.size() + 1);
    for (std::size_t k = 0; k < p.size(); ++k) {
      next[k + 1] = ok(next[k + 1].add(p[k]));
      next[k] = ok(next[k].sub(ok(p[k].mul(q(r)))));
    }
    p = next;
  }
  EXPECT_EQ(ok(count(p, b)), 12u);
  const auto seq = ok(sturm(cs({-2, 0, 1}), b));
  EXPECT_EQ(seq, (std::vector<Coefficients>{cs({-2, 0, 1}), cs({0, 2}), cs({2})}));
  EXPECT_EQ(ok(changes_at(seq, q(0), b)), 1u);
}

TEST(RealRoots, DivisionGcdSquareFreeAndWithout) {
  Budget b = Budget::default_();
  auto [quot, rem] = ok(divide(cs({-1, 0, 1}), cs({-1, 1}), b));
  EXPECT_EQ(quot, cs({1, 1}));
  EXPECT_TRUE(rem.empty());
  auto zero = divide(cs({1, 1}), {}, b);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().code, "undefined_expression");
  EXPECT_EQ(zero.error().message, "Polynomial division by zero is undefined.");
  EXPECT_EQ(ok(square_free(cs({2, -3, 0, 1}), b)), cs({-2, 1, 1}));
  EXPECT_EQ(ok(square_free(cs({4}), b)), cs({4}));
  EXPECT_EQ(ok(gcd(cs({-1, 0, 1}), cs({2, -3, 1}), b)), cs({-1, 1}));
  EXPECT_EQ(ok(without(cs({-1, 0, 1}), cs({-1, 1}), b)), cs({1, 1}));
  EXPECT_EQ(ok(without(cs({-1, 0, 1}), cs({3}), b)), cs({-1, 0, 1}));
  EXPECT_EQ(ok(derivative(cs({5}), b)), Coefficients{});
  EXPECT_EQ(ok(monic(cs({2, 4}))), (Coefficients{q(1, 2), q(1)}));
}

TEST(RealRoots, RationalRootTest) {
  Budget b = Budget::default_();
  EXPECT_EQ(ok(rational_root(cs({1, -3, 2}), b)), q(1, 2));
  EXPECT_EQ(ok(rational_root(cs({-2, 0, 1}), b)), std::nullopt);
  Budget fresh = Budget::default_();
  EXPECT_EQ(ok(rational_root(cs({0, -1, 0, 1}), fresh)), q(0));
  EXPECT_EQ(fresh.work, 0u);
  // A scaled constant term beyond 10^12 tries nothing.
  Coefficients big{q("1000000000001"), q(0), q(-1)};
  EXPECT_EQ(ok(rational_root(big, fresh)), std::nullopt);
  EXPECT_EQ(fresh.work, 0u);
  // Fractions are scaled by the common denominator: x/3 - 1/2 has the root 3/2.
  EXPECT_EQ(ok(rational_root(Coefficients{q(-1, 2), q(1, 3)}, b)), q(3, 2));
  EXPECT_EQ(ok(rational_root(cs({3, 1}), b)), q(-3));

  // At most 400 candidate pairs are tried. (x - r)(x^2 + N/r) has the one
  // real root r and the constant term -N, whose 6,720 divisors are the
  // candidates in increasing order: the 400th is tried, the 401st is not.
  const mpz_class n("963761198400");
  const std::vector<mpz_class> ds = *divisors(n);
  ASSERT_GT(ds.size(), 401u);
  auto with_root = [&n](const mpz_class& r) {
    const mpz_class s = n / r;
    return Coefficients{Rational::bounded(mpq_class(-n)).value(), Rational::bounded(mpq_class(s)).value(),
                        Rational::bounded(mpq_class(-r)).value(), q(1)};
  };
  Budget capped = Budget::default_();
  EXPECT_EQ(ok(rational_root(with_root(ds[399]), capped)), Rational::bounded(mpq_class(ds[399])).value());
  EXPECT_EQ(ok(rational_root(with_root(ds[400]), capped)), std::nullopt);
}

TEST(RealRoots, NearRootAndThreeDecimals) {
  Budget b = Budget::default_();
  const Rational r = ok(near_root(cs({-2, 0, 1}), b)).value();
  // |r + sqrt 2| <= 1/2,000,000, checked exactly: r lies within the bound around -sqrt 2.
  EXPECT_LT(r, q(0));
  const Rational lo = ok(r.sub(q(1, 2000000)));
  const Rational hi = ok(r.add(q(1, 2000000)));
  EXPECT_GE(ok(lo.mul(lo)), q(2));
  EXPECT_LE(ok(hi.mul(hi)), q(2));
  EXPECT_EQ(three_decimals(r), "-1.414");

  Budget again = Budget::default_();
  EXPECT_EQ(ok(near_root(cs({-1, 0, 1}), again)), q(-1));
  EXPECT_EQ(ok(near_root(cs({1, 0, 1}), again)), std::nullopt);

  EXPECT_EQ(three_decimals(q(-1, 10000)), "0.000");
  EXPECT_EQ(three_decimals(q(1, 8)), "0.125");
  EXPECT_EQ(three_decimals(q(2)), "2.000");
  EXPECT_EQ(three_decimals(q(-5, 4)), "-1.250");
}

TEST(RealRoots, ValuesBeyondTheRationalBoundFailAsRationalArithmeticDoes) {
  Budget b = Budget::default_();
  const std::string big(76, '9');  // within 256 bits; times 100 is not
  const Coefficients p{q(1), q(big)};
  auto over = value_at(p, q(100), b);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, "invalid_expression");
  EXPECT_EQ(over.error().message, "This operation exceeds the 256-bit exact integer limit.");
  EXPECT_EQ(ok(value_at(p, q(1), b)), ok(q(big).add(q(1))));
}

TEST(RealRoots, Divisors) {
  auto list = [](long n) {
    std::vector<long> out;
    if (auto d = divisors(mpz_class(n)))
      for (const mpz_class& v : *d) out.push_back(v.get_si());
    return out;
  };
  EXPECT_EQ(list(-12), (std::vector<long>{1, 2, 3, 4, 6, 12}));
  EXPECT_EQ(list(36), (std::vector<long>{1, 2, 3, 4, 6, 9, 12, 18, 36}));
  EXPECT_EQ(divisors(mpz_class(0)), std::nullopt);
  EXPECT_EQ(divisors(mpz_class("1000000000001")), std::nullopt);
  EXPECT_TRUE(divisors(mpz_class("1000000000000")).has_value());
}

TEST(RealRoots, BudgetStopsIsolation) {
  auto flag = std::make_shared<std::atomic<bool>>(true);
  Budget cancelled = Budget::new_(flag);
  auto r = count(cs({-2, 0, 1}), cancelled);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "canceled");
  Budget spent = Budget::default_();
  ASSERT_TRUE(spent.charge(Budget::kWorkLimit).has_value());
  auto n = near_root(cs({-2, 0, 1}), spent);
  ASSERT_FALSE(n.has_value());
  EXPECT_EQ(n.error().code, "computation_limit");
}

// The plain algorithm, step by step, which the module's raw-fraction and
// integer shortcuts must match: the same answers, the same refusals and the
// same work charged. What the module hands out is Rational arithmetic, held
// to the 256-bit bound; the chains whose members are never handed out (Sturm
// and Euclid chains, the remainder of a quotient, the values only tested for
// their sign) run on fractions of any size.
namespace plain {

core::Result<Rational> value_at(const Coefficients& p, const Rational& x, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  Rational acc;
  for (auto it = p.rbegin(); it != p.rend(); ++it) acc = LUMARO_TRY(LUMARO_TRY(acc.mul(x)).add(*it));
  return acc;
}

void trim(Coefficients& p) {
  while (!p.empty() && p.back() == Rational::zero()) p.pop_back();
}

core::Result<std::pair<Coefficients, Coefficients>> divide(const Coefficients& n, const Coefficients& d, Budget& budget) {
  if (n.size() < d.size()) return std::pair{Coefficients{}, n};
  const std::size_t m = d.size();
  Coefficients r = n;
  Coefficients q(n.size() - m + 1);
  for (std::size_t k = n.size() - m + 1; k-- > 0;) {
    LUMARO_CHECK(budget.charge(1));
    Rational c = LUMARO_TRY(r[k + m - 1].div(d[m - 1]));
    if (c != Rational::zero()) {
      for (std::size_t t = 0; t < m; ++t) r[k + t] = LUMARO_TRY(r[k + t].sub(LUMARO_TRY(c.mul(d[t]))));
    }
    q[k] = std::move(c);
  }
  r.resize(m - 1);
  trim(q);
  trim(r);
  return std::pair{std::move(q), std::move(r)};
}

core::Result<Coefficients> monic(const Coefficients& p) {
  Coefficients out;
  for (const Rational& c : p) out.push_back(LUMARO_TRY(c.div(p.back())));
  return out;
}

// Fractions of any size, for what is never handed out.
using Free = std::vector<mpq_class>;

Free free_of(const Coefficients& p) {
  Free out;
  for (const Rational& c : p) out.push_back(c.gmp());
  return out;
}

void trim(Free& p) {
  while (!p.empty() && sgn(p.back()) == 0) p.pop_back();
}

// A list handed out: every coefficient held to the bound.
core::Result<Coefficients> held(const Free& p) {
  Coefficients out;
  for (const mpq_class& c : p) out.push_back(LUMARO_TRY(Rational::bounded(c)));
  return out;
}

Free free_monic(const Free& p) {
  Free out;
  for (const mpq_class& c : p) out.push_back(c / p.back());
  return out;
}

core::Result<std::pair<Free, Free>> free_divide(const Free& n, const Free& d, Budget& budget) {
  if (n.size() < d.size()) return std::pair{Free{}, n};
  const std::size_t m = d.size();
  Free r = n;
  Free q(n.size() - m + 1);
  for (std::size_t k = n.size() - m + 1; k-- > 0;) {
    LUMARO_CHECK(budget.charge(1));
    const mpq_class c = r[k + m - 1] / d[m - 1];
    if (sgn(c) != 0)
      for (std::size_t t = 0; t < m; ++t) r[k + t] -= c * d[t];
    q[k] = c;
  }
  r.resize(m - 1);
  trim(q);
  trim(r);
  return std::pair{std::move(q), std::move(r)};
}

core::Result<Free> free_derivative(const Free& p, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  Free out;
  for (std::size_t k = 1; k < p.size(); ++k) out.push_back(p[k] * static_cast<long>(k));
  trim(out);
  return out;
}

// Euclid's chain, before its last member is made monic.
core::Result<Free> free_gcd(Free a, Free b, Budget& budget) {
  while (!b.empty()) {
    Free r = LUMARO_TRY(free_divide(a, b, budget)).second;
    a = std::move(b);
    b = std::move(r);
  }
  return a;
}

core::Result<Coefficients> gcd(const Coefficients& first, const Coefficients& second, Budget& budget) {
  return held(free_monic(LUMARO_TRY(free_gcd(free_of(first), free_of(second), budget))));
}

core::Result<Coefficients> quotient(const Coefficients& n, const Coefficients& d, Budget& budget) {
  return held(LUMARO_TRY(free_divide(free_of(n), free_of(d), budget)).first);
}

core::Result<Coefficients> square_free(const Coefficients& p, Budget& budget) {
  if (p.size() <= 1) return p;
  const Free whole = free_of(p);
  const Free g = LUMARO_TRY(free_gcd(whole, LUMARO_TRY(free_derivative(whole, budget)), budget));
  const Coefficients monic_g = LUMARO_TRY(held(free_monic(g)));
  return monic(LUMARO_TRY(quotient(p, monic_g, budget)));
}

core::Result<Coefficients> without(const Coefficients& p, const Coefficients& d, Budget& budget) {
  if (d.size() <= 1) return p;
  const Coefficients g = LUMARO_TRY(gcd(p, d, budget));
  if (g.size() >= 2) return quotient(p, g, budget);
  return p;
}

core::Result<std::vector<Free>> free_sturm(const Coefficients& p, Budget& budget) {
  Free d = LUMARO_TRY(free_derivative(free_of(p), budget));
  std::vector<Free> seq{free_of(p), std::move(d)};
  while (seq.back().size() >= 2) {
    auto [q, r] = LUMARO_TRY(free_divide(seq[seq.size() - 2], seq.back(), budget));
    if (r.empty()) break;
    for (mpq_class& c : r) c = -c;
    seq.push_back(std::move(r));
  }
  std::erase_if(seq, [](const Free& c) { return c.empty(); });
  return seq;
}

core::Result<std::vector<Coefficients>> sturm(const Coefficients& p, Budget& budget) {
  const std::vector<Free> chain = LUMARO_TRY(free_sturm(p, budget));
  std::vector<Coefficients> seq{p};
  for (std::size_t i = 1; i < chain.size(); ++i) seq.push_back(LUMARO_TRY(held(chain[i])));
  return seq;
}

int sign(const Rational& r) { return r < Rational::zero() ? -1 : (r == Rational::zero() ? 0 : 1); }

// The sign of a member at x, charged as value_at.
core::Result<int> free_sign(const Free& p, const Rational& x, Budget& budget) {
  LUMARO_CHECK(budget.charge(1));
  mpq_class acc;
  for (auto it = p.rbegin(); it != p.rend(); ++it) acc = acc * x.gmp() + *it;
  return sgn(acc);
}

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

core::Result<std::uint32_t> changes_at(const std::vector<Coefficients>& seq, const Rational& x, Budget& budget) {
  std::vector<int> signs;
  for (const Coefficients& p : seq) signs.push_back(sign(LUMARO_TRY(value_at(p, x, budget))));
  return changes(signs);
}

core::Result<std::uint32_t> free_changes_at(const std::vector<Free>& seq, const Rational& x, Budget& budget) {
  std::vector<int> signs;
  for (const Free& p : seq) signs.push_back(LUMARO_TRY(free_sign(p, x, budget)));
  return changes(signs);
}

core::Result<std::uint32_t> count(const Coefficients& p, Budget& budget) {
  if (p.size() <= 1) return 0u;
  const auto seq = LUMARO_TRY(free_sturm(p, budget));
  std::vector<int> minus;
  std::vector<int> plus;
  for (const Free& s : seq) {
    const int lead = sgn(s.back());
    minus.push_back((s.size() - 1) % 2 == 0 ? lead : -lead);
    plus.push_back(lead);
  }
  const std::uint32_t a = changes(minus);
  const std::uint32_t b = changes(plus);
  return a > b ? a - b : 0u;
}

core::Result<Rational> midpoint(const Rational& a, const Rational& b) { return LUMARO_TRY(a.add(b)).div(q(2)); }

core::Result<std::optional<Rational>> near_root(const Coefficients& p, Budget& budget) {
  if (LUMARO_TRY(count(p, budget)) == 0) return std::optional<Rational>();
  const auto seq = LUMARO_TRY(free_sturm(p, budget));
  Rational m;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    const Rational ratio = LUMARO_TRY(p[k].div(p.back())).abs();
    if (ratio > m) m = ratio;
  }
  const Rational bound = LUMARO_TRY(m.add(Rational::one()));
  Rational lo = bound.neg();
  Rational hi = bound;
  for (;;) {
    const std::uint32_t at_lo = LUMARO_TRY(free_changes_at(seq, lo, budget));
    const std::uint32_t at_hi = LUMARO_TRY(free_changes_at(seq, hi, budget));
    if ((at_lo > at_hi ? at_lo - at_hi : 0u) < 2) break;
    Rational mid = LUMARO_TRY(midpoint(lo, hi));
    const std::uint32_t again = LUMARO_TRY(free_changes_at(seq, lo, budget));
    const std::uint32_t at_mid = LUMARO_TRY(free_changes_at(seq, mid, budget));
    (at_mid < again ? hi : lo) = std::move(mid);
  }
  const Free whole = free_of(p);
  const Rational epsilon = LUMARO_TRY(Rational::make("1", "1000000"));
  const int at_hi = LUMARO_TRY(free_sign(whole, hi, budget));
  if (at_hi == 0) return std::optional<Rational>(hi);
  for (;;) {
    if (LUMARO_TRY(hi.sub(lo)) <= epsilon) return std::optional<Rational>(LUMARO_TRY(midpoint(lo, hi)));
    Rational mid = LUMARO_TRY(midpoint(lo, hi));
    const int v = LUMARO_TRY(free_sign(whole, mid, budget));
    if (v == 0) return std::optional<Rational>(mid);
    (v == at_hi ? hi : lo) = std::move(mid);
  }
}

}  // namespace plain

// The same answer or the same refusal, and the same work charged: on a
// refusal too when `refused_work` (near_root charges its second Sturm
// sequence at once, so a budget running out inside it stops at another count).
template <class T>
void expect_same(const core::Result<T>& ours, const core::Result<T>& theirs, const Budget& a, const Budget& b,
                 const std::string& what, bool refused_work = false) {
  ASSERT_EQ(ours.has_value(), theirs.has_value()) << what;
  if (ours) {
    EXPECT_EQ(*ours, *theirs) << what;
    EXPECT_EQ(a.work, b.work) << what;
  } else {
    EXPECT_EQ(ours.error().code, theirs.error().code) << what;
    EXPECT_EQ(ours.error().message, theirs.error().message) << what;
    if (refused_work) {
      EXPECT_EQ(a.work, b.work) << what;
    }
  }
}

// The product of two polynomials on Rational arithmetic; nothing beyond the bound.
std::optional<Coefficients> times(const Coefficients& a, const Coefficients& b) {
  if (a.empty() || b.empty()) return Coefficients{};
  Coefficients out(a.size() + b.size() - 1);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      auto product = a[i].mul(b[j]);
      if (!product) return std::nullopt;
      auto sum = out[i + j].add(*product);
      if (!sum) return std::nullopt;
      out[i + j] = *sum;
    }
  }
  return out;
}

TEST(RealRoots, ShortcutsMatchPlainRationalArithmetic) {
  // Small integer, fractional and very large coefficients: the last reach the
  // 256-bit bound inside division or evaluation, where both must refuse alike.
  std::mt19937 random(7);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  const Rational big = *Rational::make("123456789012345678901234567890123", "1");
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    const long degree = between(1, 12);
    Coefficients p;
    for (long k = 0; k <= degree; ++k) {
      Rational c = q(between(-9, 9));
      if (i % 3 == 1 && k % 2 == 0) c = *c.div(q(between(1, 7)));
      if (i % 3 == 2 && k == degree / 2) c = *c.mul(big);
      p.push_back(c);
    }
    if (p.back() == Rational::zero()) p.back() = q(1);
    const std::string what = "case " + std::to_string(i);
    {
      Budget a = Budget::default_();
      Budget b = Budget::default_();
      const auto ours = sturm(p, a);
      expect_same(ours, plain::sturm(p, b), a, b, what + " sturm", true);
      refused += ours ? 0 : 1;
    }
    {
      Budget a = Budget::default_();
      Budget b = Budget::default_();
      expect_same(count(p, a), plain::count(p, b), a, b, what + " count", true);
    }
    Budget s = Budget::default_();
    const auto free = square_free(p, s);
    if (!free) continue;
    Budget a = Budget::default_();
    Budget b = Budget::default_();
    expect_same(near_root(*free, a), plain::near_root(*free, b), a, b, what + " near_root");
    const auto seq = plain::sturm(*free, b);
    if (!seq) continue;
    for (const Rational& x : {q(0), *q(-7).div(q(3)), *big.div(q(9))}) {
      Budget c = Budget::default_();
      Budget d = Budget::default_();
      expect_same(changes_at(*seq, x, c), plain::changes_at(*seq, x, d), c, d, what + " changes_at");
    }
  }
  EXPECT_GT(refused, 10);  // the bound was reached, and both refused alike
}

TEST(RealRoots, DivisionGcdAndSquareFreeMatchPlainRationalArithmetic) {
  // Pairs with a common factor h, and powers of factors for square_free, over
  // small integer, fractional and very large coefficients: the integer
  // chains must give the same monic results, refuse alike and charge the same
  // work as the plain algorithm.
  std::mt19937 random(11);
  auto between = [&random](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(random); };
  const Rational big = *Rational::make("98765432109876543210987654321", "1");
  auto generated = [&](int kind, long degree) {
    Coefficients p;
    for (long k = 0; k <= degree; ++k) {
      Rational c = q(between(-9, 9));
      if (kind == 1 && k % 2 == 1) c = *c.div(q(between(1, 12)));
      if (kind == 2 && k == degree / 2) c = *c.mul(big);
      p.push_back(c);
    }
    if (p.back() == Rational::zero()) p.back() = q(between(1, 5));
    return p;
  };
  int refused = 0;
  int nontrivial = 0;
  for (int i = 0; i < 300; ++i) {
    const int kind = i % 3;
    const Coefficients h = generated(kind == 2 ? 0 : kind, between(0, 3));
    const auto a = times(generated(kind, between(0, 6)), h);
    const auto b = times(generated(kind == 2 ? 1 : kind, between(0, 6)), h);
    const auto repeated = times(*times(h, h), generated(kind, between(1, 4)));
    if (!a || !b || !repeated) continue;
    const std::string what = "case " + std::to_string(i);
    auto compare = [&](auto ours, auto theirs, const std::string& name) {
      Budget x = Budget::default_();
      Budget y = Budget::default_();
      const auto mine = ours(x);
      expect_same(mine, theirs(y), x, y, what + " " + name, true);
      refused += mine ? 0 : 1;
      return mine;
    };
    const auto g = compare([&](Budget& x) { return gcd(*a, *b, x); }, [&](Budget& y) { return plain::gcd(*a, *b, y); },
                           "gcd");
    if (g && g->size() >= 2) ++nontrivial;
    compare([&](Budget& x) { return gcd(*b, *a, x); }, [&](Budget& y) { return plain::gcd(*b, *a, y); }, "gcd swapped");
    compare([&](Budget& x) { return square_free(*repeated, x); },
            [&](Budget& y) { return plain::square_free(*repeated, y); }, "square_free");
    compare([&](Budget& x) { return square_free(*a, x); }, [&](Budget& y) { return plain::square_free(*a, y); },
            "square_free of a");
    compare([&](Budget& x) { return without(*a, h, x); }, [&](Budget& y) { return plain::without(*a, h, y); },
            "without");
    if (!b->empty()) {
      compare([&](Budget& x) { return divide(*a, *b, x); }, [&](Budget& y) { return plain::divide(*a, *b, y); },
              "divide");
      compare([&](Budget& x) { return divide(*repeated, *b, x); },
              [&](Budget& y) { return plain::divide(*repeated, *b, y); }, "divide repeated");
    }
  }
  // The chains no longer stop at the bound, and what they hand out stays
  // within it for these cases: every one is answered.
  EXPECT_EQ(refused, 0);
  EXPECT_GT(nontrivial, 50);
}

TEST(RealRoots, NearRootWhereDoublesCannotTellTheSign) {
  // (x - r)(x^2 + 15) has the bound 16, so narrowing halves (0, 16] down to
  // the point 1/2, a hair away from the root r: p(1/2) is far smaller than
  // its terms, and its sign must come from exact arithmetic.
  const Rational hair = *Rational::make("1", "1152921504606846976");  // 2^-60
  for (const Rational& r : {*q(1, 2).add(hair), *q(1, 2).sub(hair), *q(1, 2).add(*hair.mul(q(3)))}) {
    const Coefficients p{*r.mul(q(-15)), q(15), r.neg(), q(1)};
    Budget a = Budget::default_();
    Budget b = Budget::default_();
    const auto root = near_root(p, a);
    ASSERT_TRUE(root.has_value());
    expect_same(root, plain::near_root(p, b), a, b, "root " + r.display());
  }
}

TEST(RealRoots, ChainsStopAtTheBudgetWhereRationalArithmeticDoes) {
  // A budget with little room left runs out inside the division chain at the
  // same step for the integer chain and for division on Rational arithmetic.
  const Coefficients p = cs({3, -1, 4, 1, -5, 9, 2, -6, 5, 3, -5, 8, 9});
  const Coefficients d = cs({-1, 0, 2, 1});
  for (std::uint64_t room : {0u, 1u, 2u, 5u, 13u, 20u, 40u, 80u}) {
    const std::string what = "room " + std::to_string(room);
    Budget x[3] = {Budget::default_(), Budget::default_(), Budget::default_()};
    Budget y[3] = {Budget::default_(), Budget::default_(), Budget::default_()};
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(x[k].charge(Budget::kWorkLimit - room).has_value());
      ASSERT_TRUE(y[k].charge(Budget::kWorkLimit - room).has_value());
    }
    expect_same(square_free(p, x[0]), plain::square_free(p, y[0]), x[0], y[0], what + " square_free", true);
    expect_same(count(p, x[1]), plain::count(p, y[1]), x[1], y[1], what + " count", true);
    expect_same(gcd(p, d, x[2]), plain::gcd(p, d, y[2]), x[2], y[2], what + " gcd", true);
  }
}

TEST(RealRoots, CountsToDegreeTwelveWhereTheChainOutgrowsTheBound) {
  // Single-digit coefficients of degree 8 to 12: the long divisions of the
  // Sturm and Euclid chains pass 256 bits, which they may, since none of
  // their values is handed out.
  std::mt19937 random(20);
  auto digit = [&random] { return std::uniform_int_distribution<long>(-9, 9)(random); };
  for (int i = 0; i < 70; ++i) {
    const long degree = i < 40 ? 8 : 10 + i % 3;
    std::vector<long> values;
    for (long k = 0; k <= degree; ++k) values.push_back(digit());
    if (values.back() == 0) values.back() = 1;
    const Coefficients p = cs(values);
    const std::string what = "case " + std::to_string(i);
    Budget a = Budget::default_();
    Budget b = Budget::default_();
    const auto counted = count(p, a);
    ASSERT_TRUE(counted.has_value()) << what << " " << counted.error().debug();
    expect_same(counted, plain::count(p, b), a, b, what + " count");
    Budget s = Budget::default_();
    const Coefficients free = ok(square_free(p, s));
    Budget c = Budget::default_();
    Budget d = Budget::default_();
    expect_same(near_root(free, c), plain::near_root(free, d), c, d, what + " near_root");
  }
  // The line of the report: -8x^8 + x^7 - 9x^6 + 4x^5 + 4x^4 + 7x^3 + 7x^2 + x + 7.
  Budget b = Budget::default_();
  EXPECT_EQ(ok(count(cs({7, 1, 7, 7, 4, 4, -9, 1, -8}), b)), 2u);
}

}  // namespace
}  // namespace lumaro::algebra::real_roots
