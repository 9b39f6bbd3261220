#include "core/compute/coefficients.hpp"

#include <utility>

#include "core/support/result.hpp"

namespace lumaro::scalar {
namespace {

Rational at(const TargetPolynomial& p, std::uint32_t exponent) {
  const auto it = p.find(exponent);
  return it == p.end() ? Rational() : it->second;
}

// The value of one side of an assumption: none when a symbol lacks a value.
core::Result<std::optional<Rational>> side_value(const Expr& side, const GivenValues& given, Budget& budget) {
  auto form = polynomial(side, "", given, budget);
  if (!form) {
    if (form.error().code == "needs_context") return std::optional<Rational>();
    return std::unexpected(std::move(form.error()));
  }
  return std::optional<Rational>(at(*form, 0));
}

}  // namespace

core::Result<Coefficients> coefficients(const Expr& expr, std::string_view target, const GivenValues& given) {
  Budget own;
  const TargetPolynomial p = LUMARO_TRY(polynomial(expr, target, given, own));
  if (!p.empty() && p.rbegin()->first > 2)
    return std::unexpected(err("degree_unavailable", "Polynomial calculation currently supports degree at most two."));
  return Coefficients{at(p, 2), at(p, 1), at(p, 0)};
}

core::Result<TargetPolynomial> remainder(TargetPolynomial dividend, const TargetPolynomial& divisor, Budget& budget) {
  if (divisor.empty()) return std::unexpected(err("check_failed", "A root equation is required."));
  const std::uint32_t d = divisor.rbegin()->first;
  const Rational& lc = divisor.rbegin()->second;
  while (!dividend.empty() && dividend.rbegin()->first >= d) {
    const std::uint32_t m = dividend.rbegin()->first;
    LUMARO_CHECK(budget.charge(1));
    const Rational q = LUMARO_TRY(dividend.rbegin()->second.div(lc));
    TargetPolynomial subtrahend;
    for (const auto& [e, c] : divisor) {
      LUMARO_CHECK(budget.charge(1));
      const Rational product = LUMARO_TRY(c.mul(q));
      // e + m - d never exceeds m, so it stays within 32 bits.
      subtrahend.emplace(e + (m - d), product.neg());
    }
    dividend = LUMARO_TRY(add(std::move(dividend), std::move(subtrahend), budget));
  }
  return dividend;
}

core::Result<std::optional<bool>> condition_truth(const ScalarItem& assumption, const GivenValues& given,
                                                  Budget& budget) {
  const auto* relation = std::get_if<ScalarItem::Relation>(&assumption);
  if (relation == nullptr)
    return std::unexpected(err("invalid_condition", "An assumption must be a scalar relation."));
  const std::optional<Rational> left = LUMARO_TRY(side_value(relation->left, given, budget));
  const std::optional<Rational> right = LUMARO_TRY(side_value(relation->right, given, budget));
  if (!left || !right) return std::optional<bool>();
  LUMARO_CHECK(budget.charge(1));
  const Rational diff = LUMARO_TRY(left->sub(*right));
  const int sign = diff.sign();
  const std::string_view op = relation->operator_;
  if (op == "eq") return std::optional<bool>(sign == 0);
  if (op == "ne") return std::optional<bool>(sign != 0);
  if (op == "lt") return std::optional<bool>(sign < 0);
  if (op == "le") return std::optional<bool>(sign <= 0);
  if (op == "gt") return std::optional<bool>(sign > 0);
  if (op == "ge") return std::optional<bool>(sign >= 0);
  return std::unexpected(err("invalid_condition", "Unknown scalar relation."));
}

}  // namespace lumaro::scalar
