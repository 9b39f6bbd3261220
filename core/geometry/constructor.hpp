// How one object of a plane construction is made: from exact numbers, from
// other objects of the same construction (by identity), or from a function of
// the notebook (by reference).
//
// A Constructor is one of seventeen kinds. Every field is required; texts and
// expressions are owned, so a constructor is a plain value (deep copies,
// structural ==). Nothing is checked when a constructor is built or read:
// empty or very long texts, identities that name no object, a branch other
// than the four the intersections know, expressions of any size all pass here.
// `validate` (validate.hpp) bounds the expressions and the identities, and
// resolution judges the references.
//
// JSON form: an object holding "kind" (the kind's tag) beside the kind's
// fields. These records travel as JSON values, whose keys come out in byte
// order ({"centre":..,"kind":"circle","radius":..}); write a stored or
// compared text with json::write(json::to_value(c)), not json::to_text, whose
// declared order ("kind" first) is not the form others read back byte for
// byte. `Constructor::read` is the reader: a keyed object or the positional
// form [tag, field...] with exactly the kind's fields; unknown keys are
// skipped, a missing field, a wrong type or an unknown tag refused.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "core/functions/expression.hpp"
#include "core/json/record.hpp"

namespace lumaro::geometry {

using functions::expression::Expr;

// Identity fields name an object of the same construction; `function` fields
// name a function of the notebook. Angles are in radians.
namespace constructor {

struct FreePoint {
  Expr x;
  Expr y;
  bool operator==(const FreePoint&) const = default;
};
struct Vector {
  std::string first;
  std::string second;
  bool operator==(const Vector&) const = default;
};
struct Midpoint {
  std::string first;
  std::string second;
  bool operator==(const Midpoint&) const = default;
};
struct Line {
  std::string first;
  std::string second;
  bool operator==(const Line&) const = default;
};
struct Segment {
  std::string first;
  std::string second;
  bool operator==(const Segment&) const = default;
};
struct Circle {
  std::string centre;
  Expr radius;
  bool operator==(const Circle&) const = default;
};
struct PointOnCircle {
  std::string circle;
  Expr angle;
  bool operator==(const PointOnCircle&) const = default;
};
struct PointOnFunction {
  std::string function;
  Expr input;
  bool operator==(const PointOnFunction&) const = default;
};
struct FunctionCurve {
  std::string function;
  bool operator==(const FunctionCurve&) const = default;
};
struct Parallel {
  std::string line;
  std::string point;
  bool operator==(const Parallel&) const = default;
};
struct Perpendicular {
  std::string line;
  std::string point;
  bool operator==(const Perpendicular&) const = default;
};
// The foot of the perpendicular from `point` to `line` (point first, unlike
// Parallel and Perpendicular).
struct Projection {
  std::string point;
  std::string line;
  bool operator==(const Projection&) const = default;
};
// `branch` picks one of two meeting points; any text is held here.
struct Intersection {
  std::string first;
  std::string second;
  std::string branch;
  bool operator==(const Intersection&) const = default;
};
struct Translation {
  std::string object;
  std::string vector;
  bool operator==(const Translation&) const = default;
};
struct Rotation {
  std::string object;
  std::string centre;
  Expr angle;
  bool operator==(const Rotation&) const = default;
};
struct Reflection {
  std::string object;
  std::string line;
  bool operator==(const Reflection&) const = default;
};
struct Dilation {
  std::string object;
  std::string centre;
  Expr factor;
  bool operator==(const Dilation&) const = default;
};

}  // namespace constructor

// At most two entries, kept in place: the inputs of one constructor.
template <class T>
class Pair {
 public:
  void push_back(T value) { items_[count_++] = value; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + count_; }

 private:
  std::array<T, 2> items_{};
  std::size_t count_ = 0;
};

// Old identity (or function reference) to new, byte for byte.
using Renames = std::map<std::string, std::string, std::less<>>;

using ConstructorBase =
    std::variant<constructor::FreePoint, constructor::Vector, constructor::Midpoint, constructor::Line,
                 constructor::Segment, constructor::Circle, constructor::PointOnCircle, constructor::PointOnFunction,
                 constructor::FunctionCurve, constructor::Parallel, constructor::Perpendicular,
                 constructor::Projection, constructor::Intersection, constructor::Translation,
                 constructor::Rotation, constructor::Reflection, constructor::Dilation>;

struct Constructor : ConstructorBase {
  using Base = ConstructorBase;
  using Base::Base;

  using FreePoint = constructor::FreePoint;
  using Vector = constructor::Vector;
  using Midpoint = constructor::Midpoint;
  using Line = constructor::Line;
  using Segment = constructor::Segment;
  using Circle = constructor::Circle;
  using PointOnCircle = constructor::PointOnCircle;
  using PointOnFunction = constructor::PointOnFunction;
  using FunctionCurve = constructor::FunctionCurve;
  using Parallel = constructor::Parallel;
  using Perpendicular = constructor::Perpendicular;
  using Projection = constructor::Projection;
  using Intersection = constructor::Intersection;
  using Translation = constructor::Translation;
  using Rotation = constructor::Rotation;
  using Reflection = constructor::Reflection;
  using Dilation = constructor::Dilation;

  friend bool operator==(const Constructor& a, const Constructor& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }

  // The "kind" tag, such as "pointOnCircle".
  std::string_view kind() const;

  // The exact expressions the constructor carries, in field order (a free
  // point's x then y; a circle's radius; an angle, an input or a factor).
  // The pointers live as long as the constructor is neither changed nor
  // destroyed.
  Pair<const Expr*> expressions() const;

  // The identities of the objects it is built on, duplicates kept: a line's
  // or a point's own pair in field order, but Parallel, Perpendicular and
  // Projection give their line before their point. Function references are
  // not objects and never appear. Views into the constructor, as above.
  Pair<std::string_view> dependencies() const;

  // Carries the constructor into a copy of its construction: each object
  // reference, and the function reference of PointOnFunction and
  // FunctionCurve, that `renames` holds is replaced once by its new text (a
  // replacement is not looked up again); every expression is rebuilt by
  // substituting `values` for its symbols. An intersection's branch never
  // changes.
  void remap(const Renames& renames, const functions::expression::Bindings& values);

  // The one reader of these records. Its failure text is for developers: the
  // application reports every refusal as its own "invalid_data".
  static json::Result<Constructor> read(const json::Value& value);

  static const json::Variant& json_variant();
};

}  // namespace lumaro::geometry
