// The records of a function analysis and their JSON form: members in
// declaration order as compact text, in byte order as a JSON value, absent
// values as null.
#include <utility>

#include "core/functions/properties.hpp"

namespace lumaro::functions::properties {

using json::field;
using json::Presence;

Decision Decision::yes(std::string detail) { return Decision{"established", std::move(detail), nullptr}; }
Decision Decision::no(std::string detail, json::Value witness) {
  return Decision{"refuted", std::move(detail), std::move(witness)};
}
Decision Decision::unknown(std::string detail) { return Decision{"unavailable", std::move(detail), nullptr}; }

const json::Record& Decision::json_record() {
  static const json::Field fields[] = {
      field<&Decision::outcome>("outcome"),
      field<&Decision::detail>("detail"),
      field<&Decision::witness>("witness"),
  };
  static const json::Record record{"struct Decision", fields};
  return record;
}

const json::Record& FunctionAnalysis::json_record() {
  static const json::Field fields[] = {
      field<&FunctionAnalysis::expression_domain>("expressionDomain", Presence::NullWhenAbsent),
      field<&FunctionAnalysis::totality>("totality"),
      field<&FunctionAnalysis::range>("range", Presence::NullWhenAbsent),
      field<&FunctionAnalysis::range_status>("rangeStatus"),
      field<&FunctionAnalysis::codomain_inclusion>("codomainInclusion"),
      field<&FunctionAnalysis::injectivity>("injectivity"),
  };
  static const json::Record record{"struct FunctionAnalysis", fields};
  return record;
}

}  // namespace lumaro::functions::properties
