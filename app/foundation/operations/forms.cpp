/*
 * Decides whether a concluded line follows from an item's line by comparing exact forms, and
 * writes the verdict into the result. by_forms picks a check from the requested relation and packs
 * its inputs into one Call that the helpers share. The check for "equivalent" reads the
 * conclusion, makes sure its symbols are known, puts in the given values and then compares the two
 * lines under one algebra budget. A return of true means a verdict was written, established or
 * refuted alike; false means undecided, often with a diagnostic that says why. Errors are kept for
 * unusable input and cancelled runs.
 */
#include "app/foundation/operations/forms.hpp"

#include <atomic>
#include <type_traits>
#include <variant>

#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/common.hpp"
#include "core/lines/lines_periodic.hpp"
#include "core/algebra/exact.hpp"
#include "core/algebra/rewrite.hpp"

namespace lumaro::foundation::operations {

namespace lines = algebra::lines;
using detail::engine;
using detail::member;

namespace {

// Gives null for anything but a string. The pointer aims into `value`, so it holds only as long as
// that value lives unchanged.
const std::string* text_of(const json::Value& value) {
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

// A symbol of the conclusion that the context knows (or a periodic family's
// whole number, which needs no entry).
bool admitted(const Context& context, const std::vector<std::string>& family, const scalar::Symbol& symbol) {
  // A family letter is admitted by its id alone. A context symbol must also agree in role, unless
  // the context lists it as "boundArgument", which admits it in whatever role the conclusion uses
  // it.
  for (const std::string& id : family)
    if (id == symbol.id) return true;
  for (const scalar::Symbol& known : context.symbols)
    if (known.id == symbol.id && (known.role == symbol.role || known.role == "boundArgument")) return true;
  return false;
}

app::Result<lines::Values> givens_of(const Context& context) {
  lines::Values givens;
  for (const json::Value& given : context.given_values) {
    const std::string* id = text_of(member(given, "symbolId"));
    if (id == nullptr) return std::unexpected(detail::invalid_request("Missing symbolId."));
    // A later entry for the same symbol replaces the earlier one: a = 2 followed by a = 3 leaves
    // 3. A missing id or an unreadable value fails the whole call instead of being skipped.
    givens.insert_or_assign(*id, LUMARO_TRY(detail::rational(member(given, "value"))));
  }
  return givens;
}

const char* solves(bool first) { return first ? "premise" : "conclusion"; }

// The method and witness of a refuted equivalence, by the witness's form.
std::pair<const char*, json::Value> shown(const lines::Shown& witness) {
  // Dispatches on the type of witness at compile time. Values at which the two lines part make a
  // "counterexample"; the other forms name a solution of one line only and are reported as
  // "exactSolutionSetComparison". The cast hands std::visit the variant base of the witness.
  return std::visit(
      [](const auto& w) -> std::pair<const char*, json::Value> {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, lines::shown::At>) {
          return {"counterexample", forms::counterexample(w.values, w.first_sides, w.second_sides)};
        } else if constexpr (std::is_same_v<W, lines::shown::Surd>) {
          return {"exactSolutionSetComparison", json::Value{{"exact", w.value.json_value()},
                                                            {"notation", w.notation},
                                                            {"solves", solves(w.first)},
                                                            {"targetSymbolId", w.letter}}};
        } else if constexpr (std::is_same_v<W, lines::shown::Near>) {
          return {"exactSolutionSetComparison", json::Value{{"near", true},
                                                            {"notation", w.near},
                                                            {"solves", solves(w.first)},
                                                            {"targetSymbolId", w.letter}}};
        } else {
          json::Value out{{"notation", w.value}, {"solves", solves(w.first)}, {"targetSymbolId", w.letter}};
          // "outside" appears only when the witness comes with an interval.
          if (w.interval) out["outside"] = *w.interval;
          return {"exactSolutionSetComparison", std::move(out)};
        }
      },
      static_cast<const lines::Shown::Base&>(witness));
}

// Tells a stopped run from the other failures, which only leave the question undecided.
bool canceled(const model::AppError& error) { return error.code == "canceled"; }

}  // namespace

// ---- the entry ----

app::Result<bool> by_forms(const Item& item, const Context& context, const json::Value& arguments,
                           json::Value& result, const notation::Notation& row, scalar::Budget& work,
                           const std::shared_ptr<const core::MonotonicClock>& clock) {
  // A relation that is missing or not a string counts as "equivalent"; an unknown name falls
  // through to false at the end.
  const std::string* relation_text = text_of(member(arguments, "relation"));
  const std::string relation = relation_text != nullptr ? *relation_text : "equivalent";
  const std::string* conclusion = text_of(member(arguments, "conclusion"));
  if (conclusion == nullptr) return false;
  // A request that names a rule is not decided here, and the result is left untouched.
  if (!member(arguments, "rule").is_null()) return false;
  // The helpers take the call as const and still write the answer, because they reach the caller's
  // result through it.
  const forms::Call call{item, context, arguments, result, row, work, clock};
  if (relation == "equivalent") return forms::equivalent(call, *conclusion);
  if (relation == "on") return forms::on(call, *conclusion);
  if (relation == "through") return forms::through(call, *conclusion);
  if (relation == "implies") return forms::implies(call, *conclusion);
  if (relation == "graph") return forms::graph(call, *conclusion);
  return false;
}

app::Result<bool> by_forms(const Item& item, const Context& context, const json::Value& arguments,
                           json::Value& result, const notation::Notation& row, scalar::Budget& work) {
  return by_forms(item, context, arguments, result, row, work, core::steady_clock());
}

json::Value sides_json(const lines::Sides& sides) { return sides.json_value(); }

// True when the result already holds a reason more specific than "relation_unavailable", such as
// "scope_required"; a diagnostic without a readable code counts as one too. equivalent uses it to
// avoid replacing such a reason with a vaguer one.
bool reason_stands(const json::Value& result) {
  const json::Value& diagnostic = member(result, "diagnostic");
  if (diagnostic.is_null()) return false;
  const std::string* code = text_of(member(diagnostic, "code"));
  return code == nullptr || *code != "relation_unavailable";
}

// Given a = 2, the relation a·x = 6 becomes 2·x = 6 with its operator kept. Forms other than an
// expression or a single relation come back unchanged.
scalar::ScalarItem with_givens(const scalar::ScalarItem& item, const lines::Values& givens) {
  if (givens.empty()) return item;
  if (const auto* expression = std::get_if<scalar::ScalarItem::Expression>(&item))
    return scalar::ScalarItem::Expression{algebra::substitute(expression->value, givens)};
  if (const auto* relation = std::get_if<scalar::ScalarItem::Relation>(&item))
    return scalar::ScalarItem::Relation{relation->operator_, algebra::substitute(relation->left, givens),
                                        algebra::substitute(relation->right, givens)};
  return item;
}

// ---- the shared steps ----

namespace forms {

// The engine gets default limits of its own and shares only the run's cancel flag, so its work is
// not charged to call.work. The probe keeps its own handle on the flag. A relaxed load is enough
// because no other data is read on the strength of the flag.
algebra::Budget budget(const Call& call) {
  algebra::Budget made = algebra::Budget::default_(call.clock);
  if (scalar::Budget::Flag run = call.work.cancel())
    made.probe = [run = std::move(run)] { return run->load(std::memory_order_relaxed); };
  return made;
}

// On failure the reading error is already in the result's diagnostic, so a caller only has to
// return false.
std::optional<scalar::Interpretation> conclusion(const Call& call, std::string_view text, algebra::Budget* budget) {
  app::Result<scalar::Interpretation> read = engine(scalar::interpret(text, call.item.scope_id, budget));
  if (!read) {
    call.result["diagnostic"] = detail::error_value(read.error());
    return std::nullopt;
  }
  return std::move(*read);
}

// Returns false, so that a check can record its reason and end in one return statement.
bool undecided(const Call& call, std::string_view code, std::string_view message) {
  unavailable(call.result, code, message);
  return false;
}

// Removes a diagnostic left by an earlier attempt, since a verdict must not stand beside a reason
// for having none.
bool establish(const Call& call, std::string_view claim, std::string_view method) {
  call.result.erase("diagnostic");
  established(call.result, claim, method, nullptr);
  return true;
}

// Returns true like establish: true says that the question is settled, not that the step is right.
bool refute(const Call& call, std::string_view claim, std::string_view method, json::Value witness) {
  call.result.erase("diagnostic");
  call.result["outcome"] = "refuted";
  call.result["claim"] = claim;
  call.result["method"] = method;
  call.result["witness"] = std::move(witness);
  return true;
}

json::Value counterexample(const std::vector<std::pair<std::string, Rational>>& values, const lines::Sides& premise,
                           const lines::Sides& conclusion, std::string_view flag) {
  // The order of `values` matters: the first entry also fills "targetSymbolId" and "value". With x
  // = 3 alone these are x and 3, and the list has one entry; with no values, as for two equations
  // of numbers, both are null and the list is empty.
  json::Value list = json::Value::array();
  for (const auto& [id, value] : values) list.push_back(json::Value{{"symbolId", id}, {"value", value.json_value()}});
  const auto residual = [](const lines::Sides& sides) {
    // A side pair without a value gives a null residual, not zero, which would read as a line that
    // holds.
    return sides.value ? sides.value->json_value() : json::Value(nullptr);
  };
  json::Value witness{{"conclusionResidual", residual(conclusion)},
                      {"conclusionSides", sides_json(conclusion)},
                      {"premiseResidual", residual(premise)},
                      {"premiseSides", sides_json(premise)},
                      {"targetSymbolId", values.empty() ? json::Value(nullptr) : json::Value(values.front().first)},
                      {"value", values.empty() ? json::Value(nullptr) : values.front().second.json_value()},
                      {"values", std::move(list)}};
  // The flag is the name of an extra key set to true; an empty name adds nothing.
  if (!flag.empty()) witness[std::string(flag)] = true;
  return witness;
}

app::Result<json::Value> counterexample_at(const lines::Values& values, const scalar::ScalarItem& premise,
                                           const scalar::ScalarItem& conclusion, std::string_view flag,
                                           algebra::Budget& budget) {
  // If either line cannot be weighed at these values the error is returned, so no half-filled
  // witness is built.
  const lines::Sides premise_sides = LUMARO_TRY(engine(lines::sides_at(premise, values, budget)));
  const lines::Sides conclusion_sides = LUMARO_TRY(engine(lines::sides_at(conclusion, values, budget)));
  return counterexample({values.begin(), values.end()}, premise_sides, conclusion_sides, flag);
}

// Joins the letters of all the item's expressions; an empty set marks a line of numbers.
std::set<std::string> letters(const scalar::ScalarItem& item) {
  std::set<std::string> ids;
  for (const scalar::Expr& expression : item.expressions()) expression.symbols(ids);
  return ids;
}

std::optional<Numbers> numbers_compared(const scalar::ScalarItem& first, const scalar::ScalarItem& second,
                                        algebra::Budget& budget) {
  // Applies only to two equations without letters, and below only if all four sides get a value;
  // otherwise none, which means "not comparable this way" and not "different".
  if (!detail::is_equation(first) || !detail::is_equation(second) || !letters(first).empty() ||
      !letters(second).empty())
    return std::nullopt;
  core::Result<lines::Sides> a = lines::sides_at(first, {}, budget);
  if (!a || !a->left || !a->right) return std::nullopt;
  core::Result<lines::Sides> b = lines::sides_at(second, {}, budget);
  if (!b || !b->left || !b->right) return std::nullopt;
  const bool holds = *a->left == *a->right;
  // If at least one equation is true, they are the same only when both are: 1 + 1 = 2 and 3 = 3
  // agree, 2 = 3 and 4 = 4 do not. Two false ones must match side by side, so 2 = 3 and 2 = 4
  // differ, and 2 = 3 and 3 = 2 differ as well but set `swapped`.
  const bool same = holds || *b->left == *b->right ? holds && *b->left == *b->right
                                                   : *a->left == *b->left && *a->right == *b->right;
  const bool swapped = *a->left == *b->right && *a->right == *b->left;
  // The sides are moved out here, so both flags have to be worked out before this point.
  return Numbers{std::move(*a), std::move(*b), same, swapped};
}

// A line that takes the square root of a negative number has no real value:
// at a real solution of the premise (one of its rational solutions in the
// target letter) it cannot hold. The witness is that solution, where the
// premise holds and the line has no value, "because" "negative_root"; none
// when no such solution shows.
std::optional<json::Value> without_real_value(const Call& call, const scalar::ScalarItem& premise,
                                              const scalar::ScalarItem& concluded, algebra::Budget& budget) {
  // Compared word for word with the engine's message, because the code "root_unavailable" alone is
  // not taken as proof of a negative root. If the two wordings drift apart, no witness is found
  // any more and the step stays undecided.
  constexpr std::string_view kNegativeRoot = "The square root of a negative number is not a real number.";
  const std::optional<std::string>& target = call.context.target_symbol_id;
  if (!target || !detail::is_equation(premise)) return std::nullopt;
  const core::Result<lines::Set> set = lines::Set::of(premise, budget);
  // Goes on only for a premise with exactly one part, whose solutions are then solutions of the
  // whole premise.
  if (!set || set->parts.size() != 1) return std::nullopt;
  const core::Result<lines::Solutions> solved = lines::solutions(set->parts[0].form, *target, call.context.domain, budget);
  const auto* roots = solved ? std::get_if<lines::Solutions::Roots>(&*solved) : nullptr;
  if (roots == nullptr) return std::nullopt;
  for (const algebra::exact::Exact& root : roots->values) {
    const auto* value = std::get_if<Rational>(&root.value);
    // An irrational root is passed over, since the lines are weighed at rational values.
    if (value == nullptr) continue;
    const lines::Values at{{*target, *value}};
    const core::Result<lines::Sides> weighed = lines::sides_at(concluded, at, budget);
    // For the premise x + 4 = 0 and the line √x = 2 the root is -4, and √(-4) fails with this very
    // error. A line that gets a value, or fails for another reason, proves nothing, so the next
    // root is tried.
    if (weighed || weighed.error().code != "root_unavailable" || weighed.error().message != kNegativeRoot) continue;
    const core::Result<lines::Sides> stated = lines::sides_at(premise, at, budget);
    if (!stated || !stated->defined) continue;
    // The conclusion's sides stay default-built because the line has no value at this root.
    json::Value witness = counterexample({{*target, *value}}, *stated, lines::Sides{});
    witness["solves"] = "premise";
    witness["because"] = "negative_root";
    return witness;
  }
  return std::nullopt;
}

// ---- "equivalent" ----

app::Result<bool> equivalent(const Call& call, std::string_view text) {
  std::optional<scalar::Interpretation> read = conclusion(call, text);
  if (!read) return false;
  const std::vector<std::string> family = lines::family_letters(read->item);
  for (const scalar::Symbol& symbol : read->symbols) {
    if (admitted(call.context, family, symbol)) continue;
    // An earlier, more specific reason is kept; otherwise the unknown symbol is reported. Either
    // way the lines are not compared.
    if (reason_stands(call.result)) return false;
    return undecided(call, "scope_required", "A new symbol needs an explicit context before this step can be checked.");
  }
  // The givens go into both lines, so that a letter and its number compare as equal: with a = 2,
  // a·x = 6 and x = 3 are compared as 2·x = 6 and x = 3.
  const lines::Values givens = LUMARO_TRY(givens_of(call.context));
  const scalar::ScalarItem premise = with_givens(LUMARO_TRY(call.item.scalar()), givens);
  const scalar::ScalarItem concluded = with_givens(read->item, givens);
  // One budget serves all the steps below, including the search for a negative root, so what the
  // first comparison spends is gone for the later ones.
  algebra::Budget made = budget(call);
  const std::optional<std::string>& target = call.context.target_symbol_id;

  // Two equations of numbers (say with a root the rational forms leave
  // alone): as sets of values every false one is empty, so they are weighed
  // side by side instead.
  if (std::optional<Numbers> numbers = numbers_compared(premise, concluded, made); numbers && !numbers->same)
    return refute(call, "The proposed equivalence", "counterexample", counterexample({}, numbers->first, numbers->second));

  // Stays empty when no interval is given, or when its text is not recognized; the general
  // comparison then takes over.
  std::optional<lines::Compared> compared;
  if (const std::string* interval = text_of(member(call.arguments, "interval")))
    if (std::optional<lines::periodic::Within> within = lines::periodic::within_of(*interval))
      compared = lines::compare_in_interval(premise, concluded, *within, call.row, made);
  if (!compared) {
    // Only a boolean true selects the comparison as an answer; a missing value or one of another
    // type gets the ordinary comparison of lines.
    const json::Value& answer = member(call.arguments, "answer");
    core::Result<lines::Compared> made_answer =
        answer.is_boolean() && answer.get<bool>()
            ? lines::compare_answer_in(premise, concluded, target, call.context.domain, call.row, made)
            : lines::compare_lines_in(premise, concluded, target, call.context.domain, call.row, made);
    if (!made_answer) {
      // Not a verdict; but a cancelled run ends here rather than answering.
      app::Result<bool> failed = engine(core::Result<bool>(std::unexpected(std::move(made_answer.error()))));
      if (canceled(failed.error())) return failed;
      return false;
    }
    compared = std::move(*made_answer);
  }

  // Only an expression is compared as an expression: an equation, an
  // inequality or conditions joined together are sets of values.
  if (std::holds_alternative<lines::Compared::Same>(*compared))
    return establish(call,
                     std::holds_alternative<scalar::ScalarItem::Expression>(premise)
                         ? "Identical expressions in this context"
                         : "Equivalent solution sets in this context",
                     "rationalFormComparison");
  // The engine could not decide. A negative root may still refute the step by a witness. Failing
  // that, "check_unavailable" gives way to a more specific reason already recorded, and other
  // codes are written as the new diagnostic.
  if (const auto* open = std::get_if<lines::Compared::Unavailable>(&*compared)) {
    if (open->code == "root_unavailable")
      if (std::optional<json::Value> witness = without_real_value(call, premise, concluded, made))
        return refute(call, "The proposed equivalence", "counterexample", std::move(*witness));
    if (open->code == "check_unavailable" && reason_stands(call.result)) return false;
    return undecided(call, open->code, "The current checker has not established this relationship.");
  }
  // Same and Unavailable have returned by now, so Differs is expected here; std::get would throw
  // for a further alternative that had no branch above.
  auto [method, witness] = shown(*std::get<lines::Compared::Differs>(*compared).witness);
  return refute(call, "The proposed equivalence", method, std::move(witness));
}

}  // namespace forms

}  // namespace lumaro::foundation::operations
