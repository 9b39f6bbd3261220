// The relation "graph": is the premise line (or curve) in x and y the graph of
// the conclusion's equation? Two straight lines are solved as a system; curves
// y = a·x² + b·x + c are compared by their coefficients. A false claim is shown
// at one point of the plane where the two lines disagree.
#include <array>
#include <variant>

#include "app/foundation/operations/common.hpp"
#include "app/foundation/operations/forms.hpp"
#include "app/foundation/operations/graphs.hpp"
#include "core/drawing/equations.hpp"

namespace lumaro::foundation::operations {

namespace lines = algebra::lines;
using detail::engine;

namespace {

// Five distinct abscissas are enough: two different polynomials of degree at most two agree at no
// more than two of them. For x² and x, 0 and 1 agree and -1 gives 1 against -1.
constexpr std::array<std::string_view, 5> kProbes = {"0", "1", "-1", "2", "-2"};

// Dereferences without a check, so it may only be given integer texts that are known to parse,
// like the probes.
Rational whole(std::string_view n) { return *Rational::make(n, "1"); }

app::Result<std::optional<Rational>> residual(const scalar::ScalarItem& line, const lines::Values& values,
                                              algebra::Budget& budget) {
  const lines::Sides sides = LUMARO_TRY(engine(lines::sides_at(line, values, budget)));
  return sides.value;
}

// The first probe abscissa at which the two curves differ (a missing value
// differs from a present one), or none.
std::optional<Rational> separating(const drawing::Quadratic& first, const drawing::Quadratic& second) {
  for (std::string_view probe : kProbes) {
    const Rational x = whole(probe);
    if (drawing::quadratic_at(first, x) != drawing::quadratic_at(second, x)) return x;
  }
  return std::nullopt;
}

}  // namespace

// Takes the residual as r0 + d·y, reads it at y = 0 and y = 1, and solves for its zero. For y = 2x
// + 1 at x = 3, left minus right gives -7 and -6, so d = 1 and y = 7. A line not affine in y would
// give a wrong y: y² = 4 yields 4.
app::Result<std::optional<Rational>> y_on(const scalar::ScalarItem& line, const std::string& x_id, const Rational& x,
                                          const std::string& y_id, algebra::Budget& budget) {
  const std::optional<Rational> r0 = LUMARO_TRY(residual(line, {{x_id, x}, {y_id, Rational::zero()}}, budget));
  const std::optional<Rational> r1 = LUMARO_TRY(residual(line, {{x_id, x}, {y_id, Rational::one()}}, budget));
  if (!r0 || !r1) return std::nullopt;
  const Rational d = LUMARO_TRY(engine(r1->sub(*r0)));
  // The residual does not change with y, as for x = 3, so no single y belongs to this x; this also
  // keeps the division below from dividing by zero.
  if (d == Rational::zero()) return std::nullopt;
  return LUMARO_TRY(engine(r0->neg().div(d)));
}

namespace forms {

app::Result<bool> graph(const Call& call, std::string_view text) {
  static constexpr std::string_view kClaim = "The line is the graph of the equation";
  const scalar::ScalarItem premise = LUMARO_TRY(call.item.scalar());
  std::optional<scalar::Interpretation> read = conclusion(call, text);
  if (!read) return false;
  // This reference and the pointer taken from it below lead into `read`, which must stay in place
  // until the witness is built.
  const scalar::ScalarItem& concluded = read->item;
  const auto* left = std::get_if<scalar::ScalarItem::Relation>(&premise);
  const auto* right = std::get_if<scalar::ScalarItem::Relation>(&concluded);
  if (left == nullptr || right == nullptr)
    return undecided(call, "line_required", "Only a line is weighed as a graph.");
  const std::optional<std::pair<std::string, std::string>> plane = plane_letters(premise, concluded);
  if (!plane) return undecided(call, "scope_required", "Only lines in x and y are weighed as graphs.");
  if (left->operator_ != "eq" || right->operator_ != "eq")
    return undecided(call, "line_required", "Only a line is weighed as a graph.");
  const auto& [x_id, y_id] = *plane;

  // Joins both equations into one system, so that its solutions are the points the two graphs
  // share.
  const scalar::ScalarItem system = scalar::ScalarItem::Joined{
      "and", {scalar::Related{"eq", left->left, left->right}, scalar::Related{"eq", right->left, right->right}}};
  algebra::Budget made = budget(call);
  const lines::System solved = LUMARO_TRY(engine(lines::system_solution(system, made)));

  Rational x = Rational::zero();
  // Two linear equations with more than one common point describe the same line.
  if (std::holds_alternative<lines::System::Many>(solved)) return establish(call, kClaim, "sameGraph");
  if (std::holds_alternative<lines::System::NotLinear>(solved)) {
    const std::optional<drawing::Quadratic> first = drawing::quadratic_of_item(premise);
    const std::optional<drawing::Quadratic> second = drawing::quadratic_of_item(concluded);
    if (!first || !second)
      return undecided(call, "line_required", "Only functions of the second degree at most are weighed as graphs.");
    if (*first == *second) return establish(call, kClaim, "sameGraph");
    const std::optional<Rational> probe = separating(*first, *second);
    if (!probe) return undecided(call, "line_required", "The two graphs could not be told apart.");
    x = *probe;
  } else if (const auto* one = std::get_if<lines::System::One>(&solved)) {
    // Distinct lines that cross at x = 0 would agree there, so the comparison moves to x = 1. For
    // y = x and y = 2x the point becomes (1, 1), where the second line asks for 2. A crossing
    // elsewhere leaves x at 0.
    const auto found = one->values.find(x_id);
    if (found != one->values.end() && found->second == Rational::zero()) x = Rational::one();
  }

  const std::optional<Rational> on_premise = LUMARO_TRY(y_on(premise, x_id, x, y_id, made));
  const std::optional<Rational> on_conclusion = LUMARO_TRY(y_on(concluded, x_id, x, y_id, made));
  // A vertical premise has no y of its own here, so the conclusion supplies the point: for x = 3
  // against y = x, the point (0, 0) lies on the second line but not on the first.
  const std::optional<Rational> y = on_premise ? on_premise : on_conclusion;
  if (!y) return undecided(call, "line_required", "Only lines with a point at that x are compared.");
  json::Value witness = LUMARO_TRY(counterexample_at({{x_id, x}, {y_id, *y}}, premise, concluded, "graph", made));
  return refute(call, kClaim, "counterexample", std::move(witness));
}

}  // namespace forms

}  // namespace lumaro::foundation::operations
