/*
 * Describes the JSON form of the five version references that other records embed. They share one
 * shape, an identity and a version, and differ in two settings: what happens to unknown keys, and,
 * as the last argument, whether a two-element array is read as well.
 */
#include "app/model/refs.hpp"

namespace lumaro::foundation {

// An array carries no keys, so the field order, identity and then version, is all the record
// offers to tell its two elements apart. Keep that order.
const json::Record& ItemRef::json_record() {
  static const json::Field fields[] = {json::field<&ItemRef::item_id>("itemId"),
                                       json::field<&ItemRef::version_id>("versionId")};
  static const json::Record record{"ItemRef", fields, json::Unknown::Skip, true};
  return record;
}

// With `false`, an array such as ["c1","v2"] is not accepted.
const json::Record& ConstructionRef::json_record() {
  static const json::Field fields[] = {json::field<&ConstructionRef::construction_id>("constructionId"),
                                       json::field<&ConstructionRef::version_id>("versionId")};
  static const json::Record record{"ConstructionRef", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& ScopeRef::json_record() {
  static const json::Field fields[] = {json::field<&ScopeRef::scope_id>("scopeId"),
                                       json::field<&ScopeRef::version_id>("versionId")};
  static const json::Record record{"ScopeRef", fields, json::Unknown::Skip, true};
  return record;
}

const json::Record& SystemRef::json_record() {
  static const json::Field fields[] = {json::field<&SystemRef::system_id>("systemId"),
                                       json::field<&SystemRef::version_id>("versionId")};
  static const json::Record record{"SystemRef", fields, json::Unknown::Skip, true};
  return record;
}

// The one strict reference: a misspelt extra key fails here.
const json::Record& ProofRef::json_record() {
  static const json::Field fields[] = {json::field<&ProofRef::proof_id>("proofId"),
                                       json::field<&ProofRef::version_id>("versionId")};
  static const json::Record record{"ProofRef", fields, json::Unknown::Refuse, true};
  return record;
}

}  // namespace lumaro::foundation
