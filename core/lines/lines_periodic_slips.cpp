// The angle slips of periodic answers: the wrong lines a learner writes when
// one family of solutions is lost, when the period is not divided by the
// coefficient of the unknown, and when the angle of the paired exact value
// (1/2 and √3/2, √3 and √3/3) is taken.
//
// Only wrong lines are made here; the slip finder compares them with what the
// learner wrote. Whatever cannot be read gives fewer slips, never an error.
#include <optional>

#include "core/lines/lines_periodic.hpp"
#include "core/algebra/rewrite.hpp"

namespace lumaro::algebra::lines::periodic {

namespace {

using slips::Slip;

// {(o − b)/a, |p / a|}, or with the period kept whole: {(o − b)/a, |p|}.
std::optional<std::vector<Family>> for_unknown(const std::vector<Family>& argument, const Rational& a,
                                               const Rational& b, bool divide_period) {
  // Solves a·x + b = o + k·p for x, family by family. With a = 2 and b = 0, offset 1/6 and period
  // 2 become 1/12 and 1, or 1/12 and 2 when the period is kept whole. The absolute value keeps
  // periods positive for a negative a. One result out of bounds discards the whole list.
  std::vector<Family> out;
  for (const Family& f : argument) {
    auto offset = detail::then(f.offset.sub(b), [&](const Rational& v) { return v.div(a); });
    if (!offset) return std::nullopt;
    Rational period = f.period.abs();
    if (divide_period) {
      auto p = f.period.div(a);
      if (!p) return std::nullopt;
      period = p->abs();
    }
    out.push_back(Family{std::move(*offset), std::move(period)});
  }
  return out;
}

std::string spelled_rational(const Rational& r) { return slips::spell(Expr::Rational{r}, 0); }

// The value whose angle a learner takes in place of `value`'s, when the pair
// is one of the swapped pairs: its expression and angle.
std::optional<std::pair<Expr, Rational>> paired(const std::string& function, const Expr& value) {
  const auto& table = known(function);
  bool found = false;
  for (const auto& [v, angle] : table)
    if (v == value) found = true;
  if (!found) return std::nullopt;

  // The sign is set aside and must match again in the search below, so −1/2 is paired with −√3/2
  // and never with √3/2.
  const auto* negated = std::get_if<Expr::Negate>(&value);
  const Expr& magnitude = negated != nullptr ? *negated->value : value;
  // Pairs are recognised by their spelled text, so the literals below must agree with what
  // slips::spell writes.
  const std::string text = slips::spell(magnitude, 0);
  std::string partner;
  if (function == "sen" || function == "cos") {
    if (text == "1/2") partner = "√3/2";
    if (text == "√3/2") partner = "1/2";
  } else if (function == "tg") {
    if (text == "√3") partner = "√3/3";
    if (text == "√3/3") partner = "√3";
  }
  // Values outside the listed pairs, such as √2/2, have no partner and give no slip.
  if (partner.empty()) return std::nullopt;

  for (const auto& [w, unused] : table) {
    const auto* w_negated = std::get_if<Expr::Negate>(&w);
    if ((w_negated != nullptr) != (negated != nullptr)) continue;
    const Expr& w_magnitude = w_negated != nullptr ? *w_negated->value : w;
    if (slips::spell(w_magnitude, 0) != partner) continue;
    for (const auto& [v, angle] : table)
      if (v == w) return std::pair{w, angle};
  }
  return std::nullopt;
}

// Makes at most one slip of each kind from an equation solved as function(a·x + b) = value. All
// start from the families of the argument and differ from the correct line in one step. If the
// correct solutions cannot be built, there is nothing to set a slip against and the result is
// empty.
std::vector<AngleSlip> equation_slips(const Solved& s, std::string_view unknown, const std::string& letter,
                                      const std::string& place) {
  const Rational& a = s.coefficient;
  const Rational& b = s.shift;
  auto raw = raw_families(s.function, s.angle);
  if (!raw) return {};
  auto solutions = for_unknown(*raw, a, b, true);
  if (!solutions) return {};
  ScalarItem correct = families_line(unknown, tidy(*solutions), letter, false);

  std::vector<AngleSlip> out;
  // Two families that describe the same angles are really one solution, and dropping one would
  // leave a correct answer; hence the second test.
  if (solutions->size() == 2 && distinct(*solutions).size() == 2) {
    ScalarItem kept = families_line(unknown, {(*solutions)[0]}, letter, false);
    ScalarItem lost = families_line(unknown, {(*solutions)[1]}, letter, false);
    // The texts are taken before `kept` is moved into the slip. `correct` is copied, because the
    // later slips need it too.
    slips::Named values{{"function", s.function},
                        {"kept", slips::written_item(kept)},
                        {"lost", slips::written_item(lost)},
                        {"place", place}};
    out.push_back(AngleSlip{std::move(values), std::move(kept), correct, Slip::solution_lost});
  }

  if (auto other = paired(s.function, s.value)) {
    const auto& [w, wrong_angle] = *other;
    auto wrong_raw = raw_families(s.function, wrong_angle);
    std::optional<std::vector<Family>> wrong;
    // The coefficient and shift are applied correctly, so the angle is the one thing wrong in this
    // line. If it cannot be built, this slip alone is skipped.
    if (wrong_raw) wrong = for_unknown(*wrong_raw, a, b, true);
    if (wrong) {
      slips::Named values{{"function", s.function},
                          {"value", slips::spell(s.value, 0)},
                          {"angle", slips::spell(turns_expr(s.angle, false), 0)},
                          {"wrong", slips::spell(turns_expr(wrong_angle, false), 0)},
                          {"other", slips::spell(w, 0)},
                          {"place", place}};
      out.push_back(AngleSlip{std::move(values), families_line(unknown, tidy(*wrong), letter, false), correct,
                              Slip::angle_swapped});
    }
  }

  // With a coefficient of 1 or −1 the undivided period equals the divided one, and the line would
  // not be wrong.
  if (a.abs() != Rational::one()) {
    if (auto wrong = for_unknown(*raw, a, b, false)) {
      // The first family's period speaks for the line in the message, so `raw` must not be empty
      // here. For p = 2 and a = 2 the divided period is 1.
      const Rational& p = raw->front().period;
      Rational divided = p.div(a).value_or(p).abs();
      slips::Named values{{"a", spelled_rational(a)},
                          {"period", slips::spell(period_expr(p, letter, false), 0)},
                          {"divided", slips::spell(period_expr(divided, letter, false), 0)},
                          {"place", place}};
      out.push_back(AngleSlip{std::move(values), families_line(unknown, tidy(*wrong), letter, false), correct,
                              Slip::period_not_divided});
    }
  }
  return out;
}

// Relations already solved for a multiple of the unknown, such as
// 2x = π/3 + 2kπ ∨ 2x = 2π/3 + 2kπ: the period left undivided.
std::vector<AngleSlip> linear_slips(const ScalarItem& line, const std::vector<const scalar::Related*>& pairs,
                                    std::string_view unknown, const std::string& place) {
  // Without a parameter in the line there is no written period that could have been left
  // undivided.
  std::optional<std::string> letter = parameter_of(line);
  if (!letter) return {};
  // The line counts as degrees unless some expression holds π; this decides which parts of each
  // relation are read below.
  bool degrees = true;
  for (const Expr& e : line.expressions())
    if (holds_pi(e)) degrees = false;

  std::optional<Rational> size;
  std::optional<Rational> first_period;
  std::vector<Family> correct;
  std::vector<Family> wrong;
  for (const scalar::Related* r : pairs) {
    // For 2x = π/3 + 2kπ the difference has 2 for the unknown, −1/3 for π and −2 for kπ. The
    // offset is 1/3 / 2 = 1/6, the written period 2 and the divided one 1. The correct family is
    // then 1/6 with period 1, the wrong one 1/6 with period 2.
    auto f = lin(difference(r->left, r->right), unknown, std::string_view(*letter));
    if (!f || f->unknown == Rational::zero()) return {};
    Rational u = f->unknown.abs();
    // The message names a single coefficient, so relations with coefficients of different size
    // give no slip.
    if (size && *size != u) return {};
    size = u;
    std::optional<Rational> offset;
    Rational period;
    if (degrees) {
      // Constants are degrees here and go to half-turns: 2x = 60° + 360°k gives the offset 60 / 2
      // / 180 = 1/6 and a period of size 2.
      auto o = detail::then(f->constant.neg().div(f->unknown), [](const Rational& v) { return v.div(rational(180)); });
      auto p = f->letter.div(rational(180));
      if (!o || !p) return {};
      offset = std::move(*o);
      period = std::move(*p);
    } else {
      // In a line with π, a bare number or a parameter without π cannot be expressed in
      // half-turns.
      if (f->constant != Rational::zero() || f->letter != Rational::zero()) return {};
      auto o = f->pi.neg().div(f->unknown);
      if (!o) return {};
      offset = std::move(*o);
      period = f->pi_letter;
    }
    if (period == Rational::zero()) return {};
    Rational written = period.abs();
    auto divided = period.div(f->unknown);
    if (!divided) return {};
    if (!first_period) first_period = written;
    correct.push_back(Family{*offset, divided->abs()});
    wrong.push_back(Family{*offset, written});
  }
  // `size` is an absolute value, so this covers coefficients 1 and −1, for which nothing was left
  // to divide. It is also unset when there were no relations.
  if (!size || size->is_one()) return {};

  const Rational& p0 = *first_period;
  Rational divided = p0.div(*size).value_or(p0);
  slips::Named values{{"a", spelled_rational(*size)},
                      {"period", slips::spell(period_expr(p0, *letter, degrees), 0)},
                      {"divided", slips::spell(period_expr(divided, *letter, degrees), 0)},
                      {"place", place}};
  std::vector<AngleSlip> out;
  out.push_back(AngleSlip{std::move(values), families_line(unknown, tidy(wrong), *letter, degrees),
                          families_line(unknown, tidy(correct), *letter, degrees), Slip::period_not_divided});
  return out;
}

}  // namespace

// An equation is first tried as a trigonometric one and, failing that, as a relation already
// solved for a multiple of the unknown. Lines joined by "or" go straight to the second reading;
// other lines give no slips.
std::vector<AngleSlip> angle_slips(const ScalarItem& line, std::string_view unknown, Budget& budget) {
  std::string letter;
  if (auto found = parameter_of(line)) {
    letter = *found;
  } else if (auto colon = unknown.rfind(':'); colon != std::string_view::npos) {
    // A prefix on the unknown is carried over to the parameter: "a:x" leads to "a:k". This
    // invented letter reaches equation_slips alone, as linear_slips reads the letter from the line
    // itself.
    letter = std::string(unknown.substr(0, colon)) + ":k";
  } else {
    letter = "k";
  }
  const std::string place = slips::written_item(line);

  if (const auto* r = std::get_if<ScalarItem::Relation>(&line)) {
    if (r->operator_ != "eq") return {};
    if (auto s = solved(r->left, r->right, unknown, budget)) return equation_slips(*s, unknown, letter, place);
    scalar::Related pair{r->operator_, r->left, r->right};
    return linear_slips(line, {&pair}, unknown, place);
  }
  if (const auto* j = std::get_if<ScalarItem::Joined>(&line); j && j->joiner == "or") {
    std::vector<const scalar::Related*> pairs;
    // Pointers into `line`, valid because it outlives the call below.
    for (const scalar::Related& r : j->relations) pairs.push_back(&r);
    return linear_slips(line, pairs, unknown, place);
  }
  return {};
}

}  // namespace lumaro::algebra::lines::periodic
