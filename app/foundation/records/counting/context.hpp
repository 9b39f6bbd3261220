// The captured context of one counting item version: the notebook and item
// scope it belongs to, the version it was derived from, the profile it was
// captured for, the shared algebra group its linked inputs read from, and
// where each parameter's value comes from.
//
// Contexts are immutable values: a change is a new version with a fresh `id`
// (a continuation names the version it replaces in `parent_id`). The record
// checks nothing beyond its shape; the edits and proposals keep its rules (one
// binding per declared parameter, scalar bindings only with a scalarScope).
//
// Stored text (table "counting_contexts"): compact, keys in member order;
// "copiedFrom" left out when absent, "parentId" and "scalarScope" written as
// null. Reading a context skips unknown keys; reading an input binding or a
// binding refuses them. A key repeated in text is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/topic_binding.hpp"
#include "app/model/refs.hpp"
#include "core/json/json.hpp"

namespace lumaro::json {
struct Record;
}  // namespace lumaro::json

namespace lumaro::foundation::counting {

// A parameter holds its own literal text or reads a symbol of the shared group.
using LocalBinding = topic::LocalBinding;
using ScalarBinding = topic::ScalarBinding;
using Binding = topic::Binding;

struct InputBinding {
  std::string parameter_id;
  Binding binding;
  std::vector<json::Value> sources;       // provenance, carried as given
  std::optional<json::Value> copied_from;  // the operation result the value was copied from

  static const json::Record& json_record();
};

struct CountingContext {
  std::optional<json::Value> copied_from;  // where the investigation came from
  std::string id;
  std::string notebook_id;
  std::string scope_id;
  std::optional<std::string> parent_id;
  json::Value profile;
  std::optional<ScopeRef> scalar_scope;
  std::vector<InputBinding> bindings;

  // The whole text must be one context, with only whitespace after it.
  static json::Result<CountingContext> from_text(std::string_view text);
  static json::Result<CountingContext> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  static const json::Record& json_record();
};

// A bare array of input bindings, as a proposal gives them.
json::Result<std::vector<InputBinding>> bindings_from_value(const json::Value& value);

}  // namespace lumaro::foundation::counting
