// Normal forms of sequence expressions.
#include "core/sequences/normal_form.hpp"

#include "core/support/result.hpp"

namespace lumaro::sequences::checking {

namespace {

std::unexpected<MathError> form_fail(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

// Holds references to the arguments of normalize and must not outlive that call.
struct Normalizer {
  const Values& parameters;
  const Poly& index;
  const std::vector<Poly>& earlier;
  const std::optional<Rational>& base;
  Work& work;

  core::Result<Poly> go(const Expr& e) {
    // Charged before the node is handled, so a spent budget stops the walk at once.
    LUMARO_CHECK(work.visit());
    return std::visit(
        Overloaded{
            [&](const Expr::Rational& n) -> core::Result<Poly> { return Poly::constant(n.value); },
            [&](const Expr::Index&) -> core::Result<Poly> { return index; },
            [&](const Expr::Parameter& n) -> core::Result<Poly> {
              auto at = parameters.find(n.id);
              if (at == parameters.end()) return form_fail("missing_input", "Give an exact value for " + n.id + ".");
              return Poly::constant(at->second);
            },
            [&](const Expr::Previous& n) -> core::Result<Poly> {
              // This test guards the unsigned subtraction below. `earlier` runs from oldest to
              // newest: with three entries, offset 1 picks earlier[2] and offset 3 picks
              // earlier[0].
              if (n.offset == 0 || n.offset > earlier.size())
                return form_fail("check_unavailable", "Supply a candidate for every previous term.");
              return earlier[earlier.size() - n.offset];
            },
            [&](const Expr::Negate& n) -> core::Result<Poly> { return Poly::neg(LUMARO_TRY(go(*n.value))); },
            [&](const Expr::Add& n) -> core::Result<Poly> {
              // The left operand is finished first, so the error reported for two bad operands is
              // the left one's.
              Poly left = LUMARO_TRY(go(*n.left));
              Poly right = LUMARO_TRY(go(*n.right));
              return Poly::add(std::move(left), right, work);
            },
            [&](const Expr::Multiply& n) -> core::Result<Poly> {
              Poly left = LUMARO_TRY(go(*n.left));
              Poly right = LUMARO_TRY(go(*n.right));
              return Poly::mul(left, right, work);
            },
            [&](const Expr::Divide& n) -> core::Result<Poly> { return divide(n); },
            [&](const Expr::IntegerPower& n) -> core::Result<Poly> { return raise(n); }},
        static_cast<const ExprBase&>(e));
  }

  core::Result<Poly> divide(const Expr::Divide& n) {
    Poly left = LUMARO_TRY(go(*n.left));
    Poly right = LUMARO_TRY(go(*n.right));
    // Tested on the normal form, so a denominator like n - n + 2 counts as the constant 2. Nothing
    // is cancelled beforehand: n/n is refused although its quotient looks constant, because it is
    // undefined at 0.
    auto d = right.as_constant();
    if (!d) return form_fail("check_unavailable", "This check requires a constant nonzero denominator before cancellation.");
    if (d->is_zero()) return form_fail("undefined_expression", "The candidate has a zero denominator.");
    // Dividing by a constant is done as a product, n/4 becoming n times 1/4, so no polynomial
    // division is needed. The inverse may itself exceed the limits of exact numbers.
    auto inverse = Rational::one().div(*d);
    if (!inverse) return std::unexpected(exact_limit(inverse.error()));
    return Poly::mul(left, Poly::constant(std::move(*inverse)), work);
  }

  // Two cases: a constant whole exponent gives an ordinary polynomial power, and anything else
  // must be the one admitted geometric base raised to the index plus a constant.
  core::Result<Poly> raise(const Expr::IntegerPower& n) {
    Poly b = LUMARO_TRY(go(*n.base));
    Poly exponent = LUMARO_TRY(go(*n.exponent));
    if (auto e = exponent.as_constant()) {
      if (!e->is_integer()) return form_fail("check_unavailable", "This check requires integer powers.");
      mpz_class whole = e->gmp_numerator();
      // get_si would silently cut off a larger number, so the size is tested before it is called.
      if (!mpz_fits_slong_p(whole.get_mpz_t())) return form_fail("computation_limit", "The exponent is too large.");
      return Poly::pow(b, whole.get_si(), work);
    }
    // `base` is tested before it is dereferenced. Values are compared, so 4/2 matches a base of 2.
    auto q = b.as_constant();
    if (!q || !base || *q != *base) return form_fail("check_unavailable", "Use one fixed geometric base for this check.");
    // Taking x_0 away leaves the shift: an exponent of x_0 + 3 gives 3. An exponent of 2*x_0
    // leaves x_0, which isn't constant, and is refused.
    Poly shift = LUMARO_TRY(Poly::sub(std::move(exponent), Poly::var(0), work));
    auto s = shift.as_constant();
    if (!s || !s->is_integer() || s->is_negative() || !mpz_fits_slong_p(s->gmp_numerator().get_mpz_t()))
      return form_fail("check_unavailable", "Use a nonnegative constant shift of the geometric exponent.");
    // For base 2 and shift 3 the factor is 8, and the result is 8*x_9.
    Rational factor = LUMARO_TRY(power(*q, s->gmp_numerator().get_si(), work));
    // Powers of 1 don't depend on the index. Keeping x_9 for them would give equal formulas
    // unequal forms.
    if (q->is_one()) return Poly::constant(std::move(factor));
    return Poly::mul(Poly::var(kGeometricVariable), Poly::constant(std::move(factor)), work);
  }
};

}  // namespace

// `index` need not be the bare variable. Putting x_0 + 1 there makes 2^(n-1) acceptable, since its
// exponent becomes x_0 with shift 0.
core::Result<Poly> normalize(const Expr& expression, const Values& parameters, const Poly& index,
                             const std::vector<Poly>& earlier, const std::optional<Rational>& base, Work& work) {
  Normalizer normalizer{parameters, index, earlier, base, work};
  return normalizer.go(expression);
}

}  // namespace lumaro::sequences::checking
