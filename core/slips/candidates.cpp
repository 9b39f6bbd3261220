/*
 * Pairs wrong lines with the correct line for the same step, all derived from one flattened start
 * line. The form of that line decides which finders run, and they append to one shared Collector,
 * which refuses a wrong line equal to the start. Once the finders are done, the collector sorts by
 * slip kind, trims the list and gives it up. The sort is stable, so the order in which finders are
 * called decides which candidates of a capped kind survive.
 */
#include "core/slips/candidates.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/lines/lines_periodic.hpp"
#include "core/slips/book_finders.hpp"
#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/common.hpp"
#include "core/slips/places.hpp"
#include "core/slips/plane.hpp"
#include "core/slip_kinds/spell.hpp"
#include "core/slips/trig.hpp"
#include "core/slips/whole.hpp"

namespace lumaro::slips {

namespace {

using scalar::Related;

bool same_related(const Related& a, const Related& b) {
  return a.operator_ == b.operator_ && a.left == b.left && a.right == b.right;
}

// Structural equality of two lines: the same form, operators, joiner and names,
// equal expressions.
bool same_item(const ScalarItem& a, const ScalarItem& b) {
  // Must come first: the std::get calls on b below throw if b holds another alternative than a.
  if (a.index() != b.index()) return false;
  if (const auto* e = std::get_if<ScalarItem::Expression>(&a))
    return e->value == std::get<ScalarItem::Expression>(b).value;
  if (const auto* r = std::get_if<ScalarItem::Relation>(&a)) {
    const auto& s = std::get<ScalarItem::Relation>(b);
    return r->operator_ == s.operator_ && r->left == s.left && r->right == s.right;
  }
  if (const auto* f = std::get_if<ScalarItem::FunctionDefinition>(&a)) {
    const auto& g = std::get<ScalarItem::FunctionDefinition>(b);
    return f->function == g.function && f->argument == g.argument && f->body == g.body;
  }
  const auto& j = std::get<ScalarItem::Joined>(a);
  const auto& k = std::get<ScalarItem::Joined>(b);
  // Equal sizes are checked before the loop, which indexes both lists with the same i.
  if (j.joiner != k.joiner || j.relations.size() != k.relations.size()) return false;
  for (std::size_t i = 0; i < j.relations.size(); ++i)
    if (!same_related(j.relations[i], k.relations[i])) return false;
  return true;
}

// Collects the candidates of one search, dropping wrong lines equal to the
// start line.
class Collector {
 public:
  // Keeps a reference, not a copy, so the start line has to outlive the collector.
  explicit Collector(const ScalarItem& start) : start_(start) {}

  void add(ScalarItem wrong, ScalarItem right, std::optional<std::string> text, Named values,
           std::optional<Parts> parts, Slip slip) {
    if (same_item(wrong, start_)) return;
    // The text has to be made before right is moved into the candidate below. A finder passes its
    // own text when the correct line should be shown in another form, as root_lost does.
    std::string shown = text ? std::move(*text) : written_item(right);
    out_.push_back(Candidate{std::move(wrong), std::move(right), std::move(shown), std::move(values),
                             std::move(parts), slip});
  }
  void add(std::vector<Found> found) {
    for (Found& f : found)
      add(std::move(f.wrong), std::move(f.right), std::move(f.text), std::move(f.values), std::nullopt, f.slip);
  }

  // Callable only on an rvalue, because it moves the candidates out and leaves the collector
  // spent.
  std::vector<Candidate> finish() && {
    std::stable_sort(out_.begin(), out_.end(),
                     [](const Candidate& a, const Candidate& b) { return a.slip < b.slip; });
    std::vector<Candidate> kept;
    std::size_t run = 0;
    for (std::size_t i = 0; i < out_.size(); ++i) {
      // Counts the position within the current kind, skipped candidates included: with eight of a
      // capped kind, runs 7 and 8 are passed over. The previous entry may already have been moved
      // into kept, so this relies on its slip still being readable after the move.
      run = (i > 0 && out_[i].slip == out_[i - 1].slip) ? run + 1 : 1;
      if (out_[i].slip >= kFirstCappedKind && run > kCandidatesPerKind) continue;
      kept.push_back(std::move(out_[i]));
      // The list is in kind order here, so the overall limit cuts the latest kinds first.
      if (kept.size() == kCandidatesInAll) break;
    }
    return kept;
  }

 private:
  const ScalarItem& start_;
  std::vector<Candidate> out_;
};

// The place walk and then the whole-line rules on one expression.
std::vector<Local> member_hits(const Expr& e, bool alone, std::string_view letter,
                               const notation::Notation& notation) {
  // Hits of the place walk go ahead of whole-line hits, and the stable sort keeps that order
  // within a kind.
  std::vector<Local> hits;
  places(e, letter, notation, hits);
  for (Local& l : whole(e, alone, letter)) hits.push_back(std::move(l));
  return hits;
}

void periodic(const ScalarItem& start, std::string_view letter, Collector& out) {
  algebra::Budget budget = algebra::Budget::default_();
  for (algebra::lines::periodic::AngleSlip& s : algebra::lines::periodic::angle_slips(start, letter, budget))
    out.add(std::move(s.slipped), std::move(s.correct), std::nullopt, std::move(s.values), std::nullopt, s.slip);
}

// E3: a term carried to the other member without changing its sign.
void moved_keeps_sign(const Expr& left, const Expr& right, std::string_view letter, Collector& out) {
  // Addends with the unknown (lx, rx) and without it (l0, r0), by member. Addends worth zero are
  // dropped, so 2x = 0 leaves r0 empty and no move of a 0 is offered.
  std::vector<Expr> lx, l0, rx, r0;
  for (Expr& t : terms(left)) {
    if (zero(t)) continue;
    (has(t, letter) ? lx : l0).push_back(std::move(t));
  }
  for (Expr& t : terms(right)) {
    if (zero(t)) continue;
    (has(t, letter) ? rx : r0).push_back(std::move(t));
  }
  // Something must be able to move: an unknown term on the right, or a constant on the left beside
  // an unknown term. 2x = 6 is already sorted and gives nothing, while 5 = 2x goes on.
  if (letter.empty() || !(!rx.empty() || (!lx.empty() && !l0.empty()))) return;
  // The equation with every moved term negated but the one at (from_left, at).
  auto rearranged = [&](std::optional<std::pair<bool, std::size_t>> kept) {
    // Unknown terms gather on the left and constants on the right, with moved terms appended after
    // those that stayed. For 3x+2 = x+8 the correct line is 3x-x = 8-2; keeping (true, 0) gives
    // 3x-x = 8+2, and keeping (false, 0) gives 3x+x = 8-2. With none kept, no comparison matches
    // and every moved term is negated.
    std::vector<Expr> new_left = lx;
    for (std::size_t i = 0; i < rx.size(); ++i)
      new_left.push_back(kept == std::pair{false, i} ? rx[i] : negate(rx[i]));
    std::vector<Expr> new_right = r0;
    for (std::size_t i = 0; i < l0.size(); ++i)
      new_right.push_back(kept == std::pair{true, i} ? l0[i] : negate(l0[i]));
    return relation(sum(std::move(new_left)), sum(std::move(new_right)));
  };
  const ScalarItem right_line = rearranged(std::nullopt);
  auto move = [&](bool from_left, std::size_t i, const Expr& m) {
    Named values{{"term", spell(m, 0)}, {"place", spell(m, 0)}};
    out.add(rearranged(std::pair{from_left, i}), right_line, std::nullopt, std::move(values), std::nullopt,
            Slip::moved_keeps_sign);
  };
  for (std::size_t i = 0; i < l0.size(); ++i) move(true, i, l0[i]);
  for (std::size_t i = 0; i < rx.size(); ++i) move(false, i, rx[i]);
}

// E4: only one member multiplied by the common denominator.
void one_member_times(const Expr& left, const Expr& right, std::string_view letter, Collector& out) {
  std::vector<Rational> found;
  denominators(left, found);
  denominators(right, found);
  if (found.empty()) return;
  std::optional<Rational> n = lcm(found);
  // With no common multiple there is no correct line to offer, and multiplying by 1 would change
  // nothing. For x/2+1 = x/3 the multiple is 6.
  if (!n || n->is_one()) return;
  Expr scaled_left = scale_member(*n, left, letter);
  Expr scaled_right = scale_member(*n, right, letter);
  const ScalarItem right_line = relation(scaled_left, scaled_right);
  const std::string k = spell(num(*n), 0);
  // "member" numbers the side that was multiplied, while "place" spells the side left untouched,
  // where the slip shows.
  out.add(relation(scaled_left, right), right_line, std::nullopt,
          Named{{"k", k}, {"member", "1"}, {"op", "multiply"}, {"place", spell(right, 0)}}, std::nullopt,
          Slip::one_member);
  out.add(relation(left, scaled_right), right_line, std::nullopt,
          Named{{"k", k}, {"member", "2"}, {"op", "multiply"}, {"place", spell(left, 0)}}, std::nullopt,
          Slip::one_member);
}

// E5: only one member divided by the coefficient of the unknown.
void one_member_divided(const Expr& left, const Expr& right, std::string_view letter, Collector& out) {
  // Either member may hold the unknown, but at most one pass yields a candidate, since the
  // opposite member must be a plain number.
  for (const bool first : {true, false}) {
    const Expr& a = first ? left : right;
    const Expr& b = first ? right : left;
    std::optional<Monomial> m = monomial(a, letter);
    std::optional<Rational> v = number(b);
    // A coefficient of 0 cannot be divided by, and 1 would leave the line as it is; -1 is left out
    // too. Degree 0 means there is no unknown to isolate.
    if (!m || !v || m->degree <= 0 || m->coefficient == Rational::zero() || m->coefficient.abs().is_one() ||
        std::holds_alternative<Expr::Add>(a))
      continue;
    // For 3x = 12 this is 4, so the correct line is x = 4 and the wrong one x = 12. Without an
    // exact quotient there is no correct line, and the pass is skipped.
    std::optional<Rational> q = checked(v->div(m->coefficient));
    if (!q) continue;
    Expr p = term(Rational::one(), m->degree, letter);
    Named values{{"k", spell(num(m->coefficient), 0)},
                 {"member", first ? "1" : "2"},
                 {"op", "divide"},
                 {"place", spell(b, 0)}};
    // The two branches keep the members on their original sides: 12 = 3x gives 12 = x against 4 =
    // x.
    if (first)
      out.add(relation(p, b), relation(p, num(*q)), std::nullopt, std::move(values), std::nullopt,
              Slip::one_member);
    else
      out.add(relation(b, p), relation(num(*q), p), std::nullopt, std::move(values), std::nullopt,
              Slip::one_member);
  }
}

// E6: a proportion multiplied straight across instead of crossed.
void proportion_in_line(const ScalarItem& start, const Expr& left, const Expr& right, std::string_view letter,
                        Collector& out) {
  const auto* l = std::get_if<Expr::Divide>(&left);
  const auto* r = std::get_if<Expr::Divide>(&right);
  // Both members must be quotients at the top; a sum containing one, or a negated quotient, does
  // not count.
  if (l == nullptr || r == nullptr) return;
  const Expr& a = *l->numerator;
  const Expr& b = *l->denominator;
  const Expr& c = *r->numerator;
  const Expr& d = *r->denominator;
  Named values{{"a", spell(a, 0)}, {"b", spell(b, 0)}, {"c", spell(c, 0)}, {"d", spell(d, 0)},
               {"place", written_item(start)}};
  // For a/b = c/d the wrong line is ac = bd and the correct one ad = bc. So x/2 = 3/4 gives 3x = 8
  // against 4x = 6.
  out.add(relation(times(a, c, letter), times(b, d, letter)), relation(times(a, d, letter), times(b, c, letter)),
          std::nullopt, std::move(values), std::nullopt, Slip::proportion_in_line);
}

// E7: x² = v answered with one of its two roots.
void root_lost(const ScalarItem& start, const Expr& left, const Expr& right, std::string_view letter,
               Collector& out) {
  // Accepts only the bare unknown raised to exactly 2; 4x² and (x+1)² are refused.
  auto is_square = [&](const Expr& e) {
    const auto* p = std::get_if<Expr::IntegerPower>(&e);
    if (p == nullptr || p->exponent != 2) return false;
    const auto* s = std::get_if<Expr::Symbol>(&*p->base);
    return s != nullptr && s->id == letter;
  };
  const Expr* number_member = is_square(left) ? &right : is_square(right) ? &left : nullptr;
  if (number_member == nullptr) return;
  std::optional<Rational> v = number(*number_member);
  // Zero has a single root and a negative number no real one, so there is no second root to lose.
  if (!v || *v <= Rational::zero()) return;
  std::optional<Rational> r = v->sqrt_exact();
  if (!r) return;
  const Expr x = Expr::Symbol{std::string(letter)};
  // The correct line is held as one factored equation, (x-3)(x+3) = 0 for x² = 9, while the text
  // shown for it is "x=3 ∨ x=-3".
  const ScalarItem right_line = relation(product({sum({x, num(r->neg())}), sum({x, num(*r)})}), num(Rational::zero()));
  // Qualified because the parameter named letter hides the function of that name.
  const std::string name(slips::letter(letter));
  const std::string text = name + "=" + spell(num(*r), 0) + " ∨ " + name + "=" + spell(num(r->neg()), 0);
  const std::string equation = written_item(start);
  for (const bool positive : {true, false}) {
    const Rational kept = positive ? *r : r->neg();
    const Rational lost = positive ? r->neg() : *r;
    Named values{{"equation", equation},
                 {"kept", spell(num(kept), 0)},
                 {"lost", spell(num(lost), 0)},
                 {"place", equation}};
    // The unknown is put on the left even when the start line was written 9 = x².
    out.add(relation(x, num(kept)), right_line, text, std::move(values), std::nullopt, Slip::root_lost);
  }
}

void expression_steps(const Expr& e, std::string_view letter, const notation::Notation& notation,
                      Collector& out) {
  for (Local& l : member_hits(e, true, letter, notation))
    out.add(ScalarItem::Expression{std::move(l.wrong)}, ScalarItem::Expression{std::move(l.right)}, std::nullopt,
            std::move(l.values), std::move(l.parts), l.slip);
}

void equation_steps(const ScalarItem& start, const Expr& left, const Expr& right, std::string_view letter,
                    const notation::Notation& notation, Collector& out) {
  // A member counts as alone when the opposite one is worth zero. The opposite member is attached
  // unchanged to both the wrong and the correct line.
  for (Local& l : member_hits(left, zero(right), letter, notation))
    out.add(relation(std::move(l.wrong), right), relation(std::move(l.right), right), std::nullopt,
            std::move(l.values), std::move(l.parts), l.slip);
  for (Local& l : member_hits(right, zero(left), letter, notation))
    out.add(relation(left, std::move(l.wrong)), relation(left, std::move(l.right)), std::nullopt,
            std::move(l.values), std::move(l.parts), l.slip);
  moved_keeps_sign(left, right, letter, out);
  one_member_times(left, right, letter, out);
  one_member_divided(left, right, letter, out);
  proportion_in_line(start, left, right, letter, out);
  root_lost(start, left, right, letter, out);
  out.add(equation_books(start, left, right, letter));
  out.add(plane::line(left, right));
  out.add(plane::slope(left, right));
  out.add(plane::vertex(left, right));
  out.add(plane::parabola(left, right));
  out.add(trig::equation(left, right));
  periodic(start, letter, out);
}

}  // namespace

std::vector<Candidate> candidates_in(const ScalarItem& line, std::string_view letter,
                                     const notation::Notation& notation) {
  // Flattened first because finders such as moved_keeps_sign see only top-level addends. The
  // collector compares wrong lines with this flattened form, and start is declared before out so
  // that the reference held there stays valid.
  const ScalarItem start = flat_item(line);
  Collector out(start);
  if (const auto* e = std::get_if<ScalarItem::Expression>(&start)) {
    expression_steps(e->value, letter, notation, out);
  } else if (const auto* r = std::get_if<ScalarItem::Relation>(&start)) {
    // Every operator other than "eq" takes the inequality branch.
    if (r->operator_ == "eq")
      equation_steps(start, r->left, r->right, letter, notation, out);
    else
      out.add(inequality_books(r->operator_, r->left, r->right, letter));
  } else if (const auto* j = std::get_if<ScalarItem::Joined>(&start)) {
    // A joiner other than "and" or "or" adds nothing, and neither does a function definition, so
    // the result is then empty.
    if (j->joiner == "and") {
      out.add(system_books(j->relations));
      out.add(plane::point(j->relations));
      out.add(plane::crossing(j->relations));
    } else if (j->joiner == "or") {
      periodic(start, letter, out);
    }
  }
  return std::move(out).finish();
}

}  // namespace lumaro::slips
