/*
 * Maps group and system versions to and from JSON, and supplies the small error and payload
 * helpers used around them. Each record type describes its members in one static table, and the
 * reading and writing methods of Scope and System are thin calls into the JSON layer over those
 * tables. Shape errors come back as JSON results, which the `read` template in the header turns
 * into `invalid_data`.
 */
#include "app/foundation/records/connected/records.hpp"

#include "core/json/record.hpp"

namespace lumaro::foundation::connected {

using json::Presence;

// Used through the "bindings" member of a Scope, so a binding with a missing member fails the
// reading of the whole group version.
const json::Record& Binding::json_record() {
  static const json::Field fields[] = {json::field<&Binding::symbol_id>("symbolId"),
                                       json::field<&Binding::provider_item_id>("providerItemId")};
  static const json::Record record{"Binding", fields, json::Unknown::Skip, true};
  return record;
}

const json::Record& Scope::json_record() {
  // The order here is part of the stored format: it sets the key order of the written text and the
  // place of each member in the positional form. Moving a row would make positional arrays already
  // stored read into the wrong members.
  static const json::Field fields[] = {
      json::field<&Scope::id>("id"),
      json::field<&Scope::scope_id>("scopeId"),
      json::field<&Scope::notebook_id>("notebookId"),
      json::field<&Scope::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&Scope::title>("title"),
      json::field<&Scope::context_version_id>("contextVersionId"),
      json::field<&Scope::members>("members"),
      json::field<&Scope::bindings>("bindings"),
      json::field<&Scope::branch_of>("branchOf", Presence::NullWhenAbsent),
      json::field<&Scope::created_at>("createdAt"),
  };
  static const json::Record record{"Scope", fields, json::Unknown::Skip, true};
  return record;
}

// A first version has no parent and is written with "parentId":null, so the key is there in every
// stored system.
const json::Record& System::json_record() {
  static const json::Field fields[] = {
      json::field<&System::id>("id"),
      json::field<&System::system_id>("systemId"),
      json::field<&System::notebook_id>("notebookId"),
      json::field<&System::parent_id>("parentId", Presence::NullWhenAbsent),
      json::field<&System::scope>("scope"),
      json::field<&System::equations>("equations"),
      json::field<&System::unknowns>("unknowns"),
      json::field<&System::created_at>("createdAt"),
  };
  static const json::Record record{"System", fields, json::Unknown::Skip, true};
  return record;
}

json::Result<Scope> Scope::from_text(std::string_view text) { return json::from_text<Scope>(text); }
json::Result<Scope> Scope::from_value(const json::Value& value) { return json::from_value<Scope>(value); }
std::string Scope::to_text() const { return json::to_text(*this); }
json::Value Scope::to_value() const { return json::to_value(*this); }

json::Result<System> System::from_text(std::string_view text) { return json::from_text<System>(text); }
json::Result<System> System::from_value(const json::Value& value) { return json::from_value<System>(value); }
std::string System::to_text() const { return json::to_text(*this); }
json::Value System::to_value() const { return json::to_value(*this); }

std::unexpected<model::AppError> invalid_data() {
  return std::unexpected(model::AppError(model::kInvalidData, std::string(model::kInvalidDataMessage)));
}

std::unexpected<model::AppError> invalid_request(std::string message) {
  return std::unexpected(model::AppError("invalid_request", std::move(message)));
}

std::unexpected<model::AppError> refusal(std::string_view code, std::string message) {
  return std::unexpected(model::AppError(code, std::move(message)));
}

// Missing and null count as the same: {"a":null} and {} both give nullptr for "a", as does a
// payload that is an array or a string. The pointer leads into `payload`, so it must not outlive
// it.
const json::Value* present(const json::Value& payload, std::string_view key) {
  if (!payload.is_object()) return nullptr;
  const auto found = payload.find(key);
  if (found == payload.end() || found->is_null()) return nullptr;
  return &*found;
}

const json::Value& member_or_null(const json::Value& object, std::string_view key) {
  // Static so that the reference returned for a missing key stays valid after the call.
  static const json::Value kNull;
  if (!object.is_object()) return kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

}  // namespace lumaro::foundation::connected
