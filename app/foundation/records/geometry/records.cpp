/*
 * Moves plane constructions and measurements to and from JSON. A static table for each record
 * pairs members with keys, and the generic json functions read and write by that table, so a key
 * or its presence rule changes in one place. The map of current values has free keys and therefore
 * no table; it supplies its own writer, value builder and reader.
 */
#include "app/foundation/records/geometry/records.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation::geometry {

using json::Presence;

const json::Record& Parameter::json_record() {
  // Static storage lets the function return a reference that outlives the call, and the table is
  // built only once.
  static const json::Field fields[] = {json::field<&Parameter::id>("id"), json::field<&Parameter::name>("name"),
                                       json::field<&Parameter::domain>("domain")};
  static const json::Record record{"Parameter", fields, json::Unknown::Skip, false};
  return record;
}

// The codec of the optional writes a missing value, so the parameter's key is kept: a without a
// value and b with an expression E give {"a":null,"b":E}. An empty map gives {}.
void CurrentValues::json_text(std::string& out) const {
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : *this) {  // the map keeps byte order
    if (!first) out.push_back(',');
    first = false;
    json::write_string(out, key);
    out.push_back(':');
    json::Codec<std::optional<Expr>>::text(out, value);
  }
  out.push_back('}');
}

json::Value CurrentValues::json_value() const {
  json::Value out = json::Value::object();
  for (const auto& [key, value] : *this) out[key] = json::Codec<std::optional<Expr>>::value(value);
  return out;
}

// A value that is not an object leaves `into` as it was, because that check comes before the
// clear. A bad entry does not: {"a": null, "b": 3} fails on b with a already stored, so the
// content counts only when the status is good.
json::Status CurrentValues::json_read(const json::Value& value, CurrentValues& into) {
  if (!value.is_object()) return json::wrong_type("an object", value);
  into.clear();
  for (const auto& [key, entry] : value.items()) {
    // Null must be tested first, since the object test below would refuse it.
    if (entry.is_null()) {
      into.emplace(key, std::nullopt);
      continue;
    }
    if (!entry.is_object()) return json::wrong_type("an expression object or null", entry);
    Expr expression;
    LUMARO_CHECK(json::Codec<Expr>::read(entry, expression));
    into.emplace(key, std::move(expression));
  }
  return {};
}

const json::Record& Construction::json_record() {
  static const json::Field fields[] = {
      json::field<&Construction::id>("id"),
      json::field<&Construction::construction_id>("constructionId"),
      json::field<&Construction::notebook_id>("notebookId"),
      json::field<&Construction::parent_version_id>("parentVersionId", Presence::NullWhenAbsent),
      json::field<&Construction::title>("title"),
      json::field<&Construction::scope_ref>("scopeRef"),
      json::field<&Construction::members>("members"),
      json::field<&Construction::parameters>("parameters"),
      json::field<&Construction::current_values>("currentValues"),
      json::field<&Construction::created_at>("createdAt"),
      json::field<&Construction::branch_of>("branchOf", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Construction", fields, json::Unknown::Skip, false};
  return record;
}

json::Result<Construction> Construction::from_text(std::string_view text) { return json::from_text<Construction>(text); }
json::Result<Construction> Construction::from_value(const json::Value& value) {
  return json::from_value<Construction>(value);
}
std::string Construction::to_text() const { return json::to_text(*this); }
json::Value Construction::to_value() const { return json::to_value(*this); }

const json::Record& Measurement::json_record() {
  static const json::Field fields[] = {
      json::field<&Measurement::construction_ref>("constructionRef"),
      json::field<&Measurement::object_ref>("objectRef"),
      json::field<&Measurement::selector>("selector"),
      json::field<&Measurement::parameter_id>("parameterId"),
      json::field<&Measurement::second_object_ref>("secondObjectRef", Presence::NullWhenAbsent),
  };
  static const json::Record record{"Measurement", fields, json::Unknown::Skip, false};
  return record;
}

json::Result<Measurement> Measurement::from_value(const json::Value& value) {
  return json::from_value<Measurement>(value);
}
json::Value Measurement::to_value() const { return json::to_value(*this); }

// "c1" and "r" give "c1:parameter:r". The parts are joined as given, with no check or escaping.
std::string parameter_id(std::string_view construction_id, std::string_view name) {
  std::string id(construction_id);
  id.append(kParameterInfix);
  id.append(name);
  return id;
}

}  // namespace lumaro::foundation::geometry
