/*
 * Builds the next line of an equation from the current one, by the single move an intent names.
 * `apply` picks the code by kind; the given line is only read, and the result is a new line. The
 * transposing moves split each member into x terms and number terms, flip whatever crosses the
 * equals sign and join the lists in a fixed order. No state is kept, so a longer working comes
 * from feeding each result back in.
 */
#include "core/working/moves.hpp"

#include "core/working/lines.hpp"
#include "core/working/shapes.hpp"
#include "core/working/terms.hpp"

namespace lumaro::working::book {

namespace sh = shapes;

namespace {

// `a` is taken by value, so the list grows in a copy and the caller's own list can be used again.
Member joined(Member a, const Member& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Member flipped(const Member& member) {
  Member out;
  for (const Expr& t : member) out.push_back(flip(t));
  return out;
}

// One multiplier serves both sides, which keeps them equal: denominators 2 and 3 give 6. If one
// term cannot be cleared the whole move is dropped, since multiplying only some terms would change
// the equation.
std::optional<Line> clear_denominators(const Line& line) {
  std::vector<Rational> found;
  for (const Expr& t : line.left) sh::denominators(t, found);
  for (const Expr& t : line.right) sh::denominators(t, found);
  auto l = sh::lcm(found);
  if (!l || l->is_one()) return std::nullopt;
  Line out;
  for (const Expr& t : line.left) {
    auto c = cleared(t, *l);
    if (!c) return std::nullopt;
    out.left.push_back(std::move(*c));
  }
  for (const Expr& t : line.right) {
    auto c = cleared(t, *l);
    if (!c) return std::nullopt;
    out.right.push_back(std::move(*c));
  }
  return out;
}

// `replaced` is shared by both calls of the lambda, so one formed product on either side is
// enough. Without it an unchanged line would count as a move.
std::optional<Line> distribute(const Line& line) {
  bool replaced = false;
  auto member = [&](const Member& terms) {
    Member out;
    for (const Expr& t : terms) {
      if (auto formed = product_formed(t)) {
        out.push_back(std::move(*formed));
        replaced = true;
      } else {
        out.push_back(t);
      }
    }
    return out;
  };
  Line out{member(line.left), member(line.right)};
  if (!replaced) return std::nullopt;
  return out;
}

std::optional<Line> expand_brackets(const Line& line) {
  auto left = expand_side(line.left);
  if (!left) return std::nullopt;
  auto right = expand_side(line.right);
  if (!right) return std::nullopt;
  // One side with its flag set is enough, but a side that fails outright has already ended the
  // move above.
  if (!left->second && !right->second) return std::nullopt;
  return Line{std::move(left->first), std::move(right->first)};
}

// Takes away one equal pair per call: x^2+3x=x^2+6 becomes 3x=6. Terms in plain x are passed over
// here; `unknowns_left` moves those.
std::optional<Line> cancel_on_both(const Line& line) {
  if (line.left.empty()) return std::nullopt;
  for (std::size_t i = 0; i < line.left.size(); ++i) {
    const Expr& t = line.left[i];
    if (!sh::has(t, kX)) continue;
    auto mono = sh::monomial(t, kX);
    if (!mono || mono->degree < 2) continue;
    // Canonical forms are compared so that one term written in two ways still pairs.
    Expr c = sh::canon(t);
    for (std::size_t j = 0; j < line.right.size(); ++j) {
      if (sh::canon(line.right[j]) != c) continue;
      Member left = line.left;
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      Member right = line.right;
      right.erase(right.begin() + static_cast<std::ptrdiff_t>(j));
      return Line{or_zero(std::move(left)), or_zero(std::move(right))};
    }
  }
  return std::nullopt;
}

// Needs x terms on both sides. From 5x+1=2x+7, Transposed gives 5x-2x+1=7 and Collected gives
// 3x+1=7.
std::optional<Line> unknowns_left(const Line& line, std::uint8_t way) {
  Member xl = of_x(line.left), nl = numbers(line.left), xr = of_x(line.right), nr = numbers(line.right);
  if (xr.empty() || xl.empty()) return std::nullopt;
  if (way == Transposed) return Line{joined(joined(xl, flipped(xr)), nl), or_zero(nr)};
  if (way == Collected) {
    auto c = collected(joined(xl, flipped(xr)));
    if (!c) return std::nullopt;
    return Line{joined(std::move(*c), nl), or_zero(nr)};
  }
  // Balanced adds the flipped terms to both full members and simplifies nothing: 5x+1-2x=2x+7-2x.
  return Line{joined(line.left, flipped(xr)), joined(line.right, flipped(xr))};
}

// From 3x+1=7, Transposed gives 3x=7-1, Collected 3x=6 and Balanced 3x+1-1=7-1. Transposed keeps
// the right member in its written order, while Collected puts its x terms first.
std::optional<Line> numbers_right(const Line& line, std::uint8_t way) {
  Member xl = of_x(line.left), nl = numbers(line.left), xr = of_x(line.right), nr = numbers(line.right);
  if (nl.empty() || xl.empty()) return std::nullopt;
  if (way == Transposed) return Line{xl, without_zero(joined(line.right, flipped(nl)))};
  if (way == Collected) {
    auto c = collected(joined(nr, flipped(nl)));
    if (!c) return std::nullopt;
    return Line{xl, joined(xr, *c)};
  }
  return Line{joined(line.left, flipped(nl)), joined(line.right, flipped(nl))};
}

std::optional<Line> collect_like(const Line& line) {
  auto left = collected(line.left);
  if (!left) return std::nullopt;
  auto right = collected(line.right);
  if (!right) return std::nullopt;
  Line out{std::move(*left), std::move(*right)};
  // Collecting that leaves the spelled line as it was is no move; 5x-2x=7-1 passes as 3x=6.
  if (text(out) == text(line)) return std::nullopt;
  return out;
}

Line change_signs(const Line& line) { return Line{flipped(line.left), flipped(line.right)}; }

// Takes the unknown on either side but always writes x on the left: 6=4x gives c=4, k=6 and x=3/2.
// Each member must be a single term, so like terms have to be collected first.
std::optional<Line> divide_by_coefficient(const Line& line) {
  auto degree_one = [](const Member& m) -> std::optional<Rational> {
    if (m.size() != 1) return std::nullopt;
    auto mono = sh::monomial(m.front(), kX);
    if (!mono || mono->degree != 1) return std::nullopt;
    return mono->coefficient;
  };
  auto constant = [](const Member& m) -> std::optional<Rational> {
    if (m.size() != 1 || sh::has(m.front(), kX)) return std::nullopt;
    return sh::number(m.front());
  };
  std::optional<Rational> c, k;
  if (auto a = degree_one(line.left); a) {
    if (auto b = constant(line.right)) {
      c = a;
      k = b;
    }
  }
  if (!c) {
    auto cc = degree_one(line.right);
    auto d = constant(line.left);
    if (!cc || !d) return std::nullopt;
    c = cc;
    k = d;
  }
  // Zero cannot be divided by, and refusing 1 keeps x=5 from yielding itself again.
  if (*c == Rational::zero() || c->is_one()) return std::nullopt;
  auto v = k->div(*c);
  if (!v) return std::nullopt;
  return Line{{Expr::Symbol{std::string(kX)}}, {sh::num(*v)}};
}

}  // namespace

std::optional<Line> apply(const Line& line, Intent intent) {
  switch (intent.kind) {
    case Kind::ClearDenominators: return clear_denominators(line);
    case Kind::Distribute: return distribute(line);
    case Kind::ExpandBrackets: return expand_brackets(line);
    case Kind::CancelOnBoth: return cancel_on_both(line);
    case Kind::UnknownsLeft: return unknowns_left(line, intent.payload);
    case Kind::NumbersRight: return numbers_right(line, intent.payload);
    case Kind::TransposeBoth: {
      Member xl = of_x(line.left), nl = numbers(line.left), xr = of_x(line.right), nr = numbers(line.right);
      // With no x on the right and no number on the left, nothing would cross.
      if (xr.empty() && nl.empty()) return std::nullopt;
      // 5x+1=2x+7 becomes 5x-2x=7-1. `or_zero` comes last because dropping zeros can leave the
      // side empty.
      return Line{or_zero(joined(xl, flipped(xr))), or_zero(without_zero(joined(nr, flipped(nl))))};
    }
    case Kind::TransposeMirror: {
      Member xl = of_x(line.left), nl = numbers(line.left), xr = of_x(line.right), nr = numbers(line.right);
      if (xl.empty() && nr.empty()) return std::nullopt;
      // The unknowns gather on the right: 2x+7=5x+1 becomes -1+7=5x-2x, with the number that
      // crossed written first.
      return Line{or_zero(joined(flipped(nr), nl)), or_zero(joined(xr, flipped(xl)))};
    }
    case Kind::SwapAndSigns: return Line{flipped(line.right), flipped(line.left)};
    case Kind::CollectLike: return collect_like(line);
    case Kind::CollectAndSigns: {
      auto collected_line = collect_like(line);
      if (!collected_line) return std::nullopt;
      // Both moves make one line: 2x-5x=6 becomes 3x=-6 without showing -3x=6.
      return change_signs(*collected_line);
    }
    case Kind::ChangeSigns: return change_signs(line);
    case Kind::DivideByCoefficient: return divide_by_coefficient(line);
    case Kind::SwapMembers: return Line{line.right, line.left};
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return std::nullopt;
}

}  // namespace lumaro::working::book
