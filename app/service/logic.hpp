// The logic runs: "check_logic_proof", "save_logic_model" and the logic
// operations of "run_math_operation".
//
// A run reads the notebook once (its stored answer first, then the snapshot
// with the named proof, whether the proof's premises are still current, and a
// saved model the request names), registers its key "<notebook id>:<request
// id>" with a cancel flag that "cancel_math_operation" raises, waits at most
// two seconds for a computation permit, computes on a blocking worker under
// the run's logic budget (two seconds counted from before the wait) and hands
// the run result to the store, which keeps it as one idempotent command.
//
// The worker is pure: from the snapshot it finds the logic context, premises
// and goal, performs one operation of the profile "logic-classical-v1" and
// answers a run result: the operation's record with its outcome word, or, when
// the operation could not produce one, the stopped form {"outcome", "result":
// {"kind": "logicProof", "outcome"}, "diagnostic": {"code", "message"}}; both
// carry the context, proof and dependency versions they were made from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/logic/budget.hpp"

namespace lumaro::service::logic {

// The stopped form; "code" is the outcome word until `with_diagnostic_code`.
json::Value stopped(std::string_view outcome, std::string_view message);
// Sets value.diagnostic.code (making "diagnostic" an object when it is not).
json::Value& with_diagnostic_code(json::Value& value, std::string_view code);

struct WorkerInput {
  std::string command;
  json::Value arguments;
  foundation::Snapshot snapshot;
  std::optional<foundation::logic::Proof> proof;
  std::optional<json::Value> interpretation;
  bool dependencies_current = true;
};

// The logic worker: a run result, or the failure of finding its inputs.
app::Result<json::Value> work(const WorkerInput& input, lumaro::logic::Budget& budget);

}  // namespace lumaro::service::logic
