// The 24 primitive rules of the classical profile, each at version 1, and the
// judgment of one line by its rule.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/logic/kernel/check.hpp"
#include "core/logic/kernel/occurrences.hpp"
#include "core/logic/syntax/alpha.hpp"
#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::kernel {
namespace {

using syntax::alpha_eq;
using syntax::Term;

// The two counts are exact, not minimums: check_line refuses a line with more or fewer. A rule
// that declares three argument keys would need a larger array.
struct Rule {
  std::string_view id;
  std::size_t citations;
  std::size_t subproofs;
  std::array<std::string_view, 2> keys;  // declared argument keys; empty slots unused
};

// The row order does not matter, as find_rule searches by id. A new row needs its own branch in
// condition as well, or it would fall through to the equality_substitute code at the end.
constexpr Rule kRules[] = {
    {"premise", 1, 0, {}},
    {"reiterate", 1, 0, {}},
    {"truth_intro", 0, 0, {}},
    {"and_intro", 2, 0, {}},
    {"and_elim_left", 1, 0, {}},
    {"and_elim_right", 1, 0, {}},
    {"or_intro_left", 1, 0, {}},
    {"or_intro_right", 1, 0, {}},
    {"or_elim", 1, 2, {}},
    {"implies_intro", 0, 1, {}},
    {"implies_elim", 2, 0, {}},
    {"not_intro", 0, 1, {}},
    {"not_elim", 2, 0, {}},
    {"falsity_elim", 1, 0, {}},
    {"double_negation_elim", 1, 0, {}},
    {"iff_intro", 2, 0, {}},
    {"iff_elim_left", 1, 0, {}},
    {"iff_elim_right", 1, 0, {}},
    {"forall_elim", 1, 0, {"term", {}}},
    {"forall_intro", 0, 1, {"binderId", "parameterId"}},
    {"exists_intro", 1, 0, {"binderId", "term"}},
    {"exists_elim", 1, 1, {"parameterId", {}}},
    {"equality_refl", 0, 0, {}},
    {"equality_substitute", 2, 0, {"direction", "occurrences"}},
};

// Returns null for an unknown id; check_line reports that only after its argument check.
const Rule* find_rule(std::string_view id) {
  for (const Rule& rule : kRules)
    if (rule.id == id) return &rule;
  return nullptr;
}

std::unexpected<LogicError> not_applicable() {
  return fail("rule_not_applicable", "The conclusion, citations or discharged scope do not satisfy this rule.");
}

// Borrows a formula owned by the proof's premises or by the scope, so it must not outlive the
// check_line call that fills it. The flag is read by the "premise" rule alone.
struct Resolved {
  const Formula* formula;
  bool premise;  // a premise citation
};

// A discharged child block with the line picked as its conclusion, both borrowed from EndBlocks.
struct Subject {
  const Block* block;
  const Established* conclusion;
};

// The two sides of a binary connective of kind Node, or nothing.
template <class Node>
const Node* as(const Formula& f) {
  return std::get_if<Node>(&f);
}

// Null means either a missing key or a value that is not a string, and callers treat the two
// alike. `arguments` must already be known to be an object.
const std::string* text_argument(const json::Value& arguments, std::string_view key) {
  const auto& object = arguments.get_ref<const json::Value::object_t&>();
  auto it = object.find(std::string(key));
  if (it == object.end() || !it->second.is_string()) return nullptr;
  return &it->second.get_ref<const std::string&>();
}

// The lookup throws on a missing key, so it may be used only for keys the rule declares, whose
// presence check_line has tested before condition runs.
const json::Value& argument(const json::Value& arguments, std::string_view key) {
  return arguments.get_ref<const json::Value::object_t&>().at(std::string(key));
}

// Validates against the parameters in scope at the line, so a term that uses the parameter of a
// closed child block does not get in.
Result<Term> term_argument(const json::Value& arguments, const ProofInput& input, const Env& env) {
  auto term = syntax::read_term(argument(arguments, "term"));
  if (!term) return fail("invalid_rule_arguments", "Supply a structured object term.");
  if (auto st = syntax::validate_term(*term, input.signature, env.parameters); !st)
    return std::unexpected(std::move(st.error()));
  return std::move(*term);
}

// Tells whether parameter `p` stands for an object nothing has been assumed about. It looks at all
// premises and at the assumptions in scope, even those the line does not rest on, and at the
// conclusion, from which `p` must not escape. `skipped_block`, when not null, exempts the one
// assumption that is meant to mention `p`.
bool fresh(std::string_view p, const ProofInput& input, const Env& env, const Formula& conclusion,
           const std::string* skipped_block) {
  for (const auto& [id, premise] : input.premises)
    if (premise.contains_parameter(p)) return false;
  for (const auto& [id, assumption] : env.assumptions) {
    if (skipped_block && id == *skipped_block) continue;
    if (assumption.contains_parameter(p)) return false;
  }
  return !conclusion.contains_parameter(p);
}

// One malformed step refuses the whole list. An empty list reads well here and is refused later by
// replace_occurrences, which also applies the size limits.
std::optional<std::vector<OccurrencePath>> read_paths(const json::Value& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<OccurrencePath> paths;
  for (const json::Value& path : value) {
    if (!path.is_array()) return std::nullopt;
    OccurrencePath steps;
    for (const json::Value& step : path) {
      // A whole number may be held as signed or unsigned depending on how the value was built, so
      // both forms of 2 are taken, while -1 and 1.5 are not.
      if (step.is_number_unsigned())
        steps.push_back(step.get<std::uint64_t>());
      else if (step.is_number_integer() && step.get<std::int64_t>() >= 0)
        steps.push_back(static_cast<std::uint64_t>(step.get<std::int64_t>()));
      else
        return std::nullopt;
    }
    paths.push_back(std::move(steps));
  }
  return paths;
}

// The rule's condition; success means the line follows.
Status condition(const Rule& rule, const Formula& C, const std::vector<Resolved>& cited,
                 const std::vector<Subject>& subs, const Line& line, const ProofInput& input, const Env& env) {
  const std::string_view id = rule.id;
  const auto ok = [](bool holds) -> Status {
    if (!holds) return not_applicable();
    return {};
  };
  // Null when the line cites fewer formulas. The branches below dereference these without a test,
  // relying on check_line having matched the counts with the rule's row.
  const Formula* c1 = cited.empty() ? nullptr : cited[0].formula;
  const Formula* c2 = cited.size() < 2 ? nullptr : cited[1].formula;

  // Needs a direct premise citation: an earlier line that restates the premise does not count
  // here, though reiterate accepts it.
  if (id == "premise") return ok(cited[0].premise && alpha_eq(*c1, C));
  if (id == "reiterate") return ok(alpha_eq(*c1, C));
  if (id == "truth_intro") return ok(std::holds_alternative<Formula::Truth>(C));
  // Citation order matters: the first must be the left conjunct, so citing B and then A does not
  // give A and B.
  if (id == "and_intro") {
    const auto* c = as<Formula::And>(C);
    return ok(c && alpha_eq(*c->left, *c1) && alpha_eq(*c->right, *c2));
  }
  if (id == "and_elim_left" || id == "and_elim_right") {
    const auto* a = as<Formula::And>(*c1);
    return ok(a && alpha_eq(id == "and_elim_left" ? *a->left : *a->right, C));
  }
  // Only one side is compared. The other disjunct is free, apart from the validation the whole
  // conclusion has passed in check_line.
  if (id == "or_intro_left" || id == "or_intro_right") {
    const auto* c = as<Formula::Or>(C);
    return ok(c && alpha_eq(id == "or_intro_left" ? *c->left : *c->right, *c1));
  }
  // Proof by cases: from A or B, the first subproof goes from A to C and the second from B to C,
  // in that order. The ids must differ, so even A or A takes two blocks.
  if (id == "or_elim") {
    const Block& b1 = *subs[0].block;
    const Block& b2 = *subs[1].block;
    const auto* o = as<Formula::Or>(*c1);
    return ok(b1.id != b2.id && b1.kind == BlockKind::Assumption && b2.kind == BlockKind::Assumption &&
              b1.assumption && b2.assumption && o && alpha_eq(*o->left, *b1.assumption) &&
              alpha_eq(*o->right, *b2.assumption) && alpha_eq(subs[0].conclusion->formula, C) &&
              alpha_eq(subs[1].conclusion->formula, C));
  }
  // The block's assumption becomes the left side and its chosen line the right: a block that
  // assumes A and reaches B gives A implies B.
  if (id == "implies_intro") {
    const Block& b1 = *subs[0].block;
    const auto* c = as<Formula::Implies>(C);
    return ok(b1.kind == BlockKind::Assumption && b1.assumption && c && alpha_eq(*b1.assumption, *c->left) &&
              alpha_eq(subs[0].conclusion->formula, *c->right));
  }
  // The implication is cited first and its left side second; the swapped order is refused.
  if (id == "implies_elim") {
    const auto* i = as<Formula::Implies>(*c1);
    return ok(i && alpha_eq(*i->left, *c2) && alpha_eq(*i->right, C));
  }
  // A block that assumes A and reaches falsity gives not A. The assumption must be the body of the
  // negation itself: assuming not A gives not not A, and a further double_negation_elim line is
  // needed for A.
  if (id == "not_intro") {
    const Block& b1 = *subs[0].block;
    const auto* c = as<Formula::Not>(C);
    return ok(b1.kind == BlockKind::Assumption && std::holds_alternative<Formula::Falsity>(subs[0].conclusion->formula) &&
              b1.assumption && c && alpha_eq(*b1.assumption, *c->body));
  }
  // Here the negation comes second: A, then not A, gives falsity.
  if (id == "not_elim") {
    const auto* n = as<Formula::Not>(*c2);
    return ok(std::holds_alternative<Formula::Falsity>(C) && n && alpha_eq(*c1, *n->body));
  }
  // From falsity anything follows, so C is not compared with anything.
  if (id == "falsity_elim") return ok(std::holds_alternative<Formula::Falsity>(*c1));
  if (id == "double_negation_elim") {
    const auto* outer = as<Formula::Not>(*c1);
    const auto* inner = outer ? as<Formula::Not>(*outer->body) : nullptr;
    return ok(inner && alpha_eq(*inner->body, C));
  }
  // Citing A implies B and then B implies A gives A iff B. The first implication fixes which side
  // is left, so the same citations do not give B iff A.
  if (id == "iff_intro") {
    const auto* i1 = as<Formula::Implies>(*c1);
    const auto* i2 = as<Formula::Implies>(*c2);
    const auto* c = as<Formula::Iff>(C);
    return ok(i1 && i2 && c && alpha_eq(*i1->left, *i2->right) && alpha_eq(*i1->right, *i2->left) &&
              alpha_eq(*i1->left, *c->left) && alpha_eq(*i1->right, *c->right));
  }
  // From A iff B the left form yields A implies B and the right form B implies A.
  if (id == "iff_elim_left" || id == "iff_elim_right") {
    const auto* i = as<Formula::Iff>(*c1);
    const auto* c = as<Formula::Implies>(C);
    if (!i || !c) return not_applicable();
    const bool left = id == "iff_elim_left";
    return ok(alpha_eq(left ? *i->left : *i->right, *c->left) && alpha_eq(left ? *i->right : *i->left, *c->right));
  }
  // The term is read before the cited formula's shape is looked at, so a bad term is reported as
  // such even when the citation is no universal formula.
  if (id == "forall_elim") {
    auto t = term_argument(line.arguments, input, env);
    if (!t) return std::unexpected(std::move(t.error()));
    const auto* q = as<Formula::Forall>(*c1);
    return ok(q && alpha_eq(q->body->substitute(q->binderId, *t), C));
  }
  // Works backwards from the conclusion: putting the term for the binder must give back the cited
  // formula. From P(a, a) with term a, both exists x P(x, a) and exists x P(x, x) pass.
  if (id == "exists_intro") {
    auto t = term_argument(line.arguments, input, env);
    if (!t) return std::unexpected(std::move(t.error()));
    const auto* q = as<Formula::Exists>(C);
    const std::string* binder = text_argument(line.arguments, "binderId");
    // The named binder must match C's id exactly, although the comparison of formulas ignores how
    // bound variables are named.
    return ok(q && binder && *binder == q->binderId && alpha_eq(q->body->substitute(q->binderId, *t), *c1));
  }
  if (id == "forall_intro") {
    const Block& b1 = *subs[0].block;
    if (!b1.parameter) return not_applicable();
    const std::string& p = b1.parameter->id;
    const auto* q = as<Formula::Forall>(C);
    if (!q || b1.kind != BlockKind::Arbitrary) return not_applicable();
    const std::string* parameter = text_argument(line.arguments, "parameterId");
    if (!parameter || *parameter != p) return not_applicable();
    const std::string* binder = text_argument(line.arguments, "binderId");
    if (!binder || *binder != q->binderId) return not_applicable();
    // The comparison below is not enough by itself: with R(p, p) as the child's conclusion, forall
    // x R(x, p) would pass it, since p put for x gives R(p, p). Refusing a C that still holds p
    // stops this.
    if (!fresh(p, input, env, C, nullptr)) return not_applicable();
    return ok(alpha_eq(q->body->substitute(q->binderId, Term::parameter(p)), subs[0].conclusion->formula));
  }
  if (id == "exists_elim") {
    const Block& b1 = *subs[0].block;
    if (!b1.parameter) return not_applicable();
    const std::string& p = b1.parameter->id;
    const auto* q = as<Formula::Exists>(*c1);
    if (!q || !b1.assumption || b1.kind != BlockKind::Existential) return not_applicable();
    const std::string* parameter = text_argument(line.arguments, "parameterId");
    if (!parameter || *parameter != p) return not_applicable();
    // The cited formula is tested too. With exists x R(x, p), the witness assumption would become
    // R(p, p) and claim that the witness is p itself. Testing C keeps the witness from leaving its
    // block.
    if (!fresh(p, input, env, C, &b1.id) || c1->contains_parameter(p)) return not_applicable();
    return ok(alpha_eq(q->body->substitute(q->binderId, Term::parameter(p)), *b1.assumption) &&
              alpha_eq(subs[0].conclusion->formula, C));
  }
  // Compares the two terms exactly. It needs no citation, so the line rests on nothing but itself.
  if (id == "equality_refl") {
    const auto* e = as<Formula::Equal>(C);
    return ok(e && e->left == e->right);
  }
  // equality_substitute
  const auto* e = as<Formula::Equal>(*c1);
  // Reached by any rule id not handled above. The first citation is the equality, the second the
  // formula to rewrite.
  if (!e) return not_applicable();
  const std::string* direction = text_argument(line.arguments, "direction");
  if (!direction || (*direction != "forward" && *direction != "reverse"))
    return fail("invalid_rule_arguments", "Choose forward or reverse equality substitution.");
  const auto paths = read_paths(argument(line.arguments, "occurrences"));
  if (!paths) return fail("invalid_rule_arguments", "Select canonical term occurrence paths.");
  const bool forward = *direction == "forward";
  // With a = b and P(a) cited and path [0], forward gives P(b); reverse looks for b and puts a.
  // Only the named places change, so P(a, a) can become P(a, b) with path [1].
  auto replaced = replace_occurrences(*c2, forward ? e->left : e->right, forward ? e->right : e->left, *paths);
  if (!replaced) return std::unexpected(std::move(replaced.error()));
  return ok(alpha_eq(*replaced, C));
}

void add_all(TextSet& into, const TextSet& from) { into.insert(from.begin(), from.end()); }

}  // namespace

// Runs its checks in a fixed order and returns the first failure, so a line with several problems
// shows one diagnostic. It changes neither the scope nor the proof; putting an established line
// into the scope is left to walk.
Result<Established> check_line(const Line& line, const ProofInput& input, const Env& env, const EndBlocks& ends,
                               Budget& budget) {
  if (auto st = budget.charge(); !st) return std::unexpected(std::move(st.error()));
  if (!line.formula) return fail("interpretation_needed", "This retained line needs a formal reading.");
  const Formula& C = *line.formula;
  if (auto st = syntax::validate_formula(C, input.signature, env.parameters); !st)
    return std::unexpected(std::move(st.error()));
  if (line.ruleVersion != 1) return fail("rule_unavailable", "This rule version is unavailable.");

  // Both sets grow as the union over citations and subproofs; a rule only removes from `open`, at
  // the end, what it discharges.
  TextSet open;
  TextSet dependencies;
  std::vector<Resolved> cited;
  for (const Citation& citation : line.citations) {
    if (const auto* premise = std::get_if<Citation::Premise>(&citation)) {
      auto it = input.premises.find(premise->id);
      if (it == input.premises.end())
        return fail("needs_rebase", "This premise version is no longer part of the argument.");
      // The prefix keeps premise ids apart from step ids, which share this set: premise p1 and
      // step p1 stay two entries.
      dependencies.insert("premise:" + premise->id);
      cited.push_back({&it->second, true});
    } else if (const auto* assumption = std::get_if<Citation::Assumption>(&citation)) {
      auto it = env.assumptions.find(assumption->blockId);
      if (it == env.assumptions.end()) return fail("scope_mismatch", "This assumption is outside the line's scope.");
      // An assumption is recorded by its block's id and adds nothing to `dependencies`.
      open.insert(assumption->blockId);
      cited.push_back({&it->second, false});
    } else {
      const auto& step = std::get<Citation::Step>(citation);
      // Failed lines, later lines and lines inside closed child blocks are all absent from this
      // map, so one lookup covers all three cases.
      auto it = env.established.find(step.stepId);
      if (it == env.established.end())
        return fail("citation_unavailable", "Cite an earlier checked line in this block or an enclosing block.");
      add_all(open, it->second.open_assumptions);
      add_all(dependencies, it->second.dependencies);
      cited.push_back({&it->second.formula, false});
    }
  }

  std::vector<Subject> subs;
  for (const Subproof& subproof : line.subproofs) {
    auto end = ends.find(subproof.blockId);
    if (end == ends.end()) return fail("scope_mismatch", "Discharge an earlier direct child block.");
    auto conclusion = end->second.established.find(subproof.conclusionStepId);
    if (conclusion == end->second.established.end())
      return fail("citation_unavailable", "Select a checked conclusion at the end of the child scope.");
    // This may bring in the child block's own id, which is not in the line's scope. The discharge
    // step below has to take it out again, or the final scope test fails.
    add_all(open, conclusion->second.open_assumptions);
    add_all(dependencies, conclusion->second.dependencies);
    subs.push_back({end->second.block, &conclusion->second});
  }

  // Must come before the key checks and before condition, since the argument helpers access the
  // value as an object without asking.
  if (!line.arguments.is_object()) return fail("invalid_rule_arguments", "Rule arguments must be an object.");
  const Rule* rule = find_rule(line.rule);
  {
    // An equal count and every declared key present together mean exactly the declared keys. For
    // an unknown rule `declared` stays 0, so with arguments it fails here and without them as
    // rule_unavailable just below.
    std::size_t declared = 0;
    bool present = true;
    if (rule) {
      for (std::string_view key : rule->keys) {
        if (key.empty()) continue;
        ++declared;
        present = present && line.arguments.contains(std::string(key));
      }
    }
    if (line.arguments.size() != declared || !present)
      return fail("invalid_rule_arguments", "Supply exactly the arguments declared by this rule.");
  }
  if (!rule) return fail("rule_unavailable", "Choose a rule in the classical logic profile.");
  if (cited.size() != rule->citations || subs.size() != rule->subproofs)
    return fail("rule_not_applicable", "This rule needs " + std::to_string(rule->citations) + " citations and " +
                                           std::to_string(rule->subproofs) + " child subproofs.");
  if (auto st = condition(*rule, C, cited, subs, line, input, env); !st) return std::unexpected(std::move(st.error()));

  // Discharges the assumption; erasing an id that is not there does nothing, so a subproof that
  // did not use its assumption is accepted too. forall_intro is not listed, as it discharges no
  // assumption: one made in its block would stay open and be refused below.
  if (rule->id == "implies_intro" || rule->id == "not_intro" || rule->id == "exists_elim") open.erase(subs[0].block->id);
  if (rule->id == "or_elim") {
    open.erase(subs[0].block->id);
    open.erase(subs[1].block->id);
  }
  // What remains must be assumptions of enclosing blocks. This catches a conclusion that still
  // rests on an assumption of a closed block.
  for (const std::string& id : open)
    if (!env.assumptions.contains(id)) return fail("scope_mismatch", "An assumption remains open outside its block.");
  // The line's own id is not in `dependencies` yet; walk adds it before storing the result.
  return Established{C, std::move(open), std::move(dependencies)};
}

}  // namespace lumaro::logic::kernel
