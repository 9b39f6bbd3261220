#include "core/algebra/real_roots.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::real_roots {
namespace {

int sign(const Rational& r) {
  const int s = r.sign();
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

int sign(const mpz_class& z) {
  const int s = sgn(z);
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

void trim(Coefficients& p) {
  while (!p.empty() && p.back() == Rational::zero()) p.pop_back();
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

std::size_t bits(const mpz_class& z) { return mpz_sizeinbase(z.get_mpz_t(), 2); }

// The bound in whole limbs: |z| < 2^256 exactly when z has at most four.
static_assert(kBoundBits % GMP_NUMB_BITS == 0);
constexpr std::size_t kBoundLimbs = kBoundBits / GMP_NUMB_BITS;

std::size_t limbs(const mpz_class& z) { return mpz_size(z.get_mpz_t()); }

bool fits(const mpz_class& z) { return limbs(z) <= kBoundLimbs; }

bool within_bound(const mpq_class& q) { return fits(q.get_num()) && fits(q.get_den()); }

// The failure Rational arithmetic reports for a result beyond its bound.
std::unexpected<MathError> beyond_bound() {
  static const mpq_class huge(mpz_class(1) << (kBoundBits + 8));
  return std::unexpected(Rational::bounded(huge).error());
}

// Scratch integers reused across the steps of one computation, so that the
// inner loops reuse their storage instead of allocating.
struct Scratch {
  mpz_class g;
  mpz_class n;
  mpz_class t;
};

// Whether the fraction n / d (d nonzero), brought to lowest terms, has both
// parts within the bound, as the fraction Rational arithmetic would hold.
// Most writings are small enough to settle it without a common factor.
bool fraction_fits(const mpz_class& n, const mpz_class& d, Scratch& s) {
  if (fits(n) && fits(d)) return true;
  mpz_gcd(s.g.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  mpz_divexact(s.t.get_mpz_t(), n.get_mpz_t(), s.g.get_mpz_t());
  if (!fits(s.t)) return false;
  mpz_divexact(s.t.get_mpz_t(), d.get_mpz_t(), s.g.get_mpz_t());
  return fits(s.t);
}

// Whether x·y / d in lowest terms is within the bound; the product is formed
// only when the sizes of its factors do not settle it.
bool product_fits(const mpz_class& x, const mpz_class& y, const mpz_class& d, Scratch& s) {
  if (limbs(x) + limbs(y) <= kBoundLimbs && fits(d)) return true;
  mpz_mul(s.n.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
  return fraction_fits(s.n, d, s);
}

// Horner's rule on raw GMP fractions that reuse their storage, checking the
// bound after every operation as Rational does. Nothing when a step leaves the
// bound: the caller then repeats the work with Rational to report that step's
// own failure.
std::optional<mpq_class> fast_value(const Coefficients& p, const Rational& x) {
  mpq_class acc;
  const mpq_class point = x.gmp();
  for (auto it = p.rbegin(); it != p.rend(); ++it) {
    acc *= point;
    if (!within_bound(acc)) return std::nullopt;
    acc += it->gmp();
    if (!within_bound(acc)) return std::nullopt;
  }
  return acc;
}

// A polynomial as (num / den)·prim over the integers: prim is primitive (its
// coefficients have no common factor), constant term first, without trailing
// zeros; den > 0 and num, den have no common factor. The zero polynomial has
// an empty prim. Long division on this form runs on integers alone, and the
// remainders of a Euclidean or Sturm chain stay primitive and small between
// the divisions.
struct Integral {
  mpz_class num;
  mpz_class den{1};
  std::vector<mpz_class> prim;

  std::size_t size() const { return prim.size(); }
  bool empty() const { return prim.empty(); }
  int lead_sign() const { return sign(num) * sign(prim.back()); }
};

// The integers v (trailing zeros removed) times n / d (d nonzero), with the
// common factor of v moved into the fraction.
Integral primitive(std::vector<mpz_class> v, const mpz_class& n, const mpz_class& d) {
  Integral out;
  if (v.empty()) return out;
  mpz_class g;
  for (const mpz_class& c : v) {
    mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), c.get_mpz_t());
    if (g == 1) break;
  }
  if (g != 1)
    for (mpz_class& c : v) mpz_divexact(c.get_mpz_t(), c.get_mpz_t(), g.get_mpz_t());
  mpz_mul(out.num.get_mpz_t(), n.get_mpz_t(), g.get_mpz_t());
  out.den = d;
  mpz_gcd(g.get_mpz_t(), out.num.get_mpz_t(), out.den.get_mpz_t());
  if (g != 1) {
    mpz_divexact(out.num.get_mpz_t(), out.num.get_mpz_t(), g.get_mpz_t());
    mpz_divexact(out.den.get_mpz_t(), out.den.get_mpz_t(), g.get_mpz_t());
  }
  if (sgn(out.den) < 0) {
    mpz_neg(out.num.get_mpz_t(), out.num.get_mpz_t());
    mpz_neg(out.den.get_mpz_t(), out.den.get_mpz_t());
  }
  out.prim = std::move(v);
  return out;
}

Integral integral(const Coefficients& p) {
  mpz_class l = 1;
  for (const Rational& c : p)
    if (!c.is_integer()) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), c.gmp_denominator().get_mpz_t());
  std::vector<mpz_class> v(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (l == 1) {
      v[i] = p[i].gmp_numerator();
    } else {
      mpz_divexact(v[i].get_mpz_t(), l.get_mpz_t(), p[i].gmp_denominator().get_mpz_t());
      v[i] *= p[i].gmp_numerator();
    }
  }
  return primitive(std::move(v), mpz_class(1), l);
}

// The coefficients num·prim[i] / den in lowest terms, negated on request.
// Every caller holds a form whose coefficients are values that Rational
// arithmetic has already admitted, so they are within the bound.
core::Result<Coefficients> rationals(const Integral& p, bool negate = false) {
  Coefficients out;
  out.reserve(p.size());
  for (const mpz_class& c : p.prim) {
    mpq_class v;
    mpz_mul(v.get_num_mpz_t(), p.num.get_mpz_t(), c.get_mpz_t());
    if (negate) mpz_neg(v.get_num_mpz_t(), v.get_num_mpz_t());
    v.get_den() = p.den;
    v.canonicalize();
    out.push_back(LUMARO_TRY(Rational::bounded(std::move(v))));
  }
  return out;
}

// Whether a computation holds its values to the bound (the values it hands
// out as Rational) or works on integers of any size (chains whose members
// only serve for their signs and their divisions, never handed out). Both
// charge the same work step for step.
enum class Bound { held, free };

// The derivative as `derivative` computes it: charged 1 unit, each k·p[k]
// held to the bound when asked.
core::Result<Integral> derivative_of(const Integral& p, Budget& budget, Bound bound = Bound::held) {
  LUMARO_CHECK(budget.charge(1));
  if (p.size() <= 1) return Integral{};
  Scratch s;
  std::vector<mpz_class> v(p.size() - 1);
  for (std::size_t k = 1; k < p.size(); ++k) {
    mpz_mul_ui(v[k - 1].get_mpz_t(), p.prim[k].get_mpz_t(), k);
    if (bound == Bound::held && !product_fits(p.num, v[k - 1], p.den, s)) return beyond_bound();
  }
  return primitive(std::move(v), p.num, p.den);
}

struct Division {
  Coefficients quotient;  // filled on request
  Integral remainder;
};

// Long division of a by b (a.size() >= b.size() >= 1) by integers, charged
// and refused exactly as `divide` on Rational arithmetic.
//
// With a = (α)·A and b = (β)·B, A and B integer, α = a.num / a.den,
// β = b.num / b.den and l the leading integer of B: after j steps the working
// remainder is α·R(j) / l^j, R(0) = A, and a step with top coefficient T
// makes R(j+1) = l·R(j) − T·B (shifted). Rational arithmetic forms, in that
// step, the quotient entry α·T·b.den / (b.num·l^(j+1)), the products
// α·T·B[t] / l^(j+1) and the new remainder entries α·R(j+1)[k+t] / l^(j+1),
// and nothing when T = 0. Each of those
// writings is tested against the bound in lowest terms, so a division fails
// at the same step as Rational arithmetic, and otherwise meets the same
// values, reduced once at the end.
//
// With Bound::free only the quotient's entries (values handed out) are held
// to the bound; the working remainder grows as it must. Each step is charged
// alike either way.
core::Result<Division> pseudo_divide(Integral a, const Integral& b, bool want_quotient, Budget& budget,
                                     Bound bound = Bound::held) {
  const bool held = bound == Bound::held;
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  Division out;
  std::vector<mpz_class> r = std::move(a.prim);
  const mpz_class& l = b.prim[m - 1];
  const bool unit = l == 1;
  // Machine-word factors take GMP's single-limb paths.
  const bool l_word = mpz_fits_slong_p(l.get_mpz_t()) != 0;
  const long l_value = l_word ? mpz_get_si(l.get_mpz_t()) : 0;
  const auto times_l = [&](mpz_class& z) {
    if (l_word)
      mpz_mul_si(z.get_mpz_t(), z.get_mpz_t(), l_value);
    else
      z *= l;
  };
  const std::size_t quotient_limbs = limbs(a.num) + limbs(b.den);
  const std::size_t beta_limbs = limbs(b.num);
  mpz_class denominator = a.den;  // a.den·l^(j+1) during step j
  mpz_class top;
  mpz_class product;
  mpq_class entry;
  Scratch s;
  std::vector<mpq_class> q(want_quotient ? n - m + 1 : 0);
  for (std::size_t k = n - m + 1; k-- > 0;) {
    LUMARO_CHECK(budget.charge(1));
    if (!unit) times_l(denominator);
    top = r[k + m - 1];
    if (sgn(top) == 0) {
      if (!unit)
        for (std::size_t i = 0; i + 1 < k + m; ++i) times_l(r[i]);
      continue;
    }
    if (want_quotient || (held && (quotient_limbs + limbs(top) > kBoundLimbs ||
                                   beta_limbs + limbs(denominator) > kBoundLimbs))) {
      mpq_class& c = want_quotient ? q[k] : entry;
      mpz_mul(c.get_num_mpz_t(), a.num.get_mpz_t(), b.den.get_mpz_t());
      c.get_num() *= top;
      mpz_mul(c.get_den_mpz_t(), b.num.get_mpz_t(), denominator.get_mpz_t());
      if (want_quotient) {
        c.canonicalize();
        if (!within_bound(c)) return beyond_bound();
      } else if (!fraction_fits(c.get_num(), c.get_den(), s)) {
        return beyond_bound();
      }
    }
    if (!unit)
      for (std::size_t i = 0; i < k; ++i) times_l(r[i]);
    const std::size_t product_limbs = limbs(a.num) + limbs(top);
    for (std::size_t t = 0; t < m; ++t) {
      if (held && (product_limbs + limbs(b.prim[t]) > kBoundLimbs || !fits(denominator))) {
        mpz_mul(product.get_mpz_t(), top.get_mpz_t(), b.prim[t].get_mpz_t());
        if (!product_fits(a.num, product, denominator, s)) return beyond_bound();
      }
      mpz_class& e = r[k + t];
      if (!unit) times_l(e);
      const mpz_class& v = b.prim[t];
      if (mpz_size(v.get_mpz_t()) <= 1) {
        // |v| < 2^64: one limb.
        if (sgn(v) >= 0)
          mpz_submul_ui(e.get_mpz_t(), top.get_mpz_t(), mpz_getlimbn(v.get_mpz_t(), 0));
        else
          mpz_addmul_ui(e.get_mpz_t(), top.get_mpz_t(), mpz_getlimbn(v.get_mpz_t(), 0));
      } else {
        mpz_submul(e.get_mpz_t(), top.get_mpz_t(), v.get_mpz_t());
      }
      if (held && !product_fits(a.num, e, denominator, s)) return beyond_bound();
    }
  }
  if (want_quotient) {
    while (!q.empty() && sgn(q.back()) == 0) q.pop_back();
    out.quotient.reserve(q.size());
    for (mpq_class& c : q) out.quotient.push_back(LUMARO_TRY(Rational::bounded(std::move(c))));
  }
  r.resize(m - 1);
  while (!r.empty() && sgn(r.back()) == 0) r.pop_back();
  out.remainder = primitive(std::move(r), a.num, denominator);
  return out;
}

// The remainder `divide` leaves, in integral form: a copy of a when it is
// shorter than b (nothing charged).
core::Result<Integral> remainder_of(Integral a, const Integral& b, Budget& budget, Bound bound = Bound::held) {
  if (a.size() < b.size()) return a;
  return std::move(LUMARO_TRY(pseudo_divide(std::move(a), b, false, budget, bound)).remainder);
}

// Euclid's chain as `gcd` runs it, before the last member is made monic. Its
// remainders are never handed out, so they work on integers of any size;
// the divisor it ends on is held to the bound by whoever hands it out.
core::Result<Integral> gcd_of(Integral a, Integral b, Budget& budget) {
  while (!b.empty()) {
    Integral r = LUMARO_TRY(remainder_of(std::move(a), b, budget, Bound::free));
    a = std::move(b);
    b = std::move(r);
  }
  return a;
}

// `monic` of a form: the coefficients prim[i] / lead, each held to the bound.
core::Result<Coefficients> monic_of(const Integral& p) {
  Coefficients out;
  if (p.empty()) return out;
  out.reserve(p.size());
  const mpz_class& lead = p.prim.back();
  for (const mpz_class& c : p.prim) {
    mpq_class v(c, lead);
    v.canonicalize();
    if (!within_bound(v)) return beyond_bound();
    out.push_back(*Rational::bounded(std::move(v)));
  }
  return out;
}

// The Sturm sequence as `sturm` builds it, in integral form. Only the signs
// of its members matter, so they are integers of any size; the work is
// charged as `sturm` charges it.
core::Result<std::vector<Integral>> sturm_chain(Integral p, Budget& budget) {
  std::vector<Integral> seq;
  Integral d = LUMARO_TRY(derivative_of(p, budget, Bound::free));
  seq.push_back(std::move(p));
  seq.push_back(std::move(d));
  while (seq.back().size() >= 2) {
    Integral r = LUMARO_TRY(remainder_of(seq[seq.size() - 2], seq.back(), budget, Bound::free));
    if (r.empty()) break;
    mpz_neg(r.num.get_mpz_t(), r.num.get_mpz_t());
    seq.push_back(std::move(r));
  }
  std::erase_if(seq, [](const Integral& c) { return c.empty(); });
  return seq;
}

// A polynomial as integers over one positive denominator, for evaluating
// signs without a common-factor step at every operation.
struct Scaled {
  mpz_class scale;
  std::vector<mpz_class> integers;  // constant term first
  std::size_t scale_bits = 0;
  // The integers as doubles (toward zero), when all are below 2^256.
  std::vector<double> approximations;
};

// 2^256: the first magnitude beyond the bound.
const double kBeyond = std::ldexp(1.0, static_cast<int>(kBoundBits));

// The form of p with its doubles; the integers are made by make_integers,
// only for evaluations that the doubles do not settle.
Scaled scaled(const Integral& p, mpz_class& product) {
  Scaled out;
  out.scale = p.den;
  out.approximations.resize(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    mpz_mul(product.get_mpz_t(), p.num.get_mpz_t(), p.prim[i].get_mpz_t());
    out.approximations[i] = mpz_get_d(product.get_mpz_t());
    if (!(std::abs(out.approximations[i]) < kBeyond)) {
      out.approximations.clear();
      break;
    }
  }
  out.scale_bits = bits(out.scale);
  return out;
}

void make_integers(Scaled& form, const Integral& p) {
  if (!form.integers.empty() || p.empty()) return;
  form.integers.resize(p.size());
  for (std::size_t i = 0; i < p.size(); ++i)
    mpz_mul(form.integers[i].get_mpz_t(), p.num.get_mpz_t(), p.prim[i].get_mpz_t());
}

// A point x = a / b (b > 0) at which polynomials are evaluated, written with
// integers that need not be in lowest terms, and the powers of b shared by
// the members of a Sturm sequence evaluated there. A power of two as b is
// applied by shifts.
struct Point {
  mpz_class a;
  mpz_class b{1};
  std::vector<mpz_class> powers;  // b^t, when b is not a power of two
  std::size_t powers_made = 0;
  std::size_t b_bits = 1;
  std::size_t shift = 0;  // b = 2^shift when binary
  bool binary = true;
  // a and b as doubles (toward zero), and whether both are below 2^256.
  double a_approximation = 0;
  double b_approximation = 1;
  bool approximated = false;

  // Takes a and b as set.
  void prepare() {
    if (sgn(a) == 0) {
      b = 1;
    } else {
      const std::size_t z = std::min(mpz_scan1(a.get_mpz_t(), 0), mpz_scan1(b.get_mpz_t(), 0));
      if (z > 0) {
        mpz_tdiv_q_2exp(a.get_mpz_t(), a.get_mpz_t(), z);
        mpz_tdiv_q_2exp(b.get_mpz_t(), b.get_mpz_t(), z);
      }
    }
    b_bits = bits(b);
    binary = mpz_scan1(b.get_mpz_t(), 0) + 1 == b_bits;
    shift = b_bits - 1;
    powers_made = 0;
    a_approximation = mpz_get_d(a.get_mpz_t());
    b_approximation = mpz_get_d(b.get_mpz_t());
    approximated = std::abs(a_approximation) < kBeyond && b_approximation < kBeyond;
  }

  // The powers b^0 … b^(size − 1), unless b is a power of two.
  void make_powers(std::size_t size) {
    if (binary || powers_made >= size) return;
    if (powers.size() < size) powers.resize(size);
    powers[0] = 1;
    for (std::size_t t = std::max<std::size_t>(powers_made, 1); t < size; ++t)
      mpz_mul(powers[t].get_mpz_t(), powers[t - 1].get_mpz_t(), b.get_mpz_t());
    powers_made = size;
  }

  // x in lowest terms; every point evaluated is one Rational arithmetic has
  // admitted.
  core::Result<Rational> exact() const {
    mpq_class x(a, b);
    x.canonicalize();
    return Rational::bounded(std::move(x));
  }
};

// The sign of p(a/b) (b > 0) in floating point, when the rounding errors
// cannot have changed it, and only when every integer N of fast_sign below is
// shown to stay within the bound. The same Horner steps run on doubles: v
// follows N and m follows the sum of the magnitudes of N's terms. Each term
// passes through at most 4·d + 3 roundings or truncations (d + 1 the number of
// coefficients), each of relative size below 2^-52, so v is within
// (4d + 3)·2^-52·M of N and m within that fraction of M, M the exact sum; for
// up to 64 coefficients that is below 6·10^-14·M. Hence m·(1 + 10^-12) < 2^256
// shows |N| < 2^256, and |v| > 10^-12·m shows that N ≠ 0 and has the sign of v.
// All values stay below 2^257, so nothing overflows, and being integers or
// zero, nothing underflows. Nothing when this does not settle it.
std::optional<int> float_sign(const Scaled& p, const Point& point) {
  if (!point.approximated || p.approximations.empty() || p.approximations.size() > 64) return std::nullopt;
  if (p.scale_bits > kBoundBits) return std::nullopt;
  constexpr double kSlack = 1 + 1e-12;
  const double a = point.a_approximation;
  const double a_magnitude = std::abs(a);
  double v = 0;
  double m = 0;
  double power = 1;  // b^t
  std::size_t t = 0;
  for (auto it = p.approximations.rbegin(); it != p.approximations.rend(); ++it) {
    if (it != p.approximations.rbegin()) {
      ++t;
      if (p.scale_bits + t * point.b_bits > kBoundBits) return std::nullopt;
      v *= a;
      m *= a_magnitude;
      power *= point.b_approximation;
      if (!(m * kSlack < kBeyond)) return std::nullopt;
    }
    v += *it * power;
    m += std::abs(*it) * power;
    if (!(m * kSlack < kBeyond)) return std::nullopt;
  }
  if (std::abs(v) > 1e-12 * m) return v > 0 ? 1 : -1;
  return std::nullopt;
}

// The sign of p(a/b) (b > 0) by Horner's rule on integers: after t steps the
// running value is N / (L·b^t). Every value Rational's Horner rule passes
// through equals one of these fractions, and a fraction in lowest terms is no
// larger than any other writing of it, so when every N and L·b^t stays within
// the bound so do Rational's values. Nothing when that is not shown: the
// caller then evaluates with fractions, which also reports the failure.
std::optional<int> fast_sign(const Scaled& p, Point& point, mpz_class& n, mpz_class& term,
                             Bound bound = Bound::held) {
  const bool held = bound == Bound::held;
  if (held && p.scale_bits > kBoundBits) return std::nullopt;
  point.make_powers(p.integers.size());
  n = 0;
  std::size_t t = 0;
  for (auto it = p.integers.rbegin(); it != p.integers.rend(); ++it) {
    if (it != p.integers.rbegin()) {
      n *= point.a;  // the running value times x, over L·b^(t+1)
      ++t;
      if (held && p.scale_bits + t * point.b_bits > kBoundBits) return std::nullopt;
      if (held && !fits(n)) return std::nullopt;
    }
    if (!point.binary) {
      mpz_addmul(n.get_mpz_t(), it->get_mpz_t(), point.powers[t].get_mpz_t());
    } else if (t == 0 || point.shift == 0) {
      n += *it;
    } else {
      mpz_mul_2exp(term.get_mpz_t(), it->get_mpz_t(), point.shift * t);
      n += term;
    }
    if (held && !fits(n)) return std::nullopt;
  }
  return sign(n);
}

// Horner's rule as Rational arithmetic does it, on raw fractions when every
// step stays within the bound.
core::Result<Rational> evaluate(const Coefficients& p, const Rational& x) {
  if (std::optional<mpq_class> fast = fast_value(p, x)) return Rational::bounded(std::move(*fast));
  Rational acc;
  for (auto it = p.rbegin(); it != p.rend(); ++it) acc = LUMARO_TRY(LUMARO_TRY(acc.mul(x)).add(*it));
  return acc;
}

// A Sturm sequence with the integer form of each member, evaluated for signs.
// The fractions of a member are made only when the integers cannot show that
// its evaluation stays within the bound.
class Prepared {
 public:
  explicit Prepared(std::vector<Integral> seq) : sequence_(std::move(seq)) {
    forms_.reserve(sequence_.size());
    for (const Integral& p : sequence_) forms_.push_back(scaled(p, running_));
  }

  std::uint64_t size() const { return sequence_.size(); }
  const Integral& first() const { return sequence_[0]; }

  // The sign of the first member at a / b (b > 0, a fraction within the
  // bound), charged as value_at.
  core::Result<int> first_sign_at(const mpz_class& a, const mpz_class& b, Budget& budget) {
    at(a, b);
    return sign_at(0, budget);
  }

  // The sign changes at a / b, charging one unit per member as changes_at does.
  core::Result<std::uint32_t> changes_at(const mpz_class& a, const mpz_class& b, Budget& budget) {
    at(a, b);
    signs_.clear();
    for (std::size_t i = 0; i < sequence_.size(); ++i) signs_.push_back(LUMARO_TRY(sign_at(i, budget)));
    return changes(signs_);
  }

 private:
  void at(const mpz_class& a, const mpz_class& b) {
    point_.a = a;
    point_.b = b;
    point_.prepare();
  }

  // The sign of member i at the current point: in floating point when the
  // rounding cannot have changed it, else exactly by integers of any size
  // (a sign is never handed out), charged alike.
  core::Result<int> sign_at(std::size_t i, Budget& budget) {
    LUMARO_CHECK(budget.charge(1));
    if (std::optional<int> s = float_sign(forms_[i], point_)) return *s;
    make_integers(forms_[i], sequence_[i]);
    return *fast_sign(forms_[i], point_, running_, term_, Bound::free);
  }

  std::vector<Integral> sequence_;
  std::vector<Scaled> forms_;
  std::vector<int> signs_;
  Point point_;
  mpz_class running_;
  mpz_class term_;
};

// Whether (lo + hi) and (lo + hi) / 2 are within the bound in lowest terms,
// with lo + hi = sum / q (q > 0).
bool halves_fit(const mpz_class& sum, const mpz_class& q, Scratch& s) {
  if (fits(sum) && bits(q) < kBoundBits) return true;
  if (!fraction_fits(sum, q, s)) return false;
  mpz_mul_2exp(s.n.get_mpz_t(), q.get_mpz_t(), 1);
  return fraction_fits(sum, s.n, s);
}

// a / b (b > 0) in lowest terms, a value already held to the bound.
core::Result<std::optional<Rational>> found(const mpz_class& a, const mpz_class& b) {
  mpq_class x(a, b);
  x.canonicalize();
  return std::optional<Rational>(LUMARO_TRY(Rational::bounded(std::move(x))));
}

// The length and the sign of the leading coefficient of a member.
struct Head {
  std::size_t size;
  int sign;
};

Head head(const Integral& p) { return {p.size(), p.lead_sign()}; }

// The distinct real roots counted from a Sturm sequence's leading terms.
std::uint32_t count_of(const std::vector<Head>& seq) {
  std::vector<int> at_minus;
  std::vector<int> at_plus;
  for (const Head& s : seq) {
    const int lead = s.sign;
    const bool even = (s.size - 1) % 2 == 0;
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
  mpq_class v;
  for (std::size_t k = 1; k < p.size(); ++k) {
    v = p[k].gmp();
    v *= static_cast<unsigned long>(k);
    out.push_back(LUMARO_TRY(Rational::bounded(v)));
  }
  trim(out);
  return out;
}

core::Result<std::pair<Coefficients, Coefficients>> divide(const Coefficients& dividend, const Coefficients& divisor,
                                                           Budget& budget) {
  const std::size_t m = divisor.size();
  const std::size_t n = dividend.size();
  if (m == 0) return std::unexpected(error("undefined_expression", "Polynomial division by zero is undefined."));
  if (n < m) return std::pair{Coefficients{}, dividend};
  Division d = LUMARO_TRY(pseudo_divide(integral(dividend), integral(divisor), true, budget));
  Coefficients remainder = LUMARO_TRY(rationals(d.remainder));
  return std::pair{std::move(d.quotient), std::move(remainder)};
}

core::Result<Coefficients> quotient(const Coefficients& dividend, const Coefficients& divisor, Budget& budget) {
  // The quotient is handed out and held to the bound; the remainder, dropped,
  // works on integers of any size.
  if (divisor.empty()) return std::unexpected(divide(dividend, divisor, budget).error());
  if (dividend.size() < divisor.size()) return Coefficients{};
  return std::move(
      LUMARO_TRY(pseudo_divide(integral(dividend), integral(divisor), true, budget, Bound::free)).quotient);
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
  return monic_of(LUMARO_TRY(gcd_of(integral(first), integral(second), budget)));
}

core::Result<Coefficients> square_free(const Coefficients& p, Budget& budget) {
  if (p.size() <= 1) return p;
  const Integral whole = integral(p);
  const Integral g = LUMARO_TRY(gcd_of(whole, LUMARO_TRY(derivative_of(whole, budget, Bound::free)), budget));
  // The monic divisor prim / lead, whose coefficients must be admitted.
  LUMARO_CHECK(monic_of(g));
  if (g.size() == 1) {
    // Division by 1 forms only the coefficients of p, and gives p; p / lead
    // is P / lc(P) with p = s·P over the integers.
    for (std::size_t k = 0; k < p.size(); ++k) LUMARO_CHECK(budget.charge(1));
    return monic_of(whole);
  }
  Integral divisor;
  divisor.num = sign(g.prim.back());
  divisor.den = abs(g.prim.back());
  divisor.prim = g.prim;
  return monic(LUMARO_TRY(pseudo_divide(whole, divisor, true, budget, Bound::free)).quotient);
}

core::Result<Coefficients> without(const Coefficients& p, const Coefficients& q, Budget& budget) {
  if (q.size() <= 1) return p;
  const Coefficients g = LUMARO_TRY(gcd(p, q, budget));
  if (g.size() >= 2) return quotient(p, g, budget);
  return p;
}

core::Result<std::vector<Coefficients>> sturm(const Coefficients& p, Budget& budget) {
  const std::vector<Integral> chain = LUMARO_TRY(sturm_chain(integral(p), budget));
  std::vector<Coefficients> seq;
  seq.reserve(chain.size());
  for (std::size_t i = 0; i < chain.size(); ++i) seq.push_back(i == 0 ? p : LUMARO_TRY(rationals(chain[i])));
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
  // The Sturm sequence as sturm builds it, keeping of each member only its
  // length and leading sign once it has served as a dividend.
  std::vector<Head> heads;
  heads.reserve(p.size() + 1);
  Integral before = integral(p);
  Integral last = LUMARO_TRY(derivative_of(before, budget, Bound::free));
  heads.push_back(head(before));
  if (!last.empty()) heads.push_back(head(last));
  while (last.size() >= 2) {
    Integral r = LUMARO_TRY(remainder_of(std::move(before), last, budget, Bound::free));
    if (r.empty()) break;
    mpz_neg(r.num.get_mpz_t(), r.num.get_mpz_t());
    heads.push_back(head(r));
    before = std::move(last);
    last = std::move(r);
  }
  return count_of(heads);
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
  for (const Rational& c : p) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), c.gmp_denominator().get_mpz_t());
  auto scaled = [&l](const Rational& c) -> mpz_class { return c.gmp_numerator() * (l / c.gmp_denominator()); };
  const auto ps = divisors(scaled(p.front()));
  const auto qs = divisors(scaled(p.back()));
  if (!ps || !qs) return std::optional<Rational>();
  std::vector<mpz_class> integers;
  integers.reserve(p.size());
  for (const Rational& c : p) integers.push_back(scaled(c));
  // Whether ±u / v is a root: the value of the integer polynomial L·p there,
  // times v^n, is zero. Only that test is asked, so it runs on integers of
  // any size, charged as value_at.
  mpz_class acc;
  mpz_class power;
  auto root_at = [&](const mpz_class& u, const mpz_class& v, bool negative) -> core::Result<bool> {
    LUMARO_CHECK(budget.charge(1));
    acc = integers.back();
    power = 1;
    for (std::size_t k = integers.size() - 1; k-- > 0;) {
      acc *= u;
      if (negative) mpz_neg(acc.get_mpz_t(), acc.get_mpz_t());
      power *= v;
      mpz_addmul(acc.get_mpz_t(), integers[k].get_mpz_t(), power.get_mpz_t());
    }
    return sgn(acc) == 0;
  };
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
    if (LUMARO_TRY(root_at(u, v, false))) return std::optional<Rational>(LUMARO_TRY(Rational::bounded(mpq_class(u, v))));
    if (LUMARO_TRY(root_at(u, v, true)))
      return std::optional<Rational>(LUMARO_TRY(Rational::bounded(mpq_class(u, v))).neg());
  }
  return std::optional<Rational>();
}

core::Result<std::optional<Rational>> near_root(const Coefficients& p, Budget& budget) {
  // The root count and the isolation both stand on the Sturm sequence. It is
  // built once; the second building is charged as if it ran again, so the
  // work counted is the same as counting first and building afresh.
  if (p.size() <= 1) return std::optional<Rational>();
  const std::uint64_t before = budget.work;
  std::vector<Integral> seq = LUMARO_TRY(sturm_chain(integral(p), budget));
  std::vector<Head> heads;
  for (const Integral& member : seq) heads.push_back(head(member));
  if (count_of(heads) == 0) return std::optional<Rational>();
  LUMARO_CHECK(budget.charge(budget.work - before));
  Prepared prepared(std::move(seq));  // its first member is p
  const std::uint64_t members = prepared.size();

  // The bound B = M + 1, M the largest |p[k] / lead|. With p = s·P over
  // the integers, p[k] / lead = P[k] / lc(P): each such ratio, and B, is held
  // to the bound in lowest terms as Rational arithmetic would hold it.
  Scratch s;
  const std::vector<mpz_class>& integers = prepared.first().prim;
  const mpz_class& lead = integers.back();
  mpz_class largest;
  for (std::size_t k = 0; k + 1 < integers.size(); ++k) {
    if (!fraction_fits(integers[k], lead, s)) return beyond_bound();
    if (mpz_cmpabs(integers[k].get_mpz_t(), largest.get_mpz_t()) > 0) mpz_abs(largest.get_mpz_t(), integers[k].get_mpz_t());
  }
  mpq_class bound;
  mpz_abs(bound.get_den_mpz_t(), lead.get_mpz_t());
  mpz_add(bound.get_num_mpz_t(), largest.get_mpz_t(), bound.get_den_mpz_t());
  bound.canonicalize();
  if (!within_bound(bound)) return beyond_bound();
  // Every point is lo or hi or their midpoint; lo and hi are kept as
  // integers over one positive denominator q (lo = a / q, hi = c / q), so a
  // midpoint is a sum and a doubling of q. Each sum, midpoint and width is
  // held to the bound in lowest terms, as Rational arithmetic would hold it.
  mpz_class a = bound.get_num();
  mpz_class c = a;
  mpz_neg(a.get_mpz_t(), a.get_mpz_t());
  mpz_class q = bound.get_den();
  mpz_class sum;
  mpz_class twice;
  // Each step looks at the changes at lo and hi, then at lo again and at the
  // midpoint. A point keeps its changes, so only the midpoint is evaluated;
  // the evaluations known already are charged as made.
  std::uint32_t changes_lo = LUMARO_TRY(prepared.changes_at(a, q, budget));
  std::uint32_t changes_hi = LUMARO_TRY(prepared.changes_at(c, q, budget));
  // The midpoint becomes hi (toward_lo) or lo; q doubles.
  auto step = [&](bool toward_lo) {
    if (toward_lo) {
      c.swap(sum);
      a <<= 1;
    } else {
      a.swap(sum);
      c <<= 1;
    }
    q <<= 1;
  };
  for (;;) {
    if ((changes_lo > changes_hi ? changes_lo - changes_hi : 0u) < 2) break;
    mpz_add(sum.get_mpz_t(), a.get_mpz_t(), c.get_mpz_t());
    if (!halves_fit(sum, q, s)) return beyond_bound();
    LUMARO_CHECK(budget.charge(members));  // lo again
    mpz_mul_2exp(twice.get_mpz_t(), q.get_mpz_t(), 1);
    const std::uint32_t changes_mid = LUMARO_TRY(prepared.changes_at(sum, twice, budget));
    if (changes_mid < changes_lo) {
      changes_hi = changes_mid;
      step(true);
    } else {
      changes_lo = changes_mid;
      step(false);
    }
    LUMARO_CHECK(budget.charge(2 * members));  // lo and hi at the next step
  }
  // Narrowing needs only the sign of p at each point; it stops once
  // hi − lo ≤ 1 / 1,000,000.
  static const mpz_class million(1000000);
  const int f = LUMARO_TRY(prepared.first_sign_at(c, q, budget));
  if (f == 0) return found(c, q);
  mpz_class width;
  for (;;) {
    mpz_sub(width.get_mpz_t(), c.get_mpz_t(), a.get_mpz_t());
    if (!fraction_fits(width, q, s)) return beyond_bound();
    mpz_add(sum.get_mpz_t(), a.get_mpz_t(), c.get_mpz_t());
    mpz_mul_2exp(twice.get_mpz_t(), q.get_mpz_t(), 1);
    width *= million;
    if (width <= q) {
      if (!halves_fit(sum, q, s)) return beyond_bound();
      return found(sum, twice);
    }
    if (!halves_fit(sum, q, s)) return beyond_bound();
    const int v = LUMARO_TRY(prepared.first_sign_at(sum, twice, budget));
    if (v == 0) return found(sum, twice);
    step(v == f);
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
