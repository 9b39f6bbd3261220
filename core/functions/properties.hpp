// Exact analysis of function expressions: the records of an analysis.
#pragma once

#include <optional>
#include <string>

#include "core/functions/expression.hpp"
#include "core/json/record.hpp"

namespace lumaro::functions::properties {

using domain::RealDomain;

// One decided property: "established", "refuted" (with a witness value the
// learner can check), or "unavailable"; `detail` is the sentence shown. The
// outcome is kept as text and written as it stands (analysis_records.cpp).
struct Decision {
  std::string outcome;
  std::string detail;
  json::Value witness;  // null unless refuted

  static Decision yes(std::string detail);
  static Decision no(std::string detail, json::Value witness);
  static Decision unknown(std::string detail);

  bool operator==(const Decision&) const = default;
  static const json::Record& json_record();
};

// What the analysis of a declared function found. An absent domain or range
// is written as null; every member is always written.
struct FunctionAnalysis {
  std::optional<RealDomain> expression_domain;
  Decision totality;
  std::optional<RealDomain> range;
  Decision range_status;
  Decision codomain_inclusion;
  Decision injectivity;

  static const json::Record& json_record();
};

}  // namespace lumaro::functions::properties
