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
#include "core/json/record.hpp"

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

// Where an input's value comes from: a value held by the input itself
// (`LocalRecord`, the topic's own record of it) or a symbol of the shared
// group. Written {"local":{...}} or {"scalar":{"symbolId":...}}.
template <class LocalRecord>
struct BindingOf : std::variant<LocalRecord, ScalarBinding> {
  using Base = std::variant<LocalRecord, ScalarBinding>;
  using Base::Base;
  using Local = LocalRecord;
  using Scalar = ScalarBinding;

  bool local() const { return this->index() == 0; }
  static const json::Variant& json_variant();
  bool operator==(const BindingOf& other) const {
    return static_cast<const Base&>(*this) == static_cast<const Base&>(other);
  }
};

template <class LocalRecord>
const json::Variant& BindingOf<LocalRecord>::json_variant() {
  static const json::Alternative alternatives[] = {{"local", &LocalRecord::json_record()},
                                                   {"scalar", &ScalarBinding::json_record()}};
  static const json::Variant variant = [] {
    json::Variant v = json::variant_of<BindingOf>("Binding", alternatives);
    v.positional = false;
    return v;
  }();
  return variant;
}

using Binding = BindingOf<LocalBinding>;

// One declared input's binding, keyed "inputId" (integers, probability).
struct InputBinding {
  std::string input_id;
  Binding binding;
  std::vector<json::Value> sources;        // provenance, carried as given
  std::optional<json::Value> copied_from;  // the operation result the value was copied from

  static const json::Record& json_record();
};

}  // namespace lumaro::foundation::topic
