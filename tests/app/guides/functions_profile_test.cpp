// The functions-and-plane guide profile, under both of its references, on the
// geometry tests' notebook (a function and a construction with a parameter): definitions, cases previewed by the
// foundation, the rules as steps with their lenses and grading, and a whole guide resolved against the foundation run
// directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/geometry/guides.hpp"
#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/guides/functions.hpp"
#include "app/guides/resolve.hpp"
#include "tests/app/geometry/fixture.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

namespace fg = foundation::geometry;
using namespace testing;

// The geometry tests' notebook: a shared line a = 1, a construction k with a
// parameter t and points P = (t, 0), Q = (1, 1), and a function w(x) = x * x.
class FunctionsGuide : public ::testing::Test {
 protected:
  // Runs anew for each test. The parameter t starts at 1, so P is (1, 0) until a case or a direct
  // run gives t another value.
  void SetUp() override {
    namespace ct = foundation::connected::testing;
    book.line("l1", ct::define("a", ct::num(1)));
    book.construction("k");
    book.parameter("k", "t", fg::testing::n(1));
    book.object("k", "P", fg::testing::point(fg::testing::s("k:parameter:t"), fg::testing::n(0)));
    book.object("k", "Q", fg::testing::point(fg::testing::n(1), fg::testing::n(1)));
    book.function("w", "w", fg::testing::FExpr::pow(fg::testing::s("w:argument:x"), 2));
    // Matches the source revision that captured() writes into its anchors, so keep the two texts
    // the same.
    book.snapshot.source_revision_id = "src";
  }

  // Runs the foundation's capture on the notebook as it stands now and wraps the view in an
  // anchor. The algebra budget is local, so a capture spends nothing from the fixture's own
  // budget. A refused capture throws, which fails the test at its setup instead of letting it go
  // on with an empty view.
  GuideAnchor captured(std::string profile, const json::Value& request) {
    algebra::Budget work = algebra::Budget::default_();
    app::Result<json::Value> view = fg::operations::capture(book.snapshot, request, work);
    if (!view) throw std::runtime_error("capture: " + view.error().message);
    return GuideAnchor{{std::move(profile), 1}, "math-revision", std::nullopt, "src", std::move(*view)};
  }
  GuideAnchor function_anchor() {
    return captured("real-functions-v1", {{"item", {{"itemId", "w"}, {"versionId", "wv"}}}});
  }
  // A construction is named by constructionRef while item is sent as an explicit null. The
  // whole-guide test builds its direct requests with this same pair of keys.
  GuideAnchor construction_anchor() {
    return captured("euclidean-plane-v1",
                    {{"item", nullptr}, {"constructionRef", {{"constructionId", "k"}, {"versionId", "kv"}}}});
  }

  fg::testing::Notebook book;
  // Shared by the case and step calls within one test, so their work adds up. GoogleTest builds a
  // new fixture object per test, so a budget used up in one does not reach the next.
  WorkBudget budget = fresh_budget();
};

// Pins what the two profile objects have in common and where they differ: the identities are
// distinct, while the definitions, the validation and the refusal to apply are the same.
TEST_F(FunctionsGuide, BothReferencesShareOneDocumentAndOneRegister) {
  EXPECT_EQ(FUNCTIONS.identity(), (ProfileId{"real-functions-v1", 1}));
  EXPECT_EQ(GEOMETRY.identity(), (ProfileId{"euclidean-plane-v1", 1}));
  // Compares addresses, so the lookup has to return the registered object itself and not an equal
  // copy.
  EXPECT_TRUE(profile({"real-functions-v1", 1}).value() == &FUNCTIONS);
  EXPECT_TRUE(profile({"euclidean-plane-v1", 1}).value() == &GEOMETRY);
  EXPECT_EQ(FUNCTIONS.definitions(), GEOMETRY.definitions());
  // Compares the written text exactly. Any change to a rule, an argument hint, the wording or the
  // key order has to be made here too.
  EXPECT_EQ(
      json::write(FUNCTIONS.definitions()),
      R"({"caseFields":{"construction":"A full review_geometry_construction proposal with explicit object references and scalar bindings.","domain":"Proposed real domain for a new restriction of the captured function.","inputs":"Explicit construction parameter or shared-symbol values by captured ID or name. Null unsets a value."},"caseRule":"Exactly one case field per proposed case; current has none. Cases are proposed changes reviewed before acceptance. Use only known IDs and the constructors and function specifications present in the notebook contract.","checkerVersion":1,"operations":[{"arguments":{"input":"exact real text; omit for a construction"},"id":"evaluate","version":1},{"arguments":{"rows":"up to 32 exact real input strings"},"id":"table","version":1},{"id":"range","version":1},{"arguments":{"ontoDeclaredCodomain":"boolean"},"id":"inverse","version":1},{"arguments":{"level":"exact real text","window":"one bounded interval"},"id":"levelRoots","version":1},{"arguments":{"bounds":"[xmin,xmax,ymin,ymax]"},"id":"plot","version":1},{"id":"construction","version":1},{"arguments":{"objectId":"captured object ID","secondObjectId":"for distance","selector":"x, y or distance"},"id":"measure","version":1},{"arguments":{"branch":"lower/upper or left/right","first":"object ID","second":"object ID"},"id":"intersect","version":1},{"id":"connections","version":1}]})");
  for (const FunctionsProfile* p : {&FUNCTIONS, &GEOMETRY}) {
    // Both profiles accept a function rule and a construction rule side by side. Validation
    // therefore does not tell whether a rule suits the captured target; that shows when the step
    // runs.
    EXPECT_TRUE(p->validate(plan_of({proposal("plot", {"current"}, {}), proposal("connections", {"current"}, {})})));
    // The first proposal has an unknown rule name, the second a known rule with version 2. Both
    // get the same error, since a rule is registered by name and version together.
    for (const StepProposal& wrong : {proposal("analyse", {"current"}, {}), proposal("plot", {"current"}, {}, 2)})
      EXPECT_EQ(p->validate(plan_of({wrong})).error(),
                model::AppError("invalid_guide_format", "Choose a registered function or geometry operation."));
    // An empty case and an empty revision are enough here, because the refusal does not depend on
    // what they hold.
    EXPECT_EQ(p->apply(GuideCase{}, model::MathRevision{}).error(),
              model::AppError("review_required", "Review this function or construction case before applying it."));
  }
}

TEST_F(FunctionsGuide, CasesAreTheFoundationsPreviews) {
  const GuideAnchor k = construction_anchor();
  auto current = GEOMETRY.case_(k, {"current", json::Value::object()}, budget);
  ASSERT_TRUE(current) << described(current);
  EXPECT_EQ(current->label, "Original inputs");
  algebra::Budget work = algebra::Budget::default_();
  // The expected snapshot comes from calling the preview directly on the same captured view, with
  // a budget of its own, so the profile must pass the foundation's result through unaltered.
  EXPECT_EQ(current->snapshot, *fg::guides::preview_case(k.snapshot, json::Value::object(), work));
  // Sets t to 3 through the inputs field. The id "current" is given a fixed label, while a
  // proposed case such as this one is labelled with its own id.
  auto moved = GEOMETRY.case_(k, {"moved", {{"inputs", {{"t", "3"}}}}}, budget);
  ASSERT_TRUE(moved) << described(moved);
  EXPECT_EQ(moved->label, "moved");
  // The previewed construction names the captured version "kv" as its parent, which ties the
  // proposal to what it was made from.
  EXPECT_EQ(moved->snapshot["construction"]["parentVersionId"], "kv");
  // The foundation's refusal, unchanged.
  EXPECT_EQ(described(GEOMETRY.case_(k, {"b", {{"inputs", {{"nothing", "1"}}}}}, budget)),
            "invalid_request: Choose an existing construction input.");
  // Puts the counter at its limit, so the next case is refused even though it changes nothing.
  // This stays at the end of the test because the budget remains spent afterwards.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(described(GEOMETRY.case_(k, {"current", json::Value::object()}, budget)),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

TEST_F(FunctionsGuide, StepsRunTheFoundationWithTheirLensesAndGrades) {
  const GuideAnchor f = function_anchor();
  // Neither case changes a value, so both stand for the same function and a rule should grade
  // their two cards alike. The second has another id so that the labels can be told apart.
  const GuideCase cases[] = {*FUNCTIONS.case_(f, {"current", json::Value::object()}, budget),
                             *FUNCTIONS.case_(f, {"again", json::Value::object()}, budget)};
  // One row of the table below. The arguments stay as JSON text until the loop parses them.
  struct Case {
    std::string rule;
    std::string arguments;
    std::string lens;
    std::string status;
  };
  // The rows cover the three outcomes a step can show here. The refused inverse still carries its
  // lens, so the lens does not depend on success.
  const std::vector<Case> rules = {
      {"evaluate", R"({"input":"3"})", "function", "passed"},
      {"table", R"({"rows":["0","2"]})", "function", "passed"},
      {"range", "{}", "function", "passed"},
      {"plot", R"({"bounds":[-3,3,-1,9]})", "graph", "explanation"},                // sampled, so approximate
      {"inverse", R"({"ontoDeclaredCodomain":false})", "function", "unavailable"},  // x^2 is not injective on R
  };
  for (const Case& c : rules) {
    const GuideStep step =
        FUNCTIONS.step(proposal(c.rule, {"current", "again"}, json::Value::parse(c.arguments)), cases, budget, {});
    EXPECT_EQ(step.lens, c.lens) << c.rule;
    EXPECT_EQ(step.status, c.status) << c.rule << " " << described(step);
    // Cards are checked for the rows that give an answer: one per case id, in the order the
    // proposal names them.
    if (c.status != "unavailable") {
      ASSERT_EQ(step.cards.size(), 2u) << c.rule;
      EXPECT_EQ(step.cards[0].label, "Original inputs");
      EXPECT_EQ(step.cards[1].label, "again");
      EXPECT_EQ(step.cards[0].status, c.status);
    }
  }
  const GuideStep evaluated = FUNCTIONS.step(proposal("evaluate", {"current"}, {{"input", "3"}}), cases, budget, {});
  // The card shows the result's notation when that is a string and has no latex otherwise. Reading
  // it with a null default keeps a missing key from throwing.
  EXPECT_EQ(evaluated.cards[0].latex,
            evaluated.cards[0].evidence["result"].value("notation", json::Value()).is_string()
                ? std::optional<std::string>(evaluated.cards[0].evidence["result"]["notation"])
                : std::nullopt);

  // These keys choose what a foundation request is about. Each is sent with a null value, so it is
  // the presence of the key that is refused, whatever it holds.
  for (const char* target :
       {"item", "notebookId", "objectRef", "requestId", "operation", "constructionRef", "profile"}) {
    const GuideStep refused = FUNCTIONS.step(
        proposal("table", {"current"}, {{"rows", json::Value::array({"1"})}, {target, nullptr}}), cases, budget, {});
    EXPECT_EQ(described(refused),
              "unavailable invalid_guide_format: Operation arguments cannot replace the captured target.")
        << target;
    EXPECT_TRUE(refused.cards.empty());
  }
  // The unknown id stands before a valid one, and still no card is made for "current": one bad id
  // refuses the step as a whole.
  const GuideStep unknown = FUNCTIONS.step(proposal("range", {"x", "current"}, {}), cases, budget, {});
  EXPECT_EQ(described(unknown), "unavailable invalid_guide_format: Choose a captured case.");
  EXPECT_TRUE(unknown.cards.empty());
  // The callback says stop on its second call. The first call lets "current" produce its card, the
  // second ends the step before "again", and the finished card is kept with the canceled
  // diagnostic.
  int asked = 0;
  const GuideStep stopped =
      FUNCTIONS.step(proposal("range", {"current", "again"}, {}), cases, budget, [&] { return ++asked == 2; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide checking stopped.");
  EXPECT_EQ(stopped.cards.size(), 1u);

  const GuideCase construction[] = {*GEOMETRY.case_(construction_anchor(), {"current", json::Value::object()}, budget)};
  EXPECT_EQ(GEOMETRY.step(proposal("construction", {"current"}, {}), construction, budget, {}).lens, "construction");
  // A function rule on a construction is the foundation's to refuse.
  const GuideStep misplaced = GEOMETRY.step(proposal("range", {"current"}, {}), construction, budget, {});
  // Compares the status alone, so the foundation may reword its refusal without breaking this
  // test.
  EXPECT_EQ(misplaced.status, "unavailable");
}

// The foundation's own answer on what the guide captured, with t set where the
// case sets it.
json::Value geometry_direct(const GuideAnchor& anchor, json::Value request, std::optional<std::int64_t> t = {}) {
  // Starts from the anchor's captured view and not from the notebook, so the expected answer rests
  // on the same data the guide had.
  foundation::Snapshot snapshot = fg::operations::restore(anchor.snapshot).value();
  // Without t the captured value 1 stays. With it, the value is written straight into the restored
  // construction, a route that does not use the case preview and so checks it independently.
  if (t)
    for (fg::Construction& c : snapshot.geometry.constructions)
      if (c.construction_id == "k") c.current_values.insert_or_assign("k:parameter:t", fg::testing::n(*t));
  algebra::Budget work = algebra::Budget::default_();
  app::Result<json::Value> answer = fg::operations::operation(snapshot, request, work);
  // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
  // a null result is returned for the caller to compare.
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  return answer ? (*answer)["result"] : json::Value();
}

TEST_F(FunctionsGuide, AWholeConstructionGuideResolvesAgainstTheFoundation) {
  // Proposes two cases, t = 3 and t = 0. The current case is not listed but steps may name it, so
  // the resolved guide holds three.
  const std::string text = plan_text(
      "euclidean-plane-v1",
      R"({"id":"moved","values":{"inputs":{"t":"3"}}},{"id":"back","values":{"inputs":{"t":"0"}}})",
      plan_step("x", "measure", R"("current","moved","back")", R"({"objectId":"P","selector":"x"})") + "," +
          plan_step("far", "measure", R"("moved")", R"({"objectId":"P","selector":"distance","secondObjectId":"Q"})") +
          "," + plan_step("all", "construction", R"("back")", "{}") + "," +
          plan_step("links", "connections", R"("current")", "{}"));
  const GuideAnchor anchor = construction_anchor();
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 4u);
  EXPECT_EQ(guide->status, "ready");

  const json::Value target = {{"item", nullptr}, {"constructionRef", {{"constructionId", "k"}, {"versionId", "kv"}}}};
  // Builds the request a step should amount to: the target, then the step's arguments, then the
  // rule as the operation. It works on a copy, so the target can be used again.
  const auto asked = [&](std::string rule, json::Value arguments) {
    json::Value request = target;
    for (const auto& [key, value] : arguments.items()) request[key] = value;
    request["operation"] = std::move(rule);
    return request;
  };
  const json::Value x = asked("measure", {{"objectId", "P"}, {"selector", "x"}});
  const auto& measured = guide->steps[0].cards;
  ASSERT_EQ(measured.size(), 3u);
  // The cards follow the order of the step's case ids: current, moved, back. The x of P should be
  // 1, 3 and 0 in turn.
  EXPECT_EQ(measured[0].evidence["result"], geometry_direct(anchor, x));
  EXPECT_EQ(measured[1].evidence["result"], geometry_direct(anchor, x, 3));
  EXPECT_EQ(measured[2].evidence["result"], geometry_direct(anchor, x, 0));
  // Keeps the comparisons above from passing on answers that ignore t: x is 1 in the current case
  // and 3 in the moved one.
  EXPECT_NE(measured[0].evidence["result"], measured[1].evidence["result"]);
  // With t = 3, P is (3, 0) and Q is (1, 1), so the distance is the square root of 5. The current
  // case would give 1.
  EXPECT_EQ(guide->steps[1].cards[0].evidence["result"],
            geometry_direct(
                anchor, asked("measure", {{"objectId", "P"}, {"selector", "distance"}, {"secondObjectId", "Q"}}), 3));
  EXPECT_EQ(guide->steps[3].cards[0].evidence["result"],
            geometry_direct(anchor, asked("connections", json::Value::object())));
  ASSERT_EQ(guide->steps[2].cards.size(), 1u);
  EXPECT_EQ(guide->steps[2].lens, "construction");
}

}  // namespace
}  // namespace lumaro::guides
