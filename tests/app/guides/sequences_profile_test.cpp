// The sequence guide profile on a sequence accepted into a real notebook: its
// definitions, the refusal of changed cases, the rules as steps and their
// grading, and a whole guide resolved against the sequence foundation run
// directly.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/sequences/investigation.hpp"
#include "app/guides/resolve.hpp"
#include "app/guides/sequences.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;

// b_0 = 1, b_{n+1} = q b_n with q = 2, accepted into a fresh notebook.
class SequenceGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recurrence gives b_n = 2^n, that is 1, 2, 4, 8 from index 0, and the numbers expected in
    // the tests follow from it. The parameter value is sent as text, "2", not as a JSON number.
    item = book.accept("accept_sequence", {{"first", 0},
                                           {"last", nullptr},
                                           {"name", "b"},
                                           {"index", "n"},
                                           {"mode", "recurrence"},
                                           {"text", "b_0 = 1; b_{n+1} = q b_n"},
                                           {"parameters", {{{"name", "q"}, {"value", "2"}}}}});
    // The anchor is captured from the accepted item, so this has to follow the accept call above.
    anchor = book.anchor("rational-sequences-v1", foundation::sequences::capture, item);
  }

  GuideNotebook book{"Sequences"};
  json::Value item;
  GuideAnchor anchor;
  // One budget serves the calls of a test and keeps their count, so a check that exhausts it
  // belongs at the end.
  WorkBudget budget = fresh_budget();
};

TEST_F(SequenceGuide, DefinitionsAndCasesOfferNoChanges) {
  EXPECT_EQ(SEQUENCES.identity(), (ProfileId{"rational-sequences-v1", 1}));
  EXPECT_TRUE(profile({"rational-sequences-v1", 1}).value() == &SEQUENCES);
  // The definitions are compared as written JSON, so wording, key order and version numbers are
  // all pinned. A change to an operation's arguments or to the case rule has to be repeated here.
  EXPECT_EQ(
      json::write(SEQUENCES.definitions()),
      R"({"caseFields":{},"caseRule":"Use the current frozen sequence and parameter values. Propose any definition or parameter changes in the explanation for user review.","checkerVersion":1,"operations":[{"arguments":{"index":"integer"},"id":"sequence_term","version":1},{"arguments":{"count":"0..256","fromIndex":"integer"},"id":"sequence_terms","version":1},{"arguments":{"count":"0..4096","from":"integer"},"id":"sequence_sum","version":1},{"arguments":{"candidate":"authored formula; n is term index, m is prefix count","claim":"term or prefixSum","range":"fromIndex/fromCount and count for finiteRange","scope":"declaredDomain or finiteRange"},"id":"check_sequence_formula","version":1}]})");
  // A sum with neither "from" nor "count" passes validation: the rule and version are settled
  // here, while arguments are judged when the step runs.
  EXPECT_TRUE(SEQUENCES.validate(plan_of({proposal("sequence_sum", {"current"}, {})})));
  // A known rule is refused at version 2, the same way as an unregistered one.
  EXPECT_EQ(SEQUENCES.validate(plan_of({proposal("sequence_term", {"current"}, {}, 2)})).error(),
            model::AppError("invalid_guide_format", "Choose a registered sequence operation."));
  // This rule is not among the four operations in the definitions above, so the plan is refused.
  EXPECT_FALSE(SEQUENCES.validate(plan_of({proposal("integer_euclid", {"current"}, {})})));
  EXPECT_EQ(SEQUENCES.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("review_required", "Review sequence changes before accepting them."));

  // Ids other than "current" are allowed as long as the values are an empty object. Such a case is
  // a second name for the captured sequence: same label, same snapshot.
  for (const char* id : {"current", "again"}) {
    auto made = SEQUENCES.case_(anchor, {id, json::Value::object()}, budget);
    ASSERT_TRUE(made) << described(made);
    EXPECT_EQ(made->label, "Captured sequence");
    EXPECT_EQ(made->snapshot, anchor.snapshot);
  }
  // Emptiness is judged on the values themselves: {"parameters":{}} has a member and is refused
  // although that member is empty. The empty array and null are refused too, because the values
  // must be an object.
  for (const char* values : {R"({"q":"3"})", R"({"parameters":{}})", "[]", "null"})
    EXPECT_EQ(described(SEQUENCES.case_(anchor, {"b", json::Value::parse(values)}, budget)),
              "invalid_guide_format: Sequence guide cases use the captured parameters. Review proposed changes in the "
              "notebook.")
        << values;
  // The proposal below is a valid one, so the refusal can come from the spent allowance alone.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(SEQUENCES.case_(anchor, {"current", json::Value::object()}, budget)),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(SequenceGuide, EachRuleRunsAsAStepGradedByItsResult) {
  const GuideCase cases[] = {*SEQUENCES.case_(anchor, {"current", json::Value::object()}, budget)};
  // One row of the table: the rule, its arguments as JSON text, the expected step status and the
  // card's latex. An empty latex means that the card must have none, not that it goes unchecked.
  struct Case {
    std::string rule;
    std::string arguments;
    std::string status;
    std::optional<std::string> latex;
  };
  // With b_n = 2^n, index 3 gives 8, and four terms from index 0 sum to 1 + 2 + 4 + 8 = 15. The
  // candidate 2^n holds, while 3^n already fails at n = 1, where it gives 3 instead of 2. A
  // request for zero terms counts as passed, not as missing work.
  const std::vector<Case> rules = {
      {"sequence_term", R"({"index":3})", "passed", "8"},                // its own exact status
      {"sequence_terms", R"({"fromIndex":0,"count":3})", "passed", {}},  // every row's term exact
      {"sequence_terms", R"({"fromIndex":0,"count":0})", "passed", {}},  // no rows at all
      {"sequence_sum", R"({"from":0,"count":4})", "passed", "15"},       // the exact value inside
      {"check_sequence_formula", R"({"claim":"term","candidate":"2^n","scope":"declaredDomain"})", "passed", {}},
      {"check_sequence_formula", R"({"claim":"term","candidate":"3^n","scope":"declaredDomain"})", "refuted", {}},
  };
  for (const Case& c : rules) {
    const GuideStep step =
        SEQUENCES.step(proposal(c.rule, {"current"}, json::Value::parse(c.arguments)), cases, budget, {});
    // A disproved formula gives the step the status "refuted" with no diagnostic. The scalar
    // profile differs here: its refuted check leaves the step "unavailable".
    EXPECT_EQ(described(step), c.status) << c.rule << " " << c.arguments;
    EXPECT_EQ(step.lens, "sequence");
    ASSERT_EQ(step.cards.size(), 1u);
    EXPECT_EQ(step.cards[0].label, "Captured sequence");
    EXPECT_EQ(step.cards[0].latex, c.latex) << c.rule;
    EXPECT_TRUE(step.cards[0].prerequisites.empty());
  }
  // The proposal also lacks an index, but the error reported is the one about replacing the
  // target.
  EXPECT_EQ(described(SEQUENCES.step(proposal("sequence_term", {"current"}, {{"profile", "x"}}), cases, budget, {})),
            "unavailable invalid_guide_format: Arguments cannot replace the captured target.");
  // The known case comes first, so its card is made before "b" turns out to be unknown, and the
  // card stays beside the diagnostic.
  const GuideStep unknown =
      SEQUENCES.step(proposal("sequence_term", {"current", "b"}, {{"index", 1}}), cases, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Choose a captured case.");
  EXPECT_EQ(unknown.cards.size(), 1u);
  // A copied case gets another family id, so the snapshot no longer describes a sequence of this
  // profile. The step must end with a diagnostic and no card, and cases[0] stays untouched.
  GuideCase other = cases[0];
  other.snapshot["item"]["meaning"]["family"]["id"] = "integer-investigation-v1";
  // The braces form a span of one case over `other`. A span does not own its elements, so `other`
  // has to live through the call.
  const GuideStep absent =
      SEQUENCES.step(proposal("sequence_term", {"current"}, {{"index", 1}}), {&other, 1}, budget, {});
  EXPECT_TRUE(absent.cards.empty());
  EXPECT_TRUE(absent.diagnostic);
}

json::Value sequence_direct(const foundation::Snapshot& snapshot, const json::Value& item, std::string rule,
                            json::Value arguments) {
  // The arguments come by value: adding the item and the rule changes this copy, not the guide
  // step they were read from.
  arguments["item"] = item;
  arguments["operation"] = std::move(rule);
  // A budget of its own for each direct run keeps earlier runs from using up the work of later
  // ones.
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> answer = foundation::sequences::operation(snapshot, arguments, budget);
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  // The "result" member alone is returned, and the guide's cards are compared on that member. A
  // failed run gives null after its failure has been recorded.
  return answer ? (*answer)["result"] : json::Value();
}

TEST_F(SequenceGuide, AWholeGuideResolvesAgainstTheFoundation) {
  const std::string text =
      plan_text("rational-sequences-v1", R"({"id":"again","values":{}},{"id":"more","values":{}})",
                plan_step("term", "sequence_term", R"("current","again")", R"({"index":5})") + "," +
                    plan_step("terms", "sequence_terms", R"("more")", R"({"fromIndex":2,"count":4})") + "," +
                    plan_step("sum", "sequence_sum", R"("current")", R"({"from":1,"count":3})") + "," +
                    plan_step("formula", "check_sequence_formula", R"("current","more")",
                              R"({"claim":"term","candidate":"2^n","scope":"declaredDomain"})"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  // All four steps pass, so the guide is "ready"; the candidate 2^n matches the recurrence with q
  // = 2.
  EXPECT_EQ(guide->status, "ready");
  // The plan proposes "again" and "more"; "current" makes the third.
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);
  const foundation::Snapshot stored = book.snapshot();
  // The names are paired with the steps by index, so this list must keep the order of the steps in
  // the plan text above.
  const char* rules[] = {"sequence_term", "sequence_terms", "sequence_sum", "check_sequence_formula"};
  for (std::size_t i = 0; i < 4; ++i)
    for (const MathCard& card : guide->steps[i].cards)
      EXPECT_EQ(card.evidence["result"], sequence_direct(stored, item, rules[i], guide->steps[i].operation.arguments))
          << rules[i];
  // The second card belongs to "again" and must give b_5 = 2^5 = 32, like the captured case it
  // repeats.
  EXPECT_EQ(guide->steps[0].cards[1].latex, "32");
  EXPECT_EQ(guide->steps[2].cards[0].latex, "14");  // 2 + 4 + 8
  // Four terms from index 2 are the rows for n = 2 to 5, with the terms 4, 8, 16 and 32.
  EXPECT_EQ(guide->steps[1].cards[0].evidence["result"]["rows"].size(), 4u);
}

}  // namespace
}  // namespace lumaro::guides
