// The logic guide profile on a proof the checker establishes: plan
// validation, cases that change premises, goal and interpretation, the four
// computing operations and their grading, a proposed proof line accepted and
// one rejected with the checker's reason, and a whole guide resolved.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/logic/checker.hpp"
#include "app/guides/logic.hpp"
#include "app/guides/resolve.hpp"
#include "core/logic/kernel/check.hpp"
#include "core/logic/kernel/proof.hpp"
#include "core/logic/syntax/parser.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;
namespace kernel = ::lumaro::logic::kernel;
namespace syntax = ::lumaro::logic::syntax;

// P takes one argument, Q and S take none, and c is a constant. Formula text uses the short names,
// while interpretations are keyed by the IDs sP, sQ, sS and sc, so a change here must be carried
// into the JSON models below.
syntax::Signature signature() {
  return {{"sP", "P", syntax::Role::Predicate, 1}, {"sQ", "Q", syntax::Role::Predicate, 0},
          {"sS", "S", syntax::Role::Predicate, 0}, {"sc", "c", syntax::Role::Constant, 0}};
}

// The parameter map turns a name in the text into a parameter ID, which is how "a" can be read
// inside a block. Calling value() takes for granted that the text parses, so use this only for
// well-formed formulas.
syntax::Formula formula(std::string_view text, const syntax::ParameterNames& parameters = {},
                        std::string_view space = "t") {
  return syntax::parse(text, signature(), parameters, space).value();
}

// A block's entries can be lines or nested blocks, so the line is wrapped in the matching entry
// type. The rule version is fixed at 1.
kernel::Entry line(std::string id, syntax::Formula f, std::string rule, std::vector<kernel::Citation> citations,
                   std::vector<kernel::Subproof> subproofs = {}, json::Value arguments = json::Value::object()) {
  return kernel::entry::LineEntry{
      kernel::Line{std::move(id), std::move(f), std::move(rule), 1, std::move(citations), std::move(subproofs),
                   std::move(arguments)}};
}

// P(c) → Q and P(c) cited as l1 and l2; ∀x P(x) instantiated at an arbitrary
// object a inside block b1.
kernel::ProofInput captured() {
  // The goal is Q, yet no line here derives it. That missing step is what the propose_step tests
  // supply.
  kernel::ProofInput input;
  input.signature = signature();
  // The map keys are the names that premise citations must use, so p1, p2 and u have to match the
  // citations in the lines below.
  input.premises.emplace("p1", formula("P(c) → Q"));
  input.premises.emplace("p2", formula("P(c)"));
  input.premises.emplace("u", formula("∀x P(x)"));
  input.goal = formula("Q");
  input.root.id = "root";
  input.root.entries.push_back(line("l1", formula("P(c) → Q"), "premise", {kernel::Citation::Premise{"p1"}}));
  input.root.entries.push_back(line("l2", formula("P(c)"), "premise", {kernel::Citation::Premise{"p2"}}));
  kernel::Block arbitrary;
  arbitrary.id = "b1";
  arbitrary.kind = kernel::BlockKind::Arbitrary;
  // The ID a1 ties three places together: the block's parameter, the name map used to parse P(a),
  // and the term given to forall_elim. They must agree for line i to be an instance of the
  // universal premise.
  arbitrary.parameter = kernel::Parameter{"a1", "a"};
  arbitrary.entries.push_back(line("i", formula("P(a)", {{"a", "a1"}}), "forall_elim", {kernel::Citation::Premise{"u"}},
                                   {}, json::Value::parse(R"({"term":{"kind":"parameter","id":"a1"}})")));
  // The block is moved into the root, so it must be complete before this point.
  input.root.entries.push_back(kernel::entry::BlockEntry{std::move(arbitrary)});
  return input;
}

// Built from literals, without a notebook. The kernel is the serialised proof input that cases and
// steps work from; the proof reference and context are there to be carried through and compared.
GuideAnchor anchor() {
  return GuideAnchor{{"logic-classical-v1", 1},
                     "math",
                     std::nullopt,
                     "source",
                     {{"kernel", json::to_value(captured())},
                      {"proofRef", {{"proofId", "proof-1"}, {"versionId", "v1"}}},
                      {"context", {{"id", "ctx"}}}}};
}

// Flattens a result to "ok" or "code: message", so that a table can hold successes and refusals as
// plain strings.
std::string refusal(const app::Result<GuideCase>& made) {
  return made ? std::string("ok") : made.error().code + ": " + made.error().message;
}

// The step ID is fixed at s1. A proposed proof line takes its own ID from it, which is why
// proposal:s1 appears in later expectations.
StepProposal proposed(std::string rule, std::vector<std::string> cases, json::Value arguments = json::Value::object()) {
  return StepProposal{"s1", "Step", "", Operation{std::move(rule), 1, std::move(cases), std::move(arguments)}};
}

TEST(LogicGuide, DefinitionsValidationAndApply) {
  EXPECT_EQ(LOGIC.identity(), (ProfileId{"logic-classical-v1", 1}));
  EXPECT_TRUE(profile({"logic-classical-v1", 1}).value() == &LOGIC);
  const json::Value document = LOGIC.definitions();
  EXPECT_EQ(checker_version(document).value(), 1u);
  EXPECT_EQ(document["guideCaseFields"], json::Value::parse(R"(["premises","goal","interpretation"])"));
  // All five pass with empty arguments, although propose_step and evaluate_model cannot run
  // without some. Validation settles only whether the operation is registered; arguments are
  // examined when the step runs.
  for (const char* id : {"describe", "propose_step", "truth_table", "evaluate_model", "find_countermodel"})
    EXPECT_TRUE(LOGIC.validate(plan_of({proposal(id, {"current"}, json::Value::object())}))) << id;
  // Each wrong operation follows a valid describe step, so the whole plan must be checked. The
  // entries cover a wrong version, wrong letter case, an unregistered name and an empty one.
  for (const auto& [id, version] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"truth_table", 2}, {"Describe", 1}, {"check_proof", 1}, {"", 1}})
    EXPECT_EQ(LOGIC.validate(plan_of({proposal("describe", {"current"}, {}), proposal(id, {"current"}, {}, version)}))
                  .error(),
              model::AppError("invalid_guide_format", "Use a registered logic guide operation."))
        << id;
  EXPECT_EQ(LOGIC.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("invalid_guide_format", "Apply a logical case through the versioned argument review."));
}

TEST(LogicGuide, CasesChangePremisesGoalAndInterpretation) {
  WorkBudget budget = fresh_budget();
  const GuideAnchor captured_anchor = anchor();
  // Empty values leave the argument as captured. The proof reference and context must come along
  // as well as the kernel, and the values are recorded as an empty object.
  auto current = LOGIC.case_(captured_anchor, {"current", json::Value::object()}, budget).value();
  EXPECT_EQ(current.label, "Captured argument");
  EXPECT_EQ(current.snapshot["kernel"], captured_anchor.snapshot["kernel"]);
  EXPECT_EQ(current.snapshot["proofRef"], captured_anchor.snapshot["proofRef"]);
  EXPECT_EQ(current.snapshot["context"], captured_anchor.snapshot["context"]);
  EXPECT_EQ(current.snapshot["values"], json::Value::object());

  // Twelve premises are written with only two different formulas, so repeats must stay separate
  // entries. Each is named by its position, and the keys come back in text order, with case:10
  // before case:2. Fewer than eleven entries would not show that ordering.
  json::Value twelve = json::Value::array();
  for (int i = 0; i < 12; ++i) twelve.push_back(i % 2 ? "P(c)" : "Q");
  auto own = LOGIC.case_(captured_anchor, {"own", {{"premises", twelve}, {"goal", nullptr}}}, budget).value();
  EXPECT_EQ(own.label, "own");
  std::vector<std::string> ids;
  for (const auto& [id, f] : own.snapshot["kernel"]["premises"].items()) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"case:0", "case:1", "case:10", "case:11", "case:2", "case:3", "case:4",
                                           "case:5", "case:6", "case:7", "case:8", "case:9"}));
  // A goal given as null removes the captured goal, whereas leaving the field out keeps it. In the
  // same way an empty premise list below removes all premises.
  EXPECT_TRUE(own.snapshot["kernel"]["goal"].is_null());
  auto none = LOGIC.case_(captured_anchor, {"none", {{"premises", json::Value::array()}}}, budget).value();
  EXPECT_TRUE(none.snapshot["kernel"]["premises"].empty());
  // A bare string is not read as a list of one formula; the captured premises stay in place.
  auto kept = LOGIC.case_(captured_anchor, {"kept", {{"premises", "P(c)"}}}, budget).value();
  EXPECT_EQ(kept.snapshot["kernel"]["premises"], captured_anchor.snapshot["kernel"]["premises"]);

  // One more than the sixteen premises a case may have.
  json::Value seventeen = json::Value::array();
  for (int i = 0; i < 17; ++i) seventeen.push_back("Q");
  // One object, o0, addressed by its index 0. The constant sc denotes it and sP holds of it, while
  // sQ and sS list no tuples. Every symbol of the signature has an entry, which makes the
  // interpretation complete.
  const std::string interpretation =
      R"({"domain":["o0"],"constants":{"sc":0},"variables":{},"predicates":{"sP":[[0]],"sQ":[],"sS":[]},"functions":{}})";
  struct Case {
    json::Value values;
    std::string answer;
  };
  // S takes no arguments, so S(c) cannot parse, and the expected text is built from the parser's
  // own error to show that it is passed on unchanged. The answer "code" is a marker for the loop
  // below, not a message.
  const std::vector<Case> cases = {
      {json::Value::parse(R"({"goal":"P(c) → Q"})"), "ok"},
      {{{"interpretation", json::Value::parse(interpretation)}}, "ok"},
      {json::Value::array(), "invalid_guide_format: Case values must be an object."},
      {{{"premise", "Q"}}, "invalid_guide_format: Logic cases change explicit premises, a goal or an interpretation."},
      {{{"premises", seventeen}}, "invalid_guide_format: Use at most 16 premises."},
      {{{"premises", {"Q", 3}}}, "invalid_guide_format: Write a formula for each premise."},
      {{{"goal", 3}}, "invalid_guide_format: Write the goal formula."},
      {{{"goal", "S(c)"}},
       syntax::parse("S(c)", signature(), {}, "x").error().code + ": " +
           syntax::parse("S(c)", signature(), {}, "x").error().message},
      {{{"interpretation", "none"}}, "invalid_data: The notebook command or stored record is invalid."},
      {{{"interpretation", json::Value::parse(R"({"domain":["o0"],"constants":{},"variables":{},"predicates":{},"functions":{}})")}},
       "code"},
  };
  for (const Case& c : cases) {
    const std::string answer = refusal(LOGIC.case_(captured_anchor, {"x", c.values}, budget));
    if (c.answer == "code")
      EXPECT_NE(answer, "ok") << c.values;  // the interpretation misses declared symbols
    else
      EXPECT_EQ(answer, c.answer) << c.values;
  }
  // An anchor without a captured kernel is refused even when the case asks for no change.
  EXPECT_EQ(refusal(LOGIC.case_(GuideAnchor{}, {"current", json::Value::object()}, budget)),
            "invalid_data: The notebook command or stored record is invalid.");
  // Building a case needs computation allowance too, so at the limit even the unchanged case is
  // refused. This comes last because it uses up the budget shared by the whole test.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(refusal(LOGIC.case_(captured_anchor, {"current", json::Value::object()}, budget)),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST(LogicGuide, OperationsComputeAndGradeTheirCards) {
  WorkBudget budget = fresh_budget();
  const GuideAnchor captured_anchor = anchor();
  // Each case has its part. "current" is first-order and valid; "open" has no goal; "weak" keeps
  // the captured goal Q but has only S → Q to support it, which fails when S and Q are both false.
  const std::vector<GuideCase> cases = {
      LOGIC.case_(captured_anchor, {"current", json::Value::object()}, budget).value(),
      LOGIC.case_(captured_anchor, {"open", json::Value::parse(R"({"premises":["S"],"goal":null})")}, budget).value(),
      LOGIC.case_(captured_anchor, {"weak", json::Value::parse(R"({"premises":["S → Q"]})")}, budget).value(),
  };
  // This local hides the helper of the same name, so the calls below spell out testing::described.
  const GuideStep described = LOGIC.step(proposed("describe", {"current"}), cases, budget, {});
  EXPECT_EQ(testing::described(described), "explanation");
  EXPECT_EQ(described.lens, "working");
  ASSERT_EQ(described.cards.size(), 1u);
  EXPECT_EQ(described.cards[0].text, "Interpret the symbols and dependencies.");
  EXPECT_EQ(described.cards[0].evidence["kind"], "logicMeaning");
  EXPECT_EQ(described.cards[0].evidence["premises"], captured_anchor.snapshot["kernel"]["premises"]);

  // A table can be made for "open" although it has no goal. The countermodel search below runs on
  // the same two cases and cannot do without one.
  const GuideStep table = LOGIC.step(proposed("truth_table", {"weak", "open"}), cases, budget, {});
  EXPECT_EQ(testing::described(table), "passed");
  EXPECT_EQ(table.lens, "truth");
  EXPECT_EQ(table.cards.size(), 2u);

  const GuideStep search = LOGIC.step(proposed("find_countermodel", {"weak", "open"}), cases, budget, {});
  EXPECT_EQ(testing::described(search), "unavailable invalid_guide_format: This case needs a goal.");
  EXPECT_EQ(search.lens, "models");
  ASSERT_EQ(search.cards.size(), 1u);  // the card of "weak" stays
  // Finding a countermodel counts as a passed card, because the search reached a definite answer.
  // The step as a whole is still unavailable, since its second case failed.
  EXPECT_EQ(search.cards[0].status, "passed");
  EXPECT_EQ(search.cards[0].evidence["stopReason"], "countermodel");
  EXPECT_TRUE(search.cards[0].text->starts_with("countermodel; "));
  // P(c) → Q together with P(c) entails Q, so no countermodel exists to be found. The card is then
  // unavailable rather than passed: examining a number of interpretations is not reported as a
  // proof of validity.
  const GuideStep valid = LOGIC.step(proposed("find_countermodel", {"current"}), cases, budget, {});
  EXPECT_EQ(testing::described(valid), "unavailable");
  EXPECT_EQ(valid.cards[0].status, "unavailable");
  EXPECT_TRUE(valid.cards[0].text->ends_with(" interpretations examined."));

  // With sQ empty the goal Q is false here, and so is the premise P(c) → Q, because P(c) holds.
  // The step still passes: the grade says that the evaluation ran, not that the formulas are true.
  const json::Value model = json::Value::parse(
      R"({"interpretation":{"domain":["o0"],"constants":{"sc":0},"variables":{},"predicates":{"sP":[[0]],"sQ":[],"sS":[]},"functions":{}}})");
  const GuideStep evaluated = LOGIC.step(proposed("evaluate_model", {"current"}, model), cases, budget, {});
  EXPECT_EQ(testing::described(evaluated), "passed");
  EXPECT_EQ(evaluated.cards[0].text, "Truth in this finite interpretation.");
  // Neither the arguments nor the case holds an interpretation here, so there is nothing to
  // evaluate.
  EXPECT_EQ(testing::described(LOGIC.step(proposed("evaluate_model", {"current"}), cases, budget, {})),
            "unavailable invalid_guide_format: Supply a complete interpretation.");
  EXPECT_EQ(testing::described(LOGIC.step(proposed("describe", {"current", "gone"}), cases, budget, {})),
            "unavailable invalid_guide_format: Unknown logical case.");

  // A cancel raises the logic budget's flag; the engine refuses what follows.
  // A first-order argument has no truth table: the engine's own refusal.
  const GuideStep first_order = LOGIC.step(proposed("truth_table", {"weak", "current"}), cases, budget, {});
  // "weak" uses only symbols without arguments and gets its table first. The refusal comes from
  // "current", which has a quantified premise, and leaves one card behind.
  EXPECT_EQ(first_order.diagnostic->code, "operation_unavailable");
  EXPECT_EQ(first_order.cards.size(), 1u);
  // The last argument is the cancel check. It answers true from the start, so the step stops
  // before "weak" can yield a card, although the same case produced one above.
  const GuideStep stopped = LOGIC.step(proposed("truth_table", {"weak"}), cases, budget, [] { return true; });
  EXPECT_EQ(stopped.diagnostic->code, "canceled");
  EXPECT_TRUE(stopped.cards.empty());

  // One computation is left. The card for "current" uses it and "open" is refused, so exactly one
  // card remains. A separate budget keeps the limit away from the other steps in this test.
  WorkBudget spent = fresh_budget();
  spent.computations = WorkBudget::kComputationLimit - 1;
  const GuideStep limited = LOGIC.step(proposed("describe", {"current", "open", "weak"}), cases, spent, {});
  EXPECT_EQ(testing::described(limited),
            "unavailable guide_computation_limit: This guide exceeds the bounded computation allowance.");
  EXPECT_EQ(limited.cards.size(), 1u);
}

json::Value proposal_of(std::string block, std::string conclusion, std::string rule, json::Value citations,
                        json::Value more = json::Value::object()) {
  json::Value arguments = {{"blockId", std::move(block)},
                           {"conclusion", std::move(conclusion)},
                           {"rule", {{"profile", "logic-classical-v1"}, {"id", std::move(rule)}, {"version", 1}}},
                           {"citations", std::move(citations)}};
  // Merged last, so an entry in more can add a field such as subproofs and would replace a base
  // field of the same name.
  for (auto& [key, value] : more.items()) arguments[key] = value;
  return arguments;
}

TEST(LogicGuide, AProposedLineIsCheckedInsideTheCapturedProof) {
  WorkBudget budget = fresh_budget();
  const std::vector<GuideCase> cases = {LOGIC.case_(anchor(), {"current", json::Value::object()}, budget).value()};
  // Each call starts from the same captured case, so a line proposed in one run is absent from the
  // next. The work budget, by contrast, is shared and adds up over the runs.
  const auto run = [&](json::Value arguments) {
    return LOGIC.step(proposed("propose_step", {"current"}, std::move(arguments)), cases, budget, {});
  };
  // Order matters: l1 holds the implication P(c) → Q and l2 its antecedent P(c), which is how
  // implies_elim expects them.
  const json::Value steps = json::Value::parse(R"([{"kind":"step","stepId":"l1"},{"kind":"step","stepId":"l2"}])");

  const GuideStep accepted = run(proposal_of("root", "Q", "implies_elim", steps));
  EXPECT_EQ(testing::described(accepted), "passed");
  ASSERT_EQ(accepted.cards.size(), 1u);
  EXPECT_EQ(accepted.cards[0].text, "Proposed rule application checks against the captured proof.");
  EXPECT_EQ(accepted.cards[0].evidence["kind"], "logicProposal");
  // The line's ID is "proposal:" followed by the ID of the guide step, here s1.
  EXPECT_EQ(accepted.cards[0].evidence["check"]["stepId"], "proposal:s1");
  EXPECT_EQ(accepted.cards[0].evidence["check"]["outcome"], "established");
  EXPECT_EQ(accepted.cards[0].evidence["proofRef"]["proofId"], "proof-1");
  // The submitted arguments are returned unchanged beside the verdict, so the card shows exactly
  // what was checked.
  EXPECT_EQ(accepted.cards[0].evidence["action"], proposal_of("root", "Q", "implies_elim", steps));

  // The same line with its citations swapped: the checker's own reason.
  const json::Value swapped = json::Value::parse(R"([{"kind":"step","stepId":"l2"},{"kind":"step","stepId":"l1"}])");
  const GuideStep rejected = run(proposal_of("root", "Q", "implies_elim", swapped));
  // No error code follows the status. The proposal was well formed and reached the checker, so its
  // reason sits on the card. Proposals that cannot be read give a step diagnostic instead, as in
  // the table further down.
  EXPECT_EQ(testing::described(rejected), "unavailable");
  ASSERT_EQ(rejected.cards.size(), 1u);
  EXPECT_EQ(rejected.cards[0].status, "unavailable");
  const json::Value& reason = rejected.cards[0].evidence["check"]["diagnostic"];
  ASSERT_TRUE(reason.is_object());
  EXPECT_EQ(rejected.cards[0].text, reason["message"].get<std::string>());
  EXPECT_EQ(reason["code"], "rule_not_applicable");

  // A premise cited by its exact version.
  EXPECT_EQ(testing::described(run(proposal_of(
                "root", "P(c)", "premise", json::Value::parse(R"([{"kind":"premise","itemRef":{"versionId":"p2"}}])")))),
            "passed");
  // Inside b1 the parameter a is in scope; at the root it is no symbol.
  EXPECT_EQ(testing::described(run(proposal_of("b1", "P(a)", "reiterate",
                                               json::Value::parse(R"([{"kind":"step","stepId":"i"}])")))),
            "passed");
  // The conclusion already fails to parse, so this is a step diagnostic with the parser's code,
  // and the empty citations are not what is reported.
  EXPECT_EQ(run(proposal_of("root", "P(a)", "reiterate", json::Value::array())).diagnostic->code,
            syntax::parse("P(a)", signature(), {}, "x").error().code);
  // forall_intro gets the conclusion's own binder, whatever the tutor gave.
  const GuideStep generalised =
      run(proposal_of("root", "∀y P(y)", "forall_intro", json::Value::array(),
                      {{"subproofs", {{{"blockId", "b1"}, {"conclusionStepId", "i"}}}},
                       {"arguments", {{"binderId", "made-up"}, {"parameterId", "a1"}}}}));
  // Block b1 shows P(a) for an arbitrary a in its line i, which is what allows a universal
  // conclusion at the root. The bound variable may be called y although the premise uses x.
  EXPECT_EQ(testing::described(generalised), "passed");

  struct Refused {
    json::Value arguments;
    std::string answer;
  };
  json::Value wrong_profile = proposal_of("root", "Q", "implies_elim", steps);
  wrong_profile["rule"]["profile"] = "logic-intuitionistic-v1";
  // Carries two mistakes, the wrong profile and a premise cited by a bare ID instead of an
  // itemRef. The table expects the citation message, so citations are read before the profile is
  // compared.
  json::Value both = wrong_profile;
  both["citations"] = json::Value::parse(R"([{"kind":"premise","id":"p1"}])");
  // A block ID that is not text and a text ID that names no block get different messages, so both
  // forms are tried.
  json::Value bad_block = proposal_of("root", "Q", "implies_elim", steps);
  bad_block["blockId"] = 1;
  json::Value bad_conclusion = proposal_of("root", "Q", "implies_elim", steps);
  bad_conclusion["conclusion"] = nullptr;
  // Except for "both", each entry spoils one part of a proposal that would otherwise pass, so the
  // message can be tied to that part. A citation of unknown kind or subproofs that are not a list
  // count as unreadable data, not as a poor choice by the tutor.
  const std::vector<Refused> refused = {
      {bad_block, "invalid_guide_format: Choose an existing proof scope."},
      {proposal_of("b9", "Q", "implies_elim", steps), "invalid_guide_format: This scope is absent from the captured proof."},
      {bad_conclusion, "invalid_guide_format: Write a proposed conclusion."},
      {proposal_of("root", "Q", "implies_elim", "l1"), "invalid_guide_format: Supply reviewed citations."},
      {both, "invalid_guide_format: Cite an exact premise version."},
      {proposal_of("root", "Q", "implies_elim", json::Value::parse(R"([{"kind":"line","id":"l1"}])")),
       "invalid_data: The notebook command or stored record is invalid."},
      {wrong_profile, "invalid_guide_format: Use the captured classical logic profile."},
      {proposal_of("root", "Q", "implies_elim", steps, {{"subproofs", "b1"}}),
       "invalid_data: The notebook command or stored record is invalid."},
  };
  for (const Refused& c : refused) EXPECT_EQ(testing::described(run(c.arguments)), "unavailable " + c.answer) << c.arguments;

  // Two proposals on one case each see the captured proof alone.
  const GuideStep again = run(proposal_of("root", "Q", "reiterate",
                                          json::Value::parse(R"([{"kind":"step","stepId":"proposal:s1"}])")));
  // The cited line was accepted in the first run but is not in the captured proof. The citation is
  // well formed, so it is the checker that rejects it, and no error code follows the status.
  EXPECT_EQ(testing::described(again), "unavailable");
}

TEST(LogicGuide, AWholeGuideResolves) {
  // The plan defines only "weak" and "open". The name "current" can be used without a definition
  // because the resolver adds the captured case.
  const std::string text = plan_text(
      "logic-classical-v1",
      R"({"id":"weak","values":{"premises":["S → Q"]}},{"id":"open","values":{"premises":["S"],"goal":null}})",
      plan_step("meaning", "describe", R"("current")", "{}") + "," +
          plan_step("table", "truth_table", R"("weak","open")", "{}") + "," +
          plan_step("search", "find_countermodel", R"("weak")", "{}") + "," +
          plan_step("line", "propose_step", R"("current")",
                    R"({"blockId":"root","conclusion":"Q","rule":{"profile":"logic-classical-v1","id":"implies_elim","version":1},"citations":[{"kind":"step","stepId":"l1"},{"kind":"step","stepId":"l2"}]})"));
  auto guide = resolve_with_budgets(
      text, anchor(), [] { return false; }, ::lumaro::logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  // A step that only explains does not hold the guide back: it is ready with one explanation among
  // its steps.
  EXPECT_EQ(guide->status, "ready");
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);
  EXPECT_EQ(guide->steps[0].status, "explanation");
  EXPECT_EQ(guide->steps[1].cards.size(), 2u);
  EXPECT_EQ(guide->steps[2].cards[0].evidence["stopReason"], "countermodel");
  EXPECT_EQ(guide->steps[3].cards[0].evidence["check"]["outcome"], "established");
  // The checker, run directly on the captured proof with the same line, agrees.
  kernel::ProofInput direct = captured();
  // The ID has to be proposal:line because the plan's step is called "line", and the whole
  // serialised line is compared below, ID included. It goes after block b1 as the last entry of
  // the root, so its verdict is the last line of the result.
  direct.root.entries.push_back(
      line("proposal:line", formula("Q", {}, "guide:line"), "implies_elim",
           {kernel::Citation::Step{"l1"}, kernel::Citation::Step{"l2"}}));
  ::lumaro::logic::Budget budget = ::lumaro::logic::Budget::default_();
  const kernel::ProofResult checked = kernel::check_proof(direct, budget).value();
  EXPECT_EQ(guide->steps[3].cards[0].evidence["check"], json::to_value(checked.lines.back()));
}

// A proof created through the notebook's own command, captured as the guided
// case service captures it: its premises are named by their item versions.
TEST(LogicGuide, APlanAgainstANotebookProof) {
  GuideNotebook book("Logic");
  // Both predicates take no arguments, so unlike the proof used above this one is purely
  // propositional and can have a truth table even in its captured form.
  book.change("create_logic_proof",
              {{"baseDocumentId", nullptr},
               {"signature", json::Value::parse(R"([{"id":"p","name":"P","role":"predicate","arity":0},
                                                    {"id":"q","name":"Q","role":"predicate","arity":0}])")},
               {"title", "Modus ponens"},
               {"premises", {"P -> Q", "P"}},
               {"goal", "Q"}});
  const foundation::Snapshot stored = book.snapshot();
  // back() on an empty list is undefined, so the test must stop here if the command stored no
  // proof.
  ASSERT_FALSE(stored.logic.proofs.empty());
  const foundation::logic::Proof& proof = stored.logic.proofs.back();
  // Turns the stored proof into the kernel's input. The root block's ID comes from this
  // conversion, so the plan text below inserts input.root.id instead of a fixed name.
  const kernel::ProofInput input = foundation::logic::to_core(stored, proof).value();
  ASSERT_EQ(proof.premises.size(), 2u);
  // No context is given this time, and the guide must resolve without one.
  const GuideAnchor notebook_anchor{{"logic-classical-v1", 1},
                                    "math",
                                    std::nullopt,
                                    "source",
                                    {{"kernel", json::to_value(input)},
                                     {"proofRef", {{"proofId", proof.proof_id}, {"versionId", proof.id}}}}};
  // The second premise is P, the formula that the premise line below concludes. Citing the version
  // of P -> Q instead would not match that conclusion.
  const std::string second = proof.premises[1].version_id;
  const std::string premise_line = R"({"blockId":")" + input.root.id +
                                   R"(","conclusion":"P","rule":{"profile":"logic-classical-v1","id":"premise","version":1},"citations":[{"kind":"premise","itemRef":{"versionId":")" +
                                   second + R"("}}]})";
  // Complete in form but with no citations, so it can be read and is left for the checker to
  // reject.
  const std::string unsupported = R"({"blockId":")" + input.root.id +
                                  R"(","conclusion":"Q","rule":{"profile":"logic-classical-v1","id":"implies_elim","version":1},"citations":[]})";
  const std::string text = plan_text(
      "logic-classical-v1", R"({"id":"weak","values":{"premises":["P -> Q"]}})",
      plan_step("table", "truth_table", R"("current","weak")", "{}") + "," +
          plan_step("search", "find_countermodel", R"("current","weak")", "{}") + "," +
          plan_step("cite", "propose_step", R"("current")", premise_line) + "," +
          plan_step("leap", "propose_step", R"("current")", unsupported));
  auto guide = resolve_with_budgets(
      text, notebook_anchor, [] { return false; }, ::lumaro::logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  ASSERT_EQ(guide->steps.size(), 4u);
  // Two steps pass and two are unavailable, which makes the guide partial. The unavailable ones do
  // not stop the others from being resolved.
  EXPECT_EQ(guide->status, "partial");
  EXPECT_EQ(guide->steps[0].status, "passed");
  // The captured argument is valid; the weakened one has a countermodel.
  const GuideStep& search = guide->steps[1];
  ASSERT_EQ(search.cards.size(), 2u);
  // P -> Q with P entails Q, so the first search has no countermodel to find. Without P, making
  // both P and Q false keeps P -> Q true and Q false. The first card alone makes the step
  // unavailable, even though the second found what it looked for.
  EXPECT_NE(search.cards[0].evidence["stopReason"], "countermodel");
  EXPECT_EQ(search.cards[1].evidence["stopReason"], "countermodel");
  EXPECT_EQ(search.status, "unavailable");
  EXPECT_EQ(guide->steps[2].status, "passed");
  // The card refers back to the exact stored version of the proof that was captured.
  EXPECT_EQ(guide->steps[2].cards[0].evidence["proofRef"]["versionId"], proof.id);
  const GuideStep& leap = guide->steps[3];
  EXPECT_EQ(leap.status, "unavailable");
  // A rejected inference is a result and not a failure of the step, so there is no diagnostic and
  // the single card gives the checker's message.
  EXPECT_FALSE(leap.diagnostic);
  ASSERT_EQ(leap.cards.size(), 1u);
  EXPECT_EQ(leap.cards[0].text, leap.cards[0].evidence["check"]["diagnostic"]["message"].get<std::string>());
}

}  // namespace
}  // namespace lumaro::guides
