// What the scalar computation found for one item in one target symbol.
//
// Written into answers and guide starts as a JSON value (keys sorted, also in
// its text); `left`, `right` and `evaluation` are written as null when absent,
// never left out. `exact_solutions` is whatever the computation built (the
// solution-set object when it solved an equation exactly) and is passed
// through untouched. The system only writes this record; the reader exists for
// tests and tools and requires all nine keys.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::scalar {

struct ScalarResult {
  std::string target_symbol_id;
  std::string target_name;  // scalar::name(target_symbol_id)
  std::string notation;     // the item as LaTeX
  MathResult result;
  std::optional<MathResult> left;
  std::optional<MathResult> right;
  std::optional<Rational> evaluation;
  json::Value exact_solutions;
  std::vector<std::string> verification;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, ScalarResult& into);
  static const json::Record& json_members();
};

}  // namespace lumaro::scalar
