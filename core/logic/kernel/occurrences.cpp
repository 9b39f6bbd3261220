/*
 * Replaces chosen terms in a copy of a formula, one path at a time. replace_occurrences checks the
 * whole set of paths first, then lets replace_one walk down through connectives and quantifiers
 * until a step lands on a term, from where replace_term goes on through application arguments.
 * Because no path is a prefix of another, a replacement cannot change what a later path reaches.
 */
#include "core/logic/kernel/occurrences.hpp"

#include <algorithm>
#include <string>
#include <variant>

namespace lumaro::logic::kernel {
namespace {

using syntax::Formula;
using syntax::Term;

std::unexpected<LogicError> not_a_term() { return fail("invalid_occurrences", "This path does not identify a term."); }
std::unexpected<LogicError> on_formula() { return fail("invalid_occurrences", "Select a term inside the formula."); }

// Also true for equal paths, so one test catches both duplicates and overlaps: [0] is a prefix of
// [0] and of [0, 1].
bool prefix_of(const OccurrencePath& a, const OccurrencePath& b) {
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Follows the remaining steps through application arguments and replaces the
// term reached.
Status replace_term(Term& term, const OccurrencePath& path, std::size_t at, const Term& from, const Term& to) {
  Term* current = &term;
  for (; at < path.size(); ++at) {
    auto* apply = std::get_if<Term::Apply>(current);
    // The range test comes before the cast and the index; a step equal to the argument count is
    // already refused.
    if (!apply || path[at] >= apply->arguments.size()) return not_a_term();
    current = &apply->arguments[static_cast<std::size_t>(path[at])];
  }
  if (!(*current == from)) return fail("invalid_occurrences", "The selected term does not match the equality.");
  *current = to;
  return {};
}

Status replace_one(Formula& formula, const OccurrencePath& path, const Term& from, const Term& to) {
  if (path.empty()) return on_formula();
  Formula* current = &formula;
  for (std::size_t at = 0;; ++at) {
    // The path ran out while still on a formula: in not P(a), [0] stops at P(a) and is refused,
    // while [0, 0] reaches a.
    if (at == path.size()) return on_formula();
    const std::uint64_t step = path[at];
    Formula* next = nullptr;
    Term* term = nullptr;
    std::visit(
        [&](auto& node) {
          using Node = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<Node, Formula::Predicate>) {
            if (step < node.arguments.size()) term = &node.arguments[static_cast<std::size_t>(step)];
          } else if constexpr (std::is_same_v<Node, Formula::Equal>) {
            if (step == 0) term = &node.left;
            if (step == 1) term = &node.right;
          } else if constexpr (std::is_same_v<Node, Formula::Not> || std::is_same_v<Node, Formula::Forall> ||
                               std::is_same_v<Node, Formula::Exists>) {
            if (step == 0) next = &*node.body;
          } else if constexpr (std::is_same_v<Node, Formula::And> || std::is_same_v<Node, Formula::Or> ||
                               std::is_same_v<Node, Formula::Implies> || std::is_same_v<Node, Formula::Iff>) {
            if (step == 0) next = &*node.left;
            if (step == 1) next = &*node.right;
          }
        },
        static_cast<Formula::Base&>(*current));
    // A step sets at most one of `term` and `next`; neither is set when it is out of range or the
    // node has no children, as with truth.
    if (term) return replace_term(*term, path, at + 1, from, to);
    if (!next) return not_a_term();
    current = next;
  }
}

}  // namespace

Result<Formula> replace_occurrences(const Formula& formula, const Term& from, const Term& to,
                                    const std::vector<OccurrencePath>& paths) {
  const bool bounded = !paths.empty() && paths.size() <= kMaxOccurrencePaths &&
                       std::all_of(paths.begin(), paths.end(),
                                   [](const OccurrencePath& p) { return p.size() <= kMaxOccurrenceSteps; });
  if (!bounded) return fail("invalid_occurrences", "Select one or more bounded term paths.");
  for (std::size_t i = 0; i < paths.size(); ++i)
    for (std::size_t j = 0; j < paths.size(); ++j)
      if (i != j && prefix_of(paths[i], paths[j]))
        return fail("invalid_occurrences", "Term occurrences must be distinct and nonoverlapping.");
  // Edits go to a copy, so a path that fails halfway leaves the caller's formula as it was.
  Formula copy = formula;
  for (const OccurrencePath& path : paths) {
    if (auto st = replace_one(copy, path, from, to); !st) return std::unexpected(std::move(st.error()));
  }
  return copy;
}

}  // namespace lumaro::logic::kernel
