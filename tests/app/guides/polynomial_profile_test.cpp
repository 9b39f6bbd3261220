// The polynomial guide profile: its definitions document and rule lookup, the
// case records in both JSON forms, plan validation, cases merged into the
// anchor's revision, every checking primitive passing and failing, the steps'
// grading, applying a case back, and a whole guide resolved against a revision
// accepted into a real notebook, every card checked against the workbench.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/guides/polynomial.hpp"
#include "app/guides/resolve.hpp"
#include "app/input/input.hpp"
#include "core/workbench/compiled.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;
using polynomial::Snapshot;

// Goes through decimal strings because that is what Rational::make takes. The default denominator
// lets whole numbers be written as q(3).
Rational q(long numerator, long denominator = 1) {
  return Rational::make(std::to_string(numerator), std::to_string(denominator)).value();
}

// Builds a revision by hand, without a notebook. The id is fixed at "rev-1", which later tests
// rely on when they check that a case carries the anchor's id. Leaving out x leaves the evaluation
// argument empty, so a snapshot of the revision has no evaluation.
model::MathRevision revision_of(std::string expression, Rational c, Domain domain = Domain::Real,
                                std::optional<Rational> x = std::nullopt) {
  model::MathRevision revision;
  revision.id = "rev-1";
  revision.expression = std::move(expression);
  revision.parameter = std::move(c);
  revision.domain = domain;
  revision.evaluation_argument = std::move(x);
  revision.reason = "accept_expression";
  return revision;
}

// The snapshot a case of `revision` holds, computed by the workbench directly.
Snapshot snapshot_of(model::MathRevision revision) {
  // Calls the workbench without going through the profile, which gives the tests an expected value
  // that the code under test did not produce. Both results are computed before the return line
  // moves the revision away.
  MathResult result = evaluate(revision.expression, revision.parameter, revision.domain).value();
  std::optional<model::Evaluation> at = input::derive_evaluation(result, revision.evaluation_argument).value();
  return Snapshot{std::move(revision), std::move(result), std::move(at)};
}

// Wraps a snapshot as a guide case without calling case_. The label is made from c, so a case at c
// = 5 is "label 5", a text the profile would not write, which lets a test see that a card's label
// was taken from the case.
GuideCase case_of(std::string id, const Snapshot& snapshot) {
  return GuideCase{std::move(id), "label " + snapshot.revision.parameter.display(), json::to_value(snapshot),
                   std::nullopt};
}

// The anchor's JSON holds one key, "revision", and case_ reads the revision to build on from
// there. An anchor without it is refused as invalid data.
GuideAnchor anchor_of(const model::MathRevision& revision) {
  return GuideAnchor{{"polynomial-guide-v1", 1}, revision.id, std::nullopt, "source",
                     json::Value{{"revision", json::to_value(revision)}}};
}

// Joins code and message so that one string comparison pins both.
std::string refusal(const model::AppError& error) { return error.code + ": " + error.message; }

// Reduces a result to "ok" or its refusal text. A failed comparison then prints why a call was
// refused, and success and refusal can be expected in the same way.
template <class T>
std::string outcome(const app::Result<T>& made) {
  return made ? std::string("ok") : refusal(made.error());
}

TEST(PolynomialGuide, DefinitionsAndRuleLookup) {
  EXPECT_EQ(POLYNOMIAL.identity(), (ProfileId{"polynomial-guide-v1", 1}));
  // Compares addresses: the lookup hands out the one POLYNOMIAL object, not an equal copy.
  EXPECT_TRUE(profile({"polynomial-guide-v1", 1}).value() == &POLYNOMIAL);
  // Pins the exact byte count of the definitions text, so an edit that changes its length fails
  // here, even one in white space.
  EXPECT_EQ(polynomial::definitions_text().size(), 2000u);
  EXPECT_EQ(polynomial::definitions_text().back(), '\n');
  const json::Value document = POLYNOMIAL.definitions();
  EXPECT_EQ(checker_version(document).value(), 1u);
  std::vector<std::string> ids;
  for (const json::Value& rule : document["rules"]) ids.push_back(rule["id"]);
  // The order of the rules in the document is checked along with their ids.
  EXPECT_EQ(ids, (std::vector<std::string>{"form", "complete_square", "roots", "evaluate", "identity", "compare",
                                           "explain"}));

  // Looks up a rule with one case and no arguments. Lookup goes by id and version, so "compare" is
  // found here although one case is too few for it; validate is what refuses the count.
  const auto looked_up = [](std::string id, std::uint32_t version) {
    return polynomial::rule(Operation{std::move(id), version, {"current"}, json::Value::object()});
  };
  // The smallest and largest number of cases the rule takes. The validation test accepts three and
  // refuses one.
  EXPECT_EQ(looked_up("compare", 1).value()["caseCount"], json::Value::parse("[2,3]"));
  // Ids match exactly, so a capital letter or a trailing space is as unknown as "graph". Versions
  // 0 and 2 of a known rule get the same refusal as an unknown id.
  for (const auto& [id, version] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"form", 2}, {"form", 0}, {"graph", 1}, {"Form", 1}, {"form ", 1}})
    EXPECT_EQ(outcome(looked_up(id, version)),
              "invalid_guide_format: This procedure or version is unavailable in the selected profile.")
        << id << " " << version;
}

TEST(PolynomialGuide, CaseValuesReadInBothForms) {
  struct Case {
    const char* values;
    std::optional<Rational> parameter;
    std::optional<Domain> domain;
    std::optional<Rational> x;
  };
  // An object may leave out any key, while an array gives parameter, domain and evaluation
  // argument by position. 2/4 reads as equal to 1/2. A missing evaluationArgument and a null one
  // give the same three fields here, although case_ treats them differently: missing keeps the
  // anchor's x and null clears it.
  const std::vector<Case> read = {
      {"{}", {}, {}, {}},
      {R"({"evaluationArgument":null})", {}, {}, {}},
      {R"({"parameter":{"numerator":"2","denominator":"4"},"domain":"complex"})", q(1, 2), Domain::Complex, {}},
      {R"({"evaluationArgument":{"numerator":"-3","denominator":"1"}})", {}, {}, q(-3)},
      {R"([null,"real",null])", {}, Domain::Real, {}},
      {R"([{"numerator":"5","denominator":"1"},"complex",{"numerator":"1","denominator":"3"}])", q(5),
       Domain::Complex, q(1, 3)},
  };
  for (const Case& c : read) {
    auto values = json::from_value<polynomial::Values>(json::Value::parse(c.values));
    // Stops before values is dereferenced, naming the text that did not read.
    ASSERT_TRUE(values) << c.values;
    EXPECT_EQ(values->parameter, c.parameter) << c.values;
    EXPECT_EQ(values->domain, c.domain) << c.values;
    EXPECT_EQ(values->evaluation_argument, c.x) << c.values;
  }
  // Each text breaks one rule: an unknown key, an unknown domain, a fraction given as text, a zero
  // denominator, an array of two entries where three are needed, and a value that is neither an
  // object nor an array.
  for (const char* refused : {R"({"parameter":{"numerator":"1","denominator":"2"},"extra":1})", R"({"domain":"real2"})",
                              R"({"parameter":"1/2"})", R"({"parameter":{"numerator":"1","denominator":"0"}})",
                              R"([null,"real"])", "7"})
    EXPECT_FALSE(json::from_value<polynomial::Values>(json::Value::parse(refused))) << refused;
  // This goes through from_text because a parsed JSON object holds a key once, so the repeat can
  // be seen only while the raw text is being read.
  EXPECT_FALSE(json::from_text<polynomial::Values>(R"({"domain":"real","domain":"complex"})"));

  const polynomial::Values both{q(3, 2), Domain::Complex, std::nullopt};
  // An empty evaluation argument is left out rather than written as null. That matters because
  // null in a case's values is a request to clear x.
  EXPECT_EQ(json::to_text(both), R"({"parameter":{"numerator":"3","denominator":"2"},"domain":"complex"})");
}

TEST(PolynomialGuide, SnapshotsWriteAndReadInBothForms) {
  // With c = -4 and x = 3 the value is 9 - 4 = 5, the numerator looked for below.
  const Snapshot with = snapshot_of(revision_of("x^2 + c", q(-4), Domain::Real, q(3)));
  const std::string text = json::to_text(with);
  // rfind with position 0 can match only at the start, so this is a starts-with test. The leading
  // commas in the next two searches show that result and evaluation come after another key.
  EXPECT_EQ(text.rfind(R"({"revision":{"id":"rev-1")", 0), 0u);
  EXPECT_NE(text.find(R"(,"result":{)"), std::string::npos);
  EXPECT_NE(text.find(R"(,"evaluation":{"argument":{"numerator":"3","denominator":"1"},"value":{"numerator":"5")"),
            std::string::npos);
  const Snapshot back = json::from_text<Snapshot>(text).value();
  // Writing the snapshot that was read must give the same text byte for byte, which covers the
  // fields that are not compared one by one.
  EXPECT_EQ(json::to_text(back), text);
  EXPECT_EQ(back.evaluation, with.evaluation);

  json::Value value = json::to_value(with);
  // The array form is positional: revision, result, evaluation. A null in the last place reads as
  // no evaluation.
  const json::Value array = json::Value::array({value["revision"], value["result"], nullptr});
  EXPECT_FALSE(json::from_value<Snapshot>(array).value().evaluation);
  value["evaluation"] = nullptr;
  value["later"] = 1;  // a key of a later version is skipped
  EXPECT_FALSE(json::from_value<Snapshot>(value).value().evaluation);
  // From here keys are taken away. Evaluation may be missing altogether, but a snapshot without
  // its result is not readable.
  value.erase("evaluation");
  EXPECT_TRUE(json::from_value<Snapshot>(value));
  value.erase("result");
  // Read out of a guide case, the bad snapshot is reported as an application error with the
  // general text for invalid stored data.
  EXPECT_EQ(outcome(polynomial::snapshot(GuideCase{"a", "a", value, std::nullopt})),
            "invalid_data: The notebook command or stored record is invalid.");
  // Cuts off the closing brace and adds a second "evaluation" key. Unknown keys are skipped when
  // reading, but a known key given twice is refused.
  EXPECT_FALSE(json::from_text<Snapshot>(text.substr(0, text.size() - 1) + R"(,"evaluation":null})"));

  // The premise names the domain and the exact c. A whole number is written without a denominator,
  // and a negative fraction has its sign in front.
  EXPECT_EQ(polynomial::premises(snapshot_of(revision_of("x^2", q(3, 2), Domain::Complex))),
            std::vector<std::string>{"x ranges over complex numbers; c = 3/2"});
  EXPECT_EQ(polynomial::premises(snapshot_of(revision_of("x^2", q(0)))),
            std::vector<std::string>{"x ranges over real numbers; c = 0"});
  EXPECT_EQ(polynomial::premises(snapshot_of(revision_of("x^2", q(-1, 4)))),
            std::vector<std::string>{"x ranges over real numbers; c = -1/4"});
}

TEST(PolynomialGuide, ValidateRefusesCasesThenSteps) {
  // Builds a plan of one step and one extra case named "other", which holds the values under test.
  // The helper's plan is taken by value and extended, so the rows do not affect each other.
  const auto plan = [](json::Value values, StepProposal step) {
    GuidePlan made = plan_of({std::move(step)});
    made.cases.push_back({"other", std::move(values)});
    return made;
  };
  // A step that passes validation, so a row that pairs it with bad case values can be refused for
  // the case alone.
  const StepProposal roots = proposal("roots", {"current"}, json::Value::object());
  // One character over the limit for a mathematical argument.
  const std::string long_text(1025, 'x');
  struct Case {
    std::string what;
    GuidePlan plan;
    std::string answer;
  };
  // Each refused row but the last has one thing wrong. The row at the limit has 1022 spaces plus
  // two characters, which makes 1024, yet ² takes two bytes in UTF-8, so a limit counted in bytes
  // would refuse it. "compare over three" names "other" twice, so a repeated case id is no error
  // here. Null is accepted for the evaluation argument but not for parameter or domain.
  const std::vector<Case> cases = {
      {"a cleared x", plan(json::Value::parse(R"({"evaluationArgument":null})"), roots), "ok"},
      {"identity with left and right",
       plan(json::Value::object(), proposal("identity", {"current"}, {{"left", "x^2"}, {"right", "x*x"}})), "ok"},
      {"a left of 1024 characters",
       plan(json::Value::object(),
            proposal("identity", {"current"}, {{"left", std::string(1022, ' ') + "x²"}, {"right", "x"}})),
       "ok"},
      {"compare over three", plan(json::Value::object(), proposal("compare", {"current", "other", "other"}, json::Value::object())),
       "ok"},
      {"c cleared", plan(json::Value::parse(R"({"parameter":null})"), roots),
       "invalid_guide_format: Only the evaluation argument can be cleared with null."},
      {"domain cleared", plan(json::Value::parse(R"({"domain":null})"), roots),
       "invalid_guide_format: Only the evaluation argument can be cleared with null."},
      {"an extra key", plan(json::Value::parse(R"({"degree":2})"), roots),
       "invalid_guide_format: A polynomial case has invalid values."},
      {"a rule version 2", plan(json::Value::object(), proposal("roots", {"current"}, {}, 2)),
       "invalid_guide_format: This procedure or version is unavailable in the selected profile."},
      {"compare over one", plan(json::Value::object(), proposal("compare", {"current"}, json::Value::object())),
       "invalid_guide_format: The procedure has an invalid number of cases."},
      {"roots over two", plan(json::Value::object(), proposal("roots", {"current", "other"}, json::Value::object())),
       "invalid_guide_format: The procedure has an invalid number of cases."},
      {"a third argument",
       plan(json::Value::object(),
            proposal("identity", {"current"}, {{"left", "x"}, {"right", "x"}, {"form", "expanded"}})),
       "invalid_guide_format: The procedure arguments do not match its definition."},
      {"a missing argument", plan(json::Value::object(), proposal("form", {"current"}, json::Value::object())),
       "invalid_guide_format: The procedure arguments do not match its definition."},
      {"an argument that is a number",
       plan(json::Value::object(), proposal("identity", {"current"}, {{"left", 1}, {"right", "x"}})),
       "invalid_guide_format: Procedure arguments must be mathematical source strings."},
      {"a left of 1025 characters",
       plan(json::Value::object(), proposal("identity", {"current"}, {{"left", long_text}, {"right", "x"}})),
       "invalid_guide_format: A mathematical argument exceeds 1024 characters."},
      {"the form vertex", plan(json::Value::object(), proposal("form", {"current"}, {{"form", "vertex"}})),
       "invalid_guide_format: Choose an available polynomial form."},
      // Cases are examined before steps.
      {"a bad case and a bad step", plan(json::Value::parse(R"({"degree":2})"), proposal("graph", {"current"}, {})),
       "invalid_guide_format: A polynomial case has invalid values."},
  };
  for (const Case& c : cases) {
    const app::Status checked = POLYNOMIAL.validate(c.plan);
    // The expected answer holds the message as well as the code, since all the refusals in the
    // table share the code invalid_guide_format.
    EXPECT_EQ(checked ? std::string("ok") : refusal(checked.error()), c.answer) << c.what;
  }
}

TEST(PolynomialGuide, CasesMergeTheProposedValuesIntoTheAnchorsRevision) {
  // All cases in this test draw on the same budget, which is what the count further down adds up.
  WorkBudget budget = fresh_budget();
  const GuideAnchor plain = anchor_of(revision_of("x^2 + c", q(2)));
  auto current = POLYNOMIAL.case_(plain, {"current", json::Value::object()}, budget);
  ASSERT_TRUE(current) << outcome(current);
  EXPECT_EQ(current->label, "c = 2 · real numbers");
  EXPECT_FALSE(current->diagnostic);
  // The snapshot must match one computed straight from the workbench. Comparing JSON covers the
  // revision and the result at once.
  EXPECT_TRUE(json::equal(current->snapshot, json::to_value(snapshot_of(revision_of("x^2 + c", q(2))))));

  const GuideAnchor evaluated = anchor_of(revision_of("x^2 + c", q(1, 2), Domain::Complex, q(-3)));
  EXPECT_EQ(POLYNOMIAL.case_(evaluated, {"current", json::Value::object()}, budget)->label,
            "c = 1/2 · complex numbers · x = -3");
  // A missing key inherits the anchor's x; null clears it.
  auto moved = POLYNOMIAL.case_(evaluated, {"m", json::Value::parse(R"({"domain":"real"})")}, budget).value();
  EXPECT_EQ(moved.label, "c = 1/2 · real numbers · x = -3");
  // The domain changed but c and x were inherited, so the value is (-3)^2 + 1/2 = 19/2.
  EXPECT_EQ(moved.snapshot["evaluation"]["value"], json::to_value(q(19, 2)));
  auto cleared = POLYNOMIAL.case_(evaluated, {"n", json::Value::parse(R"({"evaluationArgument":null,
      "parameter":{"numerator":"-4","denominator":"1"}})")}, budget).value();
  EXPECT_EQ(cleared.id, "n");
  // The label has no x part once x is cleared. The domain was not proposed, so the anchor's
  // complex numbers stay.
  EXPECT_EQ(cleared.label, "c = -4 · complex numbers");
  // The two absences are written differently: the snapshot keeps an evaluation key holding null,
  // while the revision drops its evaluationArgument key.
  EXPECT_TRUE(cleared.snapshot["evaluation"].is_null());
  EXPECT_FALSE(cleared.snapshot["revision"].contains("evaluationArgument"));
  EXPECT_EQ(cleared.snapshot["revision"]["id"], "rev-1");  // every other field is carried
  // Four cases have been made so far, one computation each.
  EXPECT_EQ(budget.computations, 4u);

  // An expression the workbench refuses at this c: the case still comes back.
  const GuideAnchor dividing = anchor_of(revision_of("x^2 / c", q(1)));
  // Written as an array, the fraction does not read, so the case itself is refused. The next call
  // gives the same zero as an object, which reads and gets as far as the workbench.
  auto zero = POLYNOMIAL.case_(dividing, {"zero", json::Value::parse(R"({"parameter":[ "0", "1" ]})")}, budget);
  EXPECT_EQ(outcome(zero), "invalid_data: The notebook command or stored record is invalid.");
  zero = POLYNOMIAL.case_(dividing, {"zero", json::Value::parse(R"({"parameter":{"numerator":"0","denominator":"1"}})")},
                          budget);
  ASSERT_TRUE(zero);
  // The expected error is taken from the engine itself, so the test does not depend on its
  // wording.
  const MathError engine = evaluate("x^2 / c", q(0), Domain::Real).error();
  EXPECT_EQ(zero->diagnostic, model::math_error(engine));
  // The snapshot of a refused expression holds the revision alone. There is no result to store, so
  // the diagnostic has to be looked at before such a snapshot is read.
  EXPECT_EQ(zero->snapshot.size(), 1u);
  EXPECT_EQ(zero->snapshot["revision"]["parameter"], json::to_value(q(0)));

  // A default anchor carries no revision to merge the values into.
  EXPECT_EQ(outcome(POLYNOMIAL.case_(GuideAnchor{}, {"current", json::Value::object()}, budget)),
            "invalid_data: The notebook command or stored record is invalid.");
  // With the counter already at the limit, the next case is refused although its expression is
  // fine.
  budget.computations = WorkBudget::kComputationLimit;
  EXPECT_EQ(outcome(POLYNOMIAL.case_(plain, {"current", json::Value::object()}, budget)),
            "guide_computation_limit: This guide exceeds the bounded computation allowance.");
}

// Cards of one primitive, or the refusal as text.
struct Ran {
  // Either the cards or the refusal, together with the budget's counter after the run. Keeping the
  // count also for refusals lets a test see whether a primitive was charged before it gave up.
  app::Result<std::vector<MathCard>> cards;
  std::uint64_t counted;
};

// Runs one checking primitive by itself, given as the JSON text of a rule's step. `already` is the
// computation count at the start, and the returned count includes it.
Ran ran(const char* step, const Snapshot& snapshot, json::Value arguments = json::Value::object(),
        std::vector<GuideCase> cases = {}, std::uint64_t already = 0) {
  // Each run gets its own budget, so a count belongs to that run alone.
  WorkBudget budget = fresh_budget();
  budget.computations = already;
  // "rule" is not an id the profile knows. It does no harm because execute takes the step
  // definition from its first argument and the operation supplies the arguments.
  const Operation operation{"rule", 1, {"current"}, std::move(arguments)};
  auto cards = polynomial::execute(json::Value::parse(step), operation, snapshot, cases, budget);
  return {std::move(cards), budget.computations};
}

TEST(PolynomialGuide, RootEvidenceClassifiesEveryDegree) {
  struct Case {
    const char* source;
    std::string latex;
    std::string prerequisite;
  };
  // The rows run from constants through a linear polynomial to quadratics with negative, zero and
  // positive discriminants. For 2x^2 + 6x + 1, Δ = 36 - 8 = 28. An empty latex means that the text
  // is not checked in the loop; the two quadratics with real roots are checked against the
  // workbench's own root texts below. "Δ = 0 = 0" is right as it stands: the value, then its
  // comparison with zero.
  const std::vector<Case> cases = {
      {"0", "x\\in\\mathbb{R}", "a = b = 0; constant = 0"},
      {"5", "\\varnothing", "a = b = 0; constant = 5"},
      {"2x - 4", "", "a = 0; b = 2 ≠ 0"},
      {"x^2 + 1", "\\varnothing", "a = 1 ≠ 0; Δ = -4 < 0; domain: real numbers"},
      {"x^2 - 2x + 1", "", "a = 1 ≠ 0; Δ = 0 = 0; domain: real numbers"},
      {"2x^2 + 6x + 1", "", "a = 2 ≠ 0; Δ = 28 > 0; domain: real numbers"},
  };
  for (const Case& c : cases) {
    const Snapshot of = snapshot_of(revision_of(c.source, q(0)));
    const Ran made = ran(R"({"primitive":"root_evidence"})", of);
    ASSERT_TRUE(made.cards) << c.source << " " << outcome(made.cards);
    ASSERT_EQ(made.cards->size(), 1u);
    const MathCard& card = made.cards->front();
    EXPECT_EQ(card.label, "Roots in the selected domain");
    EXPECT_EQ(card.status, "passed");
    // The first premise describes the case and the second states the fact about the coefficients
    // on which the classification rests.
    EXPECT_EQ(card.prerequisites, (std::vector<std::string>{"x ranges over real numbers; c = 0", c.prerequisite}))
        << c.source;
    EXPECT_EQ(card.evidence["prerequisite"], c.prerequisite);
    EXPECT_EQ(card.evidence["relation"], "rootClassification");
    EXPECT_EQ(card.evidence["roots"], json::to_value(of.result.roots));
    // The sum and product of the roots are given only for a nonzero a, since both divide by it.
    EXPECT_EQ(card.evidence.contains("vieta"), !of.result.coefficients.a.is_zero()) << c.source;
    if (!c.latex.empty()) {
      EXPECT_EQ(card.latex, c.latex) << c.source;
    }
    // Classifying roots works from the result already in the snapshot, so it costs nothing from
    // the budget.
    EXPECT_EQ(made.counted, 0u);
  }
  // For a = 1, b = 0 and constant 1, the sum is -b/a = 0, the product is 1, the center is -b/2a =
  // 0 and the squared offset is Δ/4a² = -4/4 = -1. A negative squared offset means that the roots
  // are not real, yet the identities still hold.
  const json::Value vieta = polynomial::root_evidence(snapshot_of(revision_of("x^2 + 1", q(0)))).value()["vieta"];
  EXPECT_EQ(vieta, (json::Value{{"center", json::to_value(q(0))},
                                {"offsetSquared", json::to_value(q(-1))},
                                {"product", json::to_value(q(1))},
                                {"sum", json::to_value(q(0))},
                                {"verified", true}}));
  // A double root is listed once in the result, so the card has to state its multiplicity in
  // words.
  const Snapshot twice = snapshot_of(revision_of("x^2 - 2x + 1", q(0)));
  ASSERT_EQ(twice.result.roots.size(), 1u);
  EXPECT_EQ(ran(R"({"primitive":"root_evidence"})", twice).cards->front().latex,
            twice.result.roots[0].exact + "\\;\\text{(multiplicity 2)}");
  const Snapshot two = snapshot_of(revision_of("2x^2 + 6x + 1", q(0)));
  ASSERT_EQ(two.result.roots.size(), 2u);
  // Distinct roots appear in the order of the result, joined by a comma and a wide space.
  EXPECT_EQ(ran(R"({"primitive":"root_evidence"})", two).cards->front().latex,
            two.result.roots[0].exact + ",\\quad " + two.result.roots[1].exact);

  // A discriminant that does not belong to the coefficients, or none at all.
  Snapshot forged = twice;
  // The coefficients 1, -2, 1 give Δ = 0, so a stored 5 contradicts them. The primitive checks the
  // stored number and does not simply trust it.
  forged.result.discriminant = q(5);
  EXPECT_EQ(outcome(ran(R"({"primitive":"root_evidence"})", forged).cards),
            "check_failed: The root identities could not be established.");
  // A missing discriminant has its own code, which sets absent evidence apart from evidence that
  // is wrong.
  forged.result.discriminant.reset();
  EXPECT_EQ(outcome(polynomial::root_evidence(forged)),
            "missing_evidence: The quadratic discriminant is unavailable.");
}

TEST(PolynomialGuide, FormsAndTemplatesPassOrFail) {
  // At c = 1 this is 2x^2 + 6x + 1, the polynomial behind all the numbers up to the linear case.
  const Snapshot of = snapshot_of(revision_of("2x^2 + 6x + c", q(1)));
  const std::string premise = "x ranges over real numbers; c = 1";
  // A step either names its form directly, as here, or gives in fromArgument the name of the
  // argument that holds the form.
  const Ran expanded = ran(R"({"primitive":"form","form":"expanded"})", of);
  ASSERT_TRUE(expanded.cards) << outcome(expanded.cards);
  EXPECT_EQ(expanded.cards->front().label, "Expanded form");
  EXPECT_EQ(expanded.cards->front().latex, of.result.forms.expanded);
  EXPECT_EQ(expanded.cards->front().prerequisites, std::vector<std::string>{premise});
  const Ran square = ran(R"({"primitive":"form","fromArgument":"form"})", of, {{"form", "completedSquare"}});
  ASSERT_TRUE(square.cards) << outcome(square.cards);
  EXPECT_EQ(square.cards->front().label, "Completed square");
  EXPECT_EQ(square.cards->front().latex, of.result.forms.completed_square);
  // The completed square adds a ≠ 0 to the premises because it divides by a; the expanded form
  // above needs no such condition.
  EXPECT_EQ(square.cards->front().prerequisites, (std::vector<std::string>{premise, "a = 2 ≠ 0"}));
  // Its evidence is the workbench's own check of that form.
  const json::Value& evidence = square.cards->front().evidence;
  // The evidence may be a check of the form itself or the root evidence. The key has to be tested
  // first, since operator[] on a const JSON object needs the key to exist.
  if (evidence.contains("verified")) {
    EXPECT_EQ(evidence["right"], *of.result.forms.completed_square);
    EXPECT_EQ(evidence["verified"], true);
  } else {
    EXPECT_EQ(evidence, polynomial::root_evidence(of).value());
  }

  const Snapshot linear = snapshot_of(revision_of("2x - 4", q(0)));
  // The refusals below depend on this: a linear polynomial has no completed square to show.
  ASSERT_FALSE(linear.result.forms.completed_square);
  // Four ways to end without a form: one this polynomial lacks, a missing argument, an unknown
  // name, and a step that says neither which form it wants nor where to find it. In the last row
  // the argument alone does not help, because the step does not point at it.
  for (const auto& [step, arguments] : std::vector<std::pair<const char*, json::Value>>{
           {R"({"primitive":"form","form":"completedSquare"})", json::Value::object()},
           {R"({"primitive":"form","fromArgument":"form"})", json::Value::object()},
           {R"({"primitive":"form","fromArgument":"form"})", {{"form", "vertex"}}},
           {R"({"primitive":"form"})", {{"form", "expanded"}}}})
    EXPECT_EQ(outcome(ran(step, linear, arguments).cards),
              "form_unavailable: This form is unavailable over the selected number domain.")
        << step;

  // The worked example: both templates of "complete_square" hold for 2x² + 6x + 1.
  const char* factor =
      R"j({"primitive":"template_identity","label":"Factor the leading coefficient","template":"({a})(x^2+({b_over_a})x)+({d})"})j";
  // For a = 2, b = 6, d = 1 the placeholders are b/2a = 3/2 and b²/4a = 36/8 = 9/2, and 2(x +
  // 3/2)² + 1 - 9/2 expands to 2x² + 6x + 1. The raw string needs its own delimiter because the
  // template contains a parenthesis followed by a quote, which would end a plain one.
  const char* complete =
      R"j({"primitive":"template_identity","label":"Complete the square","template":"({a})(x+({b_over_2a}))^2+({d})-({b_squared_over_4a})"})j";
  const Ran first = ran(factor, of);
  ASSERT_TRUE(first.cards) << outcome(first.cards);
  // Values are put in as LaTeX inside the template's own parentheses, so b/a = 6/2 appears as (3).
  EXPECT_EQ(first.cards->front().latex, "(2)(x^2+(3)x)+(1)");
  EXPECT_EQ(first.cards->front().status, "passed");
  EXPECT_EQ(first.cards->front().label, "Factor the leading coefficient");
  // Checking the filled template takes one computation from the budget.
  EXPECT_EQ(first.counted, 1u);
  const Ran second = ran(complete, of);
  EXPECT_EQ(second.cards->front().latex, "(2)(x+(\\frac{3}{2}))^2+(1)-(\\frac{9}{2})");
  EXPECT_EQ(second.cards->front().status, "passed");
  EXPECT_EQ(second.cards->front().prerequisites, (std::vector<std::string>{premise, "a = 2 ≠ 0"}));
  // The right side in the evidence is the filled template, the same text the card shows, so a
  // reader can repeat the comparison from the evidence alone.
  EXPECT_EQ(second.cards->front().evidence,
            (json::Value{{"coefficients", json::to_value(of.result.coefficients)},
                         {"left", of.result.forms.expanded},
                         {"relation", "coefficientEquality"},
                         {"right", "(2)(x+(\\frac{3}{2}))^2+(1)-(\\frac{9}{2})"}}));
  // Filled in, this is 2(x + 3)² + 1 = 2x² + 12x + 19, which differs in b and in the constant. A
  // false identity still gives a card, with status "failed"; an error is kept for templates that
  // cannot be tested. Without a label in the step the card is called "Identity".
  const Ran wrong = ran(R"j({"primitive":"template_identity","template":"({a})(x+({b_over_a}))^2+({d})"})j", of);
  EXPECT_EQ(wrong.cards->front().status, "failed");
  EXPECT_EQ(wrong.cards->front().label, "Identity");
  EXPECT_EQ(outcome(ran(R"({"primitive":"template_identity","template":"x^"})", of).cards),
            refusal(model::math_error(compile_expression("x^").error())));
  // With a = 0 the placeholders would divide by zero, so the refusal comes before anything is
  // computed, and the count stays at 0.
  const Ran flat = ran(complete, linear);
  EXPECT_EQ(outcome(flat.cards), "quadratic_required: This template requires a nonzero quadratic coefficient.");
  EXPECT_EQ(flat.counted, 0u);
}

TEST(PolynomialGuide, EvaluationIdentityComparisonAndExplanation) {
  const Snapshot at = snapshot_of(revision_of("x^2 + c", q(-4), Domain::Real, q(1, 2)));
  const Ran value = ran(R"({"primitive":"evaluation"})", at);
  ASSERT_TRUE(value.cards) << outcome(value.cards);
  EXPECT_EQ(value.cards->front().label, "Exact evaluation");
  // (1/2)² - 4 = 1/4 - 16/4 = -15/4.
  EXPECT_EQ(value.cards->front().latex, "p(\\frac{1}{2})=-\\frac{15}{4}");
  EXPECT_EQ(value.cards->front().status, "passed");
  EXPECT_EQ(value.cards->front().evidence["relation"], "rationalHorner");
  EXPECT_EQ(value.cards->front().evidence["value"], json::to_value(q(-15, 4)));
  EXPECT_EQ(value.counted, 1u);
  // Changes the stored value and leaves the polynomial as it is. The primitive computes p(1/2)
  // again and compares, so the card fails instead of repeating the stored 3.
  Snapshot stale = at;
  stale.evaluation->value = q(3);
  EXPECT_EQ(ran(R"({"primitive":"evaluation"})", stale).cards->front().status, "failed");
  const Ran without = ran(R"({"primitive":"evaluation"})", snapshot_of(revision_of("x^2 + c", q(-4))));
  EXPECT_EQ(outcome(without.cards), "evaluation_required: Choose an evaluation argument for this case.");
  // The charge is made before the evaluation argument is looked for, so a refused evaluation still
  // counts as one.
  EXPECT_EQ(without.counted, 1u);

  // x² + c·x at c = 2 is x² + 2x.
  const Snapshot of = snapshot_of(revision_of("x^2 + 2x", q(2)));
  const Ran both = ran(R"({"primitive":"coefficient_identity"})", of, {{"left", "x^2 + c x"}, {"right", "x(x+2)"}});
  ASSERT_TRUE(both.cards) << outcome(both.cards);
  EXPECT_EQ(both.cards->front().label, "Checked identity");
  EXPECT_EQ(both.cards->front().latex, "x^2 + c x = x(x+2)");
  EXPECT_EQ(both.cards->front().status, "passed");
  // Each side is compiled and compared with the polynomial separately, one computation apiece.
  EXPECT_EQ(both.counted, 2u);
  // The polynomial is still x² + 2x, but at c = 3 the left side becomes x² + 3x. The right side
  // does not use c and still matches, so the evidence shows which side is off. Both sides have to
  // match the case's polynomial for the card to pass.
  const Snapshot at_three = snapshot_of(revision_of("x^2 + 2x", q(3)));
  const Ran right_only =
      ran(R"({"primitive":"coefficient_identity"})", at_three, {{"left", "x^2 + c x"}, {"right", "x(x+2)"}});
  EXPECT_EQ(right_only.cards->front().label, "Does not match this polynomial");
  EXPECT_EQ(right_only.cards->front().status, "failed");
  EXPECT_EQ(right_only.cards->front().evidence["leftMatches"], false);
  EXPECT_EQ(right_only.cards->front().evidence["rightMatches"], true);
  EXPECT_EQ(right_only.counted, 2u);
  const Ran broken = ran(R"({"primitive":"coefficient_identity"})", of, {{"left", "x^"}, {"right", "x"}});
  EXPECT_EQ(outcome(broken.cards), refusal(model::math_error(compile_expression("x^").error())));
  EXPECT_EQ(broken.counted, 1u);  // the right side is never tested
  // Starts with 32 computations already counted. The charge for the left side raises the counter
  // to 33 and is refused, which shows that the counter moves even when the allowance is gone.
  const Ran spent = ran(R"({"primitive":"coefficient_identity"})", of, {{"left", "x^2+2x"}, {"right", "x"}}, {}, 32);
  EXPECT_EQ(outcome(spent.cards), "guide_computation_limit: This guide exceeds the bounded computation allowance.");
  EXPECT_EQ(spent.counted, 33u);

  // The three cases lead to three different texts: an expression without c, a quadratic with one
  // distinct root, x², and one with two roots over the complex numbers, x² + 1.
  const Snapshot constant = snapshot_of(revision_of("x^2 - 1", q(5)));
  const Snapshot single = snapshot_of(revision_of("x^2 + c", q(0)));
  const Snapshot complex = snapshot_of(revision_of("x^2 + c", q(1), Domain::Complex));
  const Ran compared = ran(R"({"primitive":"comparison"})", of, json::Value::object(),
                           {case_of("a", constant), case_of("b", single), case_of("c", complex)});
  ASSERT_TRUE(compared.cards) << outcome(compared.cards);
  // The cards follow the list of cases, one for each in the same order. The snapshot passed beside
  // them gets no card of its own.
  ASSERT_EQ(compared.cards->size(), 3u);
  EXPECT_EQ((*compared.cards)[0].label, "label 5");
  EXPECT_EQ((*compared.cards)[0].latex, "p(x)=" + constant.result.forms.expanded);
  // The missing c takes the place of the root count: x² - 1 has two real roots, but the card
  // speaks of the dependence instead.
  EXPECT_EQ((*compared.cards)[0].text,
            "This definition does not depend on c; cases with equal domain and evaluation input coincide.");
  EXPECT_EQ((*compared.cards)[1].text, "1 distinct root in real numbers.");
  EXPECT_EQ((*compared.cards)[2].text, "2 distinct roots in complex numbers.");
  EXPECT_EQ((*compared.cards)[2].prerequisites, std::vector<std::string>{"x ranges over complex numbers; c = 1"});
  EXPECT_EQ((*compared.cards)[1].evidence, polynomial::root_evidence(single).value());
  // One case that cannot be read refuses the whole comparison, and the card for the good case
  // before it is not returned.
  GuideCase unreadable = case_of("d", single);
  unreadable.snapshot.erase("result");
  EXPECT_EQ(outcome(ran(R"({"primitive":"comparison"})", of, json::Value::object(),
                        {case_of("a", constant), unreadable})
                        .cards),
            "invalid_data: The notebook command or stored record is invalid.");

  const Ran explained = ran(R"({"primitive":"explanation"})", of);
  // An explanation checks nothing, so its status is "explanation" instead of "passed" and its
  // evidence is null. The whole card is compared, which also pins that it has no LaTeX.
  EXPECT_EQ(explained.cards->front(),
            polynomial::card("Explore this case", std::nullopt,
                             "The companion's explanation refers to the displayed case.", "explanation",
                             {"x ranges over real numbers; c = 2"}, nullptr));
  // An unknown name, a primitive that is not text and a step with no primitive get the same
  // refusal.
  for (const char* unknown : {R"({"primitive":"graph"})", R"({"primitive":1})", "{}"})
    EXPECT_EQ(outcome(ran(unknown, of).cards), "unsupported_primitive: This checking primitive is unavailable.")
        << unknown;
}

TEST(PolynomialGuide, StepsRunTheirRuleAndGradeItsCards) {
  WorkBudget budget = fresh_budget();
  const GuideAnchor anchor = anchor_of(revision_of("2x^2 + 6x + c", q(1)));
  // The order matters below, where cases[0] and cases[3] are picked by index. The steps themselves
  // name cases by id.
  std::vector<GuideCase> cases = {
      POLYNOMIAL.case_(anchor, {"current", json::Value::object()}, budget).value(),
      POLYNOMIAL.case_(anchor, {"flat", json::Value::parse(R"({"parameter":{"numerator":"0","denominator":"1"}})")},
                       budget)
          .value(),
  };
  // At c = 2 this is 2x - 4. The step function looks cases up in the list it is given, so cases
  // from different anchors can be mixed here.
  const GuideAnchor linear = anchor_of(revision_of("c x - 4", q(2)));
  cases.push_back(POLYNOMIAL.case_(linear, {"linear", json::Value::object()}, budget).value());
  const GuideAnchor dividing = anchor_of(revision_of("x^2 / c", q(0)));
  // Division by c = 0 is refused by the workbench, so this case comes back with a diagnostic and
  // no result.
  cases.push_back(POLYNOMIAL.case_(dividing, {"broken", json::Value::object()}, budget).value());
  ASSERT_TRUE(cases.back().diagnostic);

  const GuideStep square = POLYNOMIAL.step(proposal("complete_square", {"current"}, {}), cases, budget, {});
  EXPECT_EQ(described(square), "passed");
  EXPECT_EQ(square.lens, "forms");
  const Snapshot current = polynomial::snapshot(cases[0]).value();
  std::vector<std::optional<std::string>> latex;
  for (const MathCard& card : square.cards) latex.push_back(card.latex);
  // The four cards of the rule in order: the expanded form, the two templates filled in, and the
  // completed square from the workbench. The second and third are the worked example from the
  // forms test.
  std::vector<std::optional<std::string>> expected = {current.result.forms.expanded, "(2)(x^2+(3)x)+(1)",
                                                      "(2)(x+(\\frac{3}{2}))^2+(1)-(\\frac{9}{2})",
                                                      current.result.forms.completed_square};
  EXPECT_EQ(latex, expected);

  struct Case {
    StepProposal step;
    std::string answer;
    std::size_t cards;
  };
  // A step over a broken case takes over that case's diagnostic and makes no cards, even when just
  // one of the compared cases is broken. The refusal for the linear case comes from the rule, with
  // a text other than the template's own. The identity 2x² lacks 6x + 1, so its single card fails
  // and the step is graded "failed". An unknown rule version makes the step unavailable and does
  // not stop the others.
  const std::vector<Case> steps = {
      {proposal("complete_square", {"linear"}, {}),
       "unavailable quadratic_required: Completing the square requires a nonzero quadratic coefficient.", 0},
      {proposal("evaluate", {"current"}, {}), "unavailable evaluation_required: Choose an evaluation argument for this case.",
       0},
      {proposal("roots", {"broken"}, {}), described(GuideStep{.status = "unavailable", .diagnostic = cases[3].diagnostic}),
       0},
      {proposal("compare", {"current", "broken"}, {}),
       described(GuideStep{.status = "unavailable", .diagnostic = cases[3].diagnostic}), 0},
      {proposal("compare", {"current", "flat", "linear"}, {}), "passed", 3},
      {proposal("explain", {"flat"}, {}), "explanation", 1},
      {proposal("identity", {"current"}, {{"left", "2x^2+6x+1"}, {"right", "2x^2"}}), "failed", 1},
      {proposal("form", {"linear"}, {{"form", "factored"}}), "passed", 1},
      {proposal("roots", {"current"}, {}, 3),
       "unavailable invalid_guide_format: This procedure or version is unavailable in the selected profile.", 0},
  };
  for (const Case& c : steps) {
    const GuideStep step = POLYNOMIAL.step(c.step, cases, budget, {});
    EXPECT_EQ(described(step), c.answer) << c.step.operation.rule_id;
    EXPECT_EQ(step.cards.size(), c.cards) << c.step.operation.rule_id;
    // The operation is copied into the step whatever the outcome, so an unavailable step still
    // shows what was asked.
    EXPECT_EQ(step.operation, c.step.operation);
  }

  // The callback says no twice and yes the third time. Two cards come out, which fits one question
  // before each primitive.
  int asked = 0;
  const GuideStep stopped = POLYNOMIAL.step(proposal("complete_square", {"current"}, {}), cases, budget,
                                            [&asked] { return ++asked > 2; });
  EXPECT_EQ(described(stopped), "unavailable canceled: Guide preparation stopped.");
  EXPECT_EQ(stopped.cards.size(), 2u);  // the cards made before the cancel stay

  // One computation is left. The expanded form costs none, the first template uses the last one,
  // and the second template is refused, so two cards remain.
  budget.computations = WorkBudget::kComputationLimit - 1;
  const GuideStep spent = POLYNOMIAL.step(proposal("complete_square", {"current"}, {}), cases, budget, {});
  EXPECT_EQ(described(spent), "unavailable guide_computation_limit: This guide exceeds the bounded computation allowance.");
  EXPECT_EQ(spent.cards.size(), 2u);
}

TEST(PolynomialGuide, ApplyingACaseRecomputesItFirst) {
  WorkBudget budget = fresh_budget();
  const model::MathRevision notebook = revision_of("x^2 + c", q(-4), Domain::Real, q(3));
  const GuideAnchor anchor = anchor_of(notebook);
  // The saved case changes all three inputs at once: c from -4 to 1/2, the domain to complex, and
  // x from 3 to none.
  const GuideCase saved =
      POLYNOMIAL
          .case_(anchor, {"other", json::Value::parse(R"({"parameter":{"numerator":"1","denominator":"2"},
                                                         "domain":"complex","evaluationArgument":null})")},
                 budget)
          .value();
  // Stands for a notebook that has moved on since the guide was made: a new id and accepted input,
  // but the same expression.
  model::MathRevision current = notebook;
  current.id = "rev-7";
  current.accepted_input = "x^2 + c";
  const model::MathRevision applied = POLYNOMIAL.apply(saved, current).value();
  // Starts from the current revision, so the comparison shows that c, the domain and x come from
  // the case and all else stays, including the id "rev-7" where the case was made from "rev-1".
  model::MathRevision expected = current;
  expected.parameter = q(1, 2);
  expected.domain = Domain::Complex;
  expected.evaluation_argument.reset();
  EXPECT_EQ(applied, expected);

  model::MathRevision changed = current;
  // One trailing space is enough: expressions are compared as text, not by meaning.
  changed.expression = "x^2 + c ";
  EXPECT_EQ(outcome(POLYNOMIAL.apply(saved, changed)), "stale_guide: This case belongs to a different definition.");
  // Empties the stored roots while the revision stays valid. The recomputed result differs from
  // the stored one, so the case is refused and its stored numbers never reach the notebook.
  GuideCase forged = saved;
  forged.snapshot["result"]["roots"] = json::Value::array();
  EXPECT_EQ(outcome(POLYNOMIAL.apply(forged, current)),
            "guide_check_changed: This saved case needs a new check before application.");
  // Here the result is right but an evaluation is claimed although the case cleared x. The
  // evaluation is compared as well as the result.
  forged = saved;
  forged.snapshot["evaluation"] = json::to_value(model::Evaluation{q(1), q(1)});
  EXPECT_EQ(outcome(POLYNOMIAL.apply(forged, current)),
            "guide_check_changed: This saved case needs a new check before application.");
  forged.snapshot.erase("result");
  EXPECT_EQ(outcome(POLYNOMIAL.apply(forged, current)), "invalid_data: The notebook command or stored record is invalid.");
  const GuideCase broken =
      POLYNOMIAL.case_(anchor_of(revision_of("x^2 / c", q(0))), {"b", json::Value::object()}, budget).value();
  // The expressions must agree first, or the answer would be "stale_guide". With that settled, the
  // case's own diagnostic comes back as the error.
  model::MathRevision dividing = current;
  dividing.expression = "x^2 / c";
  EXPECT_EQ(outcome(POLYNOMIAL.apply(broken, dividing)), refusal(*broken.diagnostic));
}

TEST(PolynomialGuide, AWholeGuideResolvesAgainstANotebookRevision) {
  GuideNotebook book("Quadratic");
  // The accepted input sets c and x on lines of their own, and the stored revision must carry
  // both, because the guide's "current" case is built from it.
  const json::Value accepted = book.change("accept_expression", {{"expression", "2x^2 + 6x + c\nc = 1\nx = 1"}});
  const model::MathRevision stored =
      json::from_value<model::MathRevision>(accepted["changes"]["mathematics"]["revision"]).value();
  ASSERT_EQ(stored.parameter, q(1));
  ASSERT_EQ(stored.evaluation_argument, q(1));
  const GuideAnchor anchor{{"polynomial-guide-v1", 1}, stored.id, std::nullopt, "source",
                           json::Value{{"revision", json::to_value(stored)}}};

  // "wide" does not mention x and inherits 1, while "low" clears it with null. The identity step
  // holds because 2(x + 3/2)² - 7/2 = 2x² + 6x + 9/2 - 7/2, which is the polynomial at c = 1.
  const std::string text = plan_text(
      "polynomial-guide-v1",
      R"({"id":"wide","values":{"parameter":{"numerator":"5","denominator":"1"},"domain":"complex"}},)"
      R"({"id":"low","values":{"parameter":{"numerator":"-4","denominator":"1"},"evaluationArgument":null}})",
      plan_step("square", "complete_square", R"("current")", "{}") + "," +
          plan_step("roots", "roots", R"("wide")", "{}") + "," + plan_step("value", "evaluate", R"("current")", "{}") +
          "," +
          plan_step("same", "identity", R"("current")", R"({"left":"2x^2+6x+c","right":"2(x+3/2)^2-7/2"})") + "," +
          plan_step("compare", "compare", R"("current","wide","low")", "{}") + "," +
          plan_step("form", "form", R"("low")", R"({"form":"expanded"})"));
  // The callback never asks to stop, and the logic and algebra budgets are the defaults.
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  EXPECT_EQ(guide->status, "ready");
  // The plan lists two cases; "current" is put in front of them, so the plan's first case has
  // index 1.
  ASSERT_EQ(guide->cases.size(), 3u);
  ASSERT_EQ(guide->steps.size(), 6u);
  EXPECT_EQ(guide->cases[0].label, "c = 1 · real numbers · x = 1");
  EXPECT_EQ(guide->cases[1].label, "c = 5 · complex numbers · x = 1");
  EXPECT_EQ(guide->cases[2].label, "c = -4 · real numbers");
  // Names the step that did not pass; the checks below then look inside the cards.
  for (const GuideStep& step : guide->steps) EXPECT_EQ(step.status, "passed") << step.id;

  // The workbench, run directly on each case's revision.
  const auto direct = [&](Rational c, Domain domain) { return evaluate(stored.expression, c, domain).value(); };
  const MathResult current = direct(q(1), Domain::Real);
  const MathResult wide = direct(q(5), Domain::Complex);
  const MathResult low = direct(q(-4), Domain::Real);
  const auto& square = guide->steps[0].cards;
  ASSERT_EQ(square.size(), 4u);
  EXPECT_EQ(square[0].latex, current.forms.expanded);
  EXPECT_EQ(square[3].latex, current.forms.completed_square);
  const auto& roots = guide->steps[1].cards;
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0].evidence["roots"], json::to_value(wide.roots));
  // The discriminant in the evidence must be the one for c = 5, not for the notebook's c = 1,
  // which shows that the step used its own case.
  EXPECT_EQ(roots[0].evidence["discriminant"], json::to_value(*wide.discriminant));
  std::string joined;
  ASSERT_EQ(wide.roots.size(), 2u);  // Δ = 36 - 40: two complex roots
  // Builds the expected text with the separator placed between roots only, in the result's order.
  for (const Root& root : wide.roots) joined += (joined.empty() ? "" : ",\\quad ") + root.exact;
  EXPECT_EQ(roots[0].latex, joined);
  const auto& value = guide->steps[2].cards;
  ASSERT_EQ(value.size(), 1u);
  // A second way to the value, from the coefficients: 2 + 6 + 1 = 9 at x = 1.
  const Rational at_one = evaluate_at(current.coefficients.a, current.coefficients.b, current.coefficients.constant,
                                      q(1)).value();
  EXPECT_EQ(at_one, q(9));
  EXPECT_EQ(value[0].latex, "p(1)=9");
  EXPECT_EQ(value[0].evidence["value"], json::to_value(at_one));
  EXPECT_EQ(guide->steps[3].cards[0].evidence["coefficients"], json::to_value(current.coefficients));
  const auto& compared = guide->steps[4].cards;
  ASSERT_EQ(compared.size(), 3u);
  // Kept in the order of guide->cases, so that one index fits the cards, the cases and the direct
  // results.
  const MathResult* results[] = {&current, &wide, &low};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(compared[i].label, guide->cases[i].label);
    EXPECT_EQ(compared[i].latex, "p(x)=" + results[i]->forms.expanded);
    EXPECT_EQ(compared[i].evidence["roots"], json::to_value(results[i]->roots));
  }
  EXPECT_EQ(guide->steps[5].cards[0].latex, low.forms.expanded);

  // The saved guide reads back, and its "wide" case applies to the notebook's
  // current revision.
  const ResolvedGuide saved = json::from_text<ResolvedGuide>(json::to_text(*guide)).value();
  // Index 1 is "wide". Its stored snapshot must still match a fresh computation after the round
  // trip, or apply would refuse it.
  const model::MathRevision applied = POLYNOMIAL.apply(saved.cases[1], stored).value();
  EXPECT_EQ(applied.id, stored.id);
  EXPECT_EQ(applied.parameter, q(5));
  EXPECT_EQ(applied.domain, Domain::Complex);
  // x was inherited from the anchor when the case was made, so applying the case leaves it at 1.
  EXPECT_EQ(applied.evaluation_argument, q(1));
}

}  // namespace
}  // namespace lumaro::guides
