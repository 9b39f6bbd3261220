// Geometric progressions and totality.
#include "core/sequences/geometric.hpp"

#include <algorithm>

#include "core/sequences/normal_form.hpp"
#include "core/support/result.hpp"

namespace lumaro::sequences::checking {

namespace {

// Refusals decided in this file carry one code, meaning that no proof was found. Errors from eval
// and normalize, where passed on, keep their own codes.
std::unexpected<MathError> geometric_fail(std::string_view message) {
  return std::unexpected(MathError{"check_unavailable", std::string(message)});
}

constexpr std::string_view kFirstOrder = "Use a first-order geometric progression for this rule.";

// Empty lists for calls where no earlier term exists. With kNoForms, normalize refuses every
// previous node, since no offset is within a length of 0.
const std::vector<Rational> kNoTerms;
const std::vector<Poly> kNoForms;

// True also for an expression that mentions the index but cancels it, such as n - n + 2.
bool is_constant_form(const Poly& p) { return p.as_constant().has_value(); }

json::Value totality_record(std::string_view outcome, std::string detail) {
  json::Value out = json::Value::object();
  out["detail"] = std::move(detail);
  out["outcome"] = std::string(outcome);
  return out;
}

}  // namespace

void geometric_bases(const Expr& expression, const Values& parameters, Work& work, std::vector<Rational>& bases) {
  if (const auto* p = std::get_if<Expr::IntegerPower>(&expression)) {
    // In 3*2^(n+1) the exponent becomes x_0 + 1, which isn't constant, so the base 2 is a
    // candidate. In n^2 the exponent is the constant 2 and the power is passed over.
    auto exponent = normalize(*p->exponent, parameters, Poly::var(0), kNoForms, std::nullopt, work);
    if (exponent && !is_constant_form(*exponent)) {
      // The base is evaluated at index 0 only to get a candidate. A base that itself depends on
      // the index may yield a value here, but normalize later refuses it because its form isn't
      // constant.
      auto value = eval(*p->base, 0, parameters, kNoTerms, work);
      if (value) bases.push_back(std::move(*value));
    }
  }
  // Powers nested inside a recorded power are visited too, and the same ratio may be appended more
  // than once.
  for (const Expr* child : children(expression)) geometric_bases(*child, parameters, work, bases);
}

core::Result<GeometricForm> geometric(const Specification& specification, const Values& parameters, Work& work) {
  if (std::holds_alternative<definition::Terms>(specification.definition)) return geometric_fail(kFirstOrder);
  if (const auto* rule = std::get_if<definition::Explicit>(&specification.definition)) {
    std::vector<Rational> bases;
    geometric_bases(rule->body, parameters, work, bases);
    // Candidates are tried in order and the first that fits wins. A rule with no power of variable
    // exponent has no candidates and goes straight to the refusal.
    for (const Rational& q : bases) {
      // The index is replaced by x_0 + first, so that x_0 counts from the start of the domain. For
      // 3*2^n with first = 1 the form is 6*x_9, giving initial 6 and ratio 2.
      const Poly index =
          LUMARO_TRY(Poly::add(Poly::var(0), Poly::constant(Rational::from_integer(specification.first)), work));
      auto form = normalize(rule->body, parameters, index, kNoForms, q, work);
      // A refusal rules out this ratio only; another candidate may still fit.
      if (!form) continue;
      Exponents target{};
      // For ratio 1 normalize folds the power into a plain constant and x_9 never appears, so the
      // wanted monomial is then the one with all exponents zero.
      if (!q.is_one()) target[kGeometricVariable] = 1;
      bool other = false;
      // Any other monomial disqualifies the rule: n*2^n has x_0 beside x_9, and 2^n + 1 has a
      // separate constant.
      for (const auto& [e, c] : form->terms()) other = other || e != target;
      if (other) continue;
      return GeometricForm{form->coefficient(target), q};
    }
    return geometric_fail("No admitted geometric form was established.");
  }
  const auto& rec = std::get<definition::Recurrence>(specification.definition);
  // Only a rule with exactly one initial term can be first order.
  if (rec.seeds.size() != 1) return geometric_fail(kFirstOrder);
  Rational initial = LUMARO_TRY(eval(rec.seeds.front(), specification.first, parameters, kNoTerms, work));
  // The previous term is put in as x_1 and the index as x_0. Then 3*a_{n-1} becomes 3*x_1, while
  // a_{n-1} + 2 and n*a_{n-1} leave monomials other than x_1 and are refused below.
  const Poly form = LUMARO_TRY(normalize(rec.body, parameters, Poly::var(0), {Poly::var(1)}, std::nullopt, work));
  Exponents previous{};
  previous[1] = 1;
  for (const auto& [e, c] : form.terms())
    if (e != previous) return geometric_fail("This recurrence is not a geometric progression.");
  return GeometricForm{std::move(initial), form.coefficient(previous)};
}

// Goes from the strongest argument to the weakest: a normal form, then a geometric form, then
// plain evaluation. All stages draw on the one Work, so effort spent early leaves less for the
// later ones.
json::Value totality(const Specification& specification, const Values& parameters, algebra::Budget& budget) {
  Work work(budget);
  const bool general = [&] {
    return std::visit(
        Overloaded{[&](const definition::Terms& d) {
                     for (const Expr& v : d.values)
                       if (!eval(v, 0, parameters, kNoTerms, work)) return false;
                     return true;
                   },
                   [&](const definition::Explicit& d) {
                     // A form exists only if each denominator is a nonzero constant, which doesn't
                     // depend on the index. A rule such as 1/n is refused here and is left to the
                     // later stages.
                     return normalize(d.body, parameters, Poly::var(0), kNoForms, std::nullopt, work).has_value();
                   },
                   [&](const definition::Recurrence& d) {
                     // Every initial term must have a value before the rule's form says anything
                     // about the terms built on them.
                     for (const Expr& s : d.seeds)
                       if (!eval(s, specification.first, parameters, kNoTerms, work)) return false;
                     const auto earlier = variables(1, static_cast<int>(d.seeds.size()));
                     return normalize(d.body, parameters, Poly::var(0), earlier, std::nullopt, work).has_value();
                   }},
        specification.definition);
  }();
  constexpr std::string_view kEstablished = "Every declared term has a rational value under these captured inputs.";
  // The geometric check runs only when the general one fails. It catches rules such as 2^n, which
  // the general one refuses because no base was given to it.
  if (general || geometric(specification, parameters, work)) return totality_record("established", std::string(kEstablished));

  const std::int64_t first = specification.first;
  // The number of terms probed when the domain is endless or too long to list. A probe can refute
  // totality but can't establish it.
  std::int64_t limit = 64;
  bool finite = false;
  if (specification.last) {
    // Both ends are included, so 1 to 10 gives 10 terms. An end before the start gives 0, and the
    // loop below then has nothing to evaluate.
    const std::int64_t count = std::max<std::int64_t>(0, *specification.last - first + 1);
    if (count <= static_cast<std::int64_t>(kMaxEvaluations)) {
      finite = true;
      limit = count;
    }
  }
  Evaluation evaluation(specification, parameters, work);
  for (std::int64_t i = 0; i < limit; ++i) {
    auto t = evaluation.term(first + i);
    if (!t) {
      // One undefined term disproves totality even on an endless domain. Any other error, such as
      // a spent budget, only leaves the question open.
      json::Value out =
          totality_record(t.error().code == "undefined_expression" ? "refuted" : "unavailable", t.error().message);
      // The index in the sequence's own numbering, not the position in the loop.
      out["index"] = first + i;
      return out;
    }
  }
  if (finite) return totality_record("established", "Every term in this finite domain was evaluated exactly.");
  return totality_record("unavailable", "Totality on the complete domain needs a supported general check.");
}

}  // namespace lumaro::sequences::checking
