/*
 * Turns source text into a polynomial, fixes c, and fills a result record from the three
 * coefficients that remain. The entry points lead to the same builder and differ in which work
 * counter they pass. The builder takes the coefficients first, writes the expanded form, then
 * branches on the degree; degree two is handed to quadratic, which adds to the same record. A
 * failure at any step returns at once, leaving the charges already made on the counter it was
 * given.
 */
#include "core/workbench/compiled.hpp"

#include "core/workbench/forms.hpp"
#include "core/parser/parser.hpp"
#include "core/support/result.hpp"

namespace lumaro {

namespace {

constexpr std::uint64_t kRecordCharge = 8;

bool is_zero(const Rational& value) { return value == Rational::zero(); }

// a·x² + b·x + constant written term by term: x^{2} - 3x + 2, -x + \frac{1}{2}, 0.
std::string expanded_text(const Rational& a, const Rational& b, const Rational& constant) {
  std::string out;
  // Joins a term to the text so far; callers then write the absolute value, or the sign would
  // appear twice. With b = -3 after x^{2} it adds " - " and 3x follows; as the first term, -3x
  // gets a bare minus.
  const auto sign = [&out](const Rational& k) {
    if (!out.empty())
      out.append(k.is_negative() ? " - " : " + ");
    else if (k.is_negative())
      out.push_back('-');
  };
  if (!is_zero(a)) {
    if (a.is_negative()) out.push_back('-');
    if (!a.abs().is_one()) out.append(a.abs().latex());
    out.append("x^{2}");
  }
  if (!is_zero(b)) {
    sign(b);
    if (!b.abs().is_one()) out.append(b.abs().latex());
    out.push_back('x');
  }
  // Unlike the coefficients of x, a constant of 1 is written out, since no variable follows to
  // stand for it.
  if (!is_zero(constant)) {
    sign(constant);
    out.append(constant.abs().latex());
  }
  return out.empty() ? "0" : out;
}

core::Result<CompiledPolynomial> compile(std::string_view source, std::uint64_t& work) {
  parser::Polynomial polynomial = LUMARO_TRY(parser::parse(source, work));
  // `work` is copied after the parse has added to it; for a counter that began at zero, that is
  // the cost of the parse.
  return CompiledPolynomial{std::string(source), std::move(polynomial), work};
}

}  // namespace

core::Result<MathResult> evaluate_compiled_budget(const CompiledPolynomial& compiled, const Rational& c,
                                                  Domain domain, std::uint64_t& work) {
  LUMARO_CHECK(parser::charge(work, kRecordCharge));
  auto at_c = LUMARO_TRY(parser::Polynomial::coefficients(compiled.polynomial, c, work));
  MathResult result;
  // Index i of at_c belongs to the power i of x, while the record begins with x², hence the
  // reversed order.
  result.coefficients = Coefficients{std::move(at_c[2]), std::move(at_c[1]), std::move(at_c[0])};
  const Coefficients& coefficients = result.coefficients;
  // These names refer into `result`, so its coefficients must stay untouched while the rest is
  // filled in.
  const auto& [a, b, constant] = coefficients;
  const std::string expanded = expanded_text(a, b, constant);

  result.depends_on_c = false;
  // Decided from the terms, not from their values at c: cx + 1 at c = 0 has degree 0 and still
  // depends on c.
  for (const auto& [key, coefficient] : compiled.polynomial.terms) {
    if (key.c != 0) {
      result.depends_on_c = true;
      break;
    }
  }
  result.fragment = kPolynomialFragment;
  result.expression = compiled.source;
  result.parameter = c;
  result.domain = domain;
  if (!is_zero(a))
    result.degree = 2;
  else if (!is_zero(b))
    result.degree = 1;
  else if (!is_zero(constant))
    result.degree = 0;
  result.approximate_coefficients = {a.approximate(), b.approximate(), constant.approximate()};
  // This default stands for a nonzero constant, and for a quadratic with negative discriminant in
  // the real domain, where quadratic returns before setting any root.
  result.root_set = "empty";
  // Must be set before quadratic runs, which reads it back as the left side of its own checks.
  result.forms.expanded = expanded;
  const bool expanded_holds = LUMARO_TRY(expanded_reads_back(coefficients, work));
  result.checks.push_back({"Expanded coefficients", compiled.source, expanded, expanded_holds});

  // The degree stays unset when all three coefficients are zero at this c; every x is then a root.
  if (!result.degree) {
    result.root_set = "all";
    result.forms.factored = "0";
  } else if (*result.degree == 0) {
    result.forms.factored = constant.latex();
  } else if (*result.degree == 1) {
    // b is nonzero in this branch, so the division is defined. For 2x + 6 the root is -6/2 = -3
    // and the factored form is 2(x + 3).
    const Rational root = LUMARO_TRY(constant.neg().div(b));
    result.root_set = "finite";
    result.roots.push_back(Root{root.latex(), root.approximate(), 0.0, 1});
    std::string factored = coefficient_prefix(b) + factor(root.latex(), 0.0);
    const bool verified = LUMARO_TRY(linear_factored_reads_back(b, root, coefficients, work));
    result.checks.push_back({"Factored coefficients", expanded, factored, verified});
    result.forms.factored = std::move(factored);
  } else {
    LUMARO_CHECK(quadratic(a, b, constant, domain, result, work));
  }
  return result;
}

core::Result<CompiledPolynomial> compile_expression(std::string_view source) {
  std::uint64_t work = 0;
  return compile(source, work);
}

core::Result<MathResult> evaluate(std::string_view source, const Rational& c, Domain domain) {
  std::uint64_t work = 0;
  return evaluate_using_budget(source, c, domain, work);
}

core::Result<MathResult> evaluate_using_budget(std::string_view source, const Rational& c, Domain domain,
                                               std::uint64_t& work) {
  // The parse and the evaluation charge the same counter, so an expensive parse leaves less for
  // the evaluation.
  const CompiledPolynomial compiled = LUMARO_TRY(compile(source, work));
  return evaluate_compiled_budget(compiled, c, domain, work);
}

core::Result<MathResult> CompiledPolynomial::evaluate(const Rational& c, Domain domain) const {
  std::uint64_t counter = work;
  return evaluate_compiled_budget(*this, c, domain, counter);
}

core::Result<Coefficients> CompiledPolynomial::coefficients_at(const Rational& c) const {
  std::uint64_t counter = work;
  const auto at_c = LUMARO_TRY(parser::Polynomial::coefficients(polynomial, c, counter));
  return Coefficients{at_c[2], at_c[1], at_c[0]};
}

// Takes two multiplications and two additions. For x² - 3x + 2 at x = 2, t goes 2, -1, -2 and the
// result is 0.
core::Result<Rational> evaluate_at(const Rational& a, const Rational& b, const Rational& constant, const Rational& x) {
  Rational t = LUMARO_TRY(a.mul(x));
  t = LUMARO_TRY(t.add(b));
  t = LUMARO_TRY(t.mul(x));
  return t.add(constant);
}

}  // namespace lumaro
