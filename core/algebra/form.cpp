/*
 * Turns an expression tree into one quotient of two polynomials plus the list of polynomials that
 * must not be zero for the expression to be defined. from_expr charges the budget and hands each
 * node to convert, which calls from_expr again for the operands and joins their forms with add,
 * mul and div. These end in normalise, which clears surds from the denominator, cancels common
 * factors and scales, while the conditions survive the cancelling. Square roots of numbers enter
 * as symbols named "surd:" and a prime, so the polynomial arithmetic carries them like variables.
 * Whatever has no such form is refused with an error code, and the last functions write a form out
 * as an expression, LaTeX or JSON.
 */
#include "core/algebra/form.hpp"

#include <limits>

#include "core/algebra/meaning.hpp"
#include "core/support/result.hpp"
#include "core/scalar/symbols.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::algebra::polynomial {
namespace {

using scalar::Expr;

constexpr std::string_view kUndefined = "An original denominator or nonpositive power is undefined.";

std::unexpected<MathError> fail(std::string_view code, std::string_view message) {
  return std::unexpected(error(code, message));
}

// Whether p is a plain number, possibly with surds. The zero polynomial has no terms and also
// passes, so require tests for zero first.
bool only_surds(const Poly& p) {
  for (const auto& [m, c] : p.terms)
    for (const auto& [name, e] : m)
      if (!is_surd(name)) return false;
  return true;
}

// Tests for the stored shape of 1: a single term with an empty monomial and coefficient 1. Callers
// use it to skip the work on denominators.
bool is_one(const Poly& p) {
  return p.terms.size() == 1 && p.terms.begin()->first.empty() && p.terms.begin()->second == Rational::one();
}

// Builds a form from new numerator and denominator, the first operand's
// conditions and then the second's, and normalises it.
core::Result<Form> combine(Poly numerator, Poly denominator, const Form& a, const Form& b, Budget& budget) {
  Form out{std::move(numerator), std::move(denominator), a.conditions};
  LUMARO_CHECK(Form::inherited(out.conditions, b.conditions));
  return Form::normalise(std::move(out), budget);
}

// The number a sub-expression stands for, with `none` as the refusal when it has
// variables. The operand's conditions are not carried on.
core::Result<Rational> number_of(const Expr& e, Budget& budget, std::string_view code, std::string_view message) {
  const Form f = LUMARO_TRY(Form::from_expr(e, budget));
  std::optional<Rational> value = LUMARO_TRY(Form::scalar(f));
  if (!value) return fail(code, message);
  return std::move(*value);
}

// Raises numerator and denominator apart and swaps them for a negative exponent. The conditions of
// the base are kept, also for k = 0, where the result itself is 1.
core::Result<Form> integer_power(const Expr& base, std::int32_t k, Budget& budget) {
  Form f = LUMARO_TRY(Form::from_expr(base, budget));
  // A power of zero or less needs a nonzero base: x^0 becomes 1 with the condition x ≠ 0, and 0^0
  // is refused as undefined. The test must come before the swap, while the numerator is still that
  // of the base.
  if (k <= 0) LUMARO_CHECK(Form::require(f.conditions, f.numerator));
  // |INT32_MIN| fits an unsigned 32-bit exponent.
  const std::uint32_t magnitude = k < 0 ? 0u - static_cast<std::uint32_t>(k) : static_cast<std::uint32_t>(k);
  Poly numerator = LUMARO_TRY(Poly::power(f.numerator, magnitude, budget));
  Poly denominator = LUMARO_TRY(Poly::power(f.denominator, magnitude, budget));
  if (k < 0) std::swap(numerator, denominator);
  return Form::normalise(Form{std::move(numerator), std::move(denominator), std::move(f.conditions)}, budget);
}

// Picks the rule by the node's type at compile time. Operands go through from_expr, not straight
// back here, so that each nested node is charged.
core::Result<Form> convert(const Expr& expr, Budget& budget) {
  return std::visit(
      [&](const auto& node) -> core::Result<Form> {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, Expr::Rational>) {
          return Form::constant(node.value);
        } else if constexpr (std::is_same_v<T, Expr::Symbol>) {
          return Form{Poly::symbol(node.id), Poly::one(), {}};
        } else if constexpr (std::is_same_v<T, Expr::Negate>) {
          Form f = LUMARO_TRY(Form::from_expr(*node.value, budget));
          f.numerator = Poly::neg(f.numerator);
          return f;
        } else if constexpr (std::is_same_v<T, Expr::Add>) {
          // Terms over a denominator of 1 are added into the sum in place, with
          // the charges and checks Form::add makes, rather than copying the
          // sum for every term.
          // The sum starts as zero, made only once a term needs it: a first
          // term over 1 becomes the sum as it is.
          std::optional<Form> started;
          const auto sum_so_far = [&]() -> Form& {
            if (!started) started.emplace(Form::constant(Rational::zero()));
            return *started;
          };
          for (const Expr& term : node.terms) {
            // Only the first term can take this path, and only if it is not a number; a leading
            // number goes into a sum started at zero. For x + 3 + x, x becomes the sum, 3 is put
            // into it, and the last x makes it 2x + 3.
            if (!started && !std::holds_alternative<Expr::Rational>(term)) {
              Form first = LUMARO_TRY(Form::from_expr(term, budget));
              if (is_one(first.denominator)) {
                if (!first.numerator.terms.empty()) LUMARO_CHECK(budget.charge(first.numerator.terms.size()));
                started.emplace(std::move(first));
              } else {
                // A first term with a real denominator takes the same route as later fractions,
                // through Form::add and its normalising.
                started.emplace(LUMARO_TRY(Form::add(Form::constant(Rational::zero()), first, budget)));
              }
              continue;
            }
            // The reference stays good for the rest of this turn, since `started` is emplaced at
            // most once.
            Form& sum = sum_so_far();
            // A number goes straight into the sum, charged as its own form
            // and its addition would be.
            if (const auto* number = std::get_if<Expr::Rational>(&term); number != nullptr && is_one(sum.denominator)) {
              // The charge comes before the test for zero, so a 0 in the sum still costs its unit
              // but puts no term into the polynomial.
              LUMARO_CHECK(budget.charge(1));
              if (number->value != Rational::zero())
                LUMARO_CHECK(Poly::put(sum.numerator, Monomial{}, number->value, budget));
              continue;
            }
            Form next = LUMARO_TRY(Form::from_expr(term, budget));
            // One denominator other than 1 on either side forces the full addition. A number
            // reaches this line too when the sum so far is a fraction.
            if (!is_one(sum.denominator) || !is_one(next.denominator)) {
              sum = LUMARO_TRY(Form::add(sum, next, budget));
            } else if (sum.numerator.is_zero() && sum.conditions.empty()) {
              // An empty sum can simply be replaced, but only while it has no conditions. After
              // x/x - 1 the sum is 0 with x ≠ 0 attached, and replacing it would lose that
              // condition.
              if (!next.numerator.terms.empty()) LUMARO_CHECK(budget.charge(next.numerator.terms.size()));
              sum = std::move(next);
            } else {
              for (const auto& [monomial, coefficient] : next.numerator.terms)
                LUMARO_CHECK(Poly::put(sum.numerator, monomial, coefficient, budget));
              // Conditions are joined here because the terms were put in by hand and did not pass
              // through combine.
              LUMARO_CHECK(Form::inherited(sum.conditions, next.conditions));
            }
          }
          // A sum without terms has started nothing, and this call then yields zero.
          return std::move(sum_so_far());
        } else if constexpr (std::is_same_v<T, Expr::Multiply>) {
          // A zero factor does not end the loop: the later factors are still converted, so 0 times
          // 1/x keeps the condition x ≠ 0 and 0 times 1/0 is refused.
          Form product = Form::constant(Rational::one());
          for (const Expr& factor : node.factors)
            product = LUMARO_TRY(Form::mul(product, LUMARO_TRY(Form::from_expr(factor, budget)), budget));
          return product;
        } else if constexpr (std::is_same_v<T, Expr::Divide>) {
          Form numerator = LUMARO_TRY(Form::from_expr(*node.numerator, budget));
          Form denominator = LUMARO_TRY(Form::from_expr(*node.denominator, budget));
          return Form::div(numerator, denominator, budget);
        } else if constexpr (std::is_same_v<T, Expr::IntegerPower>) {
          return integer_power(*node.base, node.exponent, budget);
        } else if constexpr (std::is_same_v<T, Expr::Call>) {
          return fail("missing_definition", "Resolve the named function before calculating.");
        } else if constexpr (std::is_same_v<T, Expr::Root>) {
          // The radicand must come down to a number first. √(4+5) is worked as the root of 9,
          // while a radicand that keeps a variable is refused.
          const Rational r = LUMARO_TRY(
              number_of(*node.radicand, budget, "root_unavailable", "Only the square root of a number is calculated."));
          return Form::square_root(r, budget);
        } else if constexpr (std::is_same_v<T, Expr::Absolute>) {
          const Rational r = LUMARO_TRY(
              number_of(*node.value, budget, "absolute_unavailable",
                        "Only the absolute value of a number is a form; a line with |x| is weighed at values."));
          return Form::constant(r.abs());
        } else if constexpr (std::is_same_v<T, Expr::Constant> || std::is_same_v<T, Expr::Real>) {
          // The code "real_value" is also what a power without a usable whole exponent and an
          // inexact n-th root return.
          return fail("real_value", "This line is worth a real number.");
        } else if constexpr (std::is_same_v<T, Expr::Derivative>) {
          return fail("needs_context", "A derivative is computed before its line is compared.");
        } else if constexpr (std::is_same_v<T, Expr::Power>) {
          constexpr std::string_view kReal = "A power with this exponent is a real number.";
          const Form exponent = LUMARO_TRY(Form::from_expr(*node.exponent, budget));
          const std::optional<Rational> value = LUMARO_TRY(Form::scalar(exponent));
          // The exponent is judged by its value, not by how it is written: x^(4/2) has the
          // exponent 2 and goes on as an integer power.
          if (!value || !value->is_integer()) return fail("real_value", kReal);
          const mpz_class& k = value->gmp_numerator();
          // The range is tested on the big integer, before get_si and the cast to 32 bits could
          // cut it short.
          if (!(k >= -1024 && k <= 1024)) return fail("real_value", kReal);
          return Form::from_expr(Expr::IntegerPower{*node.base, static_cast<std::int32_t>(k.get_si())}, budget);
        } else if constexpr (std::is_same_v<T, Expr::NthRoot>) {
          constexpr std::string_view kReal = "This root is a real number.";
          const Rational r = LUMARO_TRY(number_of(*node.radicand, budget, "real_value", kReal));
          // Numerator and denominator must each have an exact root: the cube root of -8/27 is
          // -2/3. An inexact one is refused here even for index 2, whereas an Expr::Root of the
          // same number becomes a surd.
          auto n = exact_root::signed_root_of(r.gmp_numerator(), node.index);
          auto d = exact_root::signed_root_of(r.gmp_denominator(), node.index);
          if (!n || !d) return fail("real_value", kReal);
          // Roots of a fraction in lowest terms stay in lowest terms and within its bound.
          mpq_class root(*n, *d);
          // GMP does not reduce an mpq built from two integers, and its arithmetic expects the
          // canonical form.
          root.canonicalize();
          return Form::constant(LUMARO_TRY(Rational::bounded(std::move(root))));
        } else if constexpr (std::is_same_v<T, Expr::Common>) {
          constexpr std::string_view kWhole = "mmc and mdc are of whole numbers greater than zero.";
          std::vector<Rational> values;
          values.reserve(node.of.size());
          // number_of settles only that each operand is a number. The first one that is not ends
          // the whole calculation.
          for (const Expr& e : node.of) values.push_back(LUMARO_TRY(number_of(e, budget, "common_of_whole_numbers", kWhole)));
          return Form::constant(LUMARO_TRY(scalar::common_value(node.greatest, values)));
        } else if constexpr (std::is_same_v<T, Expr::Trig>) {
          if (const std::optional<Rational> degrees = scalar::trig_degrees(*node.angle)) {
            const scalar::TrigValue value = scalar::trig_value(node.function, *degrees);
            if (value.outcome == scalar::TrigValue::Outcome::undefined)
              return fail("undefined_expression", "The tangent of 90° is not a number.");
            // An exact value comes back as an expression and is converted in turn, so any roots in
            // it become surds like those typed in the line.
            if (value.outcome == scalar::TrigValue::Outcome::exact) return Form::from_expr(value.value, budget);
          }
          // Not a notable angle: the call stays one opaque variable.
          return Form{Poly::symbol(scalar::trig_symbol(node.function, *node.angle)), Poly::one(), {}};
        } else if constexpr (std::is_same_v<T, Expr::Factorial>) {
          const Rational n =
              LUMARO_TRY(number_of(*node.value, budget, "count_of_whole_numbers", "n! is counted of a whole number."));
          // A factorial shares the counting function with ⁿCₖ and ⁿAₖ and passes no k.
          return Form::constant(LUMARO_TRY(scalar::count("fact", n, std::nullopt)));
        } else {
          // The last branch takes whatever is left, so the assertion makes a newly added node type
          // fail to compile instead of being read as a count.
          static_assert(std::is_same_v<T, Expr::Count>);
          const Form n = LUMARO_TRY(Form::from_expr(*node.n, budget));
          const std::optional<Rational> n_value = LUMARO_TRY(Form::scalar(n));
          // k is converted before either value is tested, so an error inside k is reported ahead
          // of the refusal below.
          const Form k = LUMARO_TRY(Form::from_expr(*node.k, budget));
          const std::optional<Rational> k_value = LUMARO_TRY(Form::scalar(k));
          if (!n_value || !k_value)
            return fail("count_of_whole_numbers", "ⁿCₖ and ⁿAₖ are counted of whole numbers.");
          return Form::constant(LUMARO_TRY(scalar::count(node.which, *n_value, k_value)));
        }
      },
      static_cast<const Expr::Base&>(expr));
}

}  // namespace

// Every arm yields a normalised form: constants, symbols and square roots are
// normal as built, negation keeps its operand's normal form, and the arithmetic
// arms end in normalise. Normalising such a form again would record its scaled
// denominator as a second condition.
core::Result<Form> Form::from_expr(const Expr& expr, Budget& budget) {
  // One unit for each node, taken before any work on it, so that a large tree is stopped even
  // where its arithmetic costs little.
  LUMARO_CHECK(budget.charge(1));
  return convert(expr, budget);
}

Form Form::constant(const Rational& value) { return Form{Poly::constant(value), Poly::one(), {}}; }

// Uses √(n/d) = √(n·d)/d, which leaves a whole number under the root. For 8/9 it is 72 = 6²·2, so
// the result is 6/9 = 2/3 times the surd of 2.
core::Result<Form> Form::square_root(const Rational& value, Budget& budget) {
  if (value == Rational::zero()) return constant(value);
  if (value.is_negative())
    return fail("root_unavailable", "The square root of a negative number is not a real number.");
  const mpz_class n = value.gmp_numerator() * value.gmp_denominator();
  // Beyond twelve digits trial division would take too long, as it may have to try divisors up to
  // the square root of N.
  if (n > 999'999'999'999L) {
    // A perfect square of any size still has its exact root; only a surd
    // needs the factoring below.
    auto top = exact_root::root_of(value.gmp_numerator(), 2);
    auto bottom = exact_root::root_of(value.gmp_denominator(), 2);
    if (top && bottom) return constant(LUMARO_TRY(Rational::bounded(mpq_class(*top, *bottom))));
    return fail("root_unavailable", "The number under the root has more than twelve digits.");
  }
  // N <= 10^12 fits 64 bits: split it as a^2 times distinct primes.
  std::uint64_t b = n.get_ui();
  std::uint64_t a = 1;
  std::vector<std::uint64_t> primes;
  for (std::uint64_t i = 2; i == 2 || i * i <= b; ++i) {
    // The result of this zero charge is checked, so a budget that refuses ends the search between
    // blocks of 4096 divisors.
    if (i % 4096 == 0) LUMARO_CHECK(budget.charge(0));
    unsigned j = 0;
    // A composite i never divides b here, because its prime factors were divided out earlier. Each
    // pair of equal primes moves one out of the root and an odd one stays: 2³ gives a factor 2 and
    // leaves 2 in `primes`.
    while (b % i == 0) {
      b /= i;
      ++j;
    }
    for (unsigned pair = 0; pair < j / 2; ++pair) a *= i;
    if (j % 2 == 1) primes.push_back(i);
  }
  // What remains has no divisor up to its own square root, so it is a prime.
  if (b > 1) primes.push_back(b);
  mpq_class lead(mpz_class(std::to_string(a)), value.gmp_denominator());
  lead.canonicalize();
  Poly numerator = Poly::constant(LUMARO_TRY(Rational::bounded(std::move(lead))));
  // One symbol per prime makes √6 the product of the surds of 2 and 3, the same form that √2·√3
  // takes.
  for (std::uint64_t p : primes)
    numerator = LUMARO_TRY(Poly::mul(numerator, Poly::symbol("surd:" + std::to_string(p)), budget));
  return Form{std::move(numerator), Poly::one(), {}};
}

// Adds "p is not zero" to the list. The zero polynomial can never meet it and fails at once; a
// nonzero number always meets it and is not recorded.
core::Result<void> Form::require(std::vector<Poly>& conditions, const Poly& p) {
  if (p.is_zero()) return fail("undefined_expression", kUndefined);
  // Equality goes by terms and coefficients, so x-1 is kept once, but 2x-2 beside it is a
  // condition of its own.
  const bool known = only_surds(p) || std::find(conditions.begin(), conditions.end(), p) != conditions.end();
  if (!known) conditions.push_back(p);
  // Counted after the push, so a list of exactly kMaxConditions still passes.
  if (conditions.size() > kMaxConditions)
    return fail("computation_limit", "The expression exceeds 32 definedness conditions.");
  return {};
}

// Passing each one through require drops duplicates and keeps the order: those already in the list
// first, then the new ones.
core::Result<void> Form::inherited(std::vector<Poly>& conditions, const std::vector<Poly>& ps) {
  for (const Poly& p : ps) LUMARO_CHECK(require(conditions, p));
  return {};
}

core::Result<Form> Form::add(const Form& a, const Form& b, Budget& budget) {
  // Sums of polynomials, the common case, need no cross-multiplication.
  if (is_one(a.denominator) && is_one(b.denominator))
    return combine(LUMARO_TRY(Poly::add(a.numerator, b.numerator, budget)), Poly::one(), a, b, budget);
  // Cross-multiplies without looking for a common denominator. 1/x + 1/x gives 2x over x², and
  // normalise brings it back to 2/x.
  Poly left = LUMARO_TRY(Poly::mul(a.numerator, b.denominator, budget));
  Poly right = LUMARO_TRY(Poly::mul(b.numerator, a.denominator, budget));
  Poly numerator = LUMARO_TRY(Poly::add(left, right, budget));
  Poly denominator = LUMARO_TRY(Poly::mul(a.denominator, b.denominator, budget));
  return combine(std::move(numerator), std::move(denominator), a, b, budget);
}

core::Result<Form> Form::sub(const Form& a, const Form& b, Budget& budget) {
  // Negating only the numerator leaves the denominator and conditions of b as they are, so a
  // difference needs the same conditions as the sum.
  return add(a, Form{Poly::neg(b.numerator), b.denominator, b.conditions}, budget);
}

core::Result<Form> Form::mul(const Form& a, const Form& b, Budget& budget) {
  Poly numerator = LUMARO_TRY(Poly::mul(a.numerator, b.numerator, budget));
  // The product of two denominators of 1 is known, so it is not multiplied out or charged.
  if (is_one(a.denominator) && is_one(b.denominator)) return combine(std::move(numerator), Poly::one(), a, b, budget);
  Poly denominator = LUMARO_TRY(Poly::mul(a.denominator, b.denominator, budget));
  return combine(std::move(numerator), std::move(denominator), a, b, budget);
}

core::Result<Form> Form::div(const Form& a, const Form& b, Budget& budget) {
  Poly numerator = LUMARO_TRY(Poly::mul(a.numerator, b.denominator, budget));
  Poly denominator = LUMARO_TRY(Poly::mul(a.denominator, b.numerator, budget));
  Form out{std::move(numerator), std::move(denominator), a.conditions};
  LUMARO_CHECK(inherited(out.conditions, b.conditions));
  // The divisor must not be zero, which is its numerator; its denominator is already covered by
  // the inherited conditions. x divided by 1/x gives x², still with x ≠ 0.
  LUMARO_CHECK(require(out.conditions, b.numerator));
  return normalise(std::move(out), budget);
}

// Brings a quotient to the shape the other methods build on: no common monomial or, with one
// variable, no common factor, and a leading denominator coefficient of 1. The steps depend on
// their order, as each works on what the one before left.
core::Result<Form> Form::normalise(Form form, Budget& budget) {
  // Recorded before anything cancels, or x/x would become 1 with no trace of x ≠ 0. A zero
  // denominator is refused here, so the steps below may count on a term being there.
  LUMARO_CHECK(require(form.conditions, form.denominator));

  // Each pass clears one surd by multiplying with the conjugate p0 - p1·s. For 1/(1+√2) the
  // conjugate is 1-√2, the denominator becomes -1, and the scaling at the end leaves √2-1.
  for (int pass = 0; pass < 4; ++pass) {
    // The first surd variable of the denominator in name order.
    const std::string* surd = nullptr;
    for (const auto& [m, c] : form.denominator.terms)
      for (const auto& [name, e] : m)
        if (is_surd(name) && (surd == nullptr || name < *surd)) surd = &name;
    if (surd == nullptr) break;
    const std::string s = *surd;
    // Coefficients 0 and 1 describe the whole denominator only as long as no surd stands in it
    // with an exponent of 2 or more.
    const Poly p0 = Poly::coefficient_polynomial(form.denominator, s, 0);
    const Poly p1 = Poly::coefficient_polynomial(form.denominator, s, 1);
    const Poly conjugate = LUMARO_TRY(Poly::add(p0, Poly::neg(LUMARO_TRY(Poly::mul(p1, Poly::symbol(s), budget))), budget));
    form.numerator = LUMARO_TRY(Poly::mul(form.numerator, conjugate, budget));
    form.denominator = LUMARO_TRY(Poly::mul(form.denominator, conjugate, budget));
  }

  // A zero numerator makes the denominator irrelevant, but the conditions stay. It returns before
  // the variables are counted.
  if (form.numerator.is_zero()) {
    form.denominator = Poly::one();
    return form;
  }

  // These views point into the keys of the two polynomials and hold only until one of them is
  // replaced. Surds and opaque trigonometric names count as variables too.
  std::vector<std::string_view> names;
  for (const Poly* p : {&form.numerator, &form.denominator})
    for (const auto& [m, c] : p->terms)
      for (const auto& [name, e] : m)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  if (names.size() > 8) return fail("computation_limit", "Use at most eight free variables in one calculation.");
  // Over a denominator of 1 there is no common factor to cancel and nothing to scale.
  if (is_one(form.denominator)) return form;
  // With two or more names only a shared monomial is cancelled: x²y/(xy²) becomes x/y, but
  // (x²-y²)/(x-y) stays as it is. Equal values of several variables may therefore have different
  // forms.
  if (names.size() >= 2) {
    const ExponentMap n = Poly::common_monomial(form.numerator);
    const ExponentMap d = Poly::common_monomial(form.denominator);
    ExponentMap common;
    // The smaller exponent of each shared name: from x²y and xy² the common monomial is xy.
    for (const auto& [name, e] : n)
      if (auto it = d.find(name); it != d.end()) common.emplace(name, std::min(e, it->second));
    form.numerator = Poly::divide_monomial(form.numerator, common);
    form.denominator = Poly::divide_monomial(form.denominator, common);
  } else {
    // The name is copied because the assignment to the numerator below destroys the key it may
    // point to.
    const std::string x = names.empty() ? std::string() : std::string(names.front());
    const Poly g = LUMARO_TRY(Poly::gcd(form.numerator, form.denominator, x, budget));
    // The gcd divides both sides without remainder, so only the quotient is kept. (x²-1)/(x-1)
    // becomes x+1 over 1, with x-1 still in the conditions.
    form.numerator = LUMARO_TRY(Poly::div_rem(form.numerator, g, x, budget)).first;
    form.denominator = LUMARO_TRY(Poly::div_rem(form.denominator, g, x, budget)).first;
  }

  // Divides both sides by the coefficient of the denominator's last term in map order, so that
  // forms differing only by a factor come out equal: 6/(2x) becomes 3/x.
  const Rational inverse = LUMARO_TRY(Rational::one().div(std::prev(form.denominator.terms.end())->second));
  form.numerator = LUMARO_TRY(Poly::scale(form.numerator, inverse, budget));
  form.denominator = LUMARO_TRY(Poly::scale(form.denominator, inverse, budget));
  return form;
}

// An empty optional means the form still has a symbol in it, while an error means the division
// failed. Conditions are not looked at: x/x is worth 1 here although it needs x ≠ 0.
core::Result<std::optional<Rational>> Form::scalar(const Form& form) {
  const std::optional<Rational> n = Poly::scalar(form.numerator);
  const std::optional<Rational> d = Poly::scalar(form.denominator);
  if (!n || !d) return std::optional<Rational>();
  return std::optional<Rational>(LUMARO_TRY(n->div(*d)));
}

Expr Form::expr(const Form& form) {
  // Leaves out a denominator of 1, so that a polynomial is not written as a fraction.
  if (form.denominator == Poly::one()) return Poly::expr(form.numerator);
  return Expr::Divide{Poly::expr(form.numerator), Poly::expr(form.denominator)};
}

std::string Form::latex(const Form& form) { return expr(form).render(0); }

json::Value Form::conditions_json(const Form& form) {
  json::Value out = json::Value::array();
  for (const Poly& condition : form.conditions) out.push_back(compared_with_zero(Poly::expr(condition), "ne"));
  return out;
}

// The payload and the notation are both taken from Form::expr, so the stored meaning and the shown
// text describe the same expression.
json::Value Form::value(const Form& form) {
  json::Value out = json::Value::object();
  out["conditions"] = conditions_json(form);
  out["kind"] = "expression";
  out["meaning"] = {{"family", {{"id", "scalar-v1"}, {"version", 2u}}},
                    {"payload", Meaning(Meaning::Expression{expr(form)}).json_value()}};
  out["notation"] = latex(form);
  return out;
}

json::Value compared_with_zero(const Expr& left, std::string_view op) {
  // An operator not listed below is shown as it was given. Only the notation uses the symbol; the
  // "operator" field keeps the name, such as "ne".
  std::string_view symbol = op;
  if (op == "eq") symbol = "=";
  else if (op == "ne") symbol = "\\ne";
  else if (op == "lt") symbol = "<";
  else if (op == "gt") symbol = ">";
  else if (op == "le") symbol = "\\le";
  else if (op == "ge") symbol = "\\ge";
  json::Value out = json::Value::object();
  out["left"] = left.json_value();
  out["notation"] = left.render(0) + " " + std::string(symbol) + " 0";
  out["operator"] = std::string(op);
  out["right"] = Expr(Expr::Rational{Rational::zero()}).json_value();
  return out;
}

namespace exact_root {

// The exact k-th root or nothing: 27 with k = 3 gives 3, and 28 gives no value. Zero is answered
// first, whatever k is.
std::optional<mpz_class> root_of(const mpz_class& v, std::uint32_t k) {
  if (v == 0) return mpz_class(0);
  if (k == 0 || v < 0) return std::nullopt;
  mpz_class root;
  // mpz_root truncates and returns nonzero only for an exact root. The test above keeps out k = 0
  // and negative numbers, which it cannot take for every k.
  if (mpz_root(root.get_mpz_t(), v.get_mpz_t(), k) == 0) return std::nullopt;
  return root;
}

// Extends root_of to negative numbers, which have a real root only for odd k: -8 with k = 3 is
// worked as 8 and gives -2.
std::optional<mpz_class> signed_root_of(const mpz_class& v, std::uint32_t k) {
  if (v >= 0) return root_of(v, k);
  if (k % 2 == 0) return std::nullopt;
  auto root = root_of(-v, k);
  if (!root) return std::nullopt;
  return mpz_class(-*root);
}

}  // namespace exact_root

}  // namespace lumaro::algebra::polynomial
