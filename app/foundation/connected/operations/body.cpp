/*
 * Computes the answer to one connected operation from statements that are already resolved. The
 * function body() turns the statements into forms, adds the conditions found in call arguments,
 * and passes the first form, or all of them for a system, to the helper for the requested id.
 * Assumptions take one of two paths: they are folded into the forms beforehand, or they travel on
 * to a solver. Checking a saved result object is the exception, as it leaves early and runs a
 * whole operation again through operation(). Each failure stops the work and comes back as an app
 * error, and one budget is passed along the way.
 */
#include "app/foundation/connected/operations/body.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/connected/operations/forms.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/algebra/solve/cases.hpp"
#include "core/algebra/solve/system.hpp"
#include "core/compute/compute.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

using algebra::Meaning;
using algebra::polynomial::Form;
using algebra::polynomial::Poly;
using algebra::solve::Assumption;

// Turns a core result into an app result by translating its error with math_error, so the algebra
// calls here can be used with the app's own macros. The compile-time branch is needed because a
// void result has no value to move out.
template <class T>
app::Result<T> kernel(core::Result<T> result) {
  if (!result) return std::unexpected(model::math_error(std::move(result.error())));
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*result);
}

app::Result<Form> form_of(const scalar::Expr& expr, algebra::Budget& budget) {
  return kernel(Form::from_expr(expr, budget));
}

bool complex(const Context& context) { return context.domain == Domain::Complex; }

json::Value meanings_json(const std::vector<Meaning>& meanings) {
  json::Value out = json::Value::array();
  for (const Meaning& meaning : meanings) out.push_back(meaning.json_value());
  return out;
}

const json::Value& argument(const json::Value& arguments, std::string_view key) {
  return member_or_null(arguments, key);
}

// The same kind of statement as `resolved`, holding `expr` in place of what it said.
Meaning like(const Meaning& resolved, scalar::Expr expr) {
  return std::visit(
      [&](const auto& kind) -> Meaning {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, Meaning::Expression>)
          return Meaning::Expression{std::move(expr)};
        else if constexpr (std::is_same_v<T, Meaning::Relation>)
          return Meaning::Relation{kind.operator_, std::move(expr), scalar::Expr::Rational{algebra::constant(0)}};
        else if constexpr (std::is_same_v<T, Meaning::FunctionDefinition>)
          return Meaning::FunctionDefinition{kind.function, kind.argument, std::move(expr)};
        else
          return Meaning::ScalarDefinition{kind.symbol, std::move(expr)};
      },
      static_cast<const Meaning::Base&>(resolved));
}

// Puts two versions side by side: "meaning" and "notation" come from the computed form, while the
// "resolved" pair shows the statement as it stood before that rewriting.
json::Value resolved_value(const Form& form, const Meaning& resolved) {
  json::Value out = Form::value(form);
  const Meaning rewritten = like(resolved, Form::expr(form));
  out["meaning"] = envelope(rewritten);
  out["notation"] = rewritten.latex();
  out["resolvedMeaning"] = resolved.json_value();
  out["resolvedNotation"] = resolved.latex();
  return out;
}

// Substitutes a rational value for the target in the form and again in each of its conditions.
app::Result<json::Value> evaluate(const Form& form, const Meaning& meaning, const Context& context,
                                  const json::Value& arguments, algebra::Budget& budget) {
  const std::string symbol = LUMARO_TRY(target(meaning, context.symbols, arguments));
  json::Result<Rational> value = json::from_value<Rational>(argument(arguments, "value"));
  if (!value) return invalid_data();
  const std::map<std::string, Rational> put{{symbol, *value}};
  Form evaluated = LUMARO_TRY(form_of(algebra::substitute(Form::expr(form), put), budget));
  // Conditions need their own substitution because some, such as those added from assumptions, do
  // not appear in the form's expression. With the condition x − 2 and the value 2, the expression
  // may look harmless while the condition becomes 0, so the substituted condition is required of
  // the evaluated form as well.
  for (const Poly& condition : form.conditions) {
    const Form at = LUMARO_TRY(form_of(algebra::substitute(Poly::expr(condition), put), budget));
    LUMARO_CHECK(kernel(Form::require(evaluated.conditions, at.numerator)));
  }
  json::Value out = Form::value(evaluated);
  out["argument"] = json::Value{{"symbolId", symbol}, {"value", value->json_value()}};
  return out;
}

// Compares the statement with the learner's expression as two forms. Relations are turned away
// because their form is only left minus right: x = 1 and 2x = 2 have the same solutions but the
// different forms x − 1 and 2x − 2.
app::Result<json::Value> compare(const Form& form, const Meaning& meaning, const Resolved& resolved,
                                 algebra::Budget& budget) {
  const auto conclusion = resolved.expression_arguments.find("conclusion");
  if (conclusion == resolved.expression_arguments.end())
    return invalid_request("Supply an expression to compare.");
  const Form other = LUMARO_TRY(form_of(conclusion->second, budget));
  if (std::holds_alternative<Meaning::Relation>(meaning))
    return invalid_request("Compare equation solution sets by saving a solve result.");
  return kernel(algebra::solve::identity(form, other, budget));
}

// Picks a solver by id, operator, domain and assumptions. An equation under "solve" without
// assumptions goes to the plain solver; with assumptions over the reals it goes to the inequality
// solver with the operator "eq", which accepts them. Other cases need real numbers and use the
// inequality solver, so "solve" on x < 3 works there too.
app::Result<json::Value> solve(std::string_view id, const Form& form, const Meaning& meaning, const Context& context,
                               const json::Value& arguments, const std::vector<Assumption>& assumptions,
                               algebra::Budget& budget) {
  const auto* relation = std::get_if<Meaning::Relation>(&meaning);
  if (relation == nullptr) return invalid_request("Select an equation or inequality.");
  const std::string symbol = LUMARO_TRY(target(meaning, context.symbols, arguments));
  if (id == "solve" && relation->operator_ == "eq") {
    if (assumptions.empty()) return kernel(algebra::solve::solve(form, symbol, complex(context), budget));
    if (!complex(context)) return kernel(algebra::solve::inequality(form, "eq", symbol, assumptions, budget));
    // The plain solver takes no assumptions, so over the complex numbers they are first written
    // into the form as conditions. A copy is used because the caller's form is const.
    std::vector<Form> copy{form};
    LUMARO_CHECK(formal_assumptions(copy, assumptions, budget));
    return kernel(algebra::solve::solve(copy.front(), symbol, true, budget));
  }
  if (complex(context)) return invalid_request("Order relations require real numbers.");
  return kernel(algebra::solve::inequality(form, relation->operator_, symbol, assumptions, budget));
}

app::Result<json::Value> linear(const Form& form, const Meaning& meaning, const Context& context,
                                const json::Value& arguments, const Resolved& resolved,
                                const std::vector<Assumption>& assumptions, algebra::Budget& budget) {
  const auto* relation = std::get_if<Meaning::Relation>(&meaning);
  if (relation == nullptr || relation->operator_ != "eq") return invalid_request("Select a polynomial equation.");
  const std::string symbol = LUMARO_TRY(target(meaning, context.symbols, arguments));
  json::Value out = LUMARO_TRY(kernel(algebra::solve::linear_cases(form, symbol, complex(context), budget)));
  // The cases are split on parameters, so an assumption may not mention the target anywhere,
  // including its denominator and conditions. With target x, a ≠ 0 has degree 0 in x and passes,
  // while x > 1 gives x − 1 of degree 1 and is refused.
  for (const Assumption& assumption : assumptions) {
    bool involves = Poly::degree(assumption.form.numerator, symbol) != 0 ||
                    Poly::degree(assumption.form.denominator, symbol) != 0;
    for (const Poly& condition : assumption.form.conditions) involves = involves || Poly::degree(condition, symbol) != 0;
    if (involves)
      return refusal("constraint_unavailable", "Symbolic linear cases require parameter-only assumptions.");
    if (complex(context) && assumption.op != "eq" && assumption.op != "ne")
      return invalid_request("Order assumptions require real numbers.");
  }
  // Restriction comes after the loop, so the cases are narrowed only once every assumption has
  // passed the checks above.
  LUMARO_CHECK(kernel(algebra::solve::restrict(out, assumptions, budget)));
  out["assumptions"] = meanings_json(resolved.assumptions);
  return out;
}

// Solves the forms together for the unknowns recorded with the system version. The forms are
// changed in place: the solver takes no assumptions, so they must already be conditions of each
// form when it runs.
app::Result<json::Value> system(std::vector<Form>& forms, const Snapshot& snapshot, const json::Value& payload,
                                const Context& context, const std::vector<Assumption>& assumptions,
                                algebra::Budget& budget) {
  LUMARO_CHECK(formal_assumptions(forms, assumptions, budget));
  json::Result<SystemRef> reference = json::from_value<SystemRef>(member_or_null(payload, "system"));
  if (!reference) return invalid_data();
  for (const System& candidate : snapshot.connected.systems) {
    if (candidate.system_id == reference->system_id && candidate.id == reference->version_id)
      return kernel(algebra::solve::system(forms, candidate.unknowns, complex(context), budget));
  }
  return invalid_request("Choose a system.");
}

app::Result<json::Value> shaped(std::string_view id, const Form& form, const Meaning& meaning, const Context& context,
                                const json::Value& arguments, algebra::Budget& budget) {
  const std::string symbol = LUMARO_TRY(target(meaning, context.symbols, arguments));
  // Only the numerator is handed to the scalar engine below, which would lose a denominator other
  // than one. The form's conditions are not passed either, so they are reported next to the text
  // instead.
  if (!(form.denominator == Poly::one())) return invalid_request("This form requires a polynomial.");
  const scalar::ScalarItem item = scalar::ScalarItem::Expression{Poly::expr(form.numerator)};
  // The scalar engine counts its work in a budget of its own, built with the caller's cancel
  // member, so these steps are not charged to the algebra budget.
  scalar::Budget work(budget.cancel);
  scalar::ScalarResult computed = LUMARO_TRY(
      kernel(scalar::compute_with_budget(item, symbol, scalar::GivenValues{}, context.domain, std::nullopt, work)));
  const std::optional<std::string>& text =
      id == "factor" ? computed.result.forms.factored : computed.result.forms.completed_square;
  // An empty text means the engine has no such form for this input, which is answered as a refusal
  // and not as an empty result.
  if (!text) {
    if (id == "factor") return invalid_request("This factor form is unavailable in the chosen domain.");
    return invalid_request("Completing the square requires a quadratic.");
  }
  json::Value out = json::Value::object();
  out["conditions"] = Form::conditions_json(form);
  out["kind"] = "form";
  out["notation"] = *text;
  return out;
}

app::Result<json::Value> both_sides(std::string_view id, const Form& form, const Meaning& meaning,
                                    const Resolved& resolved, const std::vector<Assumption>& assumptions,
                                    algebra::Budget& budget) {
  const auto term = resolved.expression_arguments.find("term");
  if (term == resolved.expression_arguments.end()) return invalid_request("Supply an expression for the transformation.");
  json::Value out = LUMARO_TRY(kernel(algebra::solve::transform(meaning, id, term->second, budget)));
  // The statement's own conditions come first and those reported by the transformation follow, so
  // [p] and [q] become [p, q]. Building the list apart keeps the loop from growing the array it
  // reads; a condition present in both is not merged here.
  json::Value conditions = Form::conditions_json(form);
  if (out.is_object() && out.contains("conditions") && out["conditions"].is_array())
    for (const json::Value& condition : out["conditions"]) conditions.push_back(condition);
  out["conditions"] = std::move(conditions);
  LUMARO_CHECK(kernel(algebra::solve::restrict(out, assumptions, budget)));
  out["assumptions"] = meanings_json(resolved.assumptions);
  return out;
}

// The two checking operations are absent from this list, so a recheck cannot ask for another
// recheck.
constexpr std::array<std::string_view, 7> kRecheckable = {"solve",    "expand",       "resolve",         "evaluate",
                                                          "simplify", "solve_system", "solve_inequality"};

// Recomputes a result from the same payload under another operation id and compares it with the
// one proposed. Without a "recheckOperation" string, the operation is "solve_system" when the
// payload names a system and "resolve" otherwise.
app::Result<json::Value> recheck(const json::Value& arguments, const Snapshot& snapshot, const json::Value& payload,
                                 algebra::Budget& budget) {
  std::string rerun = present(payload, "system") != nullptr ? "solve_system" : "resolve";
  const json::Value& asked = argument(arguments, "recheckOperation");
  if (asked.is_string()) {
    rerun = asked.get<std::string>();
    if (std::find(kRecheckable.begin(), kRecheckable.end(), rerun) == kRecheckable.end())
      return invalid_request("Choose an evaluated result to recheck.");
  }
  json::Value nested = payload;
  nested["operation"] = json::Value{{"id", rerun}, {"version", 1}};
  // The conclusion is the result under test and not an input of the operation being rerun, so it
  // is removed from the copied payload. The original arguments still hold it for the comparison.
  if (nested.contains("arguments") && nested["arguments"].is_object()) nested["arguments"].erase("conclusion");
  const json::Value envelope = LUMARO_TRY(operation(snapshot, nested, budget));
  const json::Value& expected = member_or_null(envelope, "result");
  if (expected.is_null())
    return refusal("check_unavailable", "The selected result cannot be recomputed with these inputs.");
  const json::Value& proposed = argument(arguments, "conclusion");
  json::Value out = json::Value::object();
  // Both sides are reduced before comparing, so a proposal that differs only in its notation
  // counts as equal, while "expected" and "proposed" are returned in full.
  out["equal"] = semantic_result(expected) == semantic_result(proposed);
  out["expected"] = expected;
  out["kind"] = "resultCheck";
  out["proposed"] = proposed;
  return out;
}

// Decides a relation from the sign of left minus right. For 3 ≥ 5 the difference is −2, the sign
// is negative and "ge" is false. An unknown operator counts as not holding.
bool constant_holds(std::string_view op, int sign) {
  if (op == "eq") return sign == 0;
  if (op == "ne") return sign != 0;
  if (op == "lt") return sign < 0;
  if (op == "le") return sign <= 0;
  if (op == "gt") return sign > 0;
  if (op == "ge") return sign >= 0;
  return false;
}

}  // namespace

app::Result<std::string> target(const Meaning& meaning, const std::vector<scalar::Symbol>& symbols,
                                const json::Value& arguments) {
  const json::Value& asked = argument(arguments, "targetSymbolId");
  if (!asked.is_string()) return refusal("needs_context", "Choose the target symbol for this operation.");
  const std::string& wanted = asked.get_ref<const std::string&>();
  // The function's own argument is tried before the context, so it wins over a context symbol of
  // the same name. If it does not match, a definition can still be targeted at a scalar symbol of
  // the group.
  if (const auto* function = std::get_if<Meaning::FunctionDefinition>(&meaning)) {
    if (wanted == function->argument || wanted == algebra::name(function->argument)) return function->argument;
  }
  // Matching by name or id returns the id in both cases, so later steps work with ids only.
  // Symbols with another role are passed over, and the first match wins.
  for (const scalar::Symbol& symbol : symbols)
    if ((symbol.id == wanted || symbol.name == wanted) && symbol.role == "scalar") return symbol.id;
  return invalid_request("Choose a scalar target from this group.");
}

// May leave the forms partly changed when a later assumption fails, so a caller must drop them on
// failure.
app::Status formal_assumptions(std::vector<Form>& forms, const std::vector<Assumption>& assumptions,
                               algebra::Budget& budget) {
  for (const Assumption& assumption : assumptions) {
    const std::optional<Rational> value = LUMARO_TRY(kernel(Form::scalar(assumption.form)));
    if (value) {
      if (!constant_holds(assumption.op, value->sign()))
        return refusal("inconsistent_context", "These values make an explicit assumption false.");
    } else if (assumption.op != "ne") {
      return refusal("constraint_unavailable",
                     "This operation needs an evaluated assumption or a polynomial nonzero condition.");
    } else {
      // For x ≠ 2 the assumption's form is x − 2, and that numerator becomes a condition of each
      // form. The assumption's own conditions are added too, because it only makes sense where it
      // is defined: 1/a ≠ 0 also needs a to be nonzero.
      for (Form& form : forms) {
        LUMARO_CHECK(kernel(Form::require(form.conditions, assumption.form.numerator)));
        for (const Poly& condition : assumption.form.conditions)
          LUMARO_CHECK(kernel(Form::require(form.conditions, condition)));
      }
    }
    LUMARO_CHECK(kernel(budget.charge(1)));
  }
  return {};
}

json::Value semantic_result(const json::Value& result) {
  json::Value out = result;
  if (out.is_object()) {
    // Only the top level is stripped, and a key that is absent is simply passed over. A new member
    // that merely affects display has to be added here, or rechecks will report a difference
    // because of it.
    for (const char* key : {"verification", "rowOperations", "reducedMatrix", "notation", "resolvedMeaning",
                            "resolvedNotation", "method"})
      out.erase(key);
  }
  return out;
}

app::Result<json::Value> body(std::string_view id, const json::Value& arguments, const Snapshot& snapshot,
                              const json::Value& payload, const Context& context, const Resolved& resolved,
                              algebra::Budget& budget) {
  // An object as conclusion is a saved result and not an expression, so it is handled before any
  // forms are built.
  if ((id == "check_identity" || id == "compare") && argument(arguments, "conclusion").is_object())
    return recheck(arguments, snapshot, payload, budget);
  if (complex(context) && order_relations(resolved.meanings, resolved.assumptions))
    return invalid_request("Order relations require real numbers.");

  // Only the conditions of each call argument are kept; the form itself is dropped. They are
  // gathered before the statements are converted because statement_forms adds them to each form it
  // makes.
  std::vector<Poly> conditions;
  for (const scalar::Expr& call : resolved.call_arguments) {
    const Form form = LUMARO_TRY(form_of(call, budget));
    conditions.insert(conditions.end(), form.conditions.begin(), form.conditions.end());
  }
  std::vector<Form> forms = LUMARO_TRY(statement_forms(resolved.meanings, budget, conditions));
  const std::vector<Assumption> assumptions = LUMARO_TRY(assumption_forms(resolved.assumptions, budget));

  if (forms.empty()) return invalid_request("Select mathematics to calculate.");
  // The system branch must come before the size test, since it is the one operation here that
  // accepts several statements.
  if (id == "solve_system") return system(forms, snapshot, payload, context, assumptions, budget);
  if (forms.size() > 1) return invalid_request("Choose one item for this operation.");

  // These operations have no solver to receive the assumptions, so the conditions are written into
  // the form first. The solving, linear and both-sides operations are left out because their
  // helpers receive the assumption list itself.
  const bool formal = id == "resolve" || id == "evaluate" || id == "expand" || id == "simplify" ||
                      id == "check_identity" || id == "factor" || id == "complete_square" || id == "compare" ||
                      id == "explain";
  if (formal) LUMARO_CHECK(formal_assumptions(forms, assumptions, budget));
  // Taken after the assumptions were applied, so the form carries their conditions. The first form
  // and the first meaning belong together because statement_forms keeps one form per statement, in
  // order.
  const Form& form = forms.front();
  const Meaning& meaning = resolved.meanings.front();

  if (id == "resolve" || id == "explain" || id == "expand" || id == "simplify") return resolved_value(form, meaning);
  if (id == "evaluate") return evaluate(form, meaning, context, arguments, budget);
  if (id == "check_identity" || id == "compare") return compare(form, meaning, resolved, budget);
  if (id == "solve" || id == "solve_inequality")
    return solve(id, form, meaning, context, arguments, assumptions, budget);
  if (id == "solve_symbolic_linear") return linear(form, meaning, context, arguments, resolved, assumptions, budget);
  if (id == "factor" || id == "complete_square") return shaped(id, form, meaning, context, arguments, budget);
  if (id == "add_both_sides" || id == "multiply_both_sides" || id == "divide_both_sides")
    return both_sides(id, form, meaning, resolved, assumptions, budget);
  return invalid_request("This operation is unavailable.");
}

}  // namespace lumaro::foundation::connected::operations
