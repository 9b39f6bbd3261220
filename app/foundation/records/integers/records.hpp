// The records of a Numbers investigation: what the learner accepted (a
// name and one to sixteen named integer inputs) and the captured
// context of each item version (where each input's value comes from).
//
// A context is an immutable value: a change is a new version with a fresh
// `id`; a continuation names the version it replaces in `parent_id`, a branch
// starts a new line with a new `scope_id` and no parent.
//
// Stored text (table "integer_contexts"): compact, keys in member order,
// "parentId" and "scalarScope" written as null when absent, "copiedFrom" left
// out when absent. Reading a context skips unknown keys; an input binding, a
// binding, an accepted investigation and a named input refuse them. The readers apply
// none of the limits of `Specification::validate`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/topic_binding.hpp"
#include "app/model/error.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
struct Variant;
}  // namespace lumaro::json

namespace lumaro::foundation::integers {

struct IntegerContext;

struct NamedInput {
  std::string id;
  std::string name;
  bool operator==(const NamedInput&) const = default;
  static const json::Record& json_record();
};

struct Specification {
  std::string kind;
  std::string name;
  std::vector<NamedInput> inputs;

  // The name (1 to 128 bytes), the input count (1 to 16) and the inputs'
  // distinct identities and names; the first break is refused.
  app::Status validate() const;
  // The inputs with their values as LaTeX, for instance a=12,\quad b=\text{linked}.
  std::string notation(const IntegerContext& context) const;

  static json::Result<Specification> from_value(const json::Value& value);
  json::Value to_value() const;
  bool operator==(const Specification&) const = default;
  static const json::Record& json_record();
};

// An input holds its own integer text or reads a symbol of the shared group.
using LocalBinding = topic::LocalBinding;
using ScalarBinding = topic::ScalarBinding;
using Binding = topic::Binding;
using InputBinding = topic::InputBinding;

struct IntegerContext {
  std::string id;
  std::string notebook_id;
  std::string scope_id;
  std::optional<std::string> parent_id;
  json::Value profile;
  std::optional<ScopeRef> scalar_scope;
  std::vector<InputBinding> bindings;

  // The whole text must be one context, with only whitespace after it.
  static json::Result<IntegerContext> from_text(std::string_view text);
  static json::Result<IntegerContext> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  static const json::Record& json_record();
};

}  // namespace lumaro::foundation::integers
