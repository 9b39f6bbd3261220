// Calculating a document item in its context, with and without assumptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/calculate.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace {

// Calculates interpreted lines in hand-built contexts and checks the solutions, the refusals and
// the work charged. The builders below make the parts: an item from a text and a scope, exact
// numbers as fractions, given values, and a context with an optional target. Symbols are named by
// scope and letter, so x in scope "s" is "s:x". A calculation charges the scalar::Budget passed to
// it, which is how the tests compare costs or force the limit. The variant with assumptions also
// takes the list of items in which they are looked up.
Item item_of(std::string_view text, std::string_view scope, std::string_view version = "v") {
  core::Result<scalar::Interpretation> read = scalar::interpret(text, scope);
  EXPECT_TRUE(read.has_value()) << text;
  Item item;
  item.id = std::string(version);
  item.item_id = "i-" + std::string(version);
  item.notebook_id = "n";
  item.authored_text = std::string(text);
  item.scope_id = std::string(scope);
  item.meaning = scalar_meaning(*read);
  return item;
}

// Both parts are passed as decimal text, so -1 is the numerator "-1" over the default denominator
// "1".
json::Value rational(std::string_view numerator, std::string_view denominator = "1") {
  return json::Value{{"numerator", numerator}, {"denominator", denominator}};
}

// The symbol must be the full id with its scope, such as "s:a"; nothing is added to it here.
json::Value given(std::string_view symbol, json::Value value) {
  return json::Value{{"symbolId", symbol}, {"value", std::move(value)}, {"sources", json::Value::array()}};
}

Context context_in(std::string_view scope, std::optional<std::string> target) {
  Context context;
  context.id = "c";
  context.notebook_id = "n";
  context.scope_id = std::string(scope);
  context.target_symbol_id = std::move(target);
  return context;
}

// Gives success and failure one textual form, so two results can be compared directly and a failed
// assertion can print either.
std::string text_of(const app::Result<scalar::ScalarResult>& result) {
  return result ? json::write(result->json_value()) : result.error().code + ": " + result.error().message;
}

TEST(CalculateItem, ComputesInTheContextsTargetWithGivenValuesAndEvaluation) {
  const Item line = item_of("y = a*x + 1", "s");
  Context context = context_in("s", "s:x");
  // With a = 2 and y = 5 the line reads 5 = 2x + 1, so x is 2.
  context.given_values = {given("s:a", rational("2")), given("s:y", rational("5"))};
  scalar::Budget budget;
  const app::Result<scalar::ScalarResult> result = calculate_with_budget(line, context, budget);
  ASSERT_TRUE(result) << text_of(result);
  EXPECT_EQ(result->target_symbol_id, "s:x");
  // Looks for the value inside the written solutions, so other members of a solution may change
  // without breaking this test.
  EXPECT_NE(json::write(result->exact_solutions).find(R"("value":{"denominator":"1","numerator":"2"})"), std::string::npos)
      << json::write(result->exact_solutions);
  EXPECT_GT(budget.charged(), 0U);

  // A later entry for the same symbol wins.
  context.given_values.push_back(given("s:a", rational("4")));
  scalar::Budget again;
  const app::Result<scalar::ScalarResult> replaced = calculate_with_budget(line, context, again);
  ASSERT_TRUE(replaced) << text_of(replaced);
  EXPECT_NE(json::write(replaced->exact_solutions).find(R"("value":{"denominator":"1","numerator":"1"})"), std::string::npos)
      << json::write(replaced->exact_solutions);

  Context evaluated = context_in("s", "s:x");
  // The argument takes the place of the target symbol: for x = 3, x^2 - 1 gives 8.
  evaluated.evaluation_argument = json::Value{{"value", rational("3")}, {"sources", json::Value::array()}};
  const Item square = item_of("x^2 - 1", "s");
  scalar::Budget third;
  const app::Result<scalar::ScalarResult> at = calculate_with_budget(square, evaluated, third);
  ASSERT_TRUE(at) << text_of(at);
  ASSERT_TRUE(at->evaluation);
  EXPECT_EQ(at->evaluation->display(), "8");

  // Without a target the engine gets the empty one.
  scalar::Budget fourth;
  const app::Result<scalar::ScalarResult> plain = calculate_with_budget(item_of("2 + 3", "s"), context_in("s", {}), fourth);
  ASSERT_TRUE(plain) << text_of(plain);
  EXPECT_EQ(plain->target_symbol_id, "");
}

TEST(CalculateItem, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    Item item;
    Context context;
    std::string code;
    std::string message;
  };
  // Two reasons to refuse meet in the first case, this diagnostic and an assumption, and the
  // diagnostic has to win.
  Item review = item_of("x + 1", "s");
  review.interpretation_diagnostic = model::AppError("source_review_required", "Check the erased ink.");
  Context with_assumption = context_in("s", "s:x");
  with_assumption.assumptions = {ItemRef{"i", "v"}};
  // This value has no symbolId, so reading it would give "Missing symbolId." The assumption must
  // be refused before the given values are looked at.
  with_assumption.given_values = {json::Value{{"value", rational("1")}}};  // never read
  Context no_symbol = context_in("s", "s:x");
  // A symbolId that is not a string counts as missing, and the request is blamed for it. A
  // malformed value, as in the next context, is reported as invalid data.
  no_symbol.given_values = {json::Value{{"symbolId", 5}, {"value", rational("1")}}};
  Context bad_value = context_in("s", "s:x");
  bad_value.given_values = {json::Value{{"symbolId", "s:a"}, {"value", "2"}}};
  Context no_argument_value = context_in("s", "s:x");
  no_argument_value.evaluation_argument = json::Value{{"sources", json::Value::array()}};
  Item text_only = item_of("x + 1", "s");
  text_only.meaning.reset();
  // Only the version is changed below, so the item is refused for its family and not for a damaged
  // payload.
  Item other_family = item_of("x + 1", "s");
  (*other_family.meaning)["family"]["version"] = 3;
  const std::string invalid(model::kInvalidDataMessage);

  const std::vector<Case> cases = {
      {"diagnostic first", review, with_assumption, "source_review_required", "Check the erased ink."},
      {"assumptions", item_of("x + 1", "s"), with_assumption, "constraint_unavailable",
       "Constraint-aware solving requires a later profile; the assumptions remain attached."},
      {"given without symbolId", item_of("x + 1", "s"), no_symbol, "invalid_request", "Missing symbolId."},
      {"given not rational", item_of("x + 1", "s"), bad_value, "invalid_data", invalid},
      {"argument without value", item_of("x + 1", "s"), no_argument_value, "invalid_data", invalid},
      {"no meaning", text_only, context_in("s", "s:x"), "interpretation_needed", "This item needs an interpretation."},
      {"other family", other_family, context_in("s", "s:x"), "family_unavailable",
       "This mathematical family needs a compatible reader."},
  };
  for (const Case& c : cases) {
    // A new budget for each case keeps the charges of one from counting against the next.
    scalar::Budget budget;
    const app::Result<scalar::ScalarResult> result = calculate_with_budget(c.item, c.context, budget);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.code) << c.name;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }
}

TEST(CalculateItem, AnExhaustedCounterIsTheEnginesLimit) {
  scalar::Budget budget;
  // Charging the full limit at once still succeeds, so the limit itself is allowed, and the
  // engine's next charge is the first to fail.
  ASSERT_TRUE(budget.charge(scalar::Budget::kLimit));
  const app::Result<scalar::ScalarResult> result =
      calculate_with_budget(item_of("x^2 - 5 x + 6 = 0", "s"), context_in("s", "s:x"), budget);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "computation_limit");
  // The refused charge is not added: the counter stays at the limit and does not run past it.
  EXPECT_EQ(budget.charged(), scalar::Budget::kLimit);
}

TEST(CalculateItem, AssumptionsAreCheckedInTheItemsScopeUnderItsValues) {
  const Item line = item_of("y = x + 1", "s", "line");
  const Item positive = item_of("x > 0", "s", "assume");
  // The same text as the valid assumption but in scope "t", so the scope alone makes it
  // unavailable.
  const Item elsewhere = item_of("x > 0", "t", "elsewhere");
  const std::vector<Item> items = {line, positive, elsewhere};

  // With x = 2 the assumption x > 0 holds, and the line gives y = 3.
  Context holding = context_in("s", "s:y");
  holding.given_values = {given("s:x", rational("2"))};
  holding.assumptions = {positive.reference()};
  scalar::Budget with;
  const app::Result<scalar::ScalarResult> checked = calculate_with_assumptions(line, holding, items, with);
  ASSERT_TRUE(checked) << text_of(checked);
  Context plain = holding;
  plain.assumptions.clear();
  scalar::Budget without;
  // An assumption that holds must not alter the answer in any way, so the whole result is compared
  // with a run without it.
  EXPECT_EQ(text_of(checked), text_of(calculate_with_budget(line, plain, without)));
  // Checking the assumption is charged to the same budget as the solving, so the run with it must
  // cost strictly more.
  EXPECT_GT(with.charged(), without.charged());

  struct Case {
    const char* name;
    std::vector<ItemRef> assumptions;
    std::vector<json::Value> given_values;
    std::string code;
    std::string message;
  };
  // An assumption is found only by its exact version: "older" fails although the list holds an
  // i-assume. Once found it must be decided by the given values. For x = -1 it is false; without x
  // it stays open; and y = x + 1 stays open too, because y has no value.
  const std::vector<Case> cases = {
      {"another scope", {elsewhere.reference()}, {given("s:x", rational("2"))}, "constraint_unavailable",
       "The recorded assumption is unavailable."},
      {"not among the items", {ItemRef{"i-assume", "older"}}, {}, "constraint_unavailable",
       "The recorded assumption is unavailable."},
      {"false", {positive.reference()}, {given("s:x", rational("-1"))}, "inconsistent_context",
       "A supplied assumption is false under the recorded values."},
      {"undecided", {positive.reference()}, {}, "constraint_unavailable",
       "Constraint-aware solving is unavailable for this symbolic assumption."},
      {"depends on a symbol without value", {line.reference()}, {given("s:x", rational("2"))}, "constraint_unavailable",
       "Constraint-aware solving is unavailable for this symbolic assumption."},
  };
  for (const Case& c : cases) {
    Context context = context_in("s", "s:y");
    context.assumptions = c.assumptions;
    context.given_values = c.given_values;
    scalar::Budget budget;
    const app::Result<scalar::ScalarResult> result = calculate_with_assumptions(line, context, items, budget);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().code, c.code) << c.name << ": " << result.error().message;
    EXPECT_EQ(result.error().message, c.message) << c.name;
  }

  // The diagnostic of an item whose source needs review comes only after the
  // assumptions were checked.
  Item review = line;
  review.interpretation_diagnostic = model::AppError("source_review_required", "Check the erased ink.");
  Context failing = context_in("s", "s:y");
  failing.assumptions = {positive.reference()};
  // Makes x > 0 false while the item also carries a diagnostic, so the error shows which check
  // comes first.
  failing.given_values = {given("s:x", rational("-1"))};
  scalar::Budget budget;
  EXPECT_EQ(calculate_with_assumptions(review, failing, items, budget).error().code, "inconsistent_context");
  // Now 1 > 0 holds, the assumptions pass, and the diagnostic is reached.
  failing.given_values = {given("s:x", rational("1"))};
  EXPECT_EQ(calculate_with_assumptions(review, failing, items, budget).error().code, "source_review_required");
}

}  // namespace
}  // namespace lumaro::foundation
