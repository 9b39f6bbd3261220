// The member tables of the counting records: both writers and the reader of
// every record come from these declarations (core/json/record.hpp).
#include "core/counting/records.hpp"

namespace lumaro::counting {

using json::field;
using json::Presence;

// Each record: its members in declaration order, unknown keys refused.
LUMARO_JSON_STRICT_RECORD(SizeLiteral, "SizeRef::Literal", field<&SizeLiteral::value>("value"))
LUMARO_JSON_STRICT_RECORD(SizeParameter, "SizeRef::Parameter", field<&SizeParameter::parameterId>("parameterId"))
LUMARO_JSON_STRICT_RECORD(Parameter, "Parameter", field<&Parameter::id>("id"), field<&Parameter::name>("name"))
LUMARO_JSON_STRICT_RECORD(Member, "Member", field<&Member::id>("id"), field<&Member::label>("label"))
LUMARO_JSON_STRICT_RECORD(PoolNamed, "Pool::Named", field<&PoolNamed::id>("id"), field<&PoolNamed::name>("name"),
                          field<&PoolNamed::members>("members"))
LUMARO_JSON_STRICT_RECORD(PoolIndexed, "Pool::Indexed", field<&PoolIndexed::id>("id"),
                          field<&PoolIndexed::name>("name"), field<&PoolIndexed::size>("size"))
LUMARO_JSON_STRICT_RECORD(PredicateOccurrences, "Predicate::Occurrences",
                          field<&PredicateOccurrences::member>("member"),
                          field<&PredicateOccurrences::comparison>("comparison"),
                          field<&PredicateOccurrences::bound>("bound"))
LUMARO_JSON_STRICT_RECORD(PredicatePositionIs, "Predicate::PositionIs",
                          field<&PredicatePositionIs::position>("position"),
                          field<&PredicatePositionIs::member>("member"))
LUMARO_JSON_STRICT_RECORD(PredicateAll, "Predicate::All", field<&PredicateAll::terms>("terms"))
LUMARO_JSON_STRICT_RECORD(PredicateAny, "Predicate::Any", field<&PredicateAny::terms>("terms"))
LUMARO_JSON_STRICT_RECORD(PredicateNot, "Predicate::Not", field<&PredicateNot::term>("term"))
LUMARO_JSON_STRICT_RECORD(Inventory, "Inventory", field<&Inventory::id>("id"), field<&Inventory::label>("label"),
                          field<&Inventory::multiplicity>("multiplicity"))
LUMARO_JSON_STRICT_RECORD(ChoiceDraw, "Choice::Draw", field<&ChoiceDraw::id>("id"),
                          field<&ChoiceDraw::poolId>("poolId"), field<&ChoiceDraw::length>("length"),
                          field<&ChoiceDraw::order>("order"), field<&ChoiceDraw::repetition>("repetition"),
                          field<&ChoiceDraw::slotLabels>("slotLabels", Presence::OmitWhenAbsent))
LUMARO_JSON_STRICT_RECORD(ChoiceMultisetArrangement, "Choice::MultisetArrangement",
                          field<&ChoiceMultisetArrangement::id>("id"),
                          field<&ChoiceMultisetArrangement::types>("types"))
LUMARO_JSON_STRICT_RECORD(ChoiceProduct, "Choice::Product", field<&ChoiceProduct::id>("id"),
                          field<&ChoiceProduct::parts>("parts"))
LUMARO_JSON_STRICT_RECORD(ChoiceTaggedUnion, "Choice::TaggedUnion", field<&ChoiceTaggedUnion::id>("id"),
                          field<&ChoiceTaggedUnion::alternatives>("alternatives"))
LUMARO_JSON_STRICT_RECORD(ChoiceConstrained, "Choice::Constrained", field<&ChoiceConstrained::id>("id"),
                          field<&ChoiceConstrained::base>("base"), field<&ChoiceConstrained::predicate>("predicate"))
LUMARO_JSON_STRICT_RECORD(Part, "Part", field<&Part::id>("id"), field<&Part::label>("label"),
                          field<&Part::choice>("choice"))
LUMARO_JSON_STRICT_RECORD(Specification, "Specification", field<&Specification::kind>("kind"),
                          field<&Specification::name>("name"), field<&Specification::parameters>("parameters"),
                          field<&Specification::pools>("pools"), field<&Specification::root>("root"))

const json::Variant& SizeRef::json_variant() {
  // The two forms of a size differ in their tag and their one member: "literal" carries value,
  // "parameter" carries parameterId. The table is static like the variant built from it, so it
  // lasts as long as the reference that is returned.
  static const json::Alternative alternatives[] = {{"literal", &SizeLiteral::json_record()},
                                                   {"parameter", &SizeParameter::json_record()}};
  static const json::Variant variant = json::variant_of<SizeRef>("SizeRef", alternatives);
  return variant;
}

const json::Variant& Pool::json_variant() {
  // Both forms carry id and name; a named pool lists its members, while an indexed one gives only
  // a size.
  static const json::Alternative alternatives[] = {{"named", &PoolNamed::json_record()},
                                                   {"indexed", &PoolIndexed::json_record()}};
  static const json::Variant variant = json::variant_of<Pool>("Pool", alternatives);
  return variant;
}

// The cast gives std::visit the std::variant that Pool derives from. The lambda spells out its
// reference return type because a deduced one would be a copy, and this method would then return a
// reference to a temporary. The reference leads into the held alternative, so it must not be used
// after the pool is assigned to or destroyed.
const std::string& Pool::id() const {
  return std::visit([](const auto& pool) -> const std::string& { return pool.id; }, static_cast<const Base&>(*this));
}

const json::Variant& Predicate::json_variant() {
  // The tags and member names here are the stored form, so renaming one makes specifications
  // written earlier unreadable. "all" and "any" carry terms, "not" a single term.
  static const json::Alternative alternatives[] = {
      {"occurrences", &PredicateOccurrences::json_record()},
      {"positionIs", &PredicatePositionIs::json_record()},
      {"all", &PredicateAll::json_record()},
      {"any", &PredicateAny::json_record()},
      {"not", &PredicateNot::json_record()}};
  static const json::Variant variant = json::variant_of<Predicate>("Predicate", alternatives);
  return variant;
}

const json::Variant& Choice::description() {
  // The tag "draw" is also spelled out in json_read, which recognises the short form of a draw by
  // it; the two must change together.
  static const json::Alternative alternatives[] = {
      {"draw", &ChoiceDraw::json_record()},
      {"multisetArrangement", &ChoiceMultisetArrangement::json_record()},
      {"product", &ChoiceProduct::json_record()},
      {"taggedUnion", &ChoiceTaggedUnion::json_record()},
      {"constrained", &ChoiceConstrained::json_record()}};
  static const json::Variant variant = json::variant_of<Choice>("Choice", alternatives);
  return variant;
}

// Works as Pool::id does, and needs each alternative to have an id member. A new kind of choice
// without one would not compile.
const std::string& Choice::id() const {
  return std::visit([](const auto& node) -> const std::string& { return node.id; }, static_cast<const Base&>(*this));
}

// Goes through the copy constructor, so how nested choices are copied is settled there and by the
// members, not here.
Choice Choice::clone() const { return *this; }

// The text, the value and the reader share description(), so a kind added to that table reaches
// all three.
void Choice::json_text(std::string& out) const { json::write_variant_text(out, description(), this); }

json::Value Choice::json_value() const { return json::variant_value(description(), this); }

// Accepts one form more than the table describes. A positional draw is its tag followed by its
// fields, so six items are the tag, id, poolId, length, order and repetition, and the seventh
// would be slotLabels. Other input, a draw of any other length included, goes to the variant
// reader unchanged.
json::Status Choice::json_read(const json::Value& v, Choice& into) {
  // The positional draw without its optional sixth field: read it as though the
  // labels were given as null.
  if (v.is_array() && v.size() == 6 && v.front().is_string() && v.front().get_ref<const std::string&>() == "draw") {
    // The input is const, so the null is added to a copy: ["draw", id, poolId, length, order,
    // repetition] is read as those six items and a null.
    json::Value full = v;
    full.push_back(nullptr);
    return json::read_variant(description(), &into, full);
  }
  return json::read_variant(description(), &into, v);
}

// Success here means that the JSON fits the records. Whether the specification makes sense is a
// separate question, which calculate puts to spec.validate() before it resolves anything.
json::Result<Specification> read_specification(const json::Value& value) {
  return json::from_value<Specification>(value);
}

json::Result<Choice> read_choice(const json::Value& value) { return json::from_value<Choice>(value); }

json::Value to_value(const Specification& spec) { return json::to_value(spec); }

std::string to_text(const Specification& spec) { return json::to_text(spec); }

}  // namespace lumaro::counting
