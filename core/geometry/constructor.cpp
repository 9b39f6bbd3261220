// The constructor kinds' JSON declarations and their three per-kind tables
// (expressions, object references, renamed references), written once per kind
// below so that the order of each table stays visible beside its kind.
#include "core/geometry/constructor.hpp"

#include <iterator>
#include <type_traits>

namespace lumaro::geometry {
namespace {

using json::field;

#define LUMARO_CONSTRUCTOR_RECORD(Type, ...)                                                        \
  LUMARO_JSON_RECORD(constructor_##Type##_record, constructor::Type, "Constructor::" #Type, json::Unknown::Skip, \
                     true, __VA_ARGS__)

LUMARO_CONSTRUCTOR_RECORD(FreePoint, field<&Node::x>("x"), field<&Node::y>("y"))
LUMARO_CONSTRUCTOR_RECORD(Vector, field<&Node::first>("first"), field<&Node::second>("second"))
LUMARO_CONSTRUCTOR_RECORD(Midpoint, field<&Node::first>("first"), field<&Node::second>("second"))
LUMARO_CONSTRUCTOR_RECORD(Line, field<&Node::first>("first"), field<&Node::second>("second"))
LUMARO_CONSTRUCTOR_RECORD(Segment, field<&Node::first>("first"), field<&Node::second>("second"))
LUMARO_CONSTRUCTOR_RECORD(Circle, field<&Node::centre>("centre"), field<&Node::radius>("radius"))
LUMARO_CONSTRUCTOR_RECORD(PointOnCircle, field<&Node::circle>("circle"), field<&Node::angle>("angle"))
LUMARO_CONSTRUCTOR_RECORD(PointOnFunction, field<&Node::function>("function"), field<&Node::input>("input"))
LUMARO_CONSTRUCTOR_RECORD(FunctionCurve, field<&Node::function>("function"))
LUMARO_CONSTRUCTOR_RECORD(Parallel, field<&Node::line>("line"), field<&Node::point>("point"))
LUMARO_CONSTRUCTOR_RECORD(Perpendicular, field<&Node::line>("line"), field<&Node::point>("point"))
LUMARO_CONSTRUCTOR_RECORD(Projection, field<&Node::point>("point"), field<&Node::line>("line"))
LUMARO_CONSTRUCTOR_RECORD(Intersection, field<&Node::first>("first"), field<&Node::second>("second"),
                          field<&Node::branch>("branch"))
LUMARO_CONSTRUCTOR_RECORD(Translation, field<&Node::object>("object"), field<&Node::vector>("vector"))
LUMARO_CONSTRUCTOR_RECORD(Rotation, field<&Node::object>("object"), field<&Node::centre>("centre"),
                          field<&Node::angle>("angle"))
LUMARO_CONSTRUCTOR_RECORD(Reflection, field<&Node::object>("object"), field<&Node::line>("line"))
LUMARO_CONSTRUCTOR_RECORD(Dilation, field<&Node::object>("object"), field<&Node::centre>("centre"),
                          field<&Node::factor>("factor"))

#undef LUMARO_CONSTRUCTOR_RECORD

// The three tables of one kind K: `expressions` hands each expression field to
// `each` in its order, `dependencies` each object reference in resolution
// order, `references` each text that remap rewrites. The kind is taken as
// `auto&` so that one table serves reading (const) and remapping alike.
template <class K>
struct Table;

#define LUMARO_TABLE(Type, EXPRESSIONS, DEPENDENCIES, REFERENCES)                  \
  template <>                                                                      \
  struct Table<constructor::Type> {                                                \
    static void expressions([[maybe_unused]] auto& k, [[maybe_unused]] auto&& each) { EXPRESSIONS }  \
    static void dependencies([[maybe_unused]] auto& k, [[maybe_unused]] auto&& each) { DEPENDENCIES } \
    static void references([[maybe_unused]] auto& k, [[maybe_unused]] auto&& each) { REFERENCES }     \
  };

LUMARO_TABLE(FreePoint, each(k.x); each(k.y);, , )
LUMARO_TABLE(Vector, , each(k.first); each(k.second);, each(k.first); each(k.second);)
LUMARO_TABLE(Midpoint, , each(k.first); each(k.second);, each(k.first); each(k.second);)
LUMARO_TABLE(Line, , each(k.first); each(k.second);, each(k.first); each(k.second);)
LUMARO_TABLE(Segment, , each(k.first); each(k.second);, each(k.first); each(k.second);)
LUMARO_TABLE(Circle, each(k.radius);, each(k.centre);, each(k.centre);)
LUMARO_TABLE(PointOnCircle, each(k.angle);, each(k.circle);, each(k.circle);)
// A function is no object of the construction, yet a copied construction must
// follow its function into the copy.
LUMARO_TABLE(PointOnFunction, each(k.input);, , each(k.function);)
LUMARO_TABLE(FunctionCurve, , , each(k.function);)
// Parallel, Perpendicular and Projection resolve their line before their point,
// whatever order they declare.
LUMARO_TABLE(Parallel, , each(k.line); each(k.point);, each(k.line); each(k.point);)
LUMARO_TABLE(Perpendicular, , each(k.line); each(k.point);, each(k.line); each(k.point);)
LUMARO_TABLE(Projection, , each(k.line); each(k.point);, each(k.point); each(k.line);)
// The branch is neither an input nor renamed.
LUMARO_TABLE(Intersection, , each(k.first); each(k.second);, each(k.first); each(k.second);)
LUMARO_TABLE(Translation, , each(k.object); each(k.vector);, each(k.object); each(k.vector);)
LUMARO_TABLE(Rotation, each(k.angle);, each(k.object); each(k.centre);, each(k.object); each(k.centre);)
LUMARO_TABLE(Reflection, , each(k.object); each(k.line);, each(k.object); each(k.line);)
LUMARO_TABLE(Dilation, each(k.factor);, each(k.object); each(k.centre);, each(k.object); each(k.centre);)

#undef LUMARO_TABLE

template <class K>
using TableOf = Table<std::remove_cvref_t<K>>;

}  // namespace

std::string_view Constructor::kind() const { return json_variant().alternatives[index()].tag; }

Pair<const Expr*> Constructor::expressions() const {
  Pair<const Expr*> out;
  std::visit([&](const auto& k) { TableOf<decltype(k)>::expressions(k, [&](const Expr& e) { out.push_back(&e); }); },
             static_cast<const Base&>(*this));
  return out;
}

Pair<std::string_view> Constructor::dependencies() const {
  Pair<std::string_view> out;
  std::visit(
      [&](const auto& k) {
        TableOf<decltype(k)>::dependencies(k, [&](const std::string& id) { out.push_back(id); });
      },
      static_cast<const Base&>(*this));
  return out;
}

void Constructor::remap(const Renames& renames, const functions::expression::Bindings& values) {
  std::visit(
      [&](auto& k) {
        // Each reference is looked up once in the map as given: a -> b and
        // b -> c turn a into b.
        TableOf<decltype(k)>::references(k, [&](std::string& reference) {
          if (const auto it = renames.find(reference); it != renames.end()) reference = it->second;
        });
        TableOf<decltype(k)>::expressions(k, [&](Expr& e) { e = e.substitute(values); });
      },
      static_cast<Base&>(*this));
}

json::Result<Constructor> Constructor::read(const json::Value& value) { return json::from_value<Constructor>(value); }

const json::Variant& Constructor::json_variant() {
  static const json::Alternative alternatives[] = {
      {"freePoint", &constructor_FreePoint_record()},
      {"vector", &constructor_Vector_record()},
      {"midpoint", &constructor_Midpoint_record()},
      {"line", &constructor_Line_record()},
      {"segment", &constructor_Segment_record()},
      {"circle", &constructor_Circle_record()},
      {"pointOnCircle", &constructor_PointOnCircle_record()},
      {"pointOnFunction", &constructor_PointOnFunction_record()},
      {"functionCurve", &constructor_FunctionCurve_record()},
      {"parallel", &constructor_Parallel_record()},
      {"perpendicular", &constructor_Perpendicular_record()},
      {"projection", &constructor_Projection_record()},
      {"intersection", &constructor_Intersection_record()},
      {"translation", &constructor_Translation_record()},
      {"rotation", &constructor_Rotation_record()},
      {"reflection", &constructor_Reflection_record()},
      {"dilation", &constructor_Dilation_record()},
  };
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  static const json::Variant variant = json::variant_of<Constructor>("Constructor", alternatives);
  return variant;
}

}  // namespace lumaro::geometry
