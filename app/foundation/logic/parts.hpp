// The logic-proof share of an edit: the proofs and logical contexts it reads
// and the new versions it makes.
//
// Proofs and logical contexts pass through the edit layer untouched; until this
// topic gives them their own records they travel as their JSON values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

using Proof = json::Value;
using LogicContext = json::Value;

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
