/*
 * Converts a stored proof into the checker's input. to_core finds the proof's context, reads
 * premises and goal through formula_of, then lets walk descend the block tree in entry order,
 * calling line for a step id and itself for a nested block. Errors in citations, subproofs,
 * premises, the goal or block assumptions stop the conversion, while a line whose own formula
 * cannot be read is still passed on. Steps, items and contexts come from one snapshot, so ids are
 * resolved against a single state of the notebook.
 */
#include "app/foundation/logic/checker.hpp"

#include <algorithm>
#include <utility>

#include "app/foundation/logic/formulas.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation::logic {
namespace {

namespace kernel = lumaro::logic::kernel;
using lumaro::logic::syntax::Formula;

app::Result<Formula> formula_of(const Snapshot& snapshot, const ItemRef& reference) {
  const Item* found = LUMARO_TRY(item(snapshot, reference));
  return formula(*found);
}

const std::string* text_at(const json::Value& object, std::string_view key) { return json::text_member(object, key); }

model::AppError missing(std::string_view key) { return invalid_request("Missing " + std::string(key) + "."); }

// The kind is settled before other members are read, so the code after the two branches can take
// the citation to be a step. Just the shape is checked: citing a block or line that is not in the
// proof still converts.
app::Result<kernel::Citation> citation(const json::Value& stored) {
  const std::string* kind = text_at(stored, "kind");
  if (kind == nullptr || (*kind != "premise" && *kind != "assumption" && *kind != "step"))
    return std::unexpected(invalid_request("Unknown citation kind."));
  if (*kind == "premise") {
    const json::Value* reference = json::member(stored, "itemRef");
    const std::string* version = reference != nullptr ? text_at(*reference, "versionId") : nullptr;
    if (version == nullptr) return std::unexpected(missing("versionId"));
    return kernel::Citation(kernel::Citation::Premise{*version});
  }
  if (*kind == "assumption") {
    const std::string* id = text_at(stored, "blockId");
    if (id == nullptr) return std::unexpected(missing("blockId"));
    return kernel::Citation(kernel::Citation::Assumption{*id});
  }
  const std::string* id = text_at(stored, "stepId");
  if (id == nullptr) return std::unexpected(missing("stepId"));
  return kernel::Citation(kernel::Citation::Step{*id});
}

// {"blockId", "conclusionStepId"} exactly, or a two-element array of the texts.
std::optional<kernel::Subproof> subproof(const json::Value& stored) {
  if (stored.is_array()) {
    // The block comes first and the conclusion second: ["b1", "s4"] reads as block b1 concluding
    // in s4.
    if (stored.size() != 2 || !stored[0].is_string() || !stored[1].is_string()) return std::nullopt;
    return kernel::Subproof{stored[0].get<std::string>(), stored[1].get<std::string>()};
  }
  // The size test makes an extra key a refusal, so an unknown member is not dropped silently.
  if (!stored.is_object() || stored.size() != 2) return std::nullopt;
  const std::string* block = text_at(stored, "blockId");
  const std::string* conclusion = text_at(stored, "conclusionStepId");
  if (block == nullptr || conclusion == nullptr) return std::nullopt;
  return kernel::Subproof{*block, *conclusion};
}

// A non-negative whole number written without a point or exponent, at most 255.
std::uint8_t rule_version(const json::Value* version) {
  // Zero stands for a missing or unusable version: -1, 1.0 and "2" give 0, while 7 gives 7 and 300
  // gives 255. Clamping has to precede the cast, since 300 cast straight to eight bits would
  // become 44.
  if (version == nullptr) return 0;
  if (version->is_number_unsigned()) return static_cast<std::uint8_t>(std::min<std::uint64_t>(version->get<std::uint64_t>(), 255));
  // A JSON value built in code from a signed integer is held as signed even when positive, so this
  // case is needed beside the unsigned one.
  if (version->is_number_integer() && version->get<std::int64_t>() >= 0)
    return static_cast<std::uint8_t>(std::min<std::int64_t>(version->get<std::int64_t>(), 255));
  return 0;
}

app::Result<kernel::Line> line(const Snapshot& snapshot, const std::string& step_id) {
  const auto found = std::find_if(snapshot.steps.begin(), snapshot.steps.end(),
                                  [&](const Step& step) { return step.id == step_id; });
  if (found == snapshot.steps.end()) return std::unexpected(invalid_request("A proof line is unavailable."));
  if (!found->logic || found->logic->is_null()) return std::unexpected(invalid_request("This line has no logical scope."));
  const json::Value& part = *found->logic;

  kernel::Line converted;
  converted.id = step_id;
  // A missing ref, an unreadable one, an absent item or an unreadable formula leaves
  // converted.formula unset without failing the line.
  if (const json::Value* ref = json::member(found->conclusion, "ref")) {
    if (json::Result<ItemRef> reference = json::from_value<ItemRef>(*ref)) {
      if (app::Result<Formula> read = formula_of(snapshot, *reference)) converted.formula = std::move(*read);
    }
  }
  // A missing citations list counts as no citations, but one bad element fails the line; a missing
  // subproofs list, further down, is refused outright.
  if (const json::Value* citations = json::member(part, "citations"); citations != nullptr && citations->is_array()) {
    for (const json::Value& stored : *citations) converted.citations.push_back(LUMARO_TRY(citation(stored)));
  }
  // Replacing an absent or non-object rule by an empty object lets the lookups below run unchanged
  // and end in an empty rule id and version 0.
  const json::Value rule = found->rule && found->rule->is_object() ? *found->rule : json::Value::object();
  const std::string* profile = text_at(rule, "profile");
  const std::string* id = text_at(rule, "id");
  // An id from another profile is blanked, so it cannot be taken for a rule of the same name in
  // this profile; its version number is still carried.
  converted.rule = profile != nullptr && *profile == "logic-classical-v1" && id != nullptr ? *id : std::string();
  converted.ruleVersion = rule_version(json::member(rule, "version"));
  const json::Value* subproofs = json::member(part, "subproofs");
  if (subproofs == nullptr || !subproofs->is_array()) return std::unexpected(invalid_data());
  for (const json::Value& stored : *subproofs) {
    std::optional<kernel::Subproof> read = subproof(stored);
    if (!read) return std::unexpected(invalid_data());
    converted.subproofs.push_back(std::move(*read));
  }
  const json::Value* arguments = json::member(part, "arguments");
  converted.arguments = arguments != nullptr ? *arguments : json::Value();
  return converted;
}

app::Result<kernel::Block> walk(const Snapshot& snapshot, const ProofBlock& block) {
  kernel::Block converted;
  for (const ProofEntry& entry : block.entries) {
    if (const std::string* step_id = entry.line()) {
      converted.entries.push_back(kernel::Entry(kernel::entry::LineEntry{LUMARO_TRY(line(snapshot, *step_id))}));
    } else {
      kernel::Block nested = LUMARO_TRY(walk(snapshot, *entry.block()));
      converted.entries.push_back(kernel::Entry(kernel::entry::BlockEntry{std::move(nested)}));
    }
  }
  converted.id = block.id;
  converted.kind = block.kind.value;
  if (block.assumption) converted.assumption = LUMARO_TRY(formula_of(snapshot, *block.assumption));
  if (block.parameter) converted.parameter = kernel::Parameter{block.parameter->id, block.parameter->display_name};
  return converted;
}

}  // namespace

app::Result<kernel::ProofInput> to_core(const Snapshot& snapshot, const Proof& proof) {
  const auto context = std::find_if(snapshot.logic.contexts.begin(), snapshot.logic.contexts.end(),
                                    [&](const LogicContext& c) { return c.id == proof.context_version_id; });
  if (context == snapshot.logic.contexts.end())
    return std::unexpected(invalid_request("The recorded logic context is unavailable."));
  kernel::ProofInput input;
  input.signature = context->signature;
  // The version id alone is the key, so a premise listed twice takes one entry in the map.
  for (const ItemRef& premise : proof.premises)
    input.premises.insert_or_assign(premise.version_id, LUMARO_TRY(formula_of(snapshot, premise)));
  if (proof.goal) input.goal = LUMARO_TRY(formula_of(snapshot, *proof.goal));
  input.root = LUMARO_TRY(walk(snapshot, proof.root));
  input.goalStepId = proof.goal_step_id;
  return input;
}

}  // namespace lumaro::foundation::logic
