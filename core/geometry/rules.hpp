// The rule of each constructor kind: how one object's figure is made from the
// figures of the objects it names, its own expressions and the notebook's
// functions.
//
// A rule evaluates its constructor's expressions exactly with the symbol
// values, reads each named object as a point, a line (a line, or a segment's
// carrier), a circle or a vector, and builds the figure with the exact point
// helpers; the four transformations go to `transform` and the intersection to
// `operations::intersect`. It reads its inputs in a fixed order and returns
// the first failure met, so of two faulty inputs the first-read one is named.
// Rules charge nothing themselves; evaluation, comparison and the helpers do.
//
// Where a rule computes a quantity it stores the exact value. Two components
// are stored as read: the direction a parallel or a perpendicular takes over
// from a segment (its unevaluated end - start), and a perpendicular's second
// component.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/budget/budget.hpp"
#include "core/failures/math_error.hpp"
#include "core/functions/declared.hpp"
#include "core/geometry/figure.hpp"
#include "core/geometry/object.hpp"

namespace lumaro::geometry {

// The notebook's functions that constructors name, by reference text.
using Functions = std::map<std::string, functions::FunctionSpec, std::less<>>;
// The figures of the objects a constructor names, by identity.
using DependencyFigures = std::map<std::string, Figure, std::less<>>;

core::Result<Figure> figure_rule(const Object& object, const DependencyFigures& figures,
                                 const functions::expression::Bindings& values, const Functions& functions,
                                 algebra::Budget& budget);

}  // namespace lumaro::geometry
