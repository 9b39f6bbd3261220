// Checking a learner's concluded line against its premise ("check_identity"),
// and the comparisons of calculated lines that other checks share.
//
// A conclusion is a statement text in learner notation, or a structured result
// of an earlier operation that the learner reuses: an exact value, an
// expression with its meaning, a complete solution set. Statements are read in
// the premise's scope, calculated like an item and compared by the cheap exact
// tests first (equal polynomial forms, proportional equations, equal solution
// sets), then by a search for a counterexample among the lines' own rational
// solutions and seven small integers; what neither decides goes to the
// line-form check. Every step charges the run's one work counter.
#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "app/foundation/calculate.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/common.hpp"
#include "app/foundation/operations/step_checks.hpp"
#include "app/foundation/versions.hpp"
#include "core/workbench/compiled.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::foundation::operations {
namespace {

using detail::engine;
using detail::invalid_request;
using detail::member;

// The relation words check_conclusion accepts. "comment" returns before this list is consulted,
// and "implies" is the one word that switches the comparisons below to one direction.
constexpr std::array<std::string_view, 7> kRelations = {"equivalent", "implies", "on",     "through",
                                                        "graph",      "solves",  "comment"};

// Turns the budget's engine failure into an AppError, so that LUMARO_CHECK can end a check when
// the work runs out.
app::Status charge(scalar::Budget& work, std::uint64_t units) { return engine(work.charge(units)); }

// Value of a line's polynomial form at x. For an equation's overall form this is the residual,
// which is zero exactly where the equation holds.
app::Result<Rational> at(const Coefficients& form, const Rational& x) {
  return engine(evaluate_at(form.a, form.b, form.constant, x));
}

// The type is tested before the string is taken, so null from an absent member simply gives false.
bool is_text(const json::Value& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

// An item version that carries another meaning; everything else is the premise's.
Item with_meaning(const Item& premise, json::Value meaning) {
  // Scope and the other fields stay the premise's; a meaning from a conclusion or a replayed rule
  // is thus calculated on the same footing as the premise.
  Item copy = premise;
  copy.meaning = std::move(meaning);
  return copy;
}

// ---- structured conclusions ----

app::Status value_check(const scalar::ScalarResult& premise, const json::Value& conclusion, json::Value& result,
                        scalar::Budget& work) {
  // An unreadable value fails the call as "invalid_data"; a readable but wrong one is an answer,
  // written to the result as "refuted".
  const Rational proposed = LUMARO_TRY(detail::rational(member(conclusion, "exact")));
  result["claim"] = "Exact value at the recorded evaluation argument";
  // Without a recorded evaluation there is nothing to compare with. That is reported in the result
  // and the call still succeeds.
  if (!premise.evaluation) {
    result["outcome"] = "prerequisiteMissing";
    unavailable(result, "needs_context", "Supply an evaluation argument before checking this value.");
    return {};
  }
  LUMARO_CHECK(charge(work, 1));
  const bool equal = proposed == *premise.evaluation;
  result["outcome"] = equal ? "established" : "refuted";
  result["method"] = "exactArithmetic";
  result["result"] = conclusion;
  if (!equal)
    result["witness"] = {{"expected", json::to_value(*premise.evaluation)}, {"proposed", json::to_value(proposed)}};
  return {};
}

app::Status expression_check(const Item& item, const Context& context, const scalar::ScalarResult& premise,
                             const json::Value& conclusion, json::Value& result, scalar::Budget& work) {
  const json::Value& meaning = member(conclusion, "meaning");
  const json::Value family = {{"id", "scalar-v1"}, {"version", 1}};
  // The family is compared before the payload is read, so a result of another kind is told apart
  // from a damaged scalar payload: the first gives "invalid_request", the second "invalid_data".
  if (!json::equal(member(meaning, "family"), family))
    return std::unexpected(invalid_request("Choose a scalar expression result."));
  json::Result<scalar::ScalarItem> read = json::from_value<scalar::ScalarItem>(member(meaning, "payload"));
  if (!read) return std::unexpected(detail::invalid_data());
  if (!std::holds_alternative<scalar::ScalarItem::Expression>(*read))
    return std::unexpected(invalid_request("This result requires an expression."));

  // The proposed expression goes through the same calculation, context and budget as the premise,
  // which makes the two coefficient sets comparable.
  const scalar::ScalarResult calculated =
      LUMARO_TRY(calculate_with_budget(with_meaning(item, meaning), context, work));
  LUMARO_CHECK(charge(work, 3));
  const scalar::ScalarItem premise_item = LUMARO_TRY(item.scalar());
  // When the premise is an equation, its overall coefficients stand for the difference of its
  // sides, so the claim has to say what the expression is equal to.
  result["claim"] = detail::is_equation(premise_item) ? "Equivalent expression for the difference of the original sides"
                                                      : "Equivalent expression";
  // Coefficients must match exactly. Unlike `equivalent`, no common factor is allowed: an
  // expression twice the expected one is refuted.
  const bool same = calculated.result.coefficients == premise.result.coefficients;
  result["outcome"] = same ? "established" : "refuted";
  result["method"] = "polynomialIdentity";
  result["result"] = conclusion;

  const json::Value& form = member(conclusion, "form");
  const Forms& forms = calculated.result.forms;
  // The notation follows the form the learner names. A form that is absent, unknown or not
  // available for this expression falls back to the notation of the meaning as read.
  std::optional<std::string> notation;
  if (is_text(form, "expand")) notation = forms.expanded;
  if (is_text(form, "complete_square")) notation = forms.completed_square;
  if (is_text(form, "factor")) notation = forms.factored;
  // Written into the result's own copy of the conclusion; the arguments stay unchanged.
  result["result"]["notation"] = notation ? *notation : read->latex();

  if (!same)
    result["witness"] = {{"expectedCoefficients", json::to_value(premise.result.coefficients)},
                         {"proposedCoefficients", json::to_value(calculated.result.coefficients)}};
  return {};
}

// The comparison key of a solution is the written JSON of its "exact" member. Two entries match
// when those texts are equal, whatever other members they carry. An entry without "exact" gets the
// key "null", the same as one whose "exact" is null.
std::string solution_key(const json::Value& entry) {
  const json::Value& exact = member(entry, "exact");
  return entry.is_object() && entry.contains("exact") ? json::write(exact) : "null";
}

app::Status solution_check(const Item& item, const Context& context, const scalar::ScalarResult& premise,
                           const json::Value& conclusion, json::Value& result, scalar::Budget& work) {
  const scalar::ScalarItem premise_item = LUMARO_TRY(item.scalar());
  if (!detail::is_equation(premise_item))
    return std::unexpected(invalid_request("A solution set requires an equation."));
  // Keys come back sorted and without repeats, so the learner's order and duplicates do not
  // matter: 2, 1, 1 equals 1, 2.
  const std::optional<std::vector<std::string>> proposed = solution_values(conclusion);
  if (!proposed) return std::unexpected(invalid_request("Provide the solution values."));
  // A premise without a "values" array counts as an empty list here; the "set" word compared below
  // keeps such a premise apart from one that really lists no values.
  const std::vector<std::string> expected = solution_values(premise.exact_solutions).value_or(std::vector<std::string>{});

  const json::Value domain = json::to_value(context.domain);
  const json::Value target = context.target_symbol_id ? json::Value(*context.target_symbol_id) : json::Value(nullptr);
  // Solution sets are comparable only for the same unknown over the same domain, so a mismatch is
  // a request error and not a refutation. An absent "targetSymbolId" reads as null and matches a
  // context without a target.
  if (!json::equal(member(conclusion, "domain"), domain) || !json::equal(member(conclusion, "targetSymbolId"), target))
    return std::unexpected(invalid_request("The solution target and domain must match this context."));

  result["claim"] = "Complete solution set";
  result["result"] = conclusion;
  if (json::equal(member(conclusion, "set"), member(premise.exact_solutions, "set")) && *proposed == expected) {
    established(result, "Complete solution set", "exactArithmetic", conclusion);
    return {};
  }

  // The first expected solution the learner left out. It stays null when nothing is missing but
  // something is extra: with 1, 2 expected and 1, 2, 3 proposed, the set is refuted with a null
  // "missingSolution".
  json::Value missing = nullptr;
  const json::Value& values = member(premise.exact_solutions, "values");
  if (values.is_array()) {
    for (const json::Value& entry : values) {
      if (std::ranges::find(*proposed, solution_key(entry)) == proposed->end()) {
        missing = entry;
        break;
      }
    }
  }
  result["outcome"] = "refuted";
  result["method"] = "exactSolutionSetComparison";
  result["witness"] = {{"completeSolutionSet", premise.exact_solutions}, {"missingSolution", missing}};
  const json::Value& exact = member(missing, "exact");
  // Only a rational solution can be put back into the premise as a Rational. A null `missing` also
  // ends up here, since `member` passes null along and the test is false.
  if (is_text(member(exact, "kind"), "rational")) {
    const Rational value = LUMARO_TRY(detail::rational(member(exact, "value")));
    // The substitution costs further work, so running out of budget here fails the whole call
    // although the outcome is already written.
    result["witness"]["substitution"] = LUMARO_TRY(checked_value(premise, value, work));
  }
  return {};
}

// ---- statements ----

struct Statement {
  // The members from here to `row` are references, so a Statement must not outlive the call of
  // check_conclusion that builds it.
  const Item& item;
  const Context& context;
  const scalar::ScalarResult& premise;
  const json::Value& arguments;
  // The checks take a const Statement yet still write here and charge `work`, because constness
  // does not reach through a reference member.
  json::Value& result;
  scalar::Budget& work;
  const notation::Notation& row;
  bool implication;
};

// A symbol must have the same id and the same role as one of the context's own; a context symbol
// with the role "boundArgument" accepts any role for its id.
bool known(const Context& context, const scalar::Symbol& symbol) {
  return std::ranges::any_of(context.symbols, [&](const scalar::Symbol& own) {
    return own.id == symbol.id && (own.role == symbol.role || own.role == "boundArgument");
  });
}

// The rational solutions of a calculated line, in list order.
app::Status rational_solutions(const scalar::ScalarResult& line, std::vector<Rational>& into) {
  // Solutions that are not rational are skipped, since the candidates are tried in exact rational
  // arithmetic. A line without a list of values adds nothing.
  const json::Value& values = member(line.exact_solutions, "values");
  if (!values.is_array()) return {};
  for (const json::Value& entry : values) {
    const json::Value& exact = member(entry, "exact");
    if (!is_text(member(exact, "kind"), "rational")) continue;
    into.push_back(LUMARO_TRY(detail::rational(member(exact, "value"))));
  }
  return {};
}

// The first candidate at which the premise and the conclusion disagree as the
// relation asks, or none. Two equations of numbers that do not state the same
// disagree at every value (`same_meaning` has told them apart already).
app::Result<std::optional<json::Value>> counterexample(const Statement& s, const scalar::ScalarResult& conclusion,
                                                       bool premise_equation, bool conclusion_equation) {
  // Holds only for an equivalence between two equations without an unknown. For an implication the
  // ordinary residual test is used: 2 = 2 against 1 = 2 fails at the first value tried, while a
  // false premise never gives a counterexample.
  const bool numbers = !s.implication && premise_equation && conclusion_equation && sides_of_numbers(s.premise) &&
                       sides_of_numbers(conclusion);
  std::vector<Rational> candidates;
  // The lines' own solutions come first because there at least one of the two equations holds. For
  // x = 2 against x² = 4 the candidate 2 satisfies both, but -2 satisfies only the second and
  // refutes the equivalence. As an implication the same pair yields no counterexample.
  LUMARO_CHECK(rational_solutions(s.premise, candidates));
  LUMARO_CHECK(rational_solutions(conclusion, candidates));
  // These values give expressions, and equations without rational solutions, something to be tried
  // at.
  for (const int small : {0, 1, -1, 2, -2, 5, -5}) {
    candidates.push_back(LUMARO_TRY(engine(Rational::make(std::to_string(small), "1"))));
  }
  for (const Rational& x : candidates) {
    // Charged per candidate before the arithmetic, repeats included; the seven integers alone can
    // cost 56 units.
    LUMARO_CHECK(charge(s.work, 8));
    const Rational p = LUMARO_TRY(at(s.premise.result.coefficients, x));
    const Rational c = LUMARO_TRY(at(conclusion.result.coefficients, x));
    const bool p_zero = p == Rational::zero();
    const bool c_zero = c == Rational::zero();
    // An equation against an expression never disagrees this way.
    bool found = false;
    if (premise_equation != conclusion_equation)
      found = false;
    else if (numbers)
      found = true;
    else if (premise_equation)
      found = s.implication ? (p_zero && !c_zero) : (p_zero != c_zero);
    else
      found = p != c;
    if (!found) continue;
    json::Value witness = json::Value::object();
    witness["conclusionResidual"] = json::to_value(c);
    // Keeps the values of both premise sides at x beside the residuals, so that the witness can be
    // followed by hand. This adds the charge of checked_value.
    witness["originalSides"] = LUMARO_TRY(checked_value(s.premise, x, s.work));
    witness["premiseResidual"] = json::to_value(p);
    witness["targetSymbolId"] = s.premise.target_symbol_id;
    witness["value"] = json::to_value(x);
    return witness;
  }
  // No disagreement among these few values proves nothing; the caller must not take it as an
  // established relation.
  return std::nullopt;
}

// Two absent sides agree and one absent side does not; two present sides need exactly equal
// coefficients.
bool same_sides(const std::optional<MathResult>& a, const std::optional<MathResult>& b) {
  if (!a || !b) return !a && !b;
  return a->coefficients == b->coefficients;
}

// The rule the learner names, replayed on the premise: it must reproduce the
// concluded line side by side.
app::Status stated_rule(const Statement& s, const scalar::ScalarResult& conclusion) {
  const json::Value& rule = member(s.arguments, "rule");
  // Without a rule the outcome already in the result stands as it is.
  if (rule.is_null()) return {};
  const json::Value& id = member(rule, "id");
  if (!is_text(id, "add_both_sides") && !is_text(id, "multiply_both_sides")) {
    unavailable(s.result, "rule_unavailable", "This transformation rule has no registered checker.");
    // Replaces whatever statement_check found, so even an established equivalence ends as
    // "unavailable" when the named rule cannot be replayed.
    s.result["outcome"] = "unavailable";
    return {};
  }
  app::Result<json::Value> statement = transform(s.item, s.context, s.premise, id.get_ref<const std::string&>(),
                                                 member(rule, "arguments"), s.work);
  if (!statement) {
    s.result["outcome"] = "unavailable";
    // The method belonged to the earlier comparison and would not fit an outcome that now rests on
    // the failed rule.
    s.result.erase("method");
    s.result["diagnostic"] = detail::error_value(statement.error());
    return {};
  }
  // Wraps the transformed payload in the scalar family, the shape in which an item carries its
  // meaning, so the replayed line can be calculated like any other.
  const json::Value meaning = {{"family", {{"id", "scalar-v1"}, {"version", 1}}},
                               {"payload", statement->at("payload")}};
  const scalar::ScalarResult replayed =
      LUMARO_TRY(calculate_with_budget(with_meaning(s.item, meaning), s.context, s.work));
  // Sides are compared one by one, not by solutions. Adding 2 to both sides of x = 1 gives x + 2 =
  // 3; concluding 2x = 2 is refuted here although it has the same solution, and so is 3 = x + 2
  // with its sides exchanged. A match records the rule and the method and leaves the outcome
  // alone.
  if (same_sides(replayed.left, conclusion.left) && same_sides(replayed.right, conclusion.right)) {
    s.result["rule"] = rule;
    s.result["method"] = "ruleApplication";
    return {};
  }
  s.result["outcome"] = "refuted";
  s.result["claim"] = "Application of the stated rule";
  s.result["witness"] = std::move(*statement);
  return {};
}

// Whether the premise item states an equation. Its calculation has read the
// whole meaning already, so the tag and the operator of the meaning decide;
// only a meaning of another shape is read again.
app::Result<bool> states_equation(const Item& item) {
  // Static so that both arms of the conditional below are lasting const objects: `payload`, `kind`
  // and `relation` refer into them and would dangle if a temporary were used.
  static const json::Value kNull;
  const json::Value& payload = member(item.meaning ? *item.meaning : kNull, "payload");
  const json::Value& kind = member(payload, "kind");
  const json::Value& relation = member(payload, "operator");
  // A kind that is a string other than "relation" settles the answer without reading the item
  // again.
  if (kind.is_string() && kind.get_ref<const std::string&>() != "relation") return false;
  if (is_text(kind, "relation") && relation.is_string()) return is_text(relation, "eq");
  return detail::is_equation(LUMARO_TRY(item.scalar()));
}

app::Status statement_check(const Statement& s, std::string_view text) {
  app::Result<scalar::Interpretation> read = engine(scalar::interpret(text, s.item.scope_id));
  if (!read) {
    // A text that cannot be read is reported through the diagnostic alone; the outcome stays as
    // the caller set it.
    s.result["diagnostic"] = detail::error_value(read.error());
    return {};
  }
  // Checked before any calculation, so that a symbol foreign to the premise's context is asked
  // about and not silently given a meaning.
  for (const scalar::Symbol& symbol : read->symbols) {
    if (!known(s.context, symbol)) {
      unavailable(s.result, "scope_required", "A new symbol needs an explicit context before this step can be checked.");
      return {};
    }
  }
  app::Result<scalar::ScalarResult> conclusion = calculate_scalar_with_budget(s.item, read->item, s.context, s.work);
  if (!conclusion) {
    s.result["diagnostic"] = detail::error_value(conclusion.error());
    // A calculation that lacks a prerequisite can still be judged by the form of the lines; other
    // failures keep just the diagnostic. Either way the function returns here, because without a
    // calculated conclusion there is nothing to hold a stated rule against.
    if (prerequisite_code(conclusion.error().code))
      LUMARO_CHECK(step_checks::by_forms(s.item, s.context, s.arguments, s.result, s.row, s.work));
    return {};
  }

  const bool premise_equation = LUMARO_TRY(states_equation(s.item));
  const bool conclusion_equation = detail::is_equation(read->item);
  const bool same = LUMARO_TRY(same_meaning(s.premise, *conclusion, premise_equation, conclusion_equation, s.work));
  const char* both_claim = s.implication ? "The premise implies the conclusion in this context"
                                         : "Equivalent solution sets in this context";
  if (same) {
    // `same` is false for an equation against an expression, so the premise's kind alone decides
    // which claim and method fit both lines.
    if (premise_equation)
      established(s.result, both_claim, "exactSolutionSetComparison", nullptr);
    else
      established(s.result, "Identical expressions in this context", "polynomialIdentity", nullptr);
  } else if (s.implication && premise_equation && conclusion_equation &&
             (s.premise.result.root_set == "empty" || conclusion->result.root_set == "all")) {
    // An implication that holds whatever the other line says: a premise without solutions, such as
    // 0 = 1, implies x = 3, and a conclusion true everywhere follows from any equation.
    established(s.result, both_claim, "exactSolutionSetComparison", nullptr);
  } else {
    // Refutation is tried before the line-form check, which is reached only when none of the
    // candidates separates the lines.
    std::optional<json::Value> witness =
        LUMARO_TRY(counterexample(s, *conclusion, premise_equation, conclusion_equation));
    if (witness) {
      s.result["outcome"] = "refuted";
      s.result["claim"] = s.implication ? "The proposed implication" : "The proposed equivalence";
      s.result["method"] = "counterexample";
      s.result["witness"] = std::move(*witness);
    } else {
      const bool handled = LUMARO_TRY(step_checks::by_forms(s.item, s.context, s.arguments, s.result, s.row, s.work));
      if (!handled)
        unavailable(s.result, "check_unavailable", "The current checker has not established this relationship.");
    }
  }
  // Runs last because it may overwrite the outcome: a conclusion with the right solutions is still
  // refuted if the named rule does not produce it.
  return stated_rule(s, *conclusion);
}

}  // namespace

// A request of the wrong shape comes back as an error, while a mathematical verdict, including
// "refuted" or "unavailable", is written into `result` with a successful status. Callers need to
// look at both.
app::Status check_conclusion(const Item& item, const Context& context, const scalar::ScalarResult& premise,
                             const json::Value& arguments, json::Value& result, scalar::Budget& work,
                             const notation::Notation& row) {
  const json::Value& relation_value = member(arguments, "relation");
  // A missing relation, or one that is not a string, counts as "equivalent"; an unknown word is
  // rejected below.
  const std::string relation =
      relation_value.is_string() ? relation_value.get_ref<const std::string&>() : std::string("equivalent");
  // Handled before the conclusion is looked at, so a comment needs no conclusion of a valid shape.
  if (relation == "comment") {
    unavailable(result, "comment", "This recorded attempt makes no checked mathematical claim.");
    return {};
  }
  if (std::ranges::find(kRelations, relation) == kRelations.end())
    return std::unexpected(invalid_request("Choose a supported working relationship."));

  const json::Value& conclusion = member(arguments, "conclusion");
  const json::Value& kind = member(conclusion, "kind");
  // The three structured kinds are checked without the relation or a stated rule; those matter
  // only for a statement text.
  if (is_text(kind, "scalar")) return value_check(premise, conclusion, result, work);
  if (is_text(kind, "expression")) return expression_check(item, context, premise, conclusion, result, work);
  if (is_text(kind, "solutions")) return solution_check(item, context, premise, conclusion, result, work);
  if (conclusion.is_string()) {
    const Statement statement{item, context, premise, arguments, result, work, row, relation == "implies"};
    return statement_check(statement, conclusion.get_ref<const std::string&>());
  }
  return std::unexpected(invalid_request("Record a statement or a structured solution result."));
}

// Puts a value into the premise and reports the overall residual and each side, with null for a
// side the premise lacks. The flat charge of 12 covers up to three evaluations and is taken before
// the first.
app::Result<json::Value> checked_value(const scalar::ScalarResult& premise, const Rational& candidate,
                                       scalar::Budget& work) {
  LUMARO_CHECK(charge(work, 12));
  const Rational residual = LUMARO_TRY(at(premise.result.coefficients, candidate));
  json::Value left = nullptr;
  json::Value right = nullptr;
  if (premise.left) left = json::to_value(LUMARO_TRY(at(premise.left->coefficients, candidate)));
  if (premise.right) right = json::to_value(LUMARO_TRY(at(premise.right->coefficients, candidate)));
  json::Value checked = json::Value::object();
  checked["argument"] = json::to_value(candidate);
  checked["left"] = std::move(left);
  checked["residual"] = json::to_value(residual);
  checked["right"] = std::move(right);
  checked["targetSymbolId"] = premise.target_symbol_id;
  return checked;
}

// Gives the two constants when neither side depends on the unknown: 2 = 3 gives the pair 2, 3,
// while x = 2 gives none. A line that lacks a side, as an expression may, also gives none.
std::optional<std::pair<Rational, Rational>> sides_of_numbers(const scalar::ScalarResult& line) {
  if (!line.left || !line.right) return std::nullopt;
  for (const MathResult* side : {&*line.left, &*line.right}) {
    const Coefficients& form = side->coefficients;
    if (form.a != Rational::zero() || form.b != Rational::zero()) return std::nullopt;
  }
  return std::pair{line.left->coefficients.constant, line.right->coefficients.constant};
}

// The order of the tests matters: kinds first, then equations of numbers, then proportional forms,
// and solution sets last. An equation and an expression are never the same, and two expressions
// need equal coefficients.
app::Result<bool> same_meaning(const scalar::ScalarResult& premise, const scalar::ScalarResult& conclusion,
                               bool premise_equation, bool conclusion_equation, scalar::Budget& work) {
  if (!premise_equation) {
    if (conclusion_equation) return false;
    return premise.result.coefficients == conclusion.result.coefficients;
  }
  if (!conclusion_equation) return false;
  // Two equations of numbers: both true, or the same statement (the same
  // value on each side). Two false ones are never alike merely because
  // neither has a solution.
  const std::optional<std::pair<Rational, Rational>> stated = sides_of_numbers(premise);
  const std::optional<std::pair<Rational, Rational>> concluded = sides_of_numbers(conclusion);
  if (stated && concluded) {
    LUMARO_CHECK(charge(work, 4));
    const bool holds = stated->first == stated->second;
    // As soon as one equation is true, both must be: 2 = 2 matches 3 = 3 but not 1 = 2. Between
    // two false ones the pairs decide, so 1 = 2 does not match 2 = 4, although their residuals are
    // proportional and `equivalent` below would accept them.
    if (holds || concluded->first == concluded->second) return holds && concluded->first == concluded->second;
    return *stated == *concluded;
  }
  // Proportional forms settle the question without comparing solutions. Equations such as x = 1
  // and (x - 1)² = 0 are not proportional and can agree only through the solution lists below.
  if (LUMARO_TRY(equivalent(premise, conclusion, work))) return true;
  const std::optional<std::vector<std::string>> first = solution_values(premise.exact_solutions);
  const std::optional<std::vector<std::string>> second = solution_values(conclusion.exact_solutions);
  if (first.has_value() != second.has_value() || (first && *first != *second)) return false;
  // Needed even when the lists agree, because two lines without a list of values also get this
  // far; `root_set` then tells no solutions from all values.
  return premise.result.root_set == conclusion.result.root_set;
}

// Tests whether the second form is a nonzero multiple of the first. For 2x - 4 and x - 2 the
// coefficients are 0, 2, -4 and 0, 1, -2: the first nonzero place is 1, k is 1/2, and multiplying
// gives the second form exactly.
app::Result<bool> equivalent(const scalar::ScalarResult& first, const scalar::ScalarResult& second,
                             scalar::Budget& work) {
  LUMARO_CHECK(charge(work, 4));
  const Coefficients& p = first.result.coefficients;
  const Coefficients& c = second.result.coefficients;
  const std::array<const Rational*, 3> ps = {&p.a, &p.b, &p.constant};
  const std::array<const Rational*, 3> cs = {&c.a, &c.b, &c.constant};
  std::size_t place = 0;
  while (place < ps.size() && *ps[place] == Rational::zero()) ++place;
  // A zero form matches only another zero form. Returning here also keeps the division below from
  // an index past the end.
  if (place == ps.size())
    return std::ranges::all_of(cs, [](const Rational* value) { return *value == Rational::zero(); });
  const Rational k = LUMARO_TRY(engine(cs[place]->div(*ps[place])));
  // A factor of zero would turn any first form into the zero form, so 2x - 4 would pass as
  // equivalent to 0 without this test.
  if (k == Rational::zero()) return false;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (LUMARO_TRY(engine(ps[i]->mul(k))) != *cs[i]) return false;
  }
  return true;
}

// Keys for comparing solution sets as sets. None means there is no "values" array at all, which
// differs from an empty list; same_meaning relies on that difference.
std::optional<std::vector<std::string>> solution_values(const json::Value& set) {
  const json::Value& values = member(set, "values");
  if (!values.is_array()) return std::nullopt;
  std::vector<std::string> keys;
  keys.reserve(values.size());
  for (const json::Value& entry : values) keys.push_back(solution_key(entry));
  // Sorting must come before the next step, since std::unique removes only neighbouring repeats.
  std::ranges::stable_sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace lumaro::foundation::operations
