/*
 * Names the move between two lines and builds workings from such lines. classify reduces both
 * lines to polynomials and looks for one factor and one added quantity that lead from the first to
 * the second. The solver, the recipe replay and the filling in of missing lines produce their
 * lines through apply, and the display then names the moves by classifying neighbouring lines. A
 * working that ends in x = a number can be checked by putting that number into its first line.
 */
#include "core/working/book.hpp"

#include <algorithm>

#include "core/slip_kinds/spell.hpp"
#include "core/working/lines.hpp"
#include "core/working/moves.hpp"
#include "core/working/shapes.hpp"
#include "core/working/terms.hpp"

namespace lumaro::working::book {

namespace sh = shapes;

namespace {

bool all_negative(const Poly& p) {
  return std::ranges::all_of(p.terms, [](const auto& t) { return t.second.is_negative(); });
}

bool none_negative(const Poly& p) {
  return std::ranges::none_of(p.terms, [](const auto& t) { return t.second.is_negative(); });
}

void set_quantity(Move& move, const Expr& q) {
  auto [plain, latex_text] = quantity(q);
  move.by = std::move(plain);
  move.by_latex = std::move(latex_text);
}

Move named(std::string does, std::vector<std::uint8_t> axioms, const Expr& q) {
  Move move{std::move(does), std::move(axioms), std::nullopt, std::nullopt};
  set_quantity(move, q);
  return move;
}

// Whether some term of `from` reappears with the opposite sign in `in`.
bool reappears_opposite(const Member& from, const Member& in) {
  for (const Expr& t : from) {
    // Both terms are brought to canonical form first, so a difference in spelling alone does not
    // hide a term that crossed over.
    Expr o = sh::canon(opposite(t));
    for (const Expr& u : in) {
      if (sh::canon(u) == o) return true;
    }
  }
  return false;
}

// Counts the terms that contain a bracket, not the brackets themselves.
std::size_t bracket_terms(const Line& line) {
  auto count = [](const Member& m) {
    return static_cast<std::size_t>(std::ranges::count_if(m, [](const Expr& t) { return has_bracket(t); }));
  };
  return count(line.left) + count(line.right);
}

bool has_x(const Member& m) {
  return std::ranges::any_of(m, [](const Expr& t) { return sh::has(t, kX); });
}

bool has_number(const Member& m) {
  return std::ranges::any_of(m, [](const Expr& t) { return !sh::has(t, kX); });
}

bool has_denominator(const Line& line) {
  std::vector<Rational> found;
  for (const Expr& t : line.left) sh::denominators(t, found);
  for (const Expr& t : line.right) sh::denominators(t, found);
  return !found.empty();
}

Shown shown_of(const Line& line, const Line* earlier, const Line* previous) {
  Shown out{text(line), latex(line, earlier), std::nullopt};
  if (previous != nullptr) out.moved = classify(*previous, line);
  return out;
}

// The value of one member with c put in for x, and its TeX.
std::optional<std::pair<std::string, Rational>> member_at(const Member& member, const Expr& value) {
  // The TeX is taken from the substituted expression before it is reduced, so a reader sees the
  // number in place of x, while the second part holds the computed value.
  Expr in = put(sh::sum(member), value);
  auto p = sh::poly(in);
  if (!p) return std::nullopt;
  auto v = Poly::scalar(*p);
  if (!v) return std::nullopt;
  return std::pair{tex(in, nullptr, 0), *v};
}

}  // namespace

std::optional<Move> classify(const Line& a, const Line& b) {
  Expr la = sh::canon(sh::sum(a.left)), ra = sh::canon(sh::sum(a.right));
  Expr lb = sh::canon(sh::sum(b.left)), rb = sh::canon(sh::sum(b.right));
  // Swaps are recognised first because the test below would misname them: 4 = x to x = 4 gives k =
  // -1 with x + 4 left over, which would come out as "combined".
  if (la == rb && ra == lb) return Move{"swap", {}, std::nullopt, std::nullopt};

  auto sa = sides(a);
  auto sb = sides(b);
  if (!sa || !sb) return std::nullopt;
  auto da = sub(sa->first, sa->second);
  auto db = sub(sb->first, sb->second);
  // With equal members there is no term to take a factor from, so such a line gets no name. The
  // check also ensures that begin() below points at a term.
  if (!da || !db || da->is_zero()) return std::nullopt;
  const auto& [monomial, coefficient_a] = *da->terms.begin();
  auto in_b = db->terms.find(monomial);
  if (in_b == db->terms.end()) return std::nullopt;
  auto k = in_b->second.div(coefficient_a);
  if (!k || *k == Rational::zero()) return std::nullopt;
  auto scaled_a = scaled(*da, *k);
  if (!scaled_a || *scaled_a != *db) return std::nullopt;
  auto ka = scaled(sa->first, *k);
  if (!ka) return std::nullopt;
  // d is what the left member gained beyond k times its old value; because the differences match,
  // the right member gained the same. From 2x + 3 = 7 to 2x = 7 - 3, k is 1 and d is -3, hence
  // "subtract" 3.
  auto d = sub(sb->first, *ka);
  if (!d) return std::nullopt;

  if (k->is_one()) {
    if (d->is_zero()) {
      // Neither member changed in value. Brackets are tested before the term count, since
      // expanding 2(x + 1) = 6 to 2x + 2 = 6 makes the line longer.
      if (bracket_terms(a) > bracket_terms(b)) return Move{"expand", {}, std::nullopt, std::nullopt};
      if (b.left.size() + b.right.size() < a.left.size() + a.right.size()) {
        return Move{"collect", {}, std::nullopt, std::nullopt};
      }
      return Move{"rewrite", {}, std::nullopt, std::nullopt};
    }
    // Tested before the signs of d, because crossing in both directions can also give a d of one
    // sign: 5x + 3 = 2x + 9 to 5x - 2x = 9 - 3 has d = -2x - 3, which would otherwise be named
    // "subtract".
    if (reappears_opposite(a.left, b.right) && reappears_opposite(a.right, b.left)) {
      return named("transpose", {1, 2}, poly_expr(*d));
    }
    if (all_negative(*d)) return named("subtract", {2}, poly_expr(Poly::neg(*d)));
    if (none_negative(*d)) return named("add", {1}, poly_expr(*d));
    return named("transpose", {1, 2}, poly_expr(*d));
  }

  Move move;
  auto inverse = Rational::one().div(*k);
  // -1 is an integer too, so it must be tested before "multiply". From 3x = 12 to x = 4, k is 1/3
  // and its inverse 3 gives "divide" by 3.
  if (*k == Rational::one().neg()) {
    move = named("signs", {3}, sh::num(*k));
  } else if (k->is_integer()) {
    move = named("multiply", {3}, sh::num(*k));
  } else if (inverse && inverse->is_integer()) {
    move = named("divide", {4}, sh::num(*inverse));
  } else {
    move = named("multiply", {3}, sh::num(*k));
  }
  // The quantity stays the factor; only the name and the axioms tell of the addition. From 2x + 4
  // = 10 to x = 5 - 2, k is 1/2 and d is -2, giving axioms 4 and 2.
  if (!d->is_zero()) {
    move.does = "combined";
    move.axioms.push_back(all_negative(*d) ? 2 : 1);
  }
  return move;
}

Answer<std::vector<Step>> full(const std::vector<std::string>& texts) {
  auto lines = read_all(texts);
  if (!lines) return std::unexpected(lines.error());
  std::vector<Step> steps;
  if (lines->empty()) return steps;
  const Line& first = lines->front();
  steps.push_back(Step{text(first), latex(first), std::nullopt, 0});
  for (std::size_t i = 1; i < lines->size(); ++i) {
    const Line& p = (*lines)[i - 1];
    const Line& c = (*lines)[i];
    std::string c_text = text(c);
    std::vector<Line> inserted;
    auto move = classify(p, c);
    // A transposition in one go is split into moving the x terms and then the numbers. A line that
    // reads the same as the given one is dropped, so that it does not appear twice.
    if (move && move->does == "transpose") {
      std::vector<Line> kept;
      if (auto x = apply(p, {Kind::UnknownsLeft, Transposed})) kept.push_back(std::move(*x));
      if (auto n = apply(kept.empty() ? p : kept.back(), {Kind::NumbersRight, Transposed})) kept.push_back(std::move(*n));
      for (Line& k : kept) {
        if (text(k) != c_text) inserted.push_back(std::move(k));
      }
    } else {
      auto collected_line = apply(p, {Kind::CollectLike, 0});
      auto signs_line = apply(p, {Kind::CollectAndSigns, 0});
      // If the given line collects and changes signs at once, the merely collected line goes in
      // between and the sign change becomes a step of its own.
      if (collected_line && signs_line && text(*signs_line) == c_text) inserted.push_back(std::move(*collected_line));
    }
    const Line* last = &p;
    for (const Line& line : inserted) {
      steps.push_back(Step{text(line), latex(line), classify(*last, line), std::nullopt});
      last = &line;
    }
    // The move is named from the last inserted line, not from p, so the label fits what is shown
    // directly above. Given lines carry their index; inserted ones carry none.
    steps.push_back(Step{c_text, latex(c), classify(*last, c), i});
  }
  return steps;
}

bool solved(const Line& line) {
  if (line.left.size() != 1 || line.right.size() != 1) return false;
  const auto* x = std::get_if<Expr::Symbol>(&line.left.front());
  return x != nullptr && x->id == kX && !sh::has(line.right.front(), kX) && sh::number(line.right.front());
}

std::vector<Line> standard(const Line& start) {
  std::vector<Line> out{start};
  for (int appended = 0; appended < 10; ++appended) {
    const Line& l = out.back();
    // A line that already reads x = a number is the solution; clearing the
    // denominator of a fractional value would only undo the last division.
    if (solved(l)) break;
    // The order of these cases is the order of the method: denominators, brackets, x terms to the
    // left, swapping, numbers to the right, then collecting or dividing. 4 = 2x has x only on the
    // right and is swapped; 2x + 3 = 7 has its number moved.
    std::vector<Intent> intents;
    bool xl = has_x(l.left), xr = has_x(l.right);
    if (has_denominator(l)) {
      intents = {{Kind::ClearDenominators, 0}};
    } else if (std::ranges::any_of(l.left, [](const Expr& t) { return has_bracket(t); }) ||
               std::ranges::any_of(l.right, [](const Expr& t) { return has_bracket(t); })) {
      intents = {{Kind::Distribute, 0}, {Kind::ExpandBrackets, 0}};
    } else if (xl && xr) {
      intents = {{Kind::UnknownsLeft, Transposed}};
    } else if (xr) {
      intents = {{Kind::SwapMembers, 0}};
    } else if (xl && has_number(l.left) && l.left.size() > 1) {
      intents = {{Kind::NumbersRight, Transposed}};
    } else {
      intents = {{Kind::CollectLike, 0}, {Kind::DivideByCoefficient, 0}};
    }
    std::optional<Line> next;
    for (Intent intent : intents) {
      next = apply(l, intent);
      if (next) break;
    }
    // A step that leaves the text unchanged would repeat until the limit, so it ends the solution.
    // The last line therefore need not be solved. l refers into out and must not be used after the
    // push_back below.
    if (!next || text(*next) == text(l)) break;
    out.push_back(std::move(*next));
  }
  return out;
}

std::optional<Shown> next_step(std::string_view source) {
  auto line = read(source);
  if (!line) return std::nullopt;
  auto solution = standard(*line);
  // A single line means that the equation is already solved or that no step applies.
  if (solution.size() < 2) return std::nullopt;
  return Shown{text(solution[1]), latex(solution[1]), classify(*line, solution[1])};
}

Answer<std::vector<Line>> rework(const std::vector<Intent>& recipe, const Line& start) {
  std::vector<Line> out{start};
  for (Intent intent : recipe) {
    auto next = apply(out.back(), intent);
    if (!next) {
      bool x_left = has_x(out.back().left) || has_x(out.back().right);
      return std::unexpected(x_left ? Refused::NoRecipe : Refused::NoSingleSolution);
    }
    // Losing x before the division means the new numbers have no single solution, as when 2x = 2x
    // + 3 shrinks to 0 = 3.
    if (has_x(next->left) || has_x(next->right) || intent.kind == Kind::DivideByCoefficient) {
      out.push_back(std::move(*next));
      continue;
    }
    return std::unexpected(Refused::NoSingleSolution);
  }
  return out;
}

std::vector<Shown> shown_lines(const std::vector<Line>& lines, const std::vector<Line>* marks) {
  std::vector<Shown> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines are paired with the earlier working by position; lines beyond its end are shown
    // without marks.
    const Line* earlier = marks != nullptr && i < marks->size() ? &(*marks)[i] : nullptr;
    out.push_back(shown_of(lines[i], earlier, i == 0 ? nullptr : &lines[i - 1]));
  }
  return out;
}

Worked worked(const std::vector<Line>& lines, const std::vector<Line>& marks) {
  Worked out{shown_lines(lines, &marks), std::nullopt};
  if (!lines.empty()) out.check = check(lines.front(), lines.back());
  return out;
}

std::optional<Check> check(const Line& first, const Line& last) {
  if (!solved(last)) return std::nullopt;
  // solved has already found a number in the right member, so c holds a value here.
  auto c = sh::number(last.right.front());
  Expr value = sh::num(*c);
  auto left = member_at(first.left, value);
  if (!left) return std::nullopt;
  auto right = member_at(first.right, value);
  if (!right) return std::nullopt;
  Check out;
  out.value = slips::spell(value, 0);
  out.value_latex = rational_tex(*c);
  out.left = left->first;
  out.left_is = rational_tex(left->second);
  out.right = right->first;
  out.right_is = rational_tex(right->second);
  // Compares the two spellings, which relies on equal rationals being written alike.
  out.holds = out.left_is == out.right_is;
  return out;
}

}  // namespace lumaro::working::book
