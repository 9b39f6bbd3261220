// The finite probability model: one record describing one finite random
// experiment, its outcome space, its law, its named events and its random
// variables, with the outcome paths and number references those use.
//
// The records hold no numbers of their own: every probability, weight,
// parameter and table value is named by an input identity whose exact value is
// supplied beside the model. They are plain values that own everything below
// them, so copying a model copies all of it (the counting construction of a
// counting space and every outcome's JSON value included).
//
// Reading checks the JSON shape only (wrong types, missing or unknown members,
// unknown kinds); which values are admissible is decided by validation
// (validate.cpp) and, against the built model, by the engine. Two writers: a
// JSON value (keys in byte order) and compact text (keys in declaration
// order, "kind" first), the latter being what the size limit measures.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/counting/records.hpp"
#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"

namespace lumaro::probability::model {

using json::Box;

// ---- outcome paths and scalar references ------------------------------------

struct PathProductPart {
  std::string partId;
  static const json::Record& json_record();
  friend bool operator==(const PathProductPart&, const PathProductPart&) = default;
};
struct PathAlternative {
  std::string alternativeId;
  static const json::Record& json_record();
  friend bool operator==(const PathAlternative&, const PathAlternative&) = default;
};
// One step of an outcome path: into a part of a product, or into one
// alternative of a tagged union.
struct PathStep : std::variant<PathProductPart, PathAlternative> {
  using Base = std::variant<PathProductPart, PathAlternative>;
  using Base::Base;
  using ProductPart = PathProductPart;
  using Alternative = PathAlternative;
  static const json::Variant& json_variant();
  friend bool operator==(const PathStep& a, const PathStep& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};
// Root first; the empty path addresses the whole construction.
using Path = std::vector<PathStep>;

struct ScalarLiteral {
  std::string value;  // the text of an exact number, kept as given
  static const json::Record& json_record();
  friend bool operator==(const ScalarLiteral&, const ScalarLiteral&) = default;
};
struct ScalarParameter {
  std::string parameterId;
  static const json::Record& json_record();
  friend bool operator==(const ScalarParameter&, const ScalarParameter&) = default;
};
// A number given as literal text or by naming a declared parameter.
struct ScalarRef : std::variant<ScalarLiteral, ScalarParameter> {
  using Base = std::variant<ScalarLiteral, ScalarParameter>;
  using Base::Base;
  using Literal = ScalarLiteral;
  using Parameter = ScalarParameter;
  static const json::Variant& json_variant();
  friend bool operator==(const ScalarRef& a, const ScalarRef& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// ---- events -------------------------------------------------------------

struct EventExpr;

struct EventEmpty {
  static const json::Record& json_record();
  friend bool operator==(const EventEmpty&, const EventEmpty&) = default;
};
struct EventWhole {
  static const json::Record& json_record();
  friend bool operator==(const EventWhole&, const EventWhole&) = default;
};
struct EventOutcomes {
  std::vector<json::Value> keys;  // held unchanged, duplicates included
  static const json::Record& json_record();
  friend bool operator==(const EventOutcomes&, const EventOutcomes&) = default;
};
struct EventPrimitive {
  Path path;
  counting::Predicate predicate;
  static const json::Record& json_record();
  friend bool operator==(const EventPrimitive&, const EventPrimitive&) = default;
};
struct EventTagIs {
  Path path;
  std::string alternativeId;
  static const json::Record& json_record();
  friend bool operator==(const EventTagIs&, const EventTagIs&) = default;
};
struct EventRef {
  std::string eventId;
  static const json::Record& json_record();
  friend bool operator==(const EventRef&, const EventRef&) = default;
};
struct EventNot {
  Box<EventExpr> term;
  static const json::Record& json_record();
  friend bool operator==(const EventNot&, const EventNot&) = default;
};
struct EventAll {
  std::vector<EventExpr> terms;
  static const json::Record& json_record();
  friend bool operator==(const EventAll&, const EventAll&) = default;
};
struct EventAny {
  std::vector<EventExpr> terms;
  static const json::Record& json_record();
  friend bool operator==(const EventAny&, const EventAny&) = default;
};
struct EventValueCompare {
  std::string variableId;
  std::string comparison;  // "eq", "ne", "lt", "le", "gt" or "ge" once validated
  ScalarRef value;
  static const json::Record& json_record();
  friend bool operator==(const EventValueCompare&, const EventValueCompare&) = default;
};

// One node of an event expression.
struct EventExpr : std::variant<EventEmpty, EventWhole, EventOutcomes, EventPrimitive, EventTagIs, EventRef, EventNot,
                                EventAll, EventAny, EventValueCompare> {
  using Base = std::variant<EventEmpty, EventWhole, EventOutcomes, EventPrimitive, EventTagIs, EventRef, EventNot,
                            EventAll, EventAny, EventValueCompare>;
  using Base::Base;
  using Empty = EventEmpty;
  using Whole = EventWhole;
  using Outcomes = EventOutcomes;
  using Primitive = EventPrimitive;
  using TagIs = EventTagIs;
  using Ref = EventRef;
  using Not = EventNot;
  using All = EventAll;
  using Any = EventAny;
  using ValueCompare = EventValueCompare;
  static const json::Variant& json_variant();
  // A deep copy of the whole tree.
  EventExpr clone() const { return *this; }
  friend bool operator==(const EventExpr& a, const EventExpr& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

struct Event {
  std::string id;
  std::string name;
  EventExpr expression;
  static const json::Record& json_record();
  friend bool operator==(const Event&, const Event&) = default;
};

// ---- rows and random variables ----------------------------------------------

// One row of a table law or of a value table: an outcome and the input that
// holds its number.
struct Entry {
  json::Value outcome;
  std::string inputId;
  static const json::Record& json_record();
  friend bool operator==(const Entry& a, const Entry& b) {
    return json::equal(a.outcome, b.outcome) && a.inputId == b.inputId;
  }
};

// The value one member contributes to a member sum.
struct MemberValue {
  json::Value member;  // a member reference, any JSON value until checked
  std::string inputId;
  static const json::Record& json_record();
  friend bool operator==(const MemberValue& a, const MemberValue& b) {
    return json::equal(a.member, b.member) && a.inputId == b.inputId;
  }
};

struct VariableValueTable {
  std::vector<Entry> entries;
  static const json::Record& json_record();
  friend bool operator==(const VariableValueTable&, const VariableValueTable&) = default;
};
struct VariableIndicator {
  std::string eventId;
  static const json::Record& json_record();
  friend bool operator==(const VariableIndicator&, const VariableIndicator&) = default;
};
struct VariableOccurrences {
  Path path;
  json::Value member;
  static const json::Record& json_record();
  friend bool operator==(const VariableOccurrences& a, const VariableOccurrences& b) {
    return a.path == b.path && json::equal(a.member, b.member);
  }
};
struct VariableMemberSum {
  Path path;
  std::vector<MemberValue> values;
  static const json::Record& json_record();
  friend bool operator==(const VariableMemberSum&, const VariableMemberSum&) = default;
};

// How a random variable's value on an outcome is found.
struct VariableExpr : std::variant<VariableValueTable, VariableIndicator, VariableOccurrences, VariableMemberSum> {
  using Base = std::variant<VariableValueTable, VariableIndicator, VariableOccurrences, VariableMemberSum>;
  using Base::Base;
  using ValueTable = VariableValueTable;
  using Indicator = VariableIndicator;
  using Occurrences = VariableOccurrences;
  using MemberSum = VariableMemberSum;
  static const json::Variant& json_variant();
  friend bool operator==(const VariableExpr& a, const VariableExpr& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

struct Variable {
  std::string id;
  std::string name;
  VariableExpr definition;
  static const json::Record& json_record();
  friend bool operator==(const Variable&, const Variable&) = default;
};

// ---- space, law and the model ---------------------------------------------------

struct SpaceAtoms {
  std::vector<counting::Member> outcomes;  // in the author's order
  static const json::Record& json_record();
  friend bool operator==(const SpaceAtoms&, const SpaceAtoms&) = default;
};
struct SpaceCounting {
  counting::Specification specification;
  static const json::Record& json_record();
  friend bool operator==(const SpaceCounting&, const SpaceCounting&) = default;
};
struct Space : std::variant<SpaceAtoms, SpaceCounting> {
  using Base = std::variant<SpaceAtoms, SpaceCounting>;
  using Base::Base;
  using Atoms = SpaceAtoms;
  using Counting = SpaceCounting;
  static const json::Variant& json_variant();
  friend bool operator==(const Space& a, const Space& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

struct LawUniform {
  static const json::Record& json_record();
  friend bool operator==(const LawUniform&, const LawUniform&) = default;
};
struct LawProbabilities {
  std::vector<Entry> entries;
  static const json::Record& json_record();
  friend bool operator==(const LawProbabilities&, const LawProbabilities&) = default;
};
struct LawRelativeWeights {
  std::vector<Entry> entries;
  static const json::Record& json_record();
  friend bool operator==(const LawRelativeWeights&, const LawRelativeWeights&) = default;
};
struct Law : std::variant<LawUniform, LawProbabilities, LawRelativeWeights> {
  using Base = std::variant<LawUniform, LawProbabilities, LawRelativeWeights>;
  using Base::Base;
  using Uniform = LawUniform;
  using Probabilities = LawProbabilities;
  using RelativeWeights = LawRelativeWeights;
  static const json::Variant& json_variant();
  // The rows of a table law; none for a uniform law.
  const std::vector<Entry>* entries() const;
  friend bool operator==(const Law& a, const Law& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// The whole model.
struct Specification {
  std::string kind;  // "probabilityInvestigation" once validated
  std::string name;
  std::string experiment;
  std::vector<counting::Parameter> parameters;
  Space space;
  Law law;
  std::vector<Event> events;
  std::vector<Variable> variables;

  static const json::Record& json_record();
  friend bool operator==(const Specification&, const Specification&) = default;

  // A deep copy: the copy shares nothing with this model.
  Specification clone() const { return *this; }

  // ---- validation (validate.cpp) ----
  // The first rule the model breaks, in the fixed order of the checks.
  core::Result<void> validate() const;
  // Checks one event expression that a request gives (inline or by naming a
  // model event) against this model, with a node count of its own.
  core::Result<void> validate_event_request(const EventExpr& expression) const;
  // The model's input identities in ascending byte order.
  std::set<std::string> input_ids() const;
  // The counting node a path selects (a final constrained node is not
  // unwrapped); the empty path gives the root.
  core::Result<const counting::Choice*> choice(const Path& path) const;
  // Checks a counting condition at the primitive a path selects.
  core::Result<void> predicate(const Path& path, const counting::Predicate& condition) const;
  // Whether two outcomes bear the same label.
  bool has_duplicate_labels() const;
  // The name as LaTeX text.
  std::string notation() const;
};

// ---- JSON entry points ------------------------------------------------------

json::Result<Specification> read_specification(const json::Value& value);
json::Result<Law> read_law(const json::Value& value);
json::Result<EventExpr> read_event_expr(const json::Value& value);
json::Result<Path> read_path(const json::Value& value);

json::Value to_value(const Specification& spec);
// The compact text in declaration order, as the size limit measures it.
std::string to_text(const Specification& spec);
json::Value to_value(const Law& law);
json::Value to_value(const EventExpr& expression);
json::Value to_value(const Path& path);
json::Value to_value(const std::vector<Entry>& rows);

}  // namespace lumaro::probability::model
