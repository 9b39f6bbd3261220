/*
 * Builds the wrong forms of trigonometric slips for a single place and for a whole equation. At a
 * place, a quotient is dealt with first and ends the work, so the two ratio rules run only when
 * the place itself is a trigonometric node; their hits are appended to the caller's list. For an
 * equation a fresh list is returned, whose hits share one relation and one written text of the
 * line. Texts are spelled before the expressions they describe are moved away.
 */
#include "core/slips/trig.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/algebra/rewrite.hpp"
#include "core/scalar/values.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::trig {

namespace {

using scalar::Expr;
using scalar::ScalarItem;

// Keeps exact outcomes only; for any other outcome the caller skips the pair.
std::optional<Expr> exact_value(std::string_view function, std::int64_t degrees) {
  scalar::TrigValue v = scalar::trig_value(function, rat(degrees));
  if (v.outcome != scalar::TrigValue::Outcome::exact) return std::nullopt;
  return std::move(v.value);
}

void swapped(const Expr::Trig& t, const Expr& place, std::vector<Local>& out) {
  // A function other than these two, such as tg, has no partner here and gives no hit.
  if (t.function != "sen" && t.function != "cos") return;
  const std::string other = t.function == "sen" ? "cos" : "sen";
  std::optional<Rational> degrees = scalar::trig_degrees(*t.angle);
  // An angle that reads as degrees is spelled as its number with the degree sign; any other, such
  // as a letter, is spelled as it stands.
  std::string angle = degrees ? spell(num(*degrees), 0) + "°" : spell(*t.angle, 0);
  Named values{{"function", t.function}, {"other", other}, {"angle", std::move(angle)}};
  push(Slip::trig_swapped, Expr::Trig{other, *t.angle}, place, std::move(values), place, out);
}

void value_swapped(const Expr::Trig& t, const Expr& place, std::vector<Local>& out) {
  std::optional<Rational> degrees = scalar::trig_degrees(*t.angle);
  if (!degrees) return;
  // Each pair holds the angle at the place and the angle whose value is taken by mistake. For sen
  // 30° the right value is 1/2 and the wrong one √3/2, which belongs to 60°. An angle outside the
  // pairs gives no hit.
  static constexpr std::pair<std::int64_t, std::int64_t> kPairs[] = {{30, 60}, {60, 30}};
  for (const auto& [first, second] : kPairs) {
    if (*degrees != rat(first)) continue;
    std::optional<Expr> right = exact_value(t.function, first);
    std::optional<Expr> wrong = exact_value(t.function, second);
    if (!right || !wrong) continue;
    Named values{{"function", spell(place, 0)},
                 {"value", spell(*right, 0)},
                 {"wrong", spell(*wrong, 0)},
                 {"other", t.function + " " + std::to_string(second) + "°"}};
    push(Slip::trig_value_swapped, std::move(*wrong), std::move(*right), std::move(values), place, out);
  }
}

// The first symbol, by id, whose letter is α or β.
std::optional<std::string> half_turn_letter(const Expr& left, const Expr& right) {
  // The set keeps the ids sorted, so when both letters occur the choice depends on their ids and
  // not on where they stand in the equation.
  std::set<std::string> ids;
  left.symbols(ids);
  right.symbols(ids);
  for (const std::string& id : ids) {
    std::string_view l = letter(id);
    if (l == "α" || l == "β") return std::string(l);
  }
  return std::nullopt;
}

// Numbers are matched by value: α + β = 90 turns into α + β = 180.
Expr half_turned(const Expr& e) {
  return algebra::map_expr(e, [](const Expr& node) -> std::optional<Expr> {
    const auto* r = std::get_if<Expr::Rational>(&node);
    if (r != nullptr && r->value == rat(90)) return num(rat(180));
    return std::nullopt;
  });
}

}  // namespace

void here(const Expr& p, std::vector<Local>& out) {
  if (const auto* d = std::get_if<Expr::Divide>(&p)) {
    if (!std::holds_alternative<Expr::Trig>(*d->denominator)) return;
    Named values{{"side", spell(*d->numerator, 0)}, {"function", spell(*d->denominator, 0)}};
    // For 6 / sen 30° the wrong form is the product of 6 and sen 30°.
    push(Slip::times_for_divide, product({*d->numerator, *d->denominator}), p, std::move(values), p, out);
    return;
  }
  if (const auto* t = std::get_if<Expr::Trig>(&p)) {
    swapped(*t, p, out);
    value_swapped(*t, p, out);
  }
}

std::vector<Found> equation(const Expr& left, const Expr& right) {
  std::vector<Found> out;
  const ScalarItem whole = relation(left, right);
  const std::string place = written_item(whole);
  for (const bool ratio_on_left : {true, false}) {
    const Expr& a = ratio_on_left ? left : right;
    const Expr& b = ratio_on_left ? right : left;
    if (!std::holds_alternative<Expr::Trig>(a)) continue;
    std::optional<Rational> v = number(b);
    // Only a positive number that is not whole goes on: sen x = 3/5 gives the wrong line sen x =
    // 5/3. With zero left out, the reciprocal above all never divides by it.
    if (!v || v->is_negative() || *v == Rational::zero() || v->is_integer()) continue;
    core::Result<Rational> w = Rational::one().div(*v);
    if (!w) continue;
    // The ratio stays on the side where it was written.
    ScalarItem wrong = ratio_on_left ? relation(a, num(*w)) : relation(num(*w), a);
    Named values{{"function", spell(a, 0)}, {"ratio", spell(num(*v), 0)}, {"wrong", spell(num(*w), 0)}, {"place", place}};
    // The whole relation is copied here, not moved, because later hits need it too.
    out.push_back(Found{std::move(wrong), whole, std::nullopt, std::move(values), Slip::ratio_inverted});
  }
  if (std::optional<std::string> angle = half_turn_letter(left, right)) {
    Expr wrong_left = half_turned(left);
    Expr wrong_right = half_turned(right);
    // Without a 90 to replace, both sides come back equal to the originals, and a hit would offer
    // the right line as the wrong one.
    if (wrong_left != left || wrong_right != right) {
      ScalarItem wrong = relation(std::move(wrong_left), std::move(wrong_right));
      Named values{{"angle", std::move(*angle)}, {"place", place}};
      out.push_back(Found{std::move(wrong), whole, std::nullopt, std::move(values), Slip::angles_to_half_turn});
    }
  }
  return out;
}

}  // namespace lumaro::slips::trig
