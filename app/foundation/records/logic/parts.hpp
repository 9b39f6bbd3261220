// The logic-proof share of an edit: the proofs and logical contexts it reads
// and the new versions it makes.
//
// The snapshot holds the proof versions and logic contexts the edit may need
// (the document's proofs and whatever they cite); the prepared part holds the
// new model records, proof versions and contexts the edit made, at most one
// proof and one context per command, and the proof to select afterwards.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/foundation/records/logic/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

struct LogicSnapshot {
  std::vector<Proof> proofs;
  std::vector<LogicContext> contexts;
};

struct LogicPrepared {
  std::vector<json::Value> models;  // new model records, each with an "id"
  std::vector<Proof> proofs;
  std::vector<LogicContext> contexts;
  std::optional<std::string> selection;  // the proofId to select afterwards
};

}  // namespace lumaro::foundation::logic
