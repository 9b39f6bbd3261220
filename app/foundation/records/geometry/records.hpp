// The records of the functions-and-geometry topic: one version of a plane
// construction with its driving parameters and their current values, and the
// definition of a real function as a measured quantity of a construction.
//
// A construction version never changes once committed: a change makes a new
// version (fresh `id`, the same `construction_id`, `parent_version_id` naming
// the one it replaces); a branch starts a new construction whose `branch_of`
// names the version it was copied from. The objects are not held here: each
// member item holds one geometry object (see items.hpp).
//
// JSON: every key is always written, an absent option as null; `current_values`
// lists its keys in byte order, a parameter without a value as null. Reading
// takes an object only (keys in any order, matched exactly, unknown keys
// skipped, a repeated key refused in text, only whitespace after the text);
// every key is required but "parentVersionId" and "branchOf" for a
// construction and "secondObjectRef" for a measurement. Reading checks no
// count, length, identity or selector: the review that accepts a construction
// and the resolution of a measurement do that.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/refs.hpp"
#include "core/functions/domain.hpp"
#include "core/functions/expression.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}

namespace lumaro::foundation::geometry {

using functions::expression::Expr;

// The infix of a parameter's composed id: <constructionId>:parameter:<name>.
inline constexpr std::string_view kParameterInfix = ":parameter:";

struct Parameter {
  std::string id;    // <constructionId>:parameter:<name> when the system forms it
  std::string name;  // the symbol as the learner writes it
  functions::domain::RealDomain domain;

  bool operator==(const Parameter&) const = default;
  static const json::Record& json_record();
};

// The current value of each parameter by its id; none while it has no value.
struct CurrentValues : std::map<std::string, std::optional<Expr>, std::less<>> {
  using Base = std::map<std::string, std::optional<Expr>, std::less<>>;
  using Base::Base;

  void json_text(std::string& out) const;
  json::Value json_value() const;
  static json::Status json_read(const json::Value& value, CurrentValues& into);
};

struct Construction {
  std::string id;
  std::string construction_id;  // shared by every version; a branch starts a new one
  std::string notebook_id;
  std::optional<std::string> parent_version_id;
  std::string title;
  ScopeRef scope_ref;            // the exact group version whose symbols feed it
  std::vector<ItemRef> members;  // one geometry object per item, in order
  std::vector<Parameter> parameters;
  CurrentValues current_values;
  std::string created_at;  // stamped by the store when committed
  std::optional<ConstructionRef> branch_of;

  ConstructionRef reference() const { return ConstructionRef{construction_id, id}; }

  // The whole text must be one construction, with only whitespace after it.
  static json::Result<Construction> from_text(std::string_view text);
  static json::Result<Construction> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  bool operator==(const Construction&) const = default;
  static const json::Record& json_record();
};

// Selector "x" or "y" of a point, or "distance" between two objects.
struct Measurement {
  ConstructionRef construction_ref;
  ItemRef object_ref;
  std::string selector;
  std::string parameter_id;  // becomes the function's argument
  std::optional<ItemRef> second_object_ref;

  static json::Result<Measurement> from_value(const json::Value& value);
  json::Value to_value() const;

  bool operator==(const Measurement&) const = default;
  static const json::Record& json_record();
};

// The id of a parameter named `name` of the construction `construction_id`.
std::string parameter_id(std::string_view construction_id, std::string_view name);

}  // namespace lumaro::foundation::geometry
