/*
 * Builds the case record of an equation linear in one symbol, and prunes such records by
 * intersecting sign conditions on their parameters. The two halves run separately: linear_cases
 * writes its guards as condition objects, while restrict reads condition objects through
 * condition_form and operator_of and feeds them to restrict_cases::add. The state add works on is
 * the caller's Restrictions list. Constants never enter that list, so a contradiction on a
 * constant shows only in the returned false, which the caller has to carry forward itself.
 */
#include "core/algebra/solve/cases.hpp"

#include "core/algebra/rewrite.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::solve {
namespace {

using polynomial::Form;
using polynomial::Poly;

constexpr std::uint8_t kNegative = 1;
constexpr std::uint8_t kZero = 2;
constexpr std::uint8_t kPositive = 4;

// A relation is the set of signs it admits, so two relations on one polynomial combine by bitwise
// AND: "le" is 1 | 2 = 3, "ge" is 2 | 4 = 6, and 3 & 6 = 2 leaves only zero.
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
  // The chain stops at the first failure, so a side is indexed only after its key was found. A
  // non-object, a missing side and an unreadable side all give the same error with the caller's
  // message.
  if (!condition.is_object() || !condition.contains("left") || !condition.contains("right") ||
      !scalar::Expr::json_read(condition["left"], left) || !scalar::Expr::json_read(condition["right"], right))
    return std::unexpected(error("invalid_condition", message));
  return Form::from_expr(difference(left, right), budget);
}

// The view points into `condition` or at the text behind `otherwise` and must not outlive them. A
// missing or non-string operator falls back silently; a string that names no relation is passed on
// and refused by mask_of.
std::string_view operator_of(const json::Value& condition, std::string_view otherwise) {
  if (condition.is_object()) {
    auto it = condition.find("operator");
    if (it != condition.end() && it->is_string()) return it->get_ref<const std::string&>();
  }
  return otherwise;
}

// Each branch returns a reference, the fallback being a static empty array, so callers can loop
// over the result without copying it or checking for the key.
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
  // Where d is nonzero, n/d and n·d have the same sign, so one polynomial can stand for the
  // quotient.
  Poly p = LUMARO_TRY(Poly::mul(form.numerator, form.denominator, budget));
  // The zero polynomial has no nonzero coefficient to divide by, so it goes unscaled to the
  // constant test below.
  if (!p.is_zero()) {
    const Rational c = p.terms.begin()->second;
    // Dividing by a negative coefficient swaps the two order signs and leaves zero alone. If the
    // first coefficient is −2, then −2m + 6 < 0 becomes m − 3 > 0 and the mask goes from 1 to 4.
    if (c.is_negative()) {
      mask = static_cast<std::uint8_t>((mask & kZero) | ((mask & kNegative) ? kPositive : 0) |
                                       ((mask & kPositive) ? kNegative : 0));
    }
    p = LUMARO_TRY(Poly::scale(p, LUMARO_TRY(Rational::one().div(c)), budget));
  }
  // A constant is decided at once. For −3 < 0 the mask was flipped from 1 to 4 and the constant
  // scaled to 1, whose sign is in the mask, so the answer is true.
  if (const std::optional<Rational> v = Poly::scalar(p)) {
    const int s = v->sign();
    return (mask & (s < 0 ? kNegative : (s == 0 ? kZero : kPositive))) != 0;
  }
  // An entry whose mask has reached 0 stays at 0: m ≥ 0 (6) followed by m < 0 (1) leaves 0, and
  // each later condition on m is false too.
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
      // The call stands left of && so that it runs even after a contradiction; with `ok` first,
      // later conditions would be skipped and their errors lost.
      ok = LUMARO_TRY(restrict_cases::add(list, condition, "ne", budget)) && ok;
    }
    ok = LUMARO_TRY(restrict_cases::add(list, a.form, a.op, budget)) && ok;
  }
  for (const json::Value& condition : array_member(record, "conditions")) {
    const Form f = LUMARO_TRY(condition_form(condition, "The definedness condition is invalid.", budget));
    ok = LUMARO_TRY(restrict_cases::add(list, f, operator_of(condition, "ne"), budget)) && ok;
  }
  json::Value kept = json::Value::array();
  // Once the common knowledge is contradictory the cases are not read, so a malformed case
  // condition raises no error then.
  if (ok) {
    for (const json::Value& c : array_member(record, "cases")) {
      // Each case narrows its own copy; working on `list` itself would let the conditions of one
      // case rule out the next.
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

core::Result<json::Value> linear_cases(const polynomial::Form& form, std::string_view target, bool complex,
                                       Budget& budget) {
  using polynomial::Form;
  using polynomial::Poly;
  // With the target in a denominator or condition, whether a solution is admissible would depend
  // on its own value, which guards on a and b alone cannot express.
  bool linear = Poly::degree(form.numerator, target) <= 1 && Poly::degree(form.denominator, target) == 0;
  for (const Poly& condition : form.conditions) linear = linear && Poly::degree(condition, target) == 0;
  if (!linear)
    return std::unexpected(error("symbolic_linear_required",
                                 "Use a linear polynomial in the chosen target with parameter-only restrictions."));
  const Poly a = Poly::coefficient_polynomial(form.numerator, target, 1);
  const Poly b = Poly::coefficient_polynomial(form.numerator, target, 0);
  const json::Value conditions = Form::conditions_json(form);
  const json::Value domain = {{"domain", complex ? "complex" : "real"}, {"restrictions", conditions}};

  json::Value cases = json::Value::array();
  if (!a.is_zero()) {
    // The quotient is not folded here: 2x − 6 gives a = 2, b = −6 and the value 6 over 2.
    const scalar::Expr value = scalar::Expr::Divide{Poly::expr(Poly::neg(b)), Poly::expr(a)};
    const std::size_t colon = target.rfind(':');
    const std::string name(colon == std::string_view::npos ? target : target.substr(colon + 1));
    json::Value result = json::Value::object();
    result["kind"] = "symbolicSolution";
    result["targetSymbolId"] = std::string(target);
    result["value"] = value.json_value();
    result["notation"] = name + " = " + value.render(0);
    result["domain"] = domain;
    json::Value regular = json::Value::object();
    regular["conditions"] = json::Value::array({guard(a, "ne")});
    regular["result"] = std::move(result);
    cases.push_back(std::move(regular));
  }
  const std::optional<Rational> a_value = Poly::scalar(a);
  const std::optional<Rational> b_value = Poly::scalar(b);
  // Each pair is a relation of b to zero and the solution set it leaves when a = 0. A nonzero
  // constant a skips both; a constant b keeps only the pair it satisfies. For m·x − 6, b = −6
  // fails "eq" and passes "ne", so the one degenerate case is m = 0 with the empty set.
  for (const auto& [op, set] : {std::pair<std::string_view, std::string_view>{"eq", "domain"}, {"ne", "empty"}}) {
    if (a_value && *a_value != Rational::zero()) continue;
    if (b_value && (*b_value == Rational::zero()) != (op == "eq")) continue;
    json::Value result = json::Value::object();
    result["kind"] = "solutions";
    result["targetSymbolId"] = std::string(target);
    result["domain"] = domain;
    result["set"] = std::string(set);
    result["values"] = json::Value::array();
    json::Value degenerate = json::Value::object();
    degenerate["conditions"] = json::Value::array({guard(a, "eq"), guard(b, op)});
    degenerate["result"] = std::move(result);
    cases.push_back(std::move(degenerate));
  }
  LUMARO_CHECK(budget.charge(cases.size()));

  json::Value out = json::Value::object();
  out["kind"] = "cases";
  out["exhaustive"] = true;
  out["cases"] = std::move(cases);
  out["conditions"] = conditions;
  out["claim"] = "completeConditionalSolutions";
  return out;
}

}  // namespace lumaro::algebra::solve
