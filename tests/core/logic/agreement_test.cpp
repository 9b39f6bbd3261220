// Independent checks of the formula language on generated formulas (seeded,
// deterministic):
//   - printed by the engine and read back, a formula is alpha-equivalent to
//     itself;
//   - alpha_eq agrees with a canonical renaming written here (every binder
//     renamed to its preorder position, its occurrences with it, names
//     dropped, then compared as text);
//   - substitution never captures: instantiating the outermost quantifier by a
//     term gives the formula that textbook capture-avoiding substitution gives
//     on the formula as the learner wrote it, names and all.
// Formulas are generated as named trees, written as text with the learner's
// names (bound names that shadow each other, the free variable z, the
// constant c, the parameter a and the truth letters among them) and read by
// the parser, which resolves the names by scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/logic/syntax/alpha.hpp"
#include "core/logic/syntax/display.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/logic/syntax/validate.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::syntax::agreement_tests {
namespace {

using testing::example_signature;

// ---- named trees, as the learner writes them --------------------------------

struct NTerm {
  std::string name;  // a leaf's name, or the function applied
  std::vector<NTerm> args;
};

struct NFormula {
  enum Kind { Pred, Eq, Truth, Falsity, Not, And, Or, Implies, Iff, Forall, Exists } kind = Truth;
  std::string name;  // the predicate, or the bound name
  std::vector<NTerm> terms;
  std::vector<NFormula> subs;
};

const char* const kBoundNames[] = {"x", "y", "w", "z", "c", "a", "V", "F"};
const char* const kFreeNames[] = {"z", "c", "a"};

std::string text(const NTerm& t) {
  if (t.args.empty()) return t.name;
  std::string out = t.name + "(";
  for (std::size_t i = 0; i < t.args.size(); ++i) out += (i ? ", " : "") + text(t.args[i]);
  return out + ")";
}

std::string text(const NFormula& f) {
  static const char* const signs[] = {"", "", "", "", "", " ∧ ", " ∨ ", " → ", " ↔ "};
  switch (f.kind) {
    case NFormula::Pred: {
      if (f.terms.empty()) return f.name;
      std::string out = f.name + "(";
      for (std::size_t i = 0; i < f.terms.size(); ++i) out += (i ? ", " : "") + text(f.terms[i]);
      return out + ")";
    }
    case NFormula::Eq: return text(f.terms[0]) + " = " + text(f.terms[1]);
    case NFormula::Truth: return "⊤";
    case NFormula::Falsity: return "⊥";
    case NFormula::Not: return "¬(" + text(f.subs[0]) + ")";
    // A quantifier's body runs as far right as it can: the whole quantifier
    // goes in parentheses.
    case NFormula::Forall: return "(∀" + f.name + " (" + text(f.subs[0]) + "))";
    case NFormula::Exists: return "(∃" + f.name + " (" + text(f.subs[0]) + "))";
    default: return "(" + text(f.subs[0]) + signs[f.kind] + text(f.subs[1]) + ")";
  }
}

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // A term over the names in scope and the free names.
  NTerm term(const std::vector<std::string>& scope, int depth) {
    const int choice = below(depth > 0 ? 6 : 4);
    if (choice == 4) return NTerm{"f", {term(scope, depth - 1)}};
    if (choice == 5) return NTerm{"g", {term(scope, depth - 1), term(scope, depth - 1)}};
    if (!scope.empty() && below(3) > 0) return NTerm{scope[below(static_cast<int>(scope.size()))], {}};
    return NTerm{kFreeNames[below(3)], {}};
  }

  NFormula formula(std::vector<std::string>& scope, int depth) {
    const int choice = below(depth > 0 ? 13 : 5);
    NFormula f;
    switch (choice) {
      case 0: f.kind = NFormula::Pred, f.name = "P", f.terms = {term(scope, 2)}; break;
      case 1: f.kind = NFormula::Pred, f.name = "R", f.terms = {term(scope, 1), term(scope, 1)}; break;
      case 2: f.kind = NFormula::Eq, f.terms = {term(scope, 1), term(scope, 1)}; break;
      case 3: f.kind = below(4) == 0 ? NFormula::Truth : NFormula::Pred, f.name = "Q"; break;
      case 4: f.kind = NFormula::Falsity; break;
      case 5: f.kind = NFormula::Not, f.subs = {formula(scope, depth - 1)}; break;
      case 6:
      case 7:
      case 8: {
        f.kind = static_cast<NFormula::Kind>(NFormula::And + below(4));
        f.subs.push_back(formula(scope, depth - 1));
        f.subs.push_back(formula(scope, depth - 1));
        break;
      }
      default: {
        f.kind = below(2) ? NFormula::Forall : NFormula::Exists;
        f.name = kBoundNames[below(8)];
        scope.push_back(f.name);
        f.subs = {formula(scope, depth - 1)};
        scope.pop_back();
      }
    }
    return f;
  }

  NFormula formula(int depth) {
    std::vector<std::string> scope;
    return formula(scope, depth);
  }

  // One random change: a leaf renamed, a bound name changed, a quantifier or
  // connective of another kind. The result may or may not be equivalent.
  void mutate(NFormula& f) {
    std::vector<NFormula*> formulas;
    std::vector<NTerm*> leaves;
    collect(f, formulas, leaves);
    const int what = below(3);
    if (what == 0 && !leaves.empty()) {
      leaves[below(static_cast<int>(leaves.size()))]->name = kBoundNames[below(8)];
      if (below(2) == 0) leaves[below(static_cast<int>(leaves.size()))]->name = kFreeNames[below(3)];
      return;
    }
    NFormula& g = *formulas[below(static_cast<int>(formulas.size()))];
    if (g.kind == NFormula::Forall || g.kind == NFormula::Exists) {
      if (what == 1)
        g.name = kBoundNames[below(8)];
      else
        g.kind = g.kind == NFormula::Forall ? NFormula::Exists : NFormula::Forall;
    } else if (g.kind >= NFormula::And && g.kind <= NFormula::Iff) {
      g.kind = static_cast<NFormula::Kind>(NFormula::And + below(4));
    } else if (g.kind == NFormula::Not) {
      g = g.subs[0];
    }
  }

 private:
  static void collect(NFormula& f, std::vector<NFormula*>& formulas, std::vector<NTerm*>& leaves) {
    formulas.push_back(&f);
    for (NTerm& t : f.terms) collect(t, leaves);
    for (NFormula& s : f.subs) collect(s, formulas, leaves);
  }
  static void collect(NTerm& t, std::vector<NTerm*>& leaves) {
    if (t.args.empty() && t.name != "f" && t.name != "g") leaves.push_back(&t);
    for (NTerm& a : t.args) collect(a, leaves);
  }

  std::mt19937 rng_;
};

// ---- the engine's side -------------------------------------------------------

const ParameterNames kParameters{{"a", "pa"}};
const ParameterIds kParameterIds{"pa"};
const ParameterDisplay kParameterDisplay{{"pa", "a"}};

Formula read(const std::string& written, std::string_view prefix) {
  auto f = parse(written, example_signature(), kParameters, prefix);
  EXPECT_TRUE(f.has_value()) << written << "\n" << (f ? "" : f.error().message);
  return f ? std::move(*f) : Formula(Formula::Falsity{});
}

// ---- canonical renaming, for the brute-force comparison ----------------------

class Canonical {
 public:
  std::string formula(const Formula& f) {
    return std::visit([&](const auto& node) { return visit(node); }, static_cast<const Formula::Base&>(f));
  }

 private:
  std::string term(const Term& t) {
    if (const auto* v = std::get_if<Term::Variable>(&t)) {
      for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
        if (it->first == v->id) return it->second;
      return "v:" + v->id;
    }
    if (const auto* p = std::get_if<Term::Parameter>(&t)) return "p:" + p->id;
    if (const auto* c = std::get_if<Term::Constant>(&t)) return "c:" + c->symbolId;
    const auto& a = std::get<Term::Apply>(t);
    std::string out = a.symbolId + "(";
    for (const Term& x : a.arguments) out += term(x) + ",";
    return out + ")";
  }
  std::string visit(const Formula::Predicate& p) {
    std::string out = p.symbolId + "(";
    for (const Term& x : p.arguments) out += term(x) + ",";
    return out + ")";
  }
  std::string visit(const Formula::Equal& e) { return "eq(" + term(e.left) + "," + term(e.right) + ")"; }
  std::string visit(const Formula::Truth&) { return "T"; }
  std::string visit(const Formula::Falsity&) { return "F"; }
  std::string visit(const Formula::Not& n) { return "not(" + formula(*n.body) + ")"; }
  std::string visit(const Formula::And& b) { return "and(" + formula(*b.left) + "," + formula(*b.right) + ")"; }
  std::string visit(const Formula::Or& b) { return "or(" + formula(*b.left) + "," + formula(*b.right) + ")"; }
  std::string visit(const Formula::Implies& b) { return "imp(" + formula(*b.left) + "," + formula(*b.right) + ")"; }
  std::string visit(const Formula::Iff& b) { return "iff(" + formula(*b.left) + "," + formula(*b.right) + ")"; }
  std::string visit(const Formula::Forall& q) { return quantifier("all", q.binderId, *q.body); }
  std::string visit(const Formula::Exists& q) { return quantifier("ex", q.binderId, *q.body); }
  std::string quantifier(const char* sign, const std::string& binder, const Formula& body) {
    const std::string name = "#" + std::to_string(counter_++);
    scope_.emplace_back(binder, name);
    std::string out = std::string(sign) + name + "(" + formula(body) + ")";
    scope_.pop_back();
    return out;
  }

  std::vector<std::pair<std::string, std::string>> scope_;
  int counter_ = 0;
};

std::string canonical(const Formula& f) { return Canonical().formula(f); }

// ---- textbook capture-avoiding substitution on named trees -------------------

void leaf_names(const NTerm& t, std::vector<std::string>& out) {
  if (t.args.empty()) out.push_back(t.name);
  for (const NTerm& a : t.args) leaf_names(a, out);
}

NTerm substituted(const NTerm& t, const std::string& x, const NTerm& r) {
  if (t.args.empty()) return t.name == x ? r : t;
  NTerm out{t.name, {}};
  for (const NTerm& a : t.args) out.args.push_back(substituted(a, x, r));
  return out;
}

NFormula substituted(const NFormula& f, const std::string& x, const NTerm& r, int& fresh) {
  NFormula out = f;
  if (f.kind == NFormula::Forall || f.kind == NFormula::Exists) {
    if (f.name == x) return out;  // x is shadowed below
    std::vector<std::string> names;
    leaf_names(r, names);
    if (std::find(names.begin(), names.end(), f.name) != names.end()) {
      // The binder would capture r: rename it to a name used nowhere.
      const NTerm renamed{"n" + std::to_string(++fresh), {}};
      out.name = renamed.name;
      out.subs[0] = substituted(f.subs[0], f.name, renamed, fresh);
    }
    out.subs[0] = substituted(out.subs[0], x, r, fresh);
    return out;
  }
  for (NTerm& t : out.terms) t = substituted(t, x, r);
  for (NFormula& s : out.subs) s = substituted(s, x, r, fresh);
  return out;
}

// -------------------------------------------------------------------------------

TEST(LogicAgreement, PrintedFormulasReadBackAlphaEquivalent) {
  Generator gen(20261227);
  int quantified = 0;
  int renamed = 0;
  for (int i = 0; i < 1000; ++i) {
    const NFormula named = gen.formula(5);
    const std::string written = text(named);
    const Formula f = read(written, "g");
    ASSERT_TRUE(validate_formula(f, example_signature(), kParameterIds).has_value()) << written;
    const std::string printed = display(f, example_signature(), kParameterDisplay);
    const Formula back = read(printed, "h");
    EXPECT_TRUE(alpha_eq(f, back)) << written << "\nprinted " << printed;
    EXPECT_TRUE(alpha_eq(back, f)) << written;
    EXPECT_EQ(canonical(f), canonical(back)) << written;
    // Printing is stable: the reread formula prints the same text.
    EXPECT_EQ(display(back, example_signature(), kParameterDisplay), printed);
    quantified += written.find("∀") != std::string::npos || written.find("∃") != std::string::npos;
    renamed += printed.find('_') != std::string::npos;
  }
  // The generator exercises what it is meant to.
  EXPECT_GT(quantified, 500);
  EXPECT_GT(renamed, 100);
}

TEST(LogicAgreement, AlphaEqualityAgreesWithCanonicalRenaming) {
  Generator gen(7);
  int equivalent = 0;
  int different = 0;
  for (int i = 0; i < 3000; ++i) {
    const NFormula left = gen.formula(i % 2 ? 4 : 2);
    NFormula right = left;
    const int changes = gen.below(3);
    for (int k = 0; k < changes; ++k) gen.mutate(right);
    const Formula a = read(text(left), "l");
    // A change may leave a name without a binder (or a truth letter where a
    // term should stand); such a text is no formula.
    const auto read_right = parse(text(right), example_signature(), kParameters, "r");
    if (!read_right) {
      EXPECT_TRUE(read_right.error().code == "symbol_needs_declaration" || read_right.error().code == "invalid_formula")
          << text(right) << ": " << read_right.error().message;
      continue;
    }
    const Formula& b = *read_right;
    const bool expected = canonical(a) == canonical(b);
    ASSERT_EQ(alpha_eq(a, b), expected) << text(left) << "\n" << text(right);
    ASSERT_EQ(alpha_eq(b, a), expected) << text(right) << "\n" << text(left);
    (expected ? equivalent : different) += 1;
  }
  EXPECT_GT(equivalent, 1000);
  EXPECT_GT(different, 500);
}

TEST(LogicAgreement, InstantiationNeverCaptures) {
  Generator gen(99);
  int captures_avoided = 0;
  for (int i = 0; i < 1000; ++i) {
    NFormula whole;
    whole.kind = NFormula::Forall;
    whole.name = kBoundNames[gen.below(8)];
    std::vector<std::string> scope{whole.name};
    whole.subs = {gen.formula(scope, 4)};
    const NTerm r = gen.term({}, 2);

    const Formula quantified = read(text(whole), "q");
    const auto& forall = std::get<Formula::Forall>(quantified);
    const auto replacement = parse_term(text(r), example_signature(), kParameters);
    ASSERT_TRUE(replacement.has_value()) << text(r);
    const Formula engine = forall.body->substitute(forall.binderId, *replacement);
    ASSERT_TRUE(validate_formula(engine, example_signature(), kParameterIds).has_value()) << text(whole);

    int fresh = 0;
    const NFormula reference = substituted(whole.subs[0], whole.name, r, fresh);
    captures_avoided += fresh > 0;
    const Formula expected = read(text(reference), "e");
    EXPECT_TRUE(alpha_eq(engine, expected)) << text(whole) << " [" << whole.name << " := " << text(r) << "]\n"
                                            << "engine    " << display(engine, example_signature(), kParameterDisplay)
                                            << "\nreference " << text(reference);
  }
  EXPECT_GT(captures_avoided, 100);
}

}  // namespace
}  // namespace lumaro::logic::syntax::agreement_tests
