// The coordinates of a point of a construction as expressions in the
// construction's inputs.
//
// Where the exact resolution evaluates every quantity with given values and
// decides signs, this resolution keeps the symbols free and evaluates nothing:
// figures hold unevaluated trees built by plain vector algebra, and every
// special case is carried inside the expression as a condition of
// definedness. Each divisor is wrapped by `nonzero`, a circle's radius is
// restricted to [0, +inf), square roots are undefined below zero, and a point
// on a graph carries 0 * f(u) in its x so that x is undefined wherever f is.
// Exact evaluation of a coordinate at given input values therefore fails
// exactly where the construction is undefined, and gives the coordinate
// elsewhere. Parallel lines meet in a point no input can evaluate; there is
// no empty or coincident set here.
//
// Nothing is simplified beyond the builders' units, so expressions grow with
// every step; each produced point, line and circle expression is held to
// 1,024 nodes and the expression limits. Each call validates and resolves
// afresh, with a memo of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/geometry/figure.hpp"
#include "core/geometry/object.hpp"
#include "core/geometry/rules.hpp"

namespace lumaro::geometry::coordinates {

inline constexpr std::size_t kMaxCoordinateNodes = 1'024;
inline constexpr std::size_t kMaxDepth = 64;

// Symbolic figures by identity, for one call of `coordinate`.
using Memo = std::map<std::string, Figure, std::less<>>;

// The x or y expression (selector "x" or "y") of the point object `id`.
core::Result<Expr> coordinate(std::span<const Object> construction, std::string_view id, std::string_view selector,
                              const Functions& functions, algebra::Budget& budget);

// One object's symbolic figure, its references first; one unit per call.
core::Result<Figure> resolve(std::string_view id, std::span<const Object> construction, const Functions& functions,
                             Memo& memo, algebra::Budget& budget, std::size_t depth);

// The meeting point of two symbolic lines, a line and a circle, or two
// circles, with the branches of the exact intersection. Charges nothing.
core::Result<Point> intersection(const Figure& first, const Figure& second, std::string_view branch);

// The image of a point, vector, line, segment or circle under a point map; a
// circle's radius times `radius_factor` when there is one.
core::Result<Figure> map(const Figure& figure, const std::function<Point(const Point&)>& g,
                         const std::optional<Expr>& radius_factor);

// Vector algebra that builds and never evaluates. A difference is always
// a + b * (-1), never a negation.
Point sum(const Point& a, const Point& b);
Point scale(const Point& p, const Expr& k);
Point diff(const Point& a, const Point& b);
Expr dot(const Point& u, const Point& v);
Expr cross(const Point& u, const Point& v);
// e, defined only where e is not 0.
Expr nonzero(const Expr& e);

}  // namespace lumaro::geometry::coordinates
