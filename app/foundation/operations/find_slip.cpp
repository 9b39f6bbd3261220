/*
 * Works out which slip turns an item's line into the line given as "conclusion", and writes a
 * record of it, or null, into the result. Control enters at find_slip, which lets curve_slip take
 * a drawn curve first, then calculates the learner's line and tests candidate slips against it.
 * When that calculation fails it hands over to find_slip_by_forms, which compares solutions
 * instead. Both searches stop at the first candidate that matches, so the order of the candidates
 * decides the answer. A failed calculation counts as no match, which is why cancellation is
 * checked separately before a search answers.
 */
#include "app/foundation/operations/find_slip.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/forms.hpp"
#include "app/foundation/operations/graphs.hpp"
#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/drawing/curve_text.hpp"
#include "core/drawing/equations.hpp"
#include "core/interpret/interpret.hpp"
#include "core/slips/build.hpp"
#include "core/slips/candidates.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/kinds.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/slips/written_line.hpp"

namespace lumaro::foundation::operations {

namespace {

using scalar::ScalarItem;
using slips::Candidate;
using slips::Slip;
namespace lines = algebra::lines;

constexpr std::string_view kRecordTheLine = "Record the line to explain.";

// A missing conclusion, one that is not a string and arguments that are no object all give the
// same error. An empty string passes and is left to the reading that follows.
app::Result<std::string> conclusion_of(const json::Value& arguments) {
  if (arguments.is_object()) {
    auto it = arguments.find("conclusion");
    if (it != arguments.end() && it->is_string()) return it->get<std::string>();
  }
  return std::unexpected(model::AppError("invalid_request", std::string(kRecordTheLine)));
}

// Only a single relation with "eq" counts; an expression, an inequality or a joined line such as x
// = 1 ∧ y = 2 gives false.
bool is_equation(const ScalarItem& item) {
  const auto* r = std::get_if<ScalarItem::Relation>(&item);
  return r != nullptr && r->operator_ == "eq";
}

// The kinds plane_first moves to the front. Adding one here can change which slip is reported when
// several candidates match, since the searches take the first.
bool plane_kind(Slip s) {
  return s == Slip::coordinates_swapped || s == Slip::coordinate_sign || s == Slip::intercept_on_x ||
         s == Slip::slope_upside_down || s == Slip::slope_sign;
}

bool formula_kind(Slip s) { return s == Slip::formula_minus_b || s == Slip::discriminant_sign; }

void plane_first(std::vector<Candidate>& candidates) {
  // Stable, so the finder's order survives inside both groups: a, slope_sign, b, coordinate_sign
  // becomes slope_sign, coordinate_sign, a, b.
  std::stable_partition(candidates.begin(), candidates.end(),
                        [](const Candidate& c) { return plane_kind(c.slip); });
}

// Formula mode: the conclusion is written as the quadratic formula (or the
// request says so) and the previous line is of the second degree.
bool formula_mode(const json::Value& arguments, std::string_view conclusion, const ScalarItem& previous,
                  std::string_view letter) {
  // A "formula" that is missing or not a boolean counts as not asked and is no error.
  bool asked = false;
  if (arguments.is_object()) {
    auto it = arguments.find("formula");
    asked = it != arguments.end() && it->is_boolean() && it->get<bool>();
  }
  // Asking is not enough: even with "formula" true the previous line must be of the second degree,
  // or the ordinary slips are tried.
  if (!asked && !slips::written_with_formula(conclusion)) return false;
  return slips::of_the_second_degree(previous, letter);
}

// Works both ways: formula mode admits the formula slips alone, and outside it they are the ones
// left out.
bool passes_formula_filter(const Candidate& c, bool formula) { return formula_kind(c.slip) == formula; }

// A null `right` says that the slip is named but no corrected line is offered with it.
json::Value slip_record(std::string_view kind, json::Value right, json::Value values) {
  json::Value record = json::Value::object();
  record["kind"] = std::string(kind);
  record["right"] = std::move(right);
  record["values"] = std::move(values);
  return record;
}

// Also used when nothing was found: the outcome is still "established", and the null record
// carries the negative answer.
void answer(json::Value& result, json::Value record) {
  result["claim"] = std::string(kSlipClaim);
  result["method"] = std::string(kSlipMethod);
  result["outcome"] = "established";
  result["result"] = std::move(record);
}

void drop_diagnostic(json::Value& result) {
  if (result.is_object()) result.erase("diagnostic");
}

// The letter whose slips are sought: the context's target, unless the line
// no longer holds it and holds one letter of its own, as a consequence of a
// system written in its other letter does (its context is the system's).
std::string target_letter(const Context& context, const ScalarItem& line) {
  std::string target = context.target_symbol_id.value_or(std::string());
  std::set<std::string> held;
  // merge drops repeats, so a letter standing on both sides is counted once.
  for (const auto& expression : line.expressions()) held.merge(slips::symbols(expression.get()));
  if (held.size() == 1 && !held.contains(target)) return *held.begin();
  return target;
}

using Cancelled = std::function<bool()>;

// One counter for each calculation, so the work spent on one candidate does not count against the
// next.
scalar::Budget fresh_counter(const Calculations& with) { return with.counter ? with.counter() : scalar::Budget(); }

algebra::Budget engine_budget(const Cancelled& cancelled) {
  algebra::Budget budget = algebra::Budget::default_();
  // An empty function is not installed, because calling an empty std::function throws.
  if (cancelled) budget.probe = cancelled;
  return budget;
}

// "canceled" once the run was cancelled: a search cut short found nothing.
app::Status still_running(const Cancelled& cancelled) {
  if (!cancelled || !cancelled()) return {};
  // Charging zero adds no work but makes the budget ask its probe, so the error handed back is the
  // engine's own cancellation error.
  algebra::Budget budget = engine_budget(cancelled);
  core::Result<void> checked = budget.charge(0);
  if (checked) return {};
  return std::unexpected(model::math_error(std::move(checked.error())));
}

// ---- calculated lines -----------------------------------------------------

// The polynomial coefficients of each side of a relation, with its operator.
struct Key {
  std::string op;
  Coefficients left;
  Coefficients right;
  friend bool operator==(const Key&, const Key&) = default;
};

// Calculates the two sides as separate expressions, so the key follows how the line is written,
// not what it solves: 2x + 1 = 5 and 2x = 4 have different keys though both give x = 2. There is
// no key for a line that is not a single relation, or when a side cannot be calculated.
std::optional<Key> key_of(const Item& item, const Context& context, const ScalarItem& line, const Calculations& with) {
  const auto* r = std::get_if<ScalarItem::Relation>(&line);
  if (r == nullptr) return std::nullopt;
  std::optional<scalar::ScalarResult> left = line_result(item, context, ScalarItem::Expression{r->left}, with);
  if (!left) return std::nullopt;
  std::optional<scalar::ScalarResult> right = line_result(item, context, ScalarItem::Expression{r->right}, with);
  if (!right) return std::nullopt;
  return Key{r->operator_, left->result.coefficients, right->result.coefficients};
}

// Whether `line` is a correct step from the previous line, other than writing
// it again.
app::Result<bool> right_step(const Item& item, const Context& context, const ScalarItem& previous,
                             const scalar::ScalarResult& item_result, const ScalarItem& line,
                             const Calculations& with) {
  if (slips::alike(line, previous)) return false;
  std::optional<scalar::ScalarResult> calculated = line_result(item, context, line, with);
  // A line that cannot be calculated is merely unconfirmed, whereas an error of same_meaning is
  // passed on to the caller.
  if (!calculated) return false;
  scalar::Budget counter = fresh_counter(with);
  return with.same_meaning(item_result, *calculated, is_equation(previous), is_equation(line), counter);
}

// Whether the learner's line of numbers shows the slip that wrote `wrong`: it
// states the values the slip gives, each side its own or the other's (the
// value a slip gives a sum may stand as the sum's result, 1/2 + 1/3 = 2/5,
// as well as in its place). Two false lines do not show one slip merely by
// both being false. None when either is no equation of numbers.
std::optional<bool> shows_slip(const scalar::ScalarResult& wrong, const scalar::ScalarResult& learner) {
  const std::optional<std::pair<Rational, Rational>> slipped = sides_of_numbers(wrong);
  const std::optional<std::pair<Rational, Rational>> written = sides_of_numbers(learner);
  if (!slipped || !written) return std::nullopt;
  // A slip line with the values 2/5 and 5/6 is matched by a learner's line with 2/5 and 5/6 or
  // with 5/6 and 2/5, but not by one with 1/2 and 5/6.
  return *slipped == *written || (slipped->first == written->second && slipped->second == written->first);
}

// ---- solution sets ----------------------------------------------------------

std::optional<lines::Values> one_point(const ScalarItem& line, const Cancelled& cancelled) {
  algebra::Budget budget = engine_budget(cancelled);
  core::Result<lines::System> solved = lines::system_solution(line, budget);
  // No solution, many solutions and a failed solving all become none, so a caller must not read
  // none as "has no solution".
  if (!solved) return std::nullopt;
  if (const auto* one = std::get_if<lines::System::One>(&*solved)) return one->values;
  return std::nullopt;
}

// A plain no and a failure to weigh the line both give false, so false alone does not prove that
// the values miss the line.
bool holds(const ScalarItem& line, const lines::Values& values, const Cancelled& cancelled) {
  algebra::Budget budget = engine_budget(cancelled);
  core::Result<bool> answer = lines::holds_at(line, values, budget);
  return answer && *answer;
}

// Whether two lines have the same solutions: the same one point, the same plane
// line, or the same solution set; every failure counts as no. Two lines of
// numbers are the same statement instead, and with `either_way` also with
// their values on the other sides (see `shows_slip`).
bool same_by_forms(const ScalarItem& a, const ScalarItem& b, const Context& context,
                   const notation::Notation& notation, const Cancelled& cancelled, bool either_way = false) {
  {
    algebra::Budget budget = engine_budget(cancelled);
    if (std::optional<forms::Numbers> numbers = forms::numbers_compared(a, b, budget))
      return numbers->same || (either_way && numbers->swapped);
  }
  // Points settle the matter only when both lines have one; if just one of them has, the
  // comparisons below decide.
  std::optional<lines::Values> pa = one_point(a, cancelled);
  std::optional<lines::Values> pb = one_point(b, cancelled);
  if (pa && pb) return *pa == *pb;
  const auto* ra = std::get_if<ScalarItem::Relation>(&a);
  const auto* rb = std::get_if<ScalarItem::Relation>(&b);
  if (ra != nullptr && rb != nullptr && ra->operator_ == "eq" && rb->operator_ == "eq" && plane_letters(a, b)) {
    // Joined with "and", two equations of one plane line still leave infinitely many points: y =
    // 2x + 1 with 2y = 4x + 2 gives Many, while x + y = 3 with x - y = 1 leaves only (2;1).
    // Anything but Many goes on to the general comparison.
    std::vector<scalar::Related> pair{scalar::Related{"eq", ra->left, ra->right},
                                      scalar::Related{"eq", rb->left, rb->right}};
    algebra::Budget budget = engine_budget(cancelled);
    core::Result<lines::System> solved = lines::system_solution(ScalarItem::Joined{"and", std::move(pair)}, budget);
    if (solved && std::holds_alternative<lines::System::Many>(*solved)) return true;
  }
  algebra::Budget budget = engine_budget(cancelled);
  core::Result<lines::Compared> compared =
      lines::compare_lines_in(a, b, context.target_symbol_id, context.domain, notation, budget);
  return compared && std::holds_alternative<lines::Compared::Same>(*compared);
}

bool right_by_forms(const ScalarItem& line, const ScalarItem& exercise, const std::optional<lines::Values>& point,
                    const Context& context, const notation::Notation& notation, const Cancelled& cancelled) {
  if (point) return holds(line, *point, cancelled);
  if (slips::alike(line, exercise)) return false;
  return same_by_forms(exercise, line, context, notation, cancelled);
}

// ---- points on a graph ------------------------------------------------------

std::string point_text(const Rational& a, const Rational& b) {
  return "(" + drawing::plain(a) + ";" + drawing::plain(b) + ")";
}

// A written point x = a ∧ y = b off the exercise's graph whose coordinates
// swapped, or with one sign changed, lie on it.
std::optional<json::Value> point_on_graph(const ScalarItem& learner, const ScalarItem& exercise,
                                          const Cancelled& cancelled) {
  const auto* joined = std::get_if<ScalarItem::Joined>(&learner);
  if (joined == nullptr || joined->joiner != "and" || joined->relations.size() != 2) return std::nullopt;
  std::string ids[2];
  Rational values[2];
  // Both relations must have a bare symbol on the left and a number on the right; x = y or 3 = x
  // ends the search with none.
  for (std::size_t i = 0; i < 2; ++i) {
    const scalar::Related& r = joined->relations[i];
    const auto* s = std::get_if<scalar::Expr::Symbol>(&r.left);
    if (r.operator_ != "eq" || s == nullptr) return std::nullopt;
    std::optional<Rational> v = slips::number(r.right);
    if (!v) return std::nullopt;
    ids[i] = s->id;
    values[i] = *v;
  }
  // x = 1 ∧ x = 2 names one letter twice and is no point.
  if (ids[0] == ids[1]) return std::nullopt;
  auto on_graph = [&](const Rational& p, const Rational& q) {
    return holds(exercise, lines::Values{{ids[0], p}, {ids[1], q}}, cancelled);
  };
  const Rational& a = values[0];
  const Rational& b = values[1];
  if (on_graph(a, b)) return std::nullopt;
  struct Trial {
    std::string_view kind;
    Rational first;
    Rational second;
    const char* coordinate;
  };
  // The first trial on the graph is reported. For y = 2x + 1 the point x = 3 ∧ y = 1 misses (1
  // against 7) but its swap (1;3) fits. The point x = -1 ∧ y = 3 misses swapped too (-1 against 7)
  // and fits with its first sign changed, as (1;3).
  const Trial trials[] = {{"coordinates-swapped", b, a, nullptr},
                          {"coordinate-sign", a.neg(), b, "x"},
                          {"coordinate-sign", a, b.neg(), "y"}};
  for (const Trial& t : trials) {
    // Swapping equal numbers or changing the sign of 0 gives the marked point back, which has
    // already failed.
    if (t.first == a && t.second == b) continue;
    if (!on_graph(t.first, t.second)) continue;
    json::Value values_json = json::Value::object();
    values_json["asked"] = point_text(t.first, t.second);
    if (t.coordinate != nullptr) values_json["coordinate"] = t.coordinate;
    values_json["marked"] = point_text(a, b);
    return slip_record(t.kind, point_text(t.first, t.second), std::move(values_json));
  }
  return std::nullopt;
}

}  // namespace

std::optional<scalar::ScalarResult> line_result(const Item& item, const Context& context, const ScalarItem& line,
                                                const Calculations& with) {
  // Only the meaning is replaced, and only in the copy: the line is calculated with the rest of
  // the item as it stands, and the caller's item is untouched.
  Item copy = item;
  json::Value family = json::Value::object();
  family["id"] = "scalar-v1";
  family["version"] = 1;
  json::Value meaning = json::Value::object();
  meaning["family"] = std::move(family);
  meaning["payload"] = line.json_value();
  copy.meaning = std::move(meaning);
  scalar::Budget counter = fresh_counter(with);
  app::Result<scalar::ScalarResult> calculated = with.calculate(copy, context, counter);
  // none carries no reason, not even a cancellation, so the searches ask still_running before they
  // answer.
  if (!calculated) return std::nullopt;
  return std::move(*calculated);
}

app::Result<bool> curve_slip(const Item& item, std::string_view conclusion, json::Value& result) {
  std::optional<std::vector<drawing::GridPoint>> points = drawing::curve_of(conclusion);
  // Tested before the item is read, so an item that cannot be read is an error here only when a
  // curve was drawn.
  if (!points) return false;
  ScalarItem exercise = LUMARO_TRY(item.scalar());
  // Stays null when the item has no quadratic or no slip fits; a drawn curve is answered all the
  // same and the function returns true.
  json::Value record = nullptr;
  if (std::optional<drawing::Quadratic> asked = drawing::quadratic_of_item(exercise)) {
    if (std::optional<std::pair<Slip, slips::Named>> found = slips::curve_slip(*asked, *points)) {
      json::Value values = json::Value::object();
      for (const auto& [name, text] : found->second) values[std::string(name)] = text;
      record = slip_record(slips::id(found->first), nullptr, std::move(values));
    }
  }
  answer(result, std::move(record));
  drop_diagnostic(result);
  return true;
}

app::Status find_slip(const Item& item, const Context& context, const scalar::ScalarResult& item_result,
                      const json::Value& arguments, json::Value& result, const notation::Notation& notation,
                      const Calculations& with) {
  const std::string conclusion = LUMARO_TRY(conclusion_of(arguments));
  const bool curve = LUMARO_TRY(curve_slip(item, conclusion, result));
  if (curve) return {};
  const ScalarItem previous = LUMARO_TRY(item.scalar());
  core::Result<scalar::Interpretation> read = scalar::interpret(conclusion, item.scope_id);
  // An unreadable conclusion ends with a success status: the error goes under "diagnostic", and
  // neither claim nor outcome is written here.
  if (!read) {
    result["diagnostic"] = json::to_value(model::math_error(std::move(read.error())));
    return {};
  }
  const ScalarItem learner = std::move(read->item);
  result["claim"] = std::string(kSlipClaim);
  result["method"] = std::string(kSlipMethod);

  std::optional<scalar::ScalarResult> learner_result = line_result(item, context, learner, with);
  // The forms search reads the conclusion again from the arguments; of `with` it needs just the
  // cancel function.
  if (!learner_result) return find_slip_by_forms(item, context, arguments, result, notation, with.cancelled);

  const std::string letter = target_letter(context, previous);
  const bool formula = formula_mode(arguments, conclusion, previous, letter);
  const std::optional<Key> learner_key = key_of(item, context, learner, with);

  std::vector<Candidate> candidates = slips::candidates_in(previous, letter, notation);
  plane_first(candidates);
  if (learner_key) {
    // Filled completely before any candidate is moved, because key_of reads the lines that the
    // next loop moves away. A candidate without a key differs from the learner's key, which is
    // present here.
    std::vector<bool> same(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i)
      same[i] = key_of(item, context, candidates[i].wrong, with) == learner_key;
    std::vector<Candidate> ordered;
    ordered.reserve(candidates.size());
    // Two passes keep the earlier order inside both groups: with same = {false, true, false}
    // candidates 0, 1, 2 come out as 1, 0, 2. Plane slips therefore still lead within each group.
    for (const bool pass : {true, false})
      for (std::size_t i = 0; i < candidates.size(); ++i)
        if (same[i] == pass) ordered.push_back(std::move(candidates[i]));
    candidates = std::move(ordered);
  }

  // Points into `candidates`, so the vector must not be changed or reordered from here on.
  const Candidate* confirmed = nullptr;
  for (const Candidate& c : candidates) {
    LUMARO_CHECK(still_running(with.cancelled));
    // Kind and written form are tested first, which spares the calculation for candidates that
    // cannot match.
    if (!passes_formula_filter(c, formula) || !slips::written_as(c, learner)) continue;
    std::optional<scalar::ScalarResult> wrong = line_result(item, context, c.wrong, with);
    if (!wrong) continue;
    scalar::Budget counter = fresh_counter(with);
    // A definite no from shows_slip is final: 2 = 3 and 2 = 4 are both false, yet one does not
    // explain the other. Only when it gives none does same_meaning decide.
    const std::optional<bool> shown =
        is_equation(c.wrong) && is_equation(learner) ? shows_slip(*wrong, *learner_result) : std::nullopt;
    bool same = shown ? *shown
                      : LUMARO_TRY(with.same_meaning(*wrong, *learner_result, is_equation(c.wrong),
                                                     is_equation(learner), counter));
    // Every equation without a solution has the same empty set: the slip
    // explains the learner's line only when it writes that very equation, up
    // to a factor.
    if (same && is_equation(learner) && learner_result->result.root_set == "empty")
      same = LUMARO_TRY(equivalent(*wrong, *learner_result, counter));
    if (same) {
      confirmed = &c;
      break;
    }
  }
  // The loop may have run out because its last calculation was cancelled; without this check that
  // would be reported as no slip.
  LUMARO_CHECK(still_running(with.cancelled));
  if (confirmed == nullptr) {
    answer(result, nullptr);
    return {};
  }

  json::Value right = nullptr;
  // The learner's own line with the slip undone is preferred; the candidate's right line is the
  // fallback when that one is missing or not confirmed. If both fail, `right` stays null and the
  // slip is still reported.
  std::optional<ScalarItem> corrected = slips::put_right(learner, *confirmed);
  bool found_right = false;
  if (corrected) {
    const bool ok = LUMARO_TRY(right_step(item, context, previous, item_result, *corrected, with));
    if (ok) {
      right = slips::written_item(*corrected);
      found_right = true;
    }
  }
  if (!found_right) {
    const bool ok = LUMARO_TRY(right_step(item, context, previous, item_result, confirmed->right, with));
    if (ok) right = confirmed->text;
  }
  answer(result, slip_record(slips::id(confirmed->slip), std::move(right), confirmed->values_json()));
  return {};
}

app::Status find_slip_by_forms(const Item& item, const Context& context, const json::Value& arguments,
                               json::Value& result, const notation::Notation& notation, const Cancelled& cancelled) {
  const std::string conclusion = LUMARO_TRY(conclusion_of(arguments));
  const bool curve = LUMARO_TRY(curve_slip(item, conclusion, result));
  if (curve) return {};
  const ScalarItem exercise = LUMARO_TRY(item.scalar());
  core::Result<scalar::Interpretation> read = scalar::interpret(conclusion, item.scope_id);
  // The reading error is not recorded here; the result goes back as it came, with any diagnostic
  // it already holds.
  if (!read) return {};
  const ScalarItem learner = std::move(read->item);
  const std::string letter = target_letter(context, exercise);

  // A point counts only against an exercise that is a single relation; for other exercises it is
  // ignored and the candidates are tried.
  if (std::optional<json::Value> point = point_on_graph(learner, exercise, cancelled);
      point && std::holds_alternative<ScalarItem::Relation>(exercise)) {
    answer(result, std::move(*point));
    drop_diagnostic(result);
    return {};
  }

  const bool formula = formula_mode(arguments, conclusion, exercise, letter);
  // Solved once before the loop; when present, both checks of a right line below use this point
  // instead of comparing solution sets.
  const std::optional<lines::Values> system_point = one_point(exercise, cancelled);
  std::vector<Candidate> candidates = slips::candidates_in(exercise, letter, notation);
  plane_first(candidates);

  json::Value record = nullptr;
  for (const Candidate& c : candidates) {
    LUMARO_CHECK(still_running(cancelled));
    if (!passes_formula_filter(c, formula) || !slips::written_as(c, learner)) continue;
    // Swapped sides are allowed for this comparison alone, since the slip's value may stand on
    // either side of the learner's line. The checks of the right line keep the sides in place.
    if (!same_by_forms(c.wrong, learner, context, notation, cancelled, true)) continue;
    json::Value right = nullptr;
    std::optional<ScalarItem> corrected = slips::put_right(learner, c);
    if (corrected && right_by_forms(*corrected, exercise, system_point, context, notation, cancelled))
      right = slips::written_item(*corrected);
    else if (right_by_forms(c.right, exercise, system_point, context, notation, cancelled))
      right = c.text;
    record = slip_record(slips::id(c.slip), std::move(right), c.values_json());
    break;
  }
  // The comparisons turn failures into no, so a cancellation during the last one has to be caught
  // before null is answered.
  LUMARO_CHECK(still_running(cancelled));
  answer(result, std::move(record));
  drop_diagnostic(result);
  return {};
}

}  // namespace lumaro::foundation::operations
