/*
 * Builds wrong versions of coordinate-plane answers: points, crossings, lines, slopes, vertices
 * and parabolas. Lines and parabolas are recovered from values at a few whole x, written as text
 * and read back, so right and wrong items take the same route into expressions. The crossing check
 * solves the system and hands its solution to point, while parabola and curve share the two wrong
 * parabolas of wrong_triples. An input whose shape does not match or whose arithmetic fails gives
 * an empty result.
 */
#include "core/slips/plane.hpp"

#include <array>
#include <cstdint>
#include <set>

#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/interpret/interpret.hpp"
#include "core/slips/build.hpp"
#include "core/slips/common.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::slips::plane {

namespace {

using scalar::Related;

// Matches keys with a colon right before the last character: "g:x" ends in x, but a bare "x" or
// "g:ax" does not.
bool ends_in(std::string_view key, char letter) {
  return key.size() >= 2 && key[key.size() - 2] == ':' && key.back() == letter;
}

// Gives "g" for "g:x" and an empty view when there is no colon. The result points into key, which
// must stay alive while it is used.
std::string_view prefix_of(std::string_view key) {
  const std::size_t colon = key.rfind(':');
  return colon == std::string_view::npos ? std::string_view() : key.substr(0, colon);
}

// The returned pointer refers to the id inside e, so it is good for as long as e is.
const std::string* symbol_key(const Expr& e) {
  const auto* s = std::get_if<Expr::Symbol>(&e);
  return s == nullptr ? nullptr : &s->id;
}

std::string point_text(const std::string& first, const std::string& second) {
  return "(" + first + ";" + second + ")";
}
std::string spelled_point(const Rational& a, const Rational& b) {
  return point_text(spell(num(a), 0), spell(num(b), 0));
}

// The order of the two relations is kept, with k1 first.
ScalarItem point_item(const std::string& k1, const Rational& a, const std::string& k2, const Rational& b) {
  std::vector<Related> relations;
  relations.push_back(Related{"eq", Expr::Symbol{k1}, num(a)});
  relations.push_back(Related{"eq", Expr::Symbol{k2}, num(b)});
  return ScalarItem::Joined{"and", std::move(relations)};
}

// Text that cannot be interpreted becomes none, which lets callers skip that item.
std::optional<ScalarItem> read_back(const std::string& text, std::string_view prefix) {
  core::Result<scalar::Interpretation> read = scalar::interpret(text, prefix);
  if (!read) return std::nullopt;
  return std::move(read->item);
}

std::optional<ScalarItem> quadratic_item(std::string_view prefix, const drawing::Quadratic& c) {
  return read_back(drawing::quadratic_text(c), prefix);
}

// The side that is the symbol y and the other side, the left tried first.
std::optional<std::pair<const std::string*, const Expr*>> y_equals(const Expr& left, const Expr& right) {
  if (const std::string* k = symbol_key(left); k != nullptr && ends_in(*k, 'y')) return std::pair{k, &right};
  if (const std::string* k = symbol_key(right); k != nullptr && ends_in(*k, 'y')) return std::pair{k, &left};
  return std::nullopt;
}

// The parabola turned upside down about its vertex and the one mirrored in the
// y-axis, in this order.
std::optional<std::array<std::pair<Slip, drawing::Quadratic>, 2>> wrong_triples(const drawing::Quadratic& c,
                                                                                const lumaro::Vertex& v) {
  // Turning about the vertex height k maps y to 2k - y, hence the constant 2k - c. For x^2 - 4x +
  // 3 with vertex (2, -1) this gives -x^2 + 4x - 5, which has the same vertex; mirroring gives x^2
  // + 4x + 3 with vertex (-2, -1).
  std::optional<Rational> two_k = checked(rat(2).mul(v.y));
  if (!two_k) return std::nullopt;
  std::optional<Rational> constant = checked(two_k->sub(c.c));
  if (!constant) return std::nullopt;
  return std::array<std::pair<Slip, drawing::Quadratic>, 2>{
      std::pair{Slip::parabola_upside_down, drawing::Quadratic{c.a.neg(), c.b.neg(), *constant}},
      std::pair{Slip::vertex_sign, drawing::Quadratic{c.a, c.b.neg(), c.c}}};
}

Named parabola_values(const drawing::Quadratic& c, const lumaro::Vertex& v, const drawing::Quadratic& drawn) {
  return Named{{"function", drawing::quadratic_text(c)},
               {"a", plain(c.a)},
               {"vertex", point_text(plain(v.x), plain(v.y))},
               {"drawn", drawing::quadratic_text(drawn)}};
}

// Compares exactly, with no tolerance, taking p[0] as x and p[1] as y. An empty list of points
// fits whatever the parabola.
bool fits(const drawing::Quadratic& c, const std::vector<drawing::GridPoint>& points) {
  for (const drawing::GridPoint& p : points) {
    std::optional<Rational> y = drawing::quadratic_at(c, rat(p[0]));
    if (!y || *y != rat(p[1])) return false;
  }
  return true;
}

}  // namespace

// Takes 5 - 2 apart into 5 and 2. The sum must have two terms with the second under a Negate, and
// both must be numbers, so 5 + 2 and x - 2 are refused.
std::optional<std::pair<Expr, Expr>> difference(const Expr& e) {
  const auto* a = std::get_if<Expr::Add>(&e);
  if (a == nullptr || a->terms.size() != 2) return std::nullopt;
  const auto* n = std::get_if<Expr::Negate>(&a->terms[1]);
  if (n == nullptr || !number(a->terms[0]) || !number(*n->value)) return std::nullopt;
  return std::pair{a->terms[0], *n->value};
}

std::string plain(const Rational& r) { return drawing::plain(r); }

std::optional<ScalarItem> line_item(std::string_view prefix, const Rational& m, const Rational& b) {
  return read_back(drawing::line_text(m, b), prefix);
}

// Evaluates e at x = 0, 1 and 2 and asks for equal steps. For 2x + 1 the values 1, 3, 5 give slope
// 2 and intercept 1; for x^2 the values 0, 1, 4 step by 1 and then 3, so there is no slope.
std::optional<std::pair<Rational, Rational>> slope_of(const Expr& e, std::string_view x_key) {
  std::array<Rational, 3> f;
  for (std::int64_t i = 0; i < 3; ++i) {
    // Renewed for each x, so the cost of one evaluation does not count against the next.
    algebra::Budget budget = algebra::Budget::default_();
    algebra::lines::Values values{{std::string(x_key), rat(i)}};
    core::Result<algebra::lines::Sides> sides =
        algebra::lines::sides(ScalarItem::Expression{e}, values, budget);
    if (!sides || !sides->value) return std::nullopt;
    f[static_cast<std::size_t>(i)] = *sides->value;
  }
  std::optional<Rational> d1 = checked(f[1].sub(f[0]));
  std::optional<Rational> d2 = checked(f[2].sub(f[1]));
  if (!d1 || !d2 || *d1 != *d2) return std::nullopt;
  return std::pair{*d1, f[0]};
}

// Expects two relations of the form symbol = number, the first being the horizontal coordinate.
// From (2;3) come (3;2), then (-2;3), then (2;-3).
std::vector<Found> point(const std::vector<Related>& relations) {
  std::vector<Found> out;
  if (relations.size() != 2) return out;
  std::array<std::pair<std::string, Rational>, 2> given;
  for (std::size_t i = 0; i < 2; ++i) {
    const Related& r = relations[i];
    const std::string* key = symbol_key(r.left);
    if (r.operator_ != "eq" || key == nullptr) return out;
    std::optional<Rational> v = number(r.right);
    if (!v) return out;
    given[i] = {*key, *v};
  }
  const auto& [k1, a] = given[0];
  const auto& [k2, b] = given[1];
  // The same key twice does not describe a point.
  if (k1 == k2) return out;
  const std::string asked = spelled_point(a, b);
  auto push = [&](Slip slip, const Rational& first, const Rational& second, const char* coordinate) {
    Named values{{"asked", asked}, {"marked", spelled_point(first, second)}};
    if (coordinate != nullptr) values.emplace_back("coordinate", coordinate);
    out.push_back(Found{point_item(k1, first, k2, second), point_item(k1, a, k2, b), asked, std::move(values), slip});
  };
  // Each condition drops a change that would give back the asked point: swapping equal coordinates
  // or changing the sign of 0.
  if (a != b) push(Slip::coordinates_swapped, b, a, nullptr);
  if (a != Rational::zero()) push(Slip::coordinate_sign, a.neg(), b, "x");
  if (b != Rational::zero()) push(Slip::coordinate_sign, a, b.neg(), "y");
  return out;
}

// Needs a system with a single solution; any other outcome gives no hits.
std::vector<Found> crossing(const std::vector<Related>& relations) {
  std::vector<Found> out;
  algebra::Budget budget = algebra::Budget::default_();
  core::Result<algebra::lines::System> solved =
      algebra::lines::system_solution(ScalarItem::Joined{"and", relations}, budget);
  if (!solved) return out;
  const auto* one = std::get_if<algebra::lines::System::One>(&*solved);
  if (one == nullptr) return out;
  const std::pair<const std::string, Rational>* x = nullptr;
  const std::pair<const std::string, Rational>* y = nullptr;
  for (const auto& entry : one->values) {
    if (x == nullptr && ends_in(entry.first, 'x')) x = &entry;
    if (y == nullptr && ends_in(entry.first, 'y')) y = &entry;
  }
  if (x == nullptr || y == nullptr) return out;
  // The x relation goes first whatever order the solver lists its values in, because point reads
  // the first as the horizontal coordinate.
  std::vector<Related> marked;
  marked.push_back(Related{"eq", Expr::Symbol{x->first}, num(x->second)});
  marked.push_back(Related{"eq", Expr::Symbol{y->first}, num(y->second)});
  // Sign slips are left out for a crossing. A crossing at (2;3) gives (3;2), and one at (2;2)
  // gives nothing.
  for (Found& f : point(marked))
    if (f.slip == Slip::coordinates_swapped) out.push_back(std::move(f));
  return out;
}

// For y = 2x + 4 the wrong lines are y = 2x - 8, y = x/2 + 4 and y = -2x + 4, in this order.
std::vector<Found> line(const Expr& left, const Expr& right) {
  std::vector<Found> out;
  std::optional<std::pair<const std::string*, const Expr*>> y = y_equals(left, right);
  if (!y) return out;
  const Expr& e = *y->second;
  std::set<std::string> ids = symbols(e);
  // The other side must hold x and no further symbol, so a constant such as y = 3 ends here.
  if (ids.size() != 1 || !ends_in(*ids.begin(), 'x')) return out;
  const std::string& x_key = *ids.begin();
  std::optional<std::pair<Rational, Rational>> mb = slope_of(e, x_key);
  if (!mb) return out;
  const auto& [m, b] = *mb;
  // A zero slope has no reciprocal and no sign to change.
  if (m == Rational::zero()) return out;
  // This view points into ids, which therefore has to live until the last line_item call.
  const std::string_view prefix = prefix_of(x_key);
  std::optional<ScalarItem> right_item = line_item(prefix, m, b);
  if (!right_item) return out;
  const std::string right_text = drawing::line_text(m, b);
  auto push = [&](Slip slip, const Rational& wm, const Rational& wb) {
    std::optional<ScalarItem> wrong = line_item(prefix, wm, wb);
    if (!wrong) return;
    Named values{{"m", plain(m)}, {"b", plain(b)}, {"line", right_text}, {"wrong", drawing::line_text(wm, wb)}};
    out.push_back(Found{std::move(*wrong), *right_item, right_text, std::move(values), slip});
  };
  if (b != Rational::zero()) {
    // Taking b as the crossing with the x-axis gives y = m(x - b), so the constant becomes -m·b:
    // slope 2 and b = 4 give -8, and 2·4 - 8 is 0.
    if (std::optional<Rational> mb_product = checked(m.mul(b))) push(Slip::intercept_on_x, m, mb_product->neg());
  }
  // Slopes 1 and -1 equal their own reciprocal and are skipped.
  if (std::optional<Rational> inverse = checked(Rational::one().div(m)); inverse && *inverse != m)
    push(Slip::slope_upside_down, *inverse, b);
  push(Slip::slope_sign, m.neg(), b);
  return out;
}

// Works on the quotient as written, without evaluating it: (5 - 1)/(4 - 2) gives (4 - 2)/(5 - 1)
// upside down and (5 - 1)/(2 - 4) with the run reversed.
std::vector<Found> slope(const Expr& left, const Expr& right) {
  std::vector<Found> out;
  const std::string* key = symbol_key(left);
  const auto* quotient = std::get_if<Expr::Divide>(&right);
  if (key == nullptr || quotient == nullptr) return out;
  std::optional<std::pair<Expr, Expr>> rise = difference(*quotient->numerator);
  std::optional<std::pair<Expr, Expr>> run = difference(*quotient->denominator);
  if (!rise || !run) return out;
  const auto& [y2, y1] = *rise;
  const auto& [x2, x1] = *run;
  const ScalarItem right_item = relation(Expr::Symbol{*key}, right);
  // Builds (p - q)/(r - s) directly from nodes, so the four written numbers stay visible in the
  // wrong line.
  auto over = [](const Expr& p, const Expr& q, const Expr& r, const Expr& s) -> Expr {
    return Expr::Divide{Expr{Expr::Add{{p, Expr{Expr::Negate{q}}}}}, Expr{Expr::Add{{r, Expr{Expr::Negate{s}}}}}};
  };
  auto push = [&](Slip slip, Expr wrong) {
    Named values{{"rise", spell(*quotient->numerator, 0)},
                 {"run", spell(*quotient->denominator, 0)},
                 {"slope", spell(right, 0)},
                 {"wrong", spell(wrong, 0)}};
    out.push_back(Found{relation(Expr::Symbol{*key}, std::move(wrong)), right_item, std::nullopt, std::move(values),
                        slip});
  };
  push(Slip::slope_upside_down, over(x2, x1, y2, y1));
  push(Slip::slope_sign, over(y2, y1, x1, x2));
  return out;
}

// Drops the minus from a vertex quotient, whether it stands before the fraction or on the
// numerator: -(4/2) and (-4)/2 both give 4/2. A right side in another shape leaves without empty
// and gives no hit.
std::vector<Found> vertex(const Expr& left, const Expr& right) {
  std::vector<Found> out;
  const std::string* key = symbol_key(left);
  if (key == nullptr || !ends_in(*key, 'U')) return out;
  std::optional<Expr> without;
  if (const auto* n = std::get_if<Expr::Negate>(&right)) {
    if (const auto* d = std::get_if<Expr::Divide>(&*n->value)) without = Expr::Divide{*d->numerator, *d->denominator};
  } else if (const auto* d = std::get_if<Expr::Divide>(&right)) {
    if (const auto* n = std::get_if<Expr::Negate>(&*d->numerator))
      without = Expr::Divide{*n->value, *d->denominator};
  }
  if (!without) return out;
  // The wrong text is spelled out before the next statement moves the expression away.
  Named values{{"vertex", spell(right, 0)}, {"wrong", spell(*without, 0)}};
  out.push_back(Found{relation(left, std::move(*without)), relation(left, right), std::nullopt, std::move(values),
                      Slip::vertex_sign});
  return out;
}

// Samples the relation at five x values and recovers a, b and c from the results. The prefix comes
// from the y symbol here, whereas line takes it from x.
std::vector<Found> parabola(const Expr& left, const Expr& right) {
  std::vector<Found> out;
  std::optional<std::pair<const std::string*, const Expr*>> y = y_equals(left, right);
  if (!y) return out;
  const std::string_view prefix = prefix_of(*y->first);
  static constexpr std::int64_t kXs[] = {-2, -1, 0, 1, 2};
  std::optional<std::vector<Rational>> ys = drawing::ys_of_item(relation(left, right), kXs);
  if (!ys) return out;
  std::optional<drawing::Quadratic> c = drawing::coefficients(*ys);
  // With a = 0 the curve is a line and has no vertex to work from.
  if (!c || c->a == Rational::zero()) return out;
  std::optional<lumaro::Vertex> v = drawing::vertex_of(*c);
  if (!v) return out;
  std::optional<ScalarItem> right_item = quadratic_item(prefix, *c);
  if (!right_item) return out;
  std::optional<std::array<std::pair<Slip, drawing::Quadratic>, 2>> triples = wrong_triples(*c, *v);
  if (!triples) return out;
  const std::string text = drawing::quadratic_text(*c);
  for (const auto& [slip, triple] : *triples) {
    // With b = 0 the mirrored parabola is the right one again: x^2 + 1 leaves just -x^2 + 1 as a
    // wrong curve.
    if (triple == *c) continue;
    std::optional<ScalarItem> wrong = quadratic_item(prefix, triple);
    if (!wrong) continue;
    out.push_back(Found{std::move(*wrong), *right_item, text, parabola_values(*c, *v, triple), slip});
  }
  return out;
}

// Names the slip behind a set of drawn points. All points must lie on the wrong parabola, and the
// upside-down one is tried first, so it wins if both would fit.
std::optional<std::pair<Slip, Named>> curve(const drawing::Quadratic& asked,
                                            const std::vector<drawing::GridPoint>& points) {
  std::optional<lumaro::Vertex> v = drawing::vertex_of(asked);
  if (!v) return std::nullopt;
  std::optional<std::array<std::pair<Slip, drawing::Quadratic>, 2>> triples = wrong_triples(asked, *v);
  if (!triples) return std::nullopt;
  // A drawing on the asked parabola is right, even where a wrong parabola passes
  // through the same points (the vertex itself, or every point when b = 0 and
  // the mirrored parabola is the asked one).
  if (fits(asked, points)) return std::nullopt;
  for (const auto& [slip, triple] : *triples) {
    if (triple == asked || !fits(triple, points)) continue;
    return std::pair{slip, parabola_values(asked, *v, triple)};
  }
  return std::nullopt;
}

}  // namespace lumaro::slips::plane
