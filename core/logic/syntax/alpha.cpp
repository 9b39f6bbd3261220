// Alpha-equivalence in one simultaneous walk, keeping only the stack of paired
// binder ids.
#include "core/logic/syntax/alpha.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::logic::syntax {
namespace {

// Holds the binder pairs of the quantifiers around the current position; a fresh object starts
// with none, as at the top of a formula.
class Compare {
 public:
  bool formula(const Formula& a, const Formula& b) {
    // Equal indexes mean both sides hold the same kind of node, which lets the visit overloads
    // call std::get on the other side without a throw.
    if (a.index() != b.index()) return false;
    return std::visit([&](const auto& left) { return visit(left, b); }, static_cast<const Formula::Base&>(a));
  }

 private:
  bool term(const Term& s, const Term& t) const {
    if (const auto* v = std::get_if<Term::Variable>(&s)) {
      const auto* w = std::get_if<Term::Variable>(&t);
      if (w == nullptr) return false;
      // Searched from the innermost pair, so a left id bound twice takes its nearest binder: with
      // pairs (x, y) and (x, z), a left x matches only z.
      for (auto p = pairs_.rbegin(); p != pairs_.rend(); ++p)
        if (p->first == v->id) return w->id == p->second;
      // The left variable is free here. Comparing ids alone would equate ∀x P(y) with ∀y P(y),
      // where the right y is bound.
      for (const auto& [left, right] : pairs_)
        if (right == w->id) return false;
      return v->id == w->id;
    }
    if (const auto* a = std::get_if<Term::Apply>(&s)) {
      const auto* b = std::get_if<Term::Apply>(&t);
      if (b == nullptr || a->symbolId != b->symbolId) return false;
      return terms(a->arguments, b->arguments);
    }
    // Parameters and constants end up here; a term of another kind on the right compares unequal.
    return s == t;
  }

  bool terms(const std::vector<Term>& a, const std::vector<Term>& b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!term(a[i], b[i])) return false;
    return true;
  }

  bool visit(const Formula::Predicate& a, const Formula& other) {
    const auto& b = std::get<Formula::Predicate>(other);
    return a.symbolId == b.symbolId && terms(a.arguments, b.arguments);
  }
  bool visit(const Formula::Equal& a, const Formula& other) {
    const auto& b = std::get<Formula::Equal>(other);
    return term(a.left, b.left) && term(a.right, b.right);
  }
  bool visit(const Formula::Truth&, const Formula&) { return true; }
  bool visit(const Formula::Falsity&, const Formula&) { return true; }
  bool visit(const Formula::Not& a, const Formula& other) {
    return formula(*a.body, *std::get<Formula::Not>(other).body);
  }
  // Takes the connectives, whose operands can be dereferenced; equality holds plain terms and has
  // its own overload.
  template <class Binary>
    requires requires(Binary x) { *x.left; *x.right; }
  bool visit(const Binary& a, const Formula& other) {
    const auto& b = std::get<Binary>(other);
    return formula(*a.left, *b.left) && formula(*a.right, *b.right);
  }
  template <class Quantifier>
    requires requires(Quantifier q) { q.binderId; }
  bool visit(const Quantifier& a, const Formula& other) {
    const auto& b = std::get<Quantifier>(other);
    // The pair must be gone again before a sibling is compared, so the pop happens whether or not
    // the bodies match.
    pairs_.emplace_back(a.binderId, b.binderId);
    const bool same = formula(*a.body, *b.body);
    pairs_.pop_back();
    return same;
  }

  // The views point into the binder ids of the compared formulas, which must outlive the walk.
  std::vector<std::pair<std::string_view, std::string_view>> pairs_;
};

}  // namespace

bool alpha_eq(const Formula& left, const Formula& right) { return Compare().formula(left, right); }

}  // namespace lumaro::logic::syntax
