/*
 * Tries a learner's move on one line, explains a wrong step, and weighs, labels and hints at
 * others. A tried move yields new lines, the book's standard solution continues from the last of
 * them, and the final value is checked against the first line of the working, so a slip shows up
 * as a check that fails. For a wrong move, the explanation compares the two lines member by member
 * as polynomials. Both sides of this rest on read, which turns text into lines, and on classify,
 * which finds no name for a step that is not valid.
 */
#include "core/working/attempt.hpp"

#include <algorithm>

#include "core/working/book.hpp"
#include "core/working/lines.hpp"
#include "core/working/moves.hpp"
#include "core/working/shapes.hpp"

namespace lumaro::working::book {

namespace sh = shapes;

namespace {

void set_quantity(Change& change, const Expr& q) {
  auto [plain, latex_text] = quantity(q);
  change.by = std::move(plain);
  change.by_latex = std::move(latex_text);
}

// The lines a tried move writes after L, and whether the move is right.
std::optional<std::pair<std::vector<Line>, bool>> tried(const Line& l, std::string_view move) {
  // The correct moves give two lines, the balanced one and then its collected form. If either
  // application fails, the move is refused as a whole.
  if (move == "x-left" || move == "numbers-right") {
    Kind kind = move == "x-left" ? Kind::UnknownsLeft : Kind::NumbersRight;
    auto balanced = apply(l, {kind, Balanced});
    if (!balanced) return std::nullopt;
    auto collected_line = apply(*balanced, {Kind::CollectLike, 0});
    if (!collected_line) return std::nullopt;
    return std::pair{std::vector<Line>{std::move(*balanced), std::move(*collected_line)}, true};
  }
  // The lone number on the left crosses over unchanged: 2x + 3 = 7 becomes 2x = 7 + 3. With no
  // number or several, it would be unclear which term slips, so the move is refused.
  if (move == "keep-sign") {
    Member n = numbers(l.left);
    if (n.size() != 1) return std::nullopt;
    Member right = l.right;
    right.push_back(n.front());
    return std::pair{std::vector<Line>{Line{of_x(l.left), std::move(right)}}, false};
  }
  // The mirror slip for x terms: 5x = 2x + 6 becomes 5x + 2x = 6. or_zero covers a right member
  // such as that of 5x = 2x, where no number is left behind.
  if (move == "x-keep-sign") {
    Member x = of_x(l.right);
    if (x.size() != 1) return std::nullopt;
    Member left = l.left;
    left.push_back(x.front());
    return std::pair{std::vector<Line>{Line{std::move(left), or_zero(numbers(l.right))}}, false};
  }
  // Only the first term and the right member are divided: 2x + 4 = 10 becomes x + 4 = 5, with the
  // 4 copied untouched. A division that fails refuses the move.
  if (move == "divide-one") {
    if (l.left.size() != 2 || l.right.size() != 1) return std::nullopt;
    auto a = sh::monomial(l.left.front(), kX);
    auto c = sh::number(l.right.front());
    if (!a || !c) return std::nullopt;
    auto v = c->div(a->coefficient);
    if (!v) return std::nullopt;
    Line out{{Expr::Symbol{std::string(kX)}, l.left[1]}, {sh::num(*v)}};
    return std::pair{std::vector<Line>{std::move(out)}, false};
  }
  return std::nullopt;
}

// Gives none when the member is not a polynomial after the substitution, or when it still does not
// reduce to a plain number.
std::optional<Rational> valued(const Member& member, const Expr& value) {
  auto p = sh::poly(put(sh::sum(member), value));
  if (!p) return std::nullopt;
  return Poly::scalar(*p);
}

}  // namespace

Answer<Attempt> attempt(const std::vector<std::string>& texts, std::size_t index, std::string_view move) {
  auto lines = read_all(texts);
  if (!lines) return std::unexpected(lines.error());
  if (index >= lines->size()) return std::unexpected(Refused::NoNumber);
  const Line& l = (*lines)[index];
  auto lines_tried = tried(l, move);
  if (!lines_tried) return std::unexpected(Refused::NoRecipe);
  Attempt out;
  out.right = lines_tried->second;
  // This has to run before the loop below, which moves the tried lines out of their vector.
  if (!out.right) out.broken = broken(text(l), text(lines_tried->first.back()));
  std::vector<Line> working{l};
  for (Line& line : lines_tried->first) working.push_back(std::move(line));
  // standard returns its starting line first, and that line is already in working, so copying
  // begins at index 1.
  auto rest = standard(working.back());
  for (std::size_t i = 1; i < rest.size(); ++i) working.push_back(std::move(rest[i]));
  // The check uses the first line, not the line the move was tried on. Keeping the sign in 2x + 3
  // = 7 leads to x = 5, and the first line then reads 13 against 7.
  out.check = check(lines->front(), working.back());
  out.lines = shown_lines(working);
  return out;
}

std::optional<Broken> broken(std::string_view above, std::string_view below) {
  auto a = read(above);
  auto b = read(below);
  if (!a || !b) return std::nullopt;
  // A step that classify can name is valid and has nothing to explain.
  if (classify(*a, *b)) return std::nullopt;
  auto sa = sides(*a);
  auto sb = sides(*b);
  if (!sa || !sb) return std::nullopt;
  Broken out{change(sa->first, sb->first, a->left), change(sa->second, sb->second, a->right), 0};
  auto either = [&](std::string_view does) { return out.left.does == does || out.right.does == does; };
  if (out.left.does == "other" && out.right.does == "other") return std::nullopt;
  // One axiom is reported even when the members changed differently, with add tested first. From
  // 2x + 3 = 7 to 2x = 7 + 3 the left member loses 3 and the right gains 3, so axiom 1 is given.
  if (either("add")) {
    out.axiom = 1;
  } else if (either("subtract")) {
    out.axiom = 2;
  } else if (either("multiply")) {
    out.axiom = 3;
  } else if (either("divide")) {
    out.axiom = 4;
  } else {
    return std::nullopt;
  }
  return out;
}

Change change(const Poly& p, const Poly& q, const Member& p_terms) {
  auto d = sub(q, p);
  if (!d) return Change{"other", std::nullopt, std::nullopt, std::nullopt};
  if (d->is_zero()) return Change{"none", std::nullopt, std::nullopt, std::nullopt};
  // Scaling is considered only for members that are not plain numbers, since a nonzero number can
  // be scaled to another one. So 10 to 5 is read as subtracting 5, not as dividing by 2.
  if (!Poly::scalar(p) && !p.is_zero()) {
    const auto& [monomial, coefficient_p] = *p.terms.begin();
    auto in_q = q.terms.find(monomial);
    if (in_q != q.terms.end()) {
      auto r = in_q->second.div(coefficient_p);
      auto scaled_p = r ? scaled(p, *r) : std::nullopt;
      // The ratio comes from one shared term, so the whole polynomial must agree with it. 2x + 4
      // to x + 2 has ratio 1/2, whose inverse 2 is an integer: divide by 2. A ratio like 2/3 is
      // neither case and falls through, so 3x to 2x becomes subtracting x.
      if (scaled_p && *scaled_p == q) {
        Change out{"", std::nullopt, std::nullopt, std::nullopt};
        auto inverse = Rational::one().div(*r);
        if (r->is_integer()) {
          out.does = "multiply";
          set_quantity(out, sh::num(*r));
          return out;
        }
        if (inverse && inverse->is_integer()) {
          out.does = "divide";
          set_quantity(out, sh::num(*inverse));
          return out;
        }
      }
    }
  }
  // Looks for a single written term whose removal alone explains the difference: when 2x + 3 turns
  // into 2x, the difference is -3 and the term gone is 3.
  std::optional<std::string> gone;
  for (const Expr& t : p_terms) {
    auto o = sh::poly(opposite(t));
    if (o && *o == *d) {
      gone = tex(t, nullptr, 0);
      break;
    }
  }
  bool all_negative = std::ranges::all_of(d->terms, [](const auto& t) { return t.second.is_negative(); });
  bool none_negative = std::ranges::none_of(d->terms, [](const auto& t) { return t.second.is_negative(); });
  Change out{"", std::nullopt, std::nullopt, gone};
  if (all_negative) {
    out.does = "subtract";
    set_quantity(out, poly_expr(Poly::neg(*d)));
  } else if (none_negative) {
    out.does = "add";
    set_quantity(out, poly_expr(*d));
  } else {
    return Change{"other", std::nullopt, std::nullopt, std::nullopt};
  }
  return out;
}

std::optional<std::pair<std::string, std::vector<Weighed>>> weigh(std::string_view equation,
                                                                    const std::vector<std::string>& texts) {
  auto start = read(equation);
  if (!start) return std::nullopt;
  // The standard solution may stop before x = number, so its last line is tested before its value
  // is used.
  auto solution = standard(*start);
  const Line& last = solution.back();
  if (last.left.size() != 1) return std::nullopt;
  const auto* x = std::get_if<Expr::Symbol>(&last.left.front());
  if (x == nullptr || x->id != kX) return std::nullopt;
  auto c = single_number(last.right);
  if (!c) return std::nullopt;
  Expr value = sh::num(*c);
  std::vector<Weighed> out;
  for (const std::string& t : texts) {
    auto line = read(t);
    if (!line) return std::nullopt;
    auto left = valued(line->left, value);
    auto right = valued(line->right, value);
    if (!left || !right) return std::nullopt;
    out.push_back(Weighed{rational_tex(*left), rational_tex(*right), *left == *right});
  }
  return std::pair{rational_tex(*c), std::move(out)};
}

std::vector<std::optional<Move>> annotate(const std::vector<std::string>& texts) {
  auto lines = read_each(texts);
  std::vector<std::optional<Move>> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty entry keeps the result aligned with texts. An unreadable line empties its own entry
    // and the next one, which has no readable predecessor.
    if (i == 0 || !lines[i - 1] || !lines[i]) {
      out.emplace_back();
      continue;
    }
    out.push_back(classify(*lines[i - 1], *lines[i]));
  }
  return out;
}

std::vector<Offer> offers(std::string_view source) {
  std::vector<Offer> out;
  auto line = read(source);
  if (!line) return out;
  Member xl = of_x(line->left), nl = numbers(line->left), xr = of_x(line->right);
  auto size_of = [](const Expr& t) { return tex(leads_with_minus(t) ? unsigned_of(t) : t, nullptr, 0); };
  if (!xl.empty() && nl.size() == 1) {
    // The move is described by what is done to both members: for 2x + 3 the opposite is -3, so
    // adds is "false" and by is 3; for 2x - 3, 3 is added.
    Expr o = opposite(nl.front());
    bool adds = !leads_with_minus(o);
    out.push_back(Offer{"numbers-right", true, {{"adds", adds ? "true" : "false"}, {"by", size_of(o)}}});
  }
  if (!xl.empty() && xr.size() == 1) {
    const Expr& t = xr.front();
    bool takes = !leads_with_minus(t);
    out.push_back(Offer{"x-left", true, {{"by", size_of(t)}, {"takes", takes ? "true" : "false"}}});
  }
  // The count required here is the one tried asks for, so a change to either condition needs the
  // same change in the other.
  if (nl.size() == 1 && !xl.empty()) {
    const Expr& n = nl.front();
    out.push_back(Offer{"keep-sign", false, {{"signed", tex(n, nullptr, 0)}, {"term", size_of(n)}}});
  }
  if (xr.size() == 1 && !xl.empty()) out.push_back(Offer{"x-keep-sign", false, {{"term", size_of(xr.front())}}});
  if (line->left.size() == 2 && line->right.size() == 1) {
    auto first = sh::monomial(line->left.front(), kX);
    auto second = sh::monomial(line->left[1], kX);
    // The second term must not be an x term: 2x + 4 = 10 qualifies, 2x + 3x = 10 does not. The
    // coefficients 0, 1 and -1 are left out as well.
    bool second_plain = !second || second->degree < 1;
    if (first && first->degree == 1 && second_plain && first->coefficient != Rational::zero() &&
        !first->coefficient.is_one() && first->coefficient != Rational::one().neg()) {
      out.push_back(Offer{"divide-one", false,
                          {{"by", rational_tex(first->coefficient)}, {"term", tex(line->left.front(), nullptr, 0)}}});
    }
  }
  return out;
}

}  // namespace lumaro::working::book
