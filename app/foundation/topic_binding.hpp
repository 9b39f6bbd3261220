// Where a topic item's declared input takes its value from, shared by the topics
// whose inputs hold literal text (counting, integers, probability): its own
// literal, or a symbol of the context's shared algebra group.
//
// Stored text: a binding is {"local":{"value":...}} or {"scalar":{"symbolId":...}};
// "value" is written as null when absent; unknown keys are refused.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
struct Variant;
}  // namespace lumaro::json

namespace lumaro::foundation::topic {

// The input holds its own literal text; none until the learner gives one.
struct LocalBinding {
  std::optional<std::string> value;
  bool operator==(const LocalBinding&) const = default;
  static const json::Record& json_record();
};

// The input takes the current value of this symbol of the shared group.
struct ScalarBinding {
  std::string symbol_id;
  bool operator==(const ScalarBinding&) const = default;
  static const json::Record& json_record();
};

struct Binding : std::variant<LocalBinding, ScalarBinding> {
  using Base = std::variant<LocalBinding, ScalarBinding>;
  using Base::Base;
  using Local = LocalBinding;
  using Scalar = ScalarBinding;

  bool local() const { return index() == 0; }
  static const json::Variant& json_variant();
  bool operator==(const Binding& other) const {
    return static_cast<const Base&>(*this) == static_cast<const Base&>(other);
  }
};

// One declared input's binding, keyed "inputId" (integers, probability).
struct InputBinding {
  std::string input_id;
  Binding binding;
  std::vector<json::Value> sources;        // provenance, carried as given
  std::optional<json::Value> copied_from;  // the operation result the value was copied from

  static const json::Record& json_record();
};

}  // namespace lumaro::foundation::topic
