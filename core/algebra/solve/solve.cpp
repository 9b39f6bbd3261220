/*
 * Turns polynomial forms and relations into result records using exact arithmetic. Three record
 * builders wrap a computation that also stands on its own: solve wraps solutions, identity wraps
 * identity_difference, and inequality wraps intervals. The steps of intervals depend on their
 * order: insert_points first gathers one sorted list of distinct points from all relations, passes
 * then tests gaps and points from left to right, and neighbouring pieces are joined last.
 * transform solves nothing; it splits on the sign of a term and uses truth to discard signs a
 * constant term cannot have.
 */
#include "core/algebra/solve/solve.hpp"

#include "core/support/result.hpp"

namespace lumaro::algebra::solve {
namespace {

using exact::Exact;
using exact::Interval;
using polynomial::Form;
using polynomial::Poly;

// One relation of a sign decomposition: the main one or an assumption.
struct Relation {
  // Borrowed, like the operator text below: both belong to the caller of intervals and must
  // outlive the relation list.
  const Form* form;
  std::string_view op;
};

core::Result<void> insert_points(const Poly& p, std::string_view target, std::vector<Exact>& points,
                                 Budget& budget) {
  // Called for its failure alone; the coefficients are discarded.
  LUMARO_TRY(Poly::coefficients(p, target));
  if (Poly::degree(p, target) > 2)
    return std::unexpected(error("degree_unavailable", "Sign analysis admits degree at most two in the target."));
  // Only real roots are requested, since a non-real root is no point of the line and cannot bound
  // a gap.
  const auto roots = LUMARO_TRY(Exact::roots(p, target, false, budget));
  for (const auto& [root, multiplicity] : roots) {
    // `at` ends up at the first stored point above the root, or at the end: with {0, 3} and root 2
    // it stops at 3, giving {0, 2, 3}. It is searched afresh for each root because inserting into
    // a vector invalidates its iterators. Equal points are skipped, as two equal neighbours would
    // enclose no gap to sample.
    auto at = points.end();
    bool duplicate = false;
    for (auto it = points.begin(); it != points.end(); ++it) {
      const int order = LUMARO_TRY(Exact::compare(*it, root, budget));
      if (order == 0) {
        duplicate = true;
        break;
      }
      if (order > 0) {
        at = it;
        break;
      }
    }
    if (duplicate) continue;
    points.insert(at, root);
    // Checked after the insertion, so sixteen points are accepted and the seventeenth fails.
    if (points.size() > kMaxCriticalPoints)
      return std::unexpected(
          error("computation_limit", "The sign decomposition exceeds sixteen critical points."));
  }
  return {};
}

// A point where a relation is undefined fails whatever the operator, "ne" included; that is why
// conditions and denominator are tested before the operator is consulted.
core::Result<bool> passes(const Exact& x, const std::vector<Relation>& relations, std::string_view target,
                          Budget& budget) {
  for (const Relation& r : relations) {
    for (const Poly& condition : r.form->conditions)
      if (LUMARO_TRY(x.zero_at(condition, target, budget))) return false;
    const int sd = LUMARO_TRY(x.sign_at(r.form->denominator, target, budget));
    if (sd == 0) return false;
    const int sn = LUMARO_TRY(x.sign_at(r.form->numerator, target, budget));
    // Both signs are −1, 0 or 1 and sd is nonzero here, so their product is the sign of the
    // quotient: −1 over −1 gives 1.
    if (!LUMARO_TRY(truth(r.op, sn * sd))) return false;
  }
  return true;
}

}  // namespace

// mask_of in the cases code encodes the same six operators as sets of signs; the two have to
// agree.
core::Result<bool> truth(std::string_view op, int sign) {
  if (op == "eq") return sign == 0;
  if (op == "ne") return sign != 0;
  if (op == "lt") return sign < 0;
  if (op == "le") return sign <= 0;
  if (op == "gt") return sign > 0;
  if (op == "ge") return sign >= 0;
  return std::unexpected(error("relation_required", "Choose an equality or order relation."));
}

core::Result<Solutions> solutions(const Form& form, std::string_view target, bool complex, Budget& budget) {
  LUMARO_TRY(Poly::coefficients(form.numerator, target));
  // Runs before the zero-numerator shortcut, so a condition that Poly::coefficients refuses is an
  // error even when every defined value would solve the equation.
  for (const Poly& condition : form.conditions) LUMARO_TRY(Poly::coefficients(condition, target));
  Solutions out;
  // A zero numerator holds wherever the form is defined. No values are listed; the excluded points
  // are described only by the form's conditions.
  if (form.numerator.is_zero()) {
    out.set = "domain";
    return out;
  }
  auto roots = LUMARO_TRY(Exact::roots(form.numerator, target, complex, budget));
  for (auto& [root, multiplicity] : roots) {
    bool dropped = false;
    for (const Poly& condition : form.conditions) {
      // With numerator x² − 1 and condition x − 1, the root 1 is dropped and −1 is kept.
      if (LUMARO_TRY(root.zero_at(condition, target, budget))) {
        dropped = true;
        break;
      }
    }
    // Moved only after the last condition was tested, because zero_at still needs the root.
    if (!dropped) out.values.emplace_back(std::move(root), multiplicity);
  }
  out.set = out.values.empty() ? "empty" : "finite";
  return out;
}

json::Value guard(const Poly& p, std::string_view op) { return polynomial::compared_with_zero(Poly::expr(p), op); }

core::Result<json::Value> solve(const Form& form, std::string_view target, bool complex, Budget& budget) {
  const Solutions found = LUMARO_TRY(solutions(form, target, complex, budget));
  const json::Value conditions = Form::conditions_json(form);
  json::Value values = json::Value::array();
  for (const auto& [root, multiplicity] : found.values) {
    json::Value value = json::Value::object();
    value["exact"] = root.json_value();
    value["multiplicity"] = multiplicity;
    value["notation"] = root.latex();
    values.push_back(std::move(value));
  }
  json::Value out = json::Value::object();
  out["kind"] = "solutions";
  out["targetSymbolId"] = std::string(target);
  out["domain"] = {{"domain", complex ? "complex" : "real"}, {"restrictions", conditions}};
  out["set"] = found.set;
  out["values"] = std::move(values);
  out["conditions"] = conditions;
  out["verification"] = "Exact substitution in the original rational expression and every definedness condition.";
  return out;
}

core::Result<json::Value> identity(const Form& left, const Form& right, Budget& budget) {
  // The numerator of this difference decides equality, so the record takes its conditions from the
  // same form rather than from either side.
  const Form difference = LUMARO_TRY(identity_difference(left, right, budget));
  json::Value out = json::Value::object();
  out["kind"] = "identity";
  out["equal"] = difference.numerator.is_zero();
  out["notation"] = Form::latex(left) + " = " + Form::latex(right);
  out["conditions"] = Form::conditions_json(difference);
  out["method"] = "polynomialIdentity";
  out["claim"] = "equalOnCommonDefinedDomain";
  return out;
}

namespace {

json::Value expression_record(const Meaning& relation) {
  json::Value out = json::Value::object();
  out["kind"] = "expression";
  out["notation"] = relation.latex();
  out["meaning"] = {{"family", {{"id", "scalar-v1"}, {"version", 2u}}}, {"payload", relation.json_value()}};
  return out;
}

// "eq" and "ne" are symmetric and come back unchanged, as does any other text.
std::string reversed(std::string_view op) {
  if (op == "lt") return "gt";
  if (op == "le") return "ge";
  if (op == "gt") return "lt";
  if (op == "ge") return "le";
  return std::string(op);
}

}  // namespace

core::Result<json::Value> transform(const Meaning& relation, std::string_view operation, const scalar::Expr& term,
                                    Budget& budget) {
  const auto* r = std::get_if<Meaning::Relation>(&relation);
  if (r == nullptr) return std::unexpected(error("relation_required", "Select a relation for this transformation."));
  // Needed for addition too, because t supplies the record's conditions and a term without a form
  // is refused here. The new sides are built from the term as given, with nothing folded.
  const Form t = LUMARO_TRY(Form::from_expr(term, budget));
  const auto side = [&](const scalar::Expr& s) -> scalar::Expr {
    if (operation == "divide_both_sides") return scalar::Expr::Divide{s, term};
    if (operation == "add_both_sides") return scalar::Expr::Add{std::vector<scalar::Expr>{s, term}};
    return scalar::Expr::Multiply{std::vector<scalar::Expr>{s, term}};
  };
  const auto transformed = [&](std::string op) {
    return Meaning(Meaning::Relation{std::move(op), side(r->left), side(r->right)});
  };

  json::Value cases = json::Value::array();
  // Adding the same term preserves a relation whatever the term's sign, so a single case without
  // conditions covers everything.
  if (operation == "add_both_sides") {
    json::Value one = json::Value::object();
    one["conditions"] = json::Value::array();
    one["result"] = expression_record(transformed(r->operator_));
    cases.push_back(std::move(one));
  } else {
    const std::optional<Rational> constant = LUMARO_TRY(Form::scalar(t));
    // Equality and inequality survive any nonzero factor, so only an order needs positive and
    // negative told apart.
    const std::vector<std::string_view> operators =
        r->operator_ == "eq" || r->operator_ == "ne" ? std::vector<std::string_view>{"ne", "eq"}
                                                       : std::vector<std::string_view>{"gt", "lt", "eq"};
    for (std::string_view c : operators) {
      // A constant term leaves exactly one case. For −2 and an order, "gt" and "eq" are false and
      // only "lt" remains; for 0 only "eq" remains, so no quotient by a constant zero is built.
      if (constant && !LUMARO_TRY(truth(c, constant->sign()))) continue;
      json::Value one = json::Value::object();
      one["conditions"] = json::Value::array({polynomial::compared_with_zero(term, c)});
      // Multiplying by zero would reduce both sides to 0 and dividing by it is undefined, so the
      // relation is passed through and flagged as unchanged.
      if (c == "eq") {
        one["result"] = expression_record(relation);
        one["retainsOriginal"] = true;
      } else {
        one["result"] = expression_record(transformed(c == "lt" ? reversed(r->operator_) : r->operator_));
        one["retainsOriginal"] = false;
      }
      cases.push_back(std::move(one));
    }
  }
  json::Value out = json::Value::object();
  out["kind"] = "cases";
  out["exhaustive"] = true;
  out["conditions"] = Form::conditions_json(t);
  out["cases"] = std::move(cases);
  return out;
}

core::Result<Form> identity_difference(const Form& left, const Form& right, Budget& budget) {
  return Form::sub(left, right, budget);
}

core::Result<std::vector<Interval>> intervals(const Form& form, std::string_view op, std::string_view target,
                                              const std::vector<Assumption>& assumptions, Budget& budget) {
  std::vector<Relation> relations;
  relations.reserve(assumptions.size() + 1);
  relations.push_back({&form, op});
  for (const Assumption& a : assumptions) relations.push_back({&a.form, a.op});

  std::vector<Exact> points;
  for (const Relation& r : relations) {
    LUMARO_CHECK(insert_points(r.form->numerator, target, points, budget));
    // Denominator roots count as well: 1/x changes sign at 0, where its numerator has no root.
    LUMARO_CHECK(insert_points(r.form->denominator, target, points, budget));
    for (const Poly& condition : r.form->conditions) LUMARO_CHECK(insert_points(condition, target, points, budget));
  }

  std::vector<Interval> pieces;
  // n points leave n + 1 gaps, hence `<=`. The last round has a gap but no point, and with no
  // points the single gap is the whole line.
  for (std::size_t i = 0; i <= points.size(); ++i) {
    std::optional<Exact> lower;
    std::optional<Exact> upper;
    if (i > 0) lower = points[i - 1];
    if (i < points.size()) upper = points[i];
    // No collected polynomial vanishes inside a gap, so the signs are constant there and one
    // sample decides for all of it. The sample is taken before the bounds are moved into a piece.
    const Rational sample = LUMARO_TRY(Exact::between(lower, upper, budget));
    if (LUMARO_TRY(passes(Exact::of(sample), relations, target, budget)))
      pieces.push_back(Interval{std::move(lower), std::move(upper), false, false});
    if (i < points.size() && LUMARO_TRY(passes(points[i], relations, target, budget)))
      pieces.push_back(Interval{points[i], points[i], true, true});
  }

  std::vector<Interval> merged;
  for (Interval& piece : pieces) {
    if (!merged.empty()) {
      Interval& last = merged.back();
      // Pieces join only if the shared endpoint belongs to one of them. For x² − 1 ≤ 0 the pieces
      // [−1, −1], (−1, 1) and [1, 1] grow into [−1, 1]; for x² > 0 the two open pieces at 0 stay
      // apart. An unbounded end has no value and never joins.
      if (last.upper && piece.lower && *last.upper == *piece.lower && (last.upper_closed || piece.lower_closed)) {
        last.upper = std::move(piece.upper);
        last.upper_closed = piece.upper_closed;
        continue;
      }
    }
    merged.push_back(std::move(piece));
  }
  return merged;
}

core::Result<json::Value> inequality(const Form& form, std::string_view op, std::string_view target,
                                     const std::vector<Assumption>& assumptions, Budget& budget) {
  const std::vector<Interval> answer = LUMARO_TRY(intervals(form, op, target, assumptions, budget));
  json::Value out = json::Value::object();
  out["kind"] = "intervals";
  out["targetSymbolId"] = std::string(target);
  out["intervals"] = exact::json_value(answer);
  out["notation"] = intervals_latex(answer);
  out["conditions"] = Form::conditions_json(form);
  out["method"] = "exactSignDecomposition";
  return out;
}

std::string intervals_latex(const std::vector<Interval>& intervals) {
  if (intervals.empty()) return "\\varnothing";
  std::string out;
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    if (i > 0) out += " \\cup ";
    out += intervals[i].latex();
  }
  return out;
}

}  // namespace lumaro::algebra::solve
