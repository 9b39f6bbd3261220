// The captured context of one probability item version: the notebook and item
// scope it belongs to, the version it was derived from, the profile it was
// captured under, the shared algebra group its linked inputs read from, and
// where each declared input's exact value comes from.
//
// Contexts are immutable values: a change is a new version with a fresh `id`
// (a continuation names the version it replaces in `parent_id`). The record
// checks nothing beyond its shape; the edits and proposals keep its rules (one
// binding per declared input, scalar bindings only with a scalarScope).
//
// Stored text (table "probability_contexts"): compact, keys in member order;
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

namespace lumaro::foundation::probability {

// An input holds its own exact literal text or reads a symbol of the shared group.
using LocalBinding = topic::LocalBinding;
using ScalarBinding = topic::ScalarBinding;
using Binding = topic::Binding;
using InputBinding = topic::InputBinding;

struct ProbabilityContext {
  std::optional<json::Value> copied_from;  // where the investigation's model came from
  std::string id;
  std::string notebook_id;
  std::string scope_id;
  std::optional<std::string> parent_id;
  json::Value profile;
  std::optional<ScopeRef> scalar_scope;
  std::vector<InputBinding> bindings;

  // The whole text must be one context, with only whitespace around it.
  static json::Result<ProbabilityContext> from_text(std::string_view text);
  static json::Result<ProbabilityContext> from_value(const json::Value& value);
  std::string to_text() const;
  json::Value to_value() const;

  static const json::Record& json_record();
};

// A bare array of input bindings, as a proposal gives them.
json::Result<std::vector<InputBinding>> bindings_from_value(const json::Value& value);

}  // namespace lumaro::foundation::probability
