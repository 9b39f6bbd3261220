#include "core/workbench/forms.hpp"

#include <algorithm>
#include <cmath>

#include "core/parser/parser.hpp"
#include "core/support/result.hpp"

namespace lumaro {

namespace {

constexpr std::uint64_t kQuadraticCharge = 64;

Rational integer(long value) { return Rational::make(std::to_string(value), "1").value(); }

bool is_zero(const Rational& value) { return value == Rational::zero(); }

}  // namespace

std::string coefficient_prefix(const Rational& k) {
  if (k.is_one()) return "";
  if (k == Rational::one().neg()) return "-";
  return k.latex();
}

std::string factor(std::string_view root, double imaginary) {
  if (root == "0") return "x";
  if (imaginary == 0.0 && root.starts_with('-')) {
    const std::string_view rest = root.substr(1);
    if (!rest.contains(" + ") && !rest.contains(" - ") && !rest.contains("\\sqrt"))
      return "\\left(x + " + std::string(rest) + "\\right)";
  }
  return "\\left(x - \\left(" + std::string(root) + "\\right)\\right)";
}

void append_constant(std::string& out, const Rational& k) {
  if (is_zero(k)) return;
  out.append(k.is_negative() ? " - " : " + ").append(k.abs().latex());
}

std::string radical_root(const Rational& centre, const Rational& radicand, const Rational& denominator,
                         const std::optional<Rational>& exact, bool imaginary, bool plus) {
  std::string part;
  if (exact) {
    if (imaginary)
      part = exact->is_one() ? "i" : exact->latex() + "i";
    else
      part = exact->latex();
  } else {
    part = "\\sqrt{" + radicand.latex() + "}";
    if (!denominator.is_one()) part = "\\frac{" + part + "}{" + denominator.latex() + "}";
    if (imaginary) part += "i";
  }
  if (is_zero(centre)) return plus ? part : "-" + part;
  return centre.latex() + (plus ? " + " : " - ") + part;
}

core::Result<bool> reads_back_as(std::string_view text, const Coefficients& expected, std::uint64_t& work) {
  const parser::Polynomial read = LUMARO_TRY(parser::parse(text, work));
  const auto got = LUMARO_TRY(parser::Polynomial::coefficients(read, Rational::one(), work));
  return got[0] == expected.constant && got[1] == expected.b && got[2] == expected.a;
}

namespace {

using parser::charge;

// |k| is 1.
bool unit(const Rational& k) { return k.is_integer() && mpz_cmpabs_ui(k.gmp_numerator().get_mpz_t(), 1) == 0; }

// The reader's work on the LaTeX of |k|: an integer is a plain literal; a
// fraction \frac{p}{q}, read as ((p)/(q)), divides a literal: one unit for the
// literal, one for its single term.
core::Result<void> magnitude(const Rational& k, std::uint64_t& work) {
  if (k.is_integer()) return {};
  LUMARO_CHECK(charge(work, 1));
  return charge(work, 1);
}

// A leading minus on a literal negates its one term, then the literal.
core::Result<void> negated_literal(std::uint64_t& work) {
  LUMARO_CHECK(charge(work, 1));
  return charge(work, 1);
}

// factor(root): "x" alone, "(x + R)" for a negative root, "(x - (R))" for a
// positive one (R the magnitude): the literal, the negated term, the sum.
core::Result<void> factor_read(const Rational& root, std::uint64_t& work) {
  if (is_zero(root)) return {};
  LUMARO_CHECK(magnitude(root, work));
  if (!root.is_negative()) LUMARO_CHECK(charge(work, 1));
  return charge(work, 1);
}

// coefficient_prefix(k) before a factor of `terms` terms: nothing for 1, a
// negation of the factor for −1, otherwise the literal times the factor.
// `factor` reads the factor itself; it comes between the two.
template <class Factor>
core::Result<void> prefixed_read(const Rational& k, std::uint64_t terms, std::uint64_t& work, Factor factor) {
  if (k.is_one()) return factor();
  if (unit(k)) {
    LUMARO_CHECK(factor());
    return charge(work, terms);
  }
  LUMARO_CHECK(magnitude(k, work));
  if (k.is_negative()) LUMARO_CHECK(negated_literal(work));
  LUMARO_CHECK(factor());
  return charge(work, 2 * terms);
}

// k times the term of the factor's polynomial, as the reader multiplies it.
core::Result<Rational> times(const Rational& k, const Rational& term) {
  if (k.is_one()) return term;
  if (unit(k)) return term.neg();
  return k.mul(term);
}

}  // namespace

core::Result<bool> expanded_reads_back(const Coefficients& k, std::uint64_t& work) {
  const Rational& a = k.a;
  const Rational& b = k.b;
  const Rational& constant = k.constant;
  bool first = true;
  std::uint64_t terms = 0;
  if (!is_zero(a)) {
    // "-|a|x^{2}": the literal, its negation, x·x, the product; "-x^{2}": x·x, its negation.
    if (!unit(a)) {
      LUMARO_CHECK(magnitude(a, work));
      if (a.is_negative()) LUMARO_CHECK(negated_literal(work));
      LUMARO_CHECK(charge(work, 2));
      LUMARO_CHECK(charge(work, 2));
    } else {
      LUMARO_CHECK(charge(work, 2));
      if (a.is_negative()) LUMARO_CHECK(charge(work, 1));
    }
    first = false;
    ++terms;
  }
  if (!is_zero(b)) {
    const bool written = !unit(b);
    if (written) LUMARO_CHECK(magnitude(b, work));
    if (first) {
      // A leading minus negates what follows it up to the x.
      if (b.is_negative()) LUMARO_CHECK(written ? negated_literal(work) : charge(work, 1));
      if (written) LUMARO_CHECK(charge(work, 2));
    } else {
      // The sign belongs to the sum: the product, the negation, the sum.
      if (written) LUMARO_CHECK(charge(work, 2));
      if (b.is_negative()) LUMARO_CHECK(charge(work, 1));
      LUMARO_CHECK(charge(work, 1));
    }
    first = false;
    ++terms;
  }
  if (!is_zero(constant)) {
    LUMARO_CHECK(magnitude(constant, work));
    if (first) {
      if (constant.is_negative()) LUMARO_CHECK(negated_literal(work));
    } else {
      if (constant.is_negative()) LUMARO_CHECK(charge(work, 1));
      LUMARO_CHECK(charge(work, 1));
    }
    ++terms;
  }
  // The coefficients at c = 1; the text is k term by term.
  LUMARO_CHECK(charge(work, 2 * terms));
  return true;
}

core::Result<bool> linear_factored_reads_back(const Rational& b, const Rational& root, const Coefficients& expected,
                                              std::uint64_t& work) {
  const std::uint64_t terms = is_zero(root) ? 1 : 2;
  LUMARO_CHECK(prefixed_read(b, terms, work, [&] { return factor_read(root, work); }));
  LUMARO_CHECK(charge(work, 2 * terms));
  // b·(x − root).
  const Rational constant = is_zero(root) ? Rational::zero() : LUMARO_TRY(times(b, root.neg()));
  return is_zero(expected.a) && b == expected.b && constant == expected.constant;
}

core::Result<bool> double_root_reads_back(const Rational& a, const Rational& root, const Coefficients& expected,
                                          std::uint64_t& work) {
  const bool zero_root = is_zero(root);
  const std::uint64_t terms = zero_root ? 1 : 3;
  Rational square;
  Rational linear;
  const auto squared = [&]() -> core::Result<void> {
    LUMARO_CHECK(factor_read(root, work));
    const std::uint64_t factor_terms = zero_root ? 1 : 2;
    LUMARO_CHECK(charge(work, 2 * factor_terms * factor_terms));
    if (zero_root) return {};
    // (x − root)², multiplied out in the reader's order: root², then −root − root.
    const Rational minus_root = root.neg();
    square = LUMARO_TRY(minus_root.mul(minus_root));
    linear = LUMARO_TRY(minus_root.add(minus_root));
    return {};
  };
  LUMARO_CHECK(prefixed_read(a, terms, work, squared));
  LUMARO_CHECK(charge(work, 2 * terms));
  if (zero_root) return a == expected.a && is_zero(expected.b) && is_zero(expected.constant);
  const Rational constant = LUMARO_TRY(times(a, square));
  const Rational middle = LUMARO_TRY(times(a, linear));
  return a == expected.a && middle == expected.b && constant == expected.constant;
}

core::Result<void> quadratic(const Rational& a, const Rational& b, const Rational& constant, Domain domain,
                             MathResult& result, std::uint64_t& work) {
  LUMARO_CHECK(parser::charge(work, kQuadraticCharge));
  static const Rational two = integer(2);
  static const Rational four = integer(4);
  const Rational two_a = LUMARO_TRY(two.mul(a));
  const Rational four_a = LUMARO_TRY(four.mul(a));
  const Rational b_squared = LUMARO_TRY(b.mul(b));
  const Rational d = LUMARO_TRY(b_squared.sub(LUMARO_TRY(four_a.mul(constant))));
  const Rational h = LUMARO_TRY(b.neg().div(two_a));
  const Rational s = LUMARO_TRY(b.div(two_a));
  const Rational k = LUMARO_TRY(constant.sub(LUMARO_TRY(b_squared.div(four_a))));
  result.discriminant = d;
  result.vertex = Vertex{h, k};

  // a(x + s)² + k.
  std::string square = "x^{2}";
  if (!is_zero(s)) square = std::string("\\left(x ") + (s.is_negative() ? "-" : "+") + " " + s.abs().latex() + "\\right)^{2}";
  std::string completed = coefficient_prefix(a) + square;
  append_constant(completed, k);
  bool completed_holds = LUMARO_TRY(two_a.mul(s)) == b;
  if (completed_holds) completed_holds = LUMARO_TRY(LUMARO_TRY(a.mul(LUMARO_TRY(s.mul(s)))).add(k)) == constant;
  const std::string& expanded = result.forms.expanded;
  result.checks.push_back({"Completed-square coefficients", expanded, completed, completed_holds});
  result.forms.completed_square = completed;

  if (is_zero(d)) {
    const Coefficients coefficients{a, b, constant};
    result.root_set = "finite";
    result.roots = {Root{h.latex(), h.approximate(), 0.0, 2}};
    std::string factored = coefficient_prefix(a) + factor(h.latex(), 0.0) + "^{2}";
    const bool verified = LUMARO_TRY(double_root_reads_back(a, h, coefficients, work));
    result.checks.push_back({"Factored coefficients", expanded, factored, verified});
    result.forms.factored = std::move(factored);
    return {};
  }
  if (d.is_negative() && domain == Domain::Real) return {};

  result.root_set = "finite";
  const Rational magnitude = d.abs();
  const Rational spread = two_a.abs();
  std::optional<Rational> t;
  if (const auto root = magnitude.sqrt_exact()) t = LUMARO_TRY(root->div(spread));

  if (d.is_negative()) {
    const double w = std::sqrt(magnitude.approximate()) / spread.approximate();
    result.roots = {
        Root{radical_root(h, magnitude, spread, t, true, false), h.approximate(), -w, 1},
        Root{radical_root(h, magnitude, spread, t, true, true), h.approximate(), w, 1},
    };
  } else if (t) {
    const Rational r1 = LUMARO_TRY(h.sub(*t));
    const Rational r2 = LUMARO_TRY(h.add(*t));
    result.roots = {Root{r1.latex(), r1.approximate(), 0.0, 1}, Root{r2.latex(), r2.approximate(), 0.0, 1}};
  } else {
    // The numerically stable pair: q/A and C/q, never a difference of near-equal values.
    const double big_a = a.approximate();
    const double big_b = b.approximate();
    const double big_c = constant.approximate();
    const double root_d = std::sqrt(d.approximate());
    const double q = -0.5 * (big_b + (std::signbit(big_b) ? -root_d : root_d));
    const double low = std::min(q / big_a, big_c / q);
    const double high = std::max(q / big_a, big_c / q);
    result.roots = {
        Root{radical_root(h, magnitude, spread, std::nullopt, false, false), low, 0.0, 1},
        Root{radical_root(h, magnitude, spread, std::nullopt, false, true), high, 0.0, 1},
    };
  }

  const Root& first = result.roots[0];
  const Root& second = result.roots[1];
  std::string factored = coefficient_prefix(a) + factor(first.exact, first.imaginary) + factor(second.exact, second.imaginary);
  // The two roots h ∓ √D/(2a) multiply back to a(x² − 2hx + h² − D/(4a²)).
  bool verified = LUMARO_TRY(a.mul(LUMARO_TRY(two.mul(h)))).neg() == b;
  if (verified) {
    const Rational four_a_squared = LUMARO_TRY(four_a.mul(a));
    const Rational inner = LUMARO_TRY(LUMARO_TRY(h.mul(h)).sub(LUMARO_TRY(d.div(four_a_squared))));
    verified = LUMARO_TRY(a.mul(inner)) == constant;
  }
  result.checks.push_back({"Factored coefficients", expanded, factored, verified});
  result.forms.factored = std::move(factored);
  return {};
}

}  // namespace lumaro
