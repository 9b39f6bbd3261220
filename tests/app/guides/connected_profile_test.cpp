// The connected algebra guide profile on the connected tests' group: a := 3
// feeds a*x + 1 = 0, x - 2 = 0 stands beside it, and a system poses both.
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/connected/capture.hpp"
#include "app/foundation/connected/definitions.hpp"
#include "app/foundation/connected/operations/operation.hpp"
#include "app/guides/connected.hpp"
#include "app/guides/resolve.hpp"
#include "tests/app/connected/fixture.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

namespace fc = foundation::connected;
using namespace testing;

// The group is filled in order: lines and binding first, then the document that lists them, then
// the system that refers to them. Both kinds of anchor in the tests are captured from this one
// snapshot.
struct SharedGroup : fc::testing::Group {
  foundation::ItemRef a, lin, other;
  SharedGroup() {
    using namespace fc::testing;
    a = line("a", define("a", num(3)));
    // With a = 3 this line gives x = -1/3, while the other line gives x = 2. The posed system
    // therefore has no common solution, and solving it is still expected to count as passed.
    lin = line("lin", M::Relation{"eq", Expr::Add{{Expr::Multiply{{sym("a"), sym("x")}}, num(1)}}, num(0)});
    other = line("other", M::Relation{"eq", add({sym("x"), num(-2)}), num(0)});
    bind("a", "a");
    snapshot.source_revision_id = "src-1";
    foundation::Document document;
    document.id = "doc-1";
    document.notebook_id = "n";
    // The members are read after the three lines and the binding are in place, so the document
    // lists the scope as it stands at that point.
    document.items = scope().members;
    document.algebra_scopes = {scope().reference()};
    fc::System system;
    system.id = "sv";
    system.system_id = "s";
    system.notebook_id = "n";
    system.scope = scope().reference();
    system.equations = {lin, other};
    // The unknown is named by its scoped id, with the scope id g in front of the symbol.
    system.unknowns = {"g:x"};
    snapshot.connected.systems.push_back(system);
    // The ids s and sv must agree with the system above and with the request in system_anchor,
    // since the capture finds the system by them.
    document.algebra_systems = {foundation::SystemRef{"s", "sv"}};
    snapshot.document = std::move(document);
  }
};

class ConnectedGuide : public ::testing::Test {
 protected:
  // A failed capture throws because a helper that returns a value cannot use the ASSERT macros;
  // the framework reports the exception as a failure of the running test. The source revision
  // repeats the one set in SharedGroup.
  GuideAnchor captured(const json::Value& request) {
    app::Result<json::Value> view = fc::capture(group.snapshot, request);
    if (!view) throw std::runtime_error("capture: " + view.error().message);
    return GuideAnchor{{"connected-algebra-v1", 1}, "math-revision", std::nullopt, "src-1", std::move(*view)};
  }
  // This request names a scope and one item, whereas system_anchor names a system alone. That
  // difference later decides which operation a bare compare runs.
  GuideAnchor line_anchor() {
    return captured({{"scope", {{"scopeId", "g"}, {"versionId", "gv"}}}, {"item", json::to_value(group.lin)}});
  }
  GuideAnchor system_anchor() { return captured({{"system", {{"systemId", "s"}, {"versionId", "sv"}}}}); }

  SharedGroup group;
  // The framework builds a new fixture for each test, so spending or canceling this budget affects
  // only the rest of the same test.
  WorkBudget budget = fresh_budget();
};

TEST_F(ConnectedGuide, DefinitionsAreTheConnectedCatalogue) {
  EXPECT_EQ(CONNECTED.identity(), (ProfileId{"connected-algebra-v1", 1}));
  // The addresses are compared: the lookup must hand back the one registered object, not an equal
  // copy.
  EXPECT_TRUE(profile({"connected-algebra-v1", 1}).value() == &CONNECTED);
  EXPECT_EQ(CONNECTED.definitions(), json::Value::parse(fc::definitions_text()));
  // The exact size pins the catalogue text, so an edit that changes its length fails here until
  // the number is updated too.
  EXPECT_EQ(fc::definitions_text().size(), 1908u);
  // Written out, a number gives 1 and a string would give it in quotes, so this also fixes the
  // type of the version.
  EXPECT_EQ(json::write(CONNECTED.definitions()["checkerVersion"]), "1");
  const json::Value definitions = CONNECTED.definitions();
  for (const json::Value& entry : definitions["operations"])
    EXPECT_TRUE(CONNECTED.validate(plan_of({proposal(entry["id"], {"current"}, {})}))) << entry["id"];
  // The count keeps the loop above from passing on an empty or shortened list.
  EXPECT_EQ(definitions["operations"].size(), 16u);
  // Each wrong step follows a valid one, so a check of the first step alone would not be enough.
  // The first has a known id with version 2, the second an id outside the catalogue.
  for (const StepProposal& wrong : {proposal("solve", {"current"}, {}, 2), proposal("integrate", {"current"}, {})})
    EXPECT_EQ(CONNECTED.validate(plan_of({proposal("resolve", {"current"}, {}), wrong})).error(),
              model::AppError("invalid_guide_format", "Choose a registered connected algebra operation."));
  EXPECT_EQ(CONNECTED.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("scope_context_required", "Apply this case through its captured algebra group."));
}

TEST_F(ConnectedGuide, CasesAreTheFoundationsContextPreviews) {
  const GuideAnchor anchor = line_anchor();
  auto current = CONNECTED.case_(anchor, {"current", json::Value::object()}, budget);
  ASSERT_TRUE(current) << described(current);
  EXPECT_EQ(current->label, "Original context");
  // With no values to change, the case carries the captured snapshot as it is, without a new
  // version.
  EXPECT_EQ(current->snapshot, anchor.snapshot);
  auto complex = CONNECTED.case_(anchor, {"complex", {{"domain", "complex"}}}, budget);
  ASSERT_TRUE(complex) << described(complex);
  EXPECT_EQ(complex->label, "complex");
  // The foundation's preview: the case's change, and the group as a new version.
  EXPECT_EQ(complex->snapshot["values"], (json::Value{{"domain", "complex"}}));
  EXPECT_NE(complex->snapshot["scope"]["id"], anchor.snapshot["scope"]["id"]);
  EXPECT_EQ(complex->snapshot["context"]["domain"], "complex");
  // A title is not among the things a case may change, so the case is refused as a whole instead
  // of the field being ignored.
  EXPECT_EQ(described(CONNECTED.case_(anchor, {"b", {{"title", "other"}}}, budget)),
            "invalid_request: A connected case changes explicit domain, shared values or assumptions.");

  // A canceled engine budget ends the case with the engine's own failure.
  budget.algebra.cancel->store(true);
  auto canceled = CONNECTED.case_(anchor, {"current", json::Value::object()}, budget);
  ASSERT_FALSE(canceled);
  EXPECT_EQ(canceled.error().code, "canceled");
  // The fixture's budget stays canceled from here on, so the limit is tried on a new one. Starting
  // at the limit makes the very next computation the one that is refused.
  WorkBudget spent = fresh_budget();
  spent.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(CONNECTED.case_(anchor, {"current", json::Value::object()}, spent)),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(ConnectedGuide, StepsRunTheCatalogueAndCompareFollowsTheCase) {
  const GuideCase lines[] = {*CONNECTED.case_(line_anchor(), {"current", json::Value::object()}, budget)};
  const GuideCase posed[] = {*CONNECTED.case_(system_anchor(), {"current", json::Value::object()}, budget)};
  // The field ran is the operation recorded in the evidence. It differs from the rule only where
  // compare is given no conclusion.
  struct Case {
    std::span<const GuideCase> cases;
    std::string rule;
    std::string arguments;
    std::string ran;
    std::string lens;
    std::string status;
  };
  // A compare whose conclusion is absent or null turns into resolve for a line and solve_system
  // for a system; with a conclusion it stays compare. The lens follows the rule and not the
  // operation that ran: solve_system shows solutions when asked for by name, but forms when
  // reached through compare.
  const std::vector<Case> rules = {
      {lines, "resolve", "{}", "resolve", "forms", "passed"},
      {lines, "compare", "{}", "resolve", "forms", "passed"},                           // no conclusion, a group case
      {posed, "compare", R"({"conclusion":null})", "solve_system", "forms", "passed"},  // a system case
      {lines, "compare", R"({"conclusion":"x"})", "compare", "forms", "unavailable"},
      {posed, "solve_system", "{}", "solve_system", "solutions", "passed"},
      {lines, "explain", "{}", "explain", "forms", "passed"},
      {lines, "solve_inequality", R"({"targetSymbolId":"nobody"})", "solve_inequality", "solutions", "unavailable"},
      {lines, "factor", R"({"targetSymbolId":"nobody"})", "factor", "forms", "unavailable"},
  };
  for (const Case& c : rules) {
    const GuideStep step =
        CONNECTED.step(proposal(c.rule, {"current"}, json::Value::parse(c.arguments)), c.cases, budget, {});
    EXPECT_EQ(step.lens, c.lens) << c.rule;
    EXPECT_EQ(described(step), c.status) << c.rule << " " << c.arguments;
    // An operation that ends as unavailable still leaves its card and evidence, unlike a step that
    // is stopped before its first case.
    ASSERT_EQ(step.cards.size(), 1u) << c.rule;
    EXPECT_EQ(step.cards[0].label, "Original context");
    EXPECT_EQ(step.cards[0].evidence["operation"]["id"], c.ran) << c.rule;
    EXPECT_EQ(step.cards[0].evidence["arguments"], json::Value::parse(c.arguments));
  }
  // The known case comes first and has already produced its card when the unknown one is met. The
  // card is kept, and the step as a whole becomes unavailable.
  const GuideStep unknown = CONNECTED.step(proposal("resolve", {"current", "x"}, {}), lines, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Unknown connected case.");
  EXPECT_EQ(unknown.cards.size(), 1u);
  // The stop check answers true the first time it is asked, so no case runs and there is no card.
  const GuideStep stopped = CONNECTED.step(proposal("resolve", {"current"}, {}), lines, budget, [] { return true; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide checking stopped.");
  EXPECT_TRUE(stopped.cards.empty());
}

// This builds the expected evidence without the profile's step: it restores the case's snapshot,
// keeps the case's own request, and sets only the operation and its arguments. A failed operation
// is reported and returned as null JSON, so the caller's comparison fails as well.
json::Value connected_direct(const GuideCase& of, const std::string& operation, json::Value arguments) {
  const foundation::Snapshot snapshot = fc::restore(of.snapshot).value();
  json::Value request = of.snapshot["request"];
  request["operation"] = {{"id", operation}, {"version", 1}};
  request["arguments"] = std::move(arguments);
  algebra::Budget work = algebra::Budget::default_();
  app::Result<json::Value> answer = fc::operations::operation(snapshot, request, work);
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  return answer ? *answer : json::Value();
}

TEST_F(ConnectedGuide, AWholeGuideResolvesAgainstTheFoundation) {
  const GuideAnchor anchor = system_anchor();
  const std::string text =
      plan_text("connected-algebra-v1", R"({"id":"complex","values":{"domain":"complex"}},{"id":"same","values":{}})",
                plan_step("solve", "solve_system", R"("current","complex")", "{}") + "," +
                    plan_step("compare", "compare", R"("same")", "{}") + "," +
                    plan_step("resolve", "resolve", R"("complex")", "{}") + "," +
                    plan_step("explain", "explain", R"("current","same")", "{}"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  // The text proposes two cases, complex and same; the third is current, which steps may name
  // without proposing it.
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);
  // The lookup returns a reference into the guide, so a missing id throws, as there would be
  // nothing to refer to.
  const auto case_of = [&](const std::string& id) -> const GuideCase& {
    for (const GuideCase& c : guide->cases)
      if (c.id == id) return c;
    throw std::logic_error("no case " + id);
  };
  // These are the operations expected to run, step by step. The second step asks for compare, but
  // its case holds a system and no conclusion, so solve_system is expected.
  const char* ran[] = {"solve_system", "solve_system", "resolve", "explain"};
  for (std::size_t i = 0; i < 4; ++i) {
    const GuideStep& step = guide->steps[i];
    // Cards follow the order of the step's case ids, which is what lets the inner loop pair them
    // by index.
    ASSERT_EQ(step.cards.size(), step.operation.case_ids.size());
    for (std::size_t k = 0; k < step.cards.size(); ++k)
      EXPECT_EQ(step.cards[k].evidence,
                connected_direct(case_of(step.operation.case_ids[k]), ran[i], step.operation.arguments))
          << step.id << " " << step.operation.case_ids[k];
  }
  // Card 1 belongs to the complex case. Its evidence must show the changed domain, so the equal
  // comparison above cannot hide a change that was lost on both sides.
  EXPECT_EQ(guide->steps[0].cards[1].evidence["inputs"]["domain"], "complex");
}

}  // namespace
}  // namespace lumaro::guides
