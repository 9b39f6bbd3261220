// The scalar algebra guide profile on a line accepted into a real notebook.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/context.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/guides/resolve.hpp"
#include "app/guides/scalar.hpp"
#include "core/notation/notation.hpp"
#include "core/workbench/math_result.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;

// The anchor of a scalar guide: the item and its context as the store has them.
GuideAnchor scalar_anchor(GuideNotebook& book, const json::Value& item) {
  const foundation::Snapshot snapshot = book.snapshot();
  // Items are matched by comparing the stored id with the accepted item's "versionId". The context
  // id is optional, so it is tested before it is dereferenced; an item without one, or whose
  // context is not in the snapshot, ends at the throw below.
  for (const foundation::Item& found : snapshot.items) {
    if (found.id != item["versionId"]) continue;
    for (const foundation::Context& context : snapshot.contexts)
      if (found.context_version_id && context.id == *found.context_version_id)
        return GuideAnchor{{"scalar-algebra-v1", 1},
                           "math-revision",
                           std::nullopt,
                           "source-revision",
                           json::Value{{"context", context.to_value()}, {"item", found.to_value()}}};
  }
  // GoogleTest reports an exception that leaves SetUp as a failure and skips the test body, so no
  // test goes on with an empty anchor.
  throw std::runtime_error("the item has no context");
}

// The line x^2 + 4 = 0 separates the two domains: it has no real root but the complex roots 2i and
// -2i, so a case that lost its domain would show up in the solve results. GoogleTest builds a new
// fixture object for each test, so neither notebook nor budget carries over.
class ScalarGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    // Accept first, then anchor: scalar_anchor looks the item up in a snapshot of the notebook, so
    // the item must already be stored.
    item = book.accept_line("x^2 + 4 = 0");
    anchor = scalar_anchor(book, item);
  }
  GuideNotebook book{"Scalar"};
  json::Value item;
  GuideAnchor anchor;
  // Profiles take this by reference and count their work on it, so the count grows across the
  // calls of one test. Tests also set `computations` directly to bring the limit near.
  WorkBudget budget = fresh_budget();
};

// Rational values travel as JSON with numerator and denominator as strings, here 2/1. It is no
// root of the fixture's line, since 2^2 + 4 = 8.
const json::Value kTwo = {{"denominator", "1"}, {"numerator", "2"}};

TEST_F(ScalarGuide, DefinitionsAreTheCatalogueAndItsOperationsTheRules) {
  EXPECT_EQ(SCALAR.identity(), (ProfileId{"scalar-algebra-v1", 1}));
  // Addresses are compared: the lookup by id and version has to return the SCALAR object itself,
  // not an equal profile.
  EXPECT_TRUE(profile({"scalar-algebra-v1", 1}).value() == &SCALAR);
  EXPECT_EQ(SCALAR.definitions(), foundation::operations::definitions());
  // Rules are proposed here with empty arguments, even check_value, which is given a value when it
  // runs further down. Validation settles the rule and its version; it does not demand the
  // arguments.
  for (const char* rule :
       {"evaluate", "expand", "factor", "complete_square", "solve", "simplify_sides", "add_both_sides",
        "multiply_both_sides", "check_identity", "check_value", "compare", "explain"})
    EXPECT_TRUE(SCALAR.validate(plan_of({proposal(rule, {"current"}, {})}))) << rule;
  // One proposal has a known rule at version 2, the other an unregistered rule at its default
  // version. Both stand second, behind a valid step, so validation has to look past the first step
  // to refuse them.
  for (const StepProposal& wrong : {proposal("solve", {"current"}, {}, 2), proposal("integrate", {"current"}, {})})
    EXPECT_EQ(SCALAR.validate(plan_of({proposal("solve", {"current"}, {}), wrong})).error(),
              model::AppError("invalid_guide_format", "Choose a registered scalar operation and version."));
  EXPECT_EQ(SCALAR.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("item_context_required", "Apply scalar cases through their original item and context."));
}

TEST_F(ScalarGuide, CasesRebuildTheContextUnderItsOwnId) {
  // Empty values mean no change: the context is still rebuilt, but must come out equal to the
  // anchor's.
  auto current = SCALAR.case_(anchor, {"current", json::Value::object()}, budget);
  ASSERT_TRUE(current) << described(current);
  EXPECT_EQ(current->label, "Original context");
  EXPECT_FALSE(current->diagnostic);
  std::vector<std::string> keys;
  for (const auto& [key, value] : current->snapshot.items()) keys.push_back(key);
  // The snapshot's keys are pinned exactly and in iteration order, so an additional member fails
  // here even if the three expected ones are right.
  EXPECT_EQ(keys, (std::vector<std::string>{"capability", "context", "item"}));
  EXPECT_EQ(current->snapshot["item"], anchor.snapshot["item"]);
  EXPECT_EQ(current->snapshot["context"], anchor.snapshot["context"]);
  EXPECT_EQ(current->snapshot["capability"]["status"], "ready");

  // With the domain changed, the label becomes the case id and the context takes the new domain.
  // Its id must stay the anchor's, because the case is the same stored context under another
  // assumption, not a new record.
  auto complex = SCALAR.case_(anchor, {"complex", {{"domain", "complex"}}}, budget);
  ASSERT_TRUE(complex) << described(complex);
  EXPECT_EQ(complex->label, "complex");
  EXPECT_EQ(complex->snapshot["context"]["domain"], "complex");
  EXPECT_EQ(complex->snapshot["context"]["id"], anchor.snapshot["context"]["id"]);

  // A single unlisted key refuses the whole case, although the domain beside it is acceptable.
  EXPECT_EQ(described(SCALAR.case_(anchor, {"b", {{"domain", "complex"}, {"note", 1}}}, budget)),
            "invalid_guide_format: Scalar cases change explicit domain, given values or evaluation argument.");
  // The context builder's own refusal: a given value for a symbol the line does not have.
  const auto given = SCALAR.case_(
      anchor, {"b", {{"givenValues", {{{"symbolId", "nobody"}, {"value", kTwo}, {"sources", json::Value::array()}}}}}},
      budget);
  ASSERT_FALSE(given);
  // The code is compared by exclusion: "givenValues" is a permitted key, so the refusal must not
  // be the one for unlisted keys.
  EXPECT_NE(given.error().code, "invalid_guide_format");
  // A copy is damaged, since the fixture's anchor is needed intact for the allowance check that
  // follows.
  GuideAnchor broken = anchor;
  broken.snapshot.erase("context");
  EXPECT_EQ(described(SCALAR.case_(broken, {"current", json::Value::object()}, budget)),
            "invalid_data: The notebook command or stored record is invalid.");
  // With the counter already at the limit the next computation is refused, even for a case that
  // succeeded at the top of this test. The check stands last because the budget stays spent.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(SCALAR.case_(anchor, {"current", json::Value::object()}, budget)),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(ScalarGuide, StepsRunTheCatalogueInEveryCase) {
  // Index 0 holds the captured real context and index 1 the complex one. The expectations below
  // rely on that order.
  const GuideCase cases[] = {*SCALAR.case_(anchor, {"current", json::Value::object()}, budget),
                             *SCALAR.case_(anchor, {"complex", {{"domain", "complex"}}}, budget)};
  // Cards follow the order of the case ids in the proposal, so cards[0] answers for "current" and
  // cards[1] for "complex".
  const GuideStep solved = SCALAR.step(proposal("solve", {"current", "complex"}, {}), cases, budget, {});
  EXPECT_EQ(described(solved), "passed");
  EXPECT_EQ(solved.lens, "roots");
  ASSERT_EQ(solved.cards.size(), 2u);
  EXPECT_EQ(solved.cards[0].label, "Original context");
  EXPECT_EQ(solved.cards[0].text, "Complete solution set");
  // The expected notation is read from the capability the case already holds. The null default
  // makes a missing "notation" and a non-string one both mean a card without latex.
  EXPECT_EQ(solved.cards[0].latex,
            cases[0].snapshot["capability"]["result"].value("notation", json::Value()).is_string()
                ? std::optional<std::string>(cases[0].snapshot["capability"]["result"]["notation"])
                : std::nullopt);
  EXPECT_EQ(solved.cards[0].evidence["result"]["set"], "empty");  // no real root of x^2 + 4
  EXPECT_NE(solved.cards[1].evidence["result"]["set"], "empty");

  // x = 2 is refuted: a failed card, and the step is unavailable.
  const GuideStep checked = SCALAR.step(proposal("check_value", {"complex"}, {{"value", kTwo}}), cases, budget, {});
  // The bare status shows that the step ran and carries no diagnostic, unlike the unknown case
  // below, where code and message follow the status.
  EXPECT_EQ(described(checked), "unavailable");
  ASSERT_EQ(checked.cards.size(), 1u);
  EXPECT_EQ(checked.cards[0].status, "failed");
  EXPECT_EQ(checked.lens, "forms");

  // A comparison runs "expand" in each case and stamps the evidence with the case id, which tells
  // otherwise similar cards apart.
  const GuideStep compared = SCALAR.step(proposal("compare", {"current", "complex"}, {}), cases, budget, {});
  EXPECT_EQ(compared.lens, "graph");
  ASSERT_EQ(compared.cards.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(compared.cards[i].text, "This comparison case uses its explicit domain and supplied values.");
    EXPECT_EQ(compared.cards[i].evidence["comparisonCaseId"], cases[i].id);
    EXPECT_EQ(compared.cards[i].evidence["operation"]["id"], "expand");
  }

  // The unknown id comes first, yet one card is made: the step records the diagnostic and still
  // runs "current" after it.
  const GuideStep unknown = SCALAR.step(proposal("solve", {"x", "current"}, {}), cases, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Unknown case.");
  EXPECT_EQ(unknown.cards.size(), 1u);

  // The probe answers true on its second call. The first case gets its card after one call, and
  // the second is stopped before it makes any.
  int asked = 0;
  const GuideStep stopped =
      SCALAR.step(proposal("solve", {"current", "complex"}, {}), cases, budget, [&] { return ++asked == 2; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide checking stopped.");
  EXPECT_EQ(stopped.cards.size(), 1u);

  // Over the allowance each later case fails alike; the cards made stay.
  budget.computations = WorkBudget::kComputationLimit - 1;
  // One computation is left: "current" takes it and "complex" is refused. The diagnostic is still
  // the allowance one at the end, although "x" names no case.
  const GuideStep spent = SCALAR.step(proposal("solve", {"current", "complex", "x"}, {}), cases, budget, {});
  EXPECT_EQ(described(spent),
            "unavailable guide_computation_limit: This guide exceeds the bounded computation allowance.");
  EXPECT_EQ(spent.cards.size(), 1u);
}

// The catalogue's own answer for the store's item, in the store's context
// with `domain` and `evaluation` laid over it.
json::Value scalar_direct(foundation::Snapshot snapshot, const json::Value& item, const std::string& rule,
                          json::Value arguments, std::string domain = "real") {
  // The snapshot is taken by value and the domain is set on every call, so the result does not
  // depend on which domain an earlier call used. The first context is the item's, since the
  // fixture accepts a single line.
  foundation::Context& context = snapshot.contexts.edit().front();
  context.domain = domain == "complex" ? Domain::Complex : Domain::Real;
  const json::Value request = {
      {"item", item}, {"operation", {{"id", rule}, {"version", 1}}}, {"arguments", std::move(arguments)}};
  // The same notation row serves both the question and the writing of the answer. Evidence is
  // compared whole, so a different row here could make equal mathematics compare unequal.
  const notation::Notation& row = notation::Notation::of("pt");
  app::Result<json::Value> answer = foundation::operations::asked(snapshot, request, row);
  // ASSERT macros return without a value and cannot be used in a function that returns one. The
  // failure is recorded instead, and a null value goes back to the comparison.
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  if (!answer) return json::Value();
  foundation::operations::written_in(*answer, row);
  return *answer;
}

TEST_F(ScalarGuide, AWholeGuideResolvesAgainstTheCatalogue) {
  const std::string text = plan_text(
      "scalar-algebra-v1", R"({"id":"complex","values":{"domain":"complex"}},{"id":"real","values":{"domain":"real"}})",
      plan_step("roots", "solve", R"("current","complex")", "{}") + "," +
          plan_step("two", "check_value", R"("complex")", R"({"value":{"numerator":"2","denominator":"1"}})") + "," +
          plan_step("square", "complete_square", R"("real")", "{}") + "," +
          plan_step("sides", "simplify_sides", R"("current","real")", "{}"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  // One unavailable step makes the guide partial; it does not fail the guide, and the other steps
  // keep their cards.
  EXPECT_EQ(guide->status, "partial");  // x = 2 is not a root
  // The plan proposes two cases, "complex" and "real". The third is "current", which steps may
  // name without the plan proposing it.
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);

  const foundation::Snapshot stored = book.snapshot();
  const auto& roots = guide->steps[0].cards;
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].evidence, scalar_direct(stored, item, "solve", json::Value::object()));
  EXPECT_EQ(roots[1].evidence, scalar_direct(stored, item, "solve", json::Value::object(), "complex"));
  EXPECT_EQ(guide->steps[1].cards[0].evidence,
            scalar_direct(stored, item, "check_value", {{"value", kTwo}}, "complex"));
  EXPECT_EQ(guide->steps[1].cards[0].evidence["outcome"], "refuted");
  EXPECT_EQ(guide->steps[2].cards[0].evidence, scalar_direct(stored, item, "complete_square", json::Value::object()));
  // This step names "current" and "real", and both cards must equal the same direct answer:
  // stating the real domain explicitly changes nothing, and no case id enters the evidence as it
  // does for a comparison.
  for (const MathCard& card : guide->steps[3].cards)
    EXPECT_EQ(card.evidence, scalar_direct(stored, item, "simplify_sides", json::Value::object()));
}

}  // namespace
}  // namespace lumaro::guides
