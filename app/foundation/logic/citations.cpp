/*
 * Resolves, moves and prunes the references that tie a proof to steps and formula items.
 * resolve_citations turns citations into item references. rebase builds a map from old premise
 * version to new reference and hands it to walk, which copies the lines depth first and records
 * old step id to new step id as it goes. prune_removed_scope compares two versions of a proof and
 * erases document entries that the older one used. rebase and walk write into the caller's proof,
 * document and prepared records as they proceed, so an error midway leaves them partly changed.
 */
#include "app/foundation/logic/citations.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "app/foundation/logic/formulas.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/members.hpp"

namespace lumaro::foundation::logic {
namespace {

const Step* find_step(std::span<const Step> steps, std::string_view id) {
  for (const Step& step : steps)
    if (step.id == id) return &step;
  return nullptr;
}

std::optional<ItemRef> conclusion_ref(const Step& step) {
  const json::Value* ref = json::member(step.conclusion, "ref");
  if (ref == nullptr) return std::nullopt;
  json::Result<ItemRef> read = json::from_value<ItemRef>(*ref);
  if (!read) return std::nullopt;
  return std::move(*read);
}

template <class T>
bool contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

using PremiseMap = std::map<std::string, ItemRef, std::less<>>;
using StepMap = std::map<std::string, std::string, std::less<>>;

// The steps map is shared by the whole recursion and filled in entry order, which lets a line
// follow its citation of an earlier one. With lines s1 and then s2 citing s1, s1 becomes n1 first
// and the copy of s2 cites n1. An id not yet in the map is left as it stands. Block ids do not
// change, so assumption citations and a part's blockId need no mapping.
app::Status walk(ProofBlock& block, const Snapshot& snapshot, Document& document, Prepared& prepared,
                 const LogicContext& context, const PremiseMap& premises, StepMap& steps) {
  for (ProofEntry& entry : block.entries) {
    if (ProofBlock* nested = entry.block()) {
      LUMARO_CHECK(walk(*nested, snapshot, document, prepared, context, premises, steps));
      continue;
    }
    std::string& step_id = *entry.line();
    const Step* old = find_step(snapshot.steps, step_id);
    if (old == nullptr) return std::unexpected(invalid_request("A retained step is missing."));
    Step copy = *old;
    copy.id = foundation::id();
    copy.context_version_id = context.id;
    // Evidence recorded for the old step is not carried to the copy, which takes the given context
    // and may rest on other premises.
    copy.evidence_ids.clear();
    for (ItemRef& premise : copy.premises)
      if (auto mapped = premises.find(premise.version_id); mapped != premises.end()) premise = mapped->second;
    if (copy.logic && copy.logic->is_object()) {
      json::Value& part = *copy.logic;
      if (json::Value* citations = part.contains("citations") ? &part["citations"] : nullptr;
          citations != nullptr && citations->is_array()) {
        for (json::Value& cited : *citations) {
          const std::string* kind = json::text_member(cited, "kind");
          if (kind == nullptr) continue;
          if (*kind == "premise") {
            const json::Value* reference = json::member(cited, "itemRef");
            const std::string* version = reference != nullptr ? json::text_member(*reference, "versionId") : nullptr;
            if (version != nullptr)
              if (auto mapped = premises.find(*version); mapped != premises.end())
                cited["itemRef"] = json::to_value(mapped->second);
          } else if (*kind == "step") {
            const std::string* cited_step = json::text_member(cited, "stepId");
            if (cited_step != nullptr)
              if (auto mapped = steps.find(*cited_step); mapped != steps.end()) cited["stepId"] = mapped->second;
          }
        }
      }
      // A nested block's lines are copied before the lines that follow the block, so a later
      // line's subproof conclusion is found under its new id.
      if (json::Value* subproofs = part.contains("subproofs") ? &part["subproofs"] : nullptr;
          subproofs != nullptr && subproofs->is_array()) {
        for (json::Value& subproof : *subproofs) {
          const std::string* conclusion = json::text_member(subproof, "conclusionStepId");
          if (conclusion != nullptr)
            if (auto mapped = steps.find(*conclusion); mapped != steps.end()) subproof["conclusionStepId"] = mapped->second;
        }
      }
      // A line made before its part held both lists gains them empty: the
      // checker hand-over refuses a line without a list of subproofs, so a
      // null here would make every rebased proof unreadable.
      if (!part.contains("citations")) part["citations"] = json::Value::array();
      if (!part.contains("subproofs")) part["subproofs"] = json::Value::array();
    }
    // step_id refers into the proof's tree, so it must serve as the old id for the erase and the
    // map key before it is overwritten; copy.id is likewise read before the copy is moved away.
    std::erase(document.working_step_ids, step_id);
    document.working_step_ids.push_back(copy.id);
    steps[step_id] = copy.id;
    step_id = copy.id;
    prepared.steps.push_back(std::move(copy));
  }
  return {};
}

}  // namespace

// Results follow citation order but need not match it index by index: a cited block without an
// assumption, or a line whose conclusion gives no reference, adds nothing.
app::Result<std::vector<ItemRef>> resolve_citations(const Snapshot& snapshot, const Proof& proof,
                                                    const json::Value& citations) {
  if (!citations.is_array()) return std::unexpected(invalid_request("Supply citations as a list."));
  std::vector<ItemRef> rests_on;
  for (const json::Value& cited : citations) {
    const std::string* kind = json::text_member(cited, "kind");
    if (kind == nullptr || (*kind != "premise" && *kind != "assumption" && *kind != "step"))
      return std::unexpected(invalid_request("Choose premise, assumption or step citations."));
    if (*kind == "premise") {
      const json::Value* given = json::member(cited, "itemRef");
      json::Result<ItemRef> reference = given != nullptr ? json::from_value<ItemRef>(*given)
                                                          : json::Result<ItemRef>(json::fail("no itemRef"));
      if (!reference) return std::unexpected(invalid_data());
      // Called for its check: the item must be found in the snapshot, and the found pointer is not
      // used.
      LUMARO_TRY(item(snapshot, *reference));
      rests_on.push_back(std::move(*reference));
    } else if (*kind == "assumption") {
      const std::string* id = json::text_member(cited, "blockId");
      if (id == nullptr) return std::unexpected(invalid_request("Missing blockId."));
      const ProofBlock* found = block(proof.root, *id);
      if (found == nullptr) return std::unexpected(invalid_request("This assumption is unavailable."));
      if (found->assumption) rests_on.push_back(*found->assumption);
    } else {
      const std::string* id = json::text_member(cited, "stepId");
      const Step* step = id != nullptr ? find_step(snapshot.steps, *id) : nullptr;
      if (step == nullptr) return std::unexpected(invalid_request("This step is unavailable in the notebook."));
      // A step without a logic part has no owner and is refused like one from another proof. Ids
      // are looked up across the snapshot's steps, so this test is what confines citations to the
      // proof.
      const std::string* owner = step->logic ? json::text_member(*step->logic, "proofId") : nullptr;
      if (owner == nullptr || *owner != proof.proof_id)
        return std::unexpected(invalid_request("Cite a line belonging to this proof."));
      if (std::optional<ItemRef> concluded = conclusion_ref(*step)) rests_on.push_back(std::move(*concluded));
    }
  }
  return rests_on;
}

app::Status rebase(const Snapshot& snapshot, Proof& proof, Document& document, Prepared& prepared,
                   const LogicContext& context, const json::Value& action) {
  // The list must be present but may be empty; the lines are then still copied into the new
  // context, with their premise references unchanged.
  const json::Value* mapping = json::member(action, "premiseMapping");
  if (mapping == nullptr || !mapping->is_array())
    return std::unexpected(invalid_request("Confirm the old-to-new premise mapping."));
  PremiseMap premises;
  for (const json::Value& element : *mapping) {
    const json::Value* from_value = json::member(element, "from");
    const json::Value* to_value = json::member(element, "to");
    if (from_value == nullptr || to_value == nullptr) return std::unexpected(invalid_data());
    json::Result<ItemRef> from = json::from_value<ItemRef>(*from_value);
    if (!from) return std::unexpected(invalid_data());
    json::Result<ItemRef> to = json::from_value<ItemRef>(*to_value);
    if (!to) return std::unexpected(invalid_data());
    LUMARO_TRY(item(snapshot, *from));
    // The target is tested against the proof's premises as they stand now, so replacements have to
    // be in place before rebase runs. If two elements have the same source version, the later one
    // wins.
    if (!contains(proof.premises, *to)) return std::unexpected(invalid_request("Map to an exact current premise."));
    premises.insert_or_assign(from->version_id, std::move(*to));
  }
  StepMap steps;
  LUMARO_CHECK(walk(proof.root, snapshot, document, prepared, context, premises, steps));
  // walk has by now renamed the lines, so the goal must be translated or it would name a line no
  // longer in the tree; a goal id that was not met in the tree is cleared.
  if (proof.goal_step_id) {
    auto mapped = steps.find(*proof.goal_step_id);
    if (mapped != steps.end())
      proof.goal_step_id = mapped->second;
    else
      proof.goal_step_id.reset();
  }
  return {};
}

void prune_removed_scope(std::span<const Step> steps, std::span<const Step> made, Document& document,
                         const Proof& old_version, const Proof* new_version) {
  const std::vector<std::string> kept = new_version != nullptr ? step_ids(new_version->root) : std::vector<std::string>{};
  std::vector<std::string> removed;
  for (std::string& id : step_ids(old_version.root))
    if (!contains(kept, id)) removed.push_back(std::move(id));
  for (const std::string& id : removed) std::erase(document.working_step_ids, id);

  // What a kept line concludes stays listed: a rebased line's copy names the
  // same formula item as the line it replaces.
  std::vector<ItemRef> still_concluded;
  for (const std::string& id : kept) {
    // Lines made by this edit are tried first, since they may not be among the stored steps. If s1
    // is replaced by n1 and both conclude item F, F lands in still_concluded and the removal of s1
    // does not add it to the gone list.
    const Step* step = find_step(made, id);
    if (step == nullptr) step = find_step(steps, id);
    if (step != nullptr)
      if (std::optional<ItemRef> concluded = conclusion_ref(*step)) still_concluded.push_back(std::move(*concluded));
  }

  std::vector<ItemRef> gone;
  const std::vector<ItemRef> new_assumptions =
      new_version != nullptr ? item_refs(new_version->root) : std::vector<ItemRef>{};
  for (ItemRef& reference : item_refs(old_version.root))
    if (!contains(new_assumptions, reference)) gone.push_back(std::move(reference));
  for (const Step& step : steps) {
    if (!contains(removed, step.id)) continue;
    if (std::optional<ItemRef> concluded = conclusion_ref(step); concluded && !contains(still_concluded, *concluded))
      gone.push_back(std::move(*concluded));
  }
  // When the proof itself is gone this part is skipped, so its premises and goal are not added to
  // the gone list.
  if (new_version != nullptr) {
    auto in_new = [&](const ItemRef& reference) {
      return contains(new_version->premises, reference) || (new_version->goal && *new_version->goal == reference);
    };
    for (const ItemRef& premise : old_version.premises)
      if (!in_new(premise)) gone.push_back(premise);
    if (old_version.goal && !in_new(*old_version.goal)) gone.push_back(*old_version.goal);
  }
  std::erase_if(document.items, [&](const ItemRef& reference) { return contains(gone, reference); });
}

}  // namespace lumaro::foundation::logic
