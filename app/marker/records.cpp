/*
 * Gives the marker's answer records their JSON form. Each json_record() pairs member pointers with
 * key names and, where a member may be empty, a Presence that picks between a null and a missing
 * key. Records nest: Marked holds Marks, a Mark may hold a Witness, and a Witness holds two Sides,
 * each described by its own table. Renaming a key or changing a Presence therefore changes the
 * answer's format, while renaming a C++ member does not.
 */
#include "app/marker/records.hpp"

#include "core/json/record.hpp"

namespace lumaro::service::marker {
namespace {

using json::Presence;

// Listed in the order of Verdict's enumerators: entry 0 is "ok" for Ok and entry 3 is "unjudged"
// for Unjudged, so a change to the enum needs the same change here.
constexpr std::string_view kVerdictNames[] = {"ok", "wrong", "given", "unjudged"};

}  // namespace

// The argument is unnamed because only its type matters: it selects this overload for Verdict. The
// span views a constant with static storage, so it stays valid after the call.
std::span<const std::string_view> json_names(Verdict) { return kVerdictNames; }

const json::Record& Related::json_record() {
  // Function-local statics are built once, on the first call, even when threads race for it, and
  // outlive the call, so the record can be returned by reference.
  static const json::Field fields[] = {
      json::field<&Related::left>("left"),
      json::field<&Related::right>("right"),
      json::field<&Related::operator_>("operator"),
      json::field<&Related::holds>("holds"),
  };
  static const json::Record record{"Related", fields};
  return record;
}

// `undefined` is a plain bool, so false drops its key. `holds` is optional: unset drops the key,
// but a set false is still written as false, which keeps "does not hold" apart from "not known".
const json::Record& Sides::json_record() {
  static const json::Field fields[] = {
      json::field<&Sides::left>("left"),
      json::field<&Sides::right>("right"),
      json::field<&Sides::residual>("residual"),
      json::field<&Sides::undefined>("undefined", Presence::OmitWhenDefault),
      json::field<&Sides::holds>("holds", Presence::OmitWhenAbsent),
      json::field<&Sides::relations>("relations", Presence::OmitWhenAbsent),
      json::field<&Sides::joiner>("joiner", Presence::OmitWhenAbsent),
      json::field<&Sides::notation>("notation", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"Sides", fields};
  return record;
}

const json::Record& Tried::json_record() {
  static const json::Field fields[] = {
      json::field<&Tried::symbol>("symbol"),
      json::field<&Tried::value>("value"),
  };
  static const json::Record record{"Tried", fields};
  return record;
}

// `derivative` is optional text here, whereas the key of the same name in a Mark is a bool.
const json::Record& Witness::json_record() {
  static const json::Field fields[] = {
      json::field<&Witness::symbol>("symbol"),
      json::field<&Witness::value>("value"),
      json::field<&Witness::above>("above"),
      json::field<&Witness::here>("here"),
      json::field<&Witness::values>("values", Presence::OmitWhenAbsent),
      json::field<&Witness::notation>("notation", Presence::OmitWhenAbsent),
      json::field<&Witness::solves>("solves", Presence::OmitWhenAbsent),
      json::field<&Witness::outside>("outside", Presence::OmitWhenAbsent),
      json::field<&Witness::near>("near", Presence::OmitWhenDefault),
      json::field<&Witness::derived>("derived", Presence::OmitWhenAbsent),
      json::field<&Witness::derivative>("derivative", Presence::OmitWhenAbsent),
      json::field<&Witness::because>("because", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"Witness", fields};
  return record;
}

// Two members can come out as null by different ways: `value` through its Presence when the
// optional is unset, `from` because the json::Value itself holds null.
const json::Record& PutIn::json_record() {
  static const json::Field fields[] = {
      json::field<&PutIn::symbol>("symbol"),
      json::field<&PutIn::value>("value", Presence::NullWhenAbsent),
      json::field<&PutIn::from>("from"),
      json::field<&PutIn::sound>("sound"),
  };
  static const json::Record record{"PutIn", fields};
  return record;
}

// `right` is a bool here, unlike the key "right" of Related and Sides, which carries a value.
const json::Record& Member::json_record() {
  static const json::Field fields[] = {
      json::field<&Member::member>("member"),
      json::field<&Member::value>("value"),
      json::field<&Member::expected>("expected"),
      json::field<&Member::right>("right"),
  };
  static const json::Record record{"Member", fields};
  return record;
}

// Everything but `code` keeps its member initializer, so the verdict is Unjudged; without an
// argument, `code` is written as null.
Mark Mark::blank(std::optional<std::string> code) {
  Mark mark;
  mark.code = std::move(code);
  return mark;
}

// Keys differ from member names where C++ reserves the word (`case_of` is "case") or the key is in
// camel case ("differsFrom", "putIn"). A blank mark thus has "witness" as null and "returns" as
// false, but no "derivative" or "proof" key.
const json::Record& Mark::json_record() {
  static const json::Field fields[] = {
      json::field<&Mark::reading>("reading", Presence::NullWhenAbsent),
      json::field<&Mark::verdict>("verdict"),
      json::field<&Mark::thread>("thread", Presence::NullWhenAbsent),
      json::field<&Mark::against>("against", Presence::NullWhenAbsent),
      json::field<&Mark::differs_from>("differsFrom", Presence::NullWhenAbsent),
      json::field<&Mark::returns>("returns"),
      json::field<&Mark::carried>("carried"),
      json::field<&Mark::code>("code", Presence::NullWhenAbsent),
      json::field<&Mark::witness>("witness", Presence::NullWhenAbsent),
      json::field<&Mark::derivative>("derivative", Presence::OmitWhenDefault),
      json::field<&Mark::case_of>("case", Presence::NullWhenAbsent),
      json::field<&Mark::chain>("chain", Presence::NullWhenAbsent),
      json::field<&Mark::solves>("solves", Presence::NullWhenAbsent),
      json::field<&Mark::slip>("slip", Presence::NullWhenAbsent),
      json::field<&Mark::rule>("rule", Presence::NullWhenAbsent),
      json::field<&Mark::worth>("worth", Presence::NullWhenAbsent),
      json::field<&Mark::steps>("steps", Presence::NullWhenAbsent),
      json::field<&Mark::problem>("problem", Presence::OmitWhenAbsent),
      json::field<&Mark::system>("system", Presence::OmitWhenAbsent),
      json::field<&Mark::formula>("formula", Presence::OmitWhenAbsent),
      json::field<&Mark::triangle>("triangle", Presence::OmitWhenAbsent),
      json::field<&Mark::remainder>("remainder", Presence::OmitWhenAbsent),
      json::field<&Mark::proof>("proof", Presence::OmitWhenAbsent),
      json::field<&Mark::put_in>("putIn", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"Mark", fields};
  return record;
}

// A default Marked, which mark_each uses for an exercise without lines, carries marker 22, zero
// questions and no marks.
const json::Record& Marked::json_record() {
  static const json::Field fields[] = {
      json::field<&Marked::marker>("marker"),
      json::field<&Marked::questions>("questions"),
      json::field<&Marked::lines>("lines"),
  };
  static const json::Record record{"Marked", fields};
  return record;
}

}  // namespace lumaro::service::marker
