// The member tables of the probability model records: both writers and the
// reader of every record come from these declarations (core/json/record.hpp).
// Every record refuses members it does not declare; the fieldless kinds
// ("uniform", "empty", "whole") ignore everything beside their tag.
#include "core/probability/model.hpp"

namespace lumaro::probability::model {

using json::field;
using json::Unknown;

// Defines the record function of a type without fields. The record is a function-local static,
// built on the first call and kept to the end of the program, so its address can be stored.
// Skipping unknown members is what sets these records apart from the strict ones below. The macro
// is removed again after the last record.
#define LUMARO_PROBABILITY_EMPTY_RECORD(Type, Name)                             \
  const json::Record& Type::json_record() {                                     \
    static const json::Record record{Name, std::span<const json::Field>{}, Unknown::Skip}; \
    return record;                                                              \
  }

// Each field ties a C++ member to its JSON name, and the two are independent: renaming the C++
// member leaves the JSON unchanged, while changing the quoted name changes what is read and
// written. A new struct member takes no part in either direction until it gets a field here.
LUMARO_JSON_STRICT_RECORD(PathProductPart, "PathStep::ProductPart", field<&PathProductPart::partId>("partId"))
LUMARO_JSON_STRICT_RECORD(PathAlternative, "PathStep::Alternative",
                          field<&PathAlternative::alternativeId>("alternativeId"))
LUMARO_JSON_STRICT_RECORD(ScalarLiteral, "ScalarRef::Literal", field<&ScalarLiteral::value>("value"))
LUMARO_JSON_STRICT_RECORD(ScalarParameter, "ScalarRef::Parameter",
                          field<&ScalarParameter::parameterId>("parameterId"))

LUMARO_PROBABILITY_EMPTY_RECORD(EventEmpty, "EventExpr::Empty")
LUMARO_PROBABILITY_EMPTY_RECORD(EventWhole, "EventExpr::Whole")
LUMARO_JSON_STRICT_RECORD(EventOutcomes, "EventExpr::Outcomes", field<&EventOutcomes::keys>("keys"))
LUMARO_JSON_STRICT_RECORD(EventPrimitive, "EventExpr::Primitive", field<&EventPrimitive::path>("path"),
                          field<&EventPrimitive::predicate>("predicate"))
LUMARO_JSON_STRICT_RECORD(EventTagIs, "EventExpr::TagIs", field<&EventTagIs::path>("path"),
                          field<&EventTagIs::alternativeId>("alternativeId"))
LUMARO_JSON_STRICT_RECORD(EventRef, "EventExpr::Ref", field<&EventRef::eventId>("eventId"))
LUMARO_JSON_STRICT_RECORD(EventNot, "EventExpr::Not", field<&EventNot::term>("term"))
LUMARO_JSON_STRICT_RECORD(EventAll, "EventExpr::All", field<&EventAll::terms>("terms"))
LUMARO_JSON_STRICT_RECORD(EventAny, "EventExpr::Any", field<&EventAny::terms>("terms"))
LUMARO_JSON_STRICT_RECORD(EventValueCompare, "EventExpr::ValueCompare",
                          field<&EventValueCompare::variableId>("variableId"),
                          field<&EventValueCompare::comparison>("comparison"),
                          field<&EventValueCompare::value>("value"))
LUMARO_JSON_STRICT_RECORD(Event, "Event", field<&Event::id>("id"), field<&Event::name>("name"),
                          field<&Event::expression>("expression"))

LUMARO_JSON_STRICT_RECORD(Entry, "Entry", field<&Entry::outcome>("outcome"), field<&Entry::inputId>("inputId"))
LUMARO_JSON_STRICT_RECORD(MemberValue, "MemberValue", field<&MemberValue::member>("member"),
                          field<&MemberValue::inputId>("inputId"))
LUMARO_JSON_STRICT_RECORD(VariableValueTable, "VariableExpr::ValueTable",
                          field<&VariableValueTable::entries>("entries"))
LUMARO_JSON_STRICT_RECORD(VariableIndicator, "VariableExpr::Indicator", field<&VariableIndicator::eventId>("eventId"))
LUMARO_JSON_STRICT_RECORD(VariableOccurrences, "VariableExpr::Occurrences", field<&VariableOccurrences::path>("path"),
                          field<&VariableOccurrences::member>("member"))
LUMARO_JSON_STRICT_RECORD(VariableMemberSum, "VariableExpr::MemberSum", field<&VariableMemberSum::path>("path"),
                          field<&VariableMemberSum::values>("values"))
LUMARO_JSON_STRICT_RECORD(Variable, "Variable", field<&Variable::id>("id"), field<&Variable::name>("name"),
                          field<&Variable::definition>("definition"))

LUMARO_JSON_STRICT_RECORD(SpaceAtoms, "Space::Atoms", field<&SpaceAtoms::outcomes>("outcomes"))
LUMARO_JSON_STRICT_RECORD(SpaceCounting, "Space::Counting", field<&SpaceCounting::specification>("specification"))
LUMARO_PROBABILITY_EMPTY_RECORD(LawUniform, "Law::Uniform")
LUMARO_JSON_STRICT_RECORD(LawProbabilities, "Law::Probabilities", field<&LawProbabilities::entries>("entries"))
LUMARO_JSON_STRICT_RECORD(LawRelativeWeights, "Law::RelativeWeights", field<&LawRelativeWeights::entries>("entries"))

LUMARO_JSON_STRICT_RECORD(Specification, "Specification", field<&Specification::kind>("kind"),
                          field<&Specification::name>("name"), field<&Specification::experiment>("experiment"),
                          field<&Specification::parameters>("parameters"), field<&Specification::space>("space"),
                          field<&Specification::law>("law"), field<&Specification::events>("events"),
                          field<&Specification::variables>("variables"))

#undef LUMARO_PROBABILITY_EMPTY_RECORD

const json::Variant& PathStep::json_variant() {
  // The rows take the addresses of records returned by reference. That is sound because each
  // record is a static; a record returned by value would leave a dangling pointer. Calling the
  // record functions here also builds the records before the table needs them, so nothing depends
  // on the initialization order between source files.
  static const json::Alternative alternatives[] = {{"productPart", &PathProductPart::json_record()},
                                                   {"alternative", &PathAlternative::json_record()}};
  // Built once, on the first call; later calls return the same object. The table of rows is static
  // as well, so it lives as long as the variant made from it.
  static const json::Variant variant = json::variant_of<PathStep>("PathStep", alternatives);
  return variant;
}

const json::Variant& ScalarRef::json_variant() {
  // The quoted tags are part of the JSON form. Changing one makes documents written with the old
  // tag unreadable, even if the C++ type stays the same.
  static const json::Alternative alternatives[] = {{"literal", &ScalarLiteral::json_record()},
                                                   {"parameter", &ScalarParameter::json_record()}};
  static const json::Variant variant = json::variant_of<ScalarRef>("ScalarRef", alternatives);
  return variant;
}

const json::Variant& EventExpr::json_variant() {
  // The rows marked true are exactly those whose record has no fields, here and in the law table
  // below. An alternative that gains a field needs a strict record in place of the empty one, and
  // its mark needs another look. The "whole" kind also steers the grouping code, which takes its
  // short way only for this tag: a condition that covers everything but is spelled as "not" of
  // "empty" goes through the full scan.
  static const json::Alternative alternatives[] = {
      {"empty", &EventEmpty::json_record(), true},
      {"whole", &EventWhole::json_record(), true},
      {"outcomes", &EventOutcomes::json_record()},
      {"primitive", &EventPrimitive::json_record()},
      {"tagIs", &EventTagIs::json_record()},
      {"ref", &EventRef::json_record()},
      {"not", &EventNot::json_record()},
      {"all", &EventAll::json_record()},
      {"any", &EventAny::json_record()},
      {"valueCompare", &EventValueCompare::json_record()}};
  // A new kind of event needs a row above as well as its own record; the record alone gives it no
  // tag.
  static const json::Variant variant = json::variant_of<EventExpr>("EventExpr", alternatives);
  return variant;
}

const json::Variant& VariableExpr::json_variant() {
  // An indicator names its event by id, just as a "valueCompare" event names its variable by id.
  // The tables read such an id as a plain field, so finding what it refers to is no part of
  // reading the JSON.
  static const json::Alternative alternatives[] = {{"valueTable", &VariableValueTable::json_record()},
                                                   {"indicator", &VariableIndicator::json_record()},
                                                   {"occurrences", &VariableOccurrences::json_record()},
                                                   {"memberSum", &VariableMemberSum::json_record()}};
  static const json::Variant variant = json::variant_of<VariableExpr>("VariableExpr", alternatives);
  return variant;
}

const json::Variant& Space::json_variant() {
  // The tag decides which operations apply: grouping accepts only the "counting" space and answers
  // a model with "atoms" by a refusal.
  static const json::Alternative alternatives[] = {{"atoms", &SpaceAtoms::json_record()},
                                                   {"counting", &SpaceCounting::json_record()}};
  static const json::Variant variant = json::variant_of<Space>("Space", alternatives);
  return variant;
}

const json::Variant& Law::json_variant() {
  // "probabilities" and "relativeWeights" both carry a list named entries, so the rows alone do
  // not tell the two laws apart. Only the tag does, and it must be kept wherever the rows are
  // passed on.
  static const json::Alternative alternatives[] = {{"uniform", &LawUniform::json_record(), true},
                                                   {"probabilities", &LawProbabilities::json_record()},
                                                   {"relativeWeights", &LawRelativeWeights::json_record()}};
  static const json::Variant variant = json::variant_of<Law>("Law", alternatives);
  return variant;
}

// Gives both laws with a table one way to their rows. Null means that the law has no table at all,
// as for a uniform law, while a table without rows gives a pointer to an empty vector, so callers
// must test the pointer and not only the size. The pointer leads into this law and goes stale once
// the law is destroyed or assigned another kind.
const std::vector<Entry>* Law::entries() const {
  if (const auto* table = std::get_if<LawProbabilities>(this)) return &table->entries;
  if (const auto* table = std::get_if<LawRelativeWeights>(this)) return &table->entries;
  return nullptr;
}

// The tables above drive the reading, from the specification down through its space, law, events
// and variables. A value that does not fit them comes back as a failure in the result, so callers
// must test it before using the specification.
json::Result<Specification> read_specification(const json::Value& value) {
  return json::from_value<Specification>(value);
}
// The readers for single parts use the same tables as the whole specification, so a law, event or
// path is accepted by the same rules whether it comes alone or inside a model.
json::Result<Law> read_law(const json::Value& value) { return json::from_value<Law>(value); }
json::Result<EventExpr> read_event_expr(const json::Value& value) { return json::from_value<EventExpr>(value); }
json::Result<Path> read_path(const json::Value& value) { return json::from_value<Path>(value); }

// One form gives a JSON value for further work, the other gives text. Both follow the same field
// tables as the readers, so a changed field name takes effect in reading and writing together.
json::Value to_value(const Specification& spec) { return json::to_value(spec); }
std::string to_text(const Specification& spec) { return json::to_text(spec); }
json::Value to_value(const Law& law) { return json::to_value(law); }
json::Value to_value(const EventExpr& expression) { return json::to_value(expression); }
json::Value to_value(const Path& path) { return json::to_value(path); }
// Writes bare rows, such as those Law::entries points to. The output is an array without the law's
// tag, so it cannot be read back as a law by itself.
json::Value to_value(const std::vector<Entry>& rows) { return json::to_value(rows); }

}  // namespace lumaro::probability::model
