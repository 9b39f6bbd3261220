// The entries through which the rest of the system compares lines of working,
// an answer with its line, and reads a small linear system.
//
// Nothing is compared here: each pair goes to the one comparison that fits the
// kinds of its lines, and the four refusals that only mean that no verdict can
// be given become the outcome Unavailable. A system of equations is never
// compared, and an equation is never compared with an inequation, but for an
// equation with values left out ("x = ±3 ∧ x ≠ 3"), whose solutions are
// values as an equation's are.
#include "core/lines/lines.hpp"
#include "core/lines/lines_bars.hpp"
#include "core/lines/lines_periodic.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/algebra/solve/solve.hpp"
#include "core/algebra/solve/system.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::lines {
namespace {

using polynomial::Form;
using polynomial::Poly;
using scalar::Expr;
using scalar::ScalarItem;

bool barred_line(const ScalarItem& item) {
  for (const Expr& e : item.expressions())
    if (bars::barred_expr(e)) return true;
  return false;
}

// A line whose solutions are finitely many values: one equation, or equations
// joined by "or".
bool values_line(const ScalarItem& item) {
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) return r->operator_ == "eq";
  const auto* j = std::get_if<ScalarItem::Joined>(&item);
  if (j == nullptr || j->joiner != "or") return false;
  for (const scalar::Related& r : j->relations)
    if (r.operator_ != "eq") return false;
  return true;
}

// Equations with values left out ("x = ±3 ∧ x ≠ 3"): relations joined by
// "and", each an equation or an inequation "≠", at least one of each. Its
// solutions are an equation's, less the values set apart, so it is compared
// with a line of values as two sets are.
bool values_left_out(const ScalarItem& item) {
  const auto* j = std::get_if<ScalarItem::Joined>(&item);
  if (j == nullptr || j->joiner != "and") return false;
  bool equation = false;
  bool apart = false;
  for (const scalar::Related& r : j->relations) {
    if (r.operator_ == "eq")
      equation = true;
    else if (r.operator_ == "ne")
      apart = true;
    else
      return false;
  }
  return equation && apart;
}

bool values_beside_left_out(const ScalarItem& first, const ScalarItem& second) {
  return (values_line(first) && values_left_out(second)) || (values_left_out(first) && values_line(second));
}

}  // namespace

int line_kind(const ScalarItem& item) {
  if (std::holds_alternative<ScalarItem::Expression>(item)) return 0;
  if (const auto* r = std::get_if<ScalarItem::Relation>(&item)) return r->operator_ == "eq" ? 1 : 2;
  if (const auto* j = std::get_if<ScalarItem::Joined>(&item)) {
    for (const scalar::Related& r : j->relations)
      if (r.operator_ != "eq") return 2;
    return 3;
  }
  return 3;
}

core::Result<Compared> open_where_refused(core::Result<Compared> answer) {
  if (answer) return answer;
  const std::string_view code = answer.error().code;
  if (code == "root_unavailable" || code == "computation_limit" || code == "missing_definition" ||
      code == "undefined_expression")
    return Compared::unavailable(code);
  return answer;
}

core::Result<Compared> compare_lines_in(const ScalarItem& first, const ScalarItem& second,
                                        const std::optional<std::string>& target, Domain domain,
                                        const notation::Notation& row, Budget& budget) {
  // Trigonometric lines first: a common trigonometric call read as one letter
  // starts the comparison again; periodic answers are compared as families.
  // Lines without a trigonometric call or an integer letter skip both at once.
  if (periodic::may_be_periodic(first) || periodic::may_be_periodic(second)) {
    if (auto rewritten = periodic::as_letters(first, second, budget))
      return compare_lines_in(rewritten->first, rewritten->second, std::nullopt, domain, row, budget);
    if (auto periodic = periodic::compare(first, second, budget)) return std::move(*periodic);
  }
  if (barred_line(first) || barred_line(second)) return open_where_refused(bars::compare(first, second, row, budget));

  const int a = line_kind(first);
  const int b = line_kind(second);
  if (a == 0 && b == 0) return open_where_refused(expressions(first, second, row, budget));
  if (a == 1 && b == 1) return open_where_refused(equations(first, second, target, domain, row, budget));
  if (a == 2 && b == 2) return open_where_refused(sets(first, second, budget));
  // Real solutions in one letter: an equation beside the same equation with
  // values left out is two sets of values.
  if (domain == Domain::Real && values_beside_left_out(first, second) && letters(first, second).size() == 1 &&
      same_letters(first, second))
    return open_where_refused(sets(first, second, budget));
  if ((a == 1 && b == 2) || (a == 2 && b == 1)) return Compared::unavailable("relation_unavailable");
  return Compared::unavailable("check_unavailable");
}

core::Result<Compared> compare_lines(const ScalarItem& first, const ScalarItem& second,
                                     const std::optional<std::string>& target, Domain domain, Budget& budget) {
  return compare_lines_in(first, second, target, domain, notation::Notation::portuguese(), budget);
}

core::Result<Compared> compare_answer_in(const ScalarItem& line, const ScalarItem& answer,
                                         const std::optional<std::string>& target, Domain domain,
                                         const notation::Notation& row, Budget& budget) {
  const auto* given = std::get_if<ScalarItem::Relation>(&answer);
  if (line_kind(line) == 2 && given != nullptr && given->operator_ == "eq") {
    const std::vector<std::string> names = letters(line, answer);
    core::Result<Set> set = Set::of(line, budget);
    if (set && names.size() == 1 && set->parts.size() == 1 &&
        Poly::degree(set->parts[0].form.numerator, names[0]) == 1 &&
        Poly::degree(set->parts[0].form.denominator, names[0]) == 0)
      return open_where_refused(sets(line, answer, budget));
  }
  return compare_lines_in(line, answer, target, domain, row, budget);
}

std::optional<Compared> compare_in_interval(const ScalarItem& first, const ScalarItem& second,
                                           const periodic::Within& within, const notation::Notation& row,
                                           Budget& budget) {
  if (periodic::as_letters(first, second, budget)) return std::nullopt;
  return periodic::compare_within(first, second, within, row, budget);
}

std::vector<std::string> family_letters(const ScalarItem& item) { return periodic::parameters(item); }

core::Result<System> system_solution(const ScalarItem& item, Budget& budget) {
  const auto* joined = std::get_if<ScalarItem::Joined>(&item);
  if (joined == nullptr || joined->joiner != "and" || joined->relations.size() != 2) return System::NotLinear{};
  for (const scalar::Related& r : joined->relations)
    if (r.operator_ != "eq") return System::NotLinear{};
  const std::vector<std::string> names = letters(item, item);
  if (names.size() != 2) return System::NotLinear{};

  std::vector<Form> forms;
  for (const scalar::Related& r : joined->relations) {
    Form form = LUMARO_TRY(Form::from_expr(difference(r.left, r.right), budget));
    if (!form.conditions.empty()) return System::NotLinear{};
    for (const std::string& letter : names)
      if (Poly::degree(form.numerator, letter) > 1) return System::NotLinear{};
    forms.push_back(std::move(form));
  }
  auto solved = solve::system(forms, names, false, budget);
  if (!solved) {
    if (solved.error().code == "linear_system_required") return System::NotLinear{};
    return std::unexpected(std::move(solved).error());
  }
  const json::Value& answer = *solved;
  if (answer.contains("set") && answer["set"] == "empty") return System::Empty{};
  if (answer.contains("basis") && answer["basis"].is_array() && !answer["basis"].empty()) return System::Many{};

  auto unread = [] { return std::unexpected(error("verification_failed", "The system's solution was not read.")); };
  if (!answer.contains("origin") || !answer["origin"].is_array() || answer["origin"].size() != names.size())
    return unread();
  System::One one;
  for (std::size_t k = 0; k < names.size(); ++k) {
    Rational value;
    if (!Rational::json_read(answer["origin"][k], value)) return unread();
    one.values.emplace(names[k], std::move(value));
  }
  return one;
}

bool solvable(const ScalarItem& item) {
  Budget budget = Budget::default_();
  const std::vector<std::string> names = letters(item, item);
  const int kind = line_kind(item);
  if (kind == 0) return names.empty();
  if (kind == 1) {
    if (names.size() != 1) return false;
    const auto& r = std::get<ScalarItem::Relation>(item);
    auto form = Form::from_expr(difference(r.left, r.right), budget);
    // A line without a form may still be a trigonometric equation.
    if (!form) return periodic::solvable(scalar::Related{r.operator_, r.left, r.right}, names[0], budget);
    return solve::solve(*form, names[0], false, budget).has_value();
  }
  if (kind == 2) {
    if (names.size() != 1) return false;
    auto set = Set::of(item, budget);
    if (!set || keeps_surd(*set)) return false;
    std::vector<exact::Exact> cuts;
    auto cut = Set::cuts(*set, names[0], cuts, budget);
    return cut && *cut;
  }
  if (names.size() != 2) return false;
  auto solution = system_solution(item, budget);
  return solution && std::holds_alternative<System::One>(*solution);
}

}  // namespace lumaro::algebra::lines
