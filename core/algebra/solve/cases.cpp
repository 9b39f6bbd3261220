#include "core/algebra/solve/cases.hpp"

#include "core/algebra/rewrite.hpp"
#include "core/result.hpp"

namespace lumaro::algebra::solve {
namespace {

using polynomial::Form;
using polynomial::Poly;

constexpr std::uint8_t kNegative = 1;
constexpr std::uint8_t kZero = 2;
constexpr std::uint8_t kPositive = 4;

core::Result<std::uint8_t> mask_of(std::string_view op) {
  if (op == "eq") return kZero;
  if (op == "ne") return kNegative | kPositive;
  if (op == "lt") return kNegative;
  if (op == "le") return kNegative | kZero;
  if (op == "gt") return kPositive;
  if (op == "ge") return kZero | kPositive;
  return std::unexpected(error("relation_required", "Choose an equality or order relation."));
}

// The form of left − right of one condition object.
core::Result<Form> condition_form(const json::Value& condition, std::string_view message, Budget& budget) {
  scalar::Expr left;
  scalar::Expr right;
  if (!condition.is_object() || !condition.contains("left") || !condition.contains("right") ||
      !scalar::Expr::json_read(condition["left"], left) || !scalar::Expr::json_read(condition["right"], right))
    return std::unexpected(error("invalid_condition", message));
  return Form::from_expr(difference(left, right), budget);
}

std::string_view operator_of(const json::Value& condition, std::string_view otherwise) {
  if (condition.is_object()) {
    auto it = condition.find("operator");
    if (it != condition.end() && it->is_string()) return it->get_ref<const std::string&>();
  }
  return otherwise;
}

const json::Value& array_member(const json::Value& record, const char* key) {
  static const json::Value empty = json::Value::array();
  if (!record.is_object()) return empty;
  auto it = record.find(key);
  return it != record.end() && it->is_array() ? *it : empty;
}

}  // namespace

namespace restrict_cases {

core::Result<bool> add(Restrictions& list, const Form& form, std::string_view op, Budget& budget) {
  std::uint8_t mask = LUMARO_TRY(mask_of(op));
  Poly p = LUMARO_TRY(Poly::mul(form.numerator, form.denominator, budget));
  if (!p.is_zero()) {
    const Rational c = p.terms.begin()->second;
    if (c.is_negative()) {
      mask = static_cast<std::uint8_t>((mask & kZero) | ((mask & kNegative) ? kPositive : 0) |
                                       ((mask & kPositive) ? kNegative : 0));
    }
    p = LUMARO_TRY(Poly::scale(p, LUMARO_TRY(Rational::one().div(c)), budget));
  }
  if (const std::optional<Rational> v = Poly::scalar(p)) {
    const int s = sgn(v->value());
    return (mask & (s < 0 ? kNegative : (s == 0 ? kZero : kPositive))) != 0;
  }
  for (auto& [known, allowed] : list) {
    if (known == p) {
      allowed &= mask;
      return allowed != 0;
    }
  }
  list.emplace_back(std::move(p), mask);
  return true;
}

}  // namespace restrict_cases

core::Result<void> restrict(json::Value& record, const std::vector<Assumption>& assumptions, Budget& budget) {
  restrict_cases::Restrictions list;
  bool ok = true;
  for (const Assumption& a : assumptions) {
    for (const Poly& p : a.form.conditions) {
      const Form condition = LUMARO_TRY(Form::from_expr(Poly::expr(p), budget));
      ok = LUMARO_TRY(restrict_cases::add(list, condition, "ne", budget)) && ok;
    }
    ok = LUMARO_TRY(restrict_cases::add(list, a.form, a.op, budget)) && ok;
  }
  for (const json::Value& condition : array_member(record, "conditions")) {
    const Form f = LUMARO_TRY(condition_form(condition, "The definedness condition is invalid.", budget));
    ok = LUMARO_TRY(restrict_cases::add(list, f, operator_of(condition, "ne"), budget)) && ok;
  }
  json::Value kept = json::Value::array();
  if (ok) {
    for (const json::Value& c : array_member(record, "cases")) {
      restrict_cases::Restrictions copy = list;
      bool holds = true;
      for (const json::Value& condition : array_member(c, "conditions")) {
        const Form f = LUMARO_TRY(condition_form(condition, "The case condition is invalid.", budget));
        holds = LUMARO_TRY(restrict_cases::add(copy, f, operator_of(condition, "eq"), budget)) && holds;
      }
      if (holds) kept.push_back(c);
    }
  }
  record["cases"] = std::move(kept);
  if (!ok) record["admissibleDomain"] = "empty";
  return {};
}

}  // namespace lumaro::algebra::solve
