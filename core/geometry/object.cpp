/*
 * Looks objects up by identity and describes the geometry types to the JSON layer. Each
 * `json_record` builds one static table on first use and hands out the same reference after that.
 */
#include "core/geometry/object.hpp"

namespace lumaro::geometry {

using json::field;
using json::Presence;

const Object* find_object(std::span<const Object> construction, std::string_view id) {
  // A linear scan in list order, so the earlier of two objects with equal ids wins. The pointer
  // refers into the caller's storage and holds only while that storage stays put.
  for (const Object& object : construction)
    if (object.id == id) return &object;
  return nullptr;
}

const json::Record& Object::json_record() {
  // `fields` comes before `record`, which is constructed from it.
  static const json::Field fields[] = {field<&Object::id>("id"), field<&Object::label>("label"),
                                       field<&Object::constructor>("constructor")};
  static const json::Record record{"Object", fields};
  return record;
}

const json::Record& Diagnostic::json_record() {
  static const json::Field fields[] = {field<&Diagnostic::code>("code"), field<&Diagnostic::message>("message")};
  static const json::Record record{"Diagnostic", fields};
  return record;
}

std::span<const std::string_view> json_names(ObjectStatus) {
  // Words stand in the order of the ObjectStatus enumerators, so an enumerator and its word must
  // move together.
  static constexpr std::string_view names[] = {"defined", "degenerate",   "coincident", "absent",
                                               "missingInput", "invalid", "undefined",  "unavailable"};
  return names;
}

const json::Record& ObjectResult::json_record() {
  static const json::Field fields[] = {
      field<&ObjectResult::id>("id"),
      field<&ObjectResult::label>("label"),
      field<&ObjectResult::status>("status"),
      field<&ObjectResult::value>("value", Presence::NullWhenAbsent),
      field<&ObjectResult::diagnostic>("diagnostic", Presence::NullWhenAbsent),
      field<&ObjectResult::dependencies>("dependencies"),
  };
  static const json::Record record{"ObjectResult", fields};
  return record;
}

}  // namespace lumaro::geometry
