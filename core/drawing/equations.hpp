// Exact lines and parabolas of the plane: y = m·x + q and y = a·x² + b·x + c.
//
// Writes them as short texts in the learner's notation (y=2x+1, y=x^2/2-2),
// which the scalar reader reads back; finds the exact y of a written line at
// chosen integer x, and from those the slope and intercept of a straight line
// or the coefficients of a parabola by finite differences; evaluates a
// quadratic and finds its vertex.
//
// Everything is exact. What cannot be had is none: notation that does not
// read, letters other than x and y, a line not of the first degree in y, values
// on no line or parabola, an exhausted budget, a value beyond the 256-bit
// bound. No MathError leaves this module; callers decide what none means.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/drawing/strokes.hpp"
#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"
#include "core/scalar/item.hpp"

namespace lumaro::drawing {

// y = m·x + q.
struct Slope {
  Rational m;
  Rational q;
  friend bool operator==(const Slope&, const Slope&) = default;
};

// y = a·x² + b·x + c; a may be 0, and the triple is then a line.
struct Quadratic {
  Rational a;
  Rational b;
  Rational c;
  friend bool operator==(const Quadratic&, const Quadratic&) = default;
};

// "3", "-2/3".
std::string plain(const Rational& value);
// "y=2x+1", "y=-3x/4+1/2", "y=5", "y=0".
std::string line_text(const Rational& m, const Rational& q);
// The line through two grid points: "x=3" when they share x.
std::string line_through(const GridPoint& first, const GridPoint& second);
// "y=x^2-2x+1", "y=-3x^2/4+x"; a line when a = 0.
std::string quadratic_text(const Quadratic& quadratic);

// The exact y at each x of a line in x and y (first degree in y), or none.
std::optional<std::vector<Rational>> ys_of(std::string_view text, std::span<const std::int64_t> xs);
std::optional<std::vector<Rational>> ys_of_item(const scalar::ScalarItem& item, std::span<const std::int64_t> xs);

// The polynomial of degree at most two through the values at x = −2 … 2.
std::optional<Quadratic> coefficients(std::span<const Rational> ys);
std::optional<Quadratic> quadratic_of(std::string_view text);
std::optional<Quadratic> quadratic_of_item(const scalar::ScalarItem& item);
std::optional<Slope> slope_of_line(std::string_view text);

std::optional<Rational> quadratic_at(const Quadratic& quadratic, const Rational& x);
// The vertex (h, k); none for a = 0.
std::optional<Vertex> vertex_of(const Quadratic& quadratic);

}  // namespace lumaro::drawing
