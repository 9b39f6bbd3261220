/*
 * Reads an expression as a polynomial by building its quotient form and dividing the numerator by
 * the denominator, which must be a nonzero constant.
 */
#include "core/working/shapes.hpp"

#include <utility>

#include "core/algebra/budget.hpp"
#include "core/algebra/form.hpp"

namespace lumaro::working::shapes {

std::optional<Poly> poly(const Expr& e) {
  auto budget = algebra::Budget::default_();
  auto form = algebra::polynomial::Form::from_expr(e, budget);
  if (!form) return std::nullopt;
  if (Poly::has_root(form->numerator) || Poly::has_root(form->denominator)) return std::nullopt;
  for (const Poly& condition : form->conditions) {
    if (Poly::has_root(condition)) return std::nullopt;
  }
  // x/2 has the constant denominator 2, so its numerator is scaled by 1/2; a denominator that is
  // no constant gives none.
  auto denominator = Poly::scalar(form->denominator);
  if (!denominator || *denominator == Rational::zero()) return std::nullopt;
  auto inverse = Rational::one().div(*denominator);
  if (!inverse) return std::nullopt;
  auto scaled = Poly::scale(form->numerator, *inverse, budget);
  if (!scaled) return std::nullopt;
  return std::move(*scaled);
}

}  // namespace lumaro::working::shapes
