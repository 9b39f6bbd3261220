// Equation and expression lines compared by their solutions.
//
// Two equations in one letter are the same line when their numerators are
// proportional (and no condition takes a root away), or when their exact roots
// (degree two at most) agree, or when Sturm counts show that the square-free
// numerators share every real root (degree twelve at most). Linear lines with
// surd coefficients are compared by a cross product; lines with real numbers
// that have no exact form by their floating roots. Two expressions are the
// same when their difference is the zero form, and differ at the first trial
// assignment where their values do.
//
// Every witness is a value the learner can check: a rational where one exists,
// a quadratic surd, or a root known to three decimals.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/lines/lines.hpp"
#include "core/algebra/real_roots.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::lines {
namespace {

using exact::Exact;
using polynomial::Form;
using polynomial::Poly;
using scalar::Expr;
using scalar::ScalarItem;

constexpr std::uint16_t kMaxCountedDegree = 12;

// A constant term has an empty monomial and passes, as does the zero polynomial. One name that is
// not a surd is enough to fail.
bool mentions_only_surds(const Poly& p) {
  for (const auto& [monomial, coefficient] : p.terms)
    for (const auto& [name, exponent] : monomial)
      if (!polynomial::is_surd(name)) return false;
  return true;
}

Expr difference_of(const ScalarItem::Relation& r) { return difference(r.left, r.right); }

// Keeps names with the "trig:" prefix from counting as unknowns, so that `real_path` can ask for
// exactly one letter.
std::vector<std::string> without_trig_letters(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& n) { return n.size() >= 5 && n.starts_with("trig:"); });
  return names;
}

bool contains(const std::vector<Exact>& list, const Exact& value) {
  for (const Exact& e : list)
    if (e == value) return true;
  return false;
}

// Linear lines whose coefficients hold square roots: a₁·x + b₁ = 0 against
// a₂·x + b₂ = 0.
core::Result<Compared> linear_with_roots(const ScalarItem& first, const ScalarItem& second, const Form& fa,
                                         const Form& fb, Budget& budget) {
  const std::vector<std::string> names = letters(first, second);
  if (names.size() != 1) return Compared::unavailable("root_unavailable");
  const std::string& x = names.front();
  // An x in a denominator, or a degree other than one, gets no verdict. Degree one also means that
  // a₁ and a₂ are not zero, which the cross product below depends on.
  if (Poly::degree(fa.denominator, x) != 0 || Poly::degree(fb.denominator, x) != 0)
    return Compared::unavailable("root_unavailable");
  if (Poly::degree(fa.numerator, x) != 1 || Poly::degree(fb.numerator, x) != 1)
    return Compared::unavailable("root_unavailable");
  const Poly a1 = Poly::coefficient_polynomial(fa.numerator, x, 1);
  const Poly b1 = Poly::coefficient_polynomial(fa.numerator, x, 0);
  const Poly a2 = Poly::coefficient_polynomial(fb.numerator, x, 1);
  const Poly b2 = Poly::coefficient_polynomial(fb.numerator, x, 0);
  for (const Poly* p : {&a1, &b1, &a2, &b2})
    if (!mentions_only_surds(*p)) return Compared::unavailable("root_unavailable");

  // The roots −b₁/a₁ and −b₂/a₂ agree exactly when a₁·b₂ − a₂·b₁ is zero, so no division by a surd
  // is needed. For √2·x − 2 and x − √2 this is √2·(−√2) − 1·(−2) = 0: the same line.
  const Poly cross = LUMARO_TRY(Poly::sub(LUMARO_TRY(Poly::mul(a1, b2, budget)), LUMARO_TRY(Poly::mul(a2, b1, budget)), budget));
  if (cross.is_zero()) return Compared::same();

  // The root of the first line becomes the witness, and writing it takes a rational a₁. So √2·x =
  // 1 against x = 1 is known to differ here but gets no verdict.
  const std::optional<Rational> leading = Poly::scalar(a1);
  if (!leading) return Compared::unavailable("root_unavailable");
  const Poly s = LUMARO_TRY(Poly::scale(Poly::neg(b1), LUMARO_TRY(Rational::one().div(*leading)), budget));
  Rational c;
  std::optional<std::pair<Rational, Rational>> surd;  // d and N of d·√N
  // Reads the root as c + d·√N. One rational term and one surd term fit this shape; a second surd
  // term or a product of two surds does not, since a quadratic with rational coefficients is built
  // from it below.
  for (const auto& [monomial, coefficient] : s.terms) {
    if (monomial.empty()) {
      c = coefficient;
    } else if (monomial.size() == 1 && monomial[0].second == 1 && !surd) {
      const std::optional<Rational> n = polynomial::surd_prime(monomial[0].first);
      if (!n) return Compared::unavailable("root_unavailable");
      surd.emplace(coefficient, *n);
    } else {
      return Compared::unavailable("root_unavailable");
    }
  }
  Exact value = Exact::of(c);
  if (surd) {
    const auto& [d, n] = *surd;
    // c + d·√N is the root of x² − 2c·x + (c² − d²·N) on d's side of c.
    const Rational b = LUMARO_TRY(rational(-2).mul(c));
    // For 1 − √2, with c = 1, d = −1 and N = 2, this gives b = −2 and the constant 1 − 2 = −1. Of
    // the roots of x² − 2x − 1, the negative d picks "minus".
    const Rational constant = LUMARO_TRY(LUMARO_TRY(c.mul(c)).sub(LUMARO_TRY(LUMARO_TRY(d.mul(d)).mul(n))));
    value = Exact{exact::QuadraticRoot{Rational::one(), b, constant, d.is_negative() ? "minus" : "plus"}};
  }
  // The text has to be taken first, because the next line moves `value` away.
  std::string text = LUMARO_TRY(notation(value));
  return Compared::differs(shown::Surd{x, std::move(text), std::move(value), true});
}

// Equations with real numbers that have no exact form: their floating roots.
core::Result<Compared> real_path(const ScalarItem::Relation& first, const ScalarItem::Relation& second,
                                 const ScalarItem& a, const ScalarItem& b, const notation::Notation& row,
                                 Budget& budget) {
  const std::vector<std::string> names = without_trig_letters(letters(a, b));
  if (names.size() != 1) return Compared::unavailable("check_unavailable");
  const std::string& letter = names.front();
  // A root missing on either side means no verdict, not a difference.
  const std::optional<double> ra = real_root(difference_of(first), letter, budget);
  const std::optional<double> rb = real_root(difference_of(second), letter, budget);
  if (!ra || !rb) return Compared::unavailable("check_unavailable");
  // The tolerance is relative for large roots and absolute below 1, so roots near zero are not
  // held to an impossibly small gap. At 1,000,000 a gap of up to 0.001 counts as equal, at 0.5 one
  // of up to 1e-9.
  if (std::fabs(*ra - *rb) <= 1e-9 * std::max({1.0, std::fabs(*ra), std::fabs(*rb)})) return Compared::same();
  char buffer[400];
  // In this format the largest double takes 309 digits before the point and 12 after it, so 400
  // bytes are enough. The witness is the first line's root rounded to twelve decimals.
  std::snprintf(buffer, sizeof buffer, "%.12f", *ra);
  Rational value = LUMARO_TRY(Rational::parse_decimal(buffer));
  return Compared::differs(shown::Surd{letter, approximately(row, *ra), Exact::of(std::move(value)), true});
}

// The first line with every value against one with finitely many roots: a
// trial value that solves the first and where the second is worth something
// else.
core::Result<Compared> every_against_roots(const ScalarItem& first, const ScalarItem& second,
                                           const std::string& letter, const std::vector<Exact>& roots,
                                           bool every_is_first, Budget& budget) {
  // For x = x against x² = x the roots are 0 and 1, so both are skipped; a trial value of 2 gives
  // 0 on one side and 4 − 2 = 2 on the other, and is the witness. If no trial value works, there
  // is no verdict.
  for (long trial : kTrialValues) {
    const Rational v = rational(trial);
    if (contains(roots, Exact::of(v))) continue;
    Shown shown = LUMARO_TRY(at(first, second, letter, v, budget));
    const auto& witness = std::get<Shown::At>(shown);
    const Sides& every = every_is_first ? witness.first_sides : witness.second_sides;
    const Sides& other = every_is_first ? witness.second_sides : witness.first_sides;
    // Both values are tested because a line may be undefined at the trial value or have no
    // rational value there; such a trial proves nothing.
    if (every.value && every.value->sign() == 0 && other.value && other.value->sign() != 0)
      return Compared::differs(std::move(shown));
  }
  return Compared::unavailable("check_unavailable");
}

// Handles the four pairings of "every value" and a list of roots. Without a root list on either
// side the lines agree; with one, a trial value must separate them; with two, the lists are
// compared as sets.
core::Result<Compared> compare_solutions(const ScalarItem& first, const ScalarItem& second,
                                         const std::string& letter, const Solutions& sa, const Solutions& sb,
                                         Budget& budget) {
  const auto* ra = std::get_if<Solutions::Roots>(&sa);
  const auto* rb = std::get_if<Solutions::Roots>(&sb);
  if (!ra && !rb) return Compared::same();
  if (!ra) return every_against_roots(first, second, letter, rb->values, true, budget);
  if (!rb) return every_against_roots(first, second, letter, ra->values, false, budget);

  // Checking one direction is enough: `solutions` keeps no root twice, so with equal sizes,
  // containment of one list makes the sets equal.
  bool same = ra->values.size() == rb->values.size();
  for (const Exact& v : ra->values) same = same && contains(rb->values, v);
  if (same) return Compared::same();

  // The flag is true for a root of the first line and false for one of the second.
  std::vector<std::pair<const Exact*, bool>> differing;
  for (const Exact& v : ra->values)
    if (!contains(rb->values, v)) differing.emplace_back(&v, true);
  for (const Exact& v : rb->values)
    if (!contains(ra->values, v)) differing.emplace_back(&v, false);
  // A rational root goes before a surd, even if it comes later in the list, because both lines can
  // then be weighed at it.
  for (const auto& [value, mark] : differing)
    if (const auto* r = std::get_if<Rational>(&value->value))
      return Compared::differs(LUMARO_TRY(at(first, second, letter, *r, budget)));
  // Equal lists of different lengths cannot happen: the roots are distinct.
  if (differing.empty()) return Compared::same();
  const auto& [value, mark] = differing.front();
  return Compared::differs(shown::Surd{letter, LUMARO_TRY(notation(*value)), *value, mark});
}

}  // namespace

// True when one polynomial is a rational multiple of the other: x − 2 and 2x − 4 share the ratio
// 2, while x − 2 and 2x − 3 give 2 and 3/2. The ratio may be negative, which suits equations but
// would turn an inequality round. Zero matches zero alone.
core::Result<bool> proportional(const Poly& p, const Poly& q) {
  if (p.is_zero() || q.is_zero()) return p.is_zero() && q.is_zero();
  // With equal term counts, finding each monomial of `p` in `q` also proves that `q` has no
  // others.
  if (p.terms.size() != q.terms.size()) return false;
  std::optional<Rational> ratio;
  for (const auto& [monomial, coefficient] : p.terms) {
    const auto it = q.terms.find(monomial);
    if (it == q.terms.end()) return false;
    Rational r = LUMARO_TRY(it->second.div(coefficient));
    if (!ratio) {
      ratio = std::move(r);
    } else if (r != *ratio) {
      return false;
    }
  }
  return true;
}

// Tells whether a condition is zero at a root of the numerator. For the numerator x² − 1 under the
// condition x − 1, the common divisor x − 1 has degree one, so the root 1 is lost. A common factor
// without real roots, such as x² + 1, also counts; `equations` then goes on to compare the
// solutions instead of settling at once.
core::Result<bool> loses_a_root(const Form& form, std::string_view letter, Budget& budget) {
  if (Poly::degree(form.numerator, letter) == 0) return false;
  for (const Poly& condition : form.conditions) {
    const Poly g = LUMARO_TRY(Poly::gcd(form.numerator, condition, letter, budget));
    if (Poly::degree(g, letter) > 0) return true;
  }
  return false;
}

core::Result<Solutions> solutions(const Form& form, std::string_view letter, Domain domain, Budget& budget) {
  // A zero numerator must be caught before the root search, as every value solves it and no finite
  // list could say so.
  if (form.numerator.is_zero()) return Solutions::Every{};
  auto roots = LUMARO_TRY(Exact::roots(form.numerator, letter, domain == Domain::Complex, budget));
  Solutions::Roots kept;
  for (auto& [root, multiplicity] : roots) {
    bool admissible = true;
    // A root at which a condition is zero was never a solution of the line as written, so it is
    // left out.
    for (const Poly& c : form.conditions) {
      if (LUMARO_TRY(root.zero_at(c, letter, budget))) {
        admissible = false;
        break;
      }
    }
    if (admissible && !contains(kept.values, root)) kept.values.push_back(std::move(root));
  }
  return kept;
}

// Weighs both lines at one value. An empty `letter`, possible when neither line has one, leaves
// the assignment empty, and the lines are weighed as they stand.
core::Result<Shown> at(const ScalarItem& first, const ScalarItem& second, std::string_view letter,
                       const Rational& value, Budget& budget) {
  Values values;
  if (!letter.empty()) values.emplace(std::string(letter), value);
  shown::At out;
  out.first_sides = LUMARO_TRY(sides(first, values, budget));
  out.second_sides = LUMARO_TRY(sides(second, values, budget));
  for (const auto& [k, v] : values) out.values.emplace_back(k, v);
  return Shown(std::move(out));
}

// Compares real roots without finding them: their number in each line is set against the number
// they share. x³ − x and x³ − 4x have three each, but their divisor x has one, so they differ. A
// witness is then sought in the quotients x² − 1 and x² − 4.
core::Result<Compared> by_counts_of(const ScalarItem& first, const ScalarItem& second, const Form& fa, const Form& fb,
                                    std::string_view letter, Domain domain, Budget& budget) {
  // Sturm counts see real roots alone, so the complex domain gets no verdict here.
  if (domain == Domain::Complex || Poly::degree(fa.numerator, letter) > kMaxCountedDegree ||
      Poly::degree(fb.numerator, letter) > kMaxCountedDegree)
    return Compared::unavailable("degree_unavailable");
  if (fa.numerator.is_zero() || fb.numerator.is_zero()) return Compared::unavailable("check_unavailable");

  auto counting = [&](const Form& form) -> core::Result<real_roots::Coefficients> {
    // Repeated factors go first. Otherwise (x − 1)² divided by a shared x − 1 would leave the root
    // 1 in the quotient and pass it off as a difference.
    real_roots::Coefficients p = LUMARO_TRY(real_roots::square_free(LUMARO_TRY(real_roots::of(form.numerator, letter)), budget));
    for (const Poly& c : form.conditions)
      p = LUMARO_TRY(real_roots::without(p, LUMARO_TRY(real_roots::of(c, letter)), budget));
    return p;
  };
  const real_roots::Coefficients pa = LUMARO_TRY(counting(fa));
  const real_roots::Coefficients pb = LUMARO_TRY(counting(fb));
  const real_roots::Coefficients g = LUMARO_TRY(real_roots::gcd(pa, pb, budget));
  const std::uint32_t na = LUMARO_TRY(real_roots::count(pa, budget));
  const std::uint32_t nb = LUMARO_TRY(real_roots::count(pb, budget));
  const std::uint32_t ng = LUMARO_TRY(real_roots::count(g, budget));
  // The roots of `g` are the ones both lines have. If it has as many as either line, neither has a
  // root of its own.
  if (na == nb && nb == ng) return Compared::same();

  // Dividing out the shared part leaves in each quotient the roots that its line alone has.
  const real_roots::Coefficients qa = LUMARO_TRY(real_roots::quotient(pa, g, budget));
  const real_roots::Coefficients qb = LUMARO_TRY(real_roots::quotient(pb, g, budget));
  // A rational root of either line is preferred to an approximate one, since both lines can be
  // weighed at it exactly.
  std::optional<Rational> root = LUMARO_TRY(real_roots::rational_root(qa, budget));
  if (!root) root = LUMARO_TRY(real_roots::rational_root(qb, budget));
  if (root) return Compared::differs(LUMARO_TRY(at(first, second, letter, *root, budget)));
  // The flag names the line that owns the root: true for the first, false for the second.
  if (auto near = LUMARO_TRY(real_roots::near_root(qa, budget)))
    return Compared::differs(shown::Near{std::string(letter), real_roots::three_decimals(*near), true});
  if (auto near = LUMARO_TRY(real_roots::near_root(qb, budget)))
    return Compared::differs(shown::Near{std::string(letter), real_roots::three_decimals(*near), false});
  return Compared::unavailable("check_unavailable");
}

// The counts compared. Their chains work on integers of any size; a value
// handed out beyond the 256-bit bound (a quotient's coefficient, a witness)
// leaves the lines without a verdict, not with an error.
core::Result<Compared> by_counts(const ScalarItem& first, const ScalarItem& second, const Form& fa, const Form& fb,
                                 std::string_view letter, Domain domain, Budget& budget) {
  core::Result<Compared> out = by_counts_of(first, second, fa, fb, letter, domain, budget);
  // The error code alone is not specific enough, so the message is matched too. It is obtained by
  // provoking the same error with 2³⁰⁰ instead of repeating its text here. That number must stay
  // beyond the bound, because `error()` may be read from a failed result only.
  if (!out && out.error().code == "invalid_expression" &&
      out.error().message == Rational::bounded(mpq_class(mpz_class(1) << 300)).error().message)
    return Compared::unavailable("computation_limit");
  return out;
}

// Picks the cheapest method that can decide: proportional numerators first, then exact roots up to
// degree two, then counts. The operators are not looked at; both relations are read as left −
// right = 0, so the caller must pass equations.
core::Result<Compared> equations(const ScalarItem& first, const ScalarItem& second,
                                 const std::optional<std::string>& target, Domain domain,
                                 const notation::Notation& row, Budget& budget) {
  const auto* ra = std::get_if<ScalarItem::Relation>(&first);
  const auto* rb = std::get_if<ScalarItem::Relation>(&second);
  if (!ra || !rb) return Compared::unavailable("check_unavailable");

  core::Result<Form> read_a = Form::from_expr(difference_of(*ra), budget);
  core::Result<Form> read_b = Form::from_expr(difference_of(*rb), budget);
  // Tested before the other errors are passed on, so one line with real numbers sends both to the
  // floating comparison.
  if ((!read_a && read_a.error().code == "real_value") || (!read_b && read_b.error().code == "real_value"))
    return real_path(*ra, *rb, first, second, row, budget);
  if (!read_a) return std::unexpected(std::move(read_a).error());
  if (!read_b) return std::unexpected(std::move(read_b).error());
  const Form& fa = *read_a;
  const Form& fb = *read_b;
  const bool conditions = !fa.conditions.empty() || !fb.conditions.empty();

  if (keeps_surd(fa) || keeps_surd(fb)) {
    // Proportional numerators settle the matter when there are no conditions, since a condition
    // might remove a root from one line and not from the other.
    if (LUMARO_TRY(proportional(fa.numerator, fb.numerator)) && !conditions) return Compared::same();
    if (!same_letters(first, second) || conditions) return Compared::unavailable("root_unavailable");
    return linear_with_roots(first, second, fa, fb, budget);
  }

  const std::vector<std::string> names = letters(first, second);
  if (names.size() >= 2) {
    // x + y = 2 and 2x + 2y = 4 are proportional and so the same. A failed match is no proof of a
    // difference here, hence no verdict.
    if (LUMARO_TRY(proportional(fa.numerator, fb.numerator)) && !conditions) return Compared::same();
    return Compared::unavailable("needs_context");
  }
  // Without a letter in either line the target is used, or an empty name if there is none; `at`
  // accepts the empty name.
  const std::string letter = names.size() == 1 ? names.front() : target.value_or(std::string());

  const bool small = Poly::degree(fa.numerator, letter) <= 2 && Poly::degree(fb.numerator, letter) <= 2;
  if (LUMARO_TRY(proportional(fa.numerator, fb.numerator))) {
    // If a condition takes a root away, the lines may still agree or not, so the comparison goes
    // on with the conditions applied.
    const bool loses = LUMARO_TRY(loses_a_root(fa, letter, budget)) || LUMARO_TRY(loses_a_root(fb, letter, budget));
    if (!loses) return Compared::same();
  }
  // Comes after the proportional test on purpose: x − x = 0 and 0 = 0 have different letters but
  // both have a zero numerator, and have already been matched.
  if (!same_letters(first, second)) return Compared::unavailable("needs_context");
  if (!small) return by_counts(first, second, fa, fb, letter, domain, budget);
  const Solutions sa = LUMARO_TRY(solutions(fa, letter, domain, budget));
  const Solutions sb = LUMARO_TRY(solutions(fb, letter, domain, budget));
  return compare_solutions(first, second, letter, sa, sb, budget);
}

// An exact zero difference proves two expressions the same. Agreement at trial values never does;
// trials serve to find a witness.
core::Result<Compared> expressions(const ScalarItem& first, const ScalarItem& second, const notation::Notation& row,
                                   Budget& budget) {
  const auto* ea = std::get_if<ScalarItem::Expression>(&first);
  const auto* eb = std::get_if<ScalarItem::Expression>(&second);
  if (!ea || !eb) return Compared::unavailable("check_unavailable");

  core::Result<Form> read_a = Form::from_expr(ea->value, budget);
  core::Result<Form> read_b = Form::from_expr(eb->value, budget);
  if ((!read_a && read_a.error().code == "real_value") || (!read_b && read_b.error().code == "real_value"))
    return reals(first, second, ea->value, eb->value, row, budget);
  if (!read_a) return std::unexpected(std::move(read_a).error());
  if (!read_b) return std::unexpected(std::move(read_b).error());

  const Form d = LUMARO_TRY(Form::sub(*read_a, *read_b, budget));
  // Comes before the test for numeric trigonometry, so an exact identity is not left to floating
  // values.
  if (d.numerator.is_zero()) return Compared::same();
  if (numeric_trig(ea->value) || numeric_trig(eb->value))
    return reals(first, second, ea->value, eb->value, row, budget);
  if (!same_letters(first, second)) return Compared::unavailable("needs_context");

  // An assignment where either expression is undefined is skipped, because it has no two values to
  // compare.
  for (const Values& values : assignments(letters(first, second))) {
    const std::optional<Form> a = LUMARO_TRY(exact(ea->value, values, budget));
    if (!a) continue;
    const std::optional<Form> b = LUMARO_TRY(exact(eb->value, values, budget));
    if (!b) continue;
    // The values are subtracted as forms, not as rationals, so √2 against 1 is also seen to
    // differ.
    const Form apart = LUMARO_TRY(Form::sub(*a, *b, budget));
    if (apart.numerator.is_zero()) continue;
    shown::At witness;
    for (const auto& [k, v] : values) witness.values.emplace_back(k, v);
    witness.first_sides = LUMARO_TRY(sides(first, values, budget));
    witness.second_sides = LUMARO_TRY(sides(second, values, budget));
    return Compared::differs(std::move(witness));
  }
  // The difference is not the zero form, yet no trial assignment showed it, so neither "same" nor
  // "differs" can be claimed.
  return Compared::unavailable("check_unavailable");
}

}  // namespace lumaro::algebra::lines
