// The whole-number guide profile on a Numbers item accepted into a real
// notebook: its definitions and plan check, cases that change local inputs,
// the rules as steps, and a whole guide resolved against the integer
// foundation run directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/foundation/integers/investigation.hpp"
#include "app/foundation/records/integers/records.hpp"
#include "app/guides/integers.hpp"
#include "app/guides/resolve.hpp"
#include "tests/app/guides/guide_notebook.hpp"

namespace lumaro::guides {
namespace {

using namespace testing;

// The pair a = 84, b = 36, accepted into a fresh notebook.
class IntegerGuide : public ::testing::Test {
 protected:
  // The item has to be accepted before it can be anchored, and the input IDs are read from the
  // captured snapshot because the notebook assigns them. Bindings follow the order of the text, so
  // index 0 is a and index 1 is b.
  void SetUp() override {
    item = book.accept("accept_integer", {{"text", "a = 84, b = 36"}, {"name", "Pair"}});
    anchor = book.anchor("integer-number-theory-v1", foundation::integers::capture, item);
    a = anchor.snapshot["context"]["bindings"][0]["inputId"];
    b = anchor.snapshot["context"]["bindings"][1]["inputId"];
  }

  // Reads the fixture's anchor at call time, so a test that edits the anchor first gets a case
  // built on the edited snapshot. The Result is handed back unopened so refusals can be compared
  // too.
  app::Result<GuideCase> make(std::string id, json::Value values) {
    return INTEGERS.case_(anchor, {std::move(id), std::move(values)}, budget);
  }
  json::Value inputs(json::Value given) { return json::Value{{"inputs", std::move(given)}}; }

  GuideNotebook book{"Numbers"};
  json::Value item;
  GuideAnchor anchor;
  std::string a;
  std::string b;
  // Shared by all calls within one test. GoogleTest builds a new fixture per test, so the spending
  // does not carry over.
  WorkBudget budget = fresh_budget();
};

TEST_F(IntegerGuide, DefinitionsListTheTwelveFoundationOperationsAndThePlanMayUseOnlyThem) {
  EXPECT_EQ(INTEGERS.identity(), (ProfileId{"integer-number-theory-v1", 1}));
  // Compares addresses: the lookup must hand out the INTEGERS object itself, not an equal copy.
  EXPECT_TRUE(profile({"integer-number-theory-v1", 1}).value() == &INTEGERS);
  const json::Value definitions = INTEGERS.definitions();
  EXPECT_EQ(
      json::write(definitions["caseFields"]),
      R"({"inputs":"optional object from captured input IDs to exact integer strings or null; only local bindings can vary"})");
  EXPECT_EQ(definitions["caseRule"],
            "Compute with captured Numbers inputs. Case changes are proposals; the person reviews them before creating "
            "notebook mathematics.");
  EXPECT_EQ(json::write(definitions["checkerVersion"]), "1");
  std::vector<std::string> ids;
  // ids.back() is the ID pushed just above, so each entry's arguments are held against the
  // foundation's own description of that same operation.
  for (const json::Value& entry : definitions["operations"]) {
    ids.push_back(entry["id"]);
    EXPECT_EQ(json::write(entry["version"]), "1");
    EXPECT_EQ(entry["arguments"], foundation::integers::operation_arguments(ids.back()));
  }
  // Vector equality fixes the order as well as the names. The index 3 used below relies on it to
  // mean integer_divisors.
  EXPECT_EQ(ids, (std::vector<std::string>{"integer_factorisation", "integer_primality", "integer_divisibility",
                                           "integer_divisors", "integer_multiples", "integer_euclid",
                                           "integer_division", "integer_residue", "integer_modular", "integer_inverse",
                                           "integer_linear_congruence", "check_integer_claim"}));
  EXPECT_EQ(
      json::write(definitions["operations"][3]["arguments"]),
      R"({"a":"optional first input ID","b":"optional second input ID","count":"0..256 integer","n":"single input ID; omit when supplying a,b for common divisors","offset":"nonnegative decimal string"})");

  // integer_euclid passes here with no arguments at all, so plan validation looks at the operation
  // and its version. Missing inputs are left for the step to report.
  EXPECT_TRUE(INTEGERS.validate(plan_of({proposal("integer_euclid", {"current"}, {})})));
  // One proposal has a known ID with version 2, the other an unknown ID with version 1. A valid
  // integer_residue step stands before each, so a check of the first step alone would not pass
  // this test.
  for (const StepProposal& wrong :
       {proposal("integer_euclid", {"current"}, {}, 2), proposal("integer_gcd", {"current"}, {})})
    EXPECT_EQ(INTEGERS.validate(plan_of({proposal("integer_residue", {"current"}, {}), wrong})).error(),
              model::AppError("invalid_guide_format", "Choose a registered integer operation."));
  EXPECT_EQ(INTEGERS.apply(GuideCase{}, model::MathRevision{}).error(),
            model::AppError("review_required", "Review integer changes before accepting them."));
}

TEST_F(IntegerGuide, CasesChangeOnlyLocalInputValues) {
  // With empty values the case keeps the whole captured snapshot, context ID included.
  auto current = make("current", json::Value::object());
  ASSERT_TRUE(current) << described(current);
  EXPECT_EQ(current->label, "Captured Numbers");
  EXPECT_EQ(current->snapshot, anchor.snapshot);

  // An empty inputs object still proposes a case: a new context version.
  auto same = make("same", inputs(json::Value::object()));
  ASSERT_TRUE(same) << described(same);
  EXPECT_EQ(same->label, "Proposed case: same");
  // The new context names the captured one as its parent, and the item must point at the new
  // context. If either link were missed, the item would still be read against the captured
  // bindings. The bindings themselves stay equal because no value was given.
  EXPECT_NE(same->snapshot["context"]["id"], anchor.snapshot["context"]["id"]);
  EXPECT_EQ(same->snapshot["context"]["parentId"], anchor.snapshot["context"]["id"]);
  EXPECT_EQ(same->snapshot["item"]["contextVersionId"], same->snapshot["context"]["id"]);
  EXPECT_EQ(same->snapshot["context"]["bindings"], anchor.snapshot["context"]["bindings"]);

  // Exact integer text is stored in normal form, so "0012" becomes "12". A null is accepted and
  // leaves the input local but without a value. The input IDs survive the change, which lets step
  // arguments written for the captured case work on this one.
  auto changed = make("b", inputs({{a, "0012"}, {b, nullptr}}));
  ASSERT_TRUE(changed) << described(changed);
  const json::Value& bindings = changed->snapshot["context"]["bindings"];
  EXPECT_EQ(json::write(bindings[0]["binding"]), R"({"kind":"local","value":"12"})");
  EXPECT_EQ(json::write(bindings[1]["binding"]), R"({"kind":"local","value":null})");
  EXPECT_EQ(bindings[0]["inputId"], a);

  // The keys run from i0 to i16, and removing i0 leaves sixteen. Both objects hold only unknown
  // IDs, so the pair shows the limit from both sides: seventeen fails on the count, while sixteen
  // passes it and fails on the first unknown input.
  json::Value seventeen = json::Value::object();
  for (int i = 0; i < 17; ++i) seventeen["i" + std::to_string(i)] = "1";
  json::Value sixteen = seventeen;
  sixteen.erase("i0");
  // Field names are case sensitive, and one extra field is enough to refuse an otherwise
  // acceptable object. The number 12 is refused even though "12" would do, because values must
  // arrive as text.
  const std::vector<std::pair<json::Value, std::string>> refusals = {
      {json::Value("x"), "invalid_guide_format: Supply case fields."},
      {json::Value{{"Inputs", json::Value::object()}}, "invalid_guide_format: Choose captured local inputs only."},
      {json::Value{{"inputs", json::Value::object()}, {"law", 1}},
       "invalid_guide_format: Choose captured local inputs only."},
      {inputs(json::Value::array()), "invalid_guide_format: Supply at most sixteen input values."},
      {inputs(seventeen), "invalid_guide_format: Supply at most sixteen input values."},
      {inputs(sixteen), "invalid_guide_format: Choose a captured input."},
      {inputs({{a, 12}}), "invalid_guide_format: Supply exact integer text."},
  };
  for (const auto& [values, expected] : refusals) EXPECT_EQ(described(make("b", values)), expected) << values;
  // "1/2" is text, so it gets past the profile's own shape checks and fails as an integer. Only
  // the origin of the error is fixed here: its code must differ from the profile's
  // invalid_guide_format.
  const auto not_integer = make("b", inputs({{a, "1/2"}}));
  ASSERT_FALSE(not_integer);
  EXPECT_NE(not_integer.error().code, "invalid_guide_format");

  // The value 5 is a number, which alone would give the "exact integer text" refusal. Getting the
  // shared link message instead shows that the binding kind is checked before the value.
  anchor.snapshot["context"]["bindings"][1]["binding"] = {{"kind", "scalar"}, {"symbolId", "g:b"}};
  EXPECT_EQ(described(make("b", inputs({{b, 5}}))), "invalid_guide_format: A guide case cannot replace a shared link.");
  // This damages the fixture's anchor for the rest of the test, so it has to come last.
  anchor.snapshot.erase("context");
  EXPECT_EQ(described(make("b", inputs({{a, "1"}}))),
            "invalid_data: The notebook command or stored record is invalid.");
}

TEST_F(IntegerGuide, RulesRunAsStepsAndTheirFailuresBecomeTheDiagnostic) {
  // The second case keeps a = 84 and sets b = 25. With 84 = 2 * 2 * 3 * 7 and 25 = 5 * 5 they
  // share no prime factor.
  const GuideCase cases[] = {*make("current", json::Value::object()), *make("coprime", inputs({{b, "25"}}))};
  struct Case {
    std::string rule;
    json::Value arguments;
    std::string status;
  };
  // The claim gcd = 12 holds for 84 and 36 but not for 84 and 25. One refuted card is therefore
  // enough to make the whole step refuted, although the other case agrees with the claim.
  const std::vector<Case> rules = {
      {"integer_euclid", {{"a", a}, {"b", b}}, "passed"},
      {"integer_factorisation", {{"n", a}}, "passed"},
      {"check_integer_claim", {{"claim", {{"kind", "gcd"}, {"a", a}, {"b", b}, {"value", "12"}}}}, "refuted"},
  };
  for (const Case& c : rules) {
    const GuideStep step = INTEGERS.step(proposal(c.rule, {"current", "coprime"}, c.arguments), cases, budget, {});
    EXPECT_EQ(described(step), c.status) << c.rule;
    EXPECT_EQ(step.lens, "numbers");
    ASSERT_EQ(step.cards.size(), 2u);
    EXPECT_EQ(step.cards[1].label, "Proposed case: coprime");
  }
  const GuideStep euclid =
      INTEGERS.step(proposal("integer_euclid", {"current", "coprime"}, {{"a", a}, {"b", b}}), cases, budget, {});
  // Each card is computed from its own case. 84 = 2 * 36 + 12 and 36 = 3 * 12 give 12; for b = 25
  // the remainders run 9, 7, 2, 1 and give 1.
  EXPECT_EQ(euclid.cards[0].evidence["result"]["gcd"], "12");
  EXPECT_EQ(euclid.cards[1].evidence["result"]["gcd"], "1");

  const GuideStep reserved =
      INTEGERS.step(proposal("integer_euclid", {"current"}, {{"contextId", "x"}}), cases, budget, {});
  EXPECT_EQ(described(reserved), "unavailable invalid_guide_format: Arguments cannot replace the captured target.");
  // Only the family in the snapshot is altered, so the copy still answers to "coprime". The span
  // of length 2 keeps the intact coprime case out of reach, and the step must fail at its second
  // case.
  GuideCase elsewhere = cases[1];
  elsewhere.snapshot["item"]["meaning"]["family"]["id"] = "sequence-v1";
  const GuideCase three[] = {cases[0], elsewhere, cases[1]};
  const GuideStep broken = INTEGERS.step(
      proposal("integer_euclid", {"current", "coprime", "coprime"}, {{"a", a}, {"b", b}}), {three, 2}, budget, {});
  // The card of the first case, finished before the failure, is kept, and nothing is added for the
  // names that follow.
  EXPECT_EQ(broken.cards.size(), 1u);
  EXPECT_EQ(broken.status, "unavailable");
  EXPECT_TRUE(broken.diagnostic);
  // An operation the foundation refuses: its own error, unchanged.
  const GuideStep refused =
      INTEGERS.step(proposal("integer_euclid", {"current"}, {{"a", "nobody"}}), cases, budget, {});
  ASSERT_TRUE(refused.diagnostic);
  EXPECT_NE(refused.diagnostic->code, "invalid_guide_format");
}

// Gives the expected result without going through a guide. The snapshot is taken by value, so
// replacing b touches only this copy, and each call has a fresh budget. On failure it records the
// error and returns null, so the caller's comparison can still run.
json::Value integer_direct(foundation::Snapshot snapshot, const json::Value& item, std::string rule,
                           json::Value arguments, std::optional<std::string> b_value = std::nullopt) {
  if (b_value) snapshot.integer.front().bindings[1].binding = foundation::integers::LocalBinding{*b_value};
  arguments["item"] = item;
  arguments["operation"] = std::move(rule);
  algebra::Budget budget = algebra::Budget::default_();
  app::Result<json::Value> answer = foundation::integers::operation(snapshot, arguments, budget);
  EXPECT_TRUE(answer) << (answer ? "" : answer.error().code + " " + answer.error().message);
  return answer ? (*answer)["result"] : json::Value();
}

TEST_F(IntegerGuide, AWholeGuideResolvesAgainstTheFoundation) {
  // The same JSON text is spliced into the plan and parsed again below, so the guide and the
  // direct run receive identical arguments.
  const std::string pair = R"({"a":")" + a + R"(","b":")" + b + R"("})";
  const std::string text =
      plan_text("integer-number-theory-v1",
                R"({"id":"coprime","values":{"inputs":{")" + b + R"(":"25"}}},{"id":"same","values":{}})",
                plan_step("euclid", "integer_euclid", R"("current","coprime")", pair) + "," +
                    plan_step("division", "integer_division", R"("coprime","same")", pair) + "," +
                    plan_step("prime", "integer_primality", R"("coprime")", R"({"n":")" + b + R"("})") + "," +
                    plan_step("claim", "check_integer_claim", R"("current")",
                              R"({"claim":{"kind":"gcd","a":")" + a + R"(","b":")" + b + R"(","value":"12"}})"));
  auto guide = resolve_with_budgets(
      text, anchor, [] { return false; }, logic::Budget::default_(), algebra::Budget::default_());
  ASSERT_TRUE(guide) << guide.error().code << ": " << guide.error().message;
  // The plan defines two cases, coprime and same. The captured case is added to them and comes
  // last, which is why its label is looked up at index 2.
  ASSERT_EQ(guide->cases.size(), 3u);
  EXPECT_EQ(guide->cases[2].label, "Captured Numbers");
  ASSERT_EQ(guide->steps.size(), 4u);

  // The stored item still has b = 36. Results for the coprime case therefore need "25" passed to
  // integer_direct, and the others need nothing.
  const foundation::Snapshot stored = book.snapshot();
  const json::Value arguments = json::Value::parse(pair);
  const auto& euclid = guide->steps[0].cards;
  ASSERT_EQ(euclid.size(), 2u);
  EXPECT_EQ(euclid[0].evidence["result"], integer_direct(stored, item, "integer_euclid", arguments));
  EXPECT_EQ(euclid[1].evidence["result"], integer_direct(stored, item, "integer_euclid", arguments, "25"));
  const auto& division = guide->steps[1].cards;
  ASSERT_EQ(division.size(), 2u);
  // Cards follow the order in which the step names its cases. This step lists coprime first, so
  // here the replaced value belongs to card 0 and the captured one to card 1.
  EXPECT_EQ(division[0].evidence["result"], integer_direct(stored, item, "integer_division", arguments, "25"));
  EXPECT_EQ(division[1].evidence["result"], integer_direct(stored, item, "integer_division", arguments));
  EXPECT_EQ(division[0].evidence["result"]["q"], "3");  // 84 = 3 * 25 + 9
  EXPECT_EQ(division[0].evidence["result"]["r"], "9");
  EXPECT_EQ(guide->steps[2].cards[0].evidence["result"],
            integer_direct(stored, item, "integer_primality", {{"n", b}}, "25"));
  // Run on the captured pair alone, the same gcd claim passes.
  const auto& claim = guide->steps[3];
  EXPECT_EQ(claim.cards[0].evidence["result"],
            integer_direct(stored, item, "check_integer_claim",
                           {{"claim", {{"kind", "gcd"}, {"a", a}, {"b", b}, {"value", "12"}}}}));
  EXPECT_EQ(described(claim), "passed");
}

}  // namespace
}  // namespace lumaro::guides
