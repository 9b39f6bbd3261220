/*
 * Ties the members of the marking structs to their JSON keys, one static table per struct. The
 * tables nest as the structs do: a marking holds exercises, and an exercise holds lines and steps.
 * A Presence value beside a key settles what is written when the member holds nothing.
 */
#include "app/marking/records.hpp"

#include "core/json/record.hpp"

namespace lumaro::service::marking {

using json::field;
using json::Presence;

// The record is handed out by reference, so it is static: built on the first call and the same
// object afterwards.
const json::Record& Step::json_record() {
  static const json::Field fields[] = {field<&Step::label>("label"), field<&Step::at>("at")};
  static const json::Record record{"Step", fields};
  return record;
}

const json::Record& KeptLine::json_record() {
  static const json::Field fields[] = {
      field<&KeptLine::text>("text"),
      field<&KeptLine::joined>("joined"),
      field<&KeptLine::kind>("kind"),
      field<&KeptLine::source>("source"),
      field<&KeptLine::confidence>("confidence", Presence::NullWhenAbsent),
      field<&KeptLine::box>("box", Presence::NullWhenAbsent),
      field<&KeptLine::from>("from"),
      field<&KeptLine::row>("row", Presence::OmitWhenAbsent),
      field<&KeptLine::name>("name", Presence::OmitWhenAbsent),
      field<&KeptLine::mark>("mark"),
  };
  static const json::Record record{"KeptLine", fields};
  return record;
}

// The key "leftOut" differs from its member's name, so renaming a member must leave the string
// alone. Each step's "at" counts into "lines", so the order of that array carries meaning.
const json::Record& KeptExercise::json_record() {
  static const json::Field fields[] = {
      field<&KeptExercise::label>("label"),
      field<&KeptExercise::lines>("lines"),
      field<&KeptExercise::left_out>("leftOut"),
      field<&KeptExercise::steps>("steps"),
      field<&KeptExercise::verdict>("verdict"),
      field<&KeptExercise::statement>("statement", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"KeptExercise", fields};
  return record;
}

// "rows" and "drawings" are left out on different grounds: "rows" when the optional holds no
// value, "drawings" when the vector is empty. An empty list of drawings therefore cannot be told
// from none.
const json::Record& Unkept::json_record() {
  static const json::Field fields[] = {
      field<&Unkept::page_version_id>("pageVersionId", Presence::NullWhenAbsent),
      field<&Unkept::extraction_id>("extractionId", Presence::NullWhenAbsent),
      field<&Unkept::rules>("rules"),
      field<&Unkept::marker>("marker"),
      field<&Unkept::image>("image", Presence::NullWhenAbsent),
      field<&Unkept::exercises>("exercises"),
      field<&Unkept::verdict>("verdict"),
      field<&Unkept::practice>("practice", Presence::NullWhenAbsent),
      field<&Unkept::lesson>("lesson", Presence::NullWhenAbsent),
      field<&Unkept::rows>("rows", Presence::OmitWhenAbsent),
      field<&Unkept::drawings>("drawings", Presence::OmitWhenDefault),
  };
  static const json::Record record{"Unkept", fields};
  return record;
}

}  // namespace lumaro::service::marking
