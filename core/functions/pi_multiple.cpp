/*
 * Descends a single path of operands by recursion and rebuilds the factor k on the way back up, so
 * one unreadable node empties the whole answer.
 */
#include "core/functions/pi_multiple.hpp"

namespace lumaro::functions::expression {

std::optional<Rational> pi_multiple(const Expr& e) {
  if (const auto* r = std::get_if<Expr::Rational>(&e)) {
    // Zero is 0 * pi; a nonzero rational can't be a rational multiple, since pi is irrational.
    if (r->value.is_zero()) return Rational::zero();
    return std::nullopt;
  }
  if (std::holds_alternative<Expr::Pi>(e)) return Rational::one();
  if (const auto* n = std::get_if<Expr::Negate>(&e)) {
    auto k = pi_multiple(*n->value);
    if (!k) return std::nullopt;
    return k->neg();
  }
  if (const auto* m = std::get_if<Expr::Multiply>(&e)) {
    const auto* c = std::get_if<Expr::Rational>(&*m->left);
    if (c == nullptr) return std::nullopt;
    auto k = pi_multiple(*m->right);
    if (!k) return std::nullopt;
    auto product = c->value.mul(*k);
    if (!product) return std::nullopt;
    return std::move(*product);
  }
  // For (2 * pi) / 3 the left side gives k = 2, and dividing by 3 returns 2/3.
  if (const auto* d = std::get_if<Expr::Divide>(&e)) {
    const auto* c = std::get_if<Expr::Rational>(&*d->right);
    if (c == nullptr) return std::nullopt;
    auto k = pi_multiple(*d->left);
    if (!k) return std::nullopt;
    auto quotient = k->div(c->value);
    if (!quotient) return std::nullopt;
    return std::move(*quotient);
  }
  return std::nullopt;
}

}  // namespace lumaro::functions::expression
