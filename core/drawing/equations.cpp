/*
 * Writes lines and parabolas as text and recovers their coefficients from text by sampling. A text
 * is interpreted into an item, ys_of_item solves that item for y at a few integer x, and
 * coefficients or slope_of_line take differences of those values to find the polynomial. The
 * functions that return an optional give none as soon as one step fails. The writers build on each
 * other: quadratic_text puts its square term before what line_text writes for the rest.
 */
#include "core/drawing/equations.hpp"

#include <algorithm>
#include <set>

#include "core/budget/budget.hpp"
#include "core/lines/lines.hpp"
#include "core/support/result.hpp"
#include "core/interpret/interpret.hpp"

namespace lumaro::drawing {

namespace {

// Goes by way of decimal text; value() is taken without a test because a 64-bit integer over 1 is
// far inside the 256-bit bound.
Rational integer(std::int64_t value) { return Rational::make(std::to_string(value), "1").value(); }

bool is_zero(const Rational& value) { return value == Rational::zero(); }

// The coefficient of a power of x: "x", "-x", "2x", "x/2", "-3x/4".
std::string term(const Rational& k, std::string_view power) {
  // Callers handle zero first, since 0 would come out as "0x". A numerator of 1 or -1 leaves only
  // its sign, also over a denominator: -1/2 gives "-x/2".
  const std::string numerator = k.numerator();
  std::string out = numerator == "1" ? std::string(power) : numerator == "-1" ? "-" + std::string(power) : numerator + std::string(power);
  if (!k.is_integer()) out.append("/").append(k.denominator());
  return out;
}

// The exact operations below answer none instead of a MathError.
template <class T>
std::optional<T> ok(core::Result<T> result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

// Matches an id by its last two characters, a colon and the letter, whatever stands before them:
// "s:x" matches x, "s:ax" does not.
bool ends_with_letter(const std::string& id, char letter) {
  return id.size() >= 2 && id[id.size() - 2] == ':' && id.back() == letter;
}

}  // namespace

std::string plain(const Rational& value) {
  const std::string denominator = value.denominator();
  if (denominator == "1") return value.numerator();
  return value.numerator() + "/" + denominator;
}

std::string line_text(const Rational& m, const Rational& q) {
  const std::string x_term = is_zero(m) ? "" : term(m, "x");
  std::string constant;
  // The "+" is needed only between an x term and a constant that is not negative; a negative one
  // brings its own sign. So m = 2 with q = -1 gives y=2x-1, and m = 0 with q = 5 gives y=5.
  if (!is_zero(q)) constant = (!x_term.empty() && !q.is_negative() ? "+" : "") + plain(q);
  if (x_term.empty() && constant.empty()) return "y=0";
  return "y=" + x_term + constant;
}

std::string line_through(const GridPoint& first, const GridPoint& second) {
  // A vertical line has no slope. Leaving here also keeps run from being zero in the division
  // below, whose value() is taken without a test.
  if (first[0] == second[0]) return "x=" + std::to_string(first[0]);
  // Differences of 64-bit values and their products stay far inside 256 bits.
  const Rational rise = integer(second[1]).sub(integer(first[1])).value();
  const Rational run = integer(second[0]).sub(integer(first[0])).value();
  const Rational m = rise.div(run).value();
  // The intercept is y1 - m·x1. For (1;2) and (3;-1) the rise is -3 and the run 2, so m = -3/2, q
  // = 2 + 3/2 = 7/2 and the text is y=-3x/2+7/2.
  const Rational q = integer(first[1]).sub(m.mul(integer(first[0])).value()).value();
  return line_text(m, q);
}

std::string quadratic_text(const Quadratic& quadratic) {
  if (is_zero(quadratic.a)) return line_text(quadratic.b, quadratic.c);
  const std::string square = term(quadratic.a, "x^2");
  // Drops the "y=" of the line's text. When b and c are both zero, what remains is "0" and is left
  // out; otherwise a "+" is added unless the rest starts with its own minus.
  const std::string rest = line_text(quadratic.b, quadratic.c).substr(2);
  if (rest == "0") return "y=" + square;
  if (rest.starts_with('-')) return "y=" + square + rest;
  return "y=" + square + "+" + rest;
}

std::optional<std::vector<Rational>> ys_of_item(const scalar::ScalarItem& item, std::span<const std::int64_t> xs) {
  std::set<std::string> ids;
  for (const scalar::Expr& expr : item.expressions()) expr.symbols(ids);
  if (ids.empty()) return std::nullopt;
  for (const std::string& id : ids)
    if (!ends_with_letter(id, 'x') && !ends_with_letter(id, 'y')) return std::nullopt;
  const auto x_id = std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return ends_with_letter(id, 'x'); });
  const auto y_id = std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return ends_with_letter(id, 'y'); });
  // Both letters must occur in the item: a line without x, such as y=5, gives none.
  if (x_id == ids.end() || y_id == ids.end()) return std::nullopt;

  // One budget bounds the whole call, whatever notation the learner wrote.
  algebra::Budget budget = algebra::Budget::default_();
  // The value f of the item with y set to v. The steps below take the line to hold where f is
  // zero.
  const auto at = [&](const Rational& x, std::int64_t v) -> std::optional<Rational> {
    const algebra::lines::Values values{{*x_id, x}, {*y_id, integer(v)}};
    const auto sides = algebra::lines::sides(item, values, budget);
    if (!sides) return std::nullopt;
    return sides->value;
  };
  std::vector<Rational> ys;
  // f is taken at y = 0, 1 and 2. If f is left side less right side, y=2x+1 at x = 3 gives -7, -6
  // and -5, so d = 1 and y = 7. With the sides swapped, f is 7, 6, 5 and d = -1, which again gives
  // 7.
  for (const std::int64_t x : xs) {
    const Rational at_x = integer(x);
    const auto f0 = at(at_x, 0);
    if (!f0) return std::nullopt;
    const auto f1 = at(at_x, 1);
    if (!f1) return std::nullopt;
    const auto f2 = at(at_x, 2);
    if (!f2) return std::nullopt;
    // First degree in y: equal differences, not zero.
    const auto d = ok(f1->sub(*f0));
    const auto next = ok(f2->sub(*f1));
    // For y^2=x the differences are 1 and 3, so it is refused. A zero d means that f does not
    // change with y, and there would be nothing to divide by.
    if (!d || !next || *d != *next || is_zero(*d)) return std::nullopt;
    // Solves f0 + d·y = 0.
    const auto y = ok(f0->neg().div(*d));
    if (!y) return std::nullopt;
    ys.push_back(*y);
  }
  return ys;
}

std::optional<std::vector<Rational>> ys_of(std::string_view text, std::span<const std::int64_t> xs) {
  const auto read = scalar::interpret(text, "s");
  if (!read) return std::nullopt;
  return ys_of_item(read->item, xs);
}

// The values must stand in the order x = -2, -1, 0, 1, 2. Equal second differences show that one
// polynomial of degree at most two passes through all five. For x^2-2x+1 the values are 9, 4, 1,
// 0, 1, the first differences -5, -3, -1, 1 and the second 2, 2, 2.
std::optional<Quadratic> coefficients(std::span<const Rational> ys) {
  if (ys.size() != 5) return std::nullopt;
  std::vector<Rational> first, second;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const auto d = ok(ys[i + 1].sub(ys[i]));
    if (!d) return std::nullopt;
    first.push_back(*d);
  }
  for (std::size_t i = 0; i + 1 < first.size(); ++i) {
    const auto d = ok(first[i + 1].sub(first[i]));
    if (!d) return std::nullopt;
    second.push_back(*d);
  }
  for (std::size_t i = 0; i + 1 < second.size(); ++i)
    if (second[i] != second[i + 1]) return std::nullopt;
  const Rational two = integer(2);
  // At x = 1 and x = -1 the polynomial is a + b + c and a - b + c. Their sum less 2c is 2a, and
  // their difference is 2b. In the example, a = (4 + 0 - 2)/2 = 1 and b = (0 - 4)/2 = -2.
  const auto a = [&]() -> core::Result<Rational> {
    const Rational outer = LUMARO_TRY(ys[1].add(ys[3]));
    const Rational twice_middle = LUMARO_TRY(two.mul(ys[2]));
    return LUMARO_TRY(outer.sub(twice_middle)).div(two);
  }();
  const auto b = [&]() -> core::Result<Rational> { return LUMARO_TRY(ys[3].sub(ys[1])).div(two); }();
  if (!a || !b) return std::nullopt;
  // The value at x = 0 is c itself.
  return Quadratic{*a, *b, ys[2]};
}

namespace {
// The order and the spacing of one are what coefficients counts on.
constexpr std::int64_t kParabolaXs[] = {-2, -1, 0, 1, 2};
// Zero stands second, so slope_of_line finds the intercept at y[1]; moving it means changing that
// index.
constexpr std::int64_t kLineXs[] = {-1, 0, 1, 2};
}  // namespace

std::optional<Quadratic> quadratic_of(std::string_view text) {
  const auto ys = ys_of(text, kParabolaXs);
  if (!ys) return std::nullopt;
  return coefficients(*ys);
}

std::optional<Quadratic> quadratic_of_item(const scalar::ScalarItem& item) {
  const auto ys = ys_of_item(item, kParabolaXs);
  if (!ys) return std::nullopt;
  return coefficients(*ys);
}

std::optional<Slope> slope_of_line(std::string_view text) {
  const auto ys = ys_of(text, kLineXs);
  if (!ys) return std::nullopt;
  const auto& y = *ys;
  const auto d1 = ok(y[1].sub(y[0]));
  const auto d2 = ok(y[2].sub(y[1]));
  const auto d3 = ok(y[3].sub(y[2]));
  // With steps of one in x, each difference is the slope. A parabola fails here: y=x^2 gives 1, 0,
  // 1, 4 and differences -1, 1, 3.
  if (!d1 || !d2 || !d3 || *d1 != *d2 || *d3 != *d2) return std::nullopt;
  return Slope{*d2, y[1]};
}

std::optional<Rational> quadratic_at(const Quadratic& quadratic, const Rational& x) {
  // The steps sit in a lambda that returns a Result, so that a failed one ends the lambda and ok
  // turns it into none.
  return ok([&]() -> core::Result<Rational> {
    const Rational square = LUMARO_TRY(x.mul(x));
    const Rational a_term = LUMARO_TRY(quadratic.a.mul(square));
    const Rational b_term = LUMARO_TRY(quadratic.b.mul(x));
    return LUMARO_TRY(a_term.add(b_term)).add(quadratic.c);
  }());
}

std::optional<Vertex> vertex_of(const Quadratic& quadratic) {
  if (is_zero(quadratic.a)) return std::nullopt;
  const auto h = ok([&]() -> core::Result<Rational> {
    // h = -b/(2a), which is why a = 0 was refused above. For x^2-2x+1 this is 2/2 = 1, and the
    // value there gives k = 0.
    return quadratic.b.neg().div(LUMARO_TRY(integer(2).mul(quadratic.a)));
  }());
  if (!h) return std::nullopt;
  const auto k = quadratic_at(quadratic, *h);  // (a·h² + b·h) + c
  if (!k) return std::nullopt;
  return Vertex{*h, *k};
}

}  // namespace lumaro::drawing
