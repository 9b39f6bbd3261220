/*
 * Tells the JSON layer how the parts of a notebook that a question can point at are read, written
 * and told apart. Leaf records list the keys of one kind. Four small variants gather the
 * selections of a topic, and QuestionContext gathers the fifteen kinds of context, some of which
 * hold one of those variants. Each table is built on the first call, after the records it points
 * to, and lasts until exit, so the references and pointers handed out stay valid.
 */
#include "app/model/question_context.hpp"

namespace lumaro::guides {

// Every record here refuses keys that are not its own; reading `current` skips
// its members before they are looked at (Alternative::ignore_rest).
constexpr auto kRefuse = json::Unknown::Refuse;

namespace selection {

// Both tables are static because the caller gets a reference: a local record would be gone on
// return. If several threads make the first call together, C++ lets one build the tables while the
// others wait.
const json::Record& Term::json_record() {
  static const json::Field fields[] = {json::field<&Term::index>("index")};
  static const json::Record record{"Term", fields, kRefuse};
  return record;
}

// A count of 0 is an ordinary value here, and also the default. The record names the two numbers
// but does not relate them to each other or to the length of a sequence.
const json::Record& Range::json_record() {
  static const json::Field fields[] = {json::field<&Range::from>("from"), json::field<&Range::count>("count")};
  static const json::Record record{"Range", fields, kRefuse};
  return record;
}

const json::Record& Prefix::json_record() {
  static const json::Field fields[] = {json::field<&Prefix::count>("count")};
  static const json::Record record{"Prefix", fields, kRefuse};
  return record;
}

// Shared by the integer and the probability selection, so a changed key changes the JSON form of
// both.
const json::Record& Input::json_record() {
  static const json::Field fields[] = {json::field<&Input::input_id>("inputId")};
  static const json::Record record{"Input", fields, kRefuse};
  return record;
}

const json::Record& Parameter::json_record() {
  static const json::Field fields[] = {json::field<&Parameter::parameter_id>("parameterId")};
  static const json::Record record{"Parameter", fields, kRefuse};
  return record;
}

const json::Record& Trial::json_record() {
  static const json::Field fields[] = {json::field<&Trial::run_id>("runId")};
  static const json::Record record{"Trial", fields, kRefuse};
  return record;
}

// Shared by the integer, counting and probability selections. Refusal covers the keys beside
// `arguments` and `resultPath`; what stands inside `arguments` is an opaque value with no record
// of its own here.
const json::Record& Operation::json_record() {
  static const json::Field fields[] = {json::field<&Operation::arguments>("arguments"),
                                       json::field<&Operation::result_path>("resultPath")};
  static const json::Record record{"Operation", fields, kRefuse};
  return record;
}

// Reached through the defaulted equality of the selections that hold an Operation. Defaulting this
// one too would compare `arguments` with the operator of json::Value instead of json::equal. The
// paths are compared first, so differing paths settle the answer without walking the arguments.
bool Operation::operator==(const Operation& other) const {
  return result_path == other.result_path && json::equal(arguments, other.arguments);
}

}  // namespace selection

// Input and Operation are the aliases inside the struct, hence the shared selection records. The
// entries follow the std::variant in the header: a value holding an Operation has index 1, and
// entry 1 here is "operation". Change both lists together.
const json::Variant& IntegerSelection::json_variant() {
  static const json::Alternative alternatives[] = {{"input", &Input::json_record()},
                                                   {"operation", &Operation::json_record()}};
  static const json::Variant variant = json::variant_of<IntegerSelection>("IntegerSelection", alternatives);
  return variant;
}

const json::Variant& CountingSelection::json_variant() {
  static const json::Alternative alternatives[] = {{"parameter", &Parameter::json_record()},
                                                   {"operation", &Operation::json_record()}};
  static const json::Variant variant = json::variant_of<CountingSelection>("CountingSelection", alternatives);
  return variant;
}

// The kind is part of the value: a Prefix with count 3 and a Range from 0 with count 3 are
// unequal, because std::variant compares the index before the contents.
const json::Variant& SequenceSelection::json_variant() {
  static const json::Alternative alternatives[] = {{"term", &Term::json_record()},
                                                   {"range", &Range::json_record()},
                                                   {"prefix", &Prefix::json_record()}};
  static const json::Variant variant = json::variant_of<SequenceSelection>("SequenceSelection", alternatives);
  return variant;
}

// The only selection with three kinds that include an operation; a new kind needs an entry here at
// the same position as in the std::variant.
const json::Variant& ProbabilitySelection::json_variant() {
  static const json::Alternative alternatives[] = {{"trial", &Trial::json_record()},
                                                   {"input", &Input::json_record()},
                                                   {"operation", &Operation::json_record()}};
  static const json::Variant variant = json::variant_of<ProbabilitySelection>("ProbabilitySelection", alternatives);
  return variant;
}

namespace question_context {

// `selection` has no record to check it, unlike the typed selections of the other topics, so its
// shape must be judged by the code that uses it.
const json::Record& DataSelection::json_record() {
  static const json::Field fields[] = {json::field<&DataSelection::item_ref>("itemRef"),
                                       json::field<&DataSelection::context_id>("contextId"),
                                       json::field<&DataSelection::selection>("selection")};
  static const json::Record record{"DataSelection", fields, kRefuse};
  return record;
}

// Two selections on the same item but on different versions of it are unequal, since ItemRef
// compares both of its identifiers.
bool DataSelection::operator==(const DataSelection& other) const {
  return item_ref == other.item_ref && context_id == other.context_id && json::equal(selection, other.selection);
}

// Within this namespace the name means the context kind, which wraps the topic variant of the same
// name from the enclosing namespace. The JSON therefore nests two tags: the outer kind is
// "probabilitySelection", the one inside `selection` is for example "trial".
const json::Record& ProbabilitySelection::json_record() {
  static const json::Field fields[] = {json::field<&ProbabilitySelection::item_ref>("itemRef"),
                                       json::field<&ProbabilitySelection::context_id>("contextId"),
                                       json::field<&ProbabilitySelection::selection>("selection")};
  static const json::Record record{"ProbabilitySelection", fields, kRefuse};
  return record;
}

const json::Record& CountingSelection::json_record() {
  static const json::Field fields[] = {json::field<&CountingSelection::item_ref>("itemRef"),
                                       json::field<&CountingSelection::context_id>("contextId"),
                                       json::field<&CountingSelection::selection>("selection")};
  static const json::Record record{"CountingSelection", fields, kRefuse};
  return record;
}

// There are no fields, so the tag carries the whole meaning and two Current values are always
// equal. The refusal given here applies to the record itself; the leniency comes from the entry in
// QuestionContext.
const json::Record& Current::json_record() {
  static const json::Record record{"Current", {}, kRefuse};
  return record;
}

// The order of the passages counts: the same passages in another order make a different context.
// The record itself does not ask for at least one.
const json::Record& SourceReading::json_record() {
  static const json::Field fields[] = {json::field<&SourceReading::passages>("passages")};
  static const json::Record record{"SourceReading", fields, kRefuse};
  return record;
}

// An absent version is written as null so that the key never goes missing; otherwise one context
// could have two value forms, and comparing them as values would fail.
const json::Record& Item::json_record() {
  static const json::Field fields[] = {
      json::field<&Item::item_ref>("itemRef"),
      json::field<&Item::context_version_id>("contextVersionId", json::Presence::NullWhenAbsent)};
  static const json::Record record{"Item", fields, kRefuse};
  return record;
}

const json::Record& IntegerSelection::json_record() {
  static const json::Field fields[] = {json::field<&IntegerSelection::item_ref>("itemRef"),
                                       json::field<&IntegerSelection::context_id>("contextId"),
                                       json::field<&IntegerSelection::selection>("selection")};
  static const json::Record record{"IntegerSelection", fields, kRefuse};
  return record;
}

const json::Record& SequenceSelection::json_record() {
  static const json::Field fields[] = {json::field<&SequenceSelection::item_ref>("itemRef"),
                                       json::field<&SequenceSelection::context_id>("contextId"),
                                       json::field<&SequenceSelection::selection>("selection")};
  static const json::Record record{"SequenceSelection", fields, kRefuse};
  return record;
}

// The two references accept different forms: `itemRef` may be a two-element array, while
// `constructionRef` must be an object.
const json::Record& GeometryObject::json_record() {
  static const json::Field fields[] = {json::field<&GeometryObject::construction_ref>("constructionRef"),
                                       json::field<&GeometryObject::item_ref>("itemRef")};
  static const json::Record record{"GeometryObject", fields, kRefuse};
  return record;
}

// Refusal is not passed down. An unknown key beside `itemRef` fails the reading, but one inside it
// is skipped, because ItemRef has its own rule.
const json::Record& AlgebraItem::json_record() {
  static const json::Field fields[] = {json::field<&AlgebraItem::item_ref>("itemRef"),
                                       json::field<&AlgebraItem::scope_ref>("scopeRef")};
  static const json::Record record{"AlgebraItem", fields, kRefuse};
  return record;
}

const json::Record& AlgebraSystem::json_record() {
  static const json::Field fields[] = {json::field<&AlgebraSystem::system_ref>("systemRef")};
  static const json::Record record{"AlgebraSystem", fields, kRefuse};
  return record;
}

// Here the nested reference is strict as well, since ProofRef refuses unknown keys.
const json::Record& LogicProof::json_record() {
  static const json::Field fields[] = {json::field<&LogicProof::proof_ref>("proofRef")};
  static const json::Record record{"LogicProof", fields, kRefuse};
  return record;
}

// The step is named together with one version of its proof, so the same `stepId` under another
// proof version is a different context.
const json::Record& LogicStep::json_record() {
  static const json::Field fields[] = {json::field<&LogicStep::proof_ref>("proofRef"),
                                       json::field<&LogicStep::step_id>("stepId")};
  static const json::Record record{"LogicStep", fields, kRefuse};
  return record;
}

// Carries the step identifier alone, with no item or version; what it belongs to has to be known
// from elsewhere.
const json::Record& WorkingStep::json_record() {
  static const json::Field fields[] = {json::field<&WorkingStep::step_id>("stepId")};
  static const json::Record record{"WorkingStep", fields, kRefuse};
  return record;
}

const json::Record& GuideStep::json_record() {
  static const json::Field fields[] = {json::field<&GuideStep::guide_id>("guideId"),
                                       json::field<&GuideStep::step_id>("stepId")};
  static const json::Record record{"GuideStep", fields, kRefuse};
  return record;
}

}  // namespace question_context

// The names resolve to the aliases in QuestionContext, so "integerSelection" means the context
// record and not the topic variant. The `true` on "current" lets {"kind":"current","page":3} read
// as Current, while the same extra key on "workingStep" is refused.
const json::Variant& QuestionContext::json_variant() {
  // Same order as the alternatives of the underlying std::variant.
  static const json::Alternative alternatives[] = {
      {"dataSelection", &DataSelection::json_record()},
      {"probabilitySelection", &ProbabilitySelection::json_record()},
      {"countingSelection", &CountingSelection::json_record()},
      {"current", &Current::json_record(), true},
      {"sourceReading", &SourceReading::json_record()},
      {"item", &Item::json_record()},
      {"integerSelection", &IntegerSelection::json_record()},
      {"sequenceSelection", &SequenceSelection::json_record()},
      {"geometryObject", &GeometryObject::json_record()},
      {"algebraItem", &AlgebraItem::json_record()},
      {"algebraSystem", &AlgebraSystem::json_record()},
      {"logicProof", &LogicProof::json_record()},
      {"logicStep", &LogicStep::json_record()},
      {"workingStep", &WorkingStep::json_record()},
      {"guideStep", &GuideStep::json_record()},
  };
  static const json::Variant variant = json::variant_of<QuestionContext>("QuestionContext", alternatives);
  return variant;
}

}  // namespace lumaro::guides
