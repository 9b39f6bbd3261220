// The objects of a plane construction and the outcome of resolving each one.
//
// A construction is an ordered list of Object. Nothing about an object is
// checked while it is built, read or written: `validate` (validate.hpp) holds
// the bounds on identities, labels and the list.
//
// JSON form (written as JSON values, keys in byte order): an object is
// {"constructor","id","label"}; a result always writes every key, an absent
// "value" or "diagnostic" as null. There is no reader for a whole Object:
// whoever holds one in JSON reads its label and constructor
// (Constructor::read) and takes the identity from the record that holds it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failures/math_error.hpp"
#include "core/geometry/constructor.hpp"
#include "core/geometry/figure.hpp"
#include "core/json/record.hpp"

namespace lumaro::geometry {

struct Object {
  std::string id;     // unique within its construction
  std::string label;  // the name the learner sees
  Constructor constructor;

  bool operator==(const Object&) const = default;
  static const json::Record& json_record();
};

// The first object of the construction with this identity, byte for byte.
// Constructions are small (64 objects at most), so a scan serves.
const Object* find_object(std::span<const Object> construction, std::string_view id);

// Why an object has no figure: an engine failure's code and message.
struct Diagnostic {
  std::string code;
  std::string message;

  static Diagnostic from(const MathError& error) { return Diagnostic{std::string(error.code), error.message}; }

  bool operator==(const Diagnostic&) const = default;
  static const json::Record& json_record();
};

// The outcome of resolving one object, written as its camelCase word.
enum class ObjectStatus { Defined, Degenerate, Coincident, Absent, MissingInput, Invalid, Undefined, Unavailable };
std::span<const std::string_view> json_names(ObjectStatus);

struct ObjectResult {
  std::string id;
  std::string label;
  ObjectStatus status = ObjectStatus::Defined;
  std::optional<Figure> value;            // none when resolution failed
  std::optional<Diagnostic> diagnostic;   // none when a figure was found
  std::vector<std::string> dependencies;  // Constructor::dependencies, duplicates kept

  bool operator==(const ObjectResult&) const = default;
  static const json::Record& json_record();
};

}  // namespace lumaro::geometry
