// The proof checker: the walk, scoping, goals, and the 24 rules with their refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/budget.hpp"
#include "core/logic/kernel/check.hpp"
#include "tests/core/logic/proof_support.hpp"

namespace lumaro::logic::kernel::check_tests {
namespace {

using namespace lumaro::logic::testing;

// The shared text for a line whose rule is known but whose formulas, citations or subproofs do not
// fit it. The tables put the code rule_not_applicable in front of it.
constexpr const char* kGeneral = "The conclusion, citations or discharged scope do not satisfy this rule.";

// Runs the checker with a new budget for each call. If the check itself ends in an error, the test
// is marked failed and an empty result comes back, so callers can go on reading it.
ProofResult checked(const ProofInput& input) {
  Budget budget = Budget::default_();
  auto r = check_proof(input, budget);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? std::move(*r) : ProofResult{};
}

// The diagnostic of the last line (empty when established).
std::string last_diagnostic(const ProofInput& input) {
  const ProofResult r = checked(input);
  // A separate answer for an empty result, since "" means that the last line was established.
  // Without it, a check that ended in an error would pass for a success.
  if (r.lines.empty()) return "no lines";
  const auto& d = r.lines.back().diagnostic;
  return d ? d->code + ": " + d->message : "";
}

json::Value args(std::string_view text) { return J(text); }

TEST(LogicCheck, ACompleteProofReportsItsDerivationAndJson) {
  // p1: P(c) -> Q, p2: P(c) |- Q
  const ProofInput input = proof({{"p1", F("P(c) → Q")}, {"p2", F("P(c)")}},
                                 {line("l1", F("P(c) → Q"), "premise", {premise("p1")}),
                                  line("l2", F("P(c)"), "premise", {premise("p2")}),
                                  line("l3", F("Q"), "implies_elim", {step("l1"), step("l2")})},
                                 F("Q"), "l3");
  const ProofResult r = checked(input);
  EXPECT_EQ(r.outcome, "complete");
  // The derivation holds the goal line itself, each step it rests on and the premises behind them.
  // Premises carry a "premise:" prefix, which keeps them apart from step ids.
  EXPECT_EQ(r.derivation, (std::vector<std::string>{"l1", "l2", "l3", "premise:p1", "premise:p2"}));
  EXPECT_EQ(json::to_text(r.lines[2]),
            R"({"blockId":"root","dependencies":["l1","l2","l3","premise:p1","premise:p2"],"diagnostic":null,)"
            R"("openAssumptions":[],"outcome":"established","stepId":"l3"})");
  const std::string text = json::write(json::to_value(r));
  EXPECT_TRUE(text.starts_with(R"({"checkerVersion":"logic-classical-v1.1","contradictoryPremises":false,"derivation":["l1","l2",)")) << text;
  EXPECT_NE(text.find(R"("goalStepId":"l3","kind":"logicProof","lines":[)"), std::string::npos);
  // The text checked here is 23 characters long, so together with the prefix check above it fixes
  // both ends of the object without spelling out all the lines.
  EXPECT_EQ(text.substr(text.size() - 23), R"(],"outcome":"complete"})");
  // Swapped citations fail.
  const ProofInput swapped = proof({{"p1", F("P(c) → Q")}, {"p2", F("P(c)")}},
                                   {line("l1", F("P(c) → Q"), "premise", {premise("p1")}),
                                    line("l2", F("P(c)"), "premise", {premise("p2")}),
                                    line("l3", F("Q"), "implies_elim", {step("l2"), step("l1")})});
  // implies_elim wants the implication first and its antecedent second. Here P(c) comes first, so
  // the rule is refused although both formulas are available.
  EXPECT_EQ(last_diagnostic(swapped), std::string("rule_not_applicable: ") + kGeneral);
}

TEST(LogicCheck, OutcomesGoalsAndContradictoryPremises) {
  // With neither lines nor a goal there is nothing to reject, so the outcome is incomplete and not
  // ruleRejected.
  EXPECT_EQ(checked(proof({}, {})).outcome, "incomplete");
  EXPECT_TRUE(checked(proof({}, {})).lines.empty());
  // A goal line inside a nested block is never found.
  const ProofInput nested = proof({}, {child(block("b1", BlockKind::Assumption, {line("l1", F("⊤"), "truth_intro")}, F("Q")))},
                                  F("⊤"), "l1");
  // l1 proves exactly the goal formula ⊤, but it stands inside b1, and the goal step is looked up
  // among the root block's own lines.
  EXPECT_EQ(checked(nested).outcome, "incomplete");
  // Not alpha-equivalent to the goal, or no goal formula: never complete.
  EXPECT_EQ(checked(proof({}, {line("l1", F("⊤"), "truth_intro")}, F("Q"), "l1")).outcome, "incomplete");
  // The goal step exists and is established, yet without a goal formula there is nothing to match
  // it against.
  EXPECT_EQ(checked(proof({}, {line("l1", F("⊤"), "truth_intro")}, std::nullopt, "l1")).outcome, "incomplete");
  // A failed line elsewhere does not spoil a complete goal; without the goal it rejects.
  const ProofInput mixed = proof({}, {line("bad", F("Q"), "truth_intro"), line("l1", F("⊤"), "truth_intro")}, F("⊤"), "l1");
  // Q by truth_intro fails, but the goal line l1 does not depend on it. The next proof has the
  // same two lines and differs just in having no goal, which turns the outcome into ruleRejected.
  EXPECT_EQ(checked(mixed).outcome, "complete");
  const ProofInput rejected = proof({}, {line("bad", F("Q"), "truth_intro"), line("l1", F("⊤"), "truth_intro")});
  EXPECT_EQ(checked(rejected).outcome, "ruleRejected");

  // The flag is computed from the premises alone, as these proofs have no lines. ⊥ is enough by
  // itself; otherwise a premise and its negation are needed. ¬¬Q with ¬Q counts because the first
  // is the negation of the second.
  EXPECT_TRUE(checked(proof({{"p1", F("⊥")}}, {})).contradictoryPremises);
  EXPECT_TRUE(checked(proof({{"p1", F("Q")}, {"p2", F("¬Q")}}, {})).contradictoryPremises);
  EXPECT_TRUE(checked(proof({{"p1", F("¬¬Q")}, {"p2", F("¬Q")}}, {})).contradictoryPremises);
  EXPECT_FALSE(checked(proof({{"p1", F("¬Q")}}, {})).contradictoryPremises);
}

TEST(LogicCheck, FailedLinesAndScoping) {
  // A failed line cited later fails the later line too; failures list every assumption in scope.
  const ProofInput input = proof(
      {}, {child(block("b1", BlockKind::Assumption,
                       {line("l1", F("Q"), "truth_intro"), line("l2", F("Q"), "reiterate", {step("l1")}),
                        line("l3", F("Q"), "reiterate", {assumption("b1")})},
                       F("Q"))),
           line("l4", F("Q → Q"), "implies_intro", {}, {{"b1", "l3"}}),
           line("l5", F("Q"), "reiterate", {step("l3")})});
  const ProofResult r = checked(input);
  // Lines of nested blocks are reported in one flat list in reading order: l1 to l3 from b1, then
  // l4 and l5. The assertion is fatal because the indexing below relies on the size.
  ASSERT_EQ(r.lines.size(), 5u);
  EXPECT_EQ(r.lines[0].outcome, "prerequisiteMissing");
  // l1 cites nothing, yet b1 is listed as open because a failed line reports the assumptions in
  // scope. Its dependencies stay empty, as nothing was established.
  EXPECT_EQ(r.lines[0].openAssumptions, std::vector<std::string>{"b1"});
  EXPECT_TRUE(r.lines[0].dependencies.empty());
  // l1 comes earlier and in the same block, but it failed, so it does not count as a checked line
  // that l2 may cite.
  EXPECT_EQ(r.lines[1].diagnostic->code, "citation_unavailable");
  EXPECT_EQ(r.lines[1].diagnostic->message, "Cite an earlier checked line in this block or an enclosing block.");
  // l3 cites the assumption of b1 directly, so the failures of l1 and l2 do not touch it.
  EXPECT_EQ(r.lines[2].outcome, "established");
  EXPECT_EQ(r.lines[2].openAssumptions, std::vector<std::string>{"b1"});
  EXPECT_EQ(r.lines[2].blockId, "b1");
  EXPECT_EQ(r.lines[3].outcome, "established");
  // implies_intro discharges b1, so l4 has no open assumption left. Its dependencies still name
  // l3, the conclusion of the subproof it rests on.
  EXPECT_TRUE(r.lines[3].openAssumptions.empty());
  EXPECT_EQ(r.lines[3].dependencies, (std::vector<std::string>{"l3", "l4"}));
  // A line inside a finished block cannot be cited.
  EXPECT_EQ(r.lines[4].diagnostic->code, "citation_unavailable");
  EXPECT_EQ(json::to_text(*r.lines[4].diagnostic),
            R"({"code":"citation_unavailable","message":"Cite an earlier checked line in this block or an enclosing block."})");
}

TEST(LogicCheck, BudgetAndBlockAssumptionErrorsEndTheWholeCheck) {
  std::vector<Entry> inner;
  for (int i = 0; i < 10; ++i) inner.push_back(line("l" + std::to_string(i), F("⊤"), "truth_intro"));
  const ProofInput input = proof({}, {child(block("b1", BlockKind::Assumption, inner, F("Q")))});
  Budget budget = Budget::default_();
  // Fewer visits than the ten lines need, so the budget runs out in the middle of the check. The
  // caller then gets an error and no partial ProofResult.
  budget.visit_limit = 5;
  const auto r = check_proof(input, budget);
  expect_refused(r, "limit_exceeded", "The node-visit budget was reached.");
  Budget canceled = Budget::default_();
  canceled.cancel->store(true);
  expect_refused(check_proof(input, canceled), "canceled", "The computation was canceled.");
  // An assumption naming a symbol outside the signature.
  syntax::Formula unknown = syntax::Formula::Predicate{"nope", {}};
  // A bad formula in a block's assumption ends the whole check, even though the block has no
  // lines. The same formula on a line gives that line a diagnostic instead, as the table of
  // preliminary refusals shows.
  const ProofInput bad = proof({}, {child(block("b1", BlockKind::Assumption, {}, unknown))});
  Budget b = Budget::default_();
  EXPECT_FALSE(check_proof(bad, b).has_value());
  // Structure errors come first.
  Budget s = Budget::default_();
  // The rule "r" is unknown as well, but the empty line id is refused first, before the rule is
  // looked at.
  expect_refused(check_proof(proof({}, {line("", F("Q"), "r")}), s), "invalid_proof",
                 "A line cannot occur twice in the proof.");
}

// One proof whose last line is under test. Earlier lines are preparation, and a failure there
// shows up just through a last line that cites it.
struct RuleCase {
  const char* label;
  ProofInput input;
  std::string expected;  // "" when the last line is established
};

TEST(LogicRules, PreliminaryRefusalsInTheirOrder) {
  // Wraps a single line in a proof whose one premise is p1: Q, so a row spells out just the line
  // that should be refused.
  const auto one = [](Entry e) { return proof({{"p1", F("Q")}}, {std::move(e)}); };
  auto unversioned = one(line("l1", F("Q"), "no_such_rule", {premise("p1")}));
  // The line sits inside a variant entry, so its version is changed after the proof is built. The
  // rule name is unknown too, and the expected message shows that the version is tested before the
  // name.
  std::get<entry::LineEntry>(unversioned.root.entries[0]).line.ruleVersion = 2;
  // Several rows break two rules at once to fix the order of the tests. The line citing p9 and p1
  // also has one citation too many, yet the missing premise is reported. An unknown rule given
  // arguments is refused for its arguments, and without them for its name. A premise line must
  // cite the premise itself, while reiterate may cite a step.
  const std::vector<RuleCase> cases = {
      {"no formula", one(line("l1", std::nullopt, "premise", {premise("p1")})),
       "interpretation_needed: This retained line needs a formal reading."},
      {"version 2 unknown rule", unversioned, "rule_unavailable: This rule version is unavailable."},
      {"missing premise before counts", one(line("l1", F("Q"), "premise", {premise("p9"), premise("p1")})),
       "needs_rebase: This premise version is no longer part of the argument."},
      {"assumption out of scope", one(line("l1", F("Q"), "reiterate", {assumption("root")})),
       "scope_mismatch: This assumption is outside the line's scope."},
      {"no child block", one(line("l1", F("Q → Q"), "implies_intro", {}, {{"b1", "x"}})),
       "scope_mismatch: Discharge an earlier direct child block."},
      {"arguments not an object", one(line("l1", F("Q"), "premise", {premise("p1")}, {}, args("[]"))),
       "invalid_rule_arguments: Rule arguments must be an object."},
      {"unknown rule with arguments", one(line("l1", F("Q"), "nope", {}, {}, args(R"({"a":1})"))),
       "invalid_rule_arguments: Supply exactly the arguments declared by this rule."},
      {"unknown rule", one(line("l1", F("Q"), "nope")),
       "rule_unavailable: Choose a rule in the classical logic profile."},
      {"case matters", one(line("l1", F("Q"), "Premise", {premise("p1")})),
       "rule_unavailable: Choose a rule in the classical logic profile."},
      {"three citations", one(line("l1", F("Q ∧ Q"), "and_intro", {premise("p1"), premise("p1"), premise("p1")})),
       "rule_not_applicable: This rule needs 2 citations and 0 child subproofs."},
      {"premise by step", proof({{"p1", F("Q")}}, {line("l0", F("Q"), "premise", {premise("p1")}),
                                                  line("l1", F("Q"), "premise", {step("l0")})}),
       std::string("rule_not_applicable: ") + kGeneral},
      {"reiterate by step", proof({{"p1", F("Q")}}, {line("l0", F("Q"), "premise", {premise("p1")}),
                                                    line("l1", F("Q"), "reiterate", {step("l0")})}),
       ""},
      {"formula outside the signature", one(line("l1", syntax::Formula::Predicate{"nope", {}}, "premise", {premise("p1")})),
       "undeclared"},
  };
  for (const RuleCase& c : cases) {
    const std::string got = last_diagnostic(c.input);
    // "undeclared" is a marker and not an expected text: the row asks just for some diagnostic,
    // without fixing the wording for a symbol outside the signature.
    if (c.expected == "undeclared")
      EXPECT_FALSE(got.empty()) << c.label;
    else
      EXPECT_EQ(got, c.expected) << c.label;
  }
}

TEST(LogicRules, PropositionalRules) {
  // Passes premises and lines on without a goal, since these rows read the diagnostic of the last
  // line and not the outcome of the proof.
  const auto with = [](std::vector<std::pair<std::string, syntax::Formula>> premises, std::vector<Entry> lines) {
    return proof(std::move(premises), std::move(lines));
  };
  const std::string general = std::string("rule_not_applicable: ") + kGeneral;
  // Citation order is part of several rules. and_intro takes the left conjunct first, and
  // iff_intro takes left to right first: for Q ↔ P(c) that is Q → P(c), then P(c) → Q. The same
  // premises in the other order are refused. equality_refl needs the same term on both sides, so c
  // = f(c) fails even though it is a premise.
  const std::vector<RuleCase> cases = {
      {"truth_intro", with({}, {line("l", F("⊤"), "truth_intro")}), ""},
      {"and_intro", with({{"a", F("P(c)")}, {"b", F("Q")}}, {line("l", F("P(c) ∧ Q"), "and_intro", {premise("a"), premise("b")})}), ""},
      {"and_intro order", with({{"a", F("P(c)")}, {"b", F("Q")}}, {line("l", F("P(c) ∧ Q"), "and_intro", {premise("b"), premise("a")})}), general},
      {"and_elim_left", with({{"a", F("P(c) ∧ Q")}}, {line("l", F("P(c)"), "and_elim_left", {premise("a")})}), ""},
      {"and_elim_right", with({{"a", F("P(c) ∧ Q")}}, {line("l", F("Q"), "and_elim_right", {premise("a")})}), ""},
      {"and_elim_right wrong", with({{"a", F("P(c) ∧ Q")}}, {line("l", F("P(c)"), "and_elim_right", {premise("a")})}), general},
      {"or_intro_left", with({{"a", F("Q")}}, {line("l", F("Q ∨ P(c)"), "or_intro_left", {premise("a")})}), ""},
      {"or_intro_right", with({{"a", F("Q")}}, {line("l", F("P(c) ∨ Q"), "or_intro_right", {premise("a")})}), ""},
      {"not_elim", with({{"a", F("Q")}, {"b", F("¬Q")}}, {line("l", F("⊥"), "not_elim", {premise("a"), premise("b")})}), ""},
      {"falsity_elim", with({{"a", F("⊥")}}, {line("l", F("P(c)"), "falsity_elim", {premise("a")})}), ""},
      {"double_negation_elim", with({{"a", F("¬¬Q")}}, {line("l", F("Q"), "double_negation_elim", {premise("a")})}), ""},
      {"iff_intro", with({{"a", F("Q → P(c)")}, {"b", F("P(c) → Q")}}, {line("l", F("Q ↔ P(c)"), "iff_intro", {premise("a"), premise("b")})}), ""},
      {"iff_intro swapped", with({{"a", F("Q → P(c)")}, {"b", F("P(c) → Q")}}, {line("l", F("Q ↔ P(c)"), "iff_intro", {premise("b"), premise("a")})}), general},
      {"iff_elim_left", with({{"a", F("Q ↔ P(c)")}}, {line("l", F("Q → P(c)"), "iff_elim_left", {premise("a")})}), ""},
      {"iff_elim_right", with({{"a", F("Q ↔ P(c)")}}, {line("l", F("P(c) → Q"), "iff_elim_right", {premise("a")})}), ""},
      {"equality_refl", with({}, {line("l", F("f(c) = f(c)"), "equality_refl")}), ""},
      {"equality_refl a=b", with({{"a", F("c = f(c)")}}, {line("l", F("c = f(c)"), "equality_refl")}), general},
  };
  // The expectation is not fatal, so one wrong row does not hide the rows after it.
  for (const RuleCase& c : cases) EXPECT_EQ(last_diagnostic(c.input), c.expected) << c.label;
}

TEST(LogicRules, DischargingRules) {
  const std::string general = std::string("rule_not_applicable: ") + kGeneral;
  // Builds a subproof that opens with the given assumption. A later line discharges it by naming
  // the block id together with the id of its concluding line.
  const auto hyp = [](std::string id, std::string_view assumption_text, std::vector<Entry> lines) {
    return child(block(std::move(id), BlockKind::Assumption, std::move(lines), F(assumption_text)));
  };
  // Each disjunct needs its own subproof ending in the conclusion: b1 covers the left Q and b2 the
  // right Q.
  const ProofInput or_elim = proof(
      {{"d", F("Q ∨ Q")}},
      {hyp("b1", "Q", {line("c1", F("Q"), "reiterate", {assumption("b1")})}),
       hyp("b2", "Q", {line("c2", F("Q"), "reiterate", {assumption("b2")})}),
       line("l", F("Q"), "or_elim", {premise("d")}, {{"b1", "c1"}, {"b2", "c2"}})});
  EXPECT_EQ(last_diagnostic(or_elim), "");
  // c1 and c2 rest on the assumptions of b1 and b2. The rule discharges both, so none may remain
  // open on the last line.
  EXPECT_TRUE(checked(or_elim).lines.back().openAssumptions.empty());
  const ProofInput same_twice = proof(
      {{"d", F("Q ∨ Q")}},
      {hyp("b1", "Q", {line("c1", F("Q"), "reiterate", {assumption("b1")})}),
       line("l", F("Q"), "or_elim", {premise("d")}, {{"b1", "c1"}, {"b1", "c1"}})});
  // b1 would fit both disjuncts, since both are Q, but one block may not serve as both cases.
  EXPECT_EQ(last_diagnostic(same_twice), general);

  const ProofInput not_intro = proof(
      {{"n", F("¬Q")}},
      {hyp("b1", "Q", {line("f", F("⊥"), "not_elim", {assumption("b1"), premise("n")})}),
       line("l", F("¬Q"), "not_intro", {}, {{"b1", "f"}})});
  // Inside b1 the assumed Q and the premise ¬Q give ⊥, with the formula cited before its negation.
  // Discharging b1 then yields ¬Q.
  EXPECT_EQ(last_diagnostic(not_intro), "");
  // The conclusion step must stand directly in the child block.
  const ProofInput deep = proof(
      {}, {hyp("b1", "Q", {hyp("b2", "Q", {line("c", F("Q"), "reiterate", {assumption("b2")})})}),
           line("l", F("Q → Q"), "implies_intro", {}, {{"b1", "c"}})});
  // c is established, but in b2, one level below b1. Naming it as the conclusion of b1 is refused,
  // because its result still rests on the assumption of b2.
  EXPECT_EQ(last_diagnostic(deep), "citation_unavailable: Select a checked conclusion at the end of the child scope.");
}

TEST(LogicRules, QuantifierRules) {
  const std::string general = std::string("rule_not_applicable: ") + kGeneral;
  // Lets formulas written with the name a be read with the parameter a1. The rule arguments below
  // refer to that id and not to the written name.
  const syntax::ParameterNames a{{"a", "a1"}};
  // Terms in rule arguments are structured JSON that names symbols by id: "sc" is the constant
  // written c in the formulas.
  const auto term_c = R"({"term":{"kind":"constant","symbolId":"sc"}})";
  // forall_elim: ∀x P(x) ⊢ P(c)
  const ProofInput forall_elim = proof({{"u", F("∀x P(x)")}}, {line("l", F("P(c)"), "forall_elim", {premise("u")}, {}, args(term_c))});
  EXPECT_EQ(last_diagnostic(forall_elim), "");
  // The name "c" as a plain string is refused, even though the structured form of the same
  // constant is accepted above.
  EXPECT_EQ(last_diagnostic(proof({{"u", F("∀x P(x)")}},
                                  {line("l", F("P(c)"), "forall_elim", {premise("u")}, {}, args(R"({"term":"c"})"))})),
            "invalid_rule_arguments: Supply a structured object term.");
  // The term has the right structure but names an undeclared symbol. The test asks for some
  // diagnostic and leaves its wording open.
  EXPECT_NE(last_diagnostic(proof({{"u", F("∀x P(x)")}},
                                  {line("l", F("P(c)"), "forall_elim", {premise("u")}, {},
                                        args(R"({"term":{"kind":"constant","symbolId":"nope"}})"))})),
            "");
  EXPECT_EQ(last_diagnostic(proof({{"u", F("∀x P(x)")}}, {line("l", F("P(c)"), "forall_elim", {premise("u")})})),
            "invalid_rule_arguments: Supply exactly the arguments declared by this rule.");

  // exists_intro: P(c) ⊢ ∃x P(x)
  const syntax::Formula ex = F("∃x P(x)");
  // Binder ids are assigned when the formula is read, so the test takes the id from the parsed
  // formula instead of writing one down.
  const std::string binder = std::get<syntax::Formula::Exists>(ex).binderId;
  const auto ei = [&](std::string b) {
    json::Value v = args(term_c);
    v["binderId"] = b;
    return proof({{"p", F("P(c)")}}, {line("l", ex, "exists_intro", {premise("p")}, {}, v)});
  };
  EXPECT_EQ(last_diagnostic(ei(binder)), "");
  // The conclusion and the term are still right; a binderId other than the conclusion's own is
  // enough for the refusal.
  EXPECT_EQ(last_diagnostic(ei("other")), general);

  // forall_intro: ∀x P(x) ⊢ ∀y P(y) through an arbitrary object a.
  const syntax::Formula all = F("∀y P(y)", {}, "g");
  const std::string yb = std::get<syntax::Formula::Forall>(all).binderId;
  // Builds a proof that proves P(a) for an arbitrary a and generalizes it to ∀y P(y). The block
  // has a parameter but no assumption, because a must stand for any object. The last line has to
  // name both the binder of the conclusion and the parameter of the block.
  const auto fi = [&](std::vector<std::pair<std::string, syntax::Formula>> extra, std::string pid) {
    std::vector<std::pair<std::string, syntax::Formula>> premises = {{"u", F("∀x P(x)")}};
    for (auto& e : extra) premises.push_back(std::move(e));
    json::Value v = json::Value::object();
    v["binderId"] = yb;
    v["parameterId"] = pid;
    return proof(premises,
                 {child(block("b1", BlockKind::Arbitrary,
                              {line("c", F("P(a)", a), "forall_elim", {premise("u")}, {},
                                    args(R"({"term":{"kind":"parameter","id":"a1"}})"))},
                              std::nullopt, Parameter{"a1", "a"})),
                  line("l", all, "forall_intro", {}, {{"b1", "c"}}, v)});
  };
  EXPECT_EQ(last_diagnostic(fi({}, "a1")), "");
  // The block introduces a1, so generalizing over a2 does not match it and the line is refused.
  EXPECT_EQ(last_diagnostic(fi({}, "a2")), general);

  // exists_elim: ∃x P(x), ∀x (P(x) → Q) ⊢ Q
  const auto ee = [&](std::string_view existential) {
    return proof({{"e", F(existential, a)}, {"u", F("∀x (P(x) → Q)")}},
                 {child(block("b1", BlockKind::Existential,
                              {line("i", F("P(a) → Q", a), "forall_elim", {premise("u")}, {},
                                    args(R"({"term":{"kind":"parameter","id":"a1"}})")),
                               line("q", F("Q"), "implies_elim", {step("i"), assumption("b1")})},
                              F("P(a)", a), Parameter{"a1", "a"})),
                  line("l", F("Q"), "exists_elim", {premise("e")}, {{"b1", "q"}}, args(R"({"parameterId":"a1"})"))});
  };
  EXPECT_EQ(last_diagnostic(ee("∃x P(x)")), "");
  const ProofResult r = checked(ee("∃x P(x)"));
  // The assumed P(a) is discharged by exists_elim, so Q rests on the premises alone.
  EXPECT_TRUE(r.lines.back().openAssumptions.empty());
}

TEST(LogicRules, EqualitySubstitution) {
  // The equation c = f(c) is cited first and the formula to rewrite second. By default the
  // conclusion is P(f(c)), which is P(c) rewritten from left to right.
  const auto sub = [](std::string_view arguments, std::string_view conclusion = "P(f(c))") {
    return proof({{"e", F("c = f(c)")}, {"p", F("P(c)")}},
                 {line("l", F(conclusion), "equality_substitute", {premise("e"), premise("p")}, {}, args(arguments))});
  };
  // An occurrence is a path of argument positions: [0] is the first argument of P, here c, and
  // forward replaces it with f(c).
  EXPECT_EQ(last_diagnostic(sub(R"({"direction":"forward","occurrences":[[0]]})")), "");
  // Reverse reads the equation from right to left: the f(c) at [0] in P(f(c)) becomes c.
  EXPECT_EQ(last_diagnostic(proof({{"e", F("c = f(c)")}, {"p", F("P(f(c))")}},
                                  {line("l", F("P(c)"), "equality_substitute", {premise("e"), premise("p")}, {},
                                        args(R"({"direction":"reverse","occurrences":[[0]]})"))})),
            "");
  // An unknown word and a value that is not a string get the same refusal.
  for (const char* bad : {R"({"direction":"sideways","occurrences":[[0]]})", R"({"direction":1,"occurrences":[[0]]})"})
    EXPECT_EQ(last_diagnostic(sub(bad)), "invalid_rule_arguments: Choose forward or reverse equality substitution.") << bad;
  // A path must be a list of non-negative whole numbers. The rows try a negative number, a
  // fraction, a string, and a bare 0 where a list such as [0] belongs.
  for (const char* bad : {R"({"direction":"forward","occurrences":[[-1]]})", R"({"direction":"forward","occurrences":[[0.5]]})",
                          R"({"direction":"forward","occurrences":[["0"]]})", R"({"direction":"forward","occurrences":[0]})"})
    EXPECT_EQ(last_diagnostic(sub(bad)), "invalid_rule_arguments: Select canonical term occurrence paths.") << bad;
  // An empty list is well formed but selects nothing, so it is refused under a code of its own and
  // not as invalid arguments.
  EXPECT_EQ(last_diagnostic(sub(R"({"direction":"forward","occurrences":[]})")),
            "invalid_occurrences: Select one or more bounded term paths.");
}

}  // namespace
}  // namespace lumaro::logic::kernel::check_tests
