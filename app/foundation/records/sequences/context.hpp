// The captured context of one sequence item version: the notebook and item
// scope it belongs to, the version it replaces, the execution profile it was
// captured for, the shared algebra group its linked parameters follow, and
// where each parameter's value comes from.
//
// Contexts are immutable values: a change is a new version with a fresh `id`
// that names the version it replaces in `parent_id`. The record checks nothing
// beyond its shape; the proposals and edits keep its rules (each used
// parameter once, scalar bindings only with a scalarScope).
//
// Stored text (table "sequence_contexts"): compact, keys in member order,
// "parentId" and "scalarScope" written as null when absent. Reading a context
// skips unknown keys; reading a parameter or a binding refuses them. A key
// repeated in text is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/topic_binding.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro::json {
struct Record;
struct Variant;
}  // namespace lumaro::json

namespace lumaro::foundation::sequences {

// The value is held here; none until the learner gives one. Unlike the
// other topics' inputs (app/foundation/topic_binding.hpp), which keep the
// literal text the learner gave, a sequence parameter keeps its exact value,
// so its local binding is a record of its own.
struct LocalBinding {
  std::optional<Rational> value;
  bool operator==(const LocalBinding&) const = default;
  static const json::Record& json_record();
};

// The value is that of this symbol of the context's shared group, as for
// every topic's inputs.
using ScalarBinding = topic::ScalarBinding;
using Binding = topic::BindingOf<LocalBinding>;

struct Parameter {
  std::string symbol_id;  // as the definition names it; values are keyed by it
  std::string name;       // as the learner sees it
  Binding binding;
  bool operator==(const Parameter&) const = default;
  static const json::Record& json_record();
};

struct SequenceContext {
  std::string id;
  std::string notebook_id;
  std::string scope_id;
  std::optional<std::string> parent_id;
  json::Value profile;
  std::optional<ScopeRef> scalar_scope;
  std::vector<Parameter> parameters;

  // The whole text must be one context, with only whitespace after it.
  static json::Result<SequenceContext> from_text(std::string_view text);
  static json::Result<SequenceContext> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  bool operator==(const SequenceContext&) const = default;
  static const json::Record& json_record();
};

}  // namespace lumaro::foundation::sequences
