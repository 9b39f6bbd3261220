// Lines weighed at one point of the plane of their two letters: "on" (the
// premise line at the conclusion's point), "through" (the conclusion line at
// the premise's point) and "implies" (the conclusion at the one solution of
// the premise's system). Each solves a system first and then tests a line at
// its solution.
#include <variant>

#include "app/foundation/operations/common.hpp"
#include "app/foundation/operations/forms.hpp"

namespace lumaro::foundation::operations::forms {

namespace lines = algebra::lines;
using detail::engine;

namespace {

// The point a system fixes, or none.
app::Result<std::optional<lines::Values>> point_of(const scalar::ScalarItem& item, algebra::Budget& budget) {
  lines::System solved = LUMARO_TRY(engine(lines::system_solution(item, budget)));
  if (auto* one = std::get_if<lines::System::One>(&solved)) return std::move(one->values);
  return std::nullopt;
}

// Whether the line has letters and every one of them is given by the point.
bool in_letters(const scalar::ScalarItem& line, const lines::Values& point) {
  const std::set<std::string> ids = letters(line);
  if (ids.empty()) return false;
  for (const std::string& id : ids)
    if (!point.contains(id)) return false;
  return true;
}

// Weighs `line` at `point`: established, or refuted with the witness of both
// lines' sides there.
app::Result<bool> weigh(const Call& call, const scalar::ScalarItem& premise, const scalar::ScalarItem& concluded,
                        const scalar::ScalarItem& line, const lines::Values& point, algebra::Budget& budget,
                        std::string_view established_claim, std::string_view method,
                        std::string_view refuted_claim, std::string_view flag) {
  const bool holds = LUMARO_TRY(engine(lines::holds_at(line, point, budget)));
  if (holds) return establish(call, established_claim, method);
  json::Value witness = LUMARO_TRY(counterexample_at(point, premise, concluded, flag, budget));
  return refute(call, refuted_claim, "counterexample", std::move(witness));
}

}  // namespace

app::Result<bool> on(const Call& call, std::string_view text) {
  const scalar::ScalarItem premise = LUMARO_TRY(call.item.scalar());
  algebra::Budget made = budget(call);
  std::optional<scalar::Interpretation> read = conclusion(call, text, &made);
  if (!read) return false;
  const std::optional<lines::Values> point = LUMARO_TRY(point_of(read->item, made));
  if (!point) return undecided(call, "point_required", "Only a point is weighed on a line.");
  if (!in_letters(premise, *point))
    return undecided(call, "scope_required", "Only a line in the point's letters is weighed at the point.");
  return weigh(call, premise, read->item, premise, *point, made, "The line holds at the point", "pointOnLine",
               "The point on the line", "point");
}

app::Result<bool> through(const Call& call, std::string_view text) {
  const scalar::ScalarItem premise = LUMARO_TRY(call.item.scalar());
  algebra::Budget made = budget(call);
  const std::optional<lines::Values> point = LUMARO_TRY(point_of(premise, made));
  if (!point) return undecided(call, "point_required", "Only a point is weighed under a line.");
  std::optional<scalar::Interpretation> read = conclusion(call, text, &made);
  if (!read) return false;
  if (!in_letters(read->item, *point))
    return undecided(call, "scope_required", "Only a line in the point's letters passes through it.");
  return weigh(call, premise, read->item, read->item, *point, made, "The line passes through the point",
               "throughPoint", "The line passes through the point", "through");
}

app::Result<bool> implies(const Call& call, std::string_view text) {
  const scalar::ScalarItem premise = LUMARO_TRY(call.item.scalar());
  algebra::Budget made = budget(call);
  const std::optional<lines::Values> solution = LUMARO_TRY(point_of(premise, made));
  if (!solution) return false;
  std::optional<scalar::Interpretation> read = conclusion(call, text, &made);
  if (!read) return false;
  const bool relation = std::holds_alternative<scalar::ScalarItem::Relation>(read->item) ||
                        std::holds_alternative<scalar::ScalarItem::Joined>(read->item);
  if (!relation || !in_letters(read->item, *solution))
    return undecided(call, "scope_required", "Only a relation in the system's letters is weighed at its solution.");
  return weigh(call, premise, read->item, read->item, *solution, made,
               "The system implies the conclusion: it holds at the system's one solution", "systemSolution",
               "The proposed implication", "system");
}

}  // namespace lumaro::foundation::operations::forms
