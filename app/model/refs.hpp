// References to one exact version of a document item or of a topic record.
//
// A reference pairs a lasting identity (shared by every version of the thing)
// with the identifier of the one version meant; a consumer resolves it only when
// both match. References are plain values copied into whatever record holds
// them, so they are compared member by member, byte for byte.
//
// Reading differs between them on purpose, because each is read back from texts
// stored by its own topic: ItemRef, ScopeRef and SystemRef skip unknown keys and
// also read from a two-element array; ConstructionRef skips unknown keys but
// reads only from an object; ProofRef refuses unknown keys and reads from
// either form.
#pragma once

#include <string>

#include "core/json/record.hpp"

namespace lumaro::foundation {

struct ItemRef {
  std::string item_id;
  std::string version_id;

  static const json::Record& json_record();
  bool operator==(const ItemRef&) const = default;
};

struct ConstructionRef {
  std::string construction_id;
  std::string version_id;

  static const json::Record& json_record();
  bool operator==(const ConstructionRef&) const = default;
};

struct ScopeRef {
  std::string scope_id;
  std::string version_id;

  static const json::Record& json_record();
  bool operator==(const ScopeRef&) const = default;
};

struct SystemRef {
  std::string system_id;
  std::string version_id;

  static const json::Record& json_record();
  bool operator==(const SystemRef&) const = default;
};

struct ProofRef {
  std::string proof_id;
  std::string version_id;

  static const json::Record& json_record();
  bool operator==(const ProofRef&) const = default;
};

}  // namespace lumaro::foundation
