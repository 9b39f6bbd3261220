/*
 * Walks a proof tree recursively, turns each judged line into a LineCheck and sums these up in one
 * ProofResult. check_proof runs the structure check first and starts walk at the root with an
 * empty scope; walk hands lines to check_line and calls itself for child blocks. All levels append
 * to one shared list and charge one Budget, while scopes are copied downwards and only a block's
 * established lines come back up. A line that fails its rule is data in the result; an error
 * return is kept for failures that stop the whole check.
 */
#include "core/logic/kernel/check.hpp"

#include <utility>
#include <variant>

#include "core/logic/kernel/structure.hpp"
#include "core/logic/syntax/alpha.hpp"

namespace lumaro::logic::kernel {
namespace {

using json::field;
using json::Presence;

// Tells a spent budget from a line's own failure by the code text alone, so a rule error must not
// reuse either of these codes.
bool budget_failure(const LogicError& e) { return e.code == "canceled" || e.code == "limit_exceeded"; }

std::vector<std::string> listed(const TextSet& set) { return {set.begin(), set.end()}; }

Result<EstablishedMap> walk(const Block& block, const ProofInput& input, const Env& parent,
                            std::vector<LineCheck>& checks, Budget& budget) {
  Env scope = parent;
  EndBlocks ends;
  EstablishedMap own;
  // The parameter goes in before the assumption is validated, since an existential block's
  // assumption may mention its own parameter.
  if (block.parameter) scope.parameters.insert(block.parameter->id);
  if (block.assumption) {
    if (auto st = syntax::validate_formula(*block.assumption, input.signature, scope.parameters); !st)
      return std::unexpected(std::move(st.error()));
    scope.assumptions.emplace(block.id, *block.assumption);
  }
  for (const Entry& entry : block.entries) {
    if (auto st = budget.charge(); !st) return std::unexpected(std::move(st.error()));
    if (const auto* child = std::get_if<entry::BlockEntry>(&entry)) {
      auto result = walk(*child->block, input, scope, checks, budget);
      if (!result) return std::unexpected(std::move(result.error()));
      // `ends` is local to this call, so a line can discharge only children of its own block that
      // finished before it.
      ends.emplace(child->block->id, EndBlock{&*child->block, std::move(*result)});
      continue;
    }
    const Line& line = std::get<entry::LineEntry>(entry).line;
    auto judged = check_line(line, input, scope, ends, budget);
    if (judged) {
      judged->dependencies.insert(line.id);
      checks.push_back(LineCheck{block.id, listed(judged->dependencies), std::nullopt,
                                 listed(judged->open_assumptions), "established", line.id});
      own.emplace(line.id, *judged);
      scope.established.emplace(line.id, std::move(*judged));
      continue;
    }
    if (budget_failure(judged.error())) return std::unexpected(std::move(judged.error()));
    std::vector<std::string> open;
    // A failed line has no set of its own to report, so every assumption in scope is listed as
    // open.
    for (const auto& [id, assumption] : scope.assumptions) open.push_back(id);
    checks.push_back(LineCheck{block.id, {}, std::move(judged.error()), std::move(open), "prerequisiteMissing", line.id});
  }
  return own;
}

// Finds plain contradictions only: a falsity premise, or a premise beside its negation up to
// alpha-equivalence. P, P implies Q and not Q give false, as no inference is made.
bool contradictory(const syntax::Premises& premises) {
  for (const auto& [id, premise] : premises) {
    if (std::holds_alternative<Formula::Falsity>(premise)) return true;
    if (const auto* negation = std::get_if<Formula::Not>(&premise)) {
      for (const auto& [other_id, other] : premises)
        if (syntax::alpha_eq(other, *negation->body)) return true;
    }
  }
  return false;
}

}  // namespace

const json::Record& LineCheck::json_record() {
  static const json::Field fields[] = {
      field<&LineCheck::blockId>("blockId"),
      field<&LineCheck::dependencies>("dependencies"),
      field<&LineCheck::diagnostic>("diagnostic", Presence::NullWhenAbsent),
      field<&LineCheck::openAssumptions>("openAssumptions"),
      field<&LineCheck::outcome>("outcome"),
      field<&LineCheck::stepId>("stepId"),
  };
  static const json::Record record{"LineCheck", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

const json::Record& ProofResult::json_record() {
  static const json::Field fields[] = {
      field<&ProofResult::checkerVersion>("checkerVersion"),
      field<&ProofResult::contradictoryPremises>("contradictoryPremises"),
      field<&ProofResult::derivation>("derivation"),
      field<&ProofResult::goalStepId>("goalStepId", Presence::NullWhenAbsent),
      field<&ProofResult::kind>("kind"),
      field<&ProofResult::lines>("lines"),
      field<&ProofResult::outcome>("outcome"),
  };
  static const json::Record record{"ProofResult", fields, json::Unknown::Refuse, /*positional=*/false};
  return record;
}

Result<ProofResult> check_proof(const ProofInput& input, Budget& budget) {
  if (auto st = validate_proof_structure(input); !st) return std::unexpected(std::move(st.error()));
  ProofResult result;
  const Env empty;
  auto root = walk(input.root, input, empty, result.lines, budget);
  if (!root) return std::unexpected(std::move(root.error()));

  const Established* goal_line = nullptr;
  if (input.goalStepId) {
    // `root` holds only lines placed directly in the root block, so a goal id from a child block
    // is not found and the proof cannot be complete.
    if (auto it = root->find(*input.goalStepId); it != root->end()) goal_line = &it->second;
  }
  const bool complete = goal_line && input.goal && goal_line->open_assumptions.empty() &&
                        syntax::alpha_eq(goal_line->formula, *input.goal);
  result.contradictoryPremises = contradictory(input.premises);
  bool rejected = false;
  for (const LineCheck& check : result.lines) rejected = rejected || check.outcome != "established";
  // Complete wins over rejected: a failed side line does not spoil a proof whose goal line holds.
  result.outcome = complete ? "complete" : rejected ? "ruleRejected" : "incomplete";
  result.goalStepId = input.goalStepId;
  // Comes out in the set's text order, not in proof order: s10 stands before s2.
  if (complete) result.derivation = listed(goal_line->dependencies);
  return result;
}

}  // namespace lumaro::logic::kernel
