/*
 * Ties the sequence records to their stored JSON: each field table pairs a member with its key,
 * and the generic json functions serve both text and values from the same record. Key names, key
 * order and null handling therefore change in one place for reading and writing.
 */
#include "app/foundation/records/sequences/context.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation::sequences {

const json::Record& LocalBinding::json_record() {
  // A parameter with no value yet is written as {"value":null}, so the key is still there.
  static const json::Field fields[] = {json::field<&LocalBinding::value>("value", json::Presence::NullWhenAbsent)};
  // Both the table and the record are static because callers receive a reference that must outlive
  // the call.
  static const json::Record record{"LocalBinding", fields, json::Unknown::Refuse, false};
  return record;
}

const json::Record& Parameter::json_record() {
  static const json::Field fields[] = {
      json::field<&Parameter::symbol_id>("symbolId"),
      json::field<&Parameter::name>("name"),
      json::field<&Parameter::binding>("binding"),
  };
  static const json::Record record{"Parameter", fields, json::Unknown::Refuse, false};
  return record;
}

const json::Record& SequenceContext::json_record() {
  // The order of these rows is the key order of the stored text.
  static const json::Field fields[] = {
      json::field<&SequenceContext::id>("id"),
      json::field<&SequenceContext::notebook_id>("notebookId"),
      json::field<&SequenceContext::scope_id>("scopeId"),
      json::field<&SequenceContext::parent_id>("parentId", json::Presence::NullWhenAbsent),
      json::field<&SequenceContext::profile>("profile"),
      json::field<&SequenceContext::scalar_scope>("scalarScope", json::Presence::NullWhenAbsent),
      json::field<&SequenceContext::parameters>("parameters"),
  };
  // A skipped key has no member to live in, so reading a context and writing it again drops that
  // key.
  static const json::Record record{"SequenceContext", fields, json::Unknown::Skip, false};
  return record;
}

json::Result<SequenceContext> SequenceContext::from_text(std::string_view text) {
  return json::from_text<SequenceContext>(text);
}
json::Result<SequenceContext> SequenceContext::from_value(const json::Value& value) {
  return json::from_value<SequenceContext>(value);
}
std::string SequenceContext::to_text() const { return json::to_text(*this); }
json::Value SequenceContext::to_value() const { return json::to_value(*this); }

}  // namespace lumaro::foundation::sequences
