/*
 * Describes the origin of a text as a tagged union of four kinds. InputOrigin's variant table maps
 * each tag to the record of its kind; Ink and Pages carry fields, while the other two say
 * everything by their tag.
 */
#include "app/model/origin.hpp"

namespace lumaro::model {
namespace input_origin {

const json::Record& Typed::json_record() {
  static const json::Record record{"Typed", {}, json::Unknown::Skip};
  return record;
}

const json::Record& Ink::json_record() {
  // An ink origin without a candidate is written with "candidateId":null.
  static const json::Field fields[] = {
      json::field<&Ink::source_revision_id>("sourceRevisionId"),
      json::field<&Ink::candidate_id>("candidateId", json::Presence::NullWhenAbsent),
      json::field<&Ink::corrected>("corrected")};
  static const json::Record record{"Ink", fields, json::Unknown::Skip};
  return record;
}

const json::Record& Pages::json_record() {
  // Equality of two Pages also depends on the order of their passages, since vectors compare
  // element by element.
  static const json::Field fields[] = {json::field<&Pages::collection_revision_id>("collectionRevisionId"),
                                       json::field<&Pages::passages>("passages"),
                                       json::field<&Pages::corrected>("corrected")};
  static const json::Record record{"Pages", fields, json::Unknown::Skip};
  return record;
}

const json::Record& LegacyUnattributed::json_record() {
  static const json::Record record{"LegacyUnattributed", {}, json::Unknown::Skip};
  return record;
}

}  // namespace input_origin

// The flag is set for exactly the two kinds whose records have no fields. A kind that gains fields
// needs its entry here reconsidered.
const json::Variant& InputOrigin::json_variant() {
  // Same order as the alternatives of the underlying std::variant.
  static const json::Alternative alternatives[] = {
      {"typed", &Typed::json_record(), true},
      {"ink", &Ink::json_record()},
      {"pages", &Pages::json_record()},
      {"legacy-unattributed", &LegacyUnattributed::json_record(), true},
  };
  static const json::Variant variant = json::variant_of<InputOrigin>("InputOrigin", alternatives);
  return variant;
}

}  // namespace lumaro::model
