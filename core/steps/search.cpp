/*
 * Picks the strategy that explains the step between two lines and filters its answer. Both lines
 * are flattened and compared, a letter is settled, and the operation on both members is tried.
 * Only if that gives nothing are the members compared one by one, and the changed one is handed
 * with its surroundings in a Frame to a single strategy.
 */
#include "core/steps/search.hpp"

#include <set>
#include <string>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slips/step_name.hpp"
#include "core/steps/collected.hpp"
#include "core/steps/expanded.hpp"
#include "core/steps/factorised.hpp"
#include "core/steps/members.hpp"
#include "core/steps/priority.hpp"

namespace lumaro::steps {

namespace {

std::optional<Chain> one_member(const ScalarItem& a, const ScalarItem& b, const std::string& letter,
                                const notation::Notation& notation) {
  std::optional<Members> p = two_members(a);
  std::optional<Members> q = two_members(b);
  if (!p || !q || p->op != q->op || p->members.size() != q->members.size()) return std::nullopt;
  std::optional<std::size_t> changed;
  for (std::size_t i = 0; i < p->members.size(); ++i) {
    if (slips::canon(p->members[i]) == slips::canon(q->members[i])) continue;
    // A second changed member ends the search, since a frame can describe only one.
    if (changed) return std::nullopt;
    changed = i;
  }
  if (!changed) return std::nullopt;
  Frame frame;
  frame.relation = p->op;
  // The index 1 - changed is valid only for two members; otherwise other stays unset.
  if (p->members.size() == 2) frame.other = p->members[1 - *changed];
  frame.notation = &notation;
  frame.member = *changed;
  const Expr& from = p->members[*changed];
  const Expr& to = q->members[*changed];
  if (slips::symbols(from).empty() && slips::symbols(to).empty()) return priority(from, to, frame);
  const std::optional<slips::StepName> name = slips::step_name(a, b, letter);
  if (!name) return std::nullopt;
  switch (*name) {
    case slips::StepName::factorised:
      return factorised(from, to, frame, letter);
    case slips::StepName::expanded:
      return expanded(from, to, frame, letter);
    case slips::StepName::collected:
      return collected(from, to, frame, letter);
    case slips::StepName::split:
      return split(from, to, frame, letter);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Chain> chain_in(const ScalarItem& previous, const ScalarItem& next, std::string_view letter,
                              const notation::Notation& notation) {
  const ScalarItem a = slips::flat_item(previous);
  const ScalarItem b = slips::flat_item(next);
  if (slips::alike(a, b)) return std::nullopt;
  std::string chosen(letter);
  if (chosen.empty()) {
    std::set<std::string> ids;
    for (const ScalarItem* item : {&a, &b})
      for (const Expr& e : item->expressions()) e.symbols(ids);
    // Symbols of both lines are pooled, so x in one and y in the other leave the letter empty.
    if (ids.size() == 1) chosen = *ids.begin();
  }
  std::optional<Chain> candidate = both_members(a, b, chosen);
  if (!candidate) candidate = one_member(a, b, chosen, notation);
  // This check comes after the choice, so a both-members chain that is too long is refused without
  // trying one_member.
  if (!candidate || candidate->links.empty() || candidate->links.size() > 6 || !candidate->links.back().line)
    return std::nullopt;
  return candidate;
}

}  // namespace lumaro::steps
