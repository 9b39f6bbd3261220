// Polynomial forms: a scalar expression as numerator / denominator polynomials
// with the definedness conditions it carries.
//
// Form::from_expr is the engine's one conversion from an expression tree to a
// form. It evaluates what has an exact value (exact roots, absolute values of
// numbers), keeps square roots of numbers exact as a rational times surd
// variables, records every denominator and every base of a nonpositive power
// as a condition (a polynomial that must not vanish), and refuses what has no
// exact polynomial form with a precise code.
//
// Every form handed out (except `constant` and `square_root`) is normalised:
// surds cleared from the denominator (at most four conjugate passes), common
// factors cancelled (the polynomial gcd in one variable, the common monomial
// in several), and the denominator's greatest monomial made coefficient 1. In
// one variable, surds aside, equal rational functions reach equal forms.
//
// Conditions: at most 32, each polynomial once, never a constant, in the
// order first required.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>

#include "core/budget/budget.hpp"
#include "core/algebra/polynomial.hpp"
#include "core/json/json.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::algebra::polynomial {

struct Form {
  Poly numerator;
  Poly denominator = Poly::one();
  std::vector<Poly> conditions;

  static constexpr std::size_t kMaxConditions = 32;

  static core::Result<Form> from_expr(const scalar::Expr& expr, Budget& budget);
  static Form constant(const Rational& value);
  static core::Result<Form> square_root(const Rational& value, Budget& budget);
  static core::Result<void> require(std::vector<Poly>& conditions, const Poly& p);
  static core::Result<void> inherited(std::vector<Poly>& conditions, const std::vector<Poly>& ps);

  static core::Result<Form> add(const Form& a, const Form& b, Budget& budget);
  static core::Result<Form> sub(const Form& a, const Form& b, Budget& budget);
  static core::Result<Form> mul(const Form& a, const Form& b, Budget& budget);
  static core::Result<Form> div(const Form& a, const Form& b, Budget& budget);
  static core::Result<Form> normalise(Form form, Budget& budget);

  // The number of a form without variables; none when either side has one.
  static core::Result<std::optional<Rational>> scalar(const Form& form);
  static scalar::Expr expr(const Form& form);
  // LaTeX of `expr` in the content notation.
  static std::string latex(const Form& form);
  // One condition object per definedness condition: {"left", "notation":
  // "... \ne 0", "operator": "ne", "right": 0}.
  static json::Value conditions_json(const Form& form);
  // The form as an expression record: conditions, notation and the meaning
  // (an expression statement) it stands for.
  static json::Value value(const Form& form);

  friend bool operator==(const Form&, const Form&) = default;
};

// The JSON object of `left` compared with zero under a relation operator:
// "left", "notation" (LaTeX, the operator's symbol, "0"), "operator", "right".
json::Value compared_with_zero(const scalar::Expr& left, std::string_view op);

namespace exact_root {

// The exact k-th root of v >= 0, or none. Index 0 has no root.
std::optional<mpz_class> root_of(const mpz_class& v, std::uint32_t k);
// Of a signed integer: a negative v has a root only for an odd index.
std::optional<mpz_class> signed_root_of(const mpz_class& v, std::uint32_t k);

}  // namespace exact_root

}  // namespace lumaro::algebra::polynomial
