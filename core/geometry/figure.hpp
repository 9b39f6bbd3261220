// What an object of a construction resolves to: exact points and the eight
// kinds of figure built from them.
//
// Every coordinate and radius is an exact function expression, never a
// floating-point value. The records are plain values: a copy of a figure
// copies every expression in it, and == is structural.
//
// JSON form (written as JSON values, keys in byte order): a point is
// {"x","y"}; a figure is an object holding "kind" beside its fields, so the
// two sets that carry nothing are {"kind":"coincidentSet"} and
// {"kind":"emptySet"}. Figures are only written; nothing reads them back but
// tests.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/functions/expression.hpp"
#include "core/json/record.hpp"

namespace lumaro::geometry {

using functions::expression::Expr;

struct Point {
  Expr x;
  Expr y;

  bool operator==(const Point&) const = default;
  static const json::Record& json_record();
};

namespace figure {

struct Point {
  geometry::Point point;
  bool operator==(const Point&) const = default;
};
struct Vector {
  geometry::Point origin;
  geometry::Point end;
  bool operator==(const Vector&) const = default;
};
// origin + t * direction for every real t; the direction is never zero.
struct Line {
  geometry::Point origin;
  geometry::Point direction;
  bool operator==(const Line&) const = default;
};
struct Segment {
  geometry::Point start;
  geometry::Point end;
  bool operator==(const Segment&) const = default;
};
// `degenerate` exactly when the radius is zero.
struct Circle {
  geometry::Point centre;
  Expr radius;
  bool degenerate = false;
  bool operator==(const Circle&) const = default;
};
// The graph of a function of the notebook, by reference.
struct FunctionCurve {
  std::string function;
  bool operator==(const FunctionCurve&) const = default;
};
// Two figures that meet everywhere (the same line, the same circle).
struct CoincidentSet {
  bool operator==(const CoincidentSet&) const = default;
};
// Two figures that do not meet.
struct EmptySet {
  bool operator==(const EmptySet&) const = default;
};

}  // namespace figure

using FigureBase = std::variant<figure::Point, figure::Vector, figure::Line, figure::Segment, figure::Circle,
                                figure::FunctionCurve, figure::CoincidentSet, figure::EmptySet>;

struct Figure : FigureBase {
  using Base = FigureBase;
  using Base::Base;

  friend bool operator==(const Figure& a, const Figure& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }

  // The "kind" tag, such as "coincidentSet".
  std::string_view kind() const;

  static const json::Variant& json_variant();
};

}  // namespace lumaro::geometry
