/*
 * Maps counting contexts and their input bindings to and from JSON through one static field table
 * per type. A context reads its nested bindings through the binding table, and
 * `bindings_from_value` uses that same table for a bare list.
 */
#include "app/foundation/records/counting/context.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation::counting {

const json::Record& InputBinding::json_record() {
  static const json::Field fields[] = {
      json::field<&InputBinding::parameter_id>("parameterId"),
      json::field<&InputBinding::binding>("binding"),
      json::field<&InputBinding::sources>("sources"),
      json::field<&InputBinding::copied_from>("copiedFrom", json::Presence::OmitWhenAbsent),
  };
  // Stricter than the context around it: an unknown key such as "note" inside one binding fails
  // the whole context, while the same key at the top level of the context is skipped.
  static const json::Record record{"InputBinding", fields, json::Unknown::Refuse, false};
  return record;
}

const json::Record& CountingContext::json_record() {
  // The two ways of writing an absent option differ: without them, the text has no "copiedFrom"
  // key but does hold "parentId":null and "scalarScope":null. Changing either form changes the
  // stored text of equal contexts.
  static const json::Field fields[] = {
      json::field<&CountingContext::copied_from>("copiedFrom", json::Presence::OmitWhenAbsent),
      json::field<&CountingContext::id>("id"),
      json::field<&CountingContext::notebook_id>("notebookId"),
      json::field<&CountingContext::scope_id>("scopeId"),
      json::field<&CountingContext::parent_id>("parentId", json::Presence::NullWhenAbsent),
      json::field<&CountingContext::profile>("profile"),
      json::field<&CountingContext::scalar_scope>("scalarScope", json::Presence::NullWhenAbsent),
      json::field<&CountingContext::bindings>("bindings"),
  };
  static const json::Record record{"CountingContext", fields, json::Unknown::Skip, false};
  return record;
}

json::Result<CountingContext> CountingContext::from_text(std::string_view text) {
  return json::from_text<CountingContext>(text);
}
json::Result<CountingContext> CountingContext::from_value(const json::Value& value) {
  return json::from_value<CountingContext>(value);
}
std::string CountingContext::to_text() const { return json::to_text(*this); }
json::Value CountingContext::to_value() const { return json::to_value(*this); }

// Checks shape alone: two bindings with the same "parameterId" both come back, in array order, so
// the caller must look for duplicates.
json::Result<std::vector<InputBinding>> bindings_from_value(const json::Value& value) {
  return json::from_value<std::vector<InputBinding>>(value);
}

}  // namespace lumaro::foundation::counting
