// Checking a natural-deduction proof against the classical rule profile.
//
// check_proof validates the input's structure, then walks the blocks in
// document order. Each block sees a copy of its parent's scope (lines
// established so far, assumptions and parameters of the enclosing blocks) plus
// its own parameter and assumption; a finished child block contributes nothing
// to the scope, only an EndBlock that a later line of the parent may discharge
// as a subproof. Every line is judged by check_line (rules.cpp): an established
// line enters the scope, a failed one gets its diagnostic and cannot be cited.
// The budget is charged once per entry and once more per line; its
// "canceled" / "limit_exceeded" end the whole check, as do structure errors and
// an invalid block assumption. Everything else stays with its line.
//
// The result says, line by line, what was established and on what it rests,
// whether the goal line (a line of the root block) reaches the goal with no
// open assumption, and whether the premises contradict each other outright.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/error.hpp"
#include "core/logic/kernel/proof.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::kernel {

using TextSet = std::set<std::string, std::less<>>;

inline constexpr std::string_view kCheckerVersion = "logic-classical-v1.1";
inline constexpr std::string_view kRuleProfile = "logic-classical-v1";

// What an established line offers later lines.
struct Established {
  Formula formula;
  TextSet open_assumptions;  // assumption block ids still relied on
  TextSet dependencies;      // step ids and "premise:<id>"
};

using EstablishedMap = std::map<std::string, Established, std::less<>>;

// A finished direct child block and the lines established directly in it.
struct EndBlock {
  const Block* block = nullptr;
  EstablishedMap established;
};

using EndBlocks = std::map<std::string, EndBlock, std::less<>>;

// The scope at one point of the proof.
struct Env {
  EstablishedMap established;
  std::map<std::string, Formula, std::less<>> assumptions;
  syntax::ParameterIds parameters;
};

struct LineCheck {
  std::string blockId;
  std::vector<std::string> dependencies;
  std::optional<LogicError> diagnostic;
  std::vector<std::string> openAssumptions;
  std::string outcome;  // "established" or "prerequisiteMissing"
  std::string stepId;

  static const json::Record& json_record();
};

struct ProofResult {
  std::string checkerVersion{kCheckerVersion};
  bool contradictoryPremises = false;
  std::vector<std::string> derivation;
  std::optional<std::string> goalStepId;
  std::string kind = "logicProof";
  std::vector<LineCheck> lines;
  std::string outcome;  // "complete", "incomplete" or "ruleRejected"

  static const json::Record& json_record();
};

Result<ProofResult> check_proof(const ProofInput& input, Budget& budget);

// Judges one line in its scope; the result's dependencies do not yet hold the
// line's own id.
Result<Established> check_line(const Line& line, const ProofInput& input, const Env& env, const EndBlocks& ends,
                               Budget& budget);

}  // namespace lumaro::logic::kernel
