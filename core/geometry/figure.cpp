/*
 * Describes figures to the JSON writer through static tables. Each alternative with fields has a
 * record, and the variant table joins those records to their kind tags. The tag lookup in kind
 * uses the same table, so the written form and the kind word cannot differ.
 */
#include "core/geometry/figure.hpp"

#include <iterator>

namespace lumaro::geometry {
namespace {

using json::field;

// Pastes the type name into the function name, so Point yields figure_Point_record, which the
// variant table refers to.
#define LUMARO_FIGURE_RECORD(Type, ...)                                                                     \
  LUMARO_JSON_RECORD(figure_##Type##_record, figure::Type, "Figure::" #Type, json::Unknown::Skip, true, \
                     __VA_ARGS__)

LUMARO_FIGURE_RECORD(Point, field<&Node::point>("point"))
LUMARO_FIGURE_RECORD(Vector, field<&Node::origin>("origin"), field<&Node::end>("end"))
LUMARO_FIGURE_RECORD(Line, field<&Node::origin>("origin"), field<&Node::direction>("direction"))
LUMARO_FIGURE_RECORD(Segment, field<&Node::start>("start"), field<&Node::end>("end"))
LUMARO_FIGURE_RECORD(Circle, field<&Node::centre>("centre"), field<&Node::radius>("radius"),
                     field<&Node::degenerate>("degenerate"))
LUMARO_FIGURE_RECORD(FunctionCurve, field<&Node::function>("function"))

#undef LUMARO_FIGURE_RECORD

const json::Record& figure_empty_record() {
  // Shared by both sets without fields; only the tag tells them apart.
  static const json::Record record{"Figure::set", {}};
  return record;
}

}  // namespace

const json::Record& Point::json_record() {
  static const json::Field fields[] = {field<&Point::x>("x"), field<&Point::y>("y")};
  static const json::Record record{"Point", fields};
  return record;
}

std::string_view Figure::kind() const { return json_variant().alternatives[index()].tag; }

const json::Variant& Figure::json_variant() {
  // Rows must follow the order of FigureBase, because kind indexes them by the variant's index: a
  // circle has index 4 and takes the fifth row.
  static const json::Alternative alternatives[] = {
      {"point", &figure_Point_record()},
      {"vector", &figure_Vector_record()},
      {"line", &figure_Line_record()},
      {"segment", &figure_Segment_record()},
      {"circle", &figure_Circle_record()},
      {"functionCurve", &figure_FunctionCurve_record()},
      {"coincidentSet", &figure_empty_record()},
      {"emptySet", &figure_empty_record()},
  };
  // Compares counts only, so a new alternative without a row fails to compile, while the order is
  // kept by hand.
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  static const json::Variant variant = json::variant_of<Figure>("Figure", alternatives);
  return variant;
}

}  // namespace lumaro::geometry
