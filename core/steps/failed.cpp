/*
 * Compares the right line and the learner's line member by member, then walks the chain backwards
 * from the lost terms to the earliest move involved. Terms are compared in canonical form
 * throughout. The chain is changed only once such a move is found, so each false return leaves it
 * as it was.
 */
#include "core/steps/failed.hpp"

#include <algorithm>
#include <vector>

#include "core/slips/build.hpp"
#include "core/slips/canon.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::steps {

namespace {

std::vector<Expr> canonical_terms(const Expr& e) {
  std::vector<Expr> out;
  for (const Expr& t : slips::terms(e)) out.push_back(slips::canon(t));
  return out;
}

// Unwraps an existing negation instead of adding a second one, so -t gives t.
Expr canonical_negation(const Expr& t) {
  if (const auto* n = std::get_if<Expr::Negate>(&t)) return slips::canon(*n->value);
  return slips::canon(Expr::Negate{t});
}

bool contains(const std::vector<Expr>& list, const Expr& e) { return std::find(list.begin(), list.end(), e) != list.end(); }

struct Difference {
  std::vector<Expr> missing;
  std::vector<Expr> extra;
};

}  // namespace

bool failed(Chain& chain, const ScalarItem& reach, const ScalarItem& learner) {
  const std::optional<Members> p = two_members(slips::flat_item(reach));
  const std::optional<Members> q = two_members(slips::flat_item(learner));
  if (!p || !q || p->members.size() != q->members.size()) return false;

  std::vector<Difference> differences;
  std::vector<Expr> all_missing;
  for (std::size_t i = 0; i < p->members.size(); ++i) {
    // Starts with all terms on both sides; the loop strikes out matches one for one, so duplicates
    // count. For 2x+6 against 2x+3, missing is 6 and extra is 3.
    Difference d{canonical_terms(p->members[i]), canonical_terms(q->members[i])};
    for (auto it = d.missing.begin(); it != d.missing.end();) {
      auto match = std::find(d.extra.begin(), d.extra.end(), *it);
      if (match == d.extra.end()) {
        ++it;
        continue;
      }
      d.extra.erase(match);
      it = d.missing.erase(it);
    }
    all_missing.insert(all_missing.end(), d.missing.begin(), d.missing.end());
    differences.push_back(std::move(d));
  }

  // Involved parts, from the last move back.
  std::vector<std::vector<bool>> involved(chain.links.size());
  std::vector<Expr> gathered;  // the took terms of involved parts of later moves
  std::optional<std::size_t> first;
  for (std::size_t l = chain.links.size(); l-- > 0;) {
    const Link& link = chain.links[l];
    involved[l].assign(link.parts.size(), false);
    std::vector<Expr> gathered_here;
    for (std::size_t k = 0; k < link.parts.size(); ++k) {
      const Part& part = link.parts[k];
      if (!part.made) continue;
      bool hit = false;
      for (const Expr& t : canonical_terms(*part.made)) {
        // A lost term counts with either sign, a gathered one only as it stands.
        if (contains(all_missing, t) || contains(all_missing, canonical_negation(t)) || contains(gathered, t)) {
          hit = true;
          break;
        }
      }
      if (!hit) continue;
      involved[l][k] = true;
      for (const Expr& t : part.took) gathered_here.push_back(slips::canon(t));
    }
    // Added after all parts of the move are tested, so parts of one move do not implicate each
    // other.
    gathered.insert(gathered.end(), gathered_here.begin(), gathered_here.end());
    // The walk goes backwards, so the last assignment leaves the earliest involved move.
    if (std::find(involved[l].begin(), involved[l].end(), true) != involved[l].end()) first = l;
  }
  if (!first) return false;

  const std::size_t k = *first;
  chain.links.resize(k + 1);
  chain.failed = static_cast<std::uint32_t>(k);
  Link& failing = chain.links[k];
  std::size_t count = 0;
  std::size_t only = 0;
  for (std::size_t i = 0; i < failing.parts.size(); ++i) {
    failing.parts[i].kept = !involved[k][i];
    if (involved[k][i]) {
      ++count;
      only = i;
    }
  }
  if (count == 1) {
    // An involved part has a `made` value, since parts without one were skipped above.
    const std::vector<Expr> terms = canonical_terms(*failing.parts[only].made);
    for (const Difference& d : differences) {
      const bool decides = std::any_of(terms.begin(), terms.end(), [&](const Expr& t) {
        return contains(d.missing, t) || contains(d.missing, canonical_negation(t));
      });
      if (!decides) continue;
      // The learner's term is named only when one term was lost and one came in its place; the
      // first member that holds the part's term settles it.
      if (d.missing.size() == 1 && d.extra.size() == 1) failing.parts[only].wrote = slips::spell(d.extra[0], 0);
      break;
    }
  }
  return true;
}

}  // namespace lumaro::steps
