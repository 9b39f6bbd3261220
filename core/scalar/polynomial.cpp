/*
 * Computes exact rational polynomials by a recursive visit of an expression tree: each node
 * obtains the forms of its children and combines them. Sums and products go through add and mul,
 * which merge equal exponents and drop cancelled terms, so a constant form can be recognised from
 * its highest stored exponent alone. The whole walk draws on one budget held by reference, and the
 * first refusal or failed calculation ends it. A finished form can then be evaluated at a rational
 * number by substitute, which needs no tree.
 */
#include "core/scalar/polynomial.hpp"

#include <vector>

#include "core/support/result.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/values.hpp"

namespace lumaro::scalar {
namespace {

// The limit is tested just before a new exponent is stored, so a 256th term fits and a 257th
// fails. Merging into an exponent already present is still allowed at the limit.
constexpr std::size_t kMaxTerms = 256;

std::unexpected<MathError> refuse(std::string_view code, std::string_view message) {
  return std::unexpected(err(code, message));
}
std::unexpected<MathError> real_value() {
  return refuse("real_value", "This line is worth a real number, compared to within 10⁻⁹ of its size.");
}

// The map is ascending, so its last key is the highest exponent. The empty form, zero, counts as
// constant.
bool has_non_constant(const TargetPolynomial& p) { return !p.empty() && p.rbegin()->first != 0; }
// Reads exponent 0 and ignores higher terms, so the walk's nodes call has_non_constant first. A
// missing entry means the value is zero.
Rational constant_term(const TargetPolynomial& p) {
  const auto it = p.find(0);
  return it == p.end() ? Rational() : it->second;
}

// One overload of node handles each kind of expression, and form is the way in for every child.
// The walk keeps a view and two references, so the target, the given values and the budget must
// outlive it.
class Walk {
 public:
  Walk(std::string_view target, const GivenValues& given, Budget& budget)
      : target_(target), given_(given), budget_(budget) {}

  core::Result<TargetPolynomial> form(const Expr& e) {
    // Charging before the visit lets an exhausted budget stop the descent before this node does
    // any work.
    LUMARO_CHECK(budget_.charge(1));
    // The lambda's parameter is also called node, so the overloads have to be reached through
    // this.
    return std::visit([this](const auto& node) { return this->node(node); }, static_cast<const Expr::Base&>(e));
  }

 private:
  std::string_view target_;
  const GivenValues& given_;
  Budget& budget_;

  core::Result<TargetPolynomial> node(const Expr::Rational& r) { return constant(r.value); }
  core::Result<TargetPolynomial> node(const Expr::Symbol& s) {
    // The target is tested before the given values, so a value supplied for the target itself is
    // not used here.
    if (s.id == target_) return TargetPolynomial{{1, Rational::one()}};
    if (const auto it = given_.find(s.id); it != given_.end()) return constant(it->second);
    return refuse("needs_context", "Supply a value for " + name(s.id) + " or choose it as the target.");
  }
  core::Result<TargetPolynomial> node(const Expr::Negate& n) {
    TargetPolynomial p = LUMARO_TRY(form(*n.value));
    // Negating a non-zero coefficient leaves it non-zero, so no term has to be removed.
    for (auto& [e, c] : p) c = c.neg();
    return p;
  }
  core::Result<TargetPolynomial> node(const Expr::Add& a) {
    TargetPolynomial sum;
    for (const Expr& t : a.terms) {
      TargetPolynomial term = LUMARO_TRY(form(t));
      sum = LUMARO_TRY(add(std::move(sum), std::move(term), budget_));
    }
    return sum;
  }
  core::Result<TargetPolynomial> node(const Expr::Multiply& m) {
    // Starts from the form of 1, so a product without factors is 1, just as a sum without terms is
    // the empty form, zero.
    TargetPolynomial product{{0, Rational::one()}};
    for (const Expr& f : m.factors) {
      TargetPolynomial factor = LUMARO_TRY(form(f));
      product = LUMARO_TRY(mul(std::move(product), std::move(factor), budget_));
    }
    return product;
  }
  core::Result<TargetPolynomial> node(const Expr::Divide& d) {
    const TargetPolynomial denominator = LUMARO_TRY(form(*d.denominator));
    // The test looks at the computed form, not at the symbols written: a denominator x - x + 2 has
    // become {0: 2} and passes.
    if (has_non_constant(denominator))
      return refuse("variable_denominator",
                    "This operation requires a denominator independent of the target; its nonzero condition is "
                    "retained.");
    const Rational divisor = constant_term(denominator);
    TargetPolynomial numerator = LUMARO_TRY(form(*d.numerator));
    for (auto& [e, c] : numerator) c = LUMARO_TRY(c.div(divisor));
    if (divisor.sign() == 0) return refuse("undefined_expression", "Division by zero is undefined.");
    return numerator;
  }
  core::Result<TargetPolynomial> node(const Expr::IntegerPower& p) {
    TargetPolynomial base = LUMARO_TRY(form(*p.base));
    // Widened to 64 bits so that changing the sign of the lowest 32-bit exponent cannot overflow.
    std::int64_t exponent = p.exponent;
    // A negative power needs a constant base, which is inverted once and then raised to the
    // positive exponent: 2 to the -3 becomes 1/2 cubed, 1/8.
    if (exponent < 0) {
      if (has_non_constant(base))
        return refuse("variable_denominator", "Negative target powers require a later rational-function operation.");
      const Rational inverse = LUMARO_TRY(Rational::one().div(constant_term(base)));
      base = constant(inverse);
      exponent = -exponent;
    }
    if (exponent == 0) {
      if (base.empty()) return refuse("undefined_expression", "Zero to the zero power is unresolved.");
      return TargetPolynomial{{0, Rational::one()}};
    }
    // Repeated squaring. For exponent 5, binary 101, acc takes the base, the base is squared
    // twice, and acc then takes the fourth power, giving the fifth.
    TargetPolynomial acc{{0, Rational::one()}};
    for (;;) {
      if (exponent & 1) acc = LUMARO_TRY(mul(std::move(acc), base, budget_));
      exponent >>= 1;
      // Leaving before the next squaring avoids charging for a power nobody uses, which could also
      // break the term or exponent limit.
      if (exponent == 0) break;
      // mul takes both operands by value and base is moved into one of them, so the other needs
      // its own copy.
      TargetPolynomial copy = base;
      base = LUMARO_TRY(mul(std::move(copy), std::move(base), budget_));
    }
    return acc;
  }
  core::Result<TargetPolynomial> node(const Expr::Call&) {
    return refuse("dependent_definition", "Function calls require the connected-definition profile.");
  }
  core::Result<TargetPolynomial> node(const Expr::Root&) {
    return refuse("root_unavailable", "Square roots are calculated by the rational forms.");
  }
  core::Result<TargetPolynomial> node(const Expr::Common& c) {
    std::vector<Rational> values;
    for (const Expr& e : c.of) {
      const TargetPolynomial p = LUMARO_TRY(form(e));
      if (has_non_constant(p)) return std::unexpected(whole_numbers_only());
      values.push_back(constant_term(p));
    }
    return constant(LUMARO_TRY(common_value(c.greatest, values)));
  }
  core::Result<TargetPolynomial> node(const Expr::Absolute& a) {
    const TargetPolynomial p = LUMARO_TRY(form(*a.value));
    if (has_non_constant(p))
      return refuse("absolute_unavailable", "An absolute value of the unknown is weighed by the rational forms.");
    return constant(constant_term(p).abs());
  }
  core::Result<TargetPolynomial> node(const Expr::Trig& t) {
    const auto degrees = trig_degrees(*t.angle);
    const auto not_notable = [] {
      return refuse("needs_context", "A function of an angle that is not 0°, 30°, 45°, 60° or 90° is worth only itself.");
    };
    if (!degrees) return not_notable();
    const TrigValue value = trig_value(t.function, *degrees);
    switch (value.outcome) {
      case TrigValue::Outcome::not_notable: return not_notable();
      case TrigValue::Outcome::undefined: return refuse("undefined_expression", "The tangent of 90° is not a number.");
      case TrigValue::Outcome::exact: break;
    }
    // The exact value is itself an expression and is walked like any other: it costs budget, and
    // if it holds a Root the refusal for roots is returned.
    return form(value.value);
  }
  core::Result<TargetPolynomial> node(const Expr::Constant&) { return real_value(); }
  core::Result<TargetPolynomial> node(const Expr::Real&) { return real_value(); }
  core::Result<TargetPolynomial> node(const Expr::Derivative&) {
    return refuse("needs_context", "A derivative is computed before its line is compared.");
  }
  core::Result<TargetPolynomial> node(const Expr::Power&) { return real_value(); }
  core::Result<TargetPolynomial> node(const Expr::NthRoot&) { return real_value(); }
  core::Result<TargetPolynomial> node(const Expr::Factorial& f) {
    const TargetPolynomial p = LUMARO_TRY(form(*f.value));
    if (has_non_constant(p)) return std::unexpected(counts_of_whole_numbers());
    return constant(LUMARO_TRY(count("fact", constant_term(p), std::nullopt)));
  }
  core::Result<TargetPolynomial> node(const Expr::Count& c) {
    const TargetPolynomial n = LUMARO_TRY(form(*c.n));
    const TargetPolynomial k = LUMARO_TRY(form(*c.k));
    if (has_non_constant(n) || has_non_constant(k)) return std::unexpected(counts_of_whole_numbers());
    return constant(LUMARO_TRY(count(c.which, constant_term(n), constant_term(k))));
  }
};

}  // namespace

TargetPolynomial constant(const Rational& value) {
  // Zero must become the empty map. A stored zero coefficient would break the tests that use
  // empty() to recognise zero, such as the one for zero to the zero power.
  if (value.sign() == 0) return {};
  return TargetPolynomial{{0, value}};
}

core::Result<TargetPolynomial> add(TargetPolynomial left, TargetPolynomial right, Budget& budget) {
  for (auto& [e, c] : right) {
    LUMARO_CHECK(budget.charge(1));
    const auto it = left.find(e);
    Rational sum = it == left.end() ? c : LUMARO_TRY(it->second.add(c));
    // Cancelled terms are erased: x + 1 plus -x leaves {0: 1}, which then counts as constant.
    if (sum.sign() == 0) {
      if (it != left.end()) left.erase(it);
    } else if (it != left.end()) {
      it->second = std::move(sum);
    } else {
      if (left.size() >= kMaxTerms) return std::unexpected(MathError::computation_limit());
      left.emplace(e, std::move(sum));
    }
  }
  return left;
}

core::Result<TargetPolynomial> mul(TargetPolynomial left, TargetPolynomial right, Budget& budget) {
  // The 128-bit product of the two sizes cannot wrap, and the charge is clamped to the largest
  // 64-bit value. It is made before any coefficient is multiplied.
  const unsigned __int128 units = static_cast<unsigned __int128>(left.size()) * right.size();
  LUMARO_CHECK(budget.charge(units > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(units)));
  TargetPolynomial r;
  if (left.empty() || right.empty()) return r;
  for (const auto& [e1, c1] : left) {
    for (const auto& [e2, c2] : right) {
      // Added in 64 bits so that two large 32-bit exponents exceed the limit visibly instead of
      // wrapping to a small one.
      const std::uint64_t e = static_cast<std::uint64_t>(e1) + e2;
      if (e > UINT32_MAX) return std::unexpected(MathError::computation_limit());
      const Rational p = LUMARO_TRY(c1.mul(c2));
      const auto it = r.find(static_cast<std::uint32_t>(e));
      Rational s = it == r.end() ? p : LUMARO_TRY(it->second.add(p));
      // Terms can cancel midway: for (x - 1)(x + 1) exponent 1 first holds -1, then reaches 0 and
      // is erased, leaving {0: -1, 2: 1}.
      if (s.sign() == 0) {
        if (it != r.end()) r.erase(it);
      } else if (it != r.end()) {
        it->second = std::move(s);
      } else {
        // The limit holds for the partial result too, so a product can fail here even if later
        // cancellations would have shortened it.
        if (r.size() >= kMaxTerms) return std::unexpected(MathError::computation_limit());
        r.emplace(static_cast<std::uint32_t>(e), std::move(s));
      }
    }
  }
  return r;
}

core::Result<TargetPolynomial> polynomial(const Expr& expr, std::string_view target, const GivenValues& given,
                                          Budget& budget) {
  return Walk(target, given, budget).form(expr);
}

core::Result<Rational> substitute(const TargetPolynomial& polynomial, const Rational& x, Budget& budget) {
  Rational sum;
  for (const auto& [exponent, coefficient] : polynomial) {
    Rational power = Rational::one();
    Rational base = x;
    // Exponent 0 skips the loop and keeps the power at 1, so the constant term counts in full even
    // at x = 0. Exponent 5 takes two multiplications and two squarings, 4 units, and the term's
    // own 2 make 6.
    for (std::uint32_t e = exponent; e != 0;) {
      if ((e & 1u) != 0) {
        LUMARO_CHECK(budget.charge(1));
        power = LUMARO_TRY(power.mul(base));
      }
      e >>= 1;
      if (e == 0) break;
      LUMARO_CHECK(budget.charge(1));
      base = LUMARO_TRY(base.mul(base));
    }
    LUMARO_CHECK(budget.charge(2));
    const Rational term = LUMARO_TRY(coefficient.mul(power));
    sum = LUMARO_TRY(sum.add(term));
  }
  return sum;
}

core::Result<Rational> constant_value(const Expr& expr) {
  Budget budget;
  const TargetPolynomial p = LUMARO_TRY(polynomial(expr, "", {}, budget));
  return constant_term(p);
}

}  // namespace lumaro::scalar
