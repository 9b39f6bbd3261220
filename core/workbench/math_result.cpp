/*
 * Gives the parts of a stored result their JSON descriptions: one table per struct pairs a key
 * with a member, and MathResult's table nests the others through its member types. The tables are
 * function-local statics, so each is built on the first call of its json_record and the returned
 * reference stays valid afterwards. The key strings are independent of the member names: renaming
 * a member leaves stored text readable, while changing a key does not.
 */
#include "core/workbench/math_result.hpp"

namespace lumaro {

using json::field;
using json::Presence;

std::span<const std::string_view> json_names(Domain) {
  // The names stand in the order of the enumerators, Real (0) then Complex (1), so a new
  // enumerator needs its name at the same position. The array is static because the returned span
  // only points at it.
  static constexpr std::string_view names[] = {"real", "complex"};
  return names;
}

const json::Record& Coefficients::json_record() {
  static const json::Field fields[] = {
      field<&Coefficients::a>("a"),
      field<&Coefficients::b>("b"),
      field<&Coefficients::constant>("constant"),
  };
  static const json::Record record{"struct Coefficients", fields};
  return record;
}

const json::Record& ApproximateCoefficients::json_record() {
  // These keys equal those of Coefficients, but the values are doubles here and Rationals there,
  // so the two tables cannot stand in for each other.
  static const json::Field fields[] = {
      field<&ApproximateCoefficients::a>("a"),
      field<&ApproximateCoefficients::b>("b"),
      field<&ApproximateCoefficients::constant>("constant"),
  };
  static const json::Record record{"struct ApproximateCoefficients", fields};
  return record;
}

const json::Record& Root::json_record() {
  static const json::Field fields[] = {
      field<&Root::exact>("exact"),
      field<&Root::real>("real"),
      field<&Root::imaginary>("imaginary"),
      field<&Root::multiplicity>("multiplicity"),
  };
  static const json::Record record{"struct Root", fields};
  return record;
}

const json::Record& Vertex::json_record() {
  static const json::Field fields[] = {
      field<&Vertex::x>("x"),
      field<&Vertex::y>("y"),
  };
  static const json::Record record{"struct Vertex", fields};
  return record;
}

const json::Record& Forms::json_record() {
  // The two tagged members are the std::optional ones; expanded is a plain string and has no
  // absent state.
  static const json::Field fields[] = {
      field<&Forms::expanded>("expanded"),
      field<&Forms::completed_square>("completedSquare", Presence::NullWhenAbsent),
      field<&Forms::factored>("factored", Presence::NullWhenAbsent),
  };
  static const json::Record record{"struct Forms", fields};
  return record;
}

const json::Record& IdentityCheck::json_record() {
  static const json::Field fields[] = {
      field<&IdentityCheck::label>("label"),
      field<&IdentityCheck::left>("left"),
      field<&IdentityCheck::right>("right"),
      field<&IdentityCheck::verified>("verified"),
  };
  static const json::Record record{"struct IdentityCheck", fields};
  return record;
}

const json::Record& MathResult::json_record() {
  static const json::Field fields[] = {
      field<&MathResult::depends_on_c>("dependsOnC", Presence::OmitWhenAbsent),
      field<&MathResult::fragment>("fragment"),
      field<&MathResult::expression>("expression"),
      field<&MathResult::parameter>("parameter"),
      field<&MathResult::domain>("domain"),
      field<&MathResult::degree>("degree", Presence::NullWhenAbsent),
      field<&MathResult::coefficients>("coefficients"),
      field<&MathResult::approximate_coefficients>("approximateCoefficients"),
      field<&MathResult::discriminant>("discriminant", Presence::NullWhenAbsent),
      field<&MathResult::root_set>("rootSet"),
      field<&MathResult::roots>("roots"),
      field<&MathResult::vertex>("vertex", Presence::NullWhenAbsent),
      field<&MathResult::forms>("forms"),
      field<&MathResult::checks>("checks"),
  };
  static const json::Record record{"struct MathResult", fields};
  return record;
}

}  // namespace lumaro
