// The display printer.
#include "core/logic/syntax/display.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace lumaro::logic::syntax {
namespace {

// Appends to the caller's string while walking the tree. It keeps references to that string and to
// the parameter map, so both must outlive it.
class Printer {
 public:
  Printer(std::span<const Symbol> signature, const ParameterDisplay& parameters, std::string& out)
      : signature_(signature), parameters_(parameters), out_(out) {}

  void formula(const Formula& f) {
    std::visit([&](const auto& node) { visit(node); }, static_cast<const Formula::Base&>(f));
  }

  void term(const Term& t) {
    if (const auto* v = std::get_if<Term::Variable>(&t)) {
      // The innermost quantifier is looked at first, so when nested quantifiers share a binder id
      // the nearest one's printed name is used.
      for (auto p = printed_.rbegin(); p != printed_.rend(); ++p) {
        if (p->first == v->id) {
          out_ += p->second;
          return;
        }
      }
      // A variable that no enclosing quantifier binds is looked up like a symbol and otherwise
      // prints its id.
      out_ += symbol_name(v->id);
    } else if (const auto* p = std::get_if<Term::Parameter>(&t)) {
      const auto it = parameters_.find(p->id);
      out_ += it != parameters_.end() ? std::string_view(it->second) : std::string_view(p->id);
    } else if (const auto* c = std::get_if<Term::Constant>(&t)) {
      out_ += symbol_name(c->symbolId);
    } else {
      const auto& a = std::get<Term::Apply>(t);
      out_ += symbol_name(a.symbolId);
      arguments(a.arguments);
    }
  }

 private:
  // The view returned points into the signature or into the id passed in, so it must be used while
  // both are alive. The first symbol with the id wins.
  std::string_view symbol_name(std::string_view id) const {
    for (const Symbol& s : signature_)
      if (s.id == id) return s.name;
    return id;
  }

  void arguments(const std::vector<Term>& list) {
    out_ += '(';
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) out_ += ", ";
      term(list[i]);
    }
    out_ += ')';
  }

  void visit(const Formula::Predicate& p) {
    out_ += symbol_name(p.symbolId);
    // A predicate without arguments prints its bare name, Q, while an application always gets its
    // parentheses, even around an empty list.
    if (!p.arguments.empty()) arguments(p.arguments);
  }
  void visit(const Formula::Equal& e) {
    term(e.left);
    out_ += " = ";
    term(e.right);
  }
  void visit(const Formula::Truth&) { out_ += "\u22A4"; }
  void visit(const Formula::Falsity&) { out_ += "\u22A5"; }
  void visit(const Formula::Not& n) {
    out_ += "\u00AC(";
    formula(*n.body);
    out_ += ')';
  }
  // A quantifier on the right needs no extra parentheses, because the closing one written here
  // ends its body.
  void binary(const Formula& left, std::string_view sign, const Formula& right) {
    out_ += '(';
    // A quantifier's body runs as far right as it can when read: as the left
    // operand, a quantifier keeps its own parentheses, or the text would read
    // back with the connective inside its body.
    const bool quantifier = std::holds_alternative<Formula::Forall>(left) || std::holds_alternative<Formula::Exists>(left);
    if (quantifier) out_ += '(';
    formula(left);
    if (quantifier) out_ += ')';
    out_ += ' ';
    out_ += sign;
    out_ += ' ';
    formula(right);
    out_ += ')';
  }
  void visit(const Formula::And& b) { binary(*b.left, "\u2227", *b.right); }
  void visit(const Formula::Or& b) { binary(*b.left, "\u2228", *b.right); }
  void visit(const Formula::Implies& b) { binary(*b.left, "\u2192", *b.right); }
  void visit(const Formula::Iff& b) { binary(*b.left, "\u2194", *b.right); }
  void visit(const Formula::Forall& q) { quantifier("\u2200", q.binderId, q.displayName, *q.body); }
  void visit(const Formula::Exists& q) { quantifier("\u2203", q.binderId, q.displayName, *q.body); }

  void quantifier(std::string_view sign, const std::string& binder, const std::string& name, const Formula& body) {
    // Rebuilt for each quantifier, since the enclosing names differ at each depth. Some views
    // point into printed_, whose growth below may move the strings, so the set must not be
    // consulted after that.
    std::set<std::string_view> used;
    for (const Symbol& s : signature_) used.insert(s.name);
    for (const auto& [id, shown] : parameters_) used.insert(shown);
    for (const auto& [id, shown] : printed_) used.insert(shown);
    std::string chosen = name;
    // The suffix is always put on the original name: if x is a symbol and x_1 is printed by an
    // enclosing quantifier, the tries are x, x_1, x_2. The set is finite, so the search ends.
    for (std::size_t counter = 1; used.contains(chosen); ++counter) chosen = name + "_" + std::to_string(counter);
    out_ += sign;
    out_ += chosen;
    out_ += " (";
    // Pushed only after the name is written, because the string is moved away here, and before the
    // body, whose variables look it up. Popping it afterwards frees the name for sibling
    // quantifiers.
    printed_.emplace_back(binder, std::move(chosen));
    formula(body);
    printed_.pop_back();
    out_ += ')';
  }

  std::span<const Symbol> signature_;
  const ParameterDisplay& parameters_;
  std::string& out_;
  // The names printed for the enclosing quantifiers, innermost last.
  std::vector<std::pair<std::string_view, std::string>> printed_;
};

}  // namespace

std::string display(const Formula& formula, std::span<const Symbol> signature, const ParameterDisplay& parameters) {
  std::string out;
  // The printer lasts for this one statement, so no bound names carry over between calls.
  Printer(signature, parameters, out).formula(formula);
  return out;
}

std::string display(const Term& term, std::span<const Symbol> signature, const ParameterDisplay& parameters) {
  std::string out;
  Printer(signature, parameters, out).term(term);
  return out;
}

}  // namespace lumaro::logic::syntax
