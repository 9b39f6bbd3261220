// Signature, term and formula validation.
//
// A term check and a formula check share one node counter and the stack of the
// binder ids that enclose the current node. A term standing directly in an
// atomic formula reports its own faults with the formula check's messages;
// faults inside the arguments of an application are the term check's.
#include "core/logic/syntax/validate.hpp"

#include <algorithm>
#include <vector>

namespace lumaro::logic::syntax {
namespace {

// One text covers each fault of identity or name: an empty or overlong id, a repeated id or name,
// a malformed name and a reserved word.
constexpr std::string_view kIdentities =
    "Symbols need unique identities and distinct identifiers of at most 32 characters.";
constexpr std::string_view kArities = "Predicates admit arity 0\u20132, functions 1\u20132, and constants or variables arity 0.";

struct Messages {
  std::string_view limit;
  std::string_view scope;
};
constexpr Messages kTermMessages{"The term budget was reached.",
                                 "The term is outside the current signature or object scope."};
constexpr Messages kFormulaMessages{"The syntax budget was reached.",
                                    "A term uses an undeclared symbol or an object outside its scope."};

bool admissible_arity(Role role, std::size_t arity) {
  switch (role) {
    case Role::Predicate: return arity <= 2;
    case Role::Function: return arity == 1 || arity == 2;
    case Role::Constant:
    case Role::FreeVariable: return arity == 0;
  }
  return false;
}

// The pointer aims into the caller's span. The first match wins, and it is the only one once
// validate_signature has refused repeated ids.
const Symbol* find(std::span<const Symbol> signature, std::string_view id) {
  for (const Symbol& s : signature)
    if (s.id == id) return &s;
  return nullptr;
}

bool has(std::span<const Symbol> signature, std::string_view id, Role role) {
  const Symbol* s = find(signature, id);
  return s != nullptr && s->role == role;
}

// An instance serves one check: nodes_ only grows, so a second run would start with part of its
// budget spent.
class Check {
 public:
  Check(std::span<const Symbol> signature, const ParameterIds& parameters)
      : signature_(signature), parameters_(parameters) {}

  Status term(const Term& t, std::size_t level, const Messages& messages) {
    // The node is counted before the test, so the 128th passes and the 129th fails; likewise level
    // 32 passes and level 33 fails.
    if (++nodes_ > kMaxNodes || level > kMaxLevel) return fail("logic_limit", std::string(messages.limit));
    bool valid = false;
    if (const auto* v = std::get_if<Term::Variable>(&t)) {
      // The two cases cannot overlap, since a binder that reuses a declared id is refused before
      // its body is visited.
      valid = bound(v->id) || has(signature_, v->id, Role::FreeVariable);
    } else if (const auto* p = std::get_if<Term::Parameter>(&t)) {
      valid = parameters_.contains(p->id);
    } else if (const auto* c = std::get_if<Term::Constant>(&t)) {
      valid = has(signature_, c->symbolId, Role::Constant);
    } else {
      const auto& a = std::get<Term::Apply>(t);
      // Arguments come before the function symbol, so an inner fault is reported first. For f(x)
      // in an equation with both f and x undeclared, x fails with the term message and f is never
      // looked up.
      for (const Term& argument : a.arguments) LUMARO_CHECK(term(argument, level + 1, kTermMessages));
      const Symbol* s = find(signature_, a.symbolId);
      valid = s != nullptr && s->role == Role::Function && s->arity == a.arguments.size();
    }
    if (!valid) return fail("scope_mismatch", std::string(messages.scope));
    return {};
  }

  Status formula(const Formula& f, std::size_t level) {
    // For the negation of P(x), the negation is at level 0, the predicate at 1 and x at 2, which
    // makes three nodes.
    if (++nodes_ > kMaxNodes || level > kMaxLevel) return fail("logic_limit", std::string(kFormulaMessages.limit));
    return std::visit([&](const auto& node) { return visit(node, level); }, static_cast<const Formula::Base&>(f));
  }

 private:
  bool bound(std::string_view id) const { return std::find(binders_.begin(), binders_.end(), id) != binders_.end(); }

  Status visit(const Formula::Predicate& p, std::size_t level) {
    const Symbol* s = find(signature_, p.symbolId);
    // The declaration is tested before the arguments, the reverse of an application, so a wrong
    // argument count hides faults inside them.
    if (s == nullptr || s->role != Role::Predicate || s->arity != p.arguments.size())
      return fail("invalid_signature", "A predicate does not match its declaration.");
    for (const Term& argument : p.arguments) LUMARO_CHECK(term(argument, level + 1, kFormulaMessages));
    return {};
  }
  Status visit(const Formula::Equal& e, std::size_t level) {
    LUMARO_CHECK(term(e.left, level + 1, kFormulaMessages));
    return term(e.right, level + 1, kFormulaMessages);
  }
  Status visit(const Formula::Truth&, std::size_t) { return {}; }
  Status visit(const Formula::Falsity&, std::size_t) { return {}; }
  Status visit(const Formula::Not& n, std::size_t level) { return formula(*n.body, level + 1); }
  // Equal also has left and right, yet takes its own overload, because a non-template wins over a
  // template that matches equally well.
  template <class Binary>
    requires requires(Binary b) { b.left; b.right; }
  Status visit(const Binary& b, std::size_t level) {
    LUMARO_CHECK(formula(*b.left, level + 1));
    return formula(*b.right, level + 1);
  }
  template <class Quantifier>
    requires requires(Quantifier q) { q.binderId; }
  Status visit(const Quantifier& q, std::size_t level) {
    // Shadowing is refused: an id may not be rebound inside its own scope, nor may it be the id of
    // a declared symbol of any role. Two quantifiers side by side may share an id, since the first
    // is popped before the second is visited.
    if (q.binderId.empty() || bound(q.binderId) || find(signature_, q.binderId) != nullptr)
      return fail("invalid_binding", "A binder needs a distinct identity.");
    binders_.push_back(q.binderId);
    // The result is held rather than returned at once, so that the binder leaves the stack on
    // success and on failure alike.
    auto result = formula(*q.body, level + 1);
    binders_.pop_back();
    return result;
  }

  std::span<const Symbol> signature_;
  const ParameterIds& parameters_;
  std::vector<std::string_view> binders_;
  std::size_t nodes_ = 0;
};

}  // namespace

bool reserved(std::string_view word) {
  return std::find(std::begin(kReservedWords), std::end(kReservedWords), word) != std::end(kReservedWords);
}

bool identifier(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdentifierBytes) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text.front())) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

Status validate_signature(std::span<const Symbol> signature) {
  if (signature.size() > kMaxSymbols) return fail("logic_limit", "Use at most 16 declared symbols.");
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const Symbol& s = signature[i];
    bool ok = !s.id.empty() && s.id.size() <= kMaxIdBytes;
    // Comparing with earlier entries only is enough to meet each pair once, at most 120 pairs for
    // 16 symbols. Ids are compared with ids and names with names, so one symbol's name may equal
    // another's id.
    for (std::size_t j = 0; ok && j < i; ++j) ok = signature[j].id != s.id && signature[j].name != s.name;
    ok = ok && identifier(s.name) && !reserved(s.name);
    if (!ok) return fail("invalid_signature", std::string(kIdentities));
    if (!admissible_arity(s.role, s.arity)) return fail("invalid_signature", std::string(kArities));
  }
  return {};
}

Status validate_term(const Term& term, std::span<const Symbol> signature, const ParameterIds& parameters) {
  return Check(signature, parameters).term(term, 0, kTermMessages);
}

Status validate_formula(const Formula& formula, std::span<const Symbol> signature, const ParameterIds& parameters) {
  return Check(signature, parameters).formula(formula, 0);
}

}  // namespace lumaro::logic::syntax
