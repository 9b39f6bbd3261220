/*
 * Converts a probability context to and from JSON through one static field table that serves both
 * directions. The conversion functions only forward to the generic json ones, so a change of
 * format is made in the table.
 */
#include "app/foundation/records/probability/context.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation::probability {

const json::Record& ProbabilityContext::json_record() {
  // Absence is written in two ways: "copiedFrom" is left out, while "parentId" and "scalarScope"
  // appear as null.
  static const json::Field fields[] = {
      json::field<&ProbabilityContext::copied_from>("copiedFrom", json::Presence::OmitWhenAbsent),
      json::field<&ProbabilityContext::id>("id"),
      json::field<&ProbabilityContext::notebook_id>("notebookId"),
      json::field<&ProbabilityContext::scope_id>("scopeId"),
      json::field<&ProbabilityContext::parent_id>("parentId", json::Presence::NullWhenAbsent),
      json::field<&ProbabilityContext::profile>("profile"),
      json::field<&ProbabilityContext::scalar_scope>("scalarScope", json::Presence::NullWhenAbsent),
      json::field<&ProbabilityContext::bindings>("bindings"),
  };
  static const json::Record record{"ProbabilityContext", fields, json::Unknown::Skip, false};
  return record;
}

json::Result<ProbabilityContext> ProbabilityContext::from_text(std::string_view text) {
  return json::from_text<ProbabilityContext>(text);
}
json::Result<ProbabilityContext> ProbabilityContext::from_value(const json::Value& value) {
  return json::from_value<ProbabilityContext>(value);
}
std::string ProbabilityContext::to_text() const { return json::to_text(*this); }
json::Value ProbabilityContext::to_value() const { return json::to_value(*this); }

// Reads the bare list of bindings, without a context around it, by the same element type that the
// context's own "bindings" member uses.
json::Result<std::vector<InputBinding>> bindings_from_value(const json::Value& value) {
  return json::from_value<std::vector<InputBinding>>(value);
}

}  // namespace lumaro::foundation::probability
